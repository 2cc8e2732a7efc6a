/*
 * Checks where the body and the lens of a database projector are placed, either from presets or
 * from meshes, and reports the placement as JSON. One case resolves a procedural casing and stores
 * it in a ProjectorState; the other lets ComputeBodyLensGeometry fill a state from two meshes.
 * JSON points are in metres, while the state holds centimetres with the third axis reversed, so
 * the small converters at the top sit between the two. BodyOfRecord and LensOfRecord turn the
 * stored record back into metres.
 */
#include <optional>
#include <stdexcept>
#include <string>

#include "cinema/object.h"
#include "core/host_units.h"
#include "geometry/procedural_casing.h"
#include "parity/mesh_json.h"
#include "parity/parity_json.h"
#include "parity/probes/projector_probe_lots.h"
#include "projector/builders/projector_builders.h"
#include "projector/projector_state.h"

namespace talvo {

using common_drave::DravePointFromJson;
using common_drave::Vector3D;
using nlohmann::json;

namespace {

// The state keeps body-frame points in centimetres with the third component negated.
cinema::Vector StatePoint(const Vector3D& p) { return {kCmPerM * p.x, kCmPerM * p.y, -kCmPerM * p.z}; }
// A direction has no length unit, so only the third sign changes. Using the point version here
// would also stretch it by kCmPerM.
cinema::Vector StateDirection(const Vector3D& d) { return {d.x, d.y, -d.z}; }
// Undoes StatePoint: the point (1, 2, 3) in metres is (100, 200, -300) in the state and comes back
// as (1, 2, 3). A change of scale or sign in one has to be made in the other too.
json StatePointToJson(const cinema::Vector& p) { return json::array({0.01 * p.x, 0.01 * p.y, -0.01 * p.z}); }
json StateDirectionToJson(const cinema::Vector& d) { return json::array({d.x, d.y, -d.z}); }

// Treats an explicit null like a missing key, so a case can write out an absent preset either way.
bool Present(const json& in, const char* key) { return in.contains(key) && !in.at(key).is_null(); }

// Resolves the casing from whichever presets, centre and mesh bounds the case has. Apart from
// fallback_body_size they are optional, but a preset that is present must give all its members,
// since at() throws on a missing one.
json ResolveProceduralDbCasingCase(const json& in) {
  std::optional<common_drave::BodyPreset> body;
  if (Present(in, "body_preset")) {
    const json& b = in.at("body_preset");
    body.emplace();
    body->width = b.at("width").get<double>();
    body->height = b.at("height").get<double>();
    body->depth = b.at("depth").get<double>();
    body->lens_offset_x = b.at("lens_offset_x").get<double>();
    body->lens_offset_y = b.at("lens_offset_y").get<double>();
  }
  std::optional<common_drave::LensPreset> lens;
  if (Present(in, "lens_preset")) {
    const json& l = in.at("lens_preset");
    lens.emplace();
    lens->type = common_drave::Int32Member(l, "type");
    lens->diameter = l.at("diameter").get<double>();
    lens->l1 = l.at("l1").get<double>();
    lens->l2 = l.at("l2").get<double>();
    lens->l3 = l.at("l3").get<double>();
    lens->rotation_deg = l.at("rotation_deg").get<double>();
  }
  std::optional<Vector3D> center;
  if (Present(in, "body_center")) center = DravePointFromJson(in.at("body_center"));
  std::optional<common_drave::MeshBounds> bounds;
  if (Present(in, "lens_mesh_bounds")) {
    const json& b = in.at("lens_mesh_bounds");
    bounds.emplace();
    bounds->minimum = DravePointFromJson(b.at(0));
    bounds->maximum = DravePointFromJson(b.at(1));
    // Set by hand because the corners are assigned directly; the case vouches for them by giving
    // them.
    bounds->valid = true;
  }
  const bool has_lens_mesh = Present(in, "has_lens_mesh") && in.at("has_lens_mesh").get<bool>();
  const Vector3D fallback = DravePointFromJson(in.at("fallback_body_size"));

  // Absent inputs are passed as null pointers and not as zero values, so a missing preset stays
  // distinct from one of size zero. The pointers lead into the local optionals, which outlive the
  // call.
  const common_drave::ProceduralDbCasing model = common_drave::ResolveProceduralDbCasing(
      body ? &*body : nullptr, lens ? &*lens : nullptr, fallback, center ? &*center : nullptr,
      bounds ? &*bounds : nullptr, has_lens_mesh);
  ProjectorState state;
  // Fills procedural_model in centimetres, and the body and lens entries of the answer are read
  // from it. It must therefore run before BodyOfRecord and LensOfRecord below.
  ProjectorState::StorePlacementCm(state, model);

  json out(json::value_t::object);
  out["build_body"] = model.build_body;
  out["build_lens"] = model.build_lens;
  // Points go to the state convention and straight back, so the answer covers the pair of
  // converters as well as the model. The diameter and the protrusion are copied from the model
  // unscaled.
  out["mount"] = StatePointToJson(StatePoint(model.mount));
  out["body_center"] = StatePointToJson(StatePoint(model.body_center));
  out["body_base"] = StatePointToJson(StatePoint(model.body_base));
  out["body_box_origin"] = StatePointToJson(StatePoint(model.body_box_origin));
  out["has_mesh_shift"] = model.has_mesh_shift;
  out["mesh_shift"] = StatePointToJson(StatePoint(model.mesh_shift));
  out["has_proj_dir"] = model.has_proj_dir;
  out["proj_dir"] = StateDirectionToJson(StateDirection(model.proj_dir));
  out["lens_diameter"] = model.lens_diameter;
  out["lens_protrusion"] = model.lens_protrusion;
  out["body"] = BodyOfRecord(state.procedural_model);
  out["lens"] = LensOfRecord(state.procedural_model);
  return out;
}

// The lens frame of a fallback lens as the projector object turns it: the casing's lens frame
// of roll 0.
json FallbackLensFrameToJson(const LensRecord& lens) {
  const cinema::Matrix m = LensFrameMatrix(0, cinema::Vector());
  // The exit lies l1 along the third axis of the frame from its origin. Both are in centimetres
  // here, and StatePointToJson converts the sum.
  const cinema::Vector exit = m.off + m.v3 * lens.l1;
  return {{"cx", 0.0},
          {"cy", 0.0},
          {"roll_rad", 0.0},
          {"l1_eff", lens.l1 / kCmPerM},
          {"lens_exit", StatePointToJson(exit)},
          {"proj_dir", json::array({0.0, 0.0, 1.0})},
          {"lens_origin", StatePointToJson(m.off)},
          {"lens_axis_x", StateDirectionToJson(m.v1)},
          {"lens_axis_y", StateDirectionToJson(m.v2)},
          {"lens_axis_z", StateDirectionToJson(-m.v3)}};
}

json ResolveDbModelPlacementCase(const json& in) {
  common_drave::Mesh3D body_mesh = common_drave::MakeMesh3D();
  common_drave::Mesh3D lens_mesh = common_drave::MakeMesh3D();
  // The result tells whether the case has this mesh. Without one a null pointer is passed below,
  // since the empty mesh made above would look like a model with no geometry.
  const bool has_body = common_drave::ReadMeshJson(in.at("body"), &body_mesh);
  const bool has_lens = common_drave::ReadMeshJson(in.at("lens"), &lens_mesh);
  ProjectorState s;
  ComputeBodyLensGeometry(&s, has_body ? &body_mesh : nullptr, has_lens ? &lens_mesh : nullptr);

  const cinema::Vector zero;
  json out(json::value_t::object);
  // A size has no direction, so it is only divided by kCmPerM and its third component keeps its
  // sign.
  out["body_size"] = json::array({s.body_size.x / kCmPerM, s.body_size.y / kCmPerM, s.body_size.z / kCmPerM});
  // Values the state does not have are written as zero next to their has_ flag, so the answer
  // keeps the same keys in every case.
  out["body_center"] = StatePointToJson(s.has_body_center ? s.body_center : zero);
  out["has_body_center"] = s.has_body_center;
  out["body_box_origin"] = StatePointToJson(s.body_box_origin);
  out["body_base"] = StatePointToJson(s.has_model_origin ? s.model_origin : zero);
  out["base_pivot"] = StatePointToJson(s.base_pivot);
  // A lens built from the procedural casing (its preset, or a body preset alone) has no anchor.
  const bool box_origin = s.has_lens_offset && !s.procedural_build_lens;
  // The anchor is the offset seen from the other end: an offset of 10 cm along x gives -0.1 here
  // and 0.1 in mesh_shift.
  out["box_origin"] = StatePointToJson(box_origin ? -s.lens_offset : zero);
  out["has_box_origin"] = box_origin;
  out["mesh_shift"] = StatePointToJson(s.has_lens_offset ? s.lens_offset : zero);
  // The default points along -Z in the state, which becomes (0, 0, 1) in the JSON once the third
  // sign is turned.
  out["proj_dir"] = StateDirectionToJson(s.has_projection_direction ? s.projection_direction : cinema::Vector{0, 0, -1});
  out["has_body_mesh"] = s.has_body_mesh;
  out["has_body_base"] = s.has_model_origin;
  out["fallback_body"] = !s.has_body_mesh;
  out["has_lens_mesh"] = s.has_lens_mesh;
  out["has_lens_geometry"] = s.has_lens_extent;
  out["has_mesh_shift"] = s.has_lens_offset;
  out["has_proj_dir"] = s.has_projection_direction;
  out["has_procedural_body"] = s.procedural_body;
  out["has_procedural_lens"] = s.procedural_lens;
  out["fallback_lens"] = s.has_fallback_lens;
  out["lens_diameter"] = s.has_lens_extent ? s.lens_diameter / kCmPerM : 0.0;
  out["lens_protrusion"] = s.has_lens_extent ? s.lens_length / kCmPerM : 0.0;
  out["procedural"] = {{"build_body", s.procedural_body},
                       {"build_lens", s.procedural_build_lens},
                       {"mount", StatePointToJson(s.procedural_mount)}};
  // These two keys appear only with a fallback lens, because the record has no meaning without
  // one; fallback_lens above tells a reader whether to expect them.
  if (s.has_fallback_lens) {
    out["fallback_lens_params"] = LensOfRecord(s.fallback_lens);
    out["fallback_lens_frame"] = FallbackLensFrameToJson(s.fallback_lens);
  }
  return out;
}

}  // namespace

json DispatchGeneratorLotL6(const std::string& function, const json& input) {
  if (function == "ResolveProceduralDbCasing") return ResolveProceduralDbCasingCase(input);
  if (function == "ResolveDbModelPlacement") return ResolveDbModelPlacementCase(input);
  throw std::runtime_error("unknown function: " + function);
}

// Converts the five body lengths from centimetres to metres. The mount position in the record is
// what the JSON calls the lens offset.
json BodyOfRecord(const LensRecord& r) {
  return {{"width", r.body_width / kCmPerM},
          {"height", r.body_height / kCmPerM},
          {"depth", r.body_depth / kCmPerM},
          {"lens_offset_x", r.mount_x / kCmPerM},
          {"lens_offset_y", r.mount_y / kCmPerM}};
}

// The type is a code and the rotation an angle in degrees, so only the four lengths are divided.
json LensOfRecord(const LensRecord& r) {
  return {{"type", r.lens_type},
          {"diameter", r.diameter / kCmPerM},
          {"l1", r.l1 / kCmPerM},
          {"l2", r.l2 / kCmPerM},
          {"l3", r.l3 / kCmPerM},
          {"rotation_deg", r.rotation}};
}

}  // namespace talvo
