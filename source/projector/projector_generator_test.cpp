/*
 * Drives the projector generator as the host does and checks what is left in its two stores: the
 * parameters in the object's container, and the aim, build memory and state cache in the node
 * data. The tests cover creation, Init on existing data, saving and loading, cloning, undo, dirty
 * checks, execution passes and a failed allocation. Fixture tests start with one projector in a
 * document. Where a dirty count is compared with an earlier one, that one is read after the test's
 * own change, so that only the generator's mark can raise it.
 */
#include "projector/projector_generator.h"

#include "cinema/document.h"
#include "cinema/hyperfile.h"
#include "cinema/scene_file.h"
#include "config/projector_config_dialog_command.h"
#include "core/info_sheet_data.h"
#include "core/plugin_ids.h"
#include "module_fixture.h"

using namespace cinema;
using namespace talvo;

namespace {

// SetUp inserts op_ into doc_, so freeing the document frees the projector too and a test must not
// free op_ itself. Both plugins have to be registered before Alloc, which looks the generator up
// by its id.
class ProjectorTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(RegisterAmGadgets());  // the Info Sheet value that Init writes
    ASSERT_TRUE(RegisterProjectorGenerator());
    doc_ = BaseDocument::Alloc();
    op_ = BaseObject::Alloc(kProjectorGeneratorId);
    ASSERT_NE(op_, nullptr);
    doc_->InsertObject(op_, nullptr, nullptr);
  }
  void TearDown() override {
    BaseDocument::Free(doc_);
    ModuleTest::TearDown();
  }
  cinema::ProjectorGenerator* Gen(BaseObject* op) { return op->GetNodeData<cinema::ProjectorGenerator>(); }
  BaseDocument* doc_ = nullptr;
  BaseObject* op_ = nullptr;
};

TEST_F(ProjectorTest, ANewObjectHasTheCreationDefaults) {
  const BaseContainer& bc = *op_->GetDataInstance();
  EXPECT_EQ(bc.GetInt32(kProjSource), 1);  // custom
  EXPECT_EQ(bc.GetFloat(kProjThrowRatio), 0.8);
  EXPECT_EQ(bc.GetFloat(kProjImageWidth), 500.0);
  EXPECT_EQ(bc.GetFloat(kProjRequestedWidth), 500.0);
  EXPECT_EQ(bc.GetFloat(kProjDistance), 500.0);
  EXPECT_EQ(bc.GetInt32(kProjStackRows), 2);
  EXPECT_EQ(bc.GetInt32(kProjStackColumns), 1);
  // The fallback is true, so a missing value fails here just as a stored true does.
  EXPECT_FALSE(bc.GetBool(kProjStacking, true));
  EXPECT_EQ(bc.GetVector(kProjColour), (Vector{90.0 / 255, 90.0 / 255, 90.0 / 255}));
  EXPECT_EQ(bc.GetString(kProjLensCover), String("0"));
  EXPECT_EQ(bc.GetString(kProjIlluminanceText), String("-"));
  EXPECT_EQ(bc.GetInt32(kProjVisibilityMask), 7);
  EXPECT_TRUE(bc.GetBool(kProjShowSpec));
  EXPECT_EQ(bc.GetType(kProjShowL2), Int32(DataType::Int32));
  EXPECT_EQ(bc.GetType(kProjSlideFile), Int32(DataType::Filename));
  // Custom fields in centimetres.
  EXPECT_EQ(bc.GetFloat(kProjBodyWidth), 80.0);
  EXPECT_EQ(bc.GetFloat(kProjBodyDepth), 110.0);
  EXPECT_EQ(bc.GetFloat(kProjLensDiameter), 16.0);
  EXPECT_EQ(bc.GetFloat(kProjLensL2), 20.0);
  EXPECT_EQ(bc.GetFloat(kProjShiftUp), 1.0);
  EXPECT_EQ(bc.GetFloat(kProjShiftLeft), 0.5);
  EXPECT_EQ(bc.GetFloat(kProjFrameWidth), 36.0);
  EXPECT_EQ(bc.GetInt32(kProjCustomMatrixW), 1920);
  EXPECT_GT(op_->GetDirty(kDirtyDescription), 0u);
  // The state record starts at its defaults; its zones are the material resolution's.
  const ProjectorState& s = *Gen(op_)->CurrentState();
  static_assert(std::is_same_v<decltype(s.body_zones), std::vector<common_drave::MaterialZone>>);
  EXPECT_FALSE(s.loaded);
  EXPECT_EQ(s.matrix_width, 1920);
  EXPECT_EQ(s.body_size, (Vector{80, 40, 110}));
  EXPECT_EQ(s.lens_exit, (Vector{0, -20, 55}));
  EXPECT_EQ(s.procedural_model.body_depth, 110);
  EXPECT_EQ(s.procedural_model.l2, 20);
  EXPECT_EQ(s.procedural_model_pose.l1_effective, 0);
  EXPECT_EQ(s.procedural_model_pose.exit_direction, (Vector{0, 0, 0}));  // pose values start at zero
  EXPECT_TRUE(s.has_fallback_lens);
  EXPECT_EQ(s.aspect, 0.5625);
  // RefreshForced is true and Valid is false on a new object, so its first evaluation resolves the
  // state instead of using these defaults.
  EXPECT_TRUE(Gen(op_)->StateCache().RefreshForced());
  EXPECT_FALSE(Gen(op_)->StateCache().Valid());
}

