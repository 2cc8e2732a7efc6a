#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

#include "cinema/object.h"
#include "main/plugin_ids.h"
#include "openbox/openbox.h"
#include "optics/axis_hold.h"
#include "parity/parity_json.h"
#include "projector/calc_parity_json.h"
#include "projector/drave_axes.h"
#include "projector/lens_anchor_slide.h"
#include "projector/projector_probe_lots.h"
#include "projector/projector_projection.h"

namespace talvo {

using common_drave::DravePointFromJson;
using common_drave::DravePointToJson;
using common_drave::FiniteMember;
using common_drave::Vector3D;
using nlohmann::json;

namespace {

constexpr double kCmPerM = 100.0;
constexpr double kMPerCm = 0.01;
constexpr double kGateClearanceCm = 5.0;

// A point of the case (metres, Z up) in the host's centimetres, and back.
cinema::Vector HostPointFromJson(const json& value) { return FromDravePoint(DravePointFromJson(value)); }
json HostPointToJson(const cinema::Vector& p) { return DravePointToJson(ToDravePoint(p)); }
cinema::Vector HostDirFromJson(const json& value) { return FromDraveDir(DravePointFromJson(value)); }
json HostDirToJson(const cinema::Vector& d) { return DravePointToJson(ToDraveDir(d)); }

bool Present(const json& in, const char* key) { return in.contains(key) && !in.at(key).is_null(); }

struct PivotDir {
  cinema::Vector pivot;  // cm
  cinema::Vector direction;
};

PivotDir PivotDirFromJson(const json& value) {
  return {HostPointFromJson(value.at("base_pivot")), HostDirFromJson(value.at("proj_dir"))};
}

json PivotDirToJson(const cinema::Vector& pivot, const cinema::Vector& direction) {
  return {{"base_pivot", HostPointToJson(pivot)}, {"proj_dir", HostDirToJson(direction)}};
}

// Centimetres kept, host axes to the engine's and back.
Vector3D SwapAxes(const cinema::Vector& v) { return ToDraveDir(v); }
cinema::Vector UnswapAxes(const Vector3D& v) { return FromDraveDir(v); }

json MakeAxisHoldBuildKeyCase(const json& in) {
  const cinema::Vector base = HostPointFromJson(in.at("base_pivot"));
  std::optional<Vector3D> shift, direction;
  if (Present(in, "mesh_shift")) shift = SwapAxes(HostPointFromJson(in.at("mesh_shift")));
  if (Present(in, "proj_dir")) direction = SwapAxes(HostDirFromJson(in.at("proj_dir")));
  const common_drave::AxisHoldBuildKey key = common_drave::MakeAxisHoldBuildKey(SwapAxes(base), shift, direction);
  return PivotDirToJson(UnswapAxes(key.base), UnswapAxes(key.direction));
}

common_drave::AxisHoldBuildKey EngineBuildKey(const json& value) {
  common_drave::AxisHoldBuildKey key;
  key.base = DravePointFromJson(value.at("base_pivot")) * kCmPerM;
  key.direction = DravePointFromJson(value.at("proj_dir"));
  return key;
}

const char* AxisHoldPathName(int path) {
  if (path == static_cast<int>(common_drave::AxisHoldMode::MoveBody)) return "MoveBody";
  if (path == static_cast<int>(common_drave::AxisHoldMode::SlideLensAnchor)) return "SlideLensAnchor";
  return "NoHold";
}

json ChooseAxisHoldCase(const json& in) {
  const json& g = in.at("guards");
  common_drave::AxisHoldGuards guards;
  guards.automatic_switch = JsonBoolOr(g, "automatic_switch", false);
  guards.previous_build = JsonBoolOr(g, "previous_build", false);
  guards.build_changed = guards.previous_build && JsonBoolOr(g, "build_changed", false);
  guards.previous_base_placed = JsonBoolOr(g, "previous_base_placed", false);
  guards.proj_base_mode = JsonBoolOr(g, "proj_base_mode", true);
  guards.from_database = JsonBoolOr(g, "from_database", true);
  guards.target_handle_armed = JsonBoolOr(g, "target_handle_armed", false);
  guards.free_from_target = JsonBoolOr(g, "free_from_target", false);
  guards.base_pivot_valid = JsonBoolOr(g, "base_pivot_valid", true);
  return {{"path", AxisHoldPathName(common_drave::ChooseAxisHold(guards))}};
}

json SlideLensAnchorCase(const json& in) {
  const json& aim_world = in.at("aim_world");
  common_drave::BeamFrame frame;
  frame.forward = DravePointFromJson(aim_world.at("forward"));
  frame.right = DravePointFromJson(aim_world.at("right"));
  frame.up = DravePointFromJson(aim_world.at("up"));
  const cinema::Matrix aim = HostBeamMatrix(frame);
  const PivotDir before = PivotDirFromJson(in.at("before"));
  const PivotDir after = PivotDirFromJson(in.at("after"));
  cinema::Vector anchor = HostPointFromJson(in.at("lens_anchor_world"));
  cinema::Vector axis;
  double along = 0, across = 0;
  const bool slid = SlideLensAnchorOnBuildChange(cinema::Matrix(), aim, before.direction, before.pivot,
                                                 after.direction, after.pivot, &anchor, &axis, &along, &across);
  return {{"lens_world", HostPointToJson(anchor)},
          {"axis_dir", HostDirToJson(axis)},
          {"along", along * kMPerCm},
          {"across_left_to_body", across * kMPerCm},
          {"slid", slid}};
}

// The scratch OpenBox of a case; freed on every path.
class ScratchOpenBox {
 public:
  ScratchOpenBox() : box_(cinema::BaseObject::Alloc(kOpenBoxId)) {
    if (!box_) throw std::runtime_error("ProjectionGateBox: no OpenBox");
  }
  ~ScratchOpenBox() { cinema::BaseObject::Free(box_); }
  ScratchOpenBox(const ScratchOpenBox&) = delete;
  ScratchOpenBox& operator=(const ScratchOpenBox&) = delete;
  cinema::BaseObject* get() const { return box_; }

