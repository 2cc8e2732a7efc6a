/*
 * Turns the settings container of a projector object, together with rows and meshes of the shared
 * projector database, into a ProjectorState in host units: centimetres with the third axis
 * mirrored. A full load finds the projector row, then the material plan and lens relation, then
 * the meshes and accessories, since later steps use ids settled by earlier ones; a lighter summary
 * path fills figures without meshes. The state then feeds the input records of the optics,
 * stacking and shift solvers, whose metre results are scaled back to centimetres. The relation
 * override is the one piece of mutable state kept outside the callers' objects.
 */
#include "projector/projector_state.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/host_units.h"
#include "core/info_sheet_data.h"
#include "core/plugin_ids.h"
#include "database/shared_database.h"
#include "geometry/db_model_placement.h"
#include "lenses/projector_lenses.h"
#include "optics/display_colours.h"
#include "optics/shift/image_circle_limits.h"
#include "optics/shift/image_circle_outline.h"
#include "optics/shift/stack_layout.h"
#include "optics/lens/throw_rules.h"
#include "projector/builders/model_placement.h"
#include "projector/projector_prefs.h"
#include "projector/projector_texts.h"
#include "projectordatabase/frame_accessory_choices.h"
#include "projectordatabase/material_resolution.h"

namespace talvo {

using namespace cinema;
using common_drave::Mesh3D;
using common_drave::ProjectorDatabase;
using common_drave::Vector3D;

namespace {

// A library point in centimetres with the host's third axis.
Vector HostPointCm(const Vector3D& p) { return {p.x * kCmPerM, p.y * kCmPerM, -p.z * kCmPerM}; }
// Mirrored like a point but left unscaled, so a unit vector keeps its length.
Vector HostDirection(const Vector3D& d) { return {d.x, d.y, -d.z}; }

// The default handed to the chassis colour lookup, for a container that holds no colour.
const Vector kWhite{1, 1, 1};

// The accessory parameter is encoded like a frame choice, so the same decoder applies. A result of
// 0 or less is treated as no accessory by ResolveProjectorAccessories.
int32_t AccessoryChoiceId(const BaseContainer& bc) {
  return common_drave::FrameIdFromFrameChoice(bc.GetInt32(kProjAccessoryChoice));
}

// The lumens a row publishes: ISO, else ANSI, else 0.
double RowLumens(const common_drave::ProjectorRow& row) {
  // The tests are for more than zero, so a negative figure counts as missing too.
  if (row.LumensNormalISO > 0) return row.LumensNormalISO;
  if (row.LumensNormalANSI > 0) return row.LumensNormalANSI;
  return 0;
}

// Shared by the full load and the summary, so both publish the same figures for a row. Nothing is
// scaled here: the stack height later goes to the stack solver as metres.
void CopyRowSummary(const common_drave::ProjectorRow& row, ProjectorState* state) {
  state->lumens = RowLumens(row);
  state->stack_max_without_frame = row.StackMaxWNF;
  state->stack_height_without_frame = row.StackHeightWNF;
  state->weight = row.Weight;
  state->power = row.PowerNormal220;
}

// The commercial window (sorted, the lower end at least 0.01), the losses and the image circle.
void CopyRelationOptics(const common_drave::RelationRow& rel, ProjectorState* state) {
  // A row with 2.0 and 1.5 gives the window 1.5 to 2.0, and a row with two zeros gives 0.01 to
  // 0.01. The outer max on the upper end keeps it from falling below the raised lower end.
  state->throw_ratio_min = std::max(std::min(rel.CommercialRatioMin, rel.CommercialRatioMax), 0.01);
  state->throw_ratio_max = std::max(std::max(rel.CommercialRatioMin, rel.CommercialRatioMax), state->throw_ratio_min);
  state->loss_wide = rel.LuminosityLossW;
  state->loss_tele = rel.LuminosityLossT;
}

// An outline beyond what the shift searches take is cut down to an inner one, which still
// limits the shift.
void AppendImageCircle(const common_drave::RelationRow& rel, ProjectorState* state) {
  const auto& points = rel.ImageCirclePoints;
  if (points.size() <= common_drave::kMaxImageCirclePoints) {
    // Points are added to what the outline already holds, so the state must come in with an empty
    // image_circle; a second load into the same state would join two outlines.
    state->image_circle.insert(state->image_circle.end(), points.begin(), points.end());
    return;
  }
  std::vector<common_drave::Point2D> outline;
  outline.reserve(points.size());
  for (const auto& [x, y] : points) outline.push_back({x, y});
  for (const common_drave::Point2D& q : common_drave::InnerOutlineWithin(outline, common_drave::kMaxImageCirclePoints)) {
    state->image_circle.emplace_back(q.x, q.y);
  }
}

// An empty name or a model without geometry leaves the output mesh as it was.
void MeshOfModel(const ProjectorDatabase& db, const std::string& name, HostMesh* out) {
  if (const Mesh3D* mesh = name.empty() ? nullptr : db.GetModel3DGeometry(name)) MeshToHostArrays(*mesh, out, kCmPerM);
}

ProjectorAccessory CopyAccessoryWithMeshes(const ProjectorDatabase& db, const common_drave::CompatAccessory& entry,
                                           bool with_meshes) {
  ProjectorAccessory a;
  a.id = entry.IdAccessory;
  a.name = entry.Name;
  a.conflict = entry.ConflictType;
  a.material_id = entry.IdPbrMaterial;
  // Tells that the database has geometry, not that it was copied: without with_meshes the flag can
  // be true while the mesh stays empty.
  a.has_mesh = entry.HasGeometry;
  if (with_meshes && a.has_mesh) MeshOfModel(db, entry.Model3DName, &a.mesh);
  return a;
}

// The rig in metres.
common_drave::StackGeometry RigGeometry(const ProjectorFrameConfig& config) {
  // Filled by position, so the order must match the fields of StackGeometry. The two spacings are
  // the values that need converting; the rest are a switch and counts.
  return {config.enabled, config.first_count, config.second_count, config.first_spacing / kCmPerM,
          config.second_spacing / kCmPerM};
}

// The probes' relation list, one per thread and honoured only on the thread that installed it,
// so that evaluation, drawing and cache threads keep reading the database while a probe runs,
// and probes on several threads keep their own lists.
thread_local std::optional<std::vector<common_drave::RelationRow>> t_relations_override;

// The given state, or (database projector) a freshly loaded one kept in `fresh`, or none.
const ProjectorState* StateOrLoaded(const BaseContainer* bc, const ProjectorState* state, ProjectorState* fresh) {
  // The result may point into `fresh`, which must therefore outlive its use. A failed load still
  // returns `fresh`, not null, so readers have to test `loaded` as well. A custom projector
  // without a given state gets null.
  if (state || !bc || bc->GetInt32(kProjSource) != 0) return state;
  LoadProjectorState(bc, fresh);
  return fresh;
}

}  // namespace

// Copies the placement solved in metres into the records the host side draws from. Lengths are
// scaled, while the lens type and the angles pass unchanged: rotation is in degrees but roll in
// radians. Points and directions also get the mirrored third axis, which plain sizes and mount
// offsets do not.
void ProjectorState::StorePlacementCm(ProjectorState& state, const common_drave::ProceduralDbCasing& casing) {
  LensRecord& m = state.procedural_model;
  m.body_width = casing.body.width * kCmPerM;
  m.body_height = casing.body.height * kCmPerM;
  m.body_depth = casing.body.depth * kCmPerM;
  m.mount_x = casing.body.lens_offset_x * kCmPerM;
  m.mount_y = casing.body.lens_offset_y * kCmPerM;
  m.lens_type = casing.lens.type;
  m.diameter = casing.lens.diameter * kCmPerM;
  m.l1 = casing.lens.l1 * kCmPerM;
  m.l2 = casing.lens.l2 * kCmPerM;
  m.l3 = casing.lens.l3 * kCmPerM;
  m.rotation = casing.lens.rotation_deg;
  LensPose& pose = state.procedural_model_pose;
  pose.mount_x = casing.frame.mount_x * kCmPerM;
  pose.mount_y = casing.frame.mount_y * kCmPerM;
  pose.roll = casing.frame.roll_rad;
  pose.l1_effective = casing.frame.l1_eff * kCmPerM;
  pose.exit_point = HostPointCm(casing.frame.lens_exit);
  pose.exit_direction = HostDirection(casing.frame.exit_dir);
  state.procedural_pose = true;
  state.procedural_build_lens = casing.build_lens;
  state.procedural_mount = HostPointCm(casing.mount);
}

// Replaces the content of the output arrays, so one HostMesh can be reused. Polygons become a flat
// list with four indices per face, in the order of the source faces; `scale` converts the
// library's unit to the caller's.
void MeshToHostArrays(const Mesh3D& mesh, HostMesh* out, double scale) {
  if (!out) return;
  out->points.clear();
  out->polygons.clear();
  out->uvs.clear();
  out->points.reserve(mesh.vertices.size());
  for (const Vector3D& v : mesh.vertices) out->points.push_back({scale * v.x, scale * v.y, -scale * v.z});
  // Texture coordinates are matched to points by index. If the counts differ no such match exists,
  // and the uvs stay empty.
  if (mesh.uvs.size() == mesh.vertices.size()) {
    out->uvs.reserve(mesh.uvs.size());
    for (const auto& [u, v] : mesh.uvs) out->uvs.push_back({u, v, 0});
  }
  out->polygons.reserve(mesh.polygons.size() * 4);
  for (const auto& [a, b, c, d] : mesh.polygons) {
    // The mirrored third axis turns the winding.
    if (d < 0) {
      // A negative fourth index marks a triangle in the library; the host marks one by repeating
      // the third index. So 0, 1, 2, -1 becomes 0, 2, 1, 1.
      out->polygons.insert(out->polygons.end(), {a, c, b, b});
    } else {
      // The first corner stays and the others run backwards: 0, 1, 2, 3 becomes 0, 3, 2, 1.
      // Without this the faces would point inwards after the mirroring.
      out->polygons.insert(out->polygons.end(), {a, d, c, b});
    }
  }
}

// Either mesh may be null; the placement solver then decides which procedural or fallback parts
// stand in. The has_ flags are rewritten on each call, but most values they guard are written just
// when the flag is true, so test the flag before reading the value.
void ComputeBodyLensGeometry(ProjectorState* state, const Mesh3D* body, const Mesh3D* lens) {
  if (!state) return;
  const common_drave::DbModelPlacement p = common_drave::ResolveDbModelPlacement(body, lens);
  state->has_body_mesh = p.has_body_mesh;
  if (p.has_body_mesh && body) MeshToHostArrays(*body, &state->body_mesh, kCmPerM);
  state->has_lens_mesh = p.has_lens_geometry;
  if (p.has_lens_geometry && lens) MeshToHostArrays(*lens, &state->lens_mesh, kCmPerM);
  state->has_body_offset = p.has_box_origin;
  if (p.has_box_origin) state->body_offset = HostPointCm(p.box_origin);
  // An extent, not a position, so the third component is scaled without being mirrored.
  state->body_size = {p.body_size.x * kCmPerM, p.body_size.y * kCmPerM, p.body_size.z * kCmPerM};
  state->has_model_origin = p.has_body_base;
  if (p.has_body_base) state->model_origin = HostPointCm(p.body_base);
  state->base_pivot = HostPointCm(p.base_pivot);
  state->procedural_body_position = HostPointCm(p.procedural.body_center);
  state->has_body_center = p.has_body_center;
  state->body_center = p.has_body_center ? HostPointCm(p.body_center) : Vector();
  state->body_box_origin = HostPointCm(p.body_box_origin);
  // The lens exit in the model's frame, where it is known: the procedural lens's on its mount,
  // the fallback lens's, or the lens model's "BoxOrigin" anchor. Every part of the model is then
  // placed so that the exit lies at the root's origin, the apex of the beam.
  bool exit_known = true;
  if (p.procedural.build_lens) {
    // The exit is relative to the mount, so the two are added in library metres before the one
    // conversion. A mount at z 0.5 and an exit at z 0.2 give a lens_exit z of -70 cm, and the
    // model_shift below becomes +70 cm.
    state->lens_exit = HostPointCm(p.procedural.mount + p.procedural.frame.lens_exit);
  } else if (p.fallback_lens) {
    state->lens_exit = HostPointCm(p.fallback_lens_frame.lens_exit);
  } else if (p.has_box_origin) {
    state->lens_exit = HostPointCm(p.box_origin);
  } else {
    exit_known = false;
  }
  // With no known exit the model stays where it is. lens_exit is not reset in that case, so it
  // says nothing then.
  state->model_shift = exit_known ? -state->lens_exit : Vector();
  state->has_lens_extent = p.has_lens_bounds;
  if (p.has_lens_bounds) {
    state->lens_diameter = p.lens_diameter * kCmPerM;
    state->lens_length = p.lens_protrusion * kCmPerM;
  }
  state->has_lens_offset = p.has_mesh_shift;
  if (p.has_mesh_shift) state->lens_offset = HostPointCm(p.mesh_shift);
  state->has_projection_direction = p.has_proj_dir;
  if (p.has_proj_dir) state->projection_direction = HostDirection(p.proj_dir);
  state->procedural_body = p.has_procedural_body;
  state->procedural_lens = p.has_procedural_lens;
  // One casing record describes body and lens together, so it is stored when either of them is
  // procedural.
  if (p.has_procedural_body || p.has_procedural_lens) ProjectorState::StorePlacementCm(*state, p.procedural);
  state->has_fallback_lens = p.fallback_lens;
  if (p.fallback_lens) {
    const common_drave::LensPreset& l = p.fallback_lens_params;
    LensRecord r;
    // The body figures of this record are constants, 80 by 40 by 110 cm with the mount at zero,
    // and not the measured size of the model, which is in body_size. The lens figures come from
    // the preset.
    r.body_width = 0.8 * kCmPerM;
    r.body_height = 0.4 * kCmPerM;
    r.body_depth = 1.1 * kCmPerM;
    r.mount_x = r.mount_y = 0;
    r.lens_type = l.type;
    r.diameter = l.diameter * kCmPerM;
    r.l1 = l.l1 * kCmPerM;
    r.l2 = l.l2 * kCmPerM;
    r.l3 = l.l3 * kCmPerM;
    r.rotation = l.rotation_deg;
    state->fallback_lens = r;
  }
}

// Asks the compatibility builder for the frame, the automatic accessories, the chosen one and the
// clashes, and copies the answer into the state. The lists and flags are cleared first so that
// nothing from an earlier choice survives. The other frame fields are not cleared and hold good
// only while frame_resolved is true.
void ResolveProjectorAccessories(const BaseContainer* bc, const ProjectorDatabase& db, int32_t model_id,
                                 int32_t lens_id, ProjectorState* state, bool with_meshes) {
  if (!bc || !state) return;
  state->frame_resolved = false;
  state->has_frame_mesh = false;
  state->accessories.clear();
  state->has_chosen_accessory = false;
  state->chosen_accessory = {};
  state->collisions.clear();

  const int32_t accessory = AccessoryChoiceId(*bc);
  std::vector<int32_t> hand_ids;
  // An empty list asks for no accessory by hand, so has_chosen_accessory stays false.
  if (accessory > 0) hand_ids.push_back(accessory);
  const common_drave::FrameAccessoryCompat compat =
      common_drave::BuildFrameAccessoryCompat(db, model_id, lens_id, GetProjectorFrameChoice(bc), hand_ids);

  const common_drave::FrameDetails& f = compat.Frame;
  if (f.Found) {
    state->frame_resolved = true;
    state->frame_id = f.IdAccessory;
    state->frame_name = f.Name;
    state->frame_type = f.IdFrameType;
    state->stack_max_table_mount = f.StackMaxTableMount;
    state->stack_max_ceiling_mount = f.StackMaxCeilingMount;
    state->frame_stack_height = f.StackHeight;
    state->frame_weight = f.Weight;
    state->frame_conflict = f.ConflictType;
    state->frame_material_id = f.IdPbrMaterial;
    // Without extents frame_size keeps its earlier value.
    if (f.HasExtents) state->frame_size = {f.SizeX * kCmPerM, f.SizeY * kCmPerM, f.SizeZ * kCmPerM};
    // Set even when meshes are not wanted, because ReadProjectorFrameConfig passes this flag to
    // the stack solver and must get the same answer from a summary as from a full load.
    state->has_frame_mesh = f.HasPolygons;
    if (with_meshes && f.HasPolygons) MeshOfModel(db, f.Model3DName, &state->frame_mesh);
  }
  for (const common_drave::CompatAccessory& a : compat.AutomaticAccessories)
    state->accessories.push_back(CopyAccessoryWithMeshes(db, a, with_meshes));
  // At most one id was asked for, so the first entry is the chosen accessory.
  if (!compat.HandAccessories.empty()) {
    state->chosen_accessory = CopyAccessoryWithMeshes(db, compat.HandAccessories.front(), with_meshes);
    state->has_chosen_accessory = true;
  }
  for (const common_drave::AccessoryClash& c : compat.Clashes)
    state->collisions.push_back({c.IdAccessory, c.IsFrame, c.Name});
}

// Fills the whole state, meshes included. It returns false before touching the state when the
// model is unset or unknown; once the row is found it succeeds, even if no lens relation exists.
// Row and mesh pointers belong to the database, which must stay alive during the call.
bool LoadProjectorStateFromDatabase(const BaseContainer* bc, ProjectorState* state, const ProjectorDatabase* db) {
  if (!bc || !state || !db) return false;
  const int32_t model = bc->GetInt32(kProjModel);
  if (model <= 0) return false;
  const common_drave::ProjectorRow* row = db->FindProjector(model);
  if (!row) return false;

  state->model_id = model;
  // The plan settles more than materials: its resolved lens id decides which relation is looked up
  // below, and can differ from the lens stored in the container.
  const common_drave::MaterialPlan plan =
      common_drave::ResolveProjectorMaterialPlan(*db, model, bc->GetInt32(kProjLens), false);
  state->body_material_id = plan.entity.material_id;
  const Vector c = bc->GetVector(kProjColour, kWhite);
  const common_drave::Colour bright = common_drave::BrightenChassisColour({c.x, c.y, c.z});
  state->body_colour = {bright.r, bright.g, bright.b};

  state->matrix_width = ClampMatrixSide(row->MatrixH);
  state->matrix_height = ClampMatrixSide(row->MatrixV);
  // Values below 1 mean no ratio and become 0, others are rounded: 0.4 gives 0 and 15.6 gives 16.
  const auto ratio = [](double v) { return v < 1 ? 0 : static_cast<int32_t>(std::lround(v)); };
  state->image_ratio_h = ratio(row->ImageRatioH);
  state->image_ratio_v = ratio(row->ImageRatioV);
  state->quad_pixel_drive = row->HasQuadPixelDrive;
  const Mesh3D* body = row->Model3DName.empty() ? nullptr : db->GetModel3DGeometry(row->Model3DName);
  CopyRowSummary(*row, state);
  // Set before the relation is looked up, so a projector without a matching lens still counts as
  // loaded. Test relation_found before relying on the throw window, losses or formulas.
  state->loaded = true;

  // The stored choice stands until a relation is found, whose own lens id then replaces it.
  // Without a relation the stored lens can still supply a mesh further down.
  state->lens_id = bc->GetInt32(kProjLens);
  const common_drave::RelationRow* rel =
      plan.resolved_lens_id >= 1 ? db->FindRelation(model, plan.resolved_lens_id) : nullptr;
  if (rel) {
    state->lens_id = rel->IdLens;
    CopyRelationOptics(*rel, state);
    state->formula_lw_sw = rel->FormulaRatioLWSW;
    state->formula_lt_sw = rel->FormulaRatioLTSW;
    state->formula_lw_l = rel->FormulaRatioLWL;
    state->formula_lt_l = rel->FormulaRatioLTL;
    state->fixed_shift_x = rel->CenterLensX;
    state->fixed_shift_y = rel->CenterLensY;
    state->relation_found = true;
    if (state->lens_id > 0) {
      AppendImageCircle(*rel, state);
      // Height over width: 1920 by 1080 gives 0.5625. An unknown side leaves the aspect alone and
      // avoids a division by zero.
      if (state->matrix_width > 0 && state->matrix_height > 0)
        state->aspect = static_cast<double>(state->matrix_height) / state->matrix_width;
    }
  }

  const Mesh3D* lens = nullptr;
  if (state->lens_id >= 1) {
    state->lens_material_id = plan.lens.material_id;
    const common_drave::LensRow* lens_row = db->FindLens(state->lens_id);
    if (lens_row && !lens_row->Model3DName.empty()) lens = db->GetModel3DGeometry(lens_row->Model3DName);
  }
  // Has to run before the zone lookups, which read the two mesh flags it sets.
  ComputeBodyLensGeometry(state, body, lens);
  if (state->has_body_mesh && body) state->body_zones = common_drave::CollectZoneFaces(plan.entity, *body);
  if (state->has_lens_mesh && lens) state->lens_zones = common_drave::CollectZoneFaces(plan.lens, *lens);
  // Comes after the relation step because it needs the final lens id: compatible frames and
  // accessories are looked up for the lens in use.
  ResolveProjectorAccessories(bc, *db, model, state->lens_id, state, true);
  return state->loaded;
}

// The local shared pointer keeps the database alive while rows and meshes are read from it. The
// source setting is not tested here; StateOrLoaded does that before calling.
bool LoadProjectorState(const BaseContainer* bc, ProjectorState* state) {
  if (!bc || bc->GetInt32(kProjModel) <= 0) return false;
  const std::shared_ptr<const ProjectorDatabase> db = GetSharedProjectorDatabase();
  return db && LoadProjectorStateFromDatabase(bc, state, db.get());
}

void ReadProjectorDbSummary(const BaseContainer* bc, ProjectorState* state) {
  // Tested before the database is requested, so a custom projector or an unset model does not
  // touch it.
  if (!bc || !state || bc->GetInt32(kProjSource) != 0 || bc->GetInt32(kProjModel) <= 0) return;
  // The temporary shared pointer lives until the end of this statement, which keeps the raw
  // pointer valid for the whole call.
  ReadProjectorDbSummary(bc, state, GetSharedProjectorDatabase().get());
}

// The light counterpart of the full load: lumens, stacking limits, throw window, image circle and
// accessories, but no meshes, materials or matrix size. If the model is not found the state is
// left alone.
void ReadProjectorDbSummary(const BaseContainer* bc, ProjectorState* state, const ProjectorDatabase* db) {
  if (!bc || !state || bc->GetInt32(kProjSource) != 0) return;
  const int32_t model = bc->GetInt32(kProjModel);
  if (model <= 0) return;
  const common_drave::ProjectorRow* row = db ? db->FindProjector(model) : nullptr;
  if (!row) return;
  state->loaded = true;
  CopyRowSummary(*row, state);
  const int32_t lens = bc->GetInt32(kProjLens);
  const common_drave::RelationRow* rel = lens > 0 ? db->FindRelation(model, lens) : nullptr;
  // Covers both an unset lens and one that has no relation with this model.
  if (!rel) rel = db->FindDefaultRelation(model);
  if (rel) {
    CopyRelationOptics(*rel, state);
    AppendImageCircle(*rel, state);
    // Taken from the row itself, since this path does not fill matrix_width and matrix_height.
    if (row->MatrixH > 0 && row->MatrixV > 0) state->aspect = static_cast<double>(row->MatrixV) / row->MatrixH;
  }
  // A default relation also decides the lens for which accessories are matched; without a relation
  // the stored lens id is used.
  ResolveProjectorAccessories(bc, *db, model, rel ? rel->IdLens : lens, state, false);
}

// The type is checked before the node data is taken as a ProjectorGenerator. Null stands for every
// kind of failure, a custom projector and a state that did not load included, so a non-null result
// is a loaded database state. The caller shares its ownership.
std::shared_ptr<const ProjectorState> GetDatabaseProjectorState(BaseObject* op) {
  if (!op || op->GetType() != kProjectorGeneratorId) return nullptr;
  auto* gen = op->GetNodeData<ProjectorGenerator>();
  const BaseContainer* bc = op->GetDataInstance();
  if (!gen || !bc || bc->GetInt32(kProjSource) != 0) return nullptr;
  std::shared_ptr<const ProjectorState> state = gen->ResolveState(bc);
  return state && state->loaded ? state : nullptr;
}

// Gathers what the throw solvers need in one record. The custom values are written first and
// overwritten when a loaded database state is at hand, so a database projector without such a
// state still gets usable numbers. `scale` multiplies the lumens and nothing else.
ProjectorOpticsInput BuildProjectorOpticsInput(const BaseContainer* bc, bool with_state, const ProjectorState* state,
                                               double scale) {
  ProjectorOpticsInput in;
  if (!bc) return in;
  in.projector_id = bc->GetInt32(kProjModel);
  in.from_database = bc->GetInt32(kProjSource) == 0;
  in.has_database_data = in.from_database && with_state && state && state->loaded;
  if (in.from_database) in.relations = LensRelationsOfModel(in.projector_id);
  // The built lens is the one the load settled on, the selected lens the one stored in the
  // container; they differ when a relation replaced the choice.
  in.built_lens_id = in.has_database_data ? state->lens_id : 0;
  in.selected_lens_id = bc->GetInt32(kProjLens);
  in.lens_locked = bc->GetBool(kProjLensLock);
  in.use_formula_range = bc->GetBool(kProjUseFormulas);
  in.matrix_columns = CustomMatrixSide(*bc, kProjCustomMatrixW);
  in.matrix_rows = CustomMatrixSide(*bc, kProjCustomMatrixH);
  in.lumens = std::max(bc->GetFloat(kProjCustomLumens) * scale, 0.0);
  // As stored: the optics sort and floor the custom window themselves.
  in.custom_ratio_min = bc->GetFloat(kProjCustomRatioMin);
  in.custom_ratio_max = bc->GetFloat(kProjCustomRatioMax);
  if (in.has_database_data) {
    in.matrix_columns = state->matrix_width;
    in.matrix_rows = state->matrix_height;
    in.lumens = scale * state->lumens;
    in.pixel_scale =
        common_drave::ProjectorPixelScale(in.from_database, state->quad_pixel_drive, bc->GetBool(kProjQuadPixel));
  }
  in.lens_loss_preference = GetProjectorPref1170();
  in.units_per_metre = kCmPerM;
  return in;
}

// An empty optional removes the override. An empty list is still an override, and then all models
// appear to have no relations on this thread until it is removed.
void SetLensRelationsOverride(std::optional<std::vector<common_drave::RelationRow>> relations) {
  t_relations_override = std::move(relations);
}

std::vector<common_drave::RelationRow> LensRelationsOfModel(int32_t model_id) {
  // Comes before the id check, so an installed list is returned for whatever model is asked for,
  // even id 0.
  if (t_relations_override) return *t_relations_override;
  if (model_id <= 0) return {};
  const std::shared_ptr<const ProjectorDatabase> db = GetSharedProjectorDatabase();
  if (!db) return {};
  std::vector<common_drave::RelationRow> relations = common_drave::RelationsOfProjector(*db, model_id);
  for (common_drave::RelationRow& r : relations) {
    // The list is a copy, so clearing the formula texts leaves the database rows intact. A full
    // load keeps the formulas of the resolved lens in the state's formula_ fields.
    r.FormulaRatioLWSW.clear();
    r.FormulaRatioLTSW.clear();
    r.FormulaRatioLWL.clear();
    r.FormulaRatioLTL.clear();
  }
  return relations;
}

// Collects the user's side of a solve from the container, next to BuildProjectorOpticsInput, which
// collects the projector's side. A null container gives a default request.
ProjectorOpticsRequest BuildProjectorOpticsRequest(const BaseContainer* bc, int32_t drag_flag) {
  ProjectorOpticsRequest r;
  if (!bc) return r;
  r.mode = ProjectorOpticsMode(*bc);
  r.target_drag = drag_flag != 0;
  r.width = bc->GetFloat(kProjImageWidth);
  // A requested width counts just in the modes that store one; otherwise 0 is passed, so a
  // leftover value has no effect.
  r.width_request = OpticsModeStoredAsWidth(*bc) ? bc->GetFloat(kProjRequestedWidth) : 0.0;
  r.distance_l = SceneDistance(*bc, kProjDistance);
  r.pixel_size = bc->GetFloat(kProjPixelSize);
  r.lux = bc->GetFloat(kProjIlluminance);
  r.throw_ratio = bc->GetFloat(kProjThrowRatio);
  // With the aim lock on, the stored requested distance is withheld and 0 goes in its place.
  r.scene_distance = bc->GetBool(kProjAimLock) ? 0.0 : SceneDistance(*bc, kProjRequestedDistance);
  r.previous_lens_count = GetProjectorIdTextParam(bc);
  return r;
}

// Merges the stored choice with the kProjLegacyFrame switch. Accessories, stack and info sheet all
// take the frame from here, which keeps them in agreement.
int32_t GetProjectorFrameChoice(const BaseContainer* bc) {
  if (!bc) return 0;
  return common_drave::ResolveStackFrameChoice(bc->GetInt32(kProjFrameChoice), bc->GetBool(kProjLegacyFrame));
}

// Returns -1 when there is no number to read: no container, no string data or an empty text. "12
// lenses" gives 12 and "abc" gives 0.
int32_t GetProjectorIdTextParam(const BaseContainer* bc) {
  const GeData* data = bc ? bc->GetData(kProjLensCover) : nullptr;
  if (!data || data->GetType() != Int32(DataType::String)) return -1;
  const String value = data->GetString();
  const std::string& text = value.GetUtf8();
  if (text.empty()) return -1;
  // strtol skips leading white space, takes a sign and the leading digits (none: 0), and
  // saturates where a long digit string would overflow.
  const long v = std::strtol(text.c_str(), nullptr, 10);
  // Where long has 64 bits, strtol saturates far beyond int32_t, so the value is limited again
  // before the cast. Where it has 32 bits these tests never fire.
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Translates container and state into the stack solver's metres and its layout back into
// centimetres. The state may be null; the body size is then read from the container.
ProjectorFrameConfig ReadProjectorFrameConfig(const BaseContainer* bc, const ProjectorState* state) {
  ProjectorFrameConfig out;
  if (!bc) return out;
  // A stored 0 or negative count becomes 1, so the rig has at least one unit in both directions.
  const auto count = [bc](Int32 id) { return std::clamp(bc->GetInt32(id), 1, kProjectorStackCountMax); };
  common_drave::StackInput in;
  in.enabled = bc->GetBool(kProjStacking);
  in.units = count(kProjStackRows);
  in.units_cross = count(kProjStackColumns);
  in.is_custom = bc->GetInt32(kProjSource) == 1;
  // A custom projector ignores database figures even if a loaded state is passed in.
  in.has_database = state && state->loaded && !in.is_custom;
  in.frame_choice = GetProjectorFrameChoice(bc);
  in.db_frame_id = state && state->frame_resolved ? state->frame_id : 0;
  in.custom_frame_w_m = bc->GetFloat(kProjFrameWidth) * 0.01;
  in.custom_frame_h_m = bc->GetFloat(kProjFrameHeight) * 0.01;
  if (in.has_database) {
    // The two pitches from the database are passed as they are, while the frame and body sizes
    // were scaled to centimetres on loading and need the 0.01: a body_size.y of 40 becomes 0.4.
    in.datasheet_pitch_m = state->stack_height_without_frame;
    in.datasheet_max = state->stack_max_without_frame;
    in.db_frame_pitch_m = state->frame_stack_height;
    in.db_frame_has_mesh = state->has_frame_mesh;
    in.db_frame_w_m = state->frame_size.x * 0.01;
    in.db_frame_h_m = state->frame_size.y * 0.01;
    in.db_frame_max_table = state->stack_max_table_mount;
    in.db_frame_max_ceiling = state->stack_max_ceiling_mount;
    in.body_h_m = state->body_size.y * 0.01;
    in.body_w_m = state->body_size.x * 0.01;
  } else {
    in.body_h_m = bc->GetFloat(kProjBodyHeight) * 0.01;
    in.body_w_m = bc->GetFloat(kProjBodyWidth) * 0.01;
  }
  in.typed_pitch_m = bc->GetFloat(kProjStackPitch) * 0.01;
  in.extra_gap_cross_m = bc->GetFloat(kProjStackGap) * 0.01;

  const common_drave::StackLayout s = common_drave::ResolveStack(in, 0.01);
  out.enabled = s.enabled;
  out.first_count = s.units;
  out.second_count = s.units_cross;
  out.first_spacing = s.pitch * kCmPerM;
  out.second_spacing = s.cross_pitch * kCmPerM;
  out.minimum_second_spacing = s.cross_pitch_min_m * kCmPerM;
  out.pitch_source = static_cast<int32_t>(s.pitch_source);
  out.model_max = s.model_max;
  out.database_frame = s.has_frame;
  out.custom_frame = s.frame_is_custom;
  // The custom frame is tested first, so its label wins if the layout reports both kinds.
  if (out.custom_frame) {
    out.frame_name = "Custom frame";
  } else if (out.database_frame && state) {
    out.frame_name = state->frame_name;
  }
  out.frame_max_table = s.frame_max_table;
  out.frame_max_ceiling = s.frame_max_ceiling;
  out.lumens_factor = s.lumens_factor;
  return out;
}

// Derives the shift travel of a custom projector from the four stored shift limits and the matrix
// sides. The result also carries the aspect, which the shift zone and the legacy migration use.
common_drave::ShiftTravel ReadCustomMatrixRecord(const BaseContainer* bc) {
  if (!bc) return {};
  return common_drave::CustomShiftTravelRaw(bc->GetFloat(kProjShiftUp), bc->GetFloat(kProjShiftDown),
                                            bc->GetFloat(kProjShiftLeft), bc->GetFloat(kProjShiftRight),
                                            CustomMatrixSide(*bc, kProjCustomMatrixW),
                                            CustomMatrixSide(*bc, kProjCustomMatrixH));
}

// A custom projector gets its outline from the typed shift limits, a database one from the image
// circle of its lens. Without usable data the polygon stays empty, with scale and aspect at 1.
LensShiftZone ReadLensShiftZone(const BaseContainer* bc, const ProjectorState* state) {
  if (bc && bc->GetInt32(kProjSource) == 1) {
    const common_drave::ShiftTravel travel = ReadCustomMatrixRecord(bc);
    return ZoneOfPolygon(CustomShiftOutline(travel), travel.aspect);
  }
  LensShiftZone zone;
  zone.scale = 1;
  zone.aspect = 1;
  // Fewer than three points enclose no area and cannot limit a shift.
  if (state && state->loaded && state->image_circle.size() >= 3) {
    zone.polygon = state->image_circle;
    if (state->aspect > 1e-6) zone.aspect = state->aspect;
  }
  return zone;
}

// Repacks a zone for the shift solver: the zone's scale takes the place of the matrix width, and
// the points are copied unchanged.
common_drave::ImageCircle ImageCircleOfShiftZone(const LensShiftZone& zone) {
  common_drave::ImageCircle circle;
  circle.points.reserve(zone.polygon.size());
  for (const auto& [x, y] : zone.polygon) circle.points.push_back({x, y});
  circle.matrix_width = zone.scale;
  circle.aspect = zone.aspect;
  return circle;
}

// `width` is in centimetres and is converted for the solver. The offsets are handed back just as
// RigProbeOffsets writes them, with no conversion to centimetres.
std::vector<common_drave::Point2D> StackUnitPolygons(const ProjectorFrameConfig& config, double width) {
  std::vector<common_drave::Point2D> polygons;
  common_drave::RigProbeOffsets(RigGeometry(config), width / kCmPerM, polygons);
  return polygons;
}

// Solves for width and throw ratio and stores them with the request. Without a valid result it
// returns false and leaves the container unchanged, so callers need no rollback.
bool ApplyRequestedScreenWidth(BaseContainer* bc, const ProjectorState* state, double requested_width,
                               double distance) {
  if (!bc) return false;
  ProjectorState fresh;
  state = StateOrLoaded(bc, state, &fresh);
  const double ratio = bc->GetFloat(kProjThrowRatio);
  const double width = bc->GetFloat(kProjImageWidth);
  const double distance_l = SceneDistance(*bc, kProjDistance);
  const common_drave::ThrowWidthResult r = common_drave::ScreenWidthFromThrowInput(
      BuildProjectorOpticsInput(bc, state != nullptr, state, 1.0), ProjectorOpticsMode(*bc), distance_l, requested_width, width, ratio,
      distance);
  if (!r.valid) return false;
  // Written together, after all inputs were read, so that the three stored values come from the
  // same solution.
  bc->SetFloat(kProjRequestedWidth, r.width_request);
  bc->SetFloat(kProjImageWidth, r.width);
  bc->SetFloat(kProjThrowRatio, r.ratio);
  return true;
}

// The read-only relative of ApplyRequestedScreenWidth: it limits a width to the throw range and
// stores nothing. A null container returns the width as given.
double ScreenWidthForThrowDistance(const BaseContainer* bc, const ProjectorState* state, double width,
                                   double distance) {
  if (!bc) return width;
  ProjectorState fresh;
  state = StateOrLoaded(bc, state, &fresh);
  return common_drave::ClampWidthToRatioRange(BuildProjectorOpticsInput(bc, state != nullptr, state, 1.0),
                                              ProjectorOpticsMode(*bc),
                                              SceneDistance(*bc, kProjDistance), width, distance);
}

void MigrateLegacyShiftParams(BaseContainer* bc) {
  // The legacy keys serve as the marker that the values are still in the old form. They are
  // removed at the end, as a second run would double the limits again.
  if (!bc || !(bc->Contains(kProjLegacyShiftH) || bc->Contains(kProjLegacyShiftV))) return;
  for (Int32 id : {kProjShiftUp, kProjShiftDown, kProjShiftLeft, kProjShiftRight}) {
    double v = std::max(bc->GetFloat(id), 0.0);
    // 50 is read as 50 percent, becomes 0.5 and is stored as 1.0; 0.3 is taken as a fraction and
    // stored as 0.6. Exactly 2 still counts as a fraction and gives 4.
    if (v > 2) v /= 100;  // a percentage
    bc->SetFloat(id, v * 2);
  }
  // Runs after the loop because ReadCustomMatrixRecord reads the four limits, which must already
  // be in the new form.
  if (bc->GetInt32(kProjSource) == 1)
    bc->SetFloat(kProjShiftV, bc->GetFloat(kProjShiftV) * ReadCustomMatrixRecord(bc).aspect);
  bc->RemoveData(kProjLegacyShiftH);
  bc->RemoveData(kProjLegacyShiftV);
}

// Fetches the database just for a database projector with a model, then leaves the work to the
// overload below.
void UpdateInfoSheetParam(BaseObject* op) {
  const BaseContainer* data = op ? op->GetDataInstance() : nullptr;
  if (!data) return;
  const bool from_database = data->GetInt32(kProjSource) == 0 && data->GetInt32(kProjModel) > 0;
  UpdateInfoSheetParam(op, from_database ? GetSharedProjectorDatabase() : nullptr);
}

void WriteInfoSheetValue(BaseContainer* bc) {
  if (!bc) return;
  InfoSheetData sheet;
  sheet.model = bc->GetInt32(kProjModel);
  sheet.lens = bc->GetInt32(kProjLens);
  const int32_t frame = GetProjectorFrameChoice(bc);
  // Choice 1 is stored as -1 instead of going through the decoder, which keeps it distinct from
  // the ids of database frames.
  sheet.frame = frame == 1 ? -1 : common_drave::FrameIdFromFrameChoice(frame);
  bc->SetData(kProjInfoSheet, GeData(sheet));
}

// `db` may be null. It is passed on to the texts only if the container still describes a database
// projector with a model, whatever the caller supplied.
void UpdateInfoSheetParam(BaseObject* op, const std::shared_ptr<const ProjectorDatabase>& db) {
  BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc) return;
  WriteInfoSheetValue(bc);
  const bool from_database = bc->GetInt32(kProjSource) == 0 && bc->GetInt32(kProjModel) > 0;
  BuildProjectorSpecTexts(bc, from_database ? db : nullptr);
}

// Measures the distance from lens to target, then applies the width at that distance. The distance
// stays 0 when there is no target, or when neither a follow point nor an object gives the lens
// position. `resolved` holds the state for the length of the call.
bool ApplyScreenWidthAtTargetDistance(ProjectorGenerator& gen, BaseContainer* bc, double requested_width,
                                      const BaseObject* op) {
  const std::shared_ptr<const ProjectorState> resolved = gen.ResolveState(bc);
  const ProjectorInteractionState& aim = gen.Aim();
  double distance = 0;
  if (aim.has_target) {
    if (aim.has_follow) {
      distance = Length(aim.target - aim.follow);
    } else if (op) {
      // The negated lens offset is a point in the object's own space; the global matrix takes it
      // to world space, where the target lies, so the object's position and rotation are included.
      distance = Length(aim.target - op->GetMg() * (aim.lens_offset * -1.0));
    }
  }
  return ApplyRequestedScreenWidth(bc, resolved.get(), requested_width, distance);
}

}  // namespace talvo
