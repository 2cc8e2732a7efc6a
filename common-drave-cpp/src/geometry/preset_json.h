#pragma once

// JSON rules shared by the two preset documents (custom projector and
// procedural 3D): parsing, member lookup, the version and units checks, the
// lens type, number fields and the writer's text form.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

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

}  // namespace preset_json
}  // namespace common_drave
