/*
 * Puts database and custom projectors into a test document, runs its passes, and checks both the
 * generated cache tree and the parameters the build writes back. Most tests go the same way:
 * create the projector, fill its container, call Build, then read GetCache, the container, or the
 * generator's Aim and BuildMemory. A container write made after the first build is followed by
 * SetDirty(kDirtyData), so that the next Build works on it. The throw distance test needs no
 * document and works on a bare container, and the last test compares the printed output of the
 * headless host. The tests are compiled only where a sample database is configured.
 */
#include "projector/projector_hierarchy.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "lens/lens_generator.h"
#include "openbox/openbox.h"
#include "projector/projector_aim.h"
#include "projector/materials/projector_materials.h"
#include "projector_state_fixture.h"
#include "projector/stack_units.h"

#if defined(TALVO_SAMPLE_DATABASE)

using namespace cinema;
using namespace talvo;

namespace {

// One line per object of a cache tree: indentation, type and name.
std::vector<std::string> Tree(const BaseObject* op, int depth = 0) {
  // Siblings are followed by the loop and children by recursion, parent before child, so comparing
  // two lists checks names, types, order and nesting at once. A null object gives an empty list.
  std::vector<std::string> out;
  for (; op; op = op->GetNext()) {
    out.push_back(std::string(2 * depth, ' ') + std::to_string(op->GetType()) + " " + op->GetName().GetUtf8());
    for (auto& line : Tree(op->GetDown(), depth + 1)) out.push_back(line);
  }
  return out;
}

// Looks at the direct children only. A missing cache gives an empty list, so a test fails on its
// size or content instead of following a null pointer.
std::vector<std::string> ChildNames(const BaseObject* op) {
  std::vector<std::string> out;
  for (const BaseObject* c = op ? op->GetDown() : nullptr; c; c = c->GetNext()) out.push_back(c->GetName().GetUtf8());
  return out;
}

class HierarchyTest : public ProjectorStateTest {
 protected:
  void SetUp() override {
    ProjectorStateTest::SetUp();
    RegisterCompanionObjects();
  }
  // No source is set, because a newly allocated projector builds the custom tree. Once inserted,
  // the object belongs to the document; a test that wants to free it must call Remove first.
  BaseObject* NewCustom() {
    BaseObject* op = BaseObject::Alloc(kProjectorGeneratorId);
    doc_->InsertObject(op, nullptr, nullptr);
    return op;
  }
  // The counts are stored as given, so a test can pass 0 or far too many and leave the limiting to
  // the build. Writing through GetDataInstance does not mark the object as changed, hence
  // SetDirty.
  static void Stack(BaseObject* op, int rows, int columns) {
    BaseContainer* bc = op->GetDataInstance();
    bc->SetBool(kProjStacking, true);
    bc->SetInt32(kProjStackRows, rows);
    bc->SetInt32(kProjStackColumns, columns);
    op->SetDirty(kDirtyData);
  }
  // A failed ASSERT returns only from this method, not from the test that called it, so tests that
  // need the cache check it again themselves.
  void Build() { ASSERT_TRUE(doc_->ExecutePasses(false, true, true)); }
};

TEST_F(HierarchyTest, ADatabaseProjectorHasItsLensAndBodyUnderTheRoot) {
  BaseObject* op = NewProjector(1, 1);
  // The lock alone makes ProjectorHasLens true, so the Lens child does not depend on how many
  // lenses cover the default throw ratio.
  op->GetDataInstance()->SetBool(kProjLensLock, true);
  Build();
  const BaseObject* root = op->GetCache();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetName(), String("BoxOrigin"));
  EXPECT_EQ(root->GetType(), kObjectNull);
  EXPECT_EQ(root->GetDataInstance()->GetInt32(kNullDisplay), 14);
  EXPECT_EQ(root->GetDataInstance()->GetFloat(kNullRadius), 10.0);
  EXPECT_EQ(root->GetDataInstance()->GetInt32(kNullOrientation), 1);
  // The light budget (preference 1050 on, 9021 off) leaves the light and the box out.
  const std::vector<std::string> names = ChildNames(root);
  ASSERT_GE(names.size(), 3u);
  // The camera is the first child even though it is added in the finishing step, after the root is
  // placed. Other tests rely on this when they skip it with GetDown()->GetNext().
  EXPECT_EQ(names[0], "ProjectorCamera");
  EXPECT_EQ(names[1], "Lens");
  EXPECT_EQ(names[2], "Body");
  for (std::size_t i = 3; i < names.size(); ++i) EXPECT_TRUE(names[i] == "Chassis" || names[i] == "Accessories") << names[i];
}

