#pragma once

// JSON forms shared by the parity lots: numbers, engine points and engine transforms,
// the compact printing used in error and difference texts, and a checked 32-bit integer
// read. Readers raise std::runtime_error (or the JSON library's own exceptions) with the
// texts below; nothing changes units or axes here.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "mathematics/matrix4x4.h"
#include "mathematics/vector3d.h"

namespace common_drave {

// The JSON library's compact serialisation; invalid UTF-8 becomes U+FFFD instead of
// raising, a value that is not a finite number prints "null".
std::string CompactJson(const nlohmann::json& value);

// Any JSON number as a double; otherwise "number expected, got <value>".
double NumberFromJson(const nlohmann::json& value);
// [x, y, z]; otherwise "[x, y, z] expected, got <value>". Elements are read last first.
Vector3D DravePointFromJson(const nlohmann::json& value);
// Four rows of four numbers, row r column c; otherwise "4 rows of 4 expected, got <value>".
Matrix4x4 Matrix4x4FromJson(const nlohmann::json& value);

nlohmann::json DravePointToJson(const Vector3D& v);
nlohmann::json Matrix4x4ToJson(const Matrix4x4& m);

// The JSON library's integer conversion (any number, truncated toward zero, or a
// boolean), refused with "\"<key>\" is outside the 32-bit integer range" when the value
// is not finite or does not fit after truncation. Other types raise the library's error.
int32_t Int32FromJson(const nlohmann::json& value, std::string_view key);
// The member key of an object through Int32FromJson (checked lookup).
int32_t Int32Member(const nlohmann::json& object, const char* key);
// A JSON number as a double, refused with "\"<key>\" is not a finite number" for an infinite
// or NaN value; any other type (a boolean too) raises the library's type error 302.
double FiniteFromJson(const nlohmann::json& value, std::string_view key);
// The member key of an object through FiniteFromJson (checked lookup).
double FiniteMember(const nlohmann::json& object, const char* key);

}  // namespace common_drave
