/*
 * Checks how parameters and database rows become the projector's plain values, and when the cached
 * state is built again. The first tests need no sample data: they fill containers by hand, or a
 * database from inline JSON, and compare the results with worked numbers. The tests under
 * TALVO_SAMPLE_DATABASE run on a fixture with real rows; there Resolve returns a shared pointer,
 * and comparing two such pointers tells a reused state from a reloaded one even when their
 * contents are equal. Several of these tests change one container step by step, so the order of
 * their steps matters.
 */
#include "projector/projector_state.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <limits>

#include "cinema/memory.h"
#include "core/info_sheet_data.h"
#include "projector_state_fixture.h"

using namespace cinema;
using namespace talvo;

namespace {

// Conversions that need no database.

TEST(MeshToHostArrays, MirrorsTheThirdAxisAndTurnsTheWinding) {
  // One triangle and one quad cover both winding rules. At scale 100 the vertex (1, 2, 3) becomes
  // (100, 200, -300), and (0, 0, -1) lands at z = 100, which shows that the third axis is negated
  // and not made absolute.
  common_drave::Mesh3D mesh;
  mesh.vertices = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {0, 0, -1}};
  mesh.uvs = {{0.1, 0.2}, {0.3, 0.4}, {0.5, 0.6}, {0.7, 0.8}};
  mesh.polygons = {{0, 1, 2, -1}, {0, 1, 2, 3}};
  HostMesh out;
  // A stale point is left in the output on purpose: were the result appended, the exact element
  // list below would start with (9, 9, 9).
  out.points = {{9, 9, 9}};  // cleared first
  MeshToHostArrays(mesh, &out, 100);
  EXPECT_THAT(out.points, ::testing::ElementsAre(Vector{100, 200, -300}, Vector{400, 500, -600},
                                                  Vector{700, 800, -900}, Vector{0, 0, 100}));
  // The triangle (0, 1, 2, -1) gives 0, 2, 1, 1 with its last index repeated, and the quad (0, 1,
  // 2, 3) gives 0, 3, 2, 1. The first vertex of a polygon stays first.
  EXPECT_THAT(out.polygons, ::testing::ElementsAre(0, 2, 1, 1, 0, 3, 2, 1));
  EXPECT_EQ(out.uvs.size(), 4u);
  EXPECT_EQ(out.uvs[3], (Vector{0.7, 0.8, 0}));

  // Three uvs now face four vertices. The four uvs of the first call must go as well, since the
  // same output is used again.
  mesh.uvs.pop_back();  // not one per vertex: no uvs
  MeshToHostArrays(mesh, &out, 1);
  EXPECT_TRUE(out.uvs.empty());
  EXPECT_EQ(out.points[0], (Vector{1, 2, -3}));
}

// Parsing stops at the first character that is no digit, so leading blanks and a sign are accepted
// and "abc" gives 0. That 0 differs from -1, which stands for no text at all.
TEST(ProjectorIdText, LeadingDigitsWithSignAndSaturation) {
  struct Case {
    const char* text;  // null: absent
    int32_t value;
  } cases[] = {
      {nullptr, -1},
      {"", -1},
      {"abc", 0},
      {"3", 3},
      {"  12 lenses", 12},
      {"-7", -7},
      {"+4", 4},
      {"99999999999999999999", std::numeric_limits<int32_t>::max()},
      {"-99999999999999999999", std::numeric_limits<int32_t>::min()},
  };
  for (const Case& c : cases) {
    BaseContainer bc;
    // Absent and empty are separate cases with one result: the null row leaves the identifier out
    // of the container, while the empty row stores a string without characters.
    if (c.text) bc.SetString(kProjLensCover, c.text);
    EXPECT_EQ(GetProjectorIdTextParam(&bc), c.value) << (c.text ? c.text : "(absent)");
  }
  // An integer under the same identifier is not taken for text: the stored 5 gives -1, the same
  // answer as a missing value or a null container.
  BaseContainer wrong_type;
  wrong_type.SetInt32(kProjLensCover, 5);
  EXPECT_EQ(GetProjectorIdTextParam(&wrong_type), -1);
  EXPECT_EQ(GetProjectorIdTextParam(nullptr), -1);
}