TEST_F(HierarchyTest, ALensThatIsNotMountedLeavesTheRootWithoutLens) {
  // Every build counts the lenses of the model that cover the ratio. Model 1's windows are
  // 0.38, 0.65-0.80, 1.20-1.50, 1.50-2.00 and 2.00-4.00: a ratio of 1.0 (400 cm wide at
  // 400 cm) lies in none, and lens 6 is not one of them to hold the ratio in its window.
  BaseObject* op = NewProjector(1, 6);
  BaseContainer* bc = op->GetDataInstance();
  bc->SetBool(kProjLensLock, false);
  // Ratio, width and distance agree with each other (400 / 400 = 1.0), so the ratio comes out the
  // same whichever of the three the build works out again.
  bc->SetFloat(kProjThrowRatio, 1.0);
  bc->SetFloat(kProjImageWidth, 400);
  bc->SetFloat(kProjDistance, 400);
  Build();
  // The count of covering lenses is stored as text. Reading as 0 while the lock is off is what
  // makes ProjectorHasLens false.
  EXPECT_EQ(bc->GetString(kProjLensCover).GetUtf8(), "0");
  EXPECT_NEAR(bc->GetFloat(kProjThrowRatio), 1.0, 1e-12);
  const std::vector<std::string> names = ChildNames(op->GetCache());
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[1], "Body");
  EXPECT_EQ(std::count(names.begin(), names.end(), "Lens"), 0);
}

TEST_F(HierarchyTest, ACustomProjectorGivesChassisLensAndBodyInThatOrder) {
  BaseObject* op = NewCustom();
  op->GetDataInstance()->SetInt32(kProjFrameChoice, 1);
  // With this on, the tree holds the 5102 light and the 1067570 box, which the other custom trees
  // checked here do not have.
  op->GetDataInstance()->SetBool(kProjKeepsViewportLight, true);
  Build();
  EXPECT_EQ(Tree(op->GetCache()),
            (std::vector<std::string>{"5140 BoxOrigin", "  5103 ProjectorCamera", "  1067570 Custom_OpenBox",
                                      "  5102 ProjectionLight", "  1067521 Chassis (Custom)", "  1068748 Lens",
                                      "  5100 Body (Custom)"}));
  // The database root stores orientation 1, the custom root stores no entry at all. Contains is
  // needed because GetInt32 cannot tell a missing entry from a stored 0.
  EXPECT_FALSE(op->GetCache()->GetDataInstance()->Contains(kNullOrientation));
}

TEST_F(HierarchyTest, ACustomFrameTakesItsDefaultsFromTheBody) {
  BaseObject* op = NewCustom();
  BaseContainer* bc = op->GetDataInstance();
  bc->SetInt32(kProjFrameChoice, 1);
  // A stored 0 counts as not given in all three fields. The frame width of 96 therefore follows
  // from a body of 80, and the tube falls back to 3.
  bc->SetFloat(kProjBodyWidth, 0);  // counts as 80
  bc->SetFloat(kProjFrameWidth, 0);
  bc->SetFloat(kProjFrameTube, 0);
  Build();
  // The first child is the camera. No light or box is kept in this tree, so the chassis comes
  // straight after it.
  const BaseObject* chassis = op->GetCache()->GetDown()->GetNext();
  ASSERT_EQ(chassis->GetName(), String("Chassis (Custom)"));
  EXPECT_DOUBLE_EQ(chassis->GetDataInstance()->GetFloat(kFrameWidth), 96.0);
  EXPECT_DOUBLE_EQ(chassis->GetDataInstance()->GetFloat(kFrameTube), 3.0);
}

