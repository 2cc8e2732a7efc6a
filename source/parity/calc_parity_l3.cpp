/*
 * Answers parity cases on beam frames, aiming and bank angles. Library-space JSON is parsed into
 * vectors, frames or host matrices, handed to the shared maths or to SolveAimIterationCm, and
 * converted back to library space for the answer. Points change both axes and units on the way,
 * while directions change axes only, so the two need different helpers. LotL3Handler picks the
 * case by name and throws for a name it does not know.
 */
#include <optional>
#include <stdexcept>

#include "parity/shared/calc_parity_json.h"
#include "parity/calc_parity_lots.h"
#include "parity/parity_json.h"
#include "projector/drave_axes.h"

namespace talvo {

using common_drave::AimUpState;
using common_drave::BeamFrame;
using common_drave::DravePointToJson;
using common_drave::Matrix4x4;
using common_drave::Vector3D;
using nlohmann::json;

namespace {

// Stays in library axes and applies no unit scale; callers that need host axes wrap the result in
// Swapped.
Vector3D Direction(const json& in, const char* key) {
  const cinema::Vector v = VectorFromJson(in.at(key));
  return {v.x, v.y, v.z};
}

// Exchanges y and z to turn a library direction into a host one: (1, 2, 3) becomes (1, 3, 2).
// Applying the swap twice gives the input back.
cinema::Vector Swapped(const Vector3D& v) { return {v.x, v.z, v.y}; }

// Library-space points and directions of a frame {"right", "up", "forward"}.
cinema::Matrix BeamMatrixFromJson(const json& value) {
  BeamFrame f;
  f.right = Direction(value, "right");
  f.up = Direction(value, "up");
  f.forward = Direction(value, "forward");
  return HostBeamMatrix(f);
}

json BeamMatrixToJson(const cinema::Matrix& m) {
  const BeamFrame f = BeamFrameFromHostMatrix(m);
  return {{"forward", DravePointToJson(f.forward)}, {"right", DravePointToJson(f.right)}, {"up", DravePointToJson(f.up)}};
}

// Changing the basis of a rotation takes two swaps: y and z inside each axis, and the second and
// third axes with each other. With both, the identity stays the identity: v3 = (0, 0, 1) becomes
// the second axis (0, 1, 0). Doing just one of them would turn it into a mirror.
json RotationMatrixToJson(const cinema::Matrix& m) {
  const auto back = [](const cinema::Vector& v) { return Vector3D{v.x, v.z, v.y}; };
  return common_drave::Matrix4x4ToJson(Matrix4x4::FromAxes({}, back(m.v1), back(m.v3), back(m.v2)));
}

// A library-space point [x, y, z] in metres as a host point in centimetres.
cinema::Vector HostPointFromJson(const json& value) { return FromDravePoint(common_drave::DravePointFromJson(value)); }

AimUpState AimUpStateFromJson(const json& value) {
  AimUpState s;
  s.sweep = value.at("sweep").get<double>();
  s.inverted = value.at("inverted").get<bool>();
  s.edge = Direction(value, "edge");
  // Validity is derived from the edge and not read from the case: the edge must be longer than
  // 0.5, since 0.5 squared is 0.25. A unit edge gives true and a zero edge gives false.
  s.valid = s.edge.LengthSquared() > 0.25;
  return s;
}

json AimUpStateToJson(const AimUpState& s) {
  return {{"edge", DravePointToJson(s.edge)}, {"inverted", s.inverted}, {"sweep", s.sweep}, {"valid", s.valid}};
}

// Runs one solver step that goes from the old base and projection direction to the new ones. Base
// points pass through HostPointFromJson into centimetres, while projection directions are only
// swapped.
json HoldAxisOnBuildChange(const json& in) {
  const json& target_member = in.at("target_world");
  std::optional<cinema::Vector> target;
  // A null target leaves the optional empty, which keeps "no target" distinct from a target at the
  // origin. The member itself must be present, because at() throws otherwise.
  if (!target_member.is_null()) target = HostPointFromJson(target_member);
  const double bank = in.at("bank_rad").get<double>();
  const AimUpState state = AimUpStateFromJson(in.at("state"));
  const cinema::Vector base_body_new = HostPointFromJson(in.at("base_body_new"));
  const cinema::Vector proj_dir_new = Swapped(Direction(in, "proj_dir_new"));
  const cinema::Vector base_world_old = HostPointFromJson(in.at("base_world_old"));
  const cinema::Vector base_body_old = HostPointFromJson(in.at("base_body_old"));
  const cinema::Vector proj_dir_old = Swapped(Direction(in, "proj_dir_old"));
  const cinema::Matrix aim = BeamMatrixFromJson(in.at("aim_world"));
  const AimIterationCm r =
      SolveAimIterationCm(aim, proj_dir_old, base_body_old, base_world_old, proj_dir_new, base_body_new, target, state, bank);
  const auto metres = [](const cinema::Vector& p) { return DravePointToJson(ToDravePoint(p)); };
  return {{"lens_world", metres(r.lens_point)},
          {"base_world", metres(r.base_point)},
          {"axis_dir", DravePointToJson(ToDraveDir(r.axis_dir))},
          {"body_rotation", RotationMatrixToJson(r.body_rotation)}};
}

}  // namespace

json LotL3Handler(const std::string& function, const json& in) {
  if (function == "ResolveAimUp") {
    // The state is a local, mutable copy that is written out after the call, so a change
    // ResolveAimUp makes to it shows in the answer beside the up vector.
    AimUpState state = AimUpStateFromJson(in.at("state"));
    const Vector3D aim = Direction(in, "aim_dir");
    const Vector3D up = common_drave::ResolveAimUp(aim, state);
    return {{"up", DravePointToJson(up)}, {"state", AimUpStateToJson(state)}};
  }
  if (function == "MakeBeamFrame") {
    const double bank = in.at("bank_rad").get<double>();
    const Vector3D up_ref = Direction(in, "up_ref");
    const Vector3D forward = Direction(in, "forward");
    // The frame goes to a host matrix and back before it is written, so the case covers both
    // conversions as well as MakeBeamFrame.
    return BeamMatrixToJson(HostBeamMatrix(common_drave::MakeBeamFrame(forward, up_ref, bank)));
  }
  if (function == "BeamUpReference")
    return {{"up", DravePointToJson(common_drave::BeamUpReference(Direction(in, "proj_dir_body")))}};
  if (function == "BodyBeamFrame")
    return BeamMatrixToJson(HostBeamMatrix(common_drave::BodyBeamFrame(Direction(in, "proj_dir_body"))));
  if (function == "AimBodyRotation") {
    const double bank = in.at("bank_rad").get<double>();
    const Vector3D body = Direction(in, "proj_dir_body");
    const Vector3D up = Direction(in, "up_world");
    const Vector3D beam = Direction(in, "beam_world");
    return {{"rotation", RotationMatrixToJson(MatrixFromDraveAxes(common_drave::AimBodyRotation(beam, up, body, bank)))}};
  }
  if (function == "BankAngleFromFrame") {
    const Vector3D level_up = Direction(in, "level_up");
    const BeamFrame frame = BeamFrameFromHostMatrix(BeamMatrixFromJson(in.at("actual")));
    return {{"bank_rad", common_drave::BankAngleFromFrame(frame, level_up)}};
  }
  if (function == "HoldAxisOnBuildChange") return HoldAxisOnBuildChange(in);
  throw std::runtime_error("unknown or Blender-only function: " + function);
}

}  // namespace talvo
