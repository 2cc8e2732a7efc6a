/*
 * Runs one L11 parity case: takes a function name with its JSON input, calls the matching routine
 * and returns the outcome as JSON. HandleCaseSetL11 picks the case by name; ramp, tile, name band,
 * window and edge cases go through DispatchGeneratorLotL11, while gradient, bake size, ratio text
 * and casing cases call their routines directly. Input that cannot be used and routines that fail
 * mostly surface as exceptions, but a missing name band and a failed casing texture are reported
 * as ordinary results. The cases share no state here, though the preference ramp reads the active
 * document.
 */
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "cinema/document.h"
#include "cinema/object.h"
#include "main/plugin_ids.h"
#include "mire/card_texts.h"
#include "parity/parity_json.h"
#include "projector/calc_parity_image_report.h"
#include "projector/calc_parity_lots.h"
#include "projector/projector_prefs.h"
#include "projector/projector_probe_lots.h"
#include "shader/projector_texture_shader.h"
#include "shader/test_pattern_shader.h"

namespace talvo {

using common_drave::FiniteFromJson;
using common_drave::FiniteMember;
using common_drave::Int32Member;
using nlohmann::json;

namespace {

constexpr int32_t kCardDisplayWidth = 1077;
constexpr int32_t kCardDisplayHeight = 1078;
// Caps the edge CardBakeSizeCase accepts at 2^14 = 16384.
constexpr int32_t kMaxBakeExponent = 14;

// The fallback stands in for an absent key only; a key that is present, even with null, goes
// through FiniteMember.
double NumberOr(const json& in, const char* key, double fallback) {
  return in.contains(key) ? FiniteMember(in, key) : fallback;
}

// A Test Pattern shader of the case's own, with the defaults its creation wrote.
class ScratchTestPattern {
 public:
  ScratchTestPattern() : shader_(cinema::BaseShader::Alloc(kTestPatternShaderId)) {
    // The destructor does not run when a constructor throws, so the shader is freed here by hand.
    // Past this check container() has data to return for a fresh object.
    if (!shader_ || !shader_->GetDataInstance()) {
      cinema::BaseShader::Free(shader_);
      throw std::runtime_error("no Test Pattern shader");
    }
  }
  ~ScratchTestPattern() { cinema::BaseShader::Free(shader_); }
  // The object owns its shader; a copy would free the same one twice.
  ScratchTestPattern(const ScratchTestPattern&) = delete;
  ScratchTestPattern& operator=(const ScratchTestPattern&) = delete;

  cinema::BaseShader* shader() const { return shader_; }
  cinema::BaseContainer* container() const { return shader_->GetDataInstance(); }

 private:
  cinema::BaseShader* shader_;
};

// Returns the sampled values as a JSON array; BeamFadeAlpha passes a single position and takes
// element 0.
json SampleGradientCase(const json& in, const std::vector<double>& positions) {
  std::vector<double> values;
  if (!SampleGradientKnots(GradientKnotsFromJson(in), positions, &values))
    throw std::runtime_error("the gradient could not be sampled");
  return values;
}

json BeamFadePrefRows(const json& in) {
  const int32_t count = in.contains("count") ? Int32Member(in, "count") : 256;
  // A negative count turns into the largest size_t, which the vector refuses by throwing, so the
  // sampler never sees it.
  std::vector<double> rows(count < 0 ? static_cast<size_t>(-1) : static_cast<size_t>(count));
  // The ramp comes from the document active at the time of the call, so the rows depend on more
  // than the case's input.
  if (!SampleLumaGradient(cinema::GetActiveDocument(), rows.data(), count))
    throw std::runtime_error("the preference ramp could not be sampled");
  return {{"rows", rows}};
}

json BeamFadeRampCase(const json& in) {
  json report = DispatchGeneratorLotL11("BeamFadeRamp", in);
  if (report.is_null()) throw std::runtime_error("no fade ramp");
  // A report without its own alpha_row0 counts as 255.
  const json alpha_row0 = report.contains("alpha_row0") ? report["alpha_row0"] : json(255);
  // Braced initialisers are evaluated left to right: the digest is copied out of the report before
  // the last entry moves the report away. Keep the move last.
  return {{"fnv1a64", report["rgba"]}, {"alpha_row0", alpha_row0}, {"bitmap", std::move(report)}};
}

json ScreenFillTileCase(const json& in) {
  json report = DispatchGeneratorLotL11("ScreenFillTile", in);
  if (report.is_null()) throw std::runtime_error("no screen tile");
  return {{"fnv1a64", report["rgba"]}, {"bitmap", std::move(report)}};
}

json NameBandCase(const json& in) {
  json texture = DispatchGeneratorLotL11("IcNameBand", in);
  // No band is a valid outcome here, unlike the ramp and tile cases, which throw on a null report.
  if (texture.is_null()) return {{"fnv1a64", nullptr}, {"texture", nullptr}};
  // The digest is copied before the texture is moved into the result; at() throws if the band or
  // its rgb is absent.
  const json digest = texture.at("band").at("rgb");
  return {{"fnv1a64", digest}, {"texture", std::move(texture)}};
}

// Builds a casing record in a local container, so no database entry is touched. Width, height,
// depth and lens diameter are read without a fallback; the mount offsets default to 0 and
// unbranded to false.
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
  // After a failure the size is reported as 0 x 0 and the digest covers zero bytes, so whatever
  // the routine left in its outputs cannot reach the result.
  if (!ok) width = height = 0;
  const std::string_view bytes(reinterpret_cast<const char*>(rgb.data()), ok ? rgb.size() : 0);
  return {{"ok", ok}, {"width", width}, {"height", height}, {"rgb", ByteDigestHex(bytes)}};
}

// CardBakeSize takes the edge as an exponent of two, while the case gives it in pixels, so the
// edge is converted first. The card is a scratch shader with only its display size changed from
// the defaults.
json CardBakeSizeCase(const json& in) {
  const int32_t disp_w = Int32Member(in, "disp_w");
  const int32_t disp_h = Int32Member(in, "disp_h");
  ScratchTestPattern card;
  card.container()->SetInt32(kCardDisplayWidth, disp_w);
  card.container()->SetInt32(kCardDisplayHeight, disp_h);
  const int32_t max_edge = Int32Member(in, "max_edge");
  int32_t exponent = 0;
  int64_t edge = 1;
  // Doubles until the edge is reached or the exponent hits its cap: 1024 ends at exponent 10, and
  // 1 stays at exponent 0.
  while (edge < max_edge && exponent < kMaxBakeExponent) {
    edge *= 2;
    ++exponent;
  }
  // Rejects what the loop could not hit exactly: 1000 overshoots to 1024, 32768 stops at 16384,
  // and 0 or a negative edge leaves 1.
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
  // Width comes before height in both pairs. All four are plain integers, so a swapped pair would
  // still compile.
  return {{"value", common_drave::mire::CardRatioText(ratio_w, ratio_h, disp_w, disp_h)}};
}

// Cases whose routine the module does not have yet.
json NotYetAvailable(const std::string& function) {
  throw std::runtime_error("lot L11 is not yet available: " + function);
}

}  // namespace