// The expected values show two readings of a stored travel. Up to 2 it is a fraction and is
// doubled, 1.5 to 3; above that it is a percentage, 25 to 0.25 and doubled to 0.5. So 2 gives 4
// but 2.5 gives 0.05. Negative travel ends at 0.
TEST(LegacyShift, FormerTravelBecomesTheDoubledFractionAndTheFormerIdsGo) {
  struct Case {
    double stored, migrated;
  } cases[] = {{25, 0.5}, {1.5, 3.0}, {2, 4}, {2.5, 0.05}, {0, 0}, {-3, 0}};
  for (const Case& c : cases) {
    BaseContainer bc;
    bc.SetInt32(kProjSource, 0);
    // One of the two former identifiers is enough to start the conversion; the horizontal one is
    // never set in this loop.
    bc.SetFloat(kProjLegacyShiftV, 0.1);
    for (Int32 id : {kProjShiftUp, kProjShiftDown, kProjShiftLeft, kProjShiftRight}) bc.SetFloat(id, c.stored);
    bc.SetFloat(kProjShiftV, 0.4);
    MigrateLegacyShiftParams(&bc);
    // The four directions are converted alike, so one stored value serves them all.
    for (Int32 id : {kProjShiftUp, kProjShiftDown, kProjShiftLeft, kProjShiftRight})
      EXPECT_DOUBLE_EQ(bc.GetFloat(id), c.migrated) << c.stored;
    EXPECT_FALSE(bc.Contains(kProjLegacyShiftH));
    EXPECT_FALSE(bc.Contains(kProjLegacyShiftV));
    EXPECT_EQ(bc.GetFloat(kProjShiftV), 0.4);  // a database projector keeps its vertical shift
  }

  // A custom projector's vertical shift is scaled by the travel's aspect (matrix V / H).
  BaseContainer custom;
  custom.SetInt32(kProjSource, 1);
  // The former value is 0 here: its presence starts the conversion, not its size.
  custom.SetFloat(kProjLegacyShiftH, 0);
  custom.SetInt32(kProjCustomMatrixW, 1920);
  custom.SetInt32(kProjCustomMatrixH, 1080);
  custom.SetFloat(kProjShiftV, 0.4);
  MigrateLegacyShiftParams(&custom);
  // 0.4 * 1080 / 1920 is 0.225, the shift after scaling by the height-to-width ratio of the custom
  // matrix.
  EXPECT_DOUBLE_EQ(custom.GetFloat(kProjShiftV), 0.4 * 1080 / 1920);

  // Without a former identifier nothing changes.
  BaseContainer current;
  // The value 25 would become 0.5 if it were converted. Because a conversion removes the former
  // identifiers, a second run finds none and leaves the new values as they are.
  current.SetFloat(kProjShiftUp, 25);
  const BaseContainer before = current;
  MigrateLegacyShiftParams(&current);
  EXPECT_EQ(current, before);
}

// The container is filled once and the loop changes the mode alone, so the fields below the mode
// must come out the same in each case.
TEST(OpticsRequest, EachFieldFromItsParameter) {
  BaseContainer bc;
  bc.SetFloat(kProjImageWidth, 400);
  bc.SetFloat(kProjRequestedWidth, 450);
  bc.SetFloat(kProjDistance, 700);
  bc.SetFloat(kProjPixelSize, 2.5);
  bc.SetFloat(kProjIlluminance, 800);
  bc.SetFloat(kProjThrowRatio, 1.75);
  bc.SetFloat(kProjRequestedDistance, 650);
  bc.SetString(kProjLensCover, "2");
  // Modes 0 and 7 fall back to SW but carry no requested width; the stored 450 is passed on for
  // mode 1 alone.
  struct Case {
    Int32 stored_mode;
    common_drave::OpticsMode mode;
    double requested_width;
  } cases[] = {{1, common_drave::OpticsMode::SW, 450}, {2, common_drave::OpticsMode::L, 0},
               {3, common_drave::OpticsMode::Pixel, 0}, {4, common_drave::OpticsMode::Lux, 0},
               {0, common_drave::OpticsMode::SW, 0},    {7, common_drave::OpticsMode::SW, 0}};
  for (const Case& c : cases) {
    bc.SetInt32(kProjOpticsMode, c.stored_mode);
    const ProjectorOpticsRequest r = BuildProjectorOpticsRequest(&bc, 0);
    EXPECT_EQ(r.mode, c.mode) << c.stored_mode;
    EXPECT_EQ(r.width_request, c.requested_width) << c.stored_mode;
    EXPECT_FALSE(r.target_drag);
    EXPECT_EQ(r.width, 400);
    EXPECT_EQ(r.distance_l, 700);
    EXPECT_EQ(r.pixel_size, 2.5);
    EXPECT_EQ(r.lux, 800);
    EXPECT_EQ(r.throw_ratio, 1.75);
    EXPECT_EQ(r.scene_distance, 650);
    EXPECT_EQ(r.previous_lens_count, 2);
  }
  // The second argument, not a parameter, decides whether the request counts as a drag of the
  // target.
  EXPECT_TRUE(BuildProjectorOpticsRequest(&bc, 1).target_drag);
  bc.SetBool(kProjAimLock, true);  // scene measurement off
  bc.RemoveData(kProjLensCover);
  // The requested distance of 650 is still stored, so the 0 comes from the aim lock. Without the
  // lens text the previous count is -1 and not 0.
  const ProjectorOpticsRequest off = BuildProjectorOpticsRequest(&bc, 0);
  EXPECT_EQ(off.scene_distance, 0);
  EXPECT_EQ(off.previous_lens_count, -1);
}

