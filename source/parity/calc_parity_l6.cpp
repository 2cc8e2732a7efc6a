/*
 * Answers parity cases on lens, frame, gate and projector casing geometry. Mesh cases put a
 * generator in a scratch document, write its parameters, run the passes and then read the polygon
 * cache, an order the code depends on. Pose cases skip the document and work from a LensRecord
 * filled from JSON. Input metres become host centimetres, and results go back to metres with z
 * negated. ProbeMesh reports counts and bounds, and lists single vertices, faces or uvs only where
 * the case's "_probe" member asks for them.
 */
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cinema/document.h"
#include "cinema/object.h"
#include "core/host_units.h"
#include "core/plugin_ids.h"
#include "parity/calc_parity_lots.h"
#include "parity/parity_json.h"
#include "parity/probes/projector_probe_lots.h"
#include "projector/builders/model_placement.h"
#include "projector/builders/projector_builders.h"
#include "projector/projector_params.h"

namespace talvo {

using nlohmann::json;

namespace {

// Converts centimetres to metres and flips z: (100, 200, 300) becomes [1, 2, -3].
json PointToLotJson(const cinema::Vector& p) { return json::array({p.x / kCmPerM, p.y / kCmPerM, -p.z / kCmPerM}); }
// A direction has no length unit, so only the z flip applies.
json DirectionToLotJson(const cinema::Vector& d) { return json::array({d.x, d.y, -d.z}); }

// A number of the object under the key, else the default; never raises.
double JsonNumberOr(const json& object, const char* key, double fallback) {
  if (!object.is_object()) return fallback;
  const auto it = object.find(key);
  // A member that is present but not a number, such as null or a string, counts as absent.
  return it != object.end() && it->is_number() ? it->get<double>() : fallback;
}

// The member as a 32-bit integer (refused outside that range), or the fallback when absent.
int32_t Int32Or(const json& object, const char* key, int32_t fallback) {
  // Unlike JsonNumberOr, a member that is present always goes to Int32Member, so the fallback
  // covers only a missing key or a non-object.
  return object.is_object() && object.contains(key) ? common_drave::Int32Member(object, key) : fallback;
}

// Fills a record in centimetres from input in metres, so the default width of 0.8 is stored as 80.
// The rotation stays in degrees. Nothing is clamped here; a caller that wants limits applied calls
// ValidateCm on the result.
LensRecord ReadLensRecord(const json& body, const json& lens) {
  LensRecord r;
  r.body_width = JsonNumberOr(body, "width", 0.8) * kCmPerM;
  r.body_height = JsonNumberOr(body, "height", 0.4) * kCmPerM;
  r.body_depth = JsonNumberOr(body, "depth", 1.1) * kCmPerM;
  r.mount_x = JsonNumberOr(body, "lens_offset_x", 0) * kCmPerM;
  r.mount_y = JsonNumberOr(body, "lens_offset_y", 0) * kCmPerM;
  r.lens_type = Int32Or(lens, "type", 0);
  r.diameter = JsonNumberOr(lens, "diameter", 0.1) * kCmPerM;
  r.l1 = JsonNumberOr(lens, "l1", 0.05) * kCmPerM;
  r.l2 = JsonNumberOr(lens, "l2", 0.2) * kCmPerM;
  r.l3 = JsonNumberOr(lens, "l3", 0.15) * kCmPerM;
  r.rotation = JsonNumberOr(lens, "rotation_deg", 0);
  return r;
}

// Writes the pose in metres and then adds the placement of a lens child built from the same record
// and pose. The lens_origin and lens_axis keys are absent when no child could be made.
json LensExitPoseToJson(const LensRecord& record, const LensPose& pose) {
  json out(json::value_t::object);
  out["cx"] = pose.mount_x / kCmPerM;
  out["cy"] = pose.mount_y / kCmPerM;
  out["roll_rad"] = pose.roll;
  out["l1_eff"] = pose.l1_effective / kCmPerM;
  out["lens_exit"] = PointToLotJson(pose.exit_point);
  out["proj_dir"] = DirectionToLotJson(pose.exit_direction);
  if (cinema::BaseObject* lens = MakeLensGeneratorChild(record, pose, cinema::Vector())) {
    const cinema::Matrix m = lens->GetMl();
    out["lens_origin"] = PointToLotJson(m.off);
    out["lens_axis_x"] = DirectionToLotJson(m.v1);
    out["lens_axis_y"] = DirectionToLotJson(m.v2);
    // The axis is negated before DirectionToLotJson flips z, so an unrotated lens with v3 = (0, 0,
    // 1) reports [0, 0, 1] and not [0, 0, -1].
    out["lens_axis_z"] = DirectionToLotJson(-m.v3);
    // This lens was never put into a document, so it has to be freed here, after its matrix has
    // been copied.
    cinema::BaseObject::Free(lens);
  }
  return out;
}

// A scratch document of one case, freed with everything in it when the case ends.
class ScratchDocument {
 public:
  ScratchDocument() : doc_(cinema::BaseDocument::Alloc()) {
    if (!doc_) throw std::runtime_error("cannot allocate a document");
  }
  ~ScratchDocument() { cinema::BaseDocument::Free(doc_); }
  // The destructor frees doc_, so a copy would free the same document twice.
  ScratchDocument(const ScratchDocument&) = delete;
  ScratchDocument& operator=(const ScratchDocument&) = delete;