TEST_F(HierarchyTest, ATwoByThreeRigHasSixUnitsWithTheirClonesOnTheLayoutGrid) {
  BaseObject* op = NewCustom();
  Stack(op, 2, 3);
  op->GetDataInstance()->SetFloat(kProjStackPitch, 50);
  Build();
  const BaseObject* root = op->GetCache();
  ASSERT_NE(root, nullptr);
  // The expected grid takes its spacing from the same reader and container, so the loop below
  // checks where the units are placed; that the pitch of 50 becomes the row spacing is checked by
  // number at the end.
  const ProjectorFrameConfig config = ReadProjectorFrameConfig(op->GetDataInstance(), nullptr);
  // Camera mapping is on by default and no projector has been selected, so the light budget
  // keeps no light: the 9021 stored in the scene is cleared and no tree has a light or a box.
  std::vector<std::string> expected{"5140 BoxOrigin", "  5103 ProjectorCamera"};
  std::vector<Vector> positions;
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 3; ++column) {
      const std::string rc = std::to_string(row) + "." + std::to_string(column);
      // Inside a unit the body comes before the lens, the reverse of the single machine, where the
      // lens comes first.
      expected.insert(expected.end(), {"  5140 Stack Unit " + rc, "    5103 StackMapCamera", "    5100 Stack Body " + rc,
                                       "    1068748 Stack Lens " + rc});
      // The grid is centred on the root and row 0 is the lowest: with a row spacing of 50 the two
      // rows lie at y = -25 and y = +25, and the three columns at -1, 0 and +1 times the column
      // spacing.
      positions.push_back({(column - 1) * config.second_spacing, (row - 0.5) * config.first_spacing, 0});
    }
  EXPECT_EQ(Tree(root), expected);
  int i = 0;
  for (const BaseObject* unit = root->GetDown()->GetNext(); unit; unit = unit->GetNext(), ++i) {
    // The unit id is stored on the unit's first child, the StackMapCamera, while row and column
    // are stored on the unit null itself. Units run row by row, so i = 4 is row 1, column 1.
    EXPECT_EQ(unit->GetDown()->GetDataInstance()->GetInt32(kProjStackUnitId), StackUnitId(i / 3, i % 3));
    EXPECT_EQ(unit->GetRelPos(), positions[i]) << unit->GetName().GetUtf8();
    EXPECT_EQ(unit->GetDataInstance()->GetInt32(kNullDisplay), 14);
    EXPECT_EQ(unit->GetDataInstance()->GetInt32(kProjUnitRow), i / 3);
    EXPECT_EQ(unit->GetDataInstance()->GetInt32(kProjUnitColumn), i % 3);
  }
  EXPECT_DOUBLE_EQ(config.first_spacing, 50.0);
}

TEST_F(HierarchyTest, OneByOneOrADisabledStackKeepsTheMachineUnderTheRoot) {
  // Each of the three cases comes down to one machine: 1 x 1, a 2 x 3 rig with stacking off, and a
  // row count of 0, which gives the same tree as 1. Stack turns stacking on, so the flag is set
  // again after it.
  for (auto [enabled, rows, columns] : {std::tuple{true, 1, 1}, {false, 2, 3}, {true, 0, 1}}) {
    BaseObject* op = NewCustom();
    Stack(op, rows, columns);
    op->GetDataInstance()->SetBool(kProjStacking, enabled);
    Build();
    EXPECT_EQ(ChildNames(op->GetCache()), (std::vector<std::string>{"ProjectorCamera", "Lens", "Body (Custom)"}));
  }
}

// An inactive projector loses its bodies and lenses but keeps its cameras: ProjectorCamera under
// the root and one StackMapCamera in each unit null. The single machine and the rig are built by
// the same pass.
TEST_F(HierarchyTest, AnInactiveProjectorKeepsOnlyTheRootAndTheUnitNulls) {
  BaseObject* single = NewCustom();
  BaseObject* rig = NewCustom();
  Stack(rig, 2, 3);
  for (BaseObject* op : {single, rig}) op->GetDataInstance()->SetBool(kManagerActive, false);
  Build();
  EXPECT_EQ(Tree(single->GetCache()), (std::vector<std::string>{"5140 BoxOrigin", "  5103 ProjectorCamera"}));
  std::vector<std::string> expected{"5140 BoxOrigin", "  5103 ProjectorCamera"};
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 3; ++column)
      expected.insert(expected.end(), {"  5140 Stack Unit " + std::to_string(row) + "." + std::to_string(column),
                                       "    5103 StackMapCamera"});
  EXPECT_EQ(Tree(rig->GetCache()), expected);
}

TEST_F(HierarchyTest, StackCountsAreClampedAndNoTwoUnitsShareAnId) {
  BaseObject* op = NewCustom();
  // Both counts lie outside what the build accepts or at its edge, so rows and columns each end at
  // kProjectorStackCountMax and the number of units is its square.
  Stack(op, 100000, 64);
  Build();
  std::set<int32_t> ids;
  int units = 0;
  for (const BaseObject* unit = op->GetCache()->GetDown()->GetNext(); unit; unit = unit->GetNext(), ++units) {
    const BaseContainer* bc = unit->GetDataInstance();
    EXPECT_LT(bc->GetInt32(kProjUnitColumn), 64);
    // The id is worked out again from the row and column each unit stores. A set as large as the
    // number of units therefore shows that StackUnitId gives no duplicate anywhere in the clamped
    // range.
    ids.insert(StackUnitId(bc->GetInt32(kProjUnitRow), bc->GetInt32(kProjUnitColumn)));
  }
  EXPECT_EQ(units, kProjectorStackCountMax * kProjectorStackCountMax);
  EXPECT_EQ(ids.size(), std::size_t(units));
}

