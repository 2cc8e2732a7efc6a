/*
 * Runs axis-hold, lens-anchor, gate-box and light-occlusion rules on JSON cases, and can sample
 * the beams of projectors in a replayed scene. Case values arrive in metres with Z up, are
 * converted to the host's centimetres and axes where a host function needs them, and are converted
 * back for the answer. RunParityLotL18 chooses the case. The scene probe shares one LuxProbeState
 * across all projectors of the document, and both are released when the probe ends.
 */
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

#include "cinema/document.h"
#include "cinema/object.h"
#include "core/host_units.h"
#include "core/plugin_ids.h"
#include "lighting/lux_probe.h"
#include "openbox/openbox.h"
#include "optics/axis_hold.h"
#include "optics/light/occlusion_segment.h"
#include "parity/shared/calc_parity_json.h"
#include "parity/parity_json.h"
#include "parity/shared/parity_scene_replay.h"
#include "parity/probes/projector_probe_lots.h"
#include "projector/drave_axes.h"
#include "projector/lens_anchor_slide.h"
#include "projector/projector_projection.h"
#include "projector/projector_services.h"

namespace talvo {

using common_drave::DravePointFromJson;
using common_drave::DravePointToJson;
using common_drave::FiniteMember;
using common_drave::Vector3D;
using nlohmann::json;

namespace {

// The only lamp clearance ProjectionGateBoxCase accepts, in centimetres.
constexpr double kGateClearanceCm = 5.0;

// A point of the case (metres, Z up) in the host's centimetres, and back.
cinema::Vector HostPointFromJson(const json& value) { return FromDravePoint(DravePointFromJson(value)); }
json HostPointToJson(const cinema::Vector& p) { return DravePointToJson(ToDravePoint(p)); }
cinema::Vector HostDirFromJson(const json& value) { return FromDraveDir(DravePointFromJson(value)); }
json HostDirToJson(const cinema::Vector& d) { return DravePointToJson(ToDraveDir(d)); }

// A missing key and an explicit null mean the same here, so either one leaves an optional input
// unset.
bool Present(const json& in, const char* key) { return in.contains(key) && !in.at(key).is_null(); }

// Both vectors use host axes. Only the pivot has a length unit; the direction must not be scaled.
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
  // HostPointFromJson has already scaled to centimetres, so the swap has to go through the
  // direction conversion; the point conversion would change the unit again.
  if (Present(in, "mesh_shift")) shift = SwapAxes(HostPointFromJson(in.at("mesh_shift")));
  if (Present(in, "proj_dir")) direction = SwapAxes(HostDirFromJson(in.at("proj_dir")));
  const common_drave::AxisHoldBuildKey key = common_drave::MakeAxisHoldBuildKey(SwapAxes(base), shift, direction);
  // The key comes back in engine axes and centimetres. It is swapped to host axes first because
  // PivotDirToJson expects host vectors.
  return PivotDirToJson(UnswapAxes(key.base), UnswapAxes(key.direction));
}

// Stays in engine axes throughout: the base is only scaled to centimetres and the direction is
// taken as given. The comparison needs both keys in one frame, not in the host's.
common_drave::AxisHoldBuildKey EngineBuildKey(const json& value) {
  common_drave::AxisHoldBuildKey key;
  key.base = DravePointFromJson(value.at("base_pivot")) * kCmPerM;
  key.direction = DravePointFromJson(value.at("proj_dir"));
  return key;
}

const char* AxisHoldPathName(int path) {
  if (path == static_cast<int>(common_drave::AxisHoldMode::MoveBody)) return "MoveBody";
  if (path == static_cast<int>(common_drave::AxisHoldMode::SlideLensAnchor)) return "SlideLensAnchor";
  // Any mode other than the two above is reported as no hold.
  return "NoHold";
}

json ChooseAxisHoldCase(const json& in) {
  const json& g = in.at("guards");
  common_drave::AxisHoldGuards guards;
  guards.automatic_switch = JsonBoolOr(g, "automatic_switch", false);
  guards.previous_build = JsonBoolOr(g, "previous_build", false);
  // A change needs something to compare with, so build_changed is dropped when there is no
  // previous build, whatever the case says.
  guards.build_changed = guards.previous_build && JsonBoolOr(g, "build_changed", false);
  guards.previous_base_placed = JsonBoolOr(g, "previous_base_placed", false);
  // This guard, from_database and base_pivot_valid default to true and the rest to false, so a
  // case need only list the guards that differ.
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
  // Passed in and out: it starts as the case's anchor and is reported afterwards whether or not
  // the slide took place.
  cinema::Vector anchor = HostPointFromJson(in.at("lens_anchor_world"));
  cinema::Vector axis;
  // Zero start values keep both figures defined even if the call does not write them.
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
    // Nothing has been allocated when this throws, so there is nothing to free.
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
  // Box values are in centimetres, so the default scale reports metres. A case that gives
  // lamp_clearance is answered in centimetres, with scale 1.
  double scale = kMPerCm;
  if (in.is_object() && in.contains("lamp_clearance")) {
    // The clearance is checked but not passed on, since the box call has no argument for it. 5.0
    // is accepted and 5.1 throws.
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

json OcclusionSegmentCase(const json& in) {
  const cinema::Vector from = HostPointFromJson(in.at("from_point"));
  const cinema::Vector to = HostPointFromJson(in.at("to_point"));
  const LuxSegment segment = LuxOcclusionSegment(from, to);
  // Remains an empty array when the case has no hit_distances, so the blocks key is always present
  // in the answer.
  json blocks = json::array();
  if (in.contains("hit_distances"))
    for (const json& h : in.at("hit_distances"))
      blocks.push_back(LuxOcclusionSegmentBlocks(from, to, h.get<double>() * kCmPerM));
  return {{"test", segment.valid},
          {"origin", HostPointToJson(segment.origin)},
          {"direction", HostDirToJson(segment.direction)},
          {"length", segment.length * kMPerCm},
          {"max_hit_distance", segment.max_hit_distance * kMPerCm},
          {"blocks", blocks}};
}

json OccluderShadowsBeamCase(const json& in) {
  const bool on_slide_face = in.at("on_slide_face").get<bool>();
  const bool is_gate = in.at("is_gate").get<bool>();
  const bool of_emitter = in.at("of_emitter").get<bool>();
  // All three arguments are bools and their order differs from the reads above, so a swapped pair
  // would still compile.
  return {{"shadows", common_drave::OccluderShadowsBeam(of_emitter, is_gate, on_slide_face)}};
}

// The sample points of a projector's beam: depths along the throw, then rows, then columns.
constexpr double kSampleDepths[] = {-0.3, -0.05, 0.004, 0.01, 0.03, 0.1, 0.3, 1.0, 1.5};
constexpr double kSampleRows[] = {-0.7, -0.5, -0.3, 0, 0.3, 0.5, 0.7};
constexpr double kSampleColumns[] = {-0.7, -0.4, 0, 0.4, 0.7};

// Reads whatever the last probe left in the state, so it must be called before the next point is
// probed.
json MeterReadingToJson(const LuxProbeState& state) {
  json rows = json::array();
  for (const LuxReading& r : state.GetReadings()) rows.push_back({r.name.GetUtf8(), r.lux});
  return {{"total", state.GetTotal()}, {"rows", rows}};
}

// Each sample grows with d from the lens position at m.off. The three nested loops give 9 x 7 x 5
// = 315 samples, and their order fixes the index of each entry in the arrays; reordering a loop or
// a constant table would shift the results.
json SampleBeam(LuxProbeState& state, cinema::BaseDocument* doc, const cinema::BaseObject* op,
                const ProjectorLightInfo& info, json entry) {
  const cinema::Matrix& m = info.matrix;
  const double w = info.image_width;
  json as_emitter = json::array(), no_emitter = json::array(), meter = json::array();
  for (const double d : kSampleDepths)
    for (const double v : kSampleRows)
      for (const double u : kSampleColumns) {
        // The light frame's X is right and Z forward: d 1 lies on the screen plane, d < 0 behind the lens.
        const double a = (info.shift_x + v) * w * d;
        const double b = (info.aspect * u + info.shift_y) * w * d;
        // Distance along the throw: a screen distance of 400 cm and d 0.1 give 40 cm, while d -0.3
        // gives -120 cm.
        const double c = info.screen_distance * d;
        const cinema::Vector sample = m.off + m.v1 * a + m.v2 * b + m.v3 * c;
        // The same segment is tested twice, first with the projector named as emitter and then
        // with none, so differing entries show the effect of that argument.
        as_emitter.push_back(state.SegmentBlocked(doc, m.off, sample, nullptr, op));
        no_emitter.push_back(state.SegmentBlocked(doc, m.off, sample, nullptr, nullptr));
        // Exact comparison works because d and u come unchanged from the constant tables. Two
        // depths and seven rows give 14 meter readings; a depth edited in the table but not here
        // would silently drop its readings.
        if ((d == 0.1 || d == 1.0) && u == 0) {
          ProbeLuxAtPoint(state, doc, sample, true, nullptr);
          meter.push_back(MeterReadingToJson(state));
        }
      }
  entry["occluded_as_emitter"] = std::move(as_emitter);
  entry["occluded_no_emitter"] = std::move(no_emitter);
  entry["meter"] = std::move(meter);
  return entry;
}

}  // namespace

// Walks only the top level of the document through GetNext, so a projector below another object is
// not visited.
void RunOcclusionSceneProbe(json& out, const std::string& path) {
  const ParitySceneReplay replay(path);
  cinema::BaseDocument* doc = replay.document();
  LuxProbeState state;  // its colliders go before the document does
  out = {{"path", path}};
  json projectors = json::array();
  for (cinema::BaseObject* op = doc->GetFirstObject(); op; op = op->GetNext()) {
    if (op->GetType() != kProjectorGeneratorId) continue;
    json entry = {{"name", op->GetName().GetUtf8()}};
    ProjectorLightInfo info;
    if (!QueryProjectorLight(op, &info)) {
      // A projector without a light still gets an entry, with a null cone and no samples, so the
      // list accounts for each projector found.
      entry["cone"] = nullptr;
      projectors.push_back(std::move(entry));
      continue;
    }
    // Written as the host has it, in its own axes and centimetres, without the conversion to
    // metres used by the point cases.
    entry["lens_exit"] = VectorToJson(info.matrix.off);
    projectors.push_back(SampleBeam(state, doc, op, info, std::move(entry)));
  }
  out["projectors"] = std::move(projectors);
}

// The fallback covers a missing key or a value that is not an object. A key that is present but
// null or not a bool throws, unlike the test in Present.
bool JsonBoolOr(const json& value, const char* key, bool fallback) {
  if (!value.is_object() || !value.contains(key)) return fallback;
  return value.at(key).get<bool>();
}

double ScaledRealParameter(const cinema::BaseObject* op, const double* scale, int32_t id) {
  // Both the scale pointer and the object's container are dereferenced unchecked, so callers must
  // pass valid ones.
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
  if (function == "OcclusionSegment") return OcclusionSegmentCase(in);
  if (function == "OccluderShadowsBeam") return OccluderShadowsBeamCase(in);
  if (function == "OcclusionScene") {
    // Starts as null and is replaced with an object by the probe, which writes through the
    // reference.
    json out;
    RunOcclusionSceneProbe(out, in.at("path").get<std::string>());
    return out;
  }
  throw std::runtime_error("unknown function: " + function);
}

}  // namespace talvo