  // The document owns the inserted object, so callers must not free it or use the pointer after
  // the ScratchDocument is gone. The refusal text becomes the exception message.
  cinema::BaseObject* Insert(int32_t type, const char* refusal) {
    cinema::BaseObject* op = cinema::BaseObject::Alloc(type);
    if (!op) throw std::runtime_error(refusal);
    doc_->InsertObject(op, nullptr, nullptr);
    return op;
  }
  void Execute(int times) {
    for (int i = 0; i < times; ++i) doc_->ExecutePasses(true, true, true, 0);
  }

 private:
  cinema::BaseDocument* doc_;
};

// Returns null for a null object, for a missing cache and for a cache that is not itself a polygon
// object; nested caches are not searched. The object still owns the result.
cinema::PolygonObject* PolygonCache(const cinema::BaseObject* op) {
  cinema::BaseObject* cache = op ? op->GetCache() : nullptr;
  return cache && cache->GetType() == cinema::kObjectPolygon ? static_cast<cinema::PolygonObject*>(cache) : nullptr;
}

const cinema::SelectionTag* FindPolygonSelectionTag(const cinema::BaseObject* op, const std::string& name) {
  for (cinema::BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext())
    if (tag->GetType() == cinema::kTagPolygonSelection && tag->GetName().GetUtf8() == name)
      return static_cast<const cinema::SelectionTag*>(tag);
  return nullptr;
}

// Checks that the selected faces form one block at the end of the mesh and returns where it
// starts. With six faces, selecting 4 and 5 gives 4, while selecting 2 and 3 gives -2 as soon as
// face 4 is found unselected. A missing tag or an empty selection gives -1.
int32_t FirstFaceOfSelection(const cinema::BaseObject* op, const std::string& name, int32_t count) {
  const cinema::SelectionTag* tag = FindPolygonSelectionTag(op, name);
  if (!tag) return -1;
  int32_t first = -1;
  for (int32_t i = 0; i < count; ++i) {
    const bool selected = tag->GetBaseSelect()->IsSelected(i);
    if (selected && first < 0) first = i;
    if (!selected && first >= 0) return -2;
  }
  return first;
}

// The stored angle is in radians and is returned in degrees; -1 means the object has no phong tag,
// which keeps it apart from a true angle of 0.
double SmoothAngleDegrees(const cinema::BaseObject* op) {
  const cinema::BaseTag* phong = op->GetTag(cinema::kTagPhong);
  return phong ? phong->GetDataInstance()->GetFloat(1002) * 180.0 / M_PI : -1.0;
}

// Looks at direct children only and returns the first match, or null when there is none.
cinema::BaseObject* FindChildByName(const cinema::BaseObject* op, const std::string& name) {
  for (cinema::BaseObject* child = op->GetDown(); child; child = child->GetNext())
    if (child->GetName().GetUtf8() == name) return child;
  return nullptr;
}

// Applies the matrix in centimetres first, then converts to metres and flips z. Under the unit
// matrix (100, 50, 200) comes out as (1, 0.5, -2).
json MappedPoint(const cinema::Matrix& m, const cinema::Vector& p) {
  const cinema::Vector q = m.off + p.x * m.v1 + p.y * m.v2 + p.z * m.v3;
  return common_drave::DravePointToJson({q.x * 0.01, q.y * 0.01, q.z * -0.01});
}

// ProbeMesh uses the result to index raw point and polygon arrays, so a negative index or one
// equal to the limit has to be refused here.
int32_t ProbeIndex(const json& element, int32_t limit, const char* refusal) {
  const int32_t i = common_drave::Int32FromJson(element, "index");
  if (i < 0 || i >= limit) throw std::runtime_error(refusal);
  return i;
}

// Describes a mesh as seen through the matrix m. Counts are always given; the vertices, faces and
// uvs lists appear only when the selection names them, and an index out of range throws.
json ProbeMesh(const cinema::PolygonObject* op, const json& selection, const cinema::Matrix& m) {
  const int32_t n = op->GetPointCount();
  const int32_t f = op->GetPolygonCount();
  const cinema::Vector* points = op->GetPointR();
  const cinema::CPolygon* polygons = op->GetPolygonR();
  json out(json::value_t::object);
  out["vertex_count"] = n;
  out["face_count"] = f;
  // Without points the limits would stay at plus and minus infinity, which JSON cannot hold, so an
  // empty mesh gets no bounds.
  if (n > 0) {
    std::vector<double> lo(3, INFINITY), hi(3, -INFINITY);
    for (int32_t i = 0; i < n; ++i) {
      const json q = MappedPoint(m, points[i]);
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], q[k].get<double>());
        hi[k] = std::max(hi[k], q[k].get<double>());
      }
    }
    out["bounds"] = json::array({lo, hi});
  }
  const bool has_selection = selection.is_object();
  if (has_selection && selection.contains("vertices")) {
    json list = json::array();
    for (const json& e : selection.at("vertices")) {
      const int32_t i = ProbeIndex(e, n, "probe vertex out of range");
      list.push_back(json::array({i, MappedPoint(m, points[i])}));
    }
    out["vertices"] = std::move(list);
  }
  if (has_selection && selection.contains("faces")) {
    json list = json::array();
    for (const json& e : selection.at("faces")) {
      const int32_t i = ProbeIndex(e, f, "probe face out of range");
      const cinema::CPolygon& p = polygons[i];
      // The z flip mirrors the mesh, so the corner order is reversed to keep faces pointing the
      // same way. A quad 0, 1, 2, 3 becomes [0, 3, 2, 1]. A triangle is stored with c equal to d,
      // so 0, 1, 2, 2 becomes [0, 2, 1, -1], where -1 marks the unused corner.
      list.push_back(json::array({i, p.c == p.d ? json::array({p.a, p.c, p.b, -1}) : json::array({p.a, p.d, p.c, p.b})}));
    }
    out["faces"] = std::move(list);
  }
  const auto* uvw = static_cast<const cinema::UVWTag*>(op->GetTag(cinema::kTagUvw));
  if (uvw) {
    out["uv_count"] = n;
    // Host uvs are stored per polygon corner, but the answer wants one per vertex. Where polygons
    // share a vertex, the last one visited wins; a vertex that no visited polygon uses keeps (0,
    // 0).
    std::vector<std::pair<double, double>> table(static_cast<size_t>(n), {0.0, 0.0});
    for (int32_t j = 0; j < f && j < uvw->GetDataCount(); ++j) {
      const cinema::UVWStruct c = uvw->GetSlow(j);
      const cinema::CPolygon& p = polygons[j];
      const std::pair<int32_t, cinema::Vector> corners[] = {{p.a, c.a}, {p.b, c.b}, {p.c, c.c}, {p.d, c.d}};
      for (const auto& [index, uv] : corners)
        if (index >= 0 && index < n) table[index] = {uv.x, uv.y};
    }
    if (has_selection && selection.contains("uvs")) {
      json list = json::array();
      for (const json& e : selection.at("uvs")) {
        const int32_t i = ProbeIndex(e, n, "probe uv out of range");
        list.push_back(json::array({i, json::array({table[i].first, table[i].second})}));
      }
      out["uvs"] = std::move(list);
    }
  } else if (has_selection && selection.contains("uvs")) {
    // A mesh without a uv tag answers a uv request with an empty list and leaves out uv_count.
    out["uvs"] = json::array();
  }
  return out;
}