// Uses a custom projector with a null state, so sizes and counts come from the container alone.
TEST(FrameConfig, StackOffCustomFrameAndClampedCounts) {
  BaseContainer bc;
  bc.SetInt32(kProjSource, 1);
  bc.SetFloat(kProjBodyWidth, 50);
  bc.SetFloat(kProjBodyHeight, 20);
  // Rows and columns are stored while stacking is off; the configuration must still report a
  // single unit with a light factor of 1.
  bc.SetInt32(kProjStackRows, 3);
  bc.SetInt32(kProjStackColumns, 2);
  ProjectorFrameConfig off = ReadProjectorFrameConfig(&bc, nullptr);
  EXPECT_FALSE(off.enabled);
  EXPECT_EQ(off.first_count, 1);
  EXPECT_EQ(off.second_count, 1);
  EXPECT_EQ(off.lumens_factor, 1.0);
  EXPECT_FALSE(off.database_frame);
  EXPECT_EQ(off.frame_name, "");

  bc.SetBool(kProjStacking, true);
  // The frame measures 60 by 30 around a body of 50 by 20. Its height gives the vertical pitch of
  // 30, its width the least horizontal pitch of 60, and the gap of 5 makes that 65. Three rows of
  // two units give a light factor of 6.
  bc.SetInt32(kProjFrameChoice, 1);  // the custom frame
  bc.SetFloat(kProjFrameWidth, 60);
  bc.SetFloat(kProjFrameHeight, 30);
  bc.SetFloat(kProjStackGap, 5);
  const ProjectorFrameConfig on = ReadProjectorFrameConfig(&bc, nullptr);
  EXPECT_TRUE(on.enabled);
  EXPECT_EQ(on.first_count, 3);
  EXPECT_EQ(on.second_count, 2);
  EXPECT_DOUBLE_EQ(on.lumens_factor, 6);
  EXPECT_EQ(on.pitch_source, 4);  // the custom frame's height
  EXPECT_DOUBLE_EQ(on.first_spacing, 30);
  EXPECT_DOUBLE_EQ(on.minimum_second_spacing, 60);  // the frame is wider than the body
  EXPECT_DOUBLE_EQ(on.second_spacing, 65);
  EXPECT_TRUE(on.database_frame);
  EXPECT_TRUE(on.custom_frame);
  EXPECT_EQ(on.frame_name, "Custom frame");

  // Counts are read within 1 to 32, so unit identifiers never collide.
  bc.SetInt32(kProjStackRows, 1000);
  // A negative count is raised to 1, as the 1000 rows are lowered to the maximum of 32.
  bc.SetInt32(kProjStackColumns, -4);
  const ProjectorFrameConfig clamped = ReadProjectorFrameConfig(&bc, nullptr);
  EXPECT_EQ(clamped.first_count, kProjectorStackCountMax);
  EXPECT_EQ(clamped.second_count, 1);
  // The legacy switch stands for the custom frame when no choice is stored.
  bc.SetInt32(kProjFrameChoice, 0);
  // The stored choice has just been set to 0, and the switch is read in that case only; a choice
  // other than 0 would win over it.
  bc.SetBool(kProjLegacyFrame, true);
  EXPECT_EQ(GetProjectorFrameChoice(&bc), 1);
  EXPECT_TRUE(ReadProjectorFrameConfig(&bc, nullptr).custom_frame);
}

// A relation whose commercial window is stored the wrong way round, or too small.
TEST(StateFromDatabase, TheCommercialWindowIsSortedAndFloored) {
  // The first two rows hold the same window in both orders. In the third, 0.001 is sorted to the
  // front and raised to 0.01. In the last, both limits lie under the floor, so the window shrinks
  // to the single ratio 0.01.
  struct Case {
    double stored_min, stored_max, min, max;
  } cases[] = {{2.0, 1.2, 1.2, 2.0}, {1.2, 2.0, 1.2, 2.0}, {0.5, 0.001, 0.01, 0.5}, {0.005, 0.003, 0.01, 0.01}};
  for (const Case& c : cases) {
    // The rows come from the JSON string below, so no file has to exist at this path.
    common_drave::ProjectorDatabase db("/nowhere/projectors.db");
    // std::to_string writes six decimals, enough for the smallest ratios used here, 0.001 and
    // 0.003, to reach the parser as written.
    const std::string json = R"({"projectors": [{"id_projector": 10, "matrix_h": 1920, "matrix_v": 1080}],
      "lenses": [{"id_lens": 20}],
      "relations": [{"id_projo": 10, "id_lens": 20, "is_default": true,
        "commercial_ratio_min": )" + std::to_string(c.stored_min) +
                             R"(, "commercial_ratio_max": )" + std::to_string(c.stored_max) + "}]}";
    ASSERT_TRUE(db.LoadFromJson(json));
    BaseContainer bc;
    bc.SetInt32(kProjModel, 10);
    bc.SetInt32(kProjLens, 20);
    ProjectorState state;
    ASSERT_TRUE(LoadProjectorStateFromDatabase(&bc, &state, &db));
    EXPECT_TRUE(state.relation_found);
    EXPECT_DOUBLE_EQ(state.throw_ratio_min, c.min) << c.stored_min << " " << c.stored_max;
    EXPECT_DOUBLE_EQ(state.throw_ratio_max, c.max) << c.stored_min << " " << c.stored_max;
    EXPECT_DOUBLE_EQ(state.aspect, 1080.0 / 1920);
  }
}

// The model has a row but the lens has neither a row nor a relation. The load still succeeds: the
// stored lens 20 is kept, the throw window stays at its default of 0.8 to 1.5, and no image circle
// is set.
TEST(StateFromDatabase, WithoutRelationOrRowTheDefaultsStay) {
  common_drave::ProjectorDatabase db("/nowhere/projectors.db");
  ASSERT_TRUE(db.LoadFromJson(R"({"projectors": [{"id_projector": 10, "matrix_h": 0, "matrix_v": 0,
    "lumens_normal_iso": -1, "lumens_normal_ansi": 3000}]})"));
  BaseContainer bc;
  bc.SetInt32(kProjModel, 10);
  bc.SetInt32(kProjLens, 20);
  ProjectorState state;
  ASSERT_TRUE(LoadProjectorStateFromDatabase(&bc, &state, &db));
  EXPECT_FALSE(state.relation_found);
  EXPECT_EQ(state.lens_id, 20);
  EXPECT_EQ(state.throw_ratio_min, 0.8);
  EXPECT_EQ(state.throw_ratio_max, 1.5);
  EXPECT_TRUE(state.image_circle.empty());
  EXPECT_EQ(state.matrix_width, 1);  // raised to at least 1
  EXPECT_EQ(state.lumens, 3000);     // ANSI when there is no ISO figure
  EXPECT_TRUE(state.has_fallback_lens);
  // Compared without tolerance, so even the last rounding digit of the computed depth is part of
  // the expected value.
  EXPECT_EQ(state.fallback_lens.body_depth, 110.00000000000001);

  // 0 and -1 are no model identifiers, and 11 has no row in this database; each must report
  // failure and leave loaded false.
  for (int32_t model : {0, -1, 11}) {
    bc.SetInt32(kProjModel, model);
    ProjectorState none;
    EXPECT_FALSE(LoadProjectorStateFromDatabase(&bc, &none, &db)) << model;
    EXPECT_FALSE(none.loaded);
  }
  // A null database and a null container are both reported as a failed load.
  EXPECT_FALSE(LoadProjectorStateFromDatabase(&bc, &state, nullptr));
  EXPECT_FALSE(LoadProjectorStateFromDatabase(nullptr, &state, &db));
}

