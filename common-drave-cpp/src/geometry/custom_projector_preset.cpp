/*
 * Reads a custom projector preset from JSON text, writes it back, and converts it to and from the
 * record the projector object works with. ParseCustomProjectorPreset hands ReadPreset to the
 * shared record reader; ReadPreset starts from the defaults, then checks and copies section by
 * section, stopping at the first failure. CustomProjectorPresetToJson uses the same keys, so
 * reader and writer must change together. The two field conversions differ by a factor of two in
 * the shifts, and CustomFieldsToPreset repairs values where the reader would refuse them.
 */
#include "geometry/custom_projector_preset.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "geometry/preset_json.h"
#include "optics/shift/lens_shift_limits.h"

namespace common_drave {

namespace {

using preset_json::Json;
using preset_json::Member;
using preset_json::NonNumberText;

// Largest accepted matrix side. The message in ReadPixelCount spells the number out, so change
// both together.
constexpr int64_t kMaxPixels = 1000000;

// A missing or null section is absent (nullptr); any other non-object fails.
bool ReadOptionalSection(const Json& doc, const char* name, const Json*& section,
                         std::string& error) {
  section = Member(doc, name);
  // Success with a null section is a normal result; the helpers below take the null pointer and
  // leave their value alone.
  if (section == nullptr || section->is_object()) return true;
  error = std::string("\"") + name + "\" must be an object";
  return false;
}

// Keys of an absent section keep their defaults.
bool ReadPositive(const Json* section, std::string_view name, const char* key, double& value,
                  std::string& error) {
  // The bound is strict, so 0 itself is refused. Used for throw ratios and frame sizes.
  return section == nullptr ||
         preset_json::ReadBoundedNumber(*section, name, key, 0.0, /*strict=*/true,
                                        NonNumberText::kFiniteNumber, value, error);
}

bool ReadNonNegative(const Json* section, std::string_view name, const char* key, double& value,
                     std::string& error) {
  // Same bound as ReadPositive but not strict, so a shift of 0 is accepted.
  return section == nullptr ||
         preset_json::ReadBoundedNumber(*section, name, key, 0.0, /*strict=*/false,
                                        NonNumberText::kFiniteNumber, value, error);
}

bool ReadFinite(const Json* section, std::string_view name, const char* key, double& value,
                std::string& error) {
  // No lower bound: the optical centre may lie on either side of 0.
  return section == nullptr || preset_json::ReadFiniteNumber(*section, name, key, value, error);
}

// An integer from 1 to 1000000, range-checked at the document's own width.
bool ReadPixelCount(const Json* matrix, const char* key, int32_t& value, std::string& error) {
  if (matrix == nullptr) return true;
  const Json* member = Member(*matrix, key);
  if (member == nullptr) return true;
  // A number written with a fraction part, such as 1920.0, is stored as floating point and is
  // refused here.
  if (!member->is_number_integer()) {
    error = std::string("matrix.") + key + " must be a whole number of pixels";
    return false;
  }
  // The test runs before narrowing because 4294967297 cast to int32_t would become 1 and pass.
  // Unsigned values are compared as uint64_t, since one above the int64_t range would not survive
  // the signed read.
  const bool in_range = member->is_number_unsigned()
                            ? member->get<uint64_t>() >= 1 && member->get<uint64_t>() <= kMaxPixels
                            : member->get<int64_t>() >= 1 && member->get<int64_t>() <= kMaxPixels;
  if (!in_range) {
    error = std::string("matrix.") + key + " must be between 1 and 1000000";
    return false;
  }
  // The range check above guarantees that the value fits in int32_t.
  value = static_cast<int32_t>(member->get<int64_t>());
  return true;
}

// Fills preset from the text. On false, error holds the reason and preset may be partly filled, so
// callers must not use it.
bool ReadPreset(std::string_view text, CustomProjectorPreset& preset, std::string& error) {
  Json doc;
  if (!preset_json::ParseObject(text, doc)) {
    error = "not a JSON object";
    return false;
  }
  if (!preset_json::HasFormat(doc, kCustomProjectorFormat)) {
    // Both outcomes are failures; the second format test only picks a more helpful message for a
    // preset of the other kind.
    error = preset_json::HasFormat(doc, kProceduralPresetFormat)
                ? "this is a procedural 3D preset for the database (a body or a lens alone), "
                  "not a custom projector preset"
                : "\"format\" must be \"talvo.customprojector\"";
    return false;
  }
  if (!preset_json::CheckVersionAndUnits(doc, error)) return false;

  // Must come before any key is read: keys missing from the document keep what this line sets.
  preset = MakeCustomProjectorPreset();
  // A name that is not a string is ignored and the default name stays, unlike other keys, where a
  // wrong type is an error.
  if (const Json* name = Member(doc, "name"); name != nullptr && name->is_string()) {
    preset.name = name->get<std::string>();
  }

  // Every section is checked for being an object before any key is read.
  const Json *frame, *centre, *body, *mount, *lens, *matrix, *shift, *throw_ratio;
  if (!ReadOptionalSection(doc, "frame", frame, error) ||
      !ReadOptionalSection(doc, "opticalCentre", centre, error) ||
      !ReadOptionalSection(doc, "body", body, error) ||
      !ReadOptionalSection(doc, "lensMount", mount, error) ||
      !ReadOptionalSection(doc, "lens", lens, error) ||
      !ReadOptionalSection(doc, "matrix", matrix, error) ||
      !ReadOptionalSection(doc, "shift", shift, error) ||
      !ReadOptionalSection(doc, "throwRatio", throw_ratio, error)) {
    return false;
  }

  // These section readers take a reference, so each call is guarded by its own null test.
  if ((body != nullptr &&
       !preset_json::ReadBodySection(*body, NonNumberText::kFiniteNumber, preset, error)) ||
      (mount != nullptr && !preset_json::ReadLensMountSection(*mount, preset, error)) ||
      (lens != nullptr &&
       !preset_json::ReadLensSection(*lens, NonNumberText::kFiniteNumber, preset, error))) {
    return false;
  }
  if (!ReadPixelCount(matrix, "width", preset.matrix_width, error) ||
      !ReadPixelCount(matrix, "height", preset.matrix_height, error)) {
    return false;
  }
  if (const Json* lumens = Member(doc, "lumens")) {
    // Anything but a number becomes NaN, so the one test below refuses wrong types and negative
    // values alike.
    const double v = lumens->is_number() ? lumens->get<double>() : NAN;
    if (!std::isfinite(v) || v < 0.0) {
      error = "\"lumens\" must be a number >= 0";
      return false;
    }
    preset.lumens = v;
  }
  if (!ReadNonNegative(shift, "shift", "up", preset.shift_up, error) ||
      !ReadNonNegative(shift, "shift", "down", preset.shift_down, error) ||
      !ReadNonNegative(shift, "shift", "left", preset.shift_left, error) ||
      !ReadNonNegative(shift, "shift", "right", preset.shift_right, error) ||
      !ReadFinite(centre, "opticalCentre", "x", preset.optical_centre_x, error) ||
      !ReadFinite(centre, "opticalCentre", "y", preset.optical_centre_y, error) ||
      !ReadPositive(throw_ratio, "throwRatio", "min", preset.throw_ratio_min, error) ||
      !ReadPositive(throw_ratio, "throwRatio", "max", preset.throw_ratio_max, error)) {
    return false;
  }
  // Checked after both reads, because either key may be missing: a document giving only min = 2.0
  // meets the default max of 1.5 and is refused. Equal values pass.
  if (preset.throw_ratio_min > preset.throw_ratio_max) {
    error = "throwRatio.max must be >= throwRatio.min";
    return false;
  }

  // A "frame" section enables the frame unless its "enabled" says otherwise.
  if (frame != nullptr) {
    // Set before "enabled" is looked up, so an empty "frame" object turns the frame on. With
    // "enabled" false the sizes are still read and checked.
    preset.frame_enabled = true;
    if (const Json* enabled = Member(*frame, "enabled")) {
      if (!enabled->is_boolean()) {
        error = "frame.enabled must be true or false";
        return false;
      }
      preset.frame_enabled = enabled->get<bool>();
    }
    if (!ReadPositive(frame, "frame", "width", preset.frame_width, error) ||
        !ReadPositive(frame, "frame", "height", preset.frame_height, error) ||
        !ReadPositive(frame, "frame", "depth", preset.frame_depth, error) ||
        !ReadPositive(frame, "frame", "tubeDiameter", preset.frame_tube_diameter, error)) {
      return false;
    }
  }
  return true;
}

}  // namespace

CustomProjectorPreset MakeCustomProjectorPreset() { return {}; }

// These defaults are not the copy of a default preset: shift_up is 1.0 here, while
// PresetToCustomFields gives 2 x 0.25 = 0.5.
CustomProjectorFields InitCustomProjectorFields() { return {}; }

bool IsCustomProjectorPreset(std::string_view text) {
  return preset_json::IsPresetOfFormat(text, kCustomProjectorFormat);
}

Result<CustomProjectorPreset> ParseCustomProjectorPreset(std::string_view text) {
  return preset_json::ReadPresetRecord<CustomProjectorPreset>(text, ReadPreset);
}

// Writes every section, including values equal to their defaults, so the text does not depend on
// the reader's defaults. Shifts go out as the preset holds them, not doubled.
std::string CustomProjectorPresetToJson(const CustomProjectorPreset& p) {
  Json doc = preset_json::PresetDocument(kCustomProjectorFormat, p.name);
  doc["body"] = preset_json::BodySection(p);
  doc["lensMount"] = preset_json::LensMountSection(p);
  doc["lens"] = preset_json::LensSection(p);
  doc["opticalCentre"] = {{"x", p.optical_centre_x}, {"y", p.optical_centre_y}};
  doc["matrix"] = {{"width", p.matrix_width}, {"height", p.matrix_height}};
  doc["lumens"] = p.lumens;
  doc["shift"] = {{"up", p.shift_up},
                  {"down", p.shift_down},
                  {"left", p.shift_left},
                  {"right", p.shift_right}};
  doc["throwRatio"] = {{"min", p.throw_ratio_min}, {"max", p.throw_ratio_max}};
  // "enabled" has to be written even when false, because the reader takes a "frame" section
  // without it as enabled.
  doc["frame"] = {{"enabled", p.frame_enabled},
                  {"width", p.frame_width},
                  {"height", p.frame_height},
                  {"depth", p.frame_depth},
                  {"tubeDiameter", p.frame_tube_diameter}};
  return preset_json::Dump(doc);
}

CustomProjectorFields PresetToCustomFields(const CustomProjectorPreset& p) {
  CustomProjectorFields f;
  f.body_width = p.body_width;
  f.body_height = p.body_height;
  f.body_depth = p.body_depth;
  f.lens_mount_x = p.lens_mount_offset_x;
  f.lens_mount_y = p.lens_mount_offset_y;
  f.lens_type = p.lens_type;
  f.lens_diameter = p.lens_diameter;
  f.lens_l1 = p.lens_l1;
  f.lens_l2 = p.lens_l2;
  f.lens_l3 = p.lens_l3;
  f.lens_rotation_deg = p.lens_rotation_deg;
  // The preset has no counterpart for these three, so they are fixed here and dropped on the way
  // back.
  f.lens_segments = 24;
  f.lens_second_segments = 1;
  f.lens_flag = 1;
  f.matrix_width = p.matrix_width;
  f.matrix_height = p.matrix_height;
  f.lumens = p.lumens;
  f.throw_ratio_min = p.throw_ratio_min;
  f.throw_ratio_max = p.throw_ratio_max;
  // The fields hold twice the preset's shift: 0.25 becomes 0.5. CustomFieldsToPreset halves it
  // again, so the two factors must stay matched.
  f.shift_up = 2.0 * p.shift_up;
  f.shift_down = 2.0 * p.shift_down;
  f.shift_left = 2.0 * p.shift_left;
  f.shift_right = 2.0 * p.shift_right;
  f.optical_centre_x = p.optical_centre_x;
  f.optical_centre_y = p.optical_centre_y;
  f.frame_enabled = p.frame_enabled;
  f.frame_width = p.frame_width;
  f.frame_height = p.frame_height;
  f.frame_depth = p.frame_depth;
  f.frame_tube_diameter = p.frame_tube_diameter;
  return f;
}

CustomProjectorPreset CustomFieldsToPreset(const CustomProjectorFields& f, std::string_view name) {
  // A value that is not a number fails every "above 0" test.
  const auto positive_or = [](double value, double fallback) {
    return value > 0.0 ? value : fallback;
  };
  // Starts from a default preset, then overwrites it; the order below matters where a later value
  // falls back on an earlier repaired one.
  CustomProjectorPreset p = MakeCustomProjectorPreset();
  p.name = std::string(name);
  p.body_width = positive_or(f.body_width, 0.8);
  p.body_height = positive_or(f.body_height, 0.4);
  p.body_depth = positive_or(f.body_depth, 1.1);
  p.lens_mount_offset_x = f.lens_mount_x;
  p.lens_mount_offset_y = f.lens_mount_y;
  // An unknown type becomes 0, the same choice LensTypeName makes with "straight".
  p.lens_type = (f.lens_type == 1 || f.lens_type == 2) ? f.lens_type : 0;
  p.lens_diameter = positive_or(f.lens_diameter, 0.16);
  // Lens lengths fall back to 0, not to the preset's default lengths, so a length of 0 stays 0.
  p.lens_l1 = positive_or(f.lens_l1, 0.0);
  p.lens_l2 = positive_or(f.lens_l2, 0.0);
  p.lens_l3 = positive_or(f.lens_l3, 0.0);
  p.lens_rotation_deg = f.lens_rotation_deg;
  p.matrix_width = f.matrix_width < 1 ? 1 : f.matrix_width;
  p.matrix_height = f.matrix_height < 1 ? 1 : f.matrix_height;
  p.lumens = positive_or(f.lumens, 0.0);
  // The percentage is resolved before halving: fields of 50 and 0.5 both end as 0.25.
  p.shift_up = PercentOrFraction(f.shift_up) * 0.5;
  p.shift_down = PercentOrFraction(f.shift_down) * 0.5;
  p.shift_left = PercentOrFraction(f.shift_left) * 0.5;
  p.shift_right = PercentOrFraction(f.shift_right) * 0.5;
  p.throw_ratio_min = positive_or(f.throw_ratio_min, 0.8);
  // Compares with the repaired minimum, so that must be set first. A minimum of 2.0 with a maximum
  // of 1.5 gives 2.0 for both; a NaN maximum also takes the minimum.
  p.throw_ratio_max = f.throw_ratio_max > p.throw_ratio_min ? f.throw_ratio_max : p.throw_ratio_min;
  p.optical_centre_x = std::isfinite(f.optical_centre_x) ? f.optical_centre_x : 0.0;
  p.optical_centre_y = std::isfinite(f.optical_centre_y) ? f.optical_centre_y : 0.0;
  p.frame_enabled = f.frame_enabled;
  // The fallback uses the repaired body size, so it is above 0 even if the field's body width was
  // not: 1.2 x 0.8 = 0.96.
  p.frame_width = positive_or(f.frame_width, 1.2 * p.body_width);
  p.frame_height = positive_or(f.frame_height, 1.2 * p.body_height);
  p.frame_depth = positive_or(f.frame_depth, 1.2 * p.body_depth);
  p.frame_tube_diameter = positive_or(f.frame_tube_diameter, 0.03);
  return p;
}

double ImageAspectOfMatrix(int32_t width, int32_t height) {
  // The fallback equals 1080 / 1920, the aspect of the default matrix.
  if (width <= 0 || height <= 0) return 0.5625;
  return static_cast<double>(height) / static_cast<double>(width);
}

std::string SafeFileStem(std::string_view name) {
  constexpr std::string_view kReserved = "<>:\"/\\|?*";
  std::string stem(name);
  for (char& c : stem) {
    // The cast keeps UTF-8 names intact: where char is signed, bytes from 0x80 up are negative and
    // would count as control bytes.
    if (static_cast<unsigned char>(c) < 0x20 || kReserved.find(c) != std::string_view::npos) {
      c = '_';
    }
  }
  while (!stem.empty() && (stem.back() == '.' || stem.back() == ' ')) stem.pop_back();
  // Runs after the trailing cut, so a name of blanks is already empty; the search then finds
  // nothing and min turns that into 0. " a/b. " ends as "a_b".
  stem.erase(0, std::min(stem.find_first_not_of(' '), stem.size()));
  return stem;
}

// The views point at string literals, so they stay valid for the whole run.
std::string_view LensTypeName(int32_t lens_type) {
  switch (lens_type) {
    case 1:
      return "bent90";
    case 2:
      return "bent180";
    default:
      return "straight";
  }
}

}  // namespace common_drave
