/*
 * Replays the lot cases that draw or sample pictures: test cards, fade gradients, name bands,
 * casings, icons and single shaded pixels. HandleCaseSetL11 maps the function name to a case
 * function, which reads and checks its JSON, drives the plugin's own drawing code and reports
 * sizes, sample values or a digest of the pixels. Card cases work on a scratch shader that is
 * freed when the case ends, even by an exception. Input that C4D could not reproduce is refused
 * with an exception, so it cannot pass for a result. The casing file counter is the state kept
 * between cases.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cinema/document.h"
#include "cinema/object.h"
#include "core/plugin_ids.h"
#include "lighting/luma_shade_pixel.h"
#include "mire/card_texts.h"
#include "networkconfig/private_files.h"
#include "parity/shared/calc_parity_card_settings.h"
#include "parity/shared/calc_parity_image_report.h"
#include "parity/shared/calc_parity_json.h"
#include "parity/calc_parity_lots.h"
#include "parity/parity_json.h"
#include "parity/probes/projector_probe_lots.h"
#include "projector/builders/model_placement.h"
#include "projector/builders/projector_builders.h"
#include "projector/projector_prefs.h"
#include "shader/card_parameters.h"
#include "shader/projector_texture_shader.h"
#include "shader/test_pattern_shader.h"

namespace talvo {

using common_drave::FiniteFromJson;
using common_drave::Int32FromJson;
using common_drave::FiniteMember;
using common_drave::Int32Member;
using nlohmann::json;

namespace {

// The largest edge CardBakeSizeCase accepts is 2 to the power 14, or 16384.
constexpr int32_t kMaxBakeExponent = 14;
// At eight bytes a row, this limits the buffer in BeamFadePrefRows to 8 MB.
constexpr int32_t kMaxPrefRows = 1000000;

// The fallback stands in for an absent key only. A key that is present, even with null, goes to
// FiniteMember.
double NumberOr(const json& in, const char* key, double fallback) {
  return in.contains(key) ? FiniteMember(in, key) : fallback;
}

// A Test Pattern shader of the case's own, with the defaults its creation wrote.
class ScratchTestPattern {
 public:
  // A constructor that throws never reaches its own destructor, so a shader without a container
  // has to be freed here. Once construction succeeds, both accessors return non-null pointers,
  // which stay owned by this object.
  ScratchTestPattern() : shader_(cinema::BaseShader::Alloc(kTestPatternShaderId)) {
    if (!shader_ || !shader_->GetDataInstance()) {
      cinema::BaseShader::Free(shader_);
      throw std::runtime_error("no Test Pattern shader");
    }
  }
  ~ScratchTestPattern() { cinema::BaseShader::Free(shader_); }
  // A copy would hold the same pointer, and the two destructors would free one shader twice.
  ScratchTestPattern(const ScratchTestPattern&) = delete;
  ScratchTestPattern& operator=(const ScratchTestPattern&) = delete;

  cinema::BaseShader* shader() const { return shader_; }
  cinema::BaseContainer* container() const { return shader_->GetDataInstance(); }

 private:
  cinema::BaseShader* shader_;
};

// A scratch card with the case's "settings" over its defaults.
struct SetCard : ScratchTestPattern {
  // The base is complete before the settings are applied, so values the case omits keep their
  // defaults, and the shader is still freed if a setting is rejected.
  explicit SetCard(const json& settings) { ApplyCardSettingsJson(container(), settings); }
};

// An absent side becomes 0, and only the upper limit is checked here. RenderTestCardCase takes a
// value below 1 to mean that no size was given.
int32_t CardSide(const json& in, const char* key) {
  const int32_t side = in.contains(key) ? Int32Member(in, key) : 0;
  if (side > kParityPictureMaxSide) throw std::runtime_error(std::string("\"") + key + "\" must be at most 16384");
  return side;
}

json RenderTestCardCase(const json& in) {
  const SetCard card(in.at("settings"));
  int32_t width = CardSide(in, "width");
  int32_t height = CardSide(in, "height");
  // One missing side replaces both: a case with width 800 and no height is drawn at the card's own
  // display size. That size comes from the settings and has not passed CardSide, so it needs its
  // own limit check.
  if (width < 1 || height < 1) {
    width = std::max(card.container()->GetInt32(kCardDisplayWidth), 1);
    height = std::max(card.container()->GetInt32(kCardDisplayHeight), 1);
    if (width > kParityPictureMaxSide || height > kParityPictureMaxSide)
      throw std::runtime_error("the card's display size must be at most 16384");
  }
  const std::string mode = in.contains("mode") ? in.at("mode").get<std::string>() : "Render";
  const std::string encoding = in.contains("encoding") ? in.at("encoding").get<std::string>() : "LinearToSRGB";
  const bool linear = in.contains("linear") ? in.at("linear").get<bool>() : true;
  const int32_t channels = in.contains("channels") ? Int32Member(in, "channels") : 4;
  double window[4] = {0, 0, 1, 1};
  // A window needs four finite numbers; fewer make at() throw, and further ones are ignored.
  if (in.contains("window"))
    for (size_t i = 0; i < 4; ++i) window[i] = FiniteFromJson(in.at("window").at(i), "window");
  // The deleter releases the bitmap on the many throwing paths below as well as on return.
  std::unique_ptr<cinema::BaseBitmap, void (*)(cinema::BaseBitmap*)> bmp(
      cinema::BaseBitmap::Alloc(), [](cinema::BaseBitmap* b) { cinema::BaseBitmap::Free(b); });
  if (!bmp || bmp->Init(width, height, 24) != cinema::kImageOk) throw std::runtime_error("no bitmap");
  if (mode == "Render") {
    if (encoding != "LinearToSRGB" || !linear)
      throw std::runtime_error("C4D bakes a render region from linear, sRGB-encoded only");
    if (!TestPatternBakeRegion(card.shader(), bmp.get(), window[0], window[1], window[2], window[3]))
      throw std::runtime_error("TestPatternBakeRegion failed");
  } else if (mode == "Preview") {
    if (window[0] != 0 || window[1] != 0 || window[2] != 1 || window[3] != 1)
      throw std::runtime_error("C4D bakes its viewport texture over the whole card only");
    // Linear must go with "LinearToSRGB", and non-linear with some other encoding. As the encoding
    // defaults to "LinearToSRGB", a case that sets linear to false must also name its encoding.
    if (linear != (encoding == "LinearToSRGB"))
      throw std::runtime_error("C4D ties the viewport encoding to the linear workflow");
    if (!TestPatternInitGLImage(card.shader(), bmp.get(), linear)) throw std::runtime_error("InitGLImage failed");
  } else {
    throw std::runtime_error("unknown mode " + mode);
  }
  const std::vector<uint8_t> rgb = BitmapRgbBytes(*bmp);
  // A channel count other than 3 is treated as 4.
  const size_t c = channels == 3 ? 3 : 4;
  std::string bytes;
  bytes.reserve(rgb.size() / 3 * c);
  // Widens each RGB triple with an opaque alpha byte when four channels are wanted: a 2x2 picture
  // grows from 12 bytes to 16. The digest covers the widened bytes, so the same picture has
  // different digests for 3 and 4 channels.
  for (size_t i = 0; i < rgb.size(); i += 3) {
    bytes.append(reinterpret_cast<const char*>(&rgb[i]), 3);
    if (c == 4) bytes.push_back(static_cast<char>(255));
  }
  json probes = json::array();
  if (in.contains("probes")) {
    for (const json& p : in.at("probes")) {
      const int64_t x = Int32FromJson(p.at(0), "probes"), y = Int32FromJson(p.at(1), "probes");
      // Byte offset of the pixel in the packed rows. With width 4 and four channels, the probe (1,
      // 2) starts at (2 * 4 + 1) * 4 = 36. The 64-bit arithmetic keeps large probe coordinates
      // from overflowing, and at() below throws for an offset outside the buffer.
      const int64_t index = (y * width + x) * static_cast<int64_t>(c);
      json px = json::array();
      for (size_t k = 0; k < c; ++k)
        px.push_back(static_cast<uint8_t>(bytes.at(static_cast<size_t>(index) + k)));
      probes.push_back(std::move(px));
    }
  }
  return {{"fnv1a64", ByteDigestHex(bytes)}, {"bytes", bytes.size()}, {"probes", std::move(probes)}};
}

json CardParamsCase(const json& in) {
  const SetCard card(in.at("settings"));
  common_drave::mire::CardLayout layout;
  if (!CardParams(card.shader(), layout)) throw std::runtime_error("no parameters");
  json shows = json::array(), colours = json::array();
  // The flags are stored as bytes, so the comparison makes them JSON booleans instead of numbers.
  for (uint8_t s : layout.shows) shows.push_back(s != 0);
  for (const auto& c : layout.colours) colours.push_back(ColourToJson({c[0], c[1], c[2]}));
  return {{"width", layout.width},         {"height", layout.height},
          {"line_width", layout.line_width}, {"grid_step", layout.grid_step},
          {"circle_skip", layout.circle_skip}, {"arrow_height", layout.arrow_height},
          {"arrow_border", layout.arrow_border}, {"shows", std::move(shows)},
          {"colors", std::move(colours)}};
}

json CardSamplesCase(const json& in) {
  const SetCard card(in.at("settings"));
  std::vector<CardPoint> points;
  // Each point is three finite numbers; a shorter entry makes at() throw before anything is
  // sampled.
  for (const json& p : in.at("points"))
    points.push_back({FiniteFromJson(p.at(0), "points"), FiniteFromJson(p.at(1), "points"),
                      FiniteFromJson(p.at(2), "points")});
  const bool preview = in.contains("preview") ? in.at("preview").get<bool>() : false;
  std::vector<std::array<double, 3>> colours;
  if (!CardSamples(card.shader(), points, preview, colours)) throw std::runtime_error("no samples");
  json rgb = json::array();
  for (const auto& c : colours) rgb.push_back(VectorToJson(cinema::Vector(c[0], c[1], c[2])));
  return {{"rgb", std::move(rgb)}};
}

// Builds the gradient from the case's own knots, so no document or shader is involved. The values
// come back as a plain array, from which BeamFadeAlpha takes the first entry.
json SampleGradientCase(const json& in, const std::vector<double>& positions) {
  std::vector<double> values;
  if (!SampleGradientKnots(GradientKnotsFromJson(in), positions, &values))
    throw std::runtime_error("the gradient could not be sampled");
  return values;
}

json BeamFadePrefRows(const json& in) {
  const int32_t count = in.contains("count") ? Int32Member(in, "count") : 256;
  // Bounded: the count comes from the case file.
  if (count < 0 || count > kMaxPrefRows) throw std::runtime_error("\"count\" must be between 0 and 1000000");
  std::vector<double> rows(static_cast<size_t>(count));
  // The ramp is read from the active document, so the case decides only how many rows are taken;
  // the values depend on that document's preferences.
  if (!SampleLumaGradient(cinema::GetActiveDocument(), rows.data(), count))
    throw std::runtime_error("the preference ramp could not be sampled");
  return {{"rows", rows}};
}

json BeamFadeRampCase(const json& in) {
  json report = DispatchGeneratorLotL11("BeamFadeRamp", in);
  if (report.is_null()) throw std::runtime_error("no fade ramp");
  // A report without "alpha_row0" is given 255 in its place.
  const json alpha_row0 = report.contains("alpha_row0") ? report["alpha_row0"] : json(255);
  // Braced lists are evaluated left to right, so the digest is copied out before the report is
  // moved. "bitmap" must stay after it.
  return {{"fnv1a64", report["rgba"]}, {"alpha_row0", alpha_row0}, {"bitmap", std::move(report)}};
}

json ScreenFillTileCase(const json& in) {
  json report = DispatchGeneratorLotL11("ScreenFillTile", in);
  if (report.is_null()) throw std::runtime_error("no screen tile");
  return {{"fnv1a64", report["rgba"]}, {"bitmap", std::move(report)}};
}

json NameBandCase(const json& in) {
  json texture = DispatchGeneratorLotL11("IcNameBand", in);
  // A missing band is a valid outcome here and is reported as nulls, whereas a missing ramp or
  // screen tile raises an exception.
  if (texture.is_null()) return {{"fnv1a64", nullptr}, {"texture", nullptr}};
  const json digest = texture.at("band").at("rgb");
  return {{"fnv1a64", digest}, {"texture", std::move(texture)}};
}

// The three casing dimensions and the lens diameter are required, while the mount offsets default
// to 0 and "unbranded" to false.
json CasingShaderCase(const json& in) {
  cinema::BaseContainer casing;
  casing.SetFloat(kDbTextureCasingWidth, FiniteMember(in, "width"));
  casing.SetFloat(kDbTextureCasingHeight, FiniteMember(in, "height"));
  casing.SetFloat(kDbTextureCasingDepth, FiniteMember(in, "depth"));
  casing.SetFloat(kDbTextureMountX, NumberOr(in, "offset_x", 0));
  casing.SetFloat(kDbTextureMountY, NumberOr(in, "offset_y", 0));
  casing.SetFloat(kDbTextureLensDiameter, FiniteMember(in, "lens_diameter"));
  casing.SetBool(kDbTextureUnbranded, in.contains("unbranded") ? in.at("unbranded").get<bool>() : false);
  std::vector<uint8_t> rgb;
  cinema::Int32 width = 0, height = 0;
  const bool ok = GetProjectorTextureRgb(casing, rgb, width, height);
  // On failure the sizes are zeroed and the view below is empty, so the digest is that of no bytes
  // and leftovers of a partial drawing cannot show in the result.
  if (!ok) width = height = 0;
  const std::string_view bytes(reinterpret_cast<const char*>(rgb.data()), ok ? rgb.size() : 0);
  return {{"ok", ok}, {"width", width}, {"height", height}, {"rgb", ByteDigestHex(bytes)}};
}

// Process-wide, main thread only: the number of the last casing file.
int g_casing_counter = 0;

// Saves a casing as PNG, then loads it back, so the reported pixels are those a reader of the file
// would get. A missing folder or failed save gives "ok" false with no other keys, while a saved
// file that will not load raises an exception.
json CasingSaveCase(const json& in) {
  LensRecord record;
  record.body_width = NumberOr(in, "body_w", 80);
  record.body_height = NumberOr(in, "body_h", 40);
  record.body_depth = NumberOr(in, "body_d", 110);
  record.mount_x = NumberOr(in, "lens_x", 0);
  record.mount_y = NumberOr(in, "lens_y", 0);
  record.diameter = NumberOr(in, "lens_diam", 10);
  // Inside the process's own 0700 folder: no other user can place a link under this name.
  const std::filesystem::path folder = common_drave::PrivateTempFolder().value_or({});
  if (folder.empty()) return {{"ok", false}};
  // The counter rises before use, so the first file is numbered 1 and later cases in the same
  // process get names of their own.
  const std::filesystem::path path =
      folder / ("talvo_parity_l11_casing_" + std::to_string(++g_casing_counter) + ".png");
  std::error_code ec;
  // Clears a leftover of the same name so that the load below cannot pick up an older picture. The
  // error code form does not throw when there is nothing to remove.
  std::filesystem::remove(path, ec);
  const cinema::Filename file{cinema::String(path.string())};
  // The lens position comes from the same placement step as the model, not straight from the
  // case's lens_x and lens_y.
  const LensPose pose = ResolveModelPlacementCm(record);
  if (!SaveCasingTexturePng(file, record, {pose.mount_x, pose.mount_y})) return {{"ok", false}};
  std::unique_ptr<cinema::BaseBitmap, void (*)(cinema::BaseBitmap*)> bmp(
      cinema::BaseBitmap::Alloc(), [](cinema::BaseBitmap* b) { cinema::BaseBitmap::Free(b); });
  if (!bmp || bmp->Init(file) != cinema::kImageOk) throw std::runtime_error("the saved casing does not load");
  std::ifstream stream(path, std::ios::binary);
  // The extra parentheses keep this from being read as a function declaration. Binary mode above
  // leaves the bytes untranslated, so "file" and "file_bytes" match the file on disk, while "rgb"
  // covers the decoded pixels.
  const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  const std::vector<uint8_t> rgb = BitmapRgbBytes(*bmp);
  return {{"ok", true},
          {"width", bmp->GetBw()},
          {"height", bmp->GetBh()},
          {"rgb", ByteDigestHex(std::string_view(reinterpret_cast<const char*>(rgb.data()), rgb.size()))},
          {"file_bytes", bytes.size()},
          {"file", ByteDigestHex(bytes)}};
}

json CardBakeSizeCase(const json& in) {
  const int32_t disp_w = Int32Member(in, "disp_w");
  const int32_t disp_h = Int32Member(in, "disp_h");
  const SetCard card({{"disp_w", disp_w}, {"disp_h", disp_h}});
  const int32_t max_edge = Int32Member(in, "max_edge");
  int32_t exponent = 0;
  int64_t edge = 1;
  // Finds the exponent by doubling: 2048 is reached after 11 steps. For 3000 the loop ends at
  // 4096, and for 32768 it stops at 16384, so both fail the equality check below. So do zero and
  // negative edges, for which edge stays 1.
  while (edge < max_edge && exponent < kMaxBakeExponent) {
    edge *= 2;
    ++exponent;
  }
  if (edge != max_edge) throw std::runtime_error("C4D takes a power of two edge");
  const bool no_scale = in.at("no_scale").get<bool>();
  cinema::Int32 width = 0, height = 0;
  if (!CardBakeSize(card.shader(), exponent, no_scale, &width, &height))
    throw std::runtime_error("GetGLImageSize failed");
  return {{"size", {width, height}}};
}

json CardRatioTextCase(const json& in) {
  const int32_t disp_h = Int32Member(in, "disp_h");
  const int32_t disp_w = Int32Member(in, "disp_w");
  const int32_t ratio_h = Int32Member(in, "ratio_h");
  const int32_t ratio_w = Int32Member(in, "ratio_w");
  // The call takes width before height in both pairs, the reverse of the order in which the values
  // are read above.
  return {{"value", common_drave::mire::CardRatioText(ratio_w, ratio_h, disp_w, disp_h)}};
}

json WhiteIconCase(const json& in) {
  const int32_t size = Int32Member(in, "size");
  const int32_t which = Int32Member(in, "which");
  const BitmapPtr icon = ParityHudIcon(which, size);
  return {{"bitmap", BitmapWindowToJson(icon.get(), 0, 0, -1, -1)}};
}

json LumaShadePixelCase(const json& in) {
  const json& rgb = in.at("rgb");
  // ShadeLumaPixel takes the colour in place, and the result is read back from this same array.
  // Its parts are floats, so an untouched 0.1 returns as about 0.100000001 once widened to double.
  std::array<float, 3> colour;
  for (std::size_t k = 0; k < 3; ++k) colour[k] = static_cast<float>(FiniteFromJson(rgb.at(k), "rgb"));
  std::vector<common_drave::RampSample> fragments;
  for (const json& f : in.at("fragments"))
    fragments.push_back(
        {FiniteFromJson(f.at(0), "fragments"), static_cast<float>(FiniteFromJson(f.at(1), "fragments"))});
  const bool linear = in.at("linear").get<bool>();
  const bool show_unlit = in.at("show_unlit").get<bool>();
  const float opacity = static_cast<float>(FiniteMember(in, "opacity"));
  const double span = FiniteMember(in, "span");
  const double range_min = FiniteMember(in, "range_min");
  const bool changed = ShadeLumaPixel(colour, fragments, range_min, span, opacity, show_unlit, linear);
  return {{"changed", changed}, {"rgb", {double(colour[0]), double(colour[1]), double(colour[2])}}};
}

}  // namespace

// Explicit knots win over the shorthand keys. An empty "knots" array returns no knots at all and
// does not fall back to the default pair.
std::vector<GradientKnotValues> GradientKnotsFromJson(const json& in) {
  std::vector<GradientKnotValues> knots;
  if (in.contains("knots")) {
    for (const json& k : in.at("knots")) {
      GradientKnotValues knot;
      knot.position = FiniteFromJson(k.at(0), "knots");
      knot.brightness = FiniteFromJson(k.at(1), "knots");
      knot.bias = FiniteFromJson(k.at(2), "knots");
      // The interpolation arrives as a JSON number and is rounded to the nearest integer, halves
      // away from zero, so 2.6 becomes 3.
      knot.interpolation = static_cast<int32_t>(std::lround(FiniteFromJson(k.at(3), "knots")));
      knots.push_back(knot);
    }
    return knots;
  }
  // The shorthand describes a fade with two knots: with no keys given, brightness runs from 0.27
  // at position 0 to 0 at position 0.66. The bias key affects the first knot, while the last keeps
  // 0.5.
  knots.push_back({0.0, NumberOr(in, "lens_alpha", 0.27), NumberOr(in, "bias", 0.2476), 3});
  knots.push_back({NumberOr(in, "end", 0.66), 0.0, 0.5, 3});
  return knots;
}

json HandleCaseSetL11(const std::string& function, const json& in) {
  if (function == "RenderTestCard") return RenderTestCardCase(in);
  if (function == "CardParams") return CardParamsCase(in);
  if (function == "CardSamples") return CardSamplesCase(in);
  if (function == "CardModelBehind") return DispatchGeneratorLotL11("ModelBehind", in);
  if (function == "CardRatioText") return CardRatioTextCase(in);
  if (function == "CardBakeSize") return CardBakeSizeCase(in);
  if (function == "GoboCardWindow") return DispatchGeneratorLotL11("GoboWindow", in);
  if (function == "GoboBakeSize") return DispatchGeneratorLotL11("GoboEdge", in);
  if (function == "BeamFadeAlpha") {
    const double s = FiniteMember(in, "s");
    // One position goes in as a list of one, so the single value is unwrapped to fit the "value"
    // key.
    return {{"value", SampleGradientCase(in, {s}).at(0)}};
  }
  if (function == "BeamFadeGradient") {
    std::vector<double> t;
    for (const json& p : in.at("t")) t.push_back(FiniteFromJson(p, "t"));
    return {{"values", SampleGradientCase(in, t)}};
  }
  if (function == "BeamFadePrefRows") return BeamFadePrefRows(in);
  // Both names lead to the same case and give the same report, as do the two name band names
  // below.
  if (function == "BeamFadeRampImage" || function == "BeamFadeRamp") return BeamFadeRampCase(in);
  if (function == "ScreenFillTile") return ScreenFillTileCase(in);
  if (function == "IcSolidTile") return {{"bitmap", DispatchGeneratorLotL11("IcSolidTile", in)}};
  if (function == "NameBandImage" || function == "IcNameBand") return NameBandCase(in);
  if (function == "CasingSave") return CasingSaveCase(in);
  if (function == "WhiteIcon") return WhiteIconCase(in);
  if (function == "LumaShadePixel") return LumaShadePixelCase(in);
  if (function == "CasingShader") return CasingShaderCase(in);
  // These two names are known but cannot be replayed, so they raise their own reason ahead of the
  // general unknown-function error.
  if (function == "NameBandText")
    throw std::runtime_error("not replayable: C4D keeps the band's pixels, not the text it shows");
  if (function == "ProceduralCasingTexturePixels")
    throw std::runtime_error("not replayable: C4D draws its casing at 2048 px, RGB, top row first (see CasingShader)");
  throw std::runtime_error("unknown L11 function " + function);
}

}  // namespace talvo