TEST(ShiftZone, FewerThanThreeCirclePointsLeaveNoZone) {
  auto gen = NewProjectorGenerator();
  auto state = std::make_shared<ProjectorState>();
  state->image_circle = {{0.5, 0}, {0, 0.5}};
  // Install swaps the state alone, so the zone has to be refreshed by the separate call that
  // follows.
  gen->StateCache().Install(state);
  gen->RefreshShiftZoneFromState();
  EXPECT_EQ(gen->CurrentShiftZone().scale, 0);
  EXPECT_TRUE(gen->CurrentShiftZone().polygon.empty());

  // A new object is made because the cache still shares the first one and treats an installed
  // state as constant.
  state = std::make_shared<ProjectorState>();
  // Three points are the fewest that form a zone; the last edge leads from point 2 back to 0.
  state->image_circle = {{0.5, 0}, {0, 0.5}, {-0.5, 0}};
  state->aspect = 0.6;
  gen->StateCache().Install(state);
  gen->RefreshShiftZoneFromState();
  const LensShiftZone zone = gen->CurrentShiftZone();
  EXPECT_EQ(zone.scale, 1);
  EXPECT_EQ(zone.aspect, 0.6);
  EXPECT_THAT(zone.edges, ::testing::ElementsAre(std::pair{0, 1}, std::pair{1, 2}, std::pair{2, 0}));
}

#if defined(TALVO_SAMPLE_DATABASE)

// Model 1 with lens 1 is resolved once and its record checked field by field; afterwards the cache
// must hand out that very object.
TEST_F(ProjectorStateTest, TheStateIsBuiltOnceAndReusedWhileNothingChanges) {
  BaseObject* op = NewProjector(1, 1);
  const auto first = Resolve(op);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->loaded);
  EXPECT_TRUE(first->relation_found);
  EXPECT_EQ(first->model_id, 1);
  EXPECT_EQ(first->lens_id, 1);
  EXPECT_EQ(first->matrix_width, 1920);
  EXPECT_EQ(first->matrix_height, 1200);
  EXPECT_EQ(first->lumens, 5000);
  EXPECT_EQ(first->image_ratio_h, 8);
  EXPECT_DOUBLE_EQ(first->throw_ratio_min, 0.38);
  EXPECT_DOUBLE_EQ(first->fixed_shift_y, 0.3125);
  EXPECT_EQ(first->image_circle.size(), 24u);
  EXPECT_DOUBLE_EQ(first->aspect, 1200.0 / 1920);
  EXPECT_EQ(first->stack_max_without_frame, 2);
  // The procedural body of the model, in centimetres.
  EXPECT_TRUE(first->procedural_body);
  EXPECT_FALSE(first->has_body_mesh);
  EXPECT_TRUE(first->procedural_pose);
  EXPECT_DOUBLE_EQ(first->body_size.x, 48);
  EXPECT_DOUBLE_EQ(first->body_size.y, 17);
  EXPECT_DOUBLE_EQ(first->body_size.z, 42);
  EXPECT_DOUBLE_EQ(first->procedural_model.body_width, 48);
  EXPECT_DOUBLE_EQ(first->procedural_model.body_depth, 42);
  // Equal shared pointers mean the same object, so this shows that the cache kept the state it
  // returned and not a copy.
  EXPECT_EQ(Gen(op)->CurrentState(), first);
  EXPECT_TRUE(Gen(op)->StateCache().Valid());
  EXPECT_FALSE(Gen(op)->StateCache().RefreshForced());
  const LensShiftZone zone = Gen(op)->CurrentShiftZone();
  EXPECT_EQ(zone.scale, 1);
  EXPECT_EQ(zone.polygon.size(), 24u);
  // The image circle has 24 points, so the closing edge runs from 23 to 0.
  EXPECT_EQ(zone.edges.back(), (std::pair<int32_t, int32_t>{23, 0}));

  for (int i = 0; i < 3; ++i) EXPECT_EQ(Resolve(op), first);  // the same record, not a reload
}

