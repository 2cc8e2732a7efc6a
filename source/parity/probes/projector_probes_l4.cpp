/*
 * Runs projector geometry, camera, light and coverage functions on JSON cases, and also samples
 * whole replayed scenes. RunParityLotL4 reads the lens shift first and then picks a case by name;
 * each case reads its members, calls the function and writes the result as JSON. Cases come in
 * metres on engine axes, while host records use centimetres with Y and Z swapped, so the
 * conversions have to be paired on the way in and out. For a scene, the projectors on the top
 * level are walked one by one: drawing geometry first, then the light record, then a grid of
 * points in the beam, and at the end the lit area of the document.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cinema/handle.h"
#include "cinema/object.h"
#include "cinema/view.h"
#include "core/host_units.h"
#include "core/plugin_ids.h"
#include "lighting/lux_probe.h"
#include "lighting/scene_beam_coverage.h"
#include "optics/light/beam_coverage.h"
#include "optics/projected_image.h"
#include "optics/projection_gate.h"
#include "optics/projector_camera.h"
#include "optics/light/projector_light_source.h"
#include "parity/shared/calc_parity_json.h"
#include "parity/parity_json.h"
#include "parity/shared/parity_scene_replay.h"
#include "parity/probes/projector_probe_lots.h"
#include "projector/drave_axes.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/projector_projection.h"
#include "projector/projector_services.h"
#include "projector/projector_state.h"
#include "projector/stack_units.h"
#include "projector/viewport/projector_drawing.h"

namespace talvo {

using common_drave::DravePointFromJson;
using common_drave::DravePointToJson;
using common_drave::FiniteMember;
using common_drave::Vector3D;
using nlohmann::json;

namespace {

// The margin and the largest tangent are fixed here rather than taken from the case. The tilted
// and the untilted cone fit both use this pair, so a change affects both.
constexpr double kConeMargin = 1.02, kMaxConeTangent = 11.43;
constexpr double kCollarSpread = 1.1;
constexpr double kOpenBoxBase = 5.0;
constexpr double kCullMargin = 0.02;
// Floor for the drawing distance, in host units, so that a distance of 0 still gives an image
// plane in front of the lens.
constexpr double kMinDrawLength = 0.001;

double Member(const json& in, const char* key) { return FiniteMember(in, key); }
bool Flag(const json& in, const char* key) { return in.at(key).get<bool>(); }

// The case's shift pair, read before the function name is looked at.
common_drave::ImageShift ShiftFromJson(const json& in) {
  // A missing key, or input that is not an object, counts as a shift of 0, so cases without a
  // shift can pass through here too. A key that is present still goes through the normal member
  // check.
  const auto read = [&](const char* key) { return in.is_object() && in.contains(key) ? Member(in, key) : 0.0; };
  const double h = read("shift_h");
  return {h, read("shift_v")};
}

// Only the width is a length, so only the width is scaled; ratio, aspect and shift are plain
// numbers. The distance used with the cone must be in the same unit, so callers scale both by
// kCmPerM or neither.
common_drave::ProjectionCone ConeFromJson(const json& in, const common_drave::ImageShift& shift, double scale) {
  common_drave::ProjectionCone cone;
  cone.throw_ratio = Member(in, "throw_ratio");
  cone.aspect = Member(in, "aspect");
  cone.screen_width = Member(in, "screen_width") * scale;
  cone.shift_h = shift.x;
  cone.shift_v = shift.y;
  return cone;
}

json ImageWindowToJson(const common_drave::ProjectedRect& r) {
  return {{"cx", r.centre_x}, {"cy", r.centre_y}, {"half_w", r.half_width}, {"half_h", r.half_height},
          {"distance", r.distance}};
}

json WindowToJson(const common_drave::ImageWindow& w) {
  return {{"x0", w.x0}, {"x1", w.x1}, {"y0", w.y0}, {"y1", w.y1}, {"tan_half_h", w.tan_half_h},
          {"tan_half_v", w.tan_half_v}};
}

// Writes the corners in array order and in the frame they already have, without mirroring or
// changing units; the scene output relies on this.
json CornerPointsToJson(const std::array<cinema::Vector, 4>& corners) {
  json out = json::array();
  for (const cinema::Vector& c : corners) out.push_back(VectorToJson(c));
  return out;
}

json EngineCornersToJson(const std::array<Vector3D, 4>& corners) {
  json out = json::array();
  for (const Vector3D& c : corners) out.push_back(DravePointToJson(c));
  return out;
}

// The light-info record of the case (metres, engine axes) as the host sees it.
ProjectorLightInfo LightSourceFromJson(const json& in) {
  const auto point = [&](const char* key) { return DravePointFromJson(in.at(key)); };
  const Vector3D apex = point("apex"), right = point("right"), up = point("up"), forward = point("forward");
  ProjectorLightInfo info;
  // A metre point (1, 2, 3) becomes (100, 300, 200) cm: Y and Z change places along with the
  // scaling. The axes below are swapped but not scaled, as they are directions.
  info.matrix.off = {kCmPerM * apex.x, kCmPerM * apex.z, kCmPerM * apex.y};
  // Right and forward are negated, up is not. ProbeFrame takes back the same two signs, so the two
  // functions have to change together.
  info.matrix.v1 = {-right.x, -right.z, -right.y};
  info.matrix.v2 = {up.x, up.z, up.y};
  info.matrix.v3 = {-forward.x, -forward.z, -forward.y};
  info.image_width = Member(in, "screen_width") * kCmPerM;
  info.aspect = Member(in, "aspect");
  info.throw_ratio = Member(in, "throw_ratio");
  info.screen_distance = Member(in, "screen_distance") * kCmPerM;
  info.shift_x = Member(in, "shift_h");
  info.shift_y = Member(in, "shift_v");
  info.lumens = Member(in, "lumens");
  info.aperture_width = Member(in, "aperture_width") * kCmPerM;
  return info;
}

json ProjectorConeToJson(const common_drave::ProjectorLightSource& s) {
  return {{"apertureWidth", s.aperture_width},
          {"aspect", s.aspect},
          {"coneWorld", common_drave::Matrix4x4ToJson(s.cone_world)},
          {"lensShiftH", s.lens_shift_h},
          {"lensShiftV", s.lens_shift_v},
          {"lumens", s.lumens},
          {"matrixWidth", s.matrix_width},
          {"nominalDistance", s.nominal_distance},
          {"screenDistance", s.screen_distance},
          {"screenWidth", s.screen_width},
          {"shiftBaseIsHeight", s.shift_base_is_height}};
}

json PhysicalShiftCase(const json& in) {
  cinema::BaseContainer bc;
  bc.SetFloat(kProjScreenOffsetX, Member(in, "center_lens_x"));
  bc.SetFloat(kProjScreenOffsetY, Member(in, "center_lens_y"));
  const double stored_v = Member(in, "stored_v");
  const double stored_h = Member(in, "stored_h");
  // The screen offset and the stored shift simply add up, for example 0.1 + 0.25 = 0.35. The
  // drawing geometry below combines the shift of each stack unit with the same two container
  // values.
  const double v = bc.GetFloat(kProjScreenOffsetY, 0.0) + stored_v;
  const double h = bc.GetFloat(kProjScreenOffsetX, 0.0) + stored_h;
  return {{"h", h}, {"v", v}};
}

// The case's frame (metres, unswapped) around a point of the projector's own frame (cm).
struct CaseFrame {
  // Takes centimetres along the three axes and returns metres. The axes are used as given, without
  // being normalised, so an axis of length 2 doubles the offset. With apex (1, 0, 0) and right (1,
  // 0, 0), At(50, 0, 0) is (1.5, 0, 0).
  Vector3D apex, right, up, forward;
  Vector3D At(double x, double y, double z) const { return apex + (right * x + up * y + forward * z) * kMPerCm; }
};

CaseFrame CaseFrameFromJson(const json& in) {
  return {DravePointFromJson(in.at("apex")), DravePointFromJson(in.at("right")), DravePointFromJson(in.at("up")),
          DravePointFromJson(in.at("forward"))};
}

json ProjectedCornersCase(const json& in, const common_drave::ImageShift& shift) {
  const CaseFrame frame = CaseFrameFromJson(in);
  // Width and distance are both turned into cm here, because At scales the corner offsets back to
  // metres. Leaving one of them in metres would make the image a hundred times too small or too
  // near.
  const common_drave::ProjectionCone cone = ConeFromJson(in, shift, kCmPerM);
  const double d = Member(in, "distance") * kCmPerM;
  json out = json::array();
  // Top left first, then clockwise as seen along forward.
  for (const Vector3D& c : common_drave::RectCornerOffsets(common_drave::ProjectedRectAt(cone, d)))
    out.push_back(DravePointToJson(frame.At(c.x, c.y, d)));
  return out;
}

json ImagePointCase(const json& in, const common_drave::ImageShift& shift) {
  const CaseFrame frame = CaseFrameFromJson(in);
  const common_drave::ProjectionCone cone = ConeFromJson(in, shift, kCmPerM);
  const double d = Member(in, "distance") * kCmPerM;
  // Members are read in statements of their own, here and in the cases below. The language does
  // not fix the order in which function arguments are evaluated, so with several bad members the
  // one reported could otherwise differ between builds.
  const double v = Member(in, "v");
  const double u = Member(in, "u");
  // The point is computed at the origin with forward along -Z, so a point 200 cm ahead has z =
  // -200. The sign is turned round below before At places it along the case's own forward axis.
  const Vector3D p = common_drave::ImagePoint({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, cone, d, u, v);
  return DravePointToJson(frame.At(p.x, p.y, -p.z));
}

json LensChangeFramesCase(const json& in, const common_drave::ImageShift& shift) {
  // The scale is 1 and the distance is not converted either, so the frames come out in the unit of
  // the case.
  const common_drave::ProjectionCone cone = ConeFromJson(in, shift, 1.0);
  const double distance = Member(in, "distance");
  const bool hold_distance = Flag(in, "hold_distance");
  const double tr_max = Member(in, "tr_max");
  const double tr_min = Member(in, "tr_min");
  json out = json::array();
  for (const common_drave::ProjectedRect& r :
       common_drave::LensChangeFrames(cone, tr_min, tr_max, hold_distance, distance))
    out.push_back(ImageWindowToJson(r));
  return out;
}

// Flips X to get from the case's frame into the mirrored lens frame. The same flip leads back, and
// StackUnitConeCase applies it to its results.
cinema::Vector MirroredFromJson(const json& value) {
  const Vector3D p = DravePointFromJson(value);
  return {-p.x, p.y, p.z};
}

json StackUnitConeCase(const json& in, const common_drave::ImageShift& shift) {
  const json& shared = in.at("shared_corners");
  std::array<cinema::Vector, 4> corners;
  // Exactly four corners are used; a shorter list fails in at(), and further entries are ignored.
  // Their order is kept, since corner k of the result is compared with corner k of the input.
  for (std::size_t k = 0; k < 4; ++k) corners[k] = MirroredFromJson(shared.at(k));
  const cinema::Vector apex = MirroredFromJson(in.at("apex_local"));
  const bool falls_short = Flag(in, "falls_short");
  const double plane_distance = Member(in, "plane_distance");
  const double aspect = Member(in, "aspect");
  const double throw_ratio = Member(in, "throw_ratio");
  const std::array<cinema::Vector, 4> result =
      MakeStackUnitCone(apex, shift, throw_ratio, aspect, plane_distance, corners, falls_short);
  bool kept = true;
  json out = json::array();
  for (std::size_t k = 0; k < 4; ++k) {
    // Stays true only if all four corners come back exactly as they went in. The comparison is
    // made in the mirrored frame, before the results are flipped back; flipped results would
    // differ wherever x is not 0.
    kept = kept && result[k] == corners[k];
    out.push_back(DravePointToJson({-result[k].x, result[k].y, result[k].z}));
  }
  // The unit fails to reach only if it was marked as falling short and its corners were left
  // alone. With falls_short set and a single corner moved, reaches is true; with falls_short clear
  // it is true whatever the corners are.
  return {{"corners", std::move(out)}, {"reaches", !(falls_short && kept)}};
}

json FitTiltedProjectionConeCase(const json& in, const common_drave::ImageShift& shift) {
  const double aspect = Member(in, "aspect");
  const double throw_ratio = Member(in, "throw_ratio");
  const common_drave::GateCone g =
      common_drave::FitTiltedProjectionCone(throw_ratio, aspect, shift, kConeMargin, kMaxConeTangent);
  return {{"axis", DravePointToJson(g.axis)},     {"tilt_x", DravePointToJson(g.tilt_x)},
          {"tilt_y", DravePointToJson(g.tilt_y)}, {"tilt_z", DravePointToJson(g.tilt_z)},
          {"max_u", g.max_u},                     {"max_v", g.max_v}};
}

json CollarCornersCase(const json& in, const common_drave::ImageShift& shift) {
  const double clearance = Member(in, "clearance");
  const double aspect = Member(in, "aspect");
  const double throw_ratio = Member(in, "throw_ratio");
  const common_drave::CollarQuad q = common_drave::CollarCorners(throw_ratio, aspect, shift, clearance, kCollarSpread);
  // No valid collar gives null, so that corners without meaning are not compared as numbers.
  if (!q.valid) return nullptr;
  return EngineCornersToJson(q.corners);
}

json UntiltedGoboWindowCase(const json& in, const common_drave::ImageShift& shift) {
  const double aspect = Member(in, "aspect");
  const double throw_ratio = Member(in, "throw_ratio");
  const common_drave::GoboWindowFit g = common_drave::UntiltedGoboWindow(throw_ratio, aspect, shift);
  return {{"cone_tangent", g.cone_tangent}, {"side", g.side}, {"u0", g.u0}, {"v0", g.v0}};
}

// Lets unique_ptr hand a host object back through the host's own Free instead of delete. It also
// runs when the case leaves by an exception, and it is not called for a null pointer.
struct FreeObject {
  void operator()(cinema::BaseObject* op) const { cinema::BaseObject::Free(op); }
};

// Through a host camera: this host's camera keeps the vertical film offset with the sign of the
// intrinsics record (up positive), so it comes back as it went in.
json ProjectorCameraIntrinsicsCase(const json& in, const common_drave::ImageShift& shift) {
  const double aspect = Member(in, "aspect");
  const double throw_ratio = Member(in, "throw_ratio");
  const std::unique_ptr<cinema::BaseObject, FreeObject> camera(cinema::BaseObject::Alloc(cinema::kObjectCamera));
  if (!camera || !camera->GetDataInstance()) throw std::runtime_error("no camera");
  // The intrinsics are written to a real camera object and read back from its container, so the
  // result includes whatever the host parameters do to them. The container was checked for null
  // before, since the read below dereferences it.
  SetCameraIntrinsics(camera.get(), common_drave::ProjectorCameraIntrinsics(throw_ratio, aspect, shift));
  const cinema::BaseContainer* bc = camera->GetDataInstance();
  return {{"focal_mm", bc->GetFloat(cinema::kCameraFocalLength)},
          {"sensor_mm", bc->GetFloat(cinema::kCameraAperture)},
          {"offset_x_widths", bc->GetFloat(cinema::kCameraFilmOffsetX)},
          {"offset_y_heights", bc->GetFloat(cinema::kCameraFilmOffsetY)}};
}

json CameraCullWindowCase(const json& in) {
  common_drave::CameraIntrinsics k;
  k.sensor_mm = Member(in, "sensor_mm");
  k.focal_mm = Member(in, "focal_mm");
  k.offset_x_widths = Member(in, "offset_x_widths");
  k.offset_y_heights = Member(in, "offset_y_heights");
  return WindowToJson(common_drave::CameraCullWindow(k, Member(in, "aspect"), kCullMargin));
}

json IlluminanceAtPointCase(const json& in) {
  const Vector3D p = DravePointFromJson(in.at("point"));
  const ProjectorLightInfo info = LightSourceFromJson(in.at("source"));
  double lux = 0, distance = 0;
  // The point takes the same swap and scaling as the apex of the light record; otherwise the two
  // would lie in different frames. A false return gives null, which differs from a lux value of 0,
  // and the distance goes back to metres.
  if (!IlluminanceAtPointCm(info, {kCmPerM * p.x, kCmPerM * p.z, kCmPerM * p.y}, &lux, &distance)) return nullptr;
  return {{"lux", lux}, {"distance", distance * kMPerCm}};
}

json PixelSizeMmAtPointCase(const json& in) {
  const int32_t columns = common_drave::Int32Member(in, "pixel_columns");
  const Vector3D point = DravePointFromJson(in.at("point"));
  const common_drave::ProjectorLightSource source = MakeProjectorLightSource(LightSourceFromJson(in.at("source")), "");
  // Here the point stays in metres on engine axes, unlike in IlluminanceAtPointCase, because the
  // engine's own light source is asked directly. The record still passes through host units before
  // MakeProjectorLightSource builds that source from it.
  return common_drave::PixelSizeMmAtPoint(source, point, columns);
}

json LensApertureWidthCase(const json& in) {
  // All four members are read whichever of them decides the width, so a case for a custom lens
  // must carry the database diameter too.
  const double db_diameter = Member(in, "db_lens_diameter");
  const bool has_db_geometry = Flag(in, "has_db_lens_geometry");
  const double custom_diameter = Member(in, "custom_diameter");
  const bool is_custom = Flag(in, "is_custom");
  return common_drave::LensApertureWidth(is_custom, custom_diameter, has_db_geometry, db_diameter);
}

json SlideMappingCase(const json& in, const common_drave::ImageShift& shift) {
  const double aspect = Member(in, "aspect");
  const double throw_ratio = Member(in, "throw_ratio");
  const common_drave::SlideMapping m = common_drave::ProjectorSlideMapping(throw_ratio, aspect, shift);
  return {{"norm_u", m.norm_u}, {"centre_u", m.centre_u}, {"norm_v", m.norm_v}, {"centre_v", m.centre_v}};
}

json UnionAreaCase(const json& in) {
  std::vector<common_drave::Polygon2D> polygons;
  // The first two numbers of a point are its coordinates, and anything after them is ignored.
  // Point order is kept as given, and an empty list stays in as a polygon without points.
  for (const json& poly : in.at("polys")) {
    common_drave::Polygon2D polygon;
    for (const json& p : poly) polygon.push_back({common_drave::FiniteFromJson(p.at(0), "polys"),
                                                  common_drave::FiniteFromJson(p.at(1), "polys")});
    polygons.push_back(std::move(polygon));
  }
  return common_drave::UnionAreaOfConvexPolygons(polygons);
}

// The scene probe's grid: distance factors, then columns, then rows.
constexpr double kGridDepths[] = {0.02, 0.3, 1.0, 1.6};
// Columns count in image widths and rows in image heights from the image centre, so the edges lie
// at -0.5 and 0.5. The values of 0.6 therefore fall outside the image, those of 0.45 and 0.4 just
// inside. Four depths, seven columns and five rows make 140 points.
constexpr double kGridColumns[] = {-0.6, -0.45, -0.25, 0.0, 0.25, 0.45, 0.6};
constexpr double kGridRows[] = {-0.6, -0.4, 0.0, 0.4, 0.6};

// The frame the grid is laid out in: the light source's own axes in host vectors (X = -v1 and
// Z = -v3 of the record, Y = v2), which look along -Z. The image then lies at Z = -screen
// distance around x = -(shift h) image widths; along the record's own +Z axes those points
// would lie behind the lens, where nothing is lit.
cinema::Matrix ProbeFrame(const ProjectorLightInfo& info) {
  const cinema::Matrix& m = info.matrix;
  return {m.off, -1.0 * m.v1, m.v2, -1.0 * m.v3};
}

json ConeRecordToJson(const ProjectorLightInfo& info, const cinema::BaseContainer* bc) {
  // Lengths stay in host units here. The ratio is taken from the container, with 0 if it is
  // absent, and not from the light record.
  return {{"world", MatrixToJson(info.matrix)},
          {"sw", info.image_width},
          {"aspect", info.aspect},
          {"d_scr", info.screen_distance},
          {"h", info.shift_x},
          {"v", info.shift_y},
          {"lumens", info.lumens},
          {"aperture", info.aperture_width},
          {"tr", bc->GetFloat(kProjThrowRatio, 0.0)}};
}

json MeterReadingToJson(const LuxProbeState& state, bool occlusion) {
  json rows = json::array();
  // Lists what the last ProbeLuxAtPoint call left in the state, so it has to run before the next
  // call on the same state. The row layout is name, lux, distance, pixel size.
  for (const LuxReading& r : state.GetReadings()) rows.push_back({r.name.GetUtf8(), r.lux, r.distance, r.pixel_size});
  return {{"occlusion", occlusion}, {"total", state.GetTotal()}, {"rows", std::move(rows)}};
}

// The illuminance grid and the meter readings of one emitting projector.
void SampleProjectorBeam(LuxProbeState& meter, cinema::BaseDocument* doc, const ProjectorLightInfo& info,
                         json& entry) {
  const common_drave::ProjectorLightSource source = MakeProjectorLightSource(info, "");
  // The inverse is the same for all points, so it is computed once and handed to the batch call.
  const std::optional<common_drave::Matrix4x4> inverse_frame = source.cone_world.Inverse();
  // The case's error, as for any other value the probe cannot take.
  if (!inverse_frame) throw std::runtime_error("Matrix4x4: singular matrix, cannot invert");
  const common_drave::Matrix4x4& inverse = *inverse_frame;
  const cinema::Matrix m = ProbeFrame(info);
  const double w = info.image_width;
  // The factor f scales sideways offsets and depth alike, which keeps u and v at the same place in
  // the image at each depth. With width 400, screen distance 600, aspect 0.5 and no shift, f =
  // 0.3, u = 0.25 and v = 0.4 give x = -30, y = 24 and z = -180 cm.
  const auto grid_point = [&](double f, double u, double v) {
    const double x = -(info.shift_x + u) * w * f;
    const double y = (info.aspect * v + info.shift_y) * w * f;
    const double z = -info.screen_distance * f;
    return m.off + m.v1 * x + m.v2 * y + m.v3 * z;
  };
  // The engine's lux of the whole grid in one call over the beam's points.
  std::vector<Vector3D> engine_points;
  for (const double f : kGridDepths)
    for (const double u : kGridColumns)
      for (const double v : kGridRows) {
        const cinema::Vector p = grid_point(f, u, v);
        // Back to engine axes and metres: Y and Z are swapped and the length is scaled, the
        // reverse of LightSourceFromJson.
        engine_points.push_back(Vector3D{p.x, p.z, p.y} * kMPerCm);
      }
  // One slot per point; the batch call writes through the bare pointer and cannot grow the vector.
  std::vector<double> engine_lux(engine_points.size());
  source.IlluminanceAtPoints(inverse, engine_points.data(), engine_points.size(), engine_lux.data(), nullptr);
  json probes = json::array(), readings = json::array();
  // Ties the two passes together. The loops must have the same order as those that collected the
  // points, and the index must advance at each point, lit or not, or the engine's value would
  // stand beside another point's host value.
  std::size_t index = 0;
  for (const double f : kGridDepths)
    for (const double u : kGridColumns)
      for (const double v : kGridRows) {
        const cinema::Vector p = grid_point(f, u, v);
        double lux = 0, distance = 0;
        const bool lit = IlluminanceAtPointCm(info, p, &lux, &distance);
        // Puts the host's single-point result beside the engine's batch value for the same point.
        // Lux and distance start at 0 for each point, so nothing carries over from the one before.
        probes.push_back({lit, lux, distance, engine_lux[index++]});
        // Three points on the middle row of the screen plane get a meter reading, each without and
        // with occlusion, which makes six readings per projector. Comparing floats exactly works
        // because f, u and v are the very constants stored in the grid arrays.
        if (f == 1.0 && v == 0.0 && (u == -0.25 || u == 0.0 || u == 0.25)) {
          for (const bool occlusion : {false, true}) {
            ProbeLuxAtPoint(meter, doc, p, occlusion, nullptr);
            readings.push_back(MeterReadingToJson(meter, occlusion));
          }
        }
      }
  entry["probes"] = std::move(probes);
  entry["meter"] = std::move(readings);
}

}  // namespace

// The geometry the projector's viewport drawing uses, in the lens frame (x mirrored).
json DrawGeometryToJson(cinema::ProjectorGenerator& gen, const cinema::BaseObject* op,
                        const cinema::BaseContainer* bc) {
  // A static object, since the reference below may point to it whenever the projector has no
  // resolved state.
  static const ProjectorState kDefaultState;
  // The shared pointer is kept for the whole function because state refers into the object it
  // owns. Calls that take resolved.get() receive null when nothing was resolved, not the default
  // state.
  const std::shared_ptr<const ProjectorState> resolved = gen.ResolveState(bc);
  const ProjectorState& state = resolved ? *resolved : kDefaultState;
  const cinema::Matrix lens_frame = ProjectorLensFrame(op, gen);
  const DrawInputs in = ReadDrawInputs(bc, state, gen, lens_frame);
  const LensCoverage lens = ReadLensCoverage(bc, state, in);
  // The floored distance is used for all planes below, so the far corners, unit cones, markers and
  // screen agree with the reported d_scr.
  const double d = std::max(in.distance, kMinDrawLength);
  const std::array<cinema::Vector, 4> far = LensFrameCorners(common_drave::ProjectedRectAt(in.cone, d));

  json apexes = json::array();
  const ProjectorFrameConfig config = ReadProjectorFrameConfig(bc, resolved.get());
  if (IsStackedRig(config)) {
    // A missing parameter counts as switched on; reading it with GetBool alone would not tell
    // missing from off.
    const bool own_shifts = !bc->Contains(kProjRigFitsCircle) || bc->GetBool(kProjRigFitsCircle);
    for (const StackUnitFrame& f : BuildStackUnitFrames(bc, resolved.get(), config, in.width, own_shifts)) {
      // Tests the unit's own shift before the screen offset is added, so an offset common to all
      // units does not make a unit count as shifted. The small threshold keeps rounding noise such
      // as 1e-12 from doing so.
      const bool shifted = std::abs(f.shift_x) > 1e-9 || std::abs(f.shift_y) > 1e-9;
      const common_drave::ImageShift offset{f.shift_x + bc->GetFloat(kProjScreenOffsetX),
                                            f.shift_y + bc->GetFloat(kProjScreenOffsetY)};
      apexes.push_back({{"apex", VectorToJson(f.position)},
                        {"c", CornerPointsToJson(MakeStackUnitCone(f.position, offset, in.ratio, in.aspect, d, far,
                                                                   shifted))}});
    }
  }
  // Index 0 is computed with hold_distance off and index 1 with it on; they leave as markers_width
  // and markers_l. Swapping the indices would swap the two sets without any error.
  json markers[2];
  for (int hold = 0; hold < 2; ++hold) {
    markers[hold] = json::array();
    for (const common_drave::ProjectedRect& r :
         common_drave::LensChangeFrames(in.cone, lens.tr_min, lens.tr_max, hold != 0, d))
      markers[hold].push_back(CornerPointsToJson(LensFrameCorners(r)));
  }
  return {{"draw_mat", MatrixToJson(lens_frame)},
          {"d_scr", d},
          {"tr_min", lens.tr_min},
          {"tr_max", lens.tr_max},
          {"screen", CornerPointsToJson(LensFrameCorners(common_drave::ProjectedScreenAt(in.cone, d)))},
          {"far", CornerPointsToJson(far)},
          {"apexes", std::move(apexes)},
          {"markers_width", std::move(markers[0])},
          {"markers_l", std::move(markers[1])}};
}

// The replay comes first and so is destroyed last: the document it provides has to outlive both
// probe states, which are declared after it.
void RunProjectorSceneProbe(json& out, const std::string& path) {
  const ParitySceneReplay replay(path);
  cinema::BaseDocument* doc = replay.document();
  LuxProbeState meter;  // the probe states go before the document does
  out = {{"path", path}};
  json projectors = json::array();
  // Follows siblings from the first object and does not go down into children, so a projector
  // below another object gets no entry.
  for (cinema::BaseObject* op = doc->GetFirstObject(); op; op = op->GetNext()) {
    if (op->GetType() != kProjectorGeneratorId) continue;
    json entry = {{"name", op->GetName().GetUtf8()}};
    cinema::ProjectorGenerator* gen = op->GetNodeData<cinema::ProjectorGenerator>();
    const cinema::BaseContainer* bc = op->GetDataInstance();
    // Without generator data or a container the entry holds just the name, and it is still added
    // to the list, so the number of entries matches the projectors found.
    if (gen && bc) {
      cinema::HandleInfo handle;
      gen->GetHandle(op, kHandleWidth, handle);
      entry["handle"] = {{"position", VectorToJson(handle.position)}, {"direction", VectorToJson(handle.direction)}};
      entry["draw"] = DrawGeometryToJson(*gen, op, bc);
      ProjectorLightInfo info;
      // A projector that gives no light record gets a null cone and neither probes nor meter
      // readings. Its handle and drawing geometry are already in the entry by then.
      if (QueryProjectorLight(op, &info)) {
        entry["cone"] = ConeRecordToJson(info, bc);
        SampleProjectorBeam(meter, doc, info, entry);
      } else {
        entry["cone"] = nullptr;
      }
    }
    projectors.push_back(std::move(entry));
  }
  out["projectors"] = std::move(projectors);
  // Coverage gets a state of its own, so it does not start from what the meter readings left
  // behind.
  LuxProbeState coverage;
  const common_drave::BeamCoverageResult lit = ComputeSceneBeamCoverage(coverage, doc);
  out["lit_area"] = {{"area", lit.area}, {"approximate", lit.approximate}};
  // Both caches are emptied while the document still exists, before the locals are destroyed.
  meter.ResetCache();
  coverage.ResetCache();
}

json DispatchGeneratorLotL4(const std::string& function, const json& input) {
  return RunParityLotL4(function, input);
}

json RunParityLotL4(const std::string& function, const json& in) {
  // Runs for every function, also for those without a shift, so a malformed shift_h fails the case
  // before an unknown name would be reported.
  const common_drave::ImageShift shift = ShiftFromJson(in);
  if (function == "PhysicalShift") return PhysicalShiftCase(in);
  if (function == "ProjectedRectAt" || function == "ProjectedScreenAt") {
    // Scale 1 keeps width and distance in the unit of the case. Both functions take the same cone
    // and distance, so they share one branch.
    const common_drave::ProjectionCone cone = ConeFromJson(in, shift, 1.0);
    const double distance = Member(in, "distance");
    return ImageWindowToJson(function == "ProjectedRectAt" ? common_drave::ProjectedRectAt(cone, distance)
                                                           : common_drave::ProjectedScreenAt(cone, distance));
  }
  if (function == "ProjectedCorners") return ProjectedCornersCase(in, shift);
  if (function == "ImagePoint") return ImagePointCase(in, shift);
  if (function == "LensChangeFrames") return LensChangeFramesCase(in, shift);
  if (function == "StackUnitCone") return StackUnitConeCase(in, shift);
  if (function == "FitTiltedProjectionCone") return FitTiltedProjectionConeCase(in, shift);
  if (function == "ProjectionGateScale") {
    const double clearance = Member(in, "clearance");
    const double aspect = Member(in, "aspect");
    return common_drave::ProjectionGateScale(Member(in, "throw_ratio"), aspect, shift, clearance);
  }
  if (function == "CollarCorners") return CollarCornersCase(in, shift);
  if (function == "FitUntiltedConeTangent") {
    const double aspect = Member(in, "aspect");
    return common_drave::FitUntiltedConeTangent(Member(in, "throw_ratio"), aspect, shift, kConeMargin,
                                                kMaxConeTangent);
  }
  if (function == "UntiltedGoboWindow") return UntiltedGoboWindowCase(in, shift);
  // The scale is multiplied by kMPerCm on the way out, unlike the plain ratios that the
  // neighbouring branches return.
  if (function == "OpenBoxCacheScale")
    return common_drave::OpenBoxCacheScale(Member(in, "throw_ratio"), kOpenBoxBase) * kMPerCm;
  if (function == "ShadowGateClearanceFor") return common_drave::ShadowGateClearanceFor(Member(in, "scene_reach"));
  if (function == "ProjectorCameraIntrinsics") return ProjectorCameraIntrinsicsCase(in, shift);
  if (function == "CameraCullWindow") return CameraCullWindowCase(in);
  if (function == "MakeProjectorLightSource")
    return ProjectorConeToJson(MakeProjectorLightSource(LightSourceFromJson(in), ""));
  if (function == "IlluminanceAtPoint") return IlluminanceAtPointCase(in);
  if (function == "PixelSizeMmAtPoint") return PixelSizeMmAtPointCase(in);
  if (function == "LensApertureWidth") return LensApertureWidthCase(in);
  if (function == "ProjectorImageWindow") {
    const double aspect = Member(in, "aspect");
    return WindowToJson(common_drave::ProjectorImageWindow(Member(in, "throw_ratio"), aspect, shift));
  }
  if (function == "RectangleSolidAngle") {
    const double x0 = Member(in, "x0"), x1 = Member(in, "x1"), y0 = Member(in, "y0"), y1 = Member(in, "y1");
    return common_drave::RectangleSolidAngle(x0, x1, y0, y1);
  }
  if (function == "ProjectorSlideMapping") return SlideMappingCase(in, shift);
  if (function == "UnionAreaOfConvexPolygons") return UnionAreaCase(in);
  if (function == "Scene") {
    // A scene case carries just the path of the scene to replay; the geometry comes from the
    // document and not from the JSON.
    json out;
    RunProjectorSceneProbe(out, in.at("path").get<std::string>());
    return out;
  }
  throw std::runtime_error("unknown function: " + function);
}

}  // namespace talvo