TEST_F(HierarchyTest, AnUnchangedProjectorKeepsItsCacheAndAChangeRebuildsIt) {
  BaseObject* op = NewProjector(1, 1);
  Build();
  const BaseObject* first = op->GetCache();
  ASSERT_NE(first, nullptr);
  const BaseObject* first_body = first->GetDown();
  Build();
  // Equal pointers mean the tree was not built again; a rebuilt tree with the same content would
  // not pass.
  EXPECT_EQ(op->GetCache(), first);
  EXPECT_EQ(op->GetCache()->GetDown(), first_body);

  // Each change has to replace the cache once, and a further Build with nothing changed has to
  // leave the new cache alone. A build that kept marking its own object dirty would fail the
  // second check.
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"move", [&] { op->SetRelPos(op->GetRelPos() + Vector{10, 0, 0}); }},
      {"parameter", [&] {
         op->GetDataInstance()->SetFloat(kProjBodyWidth, 90);
         op->SetDirty(kDirtyData);
       }},
      {"new database", [&] {
         ReplaceDatabaseFile(std::chrono::seconds(5));
         Gen(op)->ForceStateRefresh();
         op->SetDirty(kDirtyData);
       }},
  };
  for (const Change& c : changes) {
    // Only the address is used later. The old tree is not read once the build has replaced it.
    const BaseObject* before = op->GetCache();
    c.apply();
    Build();
    EXPECT_NE(op->GetCache(), nullptr) << c.what;
    EXPECT_NE(op->GetCache(), before) << c.what;
    const BaseObject* rebuilt = op->GetCache();
    Build();
    EXPECT_EQ(op->GetCache(), rebuilt) << c.what << ": settles";
  }
}

// Identifiers of the polygon objects of a tree, by name.
std::map<std::string, UInt64> MeshIds(const BaseObject* op, std::map<std::string, UInt64> out = {}) {
  // The map goes down into the children and comes back with their entries added. A second mesh of
  // the same name would replace the first, so counting relies on unique names, which the row and
  // column in "Stack Body 0.1" provide.
  for (; op; op = op->GetNext()) {
    if (op->GetType() == kObjectPolygon) out[op->GetName().GetUtf8()] = op->GetGUID();
    out = MeshIds(op->GetDown(), std::move(out));
  }
  return out;
}

TEST_F(HierarchyTest, AMoveTakesTheModelMeshesIntoTheNewTreeAndANewDatabaseMakesThemAgain) {
  for (int side : {1, 3}) {
    BaseObject* op = NewProjector(1, 1);
    if (side > 1) Stack(op, side, side);
    Build();
    const auto before = MeshIds(op->GetCache());
    // One mesh per machine: 1 for the single projector, 9 for the 3 x 3 rig. The count is asserted
    // first because two empty maps would also compare equal later.
    ASSERT_EQ(before.size(), std::size_t(side * side)) << side;
    const std::vector<std::string> tree = Tree(op->GetCache());
    op->SetRelPos({50, 0, 20});
    Build();
    // The same identifiers after a move show that the mesh objects themselves were taken over from
    // the earlier root, not made again with equal content.
    EXPECT_EQ(MeshIds(op->GetCache()), before) << side;
    EXPECT_EQ(Tree(op->GetCache()), tree) << side;

    // The factor gives the two passes different offsets, 5 and 15 seconds. The meshes come from
    // the state, so a new state must not take over those of the earlier tree.
    ReplaceDatabaseFile(std::chrono::seconds(5 * side));
    Gen(op)->ForceStateRefresh();
    op->SetDirty(kDirtyData);
    Build();
    const auto remade = MeshIds(op->GetCache());
    ASSERT_EQ(remade.size(), before.size());
    // The at lookup throws for an unknown name, so the remade tree must also have the same mesh
    // names as before.
    for (const auto& [name, id] : remade) EXPECT_NE(before.at(name), id) << name;
  }
}