std::vector<GradientKnotValues> GradientKnotsFromJson(const json& in) {
  std::vector<GradientKnotValues> knots;
  // Explicit knots win: lens_alpha, bias and end are then ignored, and an empty list yields no
  // knots rather than the default ramp.
  if (in.contains("knots")) {
    for (const json& k : in.at("knots")) {
      GradientKnotValues knot;
      // Each knot is an array of position, brightness, bias and interpolation; at() throws on a
      // shorter one.
      knot.position = FiniteFromJson(k.at(0), "knots");
      knot.brightness = FiniteFromJson(k.at(1), "knots");
      knot.bias = FiniteFromJson(k.at(2), "knots");
      // The interpolation arrives as a JSON number and is rounded to the nearest integer, so 2.6
      // gives 3.
      knot.interpolation = static_cast<int32_t>(std::lround(FiniteFromJson(k.at(3), "knots")));
      knots.push_back(knot);
    }
    return knots;
  }
  // The default ramp falls from brightness 0.27 at position 0 to 0 at position 0.66, with each
  // number but the end knot's brightness and bias replaceable by the input.
  knots.push_back({0.0, NumberOr(in, "lens_alpha", 0.27), NumberOr(in, "bias", 0.2476), 3});
  knots.push_back({NumberOr(in, "end", 0.66), 0.0, 0.5, 3});
  return knots;
}

// Names are matched exactly, and some cases answer to two names. The ModelBehind, GoboWindow and
// GoboEdge reports are returned as they come, without a wrapping key.
json HandleCaseSetL11(const std::string& function, const json& in) {
  if (function == "RenderTestCard" || function == "CardParams" || function == "CardSamples")
    return NotYetAvailable(function);
  if (function == "CardModelBehind") return DispatchGeneratorLotL11("ModelBehind", in);
  if (function == "CardRatioText") return CardRatioTextCase(in);
  if (function == "CardBakeSize") return CardBakeSizeCase(in);
  if (function == "GoboCardWindow") return DispatchGeneratorLotL11("GoboWindow", in);
  if (function == "GoboBakeSize") return DispatchGeneratorLotL11("GoboEdge", in);
  if (function == "BeamFadeAlpha") {
    const double s = FiniteMember(in, "s");
    return {{"value", SampleGradientCase(in, {s}).at(0)}};
  }
  if (function == "BeamFadeGradient") {
    std::vector<double> t;
    for (const json& p : in.at("t")) t.push_back(FiniteFromJson(p, "t"));
    return {{"values", SampleGradientCase(in, t)}};
  }
  if (function == "BeamFadePrefRows") return BeamFadePrefRows(in);
  if (function == "BeamFadeRampImage" || function == "BeamFadeRamp") return BeamFadeRampCase(in);
  if (function == "ScreenFillTile") return ScreenFillTileCase(in);
  // A null report is not an error here; it is passed on as a null bitmap.
  if (function == "IcSolidTile") return {{"bitmap", DispatchGeneratorLotL11("IcSolidTile", in)}};
  if (function == "NameBandImage" || function == "IcNameBand") return NameBandCase(in);
  if (function == "WhiteIcon" || function == "CasingSave" || function == "LumaShadePixel")
    return NotYetAvailable(function);
  if (function == "CasingShader") return CasingShaderCase(in);
  // These two names are known but cannot be replayed, so they get their own message instead of the
  // unknown-function error below.
  if (function == "NameBandText")
    throw std::runtime_error("not replayable: C4D keeps the band's pixels, not the text it shows");
  if (function == "ProceduralCasingTexturePixels")
    throw std::runtime_error("not replayable: C4D draws its casing at 2048 px, RGB, top row first (see CasingShader)");
  throw std::runtime_error("unknown L11 function " + function);
}

}  // namespace talvo