// Fields are held in metres and parameters in centimetres, so a length is multiplied by 100, and
// rounding, when asked for, acts on the product. Shifts, lumens and angles pass through unchanged
// either way.
TEST(CustomFieldParams, LengthsInCentimetresRoundedOnlyWhenAskedAndAKnownLensType) {
  common_drave::CustomProjectorFields f;
  f.body_depth = 1.1;              // 110.00000000000001 cm before rounding
  f.lens_l2 = 0.123456789;         // 12.3456789 cm
  f.lumens = 1234.56789012;        // not a length: never rounded
  f.shift_up = 0.1234567891;
  f.lens_rotation_deg = 12.3456789;
  for (bool rounding : {true, false}) {
    BaseContainer bc;
    WriteCustomFieldsToParams(&bc, f, rounding);
    // Without rounding the expected value is the product itself, because 1.1 * 100.0 is
    // 110.00000000000001 and would not equal a literal 110.0.
    EXPECT_EQ(bc.GetFloat(kProjBodyDepth), rounding ? 110.0 : 1.1 * 100.0) << rounding;
    EXPECT_EQ(bc.GetFloat(kProjLensL2), rounding ? 12.345679 : 0.123456789 * 100.0) << rounding;
    EXPECT_EQ(bc.GetFloat(kProjCustomLumens), 1234.56789012);
    EXPECT_EQ(bc.GetFloat(kProjShiftUp), 0.1234567891);
    EXPECT_EQ(bc.GetFloat(kProjLensRotation), 12.3456789);
  }
  struct Case {
    // Values outside 0 to 2 are written as 0, so 3 and -1 both come out as the first type.
    int32_t stored, written;
  } types[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}};
  for (const Case& c : types) {
    f.lens_type = c.stored;
    BaseContainer bc;
    WriteCustomFieldsToParams(&bc, f, true);
    EXPECT_EQ(bc.GetInt32(kProjLensType), c.written) << c.stored;
  }
}

TEST_F(ProjectorTest, InitKeepsVisibilitySwitchesThatArePresent) {
  BaseContainer* bc = op_->GetDataInstance();
  bc->SetBool(kProjShowSpec, false);
  bc->SetBool(kProjShowL3, true);
  bc->SetInt32(kProjVisibilityMask, 3);
  // A second Init, on an object that already holds data, may fill in what is absent but must not
  // overwrite these three.
  ASSERT_TRUE(Gen(op_)->Init(op_, false));
  EXPECT_FALSE(bc->GetBool(kProjShowSpec, true));
  EXPECT_TRUE(bc->GetBool(kProjShowL3));
  EXPECT_EQ(bc->GetInt32(kProjVisibilityMask), 3);
  EXPECT_FALSE(Gen(op_)->Init(nullptr, false));
}

// A new projector's parameters are the same whatever became of the one made before it
// (they are made once and kept per thread: a copy, never shared).
TEST_F(ProjectorTest, ANewProjectorGetsTheDefaultsWhateverBecameOfTheOneBefore) {
  BaseContainer* first = op_->GetDataInstance();
  const BaseContainer made = *first;
  first->SetString(kProjStackText, "changed");
  first->SetInt32(kProjModel, 7);
  first->SetInt32(kProjFrameChoice, 1);
  // A removed value is tested besides the changed ones: if the kept defaults were this very
  // container, the second projector would lack the switch.
  first->RemoveData(kProjShowSpec);
  BaseObject* second = BaseObject::Alloc(kProjectorGeneratorId);
  ASSERT_NE(second, nullptr);
  const BaseContainer& bc = *second->GetDataInstance();
  EXPECT_EQ(bc, made);
  EXPECT_EQ(bc.GetString(kProjStackText), String("Stacking off -- one machine."));
  EXPECT_EQ(bc.GetString(kProjStackShiftFirst), String("One machine: the shift on the Optics tab is the whole of it."));
  EXPECT_TRUE(bc.GetBool(kProjShowSpec));
  // The Info Sheet value names no model, no lens and no frame (frame choice 0).
  const auto* sheet = static_cast<const InfoSheetData*>(bc.GetCustomDataType(kProjInfoSheet, kInfoSheetDataId));
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->model, 0);
  EXPECT_EQ(sheet->lens, 0);
  EXPECT_EQ(sheet->frame, 0);
  BaseObject::Free(second);
}