// The rows run in order on one container, and each builds on those before it. The legacy switch
// moves the frame choice from 0 to 1 and causes a refresh; once 1001 is stored, turning the switch
// off changes nothing, because the stored choice is used.
TEST_F(ProjectorStateTest, AChangedInputRefreshesAndTheSameValueDoesNot) {
  struct Case {
    const char* what;
    std::function<void(BaseContainer&)> change;
    bool refreshes;
  } cases[] = {
      {"same model", [](BaseContainer& bc) { bc.SetInt32(kProjModel, 1); }, false},
      {"model", [](BaseContainer& bc) { bc.SetInt32(kProjModel, 2); }, true},
      {"same lens", [](BaseContainer& bc) { bc.SetInt32(kProjLens, bc.GetInt32(kProjLens)); }, false},
      {"lens", [](BaseContainer& bc) { bc.SetInt32(kProjLens, 3); }, true},
      {"same colour", [](BaseContainer& bc) { bc.SetVector(kProjColour, bc.GetVector(kProjColour)); }, false},
      {"colour by the least amount",
       [](BaseContainer& bc) {
         Vector c = bc.GetVector(kProjColour);
         // Moves the component to the next representable number. A comparison with a tolerance
         // would miss this step and keep the old state.
         c.y = std::nextafter(c.y, 2.0);
         bc.SetVector(kProjColour, c);
       },
       true},
      {"custom frame by the legacy switch", [](BaseContainer& bc) { bc.SetBool(kProjLegacyFrame, true); }, true},
      {"frame", [](BaseContainer& bc) { bc.SetInt32(kProjFrameChoice, 1001); }, true},
      {"same frame", [](BaseContainer& bc) { bc.SetInt32(kProjFrameChoice, bc.GetInt32(kProjFrameChoice)); }, false},
      {"the legacy switch under a stored choice", [](BaseContainer& bc) { bc.SetBool(kProjLegacyFrame, false); },
       false},
      {"accessory", [](BaseContainer& bc) { bc.SetInt32(kProjAccessoryChoice, 1007); }, true},
      {"same accessory", [](BaseContainer& bc) { bc.SetInt32(kProjAccessoryChoice, 1007); }, false},
      {"a parameter the state does not use", [](BaseContainer& bc) { bc.SetFloat(kProjImageWidth, 321); }, false},
  };
  BaseObject* op = NewProjector(1, 2);
  auto before = Resolve(op);
  ASSERT_NE(before, nullptr);
  for (const Case& c : cases) {
    c.change(*op->GetDataInstance());
    const auto after = Resolve(op);
    ASSERT_NE(after, nullptr) << c.what;
    EXPECT_EQ(after != before, c.refreshes) << c.what;
    // The newest state becomes the reference, so a row expecting no refresh is compared with the
    // result of the row before it and not with the first state.
    before = after;
  }
  // The last changes of model and lens are still in force after the later rows.
  EXPECT_EQ(before->model_id, 2);
  EXPECT_EQ(before->lens_id, 3);
}

// Nothing in the container changes for the first two refreshes, so the new pointers can only come
// from the invalidation and the forced refresh.
TEST_F(ProjectorStateTest, ANaNColourAndTheInvalidationsAlwaysRefresh) {
  BaseObject* op = NewProjector(1, 1);
  auto before = Resolve(op);
  Gen(op)->InvalidateState();
  auto after = Resolve(op);
  EXPECT_NE(after, before);
  Gen(op)->ForceStateRefresh();
  before = after;
  after = Resolve(op);
  EXPECT_NE(after, before);
  op->GetDataInstance()->SetVector(kProjColour, {std::nan(""), 0.5, 0.5});
  // This call refreshes in any case, as the colour has just changed. The next one is the real
  // check, since the container is the same both times.
  before = Resolve(op);
  EXPECT_NE(Resolve(op), before);  // a NaN never equals the cached colour
}

TEST_F(ProjectorStateTest, ANewDatabaseFileRefreshesEveryProjectorAtItsNextEvaluation) {
  BaseObject* a = NewProjector(1, 1);
  // The second projector stores no lens and uses another model, so the reload is seen on two
  // caches with different contents.
  BaseObject* b = NewProjector(3, 0);
  const auto a1 = Resolve(a), b1 = Resolve(b);
  ASSERT_NE(a1, nullptr);
  ASSERT_NE(b1, nullptr);
  EXPECT_EQ(Resolve(a), a1);

  // The parameters of both projectors stay the same, so the replaced file alone must cause the
  // reloads.
  ReplaceDatabaseFile(std::chrono::seconds(10));  // a database update writes a new file
  const auto a2 = Resolve(a), b2 = Resolve(b);
  EXPECT_NE(a2, a1);
  EXPECT_NE(b2, b1);
  // The values agree although the pointers differ: the records were read again from equal data.
  EXPECT_EQ(a2->matrix_width, a1->matrix_width);
  EXPECT_EQ(b2->lens_id, b1->lens_id);
  // Each cache takes over the stamp at its own Resolve, and afterwards both hold the same one.
  EXPECT_EQ(Gen(a)->StateCache().DatabaseTime(), Gen(b)->StateCache().DatabaseTime());
  EXPECT_EQ(Resolve(a), a2);  // and then reused again
  EXPECT_EQ(Resolve(b), b2);
}

