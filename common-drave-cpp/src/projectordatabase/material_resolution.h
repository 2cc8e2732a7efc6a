#pragma once

// Which database PBR material goes where on a projector: its body, its
// accessories, the lens (requested, default or none), the lens body, and the
// named material slots of a lens model for the lamp off and on. Every
// decision carries a MaterialStatus. Pure reads of the shared database; the
// meshes come from its model cache.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/mesh3d.h"
#include "records/database_rows.h"
#include "projectordatabase/projector_database.h"

namespace common_drave {

// Labels of the PbrMaterial naming convention, also the lens slot names.
inline constexpr std::string_view kLensBodyLabel = "LensBody";
inline constexpr std::string_view kLensOffLabel = "LensOff";
inline constexpr std::string_view kLensOnLabel = "LensOn";

enum MaterialStatus : int32_t {
  // Lens choice.
  kLensRequested = 1,
  kLensDefault = 2,
  kLensDefaultSubstituted = 3,
  kLensRequestedNoRelation = 4,
  kLensNone = 5,
  kLensMissing = 6,
  // An entity's material.
  kEntityMaterial = 7,
  kEntityMaterialNull = 8,
  kEntityMaterialMissing = 9,
  kEntityMaterialUnlabelled = 10,
  // The lens body's material.
  kLensBodyByLabel = 11,
  kLensOwnMaterial = 12,
  kLensOwnMaterialUnlabelled = 13,
  kLensNoMaterial = 14,
  kNoBaseUnderZones = 15,
  // A model's zones as a whole.
  kZonesNone = 16,
  kZonesApplied = 17,
  kZonesNoneApplied = 18,
  kZonesIgnoredNoFaceSlots = 19,
  kZonesIgnoredProcedural = 20,
  kZonesIgnoredNoMesh = 21,
  // One zone.
  kZoneRest = 22,
  kZoneOn = 23,
  kZoneMaterialMissing = 24,
  kZoneUnusedByMesh = 25,
  kZoneNotInConvention = 26,
};

// "lens_requested" ... "zone_not_in_convention"; "none" for any other code.
std::string_view MaterialStatusName(int32_t status);

// One material slot of a model, as planned.
struct PlanZone {
  int32_t slot_index = 0;
  std::string slot_name;
  int32_t base_material_id = 0;  // lamp off
  int32_t lit_material_id = 0;   // lamp on; 0 for none
  int32_t polygon_count = 0;
  bool applied = false;
  int32_t material_id = 0;  // for the plan's lamp state; 0 for none
  int32_t status = 0;       // kZoneRest .. kZoneNotInConvention
};

// The plan of one model-bearing row: a projector body, an accessory or a lens.
struct EntityMaterialPlan {
  std::string model_name;
  bool has_faces = false;  // a mesh that is not procedural and has polygons
  bool procedural = false;
  int32_t polygon_count = 0;
  int32_t material_id = 0;
  int32_t material_status = 0;  // 7..10 for a body or accessory, 11..15 for a lens
  int32_t zone_status = 0;      // 16..21
  std::vector<PlanZone> zones;  // in slot order
  int32_t rest_polygon_count = 0;  // polygons not taken by an applied zone
};

struct MaterialPlan {
  int32_t projector_id = 0;
  bool projector_found = false;
  int32_t requested_lens_id = 0;
  int32_t resolved_lens_id = 0;
  int32_t lens_status = 0;  // 1..6
  bool lens_found = false;
  bool lit = false;
  EntityMaterialPlan entity;
  EntityMaterialPlan lens;
};

// A zone with its polygons, for building geometry.
struct MaterialZone {
  int32_t slot_index = 0;
  std::string slot_name;
  int32_t base_material_id = 0;
  int32_t lit_material_id = 0;
  std::vector<int32_t> polygon_indices;  // ascending positions in the mesh's polygon list

  // The lit material when lit and there is one, else the base material.
  int32_t MaterialFor(bool lit) const { return lit && lit_material_id > 0 ? lit_material_id : base_material_id; }
};

struct MaterialPlanWithFaces : MaterialPlan {
  std::vector<MaterialZone> entity_zones;
  std::vector<MaterialZone> lens_zones;
};

// The row when the id is above 0, the row exists and its label is not empty; else null.
const PbrMaterialRow* FindLabelledPbrMaterial(const ProjectorDatabase& db, int32_t id);
// IdPbrMaterial of the first row in table order whose label equals the text
// exactly; 0 for an empty label or no match.
int32_t PbrMaterialIdByLabel(const ProjectorDatabase& db, std::string_view label);
int32_t LensBodyMaterialId(const ProjectorDatabase& db);
int32_t LensOffMaterialId(const ProjectorDatabase& db);
int32_t LensOnMaterialId(const ProjectorDatabase& db);
// Low 32 bits the "LensBody" id; high 32 bits the "LensOn" id when lit and
// there is one, else the "LensOff" id.
uint64_t LensMaterialIdsByLabel(const ProjectorDatabase& db, bool lit);

// Body and accessory plans: the row's material and its model's mesh
// information; no zones (zone status 16).
EntityMaterialPlan ResolveProjectorEntityMaterial(const ProjectorDatabase& db, const ProjectorRow& row);
EntityMaterialPlan ResolveEntityMaterial(const ProjectorDatabase& db, const AccessoryRow& row);
// The lens plan with the zones of its model for the lamp state.
EntityMaterialPlan ResolveLensMaterial(const ProjectorDatabase& db, const LensRow& row, bool lit);

// The plan of a projector with its lens. For a projector id without row only
// the three given values are set.
MaterialPlan ResolveProjectorMaterialPlan(const ProjectorDatabase& db, int32_t projector_id,
                                          int32_t requested_lens_id, bool lit);
// The plan for the lamp off with the zone polygons of the body and lens models.
MaterialPlanWithFaces ResolveMaterialPlanWithFaces(const ProjectorDatabase& db, int32_t projector_id,
                                                   int32_t requested_lens_id);

// The polygons of each applied zone of the plan; empty when none is applied
// or the mesh's slot list does not have one entry per polygon.
std::vector<MaterialZone> CollectZoneFaces(const EntityMaterialPlan& plan, const Mesh3D& mesh);
// One value per polygon: 1 plus the index of the (last) zone that holds it, 0 for none.
std::vector<int32_t> PolygonZoneIndex(const std::vector<MaterialZone>& zones, int32_t polygon_count);
bool HasAppliedZone(const EntityMaterialPlan& plan);

}  // namespace common_drave