// A missing probe member yields an empty object, which makes ProbeMesh skip the optional lists.
json ProbeSelection(const json& in, const char* member) {
  const json probe = in.value("_probe", json::object());
  return probe.value(member, json::object());
}

// Passed to ProbeMesh when a single mesh is to be reported in its own coordinates, with no
// placement applied.
const cinema::Matrix kUnit;

// Gives JSON null when the generator leaves no polygon cache. The lens type is required, while the
// sizes and segment counts fall back to defaults.
json BuildProceduralLensMesh(const json& in) {
  ScratchDocument doc;
  cinema::BaseObject* op = doc.Insert(kLensGeneratorId, "no Lens Generator");
  const int32_t bend_segments = Int32Or(in, "bend_segments", 1);
  const int32_t segments = Int32Or(in, "segments", 24);
  const json& lens = in.at("lens");
  cinema::BaseContainer* bc = op->GetDataInstance();
  bc->SetInt32(1000, common_drave::Int32Member(lens, "type"));
  bc->SetFloat(1001, JsonNumberOr(lens, "diameter", 0.1) * kCmPerM);
  bc->SetFloat(1002, JsonNumberOr(lens, "l1", 0.05) * kCmPerM);
  bc->SetFloat(1003, JsonNumberOr(lens, "l2", 0.2) * kCmPerM);
  bc->SetFloat(1004, JsonNumberOr(lens, "l3", 0.15) * kCmPerM);
  bc->SetInt32(1005, segments);
  bc->SetInt32(1006, bend_segments);
  // The passes must run after the parameters are set, because the cache read next is built from
  // them.
  doc.Execute(2);
  const cinema::PolygonObject* cache = PolygonCache(op);
  if (!cache) return nullptr;
  return {{"glass_first_face", FirstFaceOfSelection(cache, "Glass", cache->GetPolygonCount())},
          {"smooth_angle_deg", SmoothAngleDegrees(cache)},
          {"geometry", ProbeMesh(cache, ProbeSelection(in, "geometry"), kUnit)}};
}

