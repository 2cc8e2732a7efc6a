/*
 * Checks the material decisions against SQLite databases built from SQL fixtures and against small
 * hand-made meshes. The fixture class writes a database, loads it and puts the meshes into its
 * model cache under the names that the rows refer to, so a test can go from a projector or lens
 * row to zones and polygon lists. Tests that need a material to be absent open a second database
 * with a DELETE added. The expected ids and counts depend on those fixture rows and on the slot
 * lists set up in Open.
 */
#include "projectordatabase/material_resolution.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "projectordatabase/database_test_support.h"

namespace common_drave {
namespace {

// A mesh of `slots.size()` polygons whose per-polygon slots are `slots`.
std::unique_ptr<Mesh3D> SlotMesh(std::vector<std::string> names, std::vector<int32_t> slots) {
  auto mesh = std::make_unique<Mesh3D>(MakeMesh3D());
  mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  // Every polygon reuses the same three vertices, since these tests look at polygon counts and
  // slots and not at shape.
  mesh->polygons.assign(slots.size(), {0, 1, 2, -1});
  mesh->polygon_slots = std::move(slots);
  mesh->slot_names = std::move(names);
  return mesh;
}

// Expands pairs of value and count into a flat list: {1, 30}, {-1, 50}, {0, 20} gives 100 entries,
// the first 30 of them 1.
std::vector<int32_t> Repeat(std::initializer_list<std::pair<int32_t, int>> runs) {
  std::vector<int32_t> out;
  for (auto [value, count] : runs) out.insert(out.end(), count, value);
  return out;
}

// Gives each test a scratch folder and as many separate databases as it opens. The meshes belong
// to the cache of one database, so a change made through one Open does not reach another.
class MaterialResolutionTest : public ::testing::Test {
 protected:
  // A database with the fixture rows, extra SQL run last, and the test meshes in its model cache.
  std::shared_ptr<ProjectorDatabase> Open(const std::string& extra_sql = "") {
    EXPECT_TRUE(folder_.ok());
    // The counter gives each call its own file, materials1.db, then materials2.db, which lets one
    // test compare databases with different rows.
    const auto path = folder_ / ("materials" + std::to_string(++count_) + ".db");
    // The extra SQL must come after the fixtures, because its DELETE statements act on rows that
    // these scripts insert.
    const std::string sql = testing::Fixtures({"base_tables.sql", "series.sql", "projectors_v1.sql", "lenses_v1.sql",
                                               "relations_v1.sql", "frames_v1.sql", "material_resolution.sql"}) +
                            extra_sql;
    EXPECT_EQ(testing::BuildSqliteFile(path, sql), "");
    auto db = std::make_shared<ProjectorDatabase>(path);
    EXPECT_TRUE(db->Load());
    // The keys are the model names by which rows ask for a mesh, so lookups find these meshes
    // without any model being stored in the database.
    auto& meshes = db->GeometryCache()->meshes;
    // No slot names and 12 polygons without a slot: the plain body case.
    meshes["body_a"] = SlotMesh({}, Repeat({{-1, 12}}));
    // Slot 0 "LensOff" on 4 polygons, slot 1 "LensOn" on 3, slot 2 "Glass" on 2, one without slot.
    meshes["lens_zones"] = SlotMesh({"LensOff", "LensOn", "Glass"}, {0, 1, 0, 2, 1, 0, 2, 1, 0, -1});
    meshes["lens_glass"] = SlotMesh({"Glass"}, {0, 0, -1});
    meshes["lens_unused"] = SlotMesh({"LensOff", "LensOn"}, {0, 0, 0});
    // Slot 0 is unnamed, so "LensOn" is slot 1 but the first zone. Its 30 polygons leave 50
    // without a slot and 20 in the unnamed slot, together a rest of 70.
    meshes["lens_100"] = SlotMesh({"", "LensOn"}, Repeat({{1, 30}, {-1, 50}, {0, 20}}));
    meshes["lens_short_slots"] = SlotMesh({"LensOff"}, {0, 0});
    // Adds a third polygon without a slot entry, so the two lists differ in length.
    meshes["lens_short_slots"]->polygons.push_back({0, 1, 2, -1});
    meshes["lens_no_names"] = SlotMesh({"", ""}, {0, 1});
    // Of the four polygons only the first and last have a valid slot; 7 and -4 lie outside the
    // single name.
    meshes["lens_odd_slots"] = SlotMesh({"LensOff"}, {0, 7, -4, 0});
    auto procedural = std::make_unique<Mesh3D>(MakeMesh3D());
    procedural->procedural = true;
    procedural->procedural_preset.kind = 1;
    meshes["lens_procedural"] = std::move(procedural);
    return db;
  }