TEST_F(HierarchyTest, AFreshProjectorAimsAlongItsZAtTheThrowDistance) {
  BaseObject* op = NewCustom();
  op->GetDataInstance()->SetFloat(kProjImageWidth, 500);
  op->GetDataInstance()->SetFloat(kProjThrowRatio, 1.5);
  // The ratio mode keeps the throw distance: that of this image, 500 x 1.5 = 750 cm.
  op->GetDataInstance()->SetFloat(kProjDistance, 750);
  Build();
  // The first build supplies the target, since the test sets none. The projector stands unrotated
  // at the origin, so its Z axis is the world's and the target lies at (0, 0, 750).
  ASSERT_TRUE(Gen(op)->Aim().has_target);
  EXPECT_NEAR(op->GetDataInstance()->GetFloat(kProjImageWidth), 500.0, 1e-9);
  EXPECT_NEAR(Length(Gen(op)->Aim().target - Vector{0, 0, 750}), 0.0, 1e-9);
  EXPECT_TRUE(op->GetDataInstance()->GetBool(kProjTargetInForce));
  EXPECT_NEAR(op->GetDataInstance()->GetFloat(kProjRequestedDistance), 750.0, 1e-9);
}

// The build fills the display resolution, so the shift reads back in the units it was typed.
TEST_F(HierarchyTest, ATypedVerticalShiftReadsBackAsTyped) {
  BaseObject* op = NewCustom();
  Build();
  // SetParameter converts the typed value into the stored one and GetParameter converts it back,
  // unlike a direct container write. The conversion needs the display resolution, so a Build has
  // to come first.
  ASSERT_TRUE(op->SetParameter(DescID(kProjShiftV), GeData(0.1)));
  Build();
  GeData v;
  ASSERT_TRUE(op->GetParameter(DescID(kProjShiftV), v));
  EXPECT_NEAR(v.GetFloat(), 0.1, 1e-9);
}

// A database projector's vertical shift is shown in half picture heights of its own matrix:
// stored x 2 W / H. Typed 0.1 is stored as 0.1 / 3.2 = 0.03125 on 1920 x 1200 and as
// 0.1 / 3.5556 = 0.028125 on 1920 x 1080 and 3840 x 2160; the horizontal one as 0.1 / 2.
TEST_F(HierarchyTest, ATypedShiftOfADatabaseProjectorReadsBackAsTyped) {
  struct Row {
    int model, lens;
    double stored_v;
  };
  for (const Row& row : {Row{1, 3, 0.03125}, Row{5, 8, 0.028125}, Row{3, 3, 0.028125}}) {
    SCOPED_TRACE(row.model);
    BaseObject* op = NewProjector(row.model, row.lens);
    Build();
    ASSERT_TRUE(op->SetParameter(DescID(kProjShiftV), GeData(0.1)));
    ASSERT_TRUE(op->SetParameter(DescID(kProjShiftH), GeData(0.1)));
    Build();
    // The container shows the stored value, GetParameter the displayed one. Checking both matters
    // because a round trip alone would also succeed if neither direction converted anything.
    const BaseContainer* bc = op->GetDataInstance();
    EXPECT_NEAR(bc->GetFloat(kProjShiftV), row.stored_v, 1e-12);
    EXPECT_NEAR(bc->GetFloat(kProjShiftH), 0.05, 1e-12);
    for (const Int32 id : {kProjShiftV, kProjShiftH}) {
      GeData v;
      ASSERT_TRUE(op->GetParameter(DescID(id), v));
      EXPECT_NEAR(v.GetFloat(), 0.1, 1e-9) << id;
    }
    // Remove takes the object out of the document, which then no longer owns it, so it has to be
    // freed here. Each row thus starts without the previous projector.
    op->Remove();
    BaseObject::Free(op);
  }
}

// With the lens locked, every build holds the ratio in the lens's window: lens 3 of model 1
// spans 1.20 to 1.50, so 2.0 becomes 1.5 and 1.0 becomes 1.2.
TEST_F(HierarchyTest, ALockedLensHoldsTheRatioInItsWindow) {
  for (const auto& [typed, held] : {std::pair{2.0, 1.5}, {1.0, 1.2}, {1.3, 1.3}}) {
    BaseObject* op = NewProjector(1, 3);
    BaseContainer* bc = op->GetDataInstance();
    bc->SetBool(kProjLensLock, true);
    bc->SetFloat(kProjThrowRatio, typed);
    Build();
    EXPECT_NEAR(bc->GetFloat(kProjThrowRatio), held, 1e-9) << typed;
    // While the lock is on the ratio gives way and the lens stays, even for 2.0, which other
    // lenses of this model cover.
    EXPECT_EQ(bc->GetInt32(kProjLens), 3);
  }
}

