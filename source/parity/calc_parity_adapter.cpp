/*
 * Replays the lot cases that convert points, directions, frames and angles between the C4D and
 * Drave axis conventions. LotAdapterHandler picks a branch by function name, reads its inputs from
 * the case's JSON, runs the conversion and returns the outcome as a JSON object. Round-trip
 * branches apply a conversion and then its counterpart, so the result can be held against the
 * input. No state is kept between calls, so cases can run in any order, and a missing key or
 * unknown name ends in an exception.
 */
#include <cmath>
#include <stdexcept>

#include "optics/light/projector_light_source.h"
#include "parity/shared/calc_parity_json.h"
#include "parity/calc_parity_lots.h"
#include "parity/parity_json.h"
#include "projector/drave_axes.h"

namespace talvo {

using common_drave::DravePointFromJson;
using common_drave::DravePointToJson;
using common_drave::Matrix4x4;
using common_drave::Vector3D;
using nlohmann::json;

namespace {

// Copies the components in order, so any change of axes in a result comes from the conversion
// being replayed.
cinema::Vector HostVector(const Vector3D& v) { return {v.x, v.y, v.z}; }

// Radians from a to b, positive when a x b points along n. With a = (1,0,0), b = (0,1,0), n =
// (0,0,1) the call is atan2(1, 0), a quarter turn. The dot product with n scales the first
// argument, so n must have unit length and be perpendicular to both for a true angle.
double SignedAngle(const Vector3D& a, const Vector3D& b, const Vector3D& n) {
  return std::atan2(a.Cross(b).Dot(n), a.Dot(b));
}

// Expands along the first row of the upper-left 3x3 block, so the translation plays no part. A
// pure rotation gives 1 and a mirrored frame gives -1.
double Determinant3(const Matrix4x4& m) {
  return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) - m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
         m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

json LightSourceFromCone(const json& in) {
  // The case holds lengths in centimetres and the routine takes metres, hence the factors of 0.01
  // below: an sw_cm of 250 goes in as 2.5. Aspect, throw ratio, shifts and lumens pass unscaled.
  const cinema::Matrix cone = MatrixFromJson(in.at("cone_world_cm"));
  const double sw_cm = in.at("sw_cm").get<double>();
  const double aspect = in.at("aspect").get<double>();
  const double throw_ratio = in.at("throw_ratio").get<double>();
  const double d_scr_cm = in.at("d_scr_cm").get<double>();
  const double h_shift = in.at("h_shift").get<double>();
  const double v_shift = in.at("v_shift").get<double>();
  const double lumens = in.at("lumens").get<double>();
  const double aperture_width_cm = in.at("aperture_width_cm").get<double>();
  // The routine negates its first and third axes, so the frame is ToDraveFrame of the cone.
  const common_drave::ProjectorLightSource s = common_drave::ProjectorLightSourceFromCone(
      "", ToDravePoint(cone.off), -ToDraveDir(cone.v1), ToDraveDir(cone.v2), -ToDraveDir(cone.v3), sw_cm * 0.01, aspect,
      throw_ratio, d_scr_cm * 0.01, {h_shift, v_shift}, lumens, aperture_width_cm * 0.01);
  return {{"cone_world", common_drave::Matrix4x4ToJson(s.cone_world)},
          {"screen_width", s.screen_width},
          {"aspect", s.aspect},
          {"nominal_distance", s.nominal_distance},
          {"screen_distance", s.screen_distance},
          {"lens_shift_h", s.lens_shift_h},
          {"lens_shift_v", s.lens_shift_v},
          {"matrix_width", s.matrix_width},
          {"lumens", s.lumens},
          {"aperture_width", s.aperture_width},
          {"shift_base_is_height", s.shift_base_is_height}};
}

}  // namespace

json LotAdapterHandler(const std::string& function, const json& in) {
  if (function == "ToDravePoint")
    return {{"drave", DravePointToJson(ToDravePoint(HostVector(DravePointFromJson(in.at("c4d")))))}};
  if (function == "ToDraveDir")
    return {{"drave", DravePointToJson(ToDraveDir(HostVector(DravePointFromJson(in.at("c4d")))))}};
  if (function == "FromDravePoint") {
    const cinema::Vector v = VectorFromJson(in.at("drave"));
    return {{"c4d", VectorToJson(FromDravePoint({v.x, v.y, v.z}))}};
  }
  if (function == "FromDraveDir") {
    const cinema::Vector v = VectorFromJson(in.at("drave"));
    return {{"c4d", VectorToJson(FromDraveDir({v.x, v.y, v.z}))}};
  }
  if (function == "RoundTripPoint")
    return {{"c4d", VectorToJson(FromDravePoint(ToDravePoint(HostVector(DravePointFromJson(in.at("c4d"))))))}};
  if (function == "RoundTripDir")
    return {{"c4d", VectorToJson(FromDraveDir(ToDraveDir(HostVector(DravePointFromJson(in.at("c4d"))))))}};
  if (function == "ToDraveFrame") {
    const Matrix4x4 m = ToDraveFrame(MatrixFromJson(in.at("c4d")));
    return {{"drave", common_drave::Matrix4x4ToJson(m)}, {"det", Determinant3(m)}};
  }
  if (function == "FromDraveFrame")
    return {{"c4d", MatrixToJson(FromDraveFrame(common_drave::Matrix4x4FromJson(in.at("drave"))))}};
  if (function == "FromDraveRot") {
    cinema::Matrix m = FromDraveFrame(common_drave::Matrix4x4FromJson(in.at("drave")));
    // Clears the translation after the full frame conversion, so the result carries the axes
    // alone.
    m.off = {0, 0, 0};
    return {{"c4d", MatrixToJson(m)}};
  }
  if (function == "RoundTripFrame")
    return {{"c4d", MatrixToJson(FromDraveFrame(ToDraveFrame(MatrixFromJson(in.at("c4d")))))}};
  if (function == "ToDraveBasis") {
    const auto dir = [&](const char* key) {
      return DravePointToJson(ToDraveDir(HostVector(DravePointFromJson(in.at(key)))));
    };
    json out;
    out["right"] = dir("right");
    out["up"] = dir("up");
    out["forward"] = dir("forward");
    return out;
  }
  if (function == "SignedAngle") {
    const Vector3D a = DravePointFromJson(in.at("a"));
    const Vector3D b = DravePointFromJson(in.at("b"));
    const Vector3D n = DravePointFromJson(in.at("n"));
    const auto swap = [](const Vector3D& v) { return ToDraveDir(HostVector(v)); };
    const double c4d = SignedAngle(a, b, n);
    // A mirroring change of axes flips the sign of (a x b).n but leaves a.b alone, which is why
    // the expected angle is the negated one.
    const double converted = -c4d;
    return {{"c4d", c4d}, {"drave", SignedAngle(swap(a), swap(b), swap(n))}, {"converted", converted}, {"back", -converted}};
  }
  if (function == "AimSweep") {
    const Vector3D a = DravePointFromJson(in.at("a"));
    const Vector3D b = DravePointFromJson(in.at("b"));
    // The turn in the XZ plane, ignoring y. From (1,0,0) to (0,0,1) it is atan2(1, 0), a positive
    // quarter turn. The products are ordered opposite to the y component of a x b, so no sign
    // change is applied for "converted" or "back".
    const double c4d_turn = std::atan2(a.x * b.z - a.z * b.x, a.x * b.x + a.z * b.z);
    const double drave_turn = SignedAngle(ToDraveDir(HostVector(a)), ToDraveDir(HostVector(b)), {0.0, 0.0, 1.0});
    return {{"c4d_turn", c4d_turn}, {"drave_turn", drave_turn}, {"converted", c4d_turn}, {"back", c4d_turn}};
  }
  if (function == "ProjectorLightSourceFromCone") return LightSourceFromCone(in);
  throw std::runtime_error("unknown function: " + function);
}

}  // namespace talvo