// Sizes missing from the case are written as 0, replacing the defaults a new frame object carries.
// As with the lens, no polygon cache gives JSON null.
json BuildTubeFrameMesh(const json& in) {
  ScratchDocument doc;
  cinema::BaseObject* op = doc.Insert(kFrameId, "no Frame");
  cinema::BaseContainer* bc = op->GetDataInstance();
  bc->SetFloat(2000, JsonNumberOr(in, "width", 0) * kCmPerM);
  bc->SetFloat(2001, JsonNumberOr(in, "height", 0) * kCmPerM);
  bc->SetFloat(2002, JsonNumberOr(in, "depth", 0) * kCmPerM);
  bc->SetFloat(2003, JsonNumberOr(in, "thickness", 0) * kCmPerM);
  doc.Execute(2);
  const cinema::PolygonObject* cache = PolygonCache(op);
  if (!cache) return nullptr;
  return {{"smooth_angle_deg", SmoothAngleDegrees(cache)},
          {"geometry", ProbeMesh(cache, ProbeSelection(in, "geometry"), kUnit)}};
}

// Differs from the lens and frame builders when there is no polygon cache: it answers with
// slide_face -1 and zero counts instead of null.
json BuildProjectionGate(const json& in) {
  const json& params = in.at("params");
  ScratchDocument doc;
  cinema::BaseObject* op = doc.Insert(kOpenBoxId, "no OpenBox");
  cinema::BaseContainer* bc = op->GetDataInstance();
  bc->SetFloat(2000, JsonNumberOr(params, "width", 1.0) * kCmPerM);
  bc->SetFloat(2001, JsonNumberOr(params, "height", 1.0) * kCmPerM);
  bc->SetFloat(2002, JsonNumberOr(params, "depth", 1.0) * kCmPerM);
  bc->SetFloat(2003, JsonNumberOr(params, "offset_right", 0) * kCmPerM);
  bc->SetFloat(2004, JsonNumberOr(params, "offset_up", 0) * kCmPerM);
  bc->SetBool(2005, params.value("show_slide", true));
  const bool collar = params.value("collar", false);
  for (int i = 0; i < 4; ++i) {
    cinema::Vector corner;
    if (collar) {
      const common_drave::Vector3D p = common_drave::DravePointFromJson(params.at("cone_corners").at(i));
      // Reorders the axes and scales to centimetres: a corner (1, 2, 3) becomes (-300, 100, 200).
      // Without a collar, cone_corners is not read and four default corners are written; with one,
      // it needs at least four entries.
      corner = {-kCmPerM * p.z, kCmPerM * p.x, kCmPerM * p.y};
    }
    bc->SetVector(2010 + i, corner);
  }
  bc->SetFloat(2014, JsonNumberOr(params, "collar_scale", 1.0));
  doc.Execute(2);
  const cinema::PolygonObject* cache = PolygonCache(op);
  if (!cache) return {{"slide_face", -1}, {"geometry", {{"vertex_count", 0}, {"face_count", 0}}}};
  int32_t slide = -1;
  if (const cinema::SelectionTag* tag = FindPolygonSelectionTag(cache, "diapo"))
    for (int32_t i = 0; i < cache->GetPolygonCount(); ++i)
      if (tag->GetBaseSelect()->IsSelected(i)) slide = i;
  return {{"slide_face", slide}, {"geometry", ProbeMesh(cache, ProbeSelection(in, "geometry"), kUnit)}};
}

