/*
 * Converts the host's vectors and matrices to and from JSON; each matrix member goes through the
 * vector routines, so both share one format and one set of errors.
 */
#include "parity/shared/calc_parity_json.h"

#include <stdexcept>

#include "parity/parity_json.h"

namespace talvo {

using nlohmann::json;

cinema::Vector VectorFromJson(const json& value) {
  const common_drave::Vector3D v = common_drave::DravePointFromJson(value);
  return {v.x, v.y, v.z};
}

cinema::Matrix MatrixFromJson(const json& value) {
  // Tested first so that a value of the wrong type is shown in the message; a missing member still
  // raises the library's error from at().
  if (!value.is_object())
    throw std::runtime_error("{off, v1, v2, v3} expected, got " + common_drave::CompactJson(value));
  cinema::Matrix m;
  m.off = VectorFromJson(value.at("off"));
  m.v1 = VectorFromJson(value.at("v1"));
  m.v2 = VectorFromJson(value.at("v2"));
  m.v3 = VectorFromJson(value.at("v3"));
  return m;
}

json VectorToJson(const cinema::Vector& v) { return json::array({v.x, v.y, v.z}); }

json MatrixToJson(const cinema::Matrix& m) {
  return {{"off", VectorToJson(m.off)}, {"v1", VectorToJson(m.v1)}, {"v2", VectorToJson(m.v2)}, {"v3", VectorToJson(m.v3)}};
}

}  // namespace talvo