TEST_F(ProjectorTest, AimDataIsWrittenAndReadOnlyAboveLevelZero) {
  ProjectorGenerator* g = Gen(op_);
  // Mode, target with its flag, follow point with its flag, and lens offset: six members for the
  // six values counted below, of which index 2 is the target's flag.
  g->Aim() = {3, {1, 2, 3}, true, {4, 5, 6}, true, {7, 8, 9}};
  HyperFile file;
  ASSERT_TRUE(g->Write(op_, &file));
  ASSERT_EQ(file.Values().size(), 6u);
  EXPECT_TRUE(file.Values()[2].is_bool);

  auto fresh = NewProjectorGenerator();
  HyperFile copy(file.Values());
  ASSERT_TRUE(fresh->Read(nullptr, &copy, 0));  // an old file: nothing read
  EXPECT_EQ(fresh->Aim().mode, 0);
  EXPECT_FALSE(fresh->BuildMemory().first_build_done);
  HyperFile again(file.Values());
  ASSERT_TRUE(fresh->Read(nullptr, &again, 1));
  EXPECT_EQ(fresh->Aim().mode, 3);
  EXPECT_EQ(fresh->Aim().follow, (Vector{4, 5, 6}));
  EXPECT_EQ(fresh->Aim().lens_offset, (Vector{7, 8, 9}));
  // Reading sets first_build_done, so a loaded projector does not pass for a newly made one.
  EXPECT_TRUE(fresh->BuildMemory().first_build_done);
  EXPECT_FALSE(fresh->BuildMemory().has_restored_origin);
  HyperFile short_file(std::vector<HyperFile::Value>(file.Values().begin(), file.Values().begin() + 2));
  EXPECT_TRUE(fresh->Read(nullptr, &short_file, 1));  // the host reports the short file itself
}

TEST_F(ProjectorTest, ASceneKeepsTheAimDataAndALevelZeroSceneReadsNone) {
  Gen(op_)->Aim() = {2, {10, 0, -300}, true, {}, false, {0, 0, 5}};
  std::string text, error;
  ASSERT_TRUE(SaveDocumentToText(doc_, &text, &error)) << error;
  BaseDocument* back = LoadDocumentFromText(text, &error);
  ASSERT_NE(back, nullptr) << error;
  ProjectorGenerator* g = Gen(back->GetFirstObject());
  EXPECT_EQ(g->Aim().mode, 2);
  EXPECT_EQ(g->Aim().target, (Vector{10, 0, -300}));
  EXPECT_FALSE(g->StateCache().Valid());  // the first evaluation resolves the state again
  BaseDocument::Free(back);

  // The saved text is turned into a level 0 scene by changing its first level entry, so the two
  // loads differ in nothing else. The ASSERT on the next line makes sure that there is something
  // to replace.
  const std::string level = "\"level\": 1";
  ASSERT_NE(text.find(level), std::string::npos);
  text.replace(text.find(level), level.size(), "\"level\": 0");
  back = LoadDocumentFromText(text, &error);
  ASSERT_NE(back, nullptr) << error;
  EXPECT_EQ(Gen(back->GetFirstObject())->Aim().mode, 0);
  BaseDocument::Free(back);
}