// Moving the projector away from its target in the width mode raises the ratio; out of the
// lens's window (1.20 to 1.50) the lens that covers it is chosen: 400 cm wide at 540 cm is
// 1.35 (lens 3); 300 cm further back, 840 / 400 = 2.1 lies only in lens 5's 2.00 to 4.00.
TEST_F(HierarchyTest, AMoveOutOfTheLensWindowPicksTheLensThatCoversIt) {
  BaseObject* op = NewProjector(1, 3);
  BaseContainer* bc = op->GetDataInstance();
  // With the lock off the build may change the lens instead of holding the ratio inside the window
  // of lens 3.
  bc->SetBool(kProjLensLock, false);
  bc->SetInt32(kProjOpticsMode, 1);
  bc->SetFloat(kProjImageWidth, 400);
  bc->SetFloat(kProjRequestedWidth, 400);
  bc->SetFloat(kProjThrowRatio, 1.35);
  bc->SetFloat(kProjDistance, 540);
  Build();
  ASSERT_TRUE(Gen(op)->Aim().has_target);
  ASSERT_NEAR(bc->GetFloat(kProjThrowRatio), 1.35, 1e-9);
  ASSERT_EQ(bc->GetInt32(kProjLens), 3);
  const Vector target = Gen(op)->Aim().target;
  // The step goes straight away from the target, so the distance grows by exactly 300, from 540 to
  // 840, without any sideways part. A world position can be passed to SetRelPos because the object
  // has no parent.
  op->SetRelPos(op->GetMg().off - NormalizeVector(target - op->GetMg().off) * 300);
  Build();
  EXPECT_NEAR(bc->GetFloat(kProjThrowRatio), 2.1, 1e-6);
  EXPECT_EQ(bc->GetInt32(kProjLens), 5);
  // Only one window holds 2.1: the one before it ends at 2.00.
  EXPECT_EQ(bc->GetString(kProjLensCover).GetUtf8(), "1");
}

TEST_F(HierarchyTest, AimingStraightDownHoldsItsUpInTheParameters) {
  BaseObject* op = NewCustom();
  Build();
  auto* gen = Gen(op);
  // The target lies straight below the projector, so the aim is parallel to the world's up axis
  // and that axis cannot fix the roll. The build has to use an up direction of its own and keep it
  // in kProjHeldUp.
  gen->Aim().target = Vector{0, -500, 0};
  op->SetDirty(kDirtyData);
  Build();
  const Matrix mg = op->GetMg();
  EXPECT_GT(Dot(NormalizeVector(mg.v3), Vector{0, -1, 0}), 0.99999);
  const BaseContainer* bc = op->GetDataInstance();
  // This is the squared length, so the held vector must be longer than 0.5. That tells a real
  // direction from an unset zero vector.
  EXPECT_GT(Dot(bc->GetVector(kProjHeldUp), bc->GetVector(kProjHeldUp)), 0.25);
  const Matrix root = op->GetCache()->GetMl();
  // An axis built from two parallel vectors would have zero length or turn into NaN after
  // normalizing, so each one is checked for finite values and unit length.
  for (const Vector& v : {root.v1, root.v2, root.v3}) {
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    EXPECT_NEAR(Length(v), 1.0, 1e-9);
  }
}

TEST_F(HierarchyTest, ABuildChangeHoldsTheLensPointWhereTheNewBeamStarts) {
  BaseObject* op = NewProjector(1, 1);
  Build();
  auto* gen = Gen(op);
  const Vector before = op->GetDataInstance()->GetVector(kProjLensPoint);
  // The follow point is set to the present lens point, so holding it should move nothing in the
  // next build. This gives a settled start before the lens is changed.
  gen->Aim().follow = before;
  gen->Aim().has_follow = true;
  gen->Aim().mode = 2;
  gen->BuildMemory().pending_lens_id = 1;  // the handles await this lens
  op->SetDirty(kDirtyData);
  Build();
  ASSERT_EQ(gen->Aim().follow, before);  // the same build holds the point
  const Vector exit_before = gen->BuildMemory().axis_hold_point,
               direction_before = gen->BuildMemory().axis_hold_direction;
  // Another lens: the exit stays at the root's origin, where the beam starts, but the bent 90
  // lens 1 sends the beam up the body (0, 1, 0) where the straight lens 3 sends it ahead (0, 0, -1).
  op->GetDataInstance()->SetInt32(kProjLens, 3);
  // Without the lock the build could replace lens 3 by another one that covers the ratio.
  op->GetDataInstance()->SetBool(kProjLensLock, true);
  gen->BuildMemory().pending_lens_id = 3;
  op->SetDirty(kDirtyData);
  Build();
  ASSERT_EQ(op->GetDataInstance()->GetInt32(kProjLens), 3);
  // The next two checks confirm the set-up: the same exit point but another beam direction. If the
  // directions were equal, the test would pass without showing anything.
  ASSERT_LT(Length(gen->BuildMemory().axis_hold_point - exit_before), 1e-9);
  ASSERT_GT(Length(gen->BuildMemory().axis_hold_direction - direction_before), 1e-3) << "the lenses' beams differ";
  // The held lens point, projected onto the new beam's axis, stays where that beam starts.
  const Vector after = gen->Aim().follow;
  EXPECT_LT(Length(after - before), 1e-9);
  EXPECT_EQ(op->GetDataInstance()->GetVector(kProjLensPoint), after);
  // The held point is in world space and the root's position is relative to the projector, so the
  // point is brought into the projector's frame before the two are compared.
  EXPECT_NEAR(Length(op->GetCache()->GetRelPos() - Inverse(op->GetMg()) * after), 0.0, 1e-9);
}

