/*
 * Decides which database material each part of a projector shows: its body, its lens and the named
 * slots of the lens model. A projector plan first takes the body's row material, then picks a lens
 * through the projector's relations, then lets that lens's mesh decide between per-slot zones and
 * one whole-lens material. Zones carry polygon counts, and a separate pass over the same mesh
 * turns applied zones into polygon lists for geometry. Each plan is built from default values, so
 * an untouched status of 0 means that the step was not reached.
 */
#include "projectordatabase/material_resolution.h"

#include <algorithm>

namespace common_drave {
namespace {

// The position in this list is the MaterialStatus value, with 0 for codes that have no name. A new
// status must be inserted at the same place here as in the enum, or every later name shifts by
// one.
constexpr std::string_view kStatusNames[] = {
    "none",
    "lens_requested",
    "lens_default",
    "lens_default_substituted",
    "lens_requested_no_relation",
    "lens_none",
    "lens_missing",
    "entity_material",
    "entity_material_null",
    "entity_material_missing",
    "entity_material_unlabelled",
    "lens_body_by_label",
    "lens_own_material",
    "lens_own_material_unlabelled",
    "lens_no_material",
    "no_base_under_zones",
    "zones_none",
    "zones_applied",
    "zones_none_applied",
    "zones_ignored_no_face_slots",
    "zones_ignored_procedural",
    "zones_ignored_no_mesh",
    "zone_rest",
    "zone_on",
    "zone_material_missing",
    "zone_unused_by_mesh",
    "zone_not_in_convention",
};

// The model's mesh information; the mesh, or null without name or mesh.
const Mesh3D* LoadMeshInfo(const ProjectorDatabase& db, const std::string& model_name, EntityMaterialPlan& plan) {
  // The name is stored before the early returns, so a plan keeps it even when no mesh is found;
  // ResolveMaterialPlanWithFaces later uses it to fetch the mesh again.
  plan.model_name = model_name;
  if (model_name.empty()) return nullptr;
  const Mesh3D* mesh = db.GetModel3DGeometry(model_name);
  if (mesh == nullptr) return nullptr;
  plan.procedural = mesh->procedural;
  plan.has_faces = !mesh->procedural && !mesh->polygons.empty();
  plan.polygon_count = static_cast<int32_t>(mesh->polygons.size());
  return mesh;
}

// Tests the id, then the row, then the label, and reports the first that fails. material_id is set
// only when all three hold, so each failing status goes with id 0.
EntityMaterialPlan EntityMaterial(const ProjectorDatabase& db, int32_t id_pbr_material, const std::string& model_name) {
  EntityMaterialPlan plan;
  if (id_pbr_material <= 0) {
    plan.material_status = kEntityMaterialNull;
  } else if (const PbrMaterialRow* row = db.FindPbrMaterial(id_pbr_material); row == nullptr) {
    plan.material_status = kEntityMaterialMissing;
  } else if (row->Label.empty()) {
    plan.material_status = kEntityMaterialUnlabelled;
  } else {
    plan.material_id = id_pbr_material;
    plan.material_status = kEntityMaterial;
  }
  LoadMeshInfo(db, model_name, plan);
  plan.zone_status = kZonesNone;
  // Bodies and accessories get no zones even if their model has named slots, so every polygon
  // counts as rest.
  plan.rest_polygon_count = plan.polygon_count;
  return plan;
}

// Expects a plan whose zones are still empty, because zone positions are taken from the size of
// that list. The checks run from no model to no usable slots, and the first that applies sets the
// zone status and ends the work.
void ResolveZones(const ProjectorDatabase& db, const std::string& model_name, bool lit, EntityMaterialPlan& plan) {
  const Mesh3D* mesh = LoadMeshInfo(db, model_name, plan);
  if (model_name.empty()) {
    plan.zone_status = kZonesNone;
    return;
  }
  if (mesh == nullptr) {
    plan.zone_status = kZonesIgnoredNoMesh;
    return;
  }
  if (mesh->procedural) {
    plan.zone_status = kZonesIgnoredProcedural;
    return;
  }
  // all_of is true for an empty list, so a mesh without slot names ends here just like one whose
  // names are all blank.
  if (std::all_of(mesh->slot_names.begin(), mesh->slot_names.end(), [](const std::string& n) { return n.empty(); })) {
    plan.rest_polygon_count = plan.polygon_count;
    plan.zone_status = kZonesNone;
    return;
  }
  // Entry i of polygon_slots belongs to polygon i, so with differing lengths the slots can't be
  // assigned and the whole mesh stays rest.
  if (mesh->polygons.empty() || mesh->polygon_slots.size() != mesh->polygons.size()) {
    plan.rest_polygon_count = plan.polygon_count;
    plan.zone_status = kZonesIgnoredNoFaceSlots;
    return;
  }

  const int32_t body_id = LensBodyMaterialId(db);
  const int32_t off_id = LensOffMaterialId(db);
  const int32_t on_id = LensOnMaterialId(db);
  // Zones are numbered without the unnamed slots, so slot and zone indices can differ: with the
  // names "" and "LensOn", slot 1 becomes zone 0 and slot 0 keeps -1.
  std::vector<int32_t> zone_of_slot(mesh->slot_names.size(), -1);  // the first zone of each slot
  for (std::size_t slot = 0; slot < mesh->slot_names.size(); ++slot) {
    const std::string& name = mesh->slot_names[slot];
    if (name.empty()) continue;
    PlanZone zone;
    zone.slot_index = static_cast<int32_t>(slot);
    zone.slot_name = name;
    if (name == kLensOffLabel) {
      // The materials are one step behind the slot names: the "LensOff" slot wears the "LensBody"
      // material, and the "LensOn" slot wears "LensOff" until the lamp is lit.
      zone.base_material_id = body_id;
    } else if (name == kLensOnLabel) {
      zone.base_material_id = off_id;
      zone.lit_material_id = on_id;
    } else {
      zone.status = kZoneNotInConvention;
    }
    // The index must be taken before push_back, while the size still equals the position the new
    // zone will get.
    zone_of_slot[slot] = static_cast<int32_t>(plan.zones.size());
    plan.zones.push_back(std::move(zone));
  }
  for (int32_t slot : mesh->polygon_slots) {
    // Slots that are negative, beyond the name list or unnamed are passed over, which leaves their
    // polygons in the rest count.
    if (slot >= 0 && static_cast<std::size_t>(slot) < zone_of_slot.size() && zone_of_slot[slot] >= 0) {
      ++plan.zones[zone_of_slot[slot]].polygon_count;
    }
  }

  int64_t applied_polygons = 0;
  bool any_in_convention = false, any_applied = false;
  // Needs the finished polygon counts from the loop above, since a zone without polygons is not
  // applied.
  for (PlanZone& zone : plan.zones) {
    if (zone.status == kZoneNotInConvention) continue;
    any_in_convention = true;
    if (zone.polygon_count == 0) {
      zone.status = kZoneUnusedByMesh;
      continue;
    }
    // Applied is set before the material is looked up, so a zone with a missing material still
    // takes its polygons out of the rest.
    zone.applied = any_applied = true;
    applied_polygons += zone.polygon_count;
    // Lit without a "LensOn" material falls back to the base material, and the status is then
    // kZoneRest despite the lamp being on.
    const bool on = lit && zone.lit_material_id > 0;
    const int32_t candidate = on ? zone.lit_material_id : zone.base_material_id;
    if (FindLabelledPbrMaterial(db, candidate) != nullptr) {
      zone.material_id = candidate;
      zone.status = on ? kZoneOn : kZoneRest;
    } else {
      zone.material_id = 0;
      zone.status = kZoneMaterialMissing;
    }
  }
  // With 10 polygons, 4 in "LensOff" and 3 in "LensOn", 10 - 7 = 3 remain, including those of
  // zones outside the convention.
  plan.rest_polygon_count = static_cast<int32_t>(plan.polygon_count - applied_polygons);
  plan.zone_status = any_in_convention && any_applied ? kZonesApplied : kZonesNoneApplied;
}

}  // namespace

std::string_view MaterialStatusName(int32_t status) {
  // The bound is the last enumerator, so a status added after it needs this check moved along with
  // the name list.
  if (status < 1 || status > kZoneNotInConvention) return kStatusNames[0];
  return kStatusNames[status];
}

// An id above 0 is tried as a relation of the projector first and replaced by the default
// relation's lens if it has none.
int32_t ProjectorDatabase::ResolveLensForProjector(int32_t id_projector, int32_t requested_lens_id,
                                                   int32_t* status) const {
  int32_t found = 0;
  const RelationRow* relation = nullptr;
  if (requested_lens_id <= 0) {
    relation = FindDefaultRelation(id_projector);
    found = relation ? kLensDefault : kLensNone;
  } else if ((relation = FindRelation(id_projector, requested_lens_id)) != nullptr) {
    found = kLensRequested;
  } else {
    relation = FindDefaultRelation(id_projector);
    found = relation ? kLensDefaultSubstituted : kLensRequestedNoRelation;
  }
  if (status != nullptr) *status = found;
  // Without a relation the requested id comes back unchanged, even 0 or negative, so callers must
  // test it before looking up a lens.
  return relation ? relation->IdLens : requested_lens_id;
}

const PbrMaterialRow* FindLabelledPbrMaterial(const ProjectorDatabase& db, int32_t id) {
  if (id <= 0) return nullptr;
  const PbrMaterialRow* row = db.FindPbrMaterial(id);
  return row != nullptr && !row->Label.empty() ? row : nullptr;
}

int32_t PbrMaterialIdByLabel(const ProjectorDatabase& db, std::string_view label) {
  if (label.empty()) return 0;
  // Labels may repeat; the first row in table order wins.
  for (const PbrMaterialRow& row : db.PbrMaterials()) {
    if (row.Label == label) return row.IdPbrMaterial;
  }
  return 0;
}

int32_t LensBodyMaterialId(const ProjectorDatabase& db) { return PbrMaterialIdByLabel(db, kLensBodyLabel); }
int32_t LensOffMaterialId(const ProjectorDatabase& db) { return PbrMaterialIdByLabel(db, kLensOffLabel); }
int32_t LensOnMaterialId(const ProjectorDatabase& db) { return PbrMaterialIdByLabel(db, kLensOnLabel); }

uint64_t LensMaterialIdsByLabel(const ProjectorDatabase& db, bool lit) {
  const int32_t on = lit ? LensOnMaterialId(db) : 0;
  const int32_t high = on > 0 ? on : LensOffMaterialId(db);
  // Going through uint32_t keeps a negative id from spreading its sign bits into the other half.
  // Ids 6 and 5 give 6 * 2^32 + 5.
  return (static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) |
         static_cast<uint64_t>(static_cast<uint32_t>(LensBodyMaterialId(db)));
}

EntityMaterialPlan ResolveProjectorEntityMaterial(const ProjectorDatabase& db, const ProjectorRow& row) {
  return EntityMaterial(db, row.IdPbrMaterial, row.Model3DName);
}

EntityMaterialPlan ResolveEntityMaterial(const ProjectorDatabase& db, const AccessoryRow& row) {
  return EntityMaterial(db, row.IdPbrMaterial, row.Model3DName);
}

EntityMaterialPlan ResolveLensMaterial(const ProjectorDatabase& db, const LensRow& row, bool lit) {
  EntityMaterialPlan plan;
  ResolveZones(db, row.Model3DName, lit, plan);
  // Applied zones win over any whole-lens material, and the id stays 0 even if some polygons lie
  // outside the zones.
  if (HasAppliedZone(plan)) {
    plan.material_id = 0;
    plan.material_status = kNoBaseUnderZones;
    return plan;
  }
  // The shared "LensBody" material goes before the lens row's own one, which is used only when no
  // row has that label.
  if (const int32_t body = LensBodyMaterialId(db); body > 0) {
    plan.material_id = body;
    plan.material_status = kLensBodyByLabel;
    return plan;
  }
  const PbrMaterialRow* own = row.IdPbrMaterial > 0 ? db.FindPbrMaterial(row.IdPbrMaterial) : nullptr;
  if (own == nullptr) {
    plan.material_status = kLensNoMaterial;
  } else if (own->Label.empty()) {
    plan.material_status = kLensOwnMaterialUnlabelled;
  } else {
    plan.material_id = row.IdPbrMaterial;
    plan.material_status = kLensOwnMaterial;
  }
  return plan;
}

MaterialPlan ResolveProjectorMaterialPlan(const ProjectorDatabase& db, int32_t projector_id,
                                          int32_t requested_lens_id, bool lit) {
  MaterialPlan plan;
  plan.projector_id = projector_id;
  plan.requested_lens_id = requested_lens_id;
  plan.lit = lit;
  const ProjectorRow* projector = db.FindProjector(projector_id);
  if (projector == nullptr) return plan;
  plan.projector_found = true;
  plan.entity = ResolveProjectorEntityMaterial(db, *projector);
  plan.resolved_lens_id = db.ResolveLensForProjector(projector_id, requested_lens_id, &plan.lens_status);
  if (plan.resolved_lens_id > 0) {
    if (const LensRow* lens = db.FindLens(plan.resolved_lens_id); lens != nullptr) {
      plan.lens_found = true;
      plan.lens = ResolveLensMaterial(db, *lens, lit);
    } else {
      // Replaces the status of the lens choice, while resolved_lens_id still tells which id had no
      // row.
      plan.lens_status = kLensMissing;
    }
  }
  return plan;
}

MaterialPlanWithFaces ResolveMaterialPlanWithFaces(const ProjectorDatabase& db, int32_t projector_id,
                                                   int32_t requested_lens_id) {
  MaterialPlanWithFaces result;
  // Assigns only the base part of the result; the two zone lists stay empty until filled below.
  static_cast<MaterialPlan&>(result) = ResolveProjectorMaterialPlan(db, projector_id, requested_lens_id, false);
  if (!result.entity.model_name.empty()) {
    if (const Mesh3D* mesh = db.GetModel3DGeometry(result.entity.model_name)) {
      result.entity_zones = CollectZoneFaces(result.entity, *mesh);
    }
  }
  if (!result.lens.model_name.empty()) {
    if (const Mesh3D* mesh = db.GetModel3DGeometry(result.lens.model_name)) {
      result.lens_zones = CollectZoneFaces(result.lens, *mesh);
    }
  }
  return result;
}

std::vector<MaterialZone> CollectZoneFaces(const EntityMaterialPlan& plan, const Mesh3D& mesh) {
  std::vector<MaterialZone> zones;
  // The mesh is checked again because it is passed separately from the plan and need not be the
  // one the plan was made from.
  if (!HasAppliedZone(plan) || mesh.polygon_slots.size() != mesh.polygons.size()) return zones;
  for (const PlanZone& zone : plan.zones) {
    if (!zone.applied) continue;
    // Both material ids go along, so one set of polygons serves either lamp state through
    // MaterialFor.
    MaterialZone faces{zone.slot_index, zone.slot_name, zone.base_material_id, zone.lit_material_id, {}};
    for (std::size_t i = 0; i < mesh.polygon_slots.size(); ++i) {
      if (mesh.polygon_slots[i] == zone.slot_index) faces.polygon_indices.push_back(static_cast<int32_t>(i));
    }
    if (!faces.polygon_indices.empty()) zones.push_back(std::move(faces));
  }
  return zones;
}

std::vector<int32_t> PolygonZoneIndex(const std::vector<MaterialZone>& zones, int32_t polygon_count) {
  // A negative count is raised to 0, as converting it to size_t would ask for a huge vector.
  std::vector<int32_t> index(static_cast<std::size_t>(std::max(polygon_count, 0)), 0);
  for (std::size_t k = 0; k < zones.size(); ++k) {
    for (int32_t polygon : zones[k].polygon_indices) {
      // Zones are written in order, so a polygon listed twice ends with the later zone. The stored
      // value is k + 1, because 0 means no zone.
      if (polygon >= 0 && polygon < polygon_count) index[polygon] = static_cast<int32_t>(k + 1);
    }
  }
  return index;
}

bool HasAppliedZone(const EntityMaterialPlan& plan) {
  return std::any_of(plan.zones.begin(), plan.zones.end(), [](const PlanZone& z) { return z.applied; });
}

}  // namespace common_drave