// Goes through the ways to have no usable state one after another on a single object: custom
// source, model 0, missing database file, no container and no object.
TEST_F(ProjectorStateTest, NoDatabaseOrACustomProjectorHasNoState) {
  BaseObject* op = NewProjector(1, 1);
  ASSERT_NE(Resolve(op), nullptr);
  EXPECT_NE(GetDatabaseProjectorState(op), nullptr);

  op->GetDataInstance()->SetInt32(kProjSource, 1);  // custom: the zone follows the travel
  EXPECT_EQ(Resolve(op), nullptr);
  // The cache counts as invalid after the custom source, so the return to the database source
  // further down has to load again.
  EXPECT_FALSE(Gen(op)->StateCache().Valid());
  EXPECT_EQ(GetDatabaseProjectorState(op), nullptr);
  const LensShiftZone zone = Gen(op)->CurrentShiftZone();
  EXPECT_EQ(zone.polygon.size(), 8u);
  EXPECT_EQ(zone.scale, 1);
  EXPECT_DOUBLE_EQ(zone.aspect, 1080.0 / 1920);
  // Reading the zone straight from the container must agree with the zone that the cache stored
  // during Resolve.
  const LensShiftZone read = ReadLensShiftZone(op->GetDataInstance(), nullptr);
  EXPECT_EQ(read.polygon, zone.polygon);

  op->GetDataInstance()->SetInt32(kProjSource, 0);
  op->GetDataInstance()->SetInt32(kProjModel, 0);
  // Resolve returns a record for model 0 while GetDatabaseProjectorState returns null, so callers
  // of Resolve have to test the loaded flag themselves.
  const auto unloaded = Resolve(op);  // a state whose loaded flag is false
  ASSERT_NE(unloaded, nullptr);
  EXPECT_FALSE(unloaded->loaded);
  EXPECT_EQ(GetDatabaseProjectorState(op), nullptr);

  common_drave::GetProjectorDatabaseRegistry().SetLocations({dir_ / "missing.db"});
  // A valid model is restored first, so that the null below is due to the missing file and not to
  // model 0.
  op->GetDataInstance()->SetInt32(kProjModel, 1);
  EXPECT_EQ(Resolve(op), nullptr);
  EXPECT_FALSE(Gen(op)->StateCache().Valid());
  EXPECT_EQ(Gen(op)->ResolveState(nullptr), nullptr);
  EXPECT_EQ(GetDatabaseProjectorState(nullptr), nullptr);
}

TEST_F(ProjectorStateTest, OpticsInputOfADatabaseProjectorAndACustomOne) {
  BaseObject* op = NewProjector(3, 0);
  BaseContainer* bc = op->GetDataInstance();
  bc->SetBool(kProjLensLock, true);
  bc->SetBool(kProjUseFormulas, false);
  bc->SetBool(kProjQuadPixel, true);
  // A width of 0 is stored to reach the lower limit of the matrix: it is read as 1 column, while
  // the 600 rows pass through.
  bc->SetInt32(kProjCustomMatrixW, 0);
  bc->SetInt32(kProjCustomMatrixH, 600);
  bc->SetFloat(kProjCustomLumens, 4000);
  // The window is stored the wrong way round, and the input must carry it unsorted, unlike the
  // commercial window of a database relation.
  bc->SetFloat(kProjCustomRatioMin, 2.0);
  bc->SetFloat(kProjCustomRatioMax, 1.0);
  const auto state = Resolve(op);
  ASSERT_NE(state, nullptr);
  // The pixel scale of 2 expected below depends on this flag of the sample model together with the
  // parameter set above.
  ASSERT_TRUE(state->quad_pixel_drive);

  const ProjectorOpticsInput in = BuildProjectorOpticsInput(bc, true, state.get(), 0.5);
  EXPECT_EQ(in.projector_id, 3);
  EXPECT_TRUE(in.from_database);
  EXPECT_TRUE(in.has_database_data);
  EXPECT_EQ(in.relations.size(), LensRelationsOfModel(3).size());
  EXPECT_FALSE(in.relations.empty());
  EXPECT_TRUE(std::all_of(in.relations.begin(), in.relations.end(), [](const common_drave::RelationRow& r) {
    return r.IdProjector == 3 && r.FormulaRatioLWSW.empty() && r.FormulaRatioLTL.empty();
  }));
  // The container stores lens 0, so the selected lens stays 0 while the built lens is the one that
  // the state resolved.
  EXPECT_EQ(in.built_lens_id, state->lens_id);
  EXPECT_GT(in.built_lens_id, 0);  // the default relation's lens
  EXPECT_EQ(in.selected_lens_id, 0);
  EXPECT_TRUE(in.lens_locked);
  EXPECT_FALSE(in.use_formula_range);
  EXPECT_EQ(in.custom_ratio_min, 2.0);  // as stored
  EXPECT_EQ(in.custom_ratio_max, 1.0);
  EXPECT_EQ(in.matrix_columns, 3840);
  EXPECT_EQ(in.matrix_rows, 2160);
  EXPECT_EQ(in.pixel_scale, 2);
  EXPECT_EQ(in.lumens, 6000);
  EXPECT_FALSE(in.lens_loss_preference);
  EXPECT_EQ(in.units_per_metre, 100);

  // Without the state: the custom matrix (at least 1) and lumens, pixel scale 1.
  const ProjectorOpticsInput bare = BuildProjectorOpticsInput(bc, false, state.get(), 0.5);
  EXPECT_FALSE(bare.has_database_data);
  EXPECT_EQ(bare.built_lens_id, 0);
  EXPECT_EQ(bare.matrix_columns, 1);
  EXPECT_EQ(bare.matrix_rows, 600);
  EXPECT_EQ(bare.lumens, 2000);
  EXPECT_EQ(bare.pixel_scale, 1);

  // A custom projector: no relations, the custom values even with a state.
  bc->SetInt32(kProjSource, 1);
  bc->SetFloat(kProjCustomLumens, -10);
  // Here with_state is true and a state is given, yet the custom source takes precedence.
  const ProjectorOpticsInput custom = BuildProjectorOpticsInput(bc, true, state.get(), 1);
  EXPECT_FALSE(custom.from_database);
  EXPECT_FALSE(custom.has_database_data);
  EXPECT_TRUE(custom.relations.empty());
  EXPECT_EQ(custom.lumens, 0);  // floored
  EXPECT_EQ(custom.matrix_rows, 600);
  EXPECT_EQ(custom.pixel_scale, 1);

  // The probes' override list stands for every model's relations.
  common_drave::RelationRow probe;
  probe.IdProjector = 77;
  probe.FormulaRatioLWSW = "kept";
  // The override answers for model 0 as well, which has no relations of its own, and its formula
  // text is returned as it was installed.
  SetLensRelationsOverride(std::vector{probe});
  EXPECT_EQ(LensRelationsOfModel(0).size(), 1u);
  EXPECT_EQ(LensRelationsOfModel(3)[0].FormulaRatioLWSW, "kept");
  // The override stays on this thread until it is removed, and later tests would read it in place
  // of the database relations.
  SetLensRelationsOverride(std::nullopt);
  EXPECT_TRUE(LensRelationsOfModel(0).empty());
}