 private:
  cinema::BaseObject* box_;
};

json ProjectionGateBoxCase(const json& in) {
  double scale = kMPerCm;
  if (in.is_object() && in.contains("lamp_clearance")) {
    if (std::abs(in.at("lamp_clearance").get<double>() - kGateClearanceCm) > 1e-12)
      throw std::runtime_error("ProjectionGateBox: the C4D gate clearance is 5 cm");
    scale = 1.0;
  }
  const double offset_v = FiniteMember(in, "offset_v");
  const double offset_h = FiniteMember(in, "offset_h");
  const double aspect = FiniteMember(in, "aspect");
  const double throw_ratio = FiniteMember(in, "throw_ratio");
  const ScratchOpenBox box;
  ConfigureOpenBoxChild(box.get(), throw_ratio, aspect, offset_h, offset_v, false);
  return {{"scale", ScaledRealParameter(box.get(), &scale, kOpenBoxWidth)},
          {"width", ScaledRealParameter(box.get(), &scale, kOpenBoxWidth)},
          {"height", ScaledRealParameter(box.get(), &scale, kOpenBoxHeight)},
          {"depth", ScaledRealParameter(box.get(), &scale, kOpenBoxDepth)},
          {"offset_right", ScaledRealParameter(box.get(), &scale, kOpenBoxOffsetX)},
          {"offset_up", ScaledRealParameter(box.get(), &scale, kOpenBoxOffsetY)}};
}

}  // namespace

bool JsonBoolOr(const json& value, const char* key, bool fallback) {
  if (!value.is_object() || !value.contains(key)) return fallback;
  return value.at(key).get<bool>();
}

double ScaledRealParameter(const cinema::BaseObject* op, const double* scale, int32_t id) {
  return op->GetDataInstance()->GetFloat(id) * *scale;
}

json DispatchGeneratorLotL18(const std::string& function, const json& input) {
  return RunParityLotL18(function, input);
}

json RunParityLotL18(const std::string& function, const json& in) {
  if (function == "MakeAxisHoldBuildKey") return MakeAxisHoldBuildKeyCase(in);
  if (function == "BuildKeyChanged")
    return {{"changed", common_drave::BuildKeyChanged(EngineBuildKey(in.at("before")), EngineBuildKey(in.at("after")),
                                                      1e-6, 1e-10)}};
  if (function == "ChooseAxisHold") return ChooseAxisHoldCase(in);
  if (function == "SlideLensAnchorOnBuildChange") return SlideLensAnchorCase(in);
  if (function == "ProjectionGateBox") return ProjectionGateBoxCase(in);
  // The occlusion tests belong to the lighting analysis, which the module does not have yet.
  if (function == "OcclusionSegment" || function == "OccluderShadowsBeam" || function == "OcclusionScene")
    throw std::runtime_error("lot L18 is not yet available: " + function);
  throw std::runtime_error("unknown function: " + function);
}

}  // namespace talvo