TEST(ThrowDistanceInput, TheLensModeDecidesWhetherTheWidthOrTheRatioFollows) {
  struct Case {
    common_drave::OpticsMode lens_mode;
    double width, ratio, distance;
  };
  // Lens mode L keeps the ratio (the width follows); the others keep the width.
  using common_drave::OpticsMode;
  for (const Case c : {Case{OpticsMode::L, 600, 1.5, 900}, Case{OpticsMode::SW, 450, 2.0, 900},
                       Case{OpticsMode::Pixel, 450, 2.0, 900}, Case{OpticsMode::Lux, 300, 3.0, 900}}) {
    BaseContainer bc;
    const bool by_distance = c.lens_mode == OpticsMode::L;
    bc.SetInt32(kProjOpticsMode, common_drave::OpticsModeParameter(c.lens_mode));
    // The value that should follow starts out wrong on purpose. In mode L the width goes from 500
    // to 900 / 1.5 = 600; in the others the ratio goes from 1.0 to 900 / 450 = 2.0 or 900 / 300 =
    // 3.0.
    bc.SetFloat(kProjImageWidth, by_distance ? 500 : c.width);
    bc.SetFloat(kProjThrowRatio, by_distance ? c.ratio : 1.0);
    ApplyThrowDistanceInput(&bc, c.distance);
    EXPECT_DOUBLE_EQ(bc.GetFloat(kProjRequestedDistance), c.distance) << static_cast<int>(c.lens_mode);
    EXPECT_NEAR(bc.GetFloat(kProjImageWidth), c.width, 1e-9) << static_cast<int>(c.lens_mode);
    EXPECT_NEAR(bc.GetFloat(kProjThrowRatio), c.ratio, 1e-9) << static_cast<int>(c.lens_mode);
    if (by_distance) { EXPECT_DOUBLE_EQ(bc.GetFloat(kProjDistance), c.distance); }
  }
  BaseContainer near;
  near.SetFloat(kProjImageWidth, 500);
  near.SetFloat(kProjThrowRatio, 1);
  ApplyThrowDistanceInput(&near, 1e-6);  // below the library's minimum
  // A distance that is too small is dropped as a whole: no requested distance is written and the
  // ratio stays as it was.
  EXPECT_FALSE(near.Contains(kProjRequestedDistance));
  EXPECT_EQ(near.GetFloat(kProjThrowRatio), 1.0);
}

TEST_F(HierarchyTest, AMoveKeepsTheAimAsTheInteractionModeSays) {
  // A move either leaves the target in place, and the projector turns towards it, or takes the
  // target along, and the orientation stays. In mode 0 shift decides between the two; mode 6 takes
  // the target along without shift.
  struct Case {
    int mode;
    bool shift;
    bool target_moves;
    bool turns;
  };
  for (const Case c : {Case{0, false, false, true}, Case{0, true, true, false}, Case{1, true, true, false},
                       Case{6, false, true, false}}) {
    BaseObject* op = NewCustom();
    Build();
    auto* gen = Gen(op);
    if (c.mode == 6) {
      gen->Aim().follow = Vector{0, 0, 0};
      gen->Aim().has_follow = true;
    }
    gen->Aim().mode = c.mode;
    gen->BuildMemory().view_drag_shift = c.shift;
    // Target and axis are recorded only after the first build, because that build sets the target
    // and may turn the object.
    const Vector target = gen->Aim().target;
    const Vector z_before = op->GetMg().v3;
    op->SetRelPos({200, 0, 0});
    Build();
    EXPECT_EQ(Length(gen->Aim().target - target) > 1, c.target_moves) << c.mode;
    if (c.target_moves) {
      EXPECT_NEAR(Length(gen->Aim().target - (target + Vector{200, 0, 0})), 0.0, 1e-9);
    }
    const Vector z = op->GetMg().v3;
    EXPECT_EQ(Length(z - z_before) > 1e-6, c.turns) << c.mode;
    if (c.turns) {
      // The Z axis must lie on the line from the new position to the unmoved target, not merely
      // differ from the old axis.
      const Vector d = NormalizeVector(gen->Aim().target - op->GetMg().off);
      EXPECT_GT(Dot(z, d), 0.99999);
    }
  }
}