// Counts prefetch attempts through the console: thread creation is made to fail, and each attempt
// then writes one line that can be counted.
TEST_F(ProjectorStateTest, TwoProjectorsOnOneModelStartOnePrefetch) {
  cinema::testing::ConsoleCapture capture;
  cinema::testing::SetFailures({.thread_creation = true});  // each start leaves one line
  const auto starts = [&capture] {
    const auto lines = capture.Texts();
    return std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find("cannot start the lens model prefetch thread") != std::string::npos;
    });
  };
  // The two objects have separate caches and different lenses, and each sees model 2 for the first
  // time. One line in total means that the second request for the same model started no thread.
  BaseObject* a = NewProjector(2, 1);
  BaseObject* b = NewProjector(2, 3);
  ASSERT_NE(Resolve(a), nullptr);
  ASSERT_NE(Resolve(b), nullptr);
  EXPECT_EQ(starts(), 1);
  // The forced refresh loads the state again, but the previous and the new model are equal, so
  // Resolve asks for no prefetch.
  Gen(a)->ForceStateRefresh();  // the same model again: no new prefetch
  Resolve(a);
  EXPECT_EQ(starts(), 1);
  // Another model is needed to raise the count, which also shows that the single line above was no
  // limit on starts in general.
  BaseObject* c = NewProjector(4, 1);
  Resolve(c);
  EXPECT_EQ(starts(), 2);
}

TEST_F(ProjectorStateTest, InitStoresTheInfoSheetOfModelLensAndFrame) {
  // Allocated directly, so the first checks see the info sheet as initialisation left it, before a
  // model was chosen.
  BaseObject* op = BaseObject::Alloc(kProjectorGeneratorId);
  // Looks the value up anew on each call, since UpdateInfoSheetParam may replace the stored data
  // and leave an earlier pointer dangling.
  const auto sheet = [op] {
    return static_cast<const InfoSheetData*>(op->GetDataInstance()->GetCustomDataType(kProjInfoSheet, kInfoSheetDataId));
  };
  ASSERT_NE(sheet(), nullptr);
  EXPECT_EQ(sheet()->model, 0);
  EXPECT_EQ(sheet()->frame, 0);
  // Choice 1 and the legacy switch both give -1 for the custom frame. Higher choices carry the
  // frame identifier plus 1000, so 1003 gives 3 and 1000 gives 0.
  struct Case {
    Int32 frame_choice;
    bool legacy;
    int32_t frame_id;
  } cases[] = {{0, false, 0}, {1, false, -1}, {0, true, -1}, {1003, false, 3}, {1000, false, 0}};
  for (const Case& c : cases) {
    BaseContainer* bc = op->GetDataInstance();
    bc->SetInt32(kProjModel, 4);
    bc->SetInt32(kProjLens, 2);
    bc->SetInt32(kProjFrameChoice, c.frame_choice);
    bc->SetBool(kProjLegacyFrame, c.legacy);
    UpdateInfoSheetParam(op);
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->model, 4);
    EXPECT_EQ(sheet()->lens, 2);
    EXPECT_EQ(sheet()->frame, c.frame_id) << c.frame_choice << " " << c.legacy;
  }
  UpdateInfoSheetParam(nullptr);  // nothing
  // The test allocated this object itself and has to free it.
  BaseObject::Free(op);
}