// Builds a projector with the case's casing and lens. One pass runs before the parameters are
// written, so the case's values land on top of whatever that pass sets. The returned object
// belongs to doc and must not outlive it.
cinema::BaseObject* MakeCustomCasingProjector(ScratchDocument& doc, const json& body, const json& lens) {
  cinema::BaseObject* op = doc.Insert(kProjectorGeneratorId, "no projector generator");
  doc.Execute(1);
  cinema::BaseContainer* bc = op->GetDataInstance();
  bc->SetInt32(kProjSource, 1);
  bc->SetFloat(kProjBodyWidth, JsonNumberOr(body, "width", 0.8) * kCmPerM);
  bc->SetFloat(kProjBodyHeight, JsonNumberOr(body, "height", 0.4) * kCmPerM);
  bc->SetFloat(kProjBodyDepth, JsonNumberOr(body, "depth", 1.1) * kCmPerM);
  bc->SetFloat(5204, JsonNumberOr(body, "lens_offset_x", 0) * kCmPerM);
  bc->SetFloat(5205, JsonNumberOr(body, "lens_offset_y", 0) * kCmPerM);
  bc->SetInt32(5201, Int32Or(lens, "type", 0));
  bc->SetFloat(5202, JsonNumberOr(lens, "diameter", 0.1) * kCmPerM);
  bc->SetFloat(5203, JsonNumberOr(lens, "l1", 0.05) * kCmPerM);
  bc->SetFloat(5211, JsonNumberOr(lens, "l2", 0.2) * kCmPerM);
  bc->SetFloat(5212, JsonNumberOr(lens, "l3", 0.15) * kCmPerM);
  bc->SetFloat(5213, JsonNumberOr(lens, "rotation_deg", 0));
  // The values went straight into the container, so the object is marked as changed before the
  // passes that rebuild it.
  op->SetDirty(4);
  doc.Execute(3);
  return op;
}

// Reads the parameters back from the projector after its passes, so the answer shows the values
// the generator left in its container. SanitizeProceduralCasing instead calls ValidateCm on a
// record without building an object.
json ClampCustomCasingParameters(const json& in) {
  const json& body = in.at("body");
  const json& lens = in.at("lens");
  ScratchDocument doc;
  const cinema::BaseContainer* bc = MakeCustomCasingProjector(doc, body, lens)->GetDataInstance();
  LensRecord r;
  r.body_width = bc->GetFloat(kProjBodyWidth);
  r.body_height = bc->GetFloat(kProjBodyHeight);
  r.body_depth = bc->GetFloat(kProjBodyDepth);
  r.mount_x = bc->GetFloat(5204);
  r.mount_y = bc->GetFloat(5205);
  r.lens_type = bc->GetInt32(5201);
  r.diameter = bc->GetFloat(5202);
  r.l1 = bc->GetFloat(5203);
  r.l2 = bc->GetFloat(5211);
  r.l3 = bc->GetFloat(5212);
  r.rotation = bc->GetFloat(5213);
  return {{"body", BodyOfRecord(r)}, {"lens", LensOfRecord(r)}};
}