TEST_F(HierarchyTest, WorkerThreadsNeitherMakeMaterialsNorReleaseTheRotationLock) {
  cinema::testing::SetWorkerThreads(true);
  BaseObject* op = NewCustom();
  BaseTag* protection = op->MakeTag(kTagProtection);
  protection->GetDataInstance()->SetBool(kProtectionRotationLock, true);
  Build();
  ASSERT_NE(op->GetCache(), nullptr);
  EXPECT_EQ(cinema::testing::MaterialsMadeOffTheMainThread(), 0);
  EXPECT_EQ(doc_->GetFirstMaterial(), nullptr);
  // Without its material the casing shows its colour.
  const BaseObject* body = op->GetCache()->GetDown()->GetNext()->GetNext();
  ASSERT_EQ(body->GetName(), String("Body (Custom)"));
  EXPECT_EQ(body->GetDataInstance()->GetInt32(kObjectColourMode), kObjectColourModeOn);
  EXPECT_TRUE(protection->GetDataInstance()->GetBool(kProtectionRotationLock));
  cinema::testing::SetWorkerThreads(false);
  // Back on the main thread, the object is marked dirty because nothing else about it changed.
  // This build may then release the rotation lock that the worker build had to leave on.
  op->SetDirty(kDirtyData);
  Build();
  EXPECT_FALSE(protection->GetDataInstance()->GetBool(kProtectionRotationLock));
}

#if defined(HEADLESS_HOST_PROGRAM) && defined(TALVO_DATA_DIR) && defined(TALVO_PLUGIN_DIR)
// The cache lines that the headless host prints for the tree scene, as a user runs it.
TEST(HierarchyTreeDump, TheHeadlessHostPrintsEachGeneratedTree) {
  const std::string command = std::string(HEADLESS_HOST_PROGRAM) + " --plugins " + TALVO_PLUGIN_DIR + " " +
                              TALVO_DATA_DIR + "/hierarchy.scene.json";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> lines;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    std::string line(buffer);
    // Lines with " id " are cut there, since what follows is not compared. For the others find
    // returns npos, the first substr keeps the whole line and the second removes only the line
    // break.
    if (line.find("(cache:") != std::string::npos || line.find("object type 1067157") != std::string::npos)
      lines.push_back(line.substr(0, line.find(" id ")).substr(0, line.find_last_not_of("\n") + 1));
  }
  // Closing the pipe waits for the host and returns its exit status, so a host that printed the
  // right lines but ended with an error still fails.
  ASSERT_EQ(::pclose(pipe), 0);
  std::vector<std::string> expected{
      "  object type 1067157 \"Custom Projector\" \"Database Projector\"",
      "    (cache: type 5140 \"BoxOrigin\")",
      "      (cache: type 5103 \"ProjectorCamera\")",
      "      (cache: type 1068748 \"Lens\")",
      "      (cache: type 5100 \"Body\", 24 points, 6 polygons)",
      "  object type 1067157 \"Custom Projector\" \"Custom Projector\"",
      "    (cache: type 5140 \"BoxOrigin\")",
      "      (cache: type 5103 \"ProjectorCamera\")",
      "      (cache: type 1067521 \"Chassis (Custom)\")",
      "      (cache: type 1068748 \"Lens\")",
      "      (cache: type 5100 \"Body (Custom)\", 24 points, 6 polygons)",
      "  object type 1067157 \"Custom Projector\" \"Rig 2x3\"",
      "    (cache: type 5140 \"BoxOrigin\")",
      "      (cache: type 5103 \"ProjectorCamera\")"};
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 3; ++column) {
      const std::string rc = std::to_string(row) + "." + std::to_string(column);
      expected.push_back("      (cache: type 5140 \"Stack Unit " + rc + "\")");
      expected.push_back("        (cache: type 5103 \"StackMapCamera\")");
      expected.push_back("        (cache: type 5100 \"Stack Body " + rc + "\", 24 points, 6 polygons)");
      expected.push_back("        (cache: type 1068748 \"Stack Lens " + rc + "\")");
    }
  expected.push_back("  object type 1067157 \"Custom Projector\" \"Inactive Projector\"");
  expected.push_back("    (cache: type 5140 \"BoxOrigin\")");
  expected.push_back("      (cache: type 5103 \"ProjectorCamera\")");
  EXPECT_EQ(lines, expected);
}
#endif

}  // namespace

#endif
