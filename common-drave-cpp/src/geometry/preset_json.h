#pragma once

// JSON rules shared by the two preset documents (custom projector and
// procedural 3D): parsing, member lookup, the version and units checks, the
// number fields, the body, lens-mount and lens sections both read and write,
// and the writer's text form.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "geometry/custom_projector_preset.h"
#include "records/status.h"

namespace common_drave {

inline constexpr std::string_view kCustomProjectorFormat = "talvo.customprojector";
inline constexpr std::string_view kProceduralPresetFormat = "talvo.procedural3d";
// Highest preset version this build reads and the version it writes.
inline constexpr int32_t kPresetVersion = 1;

namespace preset_json {

using Json = nlohmann::json;

// Parses the whole text (no comments, nothing after the value) without
// exceptions; true when it is a JSON object.
bool ParseObject(std::string_view text, Json& out);

// The member `key` of `object`, or nullptr when it is missing or null.
const Json* Member(const Json& object, const char* key);

// True when the object's "format" is the string `format`.
bool HasFormat(const Json& doc, std::string_view format);

// Checks "version" (an integer, not above kPresetVersion) and then "units"
// ("m"); on failure sets the message and returns false.
bool CheckVersionAndUnits(const Json& doc, std::string& message);

// Reads "type" of a lens section into 0, 1 or 2; a missing or null key keeps
// `type`.
bool ReadLensType(const Json& lens, int32_t& type, std::string& message);

// What a number field says of a value that is not a number at all.
enum class NonNumberText {
  kFiniteNumber,  // " must be a finite number"
  kNumber,        // " must be a number"
};

// Reads section.key as a finite number above `bound` (strict) or not below
// it; a missing or null key keeps `value`.
bool ReadBoundedNumber(const Json& section, std::string_view section_name, const char* key,
                       double bound, bool strict, NonNumberText non_number, double& value,
                       std::string& message);

// Reads section.key as any finite number; a missing or null key keeps `value`.
bool ReadFiniteNumber(const Json& section, std::string_view section_name, const char* key,
                      double& value, std::string& message);

// fmod(degrees, 360) moved into [0, 360).
double WrapDegrees(double degrees);

// A number as printf's "%f" prints it in the C locale.
std::string FormatFixed6(double value);

// Pretty-printed text: indent of 2 blanks, keys sorted by byte order, UTF-8
// kept as is; bytes that are not valid UTF-8 become U+FFFD instead of failing.
std::string Dump(const Json& doc);

// True when the text parses as a JSON object whose "format" is `format`.
bool IsPresetOfFormat(std::string_view text, std::string_view format);

// Runs `read` (text, record, message) on a fresh record: the record, or the message.
template <typename Preset, typename Read>
Result<Preset> ReadPresetRecord(std::string_view text, Read read) {
  Preset preset;
  std::string error;
  if (!read(text, preset, error)) return Status::Error(std::move(error));
  return preset;
}

// The sections that both preset documents share, over a record with the
// body_*, lens_mount_offset_* and lens_* fields of a preset. Missing or null
// keys keep the record's values; the first bad key fails with its message.

// "width", "height", "depth": each above 0.
template <typename Preset>
bool ReadBodySection(const Json& body, NonNumberText non_number, Preset& p, std::string& message) {
  return ReadBoundedNumber(body, "body", "width", 0.0, true, non_number, p.body_width, message) &&
         ReadBoundedNumber(body, "body", "height", 0.0, true, non_number, p.body_height, message) &&
         ReadBoundedNumber(body, "body", "depth", 0.0, true, non_number, p.body_depth, message);
}

// "offsetX", "offsetY": finite.
template <typename Preset>
bool ReadLensMountSection(const Json& mount, Preset& p, std::string& message) {
  return ReadFiniteNumber(mount, "lensMount", "offsetX", p.lens_mount_offset_x, message) &&
         ReadFiniteNumber(mount, "lensMount", "offsetY", p.lens_mount_offset_y, message);
}

// "type", then "diameter" above 0, "l1", "l2", "l3" not below 0 and a finite
// "rotationDeg", which is then wrapped into [0, 360).
template <typename Preset>
bool ReadLensSection(const Json& lens, NonNumberText non_number, Preset& p, std::string& message) {
  if (!ReadLensType(lens, p.lens_type, message) ||
      !ReadBoundedNumber(lens, "lens", "diameter", 0.0, true, non_number, p.lens_diameter,
                         message) ||
      !ReadBoundedNumber(lens, "lens", "l1", 0.0, false, non_number, p.lens_l1, message) ||
      !ReadBoundedNumber(lens, "lens", "l2", 0.0, false, non_number, p.lens_l2, message) ||
      !ReadBoundedNumber(lens, "lens", "l3", 0.0, false, non_number, p.lens_l3, message) ||
      !ReadFiniteNumber(lens, "lens", "rotationDeg", p.lens_rotation_deg, message)) {
    return false;
  }
  p.lens_rotation_deg = WrapDegrees(p.lens_rotation_deg);
  return true;
}

// The document's common head: "format", "version", "name" and "units".
Json PresetDocument(std::string_view format, const std::string& name);

template <typename Preset>
Json BodySection(const Preset& p) {
  return {{"width", p.body_width}, {"height", p.body_height}, {"depth", p.body_depth}};
}

template <typename Preset>
Json LensMountSection(const Preset& p) {
  return {{"offsetX", p.lens_mount_offset_x}, {"offsetY", p.lens_mount_offset_y}};
}

// "type" as LensTypeName, "diameter", "l1", "l2", "l3", "rotationDeg".
template <typename Preset>
Json LensSection(const Preset& p) {
  return {{"type", std::string(LensTypeName(p.lens_type))},
          {"diameter", p.lens_diameter},
          {"l1", p.lens_l1},
          {"l2", p.lens_l2},
          {"l3", p.lens_l3},
          {"rotationDeg", p.lens_rotation_deg}};
}

}  // namespace preset_json
}  // namespace common_drave