// Combines two sources: the pose comes from a record read directly from the case, and the meshes
// come from the cache of a projector built from the same input. A missing projector cache throws,
// while a missing body or lens mesh only leaves out its key.
json BuildProceduralAssembly(const json& in) {
  const json& lens_in = in.at("lens");
  const json& body_in = in.at("body");
  ScratchDocument doc;
  const cinema::BaseObject* op = MakeCustomCasingProjector(doc, body_in, lens_in);
  const LensRecord record = ReadLensRecord(body_in, lens_in);
  const LensPose pose = ResolveModelPlacementCm(record);
  const cinema::BaseObject* cache = op->GetCache();
  if (!cache) throw std::runtime_error("no cache");
  cinema::Matrix e;
  // Shifts the cached meshes by the exit point, the exact opposite of the mesh_shift reported
  // below. Both have to change together.
  e.off = pose.exit_point;
  json out(json::value_t::object);
  out["proj_dir"] = DirectionToLotJson(pose.exit_direction);
  out["mesh_shift"] = PointToLotJson(-pose.exit_point);
  out["frame"] = LensExitPoseToJson(record, pose);
  const cinema::BaseObject* body = FindChildByName(cache, "Body (Custom)");
  if (body && body->GetType() == cinema::kObjectPolygon)
    out["body"] = ProbeMesh(static_cast<const cinema::PolygonObject*>(body), ProbeSelection(in, "body"), e * body->GetMl());
  const cinema::BaseObject* lens = FindChildByName(cache, "Lens");
  // The lens child is a generator in its own right, so its polygons sit one cache level deeper
  // than the body's.
  const cinema::BaseObject* glass = lens ? lens->GetCache() : nullptr;
  if (glass && glass->GetType() == cinema::kObjectPolygon) {
    const auto* mesh = static_cast<const cinema::PolygonObject*>(glass);
    out["lens"] = {{"exit_point", PointToLotJson(pose.exit_point)},
                   {"exit_dir", DirectionToLotJson(pose.exit_direction)},
                   {"glass_first_face", FirstFaceOfSelection(mesh, "Glass", mesh->GetPolygonCount())},
                   {"geometry", ProbeMesh(mesh, ProbeSelection(in, "lens"), e * lens->GetMl() * glass->GetMl())}};
  }
  return out;
}

}  // namespace

json LotL6Handler(const std::string& function, const json& input) {
  if (function == "BuildProceduralLensMesh") return BuildProceduralLensMesh(input);
  if (function == "BuildTubeFrameMesh") return BuildTubeFrameMesh(input);
  if (function == "BuildProjectionGate") return BuildProjectionGate(input);
  if (function == "SanitizeProceduralCasing") {
    const json& lens = input.at("lens");
    const json& body = input.at("body");
    LensRecord record = ReadLensRecord(body, lens);
    // The record is not const here because this case reports it as it stands after ValidateCm.
    record.ValidateCm();
    return {{"body", BodyOfRecord(record)}, {"lens", LensOfRecord(record)}};
  }
  if (function == "ResolveProceduralCasingFrame") {
    const json& lens = input.at("lens");
    const json& body = input.at("body");
    const LensRecord record = ReadLensRecord(body, lens);
    // The record is passed on as read, with no ValidateCm call in this branch.
    return LensExitPoseToJson(record, ResolveModelPlacementCm(record));
  }
  if (function == "ClampCustomCasingParameters") return ClampCustomCasingParameters(input);
  if (function == "BuildProceduralAssembly") return BuildProceduralAssembly(input);
  if (function == "ResolveProceduralDbCasing" || function == "ResolveDbModelPlacement")
    return DispatchGeneratorLotL6(function, input);
  throw std::runtime_error("unknown or Blender-only function: " + function);
}

}  // namespace talvo