  // Builds a lens row in memory. ResolveLensMaterial reads only the model name and the material id
  // from it, so the lens needs no row in the database.
  static LensRow Lens(std::string model, int32_t own_material = 0) {
    LensRow row;
    row.IdLens = 50;
    row.Model3DName = std::move(model);
    row.IdPbrMaterial = own_material;
    return row;
  }

  testing::ScratchFolder folder_;
  int count_ = 0;
};

// Spells out the numbers instead of the enumerators, so a shift in either the enum values or the
// name list shows up. The last three cases lie just above the range, just below it and at the
// smallest integer.
TEST(MaterialStatusName, EveryCodeAndOthers) {
  const std::pair<int32_t, const char*> cases[] = {
      {0, "none"},
      {1, "lens_requested"},
      {2, "lens_default"},
      {3, "lens_default_substituted"},
      {4, "lens_requested_no_relation"},
      {5, "lens_none"},
      {6, "lens_missing"},
      {7, "entity_material"},
      {8, "entity_material_null"},
      {9, "entity_material_missing"},
      {10, "entity_material_unlabelled"},
      {11, "lens_body_by_label"},
      {12, "lens_own_material"},
      {13, "lens_own_material_unlabelled"},
      {14, "lens_no_material"},
      {15, "no_base_under_zones"},
      {16, "zones_none"},
      {17, "zones_applied"},
      {18, "zones_none_applied"},
      {19, "zones_ignored_no_face_slots"},
      {20, "zones_ignored_procedural"},
      {21, "zones_ignored_no_mesh"},
      {22, "zone_rest"},
      {23, "zone_on"},
      {24, "zone_material_missing"},
      {25, "zone_unused_by_mesh"},
      {26, "zone_not_in_convention"},
      {27, "none"},
      {-1, "none"},
      {INT32_MIN, "none"},
  };
  for (auto [code, name] : cases) EXPECT_EQ(MaterialStatusName(code), name) << code;
}

// Covers the comparison rules for labels: case and trailing blanks count, and with a repeated
// label the first row is taken.
TEST_F(MaterialResolutionTest, LabelLookupsAreExactAndTakeTheLowestId) {
  const auto db = Open();
  EXPECT_EQ(LensBodyMaterialId(*db), 5);  // 5 and 9 are both "LensBody"; "lensbody" is not
  EXPECT_EQ(LensOffMaterialId(*db), 6);
  EXPECT_EQ(LensOnMaterialId(*db), 7);  // "LensOn " with a trailing blank does not count
  EXPECT_EQ(PbrMaterialIdByLabel(*db, ""), 0);
  EXPECT_EQ(PbrMaterialIdByLabel(*db, "LENSBODY"), 0);
  EXPECT_EQ(PbrMaterialIdByLabel(*db, "LensOn "), 10);
  EXPECT_EQ(LensMaterialIdsByLabel(*db, false), (uint64_t{6} << 32) | 5);
  EXPECT_EQ(LensMaterialIdsByLabel(*db, true), (uint64_t{7} << 32) | 5);
  // With the "LensOn" row gone, the lit query puts the "LensOff" id 6 in the high half, the same
  // value as unlit.
  const auto no_on = Open("DELETE FROM PbrMaterial WHERE IdPbrMaterial = 7;");
  EXPECT_EQ(LensMaterialIdsByLabel(*no_on, true), (uint64_t{6} << 32) | 5);

  EXPECT_EQ(FindLabelledPbrMaterial(*db, 2)->Label, "Chassis grey");
  EXPECT_EQ(FindLabelledPbrMaterial(*db, 4), nullptr);  // empty label
  EXPECT_EQ(FindLabelledPbrMaterial(*db, 99), nullptr);
  EXPECT_EQ(FindLabelledPbrMaterial(*db, 0), nullptr);
  EXPECT_EQ(FindLabelledPbrMaterial(*db, -2), nullptr);
}

// Runs the lens choice through each of its five outcomes, including projector 99, for which the
// requested id comes back as given.
TEST_F(MaterialResolutionTest, LensChoiceStatuses) {
  const auto db = Open();
  struct Case {
    int32_t projector, requested;
    int32_t lens, status;
  };
  const Case cases[] = {
      {1, 0, 10, kLensDefault},                  // the first default relation in load order
      {1, 11, 11, kLensRequested},
      {1, 7, 10, kLensDefaultSubstituted},      // lens 7 exists but has no relation
      {2, 7, 7, kLensRequestedNoRelation},      // no default either: the requested id stays
      {2, 0, 0, kLensNone},
      {2, -3, -3, kLensNone},                   // a value of 0 or less stays
      {99, 0, 0, kLensNone},
      {99, 12, 12, kLensRequestedNoRelation},
  };
  for (const Case& c : cases) {
    // Starts at -1, which is no status, so a call that leaves the output untouched fails the
    // comparison below.
    int32_t status = -1;
    EXPECT_EQ(db->ResolveLensForProjector(c.projector, c.requested, &status), c.lens) << c.projector << "/" << c.requested;
    EXPECT_EQ(status, c.status) << c.projector << "/" << c.requested;
    // The status pointer is optional; leaving it out must not change the lens.
    EXPECT_EQ(db->ResolveLensForProjector(c.projector, c.requested), c.lens);
  }
}

// Checks how a row's material id is judged, then that a body or accessory takes only polygon
// counts from its model and no zones.
TEST_F(MaterialResolutionTest, EntityMaterialStatuses) {
  const auto db = Open();
  struct Case {
    int32_t material;
    int32_t id, status;
  };
  // Every failing case expects id 0, so a caller can rely on the id alone and read the status for
  // the reason.
  const Case cases[] = {{2, 2, kEntityMaterial},         {0, 0, kEntityMaterialNull},
                        {-5, 0, kEntityMaterialNull},    {99, 0, kEntityMaterialMissing},
                        {4, 0, kEntityMaterialUnlabelled}};
  for (const Case& c : cases) {
    AccessoryRow accessory;
    accessory.IdPbrMaterial = c.material;
    const EntityMaterialPlan plan = ResolveEntityMaterial(*db, accessory);
    EXPECT_EQ(plan.material_id, c.id) << c.material;
    EXPECT_EQ(plan.material_status, c.status) << c.material;
    EXPECT_EQ(plan.zone_status, kZonesNone);
    EXPECT_TRUE(plan.zones.empty());
  }
  // The body's mesh information; bodies never get zones.
  const EntityMaterialPlan body = ResolveProjectorEntityMaterial(*db, *db->FindProjector(1));
  EXPECT_EQ(body.model_name, "body_a");
  EXPECT_TRUE(body.has_faces);
  EXPECT_FALSE(body.procedural);
  EXPECT_EQ(body.polygon_count, 12);
  EXPECT_EQ(body.rest_polygon_count, 12);
  EXPECT_EQ(body.material_id, 2);
  AccessoryRow zoned;
  zoned.IdPbrMaterial = 2;
  zoned.Model3DName = "lens_zones";
  // The same model gives a lens three zones, but as an accessory all of its 10 polygons stay rest.
  const EntityMaterialPlan accessory = ResolveEntityMaterial(*db, zoned);
  EXPECT_EQ(accessory.zone_status, kZonesNone);
  EXPECT_TRUE(accessory.zones.empty());
  EXPECT_EQ(accessory.rest_polygon_count, 10);
  // An unknown model name is no error; the mesh fields simply keep their defaults.
  AccessoryRow missing;
  missing.Model3DName = "no_such_model";
  EXPECT_FALSE(ResolveEntityMaterial(*db, missing).has_faces);
  EXPECT_EQ(ResolveEntityMaterial(*db, missing).polygon_count, 0);
}

// Follows one model with three named slots through lamp off, lamp on, a missing "LensOn" material
// and a missing "LensBody" material.
TEST_F(MaterialResolutionTest, LensZonesUnlitAndLit) {
  const auto db = Open();
  // The lens brings its own material 11, which must be ignored because the zones are applied.
  const EntityMaterialPlan off = ResolveLensMaterial(*db, Lens("lens_zones", 11), false);
  EXPECT_EQ(off.material_id, 0);
  EXPECT_EQ(off.material_status, kNoBaseUnderZones);
  EXPECT_EQ(off.zone_status, kZonesApplied);
  // Stops the test here if the count is wrong, since the lines below index into the list.
  ASSERT_EQ(off.zones.size(), 3u);
  const PlanZone& lens_off = off.zones[0];
  EXPECT_EQ(lens_off.slot_name, "LensOff");
  EXPECT_EQ(lens_off.polygon_count, 4);
  EXPECT_TRUE(lens_off.applied);
  EXPECT_EQ(lens_off.base_material_id, 5);
  EXPECT_EQ(lens_off.material_id, 5);  // the "LensBody" material
  EXPECT_EQ(lens_off.status, kZoneRest);
  const PlanZone& lens_on = off.zones[1];
  EXPECT_EQ(lens_on.base_material_id, 6);
  EXPECT_EQ(lens_on.lit_material_id, 7);
  EXPECT_EQ(lens_on.material_id, 6);  // the "LensOff" material while the lamp is off
  EXPECT_EQ(lens_on.status, kZoneRest);
  const PlanZone& glass = off.zones[2];
  EXPECT_EQ(glass.status, kZoneNotInConvention);
  EXPECT_FALSE(glass.applied);
  EXPECT_EQ(glass.polygon_count, 2);
  EXPECT_EQ(off.rest_polygon_count, 3);  // the glass and the polygon without slot

  const EntityMaterialPlan on = ResolveLensMaterial(*db, Lens("lens_zones", 11), true);
  EXPECT_EQ(on.zones[1].material_id, 7);
  EXPECT_EQ(on.zones[1].status, kZoneOn);
  // The "LensOff" slot has no lit material, so the lamp does not change it.
  EXPECT_EQ(on.zones[0].status, kZoneRest);

  // Without a "LensOn" material the lit zone falls back to its base as candidate.
  const auto no_on = Open("DELETE FROM PbrMaterial WHERE IdPbrMaterial = 7;");
  // The status is kZoneRest and not kZoneMaterialMissing, because the missing lit material has id
  // 0 and is not chosen as candidate.
  const EntityMaterialPlan lit = ResolveLensMaterial(*no_on, Lens("lens_zones"), true);
  EXPECT_EQ(lit.zones[1].lit_material_id, 0);
  EXPECT_EQ(lit.zones[1].material_id, 6);
  EXPECT_EQ(lit.zones[1].status, kZoneRest);

  // Without a "LensBody" material the "LensOff" zone has none, yet stays applied.
  const auto no_body = Open("DELETE FROM PbrMaterial WHERE Label = 'LensBody';");
  const EntityMaterialPlan bare = ResolveLensMaterial(*no_body, Lens("lens_zones"), false);
  EXPECT_EQ(bare.zones[0].material_id, 0);
  EXPECT_EQ(bare.zones[0].status, kZoneMaterialMissing);
  EXPECT_TRUE(bare.zones[0].applied);
  // The same 3 as with the material present: the zone's 4 polygons do not fall back to the rest,
  // and the lens still gets no base material.
  EXPECT_EQ(bare.rest_polygon_count, 3);
  EXPECT_EQ(bare.material_status, kNoBaseUnderZones);
}

// Each case pairs a zone outcome with the whole-lens material that follows from it. Deleting by
// label removes both "LensBody" rows, which is what lets the cases with the lens's own material be
// reached at all.
TEST_F(MaterialResolutionTest, ZoneAndLensBodyStatusesOfOtherModels) {
  const auto db = Open();
  const auto no_body = Open("DELETE FROM PbrMaterial WHERE Label = 'LensBody';");
  struct Case {
    const char* name;
    const ProjectorDatabase* db;
    LensRow lens;
    int32_t zone_status, rest, material, material_status;
  };
  // Whenever zones are applied the material is 0, otherwise it is 5 by label or, without that
  // label, the lens's own. The rest follows from the meshes: 100 - 30 = 70 for lens_100, 3 - 3 = 0
  // for lens_unused and 4 - 2 = 2 for lens_odd_slots.
  const Case cases[] = {
      {"only a glass slot", db.get(), Lens("lens_glass"), kZonesNoneApplied, 3, 5, kLensBodyByLabel},
      {"a slot no polygon uses", db.get(), Lens("lens_unused"), kZonesApplied, 0, 0, kNoBaseUnderZones},
      {"30 of 100 polygons in LensOn", db.get(), Lens("lens_100"), kZonesApplied, 70, 0, kNoBaseUnderZones},
      {"slot list shorter than the polygons", db.get(), Lens("lens_short_slots"), kZonesIgnoredNoFaceSlots, 3, 5,
       kLensBodyByLabel},
      {"only empty slot names", db.get(), Lens("lens_no_names"), kZonesNone, 2, 5, kLensBodyByLabel},
      {"procedural", db.get(), Lens("lens_procedural"), kZonesIgnoredProcedural, 0, 5, kLensBodyByLabel},
      {"no mesh", db.get(), Lens("no_such_model"), kZonesIgnoredNoMesh, 0, 5, kLensBodyByLabel},
      {"no model", db.get(), Lens(""), kZonesNone, 0, 5, kLensBodyByLabel},
      {"own material", no_body.get(), Lens("", 11), kZonesNone, 0, 11, kLensOwnMaterial},
      {"own material unlabelled", no_body.get(), Lens("", 4), kZonesNone, 0, 0, kLensOwnMaterialUnlabelled},
      {"own material missing", no_body.get(), Lens("", 99), kZonesNone, 0, 0, kLensNoMaterial},
      {"no material at all", no_body.get(), Lens(""), kZonesNone, 0, 0, kLensNoMaterial},
      {"slot indices outside the names", db.get(), Lens("lens_odd_slots"), kZonesApplied, 2, 0, kNoBaseUnderZones},
  };
  for (const Case& c : cases) {
    const EntityMaterialPlan plan = ResolveLensMaterial(*c.db, c.lens, false);
    EXPECT_EQ(plan.zone_status, c.zone_status) << c.name;
    EXPECT_EQ(plan.rest_polygon_count, c.rest) << c.name;
    EXPECT_EQ(plan.material_id, c.material) << c.name;
    EXPECT_EQ(plan.material_status, c.material_status) << c.name;
  }
  const EntityMaterialPlan glass = ResolveLensMaterial(*db, Lens("lens_glass"), false);
  EXPECT_EQ(glass.zones[0].status, kZoneNotInConvention);
  // One used slot is enough for kZonesApplied, so the unused "LensOn" slot can be seen only in the
  // status of its own zone.
  const EntityMaterialPlan unused = ResolveLensMaterial(*db, Lens("lens_unused"), false);
  EXPECT_EQ(unused.zones[1].status, kZoneUnusedByMesh);
  EXPECT_FALSE(unused.zones[1].applied);
  const EntityMaterialPlan procedural = ResolveLensMaterial(*db, Lens("lens_procedural"), false);
  EXPECT_TRUE(procedural.procedural);
  EXPECT_FALSE(procedural.has_faces);
  EXPECT_TRUE(procedural.zones.empty());
}

// Checks the whole chain from projector id to zones, and which parts of the plan stay at their
// defaults when the chain stops early.
TEST_F(MaterialResolutionTest, ProjectorPlans) {
  const auto db = Open();
  const MaterialPlan plan = ResolveProjectorMaterialPlan(*db, 1, 0, true);
  EXPECT_TRUE(plan.projector_found);
  EXPECT_EQ(plan.lens_status, kLensDefault);
  EXPECT_EQ(plan.resolved_lens_id, 10);
  EXPECT_TRUE(plan.lens_found);
  EXPECT_TRUE(plan.lit);
  EXPECT_EQ(plan.entity.material_id, 2);
  EXPECT_EQ(plan.lens.zones[1].status, kZoneOn);

  // Projector 2 has no default lens, so the resolved id is 0 and the lens part is not filled: its
  // material status stays 0, which is no status.
  const MaterialPlan none = ResolveProjectorMaterialPlan(*db, 2, 0, false);
  EXPECT_EQ(none.lens_status, kLensNone);
  EXPECT_FALSE(none.lens_found);
  EXPECT_EQ(none.lens.material_status, 0);
  EXPECT_EQ(none.entity.material_status, kEntityMaterialNull);

  // Lens 7 has a row but no relation to this projector; it is planned all the same and the status
  // keeps telling how it was chosen.
  const MaterialPlan kept = ResolveProjectorMaterialPlan(*db, 2, 7, false);
  EXPECT_EQ(kept.lens_status, kLensRequestedNoRelation);
  EXPECT_TRUE(kept.lens_found);
  EXPECT_EQ(kept.lens.material_status, kLensBodyByLabel);
  // Id 77 first passes as a request without relation; only the failed row lookup then changes the
  // status to kLensMissing.
  const MaterialPlan missing = ResolveProjectorMaterialPlan(*db, 2, 77, false);
  EXPECT_EQ(missing.lens_status, kLensMissing);
  EXPECT_EQ(missing.resolved_lens_id, 77);
  EXPECT_FALSE(missing.lens_found);
  EXPECT_EQ(ResolveProjectorMaterialPlan(*db, 3, 0, false).lens_status, kLensMissing);  // default lens 8 has no row

  // The three given values are kept even though nothing else is resolved, so the caller can still
  // see what was asked for.
  const MaterialPlan absent = ResolveProjectorMaterialPlan(*db, 404, 10, true);
  EXPECT_FALSE(absent.projector_found);
  EXPECT_EQ(absent.projector_id, 404);
  EXPECT_EQ(absent.requested_lens_id, 10);
  EXPECT_TRUE(absent.lit);
  EXPECT_EQ(absent.resolved_lens_id, 0);
  EXPECT_EQ(absent.lens_status, 0);
  EXPECT_EQ(absent.entity.material_status, 0);
}

// Compares the polygon lists with the slot list of lens_zones, 0 1 0 2 1 0 2 1 0 -1, and then
// tries meshes and plans that must give no lists.
TEST_F(MaterialResolutionTest, ZoneFacesForGeometry) {
  const auto db = Open();
  const MaterialPlanWithFaces faces = ResolveMaterialPlanWithFaces(*db, 1, 0);
  EXPECT_FALSE(faces.lit);
  EXPECT_TRUE(faces.entity_zones.empty());
  // Two and not three, because the "Glass" slot is planned but not applied.
  ASSERT_EQ(faces.lens_zones.size(), 2u);
  EXPECT_EQ(faces.lens_zones[0].slot_name, "LensOff");
  EXPECT_EQ(faces.lens_zones[0].polygon_indices, (std::vector<int32_t>{0, 2, 5, 8}));
  EXPECT_EQ(faces.lens_zones[1].polygon_indices, (std::vector<int32_t>{1, 4, 7}));
  // The plan was made for the lamp off, yet its zones can answer for the lamp on as well.
  EXPECT_EQ(faces.lens_zones[1].MaterialFor(true), 7);
  EXPECT_EQ(faces.lens_zones[1].MaterialFor(false), 6);
  // Polygons 3 and 6 are glass and polygon 9 has no slot, so all three get 0.
  EXPECT_EQ(PolygonZoneIndex(faces.lens_zones, 10), (std::vector<int32_t>{1, 2, 1, 0, 2, 1, 0, 2, 1, 0}));

  // A slot list that does not match the polygons gives no faces, even for an applied plan.
  const EntityMaterialPlan plan = ResolveLensMaterial(*db, Lens("lens_zones"), false);
  // Two slot entries against three polygons, passed with a plan that was made from another mesh.
  Mesh3D short_slots = *SlotMesh({"LensOff", "LensOn"}, {0, 1});
  short_slots.polygons.push_back({0, 1, 2, -1});
  EXPECT_TRUE(CollectZoneFaces(plan, short_slots).empty());
  EXPECT_TRUE(HasAppliedZone(plan));
  EXPECT_FALSE(HasAppliedZone(ResolveLensMaterial(*db, Lens("lens_glass"), false)));
  // Here the lengths match, one slot entry for one polygon, so the empty result comes from the
  // plan having no applied zone.
  EXPECT_TRUE(CollectZoneFaces(ResolveLensMaterial(*db, Lens("lens_glass"), false), *SlotMesh({"Glass"}, {0})).empty());
}

// Uses hand-written zones without a database, which allows overlapping and out-of-range polygons
// that CollectZoneFaces would not produce.
TEST(MaterialZone, MaterialForAndPolygonZoneIndex) {
  // A lit id of 0 means none, so both lamp states give the base material 5.
  const MaterialZone base_only{0, "LensOff", 5, 0, {1}};
  EXPECT_EQ(base_only.MaterialFor(true), 5);
  EXPECT_EQ(base_only.MaterialFor(false), 5);
  const std::vector<MaterialZone> zones = {{0, "a", 1, 0, {5, 1, -1, 6}}, {1, "b", 2, 0, {5, 3}}};
  // Polygon 5 belongs to the later zone; -1 and the count itself are ignored.
  EXPECT_EQ(PolygonZoneIndex(zones, 6), (std::vector<int32_t>{0, 1, 0, 2, 0, 2}));
  EXPECT_TRUE(PolygonZoneIndex(zones, 0).empty());
  // A negative count must act like 0 and not reach the vector's size.
  EXPECT_TRUE(PolygonZoneIndex(zones, -4).empty());
}

}  // namespace
}  // namespace common_drave