TEST_F(ProjectorTest, ADuplicateKeepsItsAimButRecordsItsOwnPosition) {
  ProjectorGenerator* g = Gen(op_);
  g->Aim().mode = 6;
  g->Aim().target = {1, 1, 1};
  g->Aim().has_target = true;
  // These two flags are tied to the source object and must be false in the copy, while
  // first_build_done and pending_lens_id carry over.
  g->BuildMemory().has_last_position = true;
  g->BuildMemory().has_aim_orientation = true;
  g->BuildMemory().first_build_done = true;
  g->BuildMemory().pending_lens_id = 42;
  BaseObject* dup = op_->GetClone();
  ASSERT_NE(dup, nullptr);
  ProjectorGenerator* d = Gen(dup);
  EXPECT_EQ(d->Aim().mode, 6);
  EXPECT_EQ(d->Aim().target, (Vector{1, 1, 1}));
  EXPECT_TRUE(d->BuildMemory().first_build_done);
  EXPECT_EQ(d->BuildMemory().pending_lens_id, 42);
  EXPECT_FALSE(d->BuildMemory().has_last_position);
  EXPECT_FALSE(d->BuildMemory().has_aim_orientation);
  EXPECT_NE(dup->GetGUID(), op_->GetGUID());
  EXPECT_EQ(*dup->GetDataInstance(), *op_->GetDataInstance());
  BaseObject::Free(dup);
  EXPECT_FALSE(g->CopyTo(nullptr, op_, nullptr, 0, nullptr));
}

TEST_F(ProjectorTest, ACloneOfADatabaseProjectorEqualsItsSourceInEveryParameter) {
  BaseContainer* bc = op_->GetDataInstance();
  bc->SetInt32(kProjSource, 0);
  bc->SetInt32(1002, 3);
  bc->SetInt32(1003, 5);
  bc->SetFloat(kProjThrowRatio, 1.37);
  bc->SetFloat(kProjImageWidth, 412.5);
  bc->SetBool(kProjStacking, true);
  bc->SetInt32(kProjStackRows, 3);
  // Removal makes the hard case: Init on the newly allocated clone writes the mask, so the copy of
  // the container must replace the clone's whole data and not merge into it, or the clone would
  // hold one value more than its source.
  bc->RemoveData(kProjVisibilityMask);  // Init writes it only when absent
  BaseObject* dup = op_->GetClone();
  ASSERT_NE(dup, nullptr);
  EXPECT_EQ(*dup->GetDataInstance(), *bc);
  BaseObject::Free(dup);
}

TEST_F(ProjectorTest, UndoOfAParameterChangeRestoresTheAimToo) {
  ProjectorGenerator* g = Gen(op_);
  g->Aim().mode = 1;
  g->Aim().target = {1, 2, 3};
  g->Aim().has_target = true;
  ASSERT_TRUE(doc_->StartUndo());
  // The undo step has to be taken before the change, since it records the state to return to.
  ASSERT_TRUE(doc_->AddUndo(kUndoChangeParameters, op_));
  ASSERT_TRUE(doc_->EndUndo());
  op_->SetParameter(DescID(kProjThrowRatio), GeData(2.2));
  // The aim lives in the node data and not in the container, so restoring it shows that the undo
  // step holds the node data as well.
  g->Aim().mode = 3;
  g->Aim().target = {7, 7, 7};
  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_EQ(op_->GetDataInstance()->GetFloat(kProjThrowRatio), 0.8);
  EXPECT_EQ(g->Aim().mode, 1);
  EXPECT_EQ(g->Aim().target, (Vector{1, 2, 3}));
  EXPECT_EQ(Gen(op_), g);  // restored in place
}

TEST_F(ProjectorTest, CheckDirtyMarksMovesAndTurnsButNotAScaleAlongY) {
  // The two moves lie on either side of the threshold, which is therefore somewhere between
  // 0.00009 and 0.0002 cm. Scaling v2 alone leaves the other axes and the position as they were,
  // and must not count as a turn.
  struct Case {
    const char* what;
    Matrix (*change)(Matrix);
    bool marks;
  } cases[] = {
      {"moved 0.00009 cm", [](Matrix m) { m.off.x += 0.00009; return m; }, false},
      {"moved 0.0002 cm", [](Matrix m) { m.off.x += 0.0002; return m; }, true},
      {"turned about Z", [](Matrix m) { return m * HPBToMatrix({0, 0, 0.01}); }, true},
      {"scaled along Y", [](Matrix m) { m.v2 = m.v2 * 3.0; return m; }, false},
      {"unchanged", [](Matrix m) { return m; }, false},
  };
  for (const Case& c : cases) {
    Matrix start = HPBToMatrix({0.4, 0.2, 0});
    start.off = {100, 200, 300};
    op_->SetMg(start);
    // Sets the matrix that CheckDirty compares with; without it the object has no build to measure
    // a move from.
    Gen(op_)->RememberBuildMatrix(op_->GetMg());
    op_->SetMg(c.change(start));
    const UInt32 before = op_->GetDirty(kDirtyData);
    Gen(op_)->CheckDirty(op_, doc_);
    EXPECT_EQ(op_->GetDirty(kDirtyData) > before, c.marks) << c.what;
  }
  // With no valid build recorded, even a move of 1e6 cm must leave the count as it was.
  Gen(op_)->BuildMemory().last_build_valid = false;
  op_->SetRelPos({1e6, 0, 0});
  const UInt32 before = op_->GetDirty(kDirtyData);
  Gen(op_)->CheckDirty(op_, doc_);
  EXPECT_EQ(op_->GetDirty(kDirtyData), before);  // nothing before the first build
}

