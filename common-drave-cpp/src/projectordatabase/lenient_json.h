#pragma once

// The lenient value readers of the database's JSON input (catalogue tables
// and 3D model documents): every member optional, numbers accepted as
// numbers, booleans or numeric texts, never an error. Number conversion does
// not depend on the process locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace common_drave::lenient_json {

using Json = nlohmann::json;

// Parses the whole text as one JSON value, without exceptions, comments or
// trailing text; a failure gives a discarded value (no object, no array).
Json Parse(std::string_view text);

// The member of an object by exact, case-sensitive name; null when the value
// is no object or has no such member.
const Json* Member(const Json& object, const char* key);
// The array element at the index; null when the value is no array or shorter.
const Json* Element(const Json& array, std::size_t index);

// The number of a value (null: missing): missing or null gives `fallback`; a
// number its value; a boolean 1 or 0; a text the number read from its start
// as strtod reads it in the C locale, 0 when none; an object or array 0.
double Number(const Json* value, double fallback);
// A value truncated toward zero when it lies in the int32 range; nothing for
// a value beyond it or one that is not finite.
std::optional<int32_t> Int32TowardZero(double value);
// Number(value, fallback) truncated toward zero; `fallback` also when the
// number is outside the int32 range or not finite.
int32_t Int32(const Json* value, int32_t fallback);
// Missing and null false; a number not 0 (NaN counts as true); a boolean its
// value; a text its leading number not 0; an object or array false.
bool Bool(const Json* value);
// Missing, null and boolean empty; an integer in decimal; a floating value
// truncated toward zero and written as a decimal integer (empty when not
// finite); a text itself; an object or array empty.
std::string Text(const Json* value);

// Number(Member(object, key), fallback) and so on.
inline double NumberOf(const Json& object, const char* key, double fallback) {
  return Number(Member(object, key), fallback);
}
inline int32_t Int32Of(const Json& object, const char* key, int32_t fallback) {
  return Int32(Member(object, key), fallback);
}
inline bool BoolOf(const Json& object, const char* key) { return Bool(Member(object, key)); }
inline std::string TextOf(const Json& object, const char* key) { return Text(Member(object, key)); }

// strtod in the C locale: leading blanks skipped, trailing text ignored, 0
// when no number starts the text.
double LeadingNumber(const std::string& text);

}  // namespace common_drave::lenient_json