TEST_F(ProjectorStateTest, SummaryWithoutMeshesAndTheScreenWidthSolvers) {
  // Lens 0 selects no lens, so the summary takes its throw window from the model's default
  // relation.
  BaseObject* op = NewProjector(1, 0);
  ProjectorState summary;
  ReadProjectorDbSummary(op->GetDataInstance(), &summary);
  EXPECT_TRUE(summary.loaded);
  EXPECT_EQ(summary.lumens, 5000);
  EXPECT_DOUBLE_EQ(summary.throw_ratio_min, 1.2);  // the default relation
  EXPECT_DOUBLE_EQ(summary.throw_ratio_max, 1.5);
  // The summary leaves the relation flag and the lens at their defaults, so loaded can be true
  // while relation_found is false.
  EXPECT_FALSE(summary.relation_found);  // untouched
  EXPECT_EQ(summary.lens_id, 0);
  EXPECT_FALSE(summary.has_body_mesh);
  EXPECT_TRUE(summary.body_mesh.points.empty());

  // Mode SW: a requested width inside the window is taken, with the ratio it needs.
  BaseContainer* bc = op->GetDataInstance();
  bc->SetInt32(kProjLens, 3);
  bc->SetBool(kProjLensLock, true);  // the range is the mounted lens's window
  bc->SetInt32(kProjOpticsMode, 1);
  bc->SetFloat(kProjThrowRatio, 1.3);
  bc->SetFloat(kProjImageWidth, 300);
  bc->SetFloat(kProjDistance, 390);
  // The null state makes the solver load one for the database projector. A width of 300 at a
  // distance of 390 needs the ratio 1.3, which lies inside the window.
  ASSERT_TRUE(ApplyRequestedScreenWidth(bc, nullptr, 300, 0));
  EXPECT_GT(bc->GetFloat(kProjImageWidth), 0);
  const double ratio = bc->GetFloat(kProjThrowRatio);
  EXPECT_GE(ratio, 1.2 - 1e-9);
  EXPECT_LE(ratio, 1.5 + 1e-9);
  // A width of 100 would need 390 / 100 = 3.9, above the limit of 1.5. The result must therefore
  // lie between 390 / 1.5 = 260 and 390 / 1.2 = 325.
  const double clamped = ScreenWidthForThrowDistance(bc, nullptr, 100, 390);  // ratio 3.9: too narrow
  EXPECT_GE(390 / clamped, 1.2 - 1e-6);
  EXPECT_LE(390 / clamped, 1.5 + 1e-6);
}

// The expected ratio is the distance divided by the requested width of 300: 420 / 300 = 1.4 from
// the lens offset and 375 / 300 = 1.25 from the follow point.
TEST_F(ProjectorStateTest, TheRequestedWidthAtTheAimTargetsDistance) {
  BaseObject* op = NewProjector(1, 3);
  BaseContainer* bc = op->GetDataInstance();
  bc->SetBool(kProjLensLock, true);
  bc->SetInt32(kProjOpticsMode, 1);
  bc->SetFloat(kProjThrowRatio, 1.3);
  bc->SetFloat(kProjImageWidth, 200);
  bc->SetFloat(kProjDistance, 260);
  ProjectorGenerator* gen = Gen(op);
  struct Case {
    bool target, follow;
    double ratio;  // of the written width 300
  } cases[] = {
      {true, false, 1.4},   // |target - (matrix applied to the negated lens offset)| = 420
      {true, true, 1.25},   // |target - follow| = 375
      {false, false, 1.3},  // no target: the nominal distance of the current width and ratio
  };
  for (const Case& c : cases) {
    // Width and ratio are results of the previous case, so they are set back; 200 * 1.3 restores
    // the nominal distance of 260.
    bc->SetFloat(kProjImageWidth, 200);
    bc->SetFloat(kProjThrowRatio, 1.3);
    gen->Aim().has_target = c.target;
    gen->Aim().target = {0, 0, 400};
    gen->Aim().has_follow = c.follow;
    gen->Aim().follow = {0, 0, 25};
    gen->Aim().lens_offset = {0, 0, 20};
    ASSERT_TRUE(gen->ApplyScreenWidthAtTargetDistance(bc, 300, op)) << c.target << c.follow;
    EXPECT_DOUBLE_EQ(bc->GetFloat(kProjRequestedWidth), 300);
    const double width = bc->GetFloat(kProjImageWidth);
    if (c.target) {
      EXPECT_DOUBLE_EQ(width, 300);
      EXPECT_DOUBLE_EQ(bc->GetFloat(kProjThrowRatio), c.ratio) << c.target << c.follow;
    } else {
      // At 260 a width of 300 would need a ratio of about 0.87, so the written width is not
      // checked against 300. What must hold is that width times ratio still gives 260.
      EXPECT_NEAR(width * bc->GetFloat(kProjThrowRatio), 260, 1e-9);
    }
  }
}

#endif

}  // namespace