TEST_F(ProjectorTest, ExecutionRunsAtThreePriorities) {
  PriorityList list;
  ASSERT_TRUE(Gen(op_)->AddToExecution(op_, &list));
  std::vector<Int32> priorities;
  for (const auto& e : list.Entries()) priorities.push_back(e.priority);
  EXPECT_EQ(priorities, (std::vector<Int32>{1000, 4999, 5001}));
  EXPECT_FALSE(Gen(op_)->AddToExecution(nullptr, &list));
  EXPECT_TRUE(doc_->ExecutePasses(true, true, true));
}

TEST_F(ProjectorTest, APassOnWorkerThreadsChecksEveryProjectorOffTheMainThread) {
  // Eight projectors in all, op_ and seven more, so that the workers have several objects to check
  // in one pass. The document owns the added ones.
  std::vector<BaseObject*> ops{op_};
  for (int i = 0; i < 7; ++i) {
    ops.push_back(BaseObject::Alloc(kProjectorGeneratorId));
    doc_->InsertObject(ops.back(), nullptr, nullptr);
  }
  std::vector<UInt32> before;
  for (BaseObject* op : ops) {
    // Without a remembered build matrix CheckDirty marks nothing, so the move on the next line
    // would go unseen.
    Gen(op)->RememberBuildMatrix(op->GetMg());
    op->SetRelPos({10, 0, 0});
    before.push_back(op->GetDirty(kDirtyData));
  }
  cinema::testing::SetWorkerThreads(true);
  EXPECT_TRUE(doc_->ExecutePasses(true, true, true));
  // The switch outlasts the test, so it is put back as soon as the pass is over.
  cinema::testing::SetWorkerThreads(false);
  for (std::size_t i = 0; i < ops.size(); ++i) EXPECT_GT(ops[i]->GetDirty(kDirtyData), before[i]) << i;
  EXPECT_EQ(cinema::testing::EscapedExceptionCount(), 0);
}

TEST_F(ProjectorTest, StoreAimContainer) {
  ProjectorGenerator* g = Gen(op_);
  Matrix m;
  m.off = {5, 6, 7};
  op_->SetMg(m);
  BaseContainer* bc = op_->GetDataInstance();
  BaseContainer old(kProjAimContainer);
  // Values from an earlier store: with neither flag set in the aim, the target has to survive and
  // the follow point has to go.
  old.SetVector(kAimTarget, {9, 9, 9});
  old.SetVector(kAimFollow, {8, 8, 8});
  bc->SetContainer(kProjAimContainer, old);
  g->Aim().mode = 4;
  StoreAimContainer(op_, bc);
  BaseContainer aim = bc->GetContainer(kProjAimContainer);
  EXPECT_EQ(aim.GetVector(kAimOrigin), (Vector{5, 6, 7}));  // the world position without a follow point
  EXPECT_EQ(aim.GetVector(kAimTarget), (Vector{9, 9, 9}));  // kept without a target
  EXPECT_EQ(aim.GetInt32(kAimMode), 4);
  EXPECT_FALSE(aim.Contains(kAimFollow));
  g->Aim().follow = {1, 2, 3};
  g->Aim().has_follow = true;
  g->Aim().target = {4, 4, 4};
  g->Aim().has_target = true;
  // With a follow point the origin is that point and no longer the world position (5, 6, 7), and
  // the new target replaces the kept one.
  StoreAimContainer(op_, bc);
  aim = bc->GetContainer(kProjAimContainer);
  EXPECT_EQ(aim.GetVector(kAimOrigin), (Vector{1, 2, 3}));
  EXPECT_EQ(aim.GetVector(kAimTarget), (Vector{4, 4, 4}));
  EXPECT_EQ(aim.GetVector(kAimFollow), (Vector{1, 2, 3}));
}

TEST_F(ProjectorTest, AllocationFailureGivesNoObject) {
  cinema::testing::SetFailures({.allocation_countdown = 2});  // the node, then its node data
  EXPECT_EQ(BaseObject::Alloc(kProjectorGeneratorId), nullptr);
  cinema::testing::SetFailures({});
}

}  // namespace
