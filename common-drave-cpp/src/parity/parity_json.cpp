/*
 * Converts between JSON values and the numbers, points and matrices of the engine. The point and
 * matrix readers check the shape first and then pass each element through NumberFromJson, so a
 * wrong shape and a wrong element give different texts. The 32-bit and finite readers take a key
 * only to name it in their errors.
 */
#include "parity/parity_json.h"

#include <cmath>
#include <stdexcept>

namespace common_drave {

using nlohmann::json;

std::string CompactJson(const json& value) {
  // Indent -1 keeps the text on one line. Replacing invalid UTF-8 matters because this text goes
  // into error messages, where a second exception would hide the first.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

double NumberFromJson(const json& value) {
  if (!value.is_number()) throw std::runtime_error("number expected, got " + CompactJson(value));
  return value.get<double>();
}

Vector3D DravePointFromJson(const json& value) {
  if (!value.is_array() || value.size() != 3)
    throw std::runtime_error("[x, y, z] expected, got " + CompactJson(value));
  Vector3D v;
  // The order decides which element is reported when several are wrong: ["a", "b", null] complains
  // about null.
  v.z = NumberFromJson(value[2]);
  v.y = NumberFromJson(value[1]);
  v.x = NumberFromJson(value[0]);
  return v;
}

Matrix4x4 Matrix4x4FromJson(const json& value) {
  // Built on demand, so the value is printed only when it is refused.
  const auto refuse = [&] { return std::runtime_error("4 rows of 4 expected, got " + CompactJson(value)); };
  if (!value.is_array() || value.size() != 4) throw refuse();
  Matrix4x4 m;
  for (int r = 0; r < 4; ++r) {
    const json& row = value[std::size_t(r)];
    if (!row.is_array() || row.size() != 4) throw refuse();
    for (int c = 0; c < 4; ++c) m(r, c) = NumberFromJson(row[std::size_t(c)]);
  }
  return m;
}

json DravePointToJson(const Vector3D& v) { return json::array({v.x, v.y, v.z}); }

json Matrix4x4ToJson(const Matrix4x4& m) {
  json rows = json::array();
  for (int r = 0; r < 4; ++r) rows.push_back(json::array({m(r, 0), m(r, 1), m(r, 2), m(r, 3)}));
  return rows;
}

int32_t Int32FromJson(const json& value, std::string_view key) {
  const auto refuse = [&] {
    return std::runtime_error("\"" + std::string(key) + "\" is outside the 32-bit integer range");
  };
  if (value.is_number_float()) {
    // The fraction is cut before the range test, so -2147483648.5 becomes -2147483648 and is
    // accepted. Both limits are exact as doubles.
    const double t = std::trunc(value.get<double>());
    if (!std::isfinite(t) || t < double(INT32_MIN) || t > double(INT32_MAX)) throw refuse();
    return int32_t(t);
  }
  // Has to come before the signed branch, because the library also reports unsigned values as
  // integers; 18446744073709551615 read as int64_t would turn into -1 and pass.
  if (value.is_number_unsigned()) {
    if (value.get<uint64_t>() > uint64_t(INT32_MAX)) throw refuse();
    return int32_t(value.get<uint64_t>());
  }
  if (value.is_number_integer()) {
    const int64_t i = value.get<int64_t>();
    if (i < INT32_MIN || i > INT32_MAX) throw refuse();
    return int32_t(i);
  }
  return value.get<int32_t>();  // a boolean, or the library's type error
}

int32_t Int32Member(const json& object, const char* key) { return Int32FromJson(object.at(key), key); }

double FiniteFromJson(const json& value, std::string_view key) {
  // The library would read a boolean as 0 or 1.
  if (!value.is_number())
    throw json::type_error::create(302, "type must be number, but is " + std::string(value.type_name()), &value);
  const double v = value.get<double>();
  if (!std::isfinite(v)) throw std::runtime_error("\"" + std::string(key) + "\" is not a finite number");
  return v;
}

double FiniteMember(const json& object, const char* key) { return FiniteFromJson(object.at(key), key); }

}  // namespace common_drave
