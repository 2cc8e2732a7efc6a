// The manager's rows, rules and stored groups over projector objects in a document.
#include "manager/projector_manager_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cinema/scene_file.h"
#include "module_fixture.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/projector_switches.h"
#include "scenehook/projector_scenehook.h"

namespace talvo {
namespace {

using namespace cinema;

// Gives each test a document of its own. The plugins are registered before the document is
// allocated, because the tests look up the scene hook in it without ever inserting one.
class ManagerRowsTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(RegisterAmGadgets());
    ASSERT_TRUE(RegisterProjectorGenerator());
    ASSERT_TRUE(RegisterProjectorSceneHook());
    doc_ = BaseDocument::Alloc();
  }
  void TearDown() override {
    // Also frees the projectors inserted into the document, so the tests do not free them one by
    // one.
    BaseDocument::Free(doc_);
    ModuleTest::TearDown();
  }
  BaseObject* AddProjector(const std::string& group = {}, BaseObject* parent = nullptr) {
    BaseObject* op = BaseObject::Alloc(kProjectorGeneratorId);
    // With no predecessor given, the object goes to the front of its siblings, so the projector
    // added last is listed first.
    doc_->InsertObject(op, parent, nullptr);
    if (!group.empty()) SetProjectorGroup(op, group);
    return op;
  }
  // Flattens a list into one string that shows order and collapsed state together: A open and B
  // collapsed give "A,B*,".
  static std::string Names(const ManagerGroups& groups) {
    std::string out;
    for (const ManagerGroup& g : groups) out += g.name + (g.collapsed ? "*" : "") + ",";
    return out;
  }
  BaseDocument* doc_ = nullptr;
};

TEST_F(ManagerRowsTest, RowReadsEveryFieldAndDefaultsForMissingData) {
  const ManagerRow fresh = ReadManagerRow(nullptr);
  EXPECT_TRUE(fresh.active && fresh.lamp && fresh.slide);
  EXPECT_FALSE(fresh.locked || fresh.solo || fresh.muted || fresh.rotationFixed);
  EXPECT_EQ(fresh.colour, kDefaultManagerColour);
  EXPECT_TRUE(fresh.group.empty());

  // The name holds a two-byte UTF-8 character, so the check on the group also covers the
  // conversion to the host's string and back. Lamp and muted are left unset to see their defaults
  // beside stored values.
  BaseObject* op = AddProjector("B\xC3\xBChne");
  BaseContainer* bc = op->GetDataInstance();
  bc->SetBool(kManagerActive, false);
  bc->SetBool(kManagerSlide, false);
  bc->SetBool(kManagerLocked, true);
  bc->SetBool(kManagerSolo, true);
  bc->SetVector(kManagerColour, Vector(0.1, 0.2, 0.3));
  SetProjectorFloat(op, kProjRotation, 0.5);
  bc->SetBool(kProjAimLock, true);
  const ManagerRow row = ReadManagerRow(op);
  EXPECT_FALSE(row.active);
  EXPECT_TRUE(row.lamp);
  EXPECT_FALSE(row.slide);
  EXPECT_TRUE(row.locked && row.solo && row.rotationFixed);
  EXPECT_FALSE(row.muted);
  EXPECT_EQ(row.colour, Vector(0.1, 0.2, 0.3));
  EXPECT_EQ(row.group, "B\xC3\xBChne");
  EXPECT_DOUBLE_EQ(row.rotation, 0.5);
}

TEST_F(ManagerRowsTest, SoloMutesTheOthersAndRewritesOnlyWhatDiffers) {
  BaseObject* a = AddProjector();
  BaseObject* b = AddProjector();
  BaseObject* c = AddProjector({}, b);  // nested projectors count too
  b->GetDataInstance()->SetBool(kManagerSolo, true);
  EXPECT_TRUE(ReconcileSoloInDocument(doc_));
  EXPECT_TRUE(ReadManagerRow(a).muted);
  EXPECT_FALSE(ReadManagerRow(b).muted);
  EXPECT_TRUE(ReadManagerRow(c).muted);

  // Both counts are taken after the first run has settled the switches, so a later rise can come
  // only from the calls below.
  const UInt32 b_dirty = b->GetDirty(kDirtyData);
  const UInt32 a_dirty = a->GetDirty(kDirtyData);
  EXPECT_FALSE(ReconcileSoloInDocument(doc_)) << "nothing differs any more";
  // With a and b both solo, the wanted muted switches are {0,0,1}. Only a differs, going from
  // muted to unmuted, so b's count must not move.
  a->GetDataInstance()->SetBool(kManagerSolo, true);
  EXPECT_TRUE(ReconcileSolo({a, b, c}));
  EXPECT_FALSE(ReadManagerRow(a).muted);
  EXPECT_GT(a->GetDirty(kDirtyData), a_dirty);
  EXPECT_EQ(b->GetDirty(kDirtyData), b_dirty) << "an unchanged row is not touched";

  a->GetDataInstance()->SetBool(kManagerSolo, false);
  b->GetDataInstance()->SetBool(kManagerSolo, false);
  // Only c is still muted at this point, and it stands behind the null entry. It is released only
  // if the positions of flags and objects stay aligned.
  EXPECT_TRUE(ReconcileSolo({a, nullptr, b, c}));
  for (BaseObject* op : {a, b, c}) EXPECT_FALSE(ReadManagerRow(op).muted);
  EXPECT_FALSE(ReconcileSoloInDocument(nullptr));
}

TEST_F(ManagerRowsTest, CutAllAndSwitchToggleTargets) {
  BaseObject* a = AddProjector();
  BaseObject* b = AddProjector();
  EXPECT_FALSE(ManagerCutAllTarget({a, b})) << "something is live: cut everything";
  // The two projectors are cut in different ways, a by its lamp and b by being muted, and neither
  // counts as live.
  SetProjectorFlag(a, kManagerLamp, false);
  b->GetDataInstance()->SetBool(kManagerMuted, true);
  EXPECT_TRUE(ManagerCutAllTarget({a, b})) << "nothing is live: switch back on";
  EXPECT_TRUE(ManagerCutAllTarget({}));

  // Locking b does not change the answer, which depends on the lamp switches alone: off and on
  // give true, on alone gives false.
  b->GetDataInstance()->SetBool(kManagerLocked, true);
  EXPECT_TRUE(SwitchToggleTarget({a, b}, kManagerLamp));
  EXPECT_FALSE(SwitchToggleTarget({b}, kManagerLamp));
  EXPECT_FALSE(SwitchToggleTarget({}, kManagerLamp));

  int live = -1;
  bool all_cut = false;
  // The default row is the only live one: a has its lamp off and b is muted. The starting values
  // differ from the expected ones, so an output left unwritten would fail.
  CountManager({ReadManagerRow(a), ReadManagerRow(b), ManagerRow{}}, live, all_cut);
  EXPECT_EQ(live, 1);
  EXPECT_FALSE(all_cut);
  CountManager({}, live, all_cut);
  EXPECT_EQ(live, 0);
  EXPECT_TRUE(all_cut);

  int active = -1, lamp = -1;
  GroupTriStates({ReadManagerRow(a), ReadManagerRow(b)}, active, lamp);
  EXPECT_EQ(active, 1);  // all
  EXPECT_EQ(lamp, 2);    // mixed
}

TEST_F(ManagerRowsTest, GroupListKeepsOrderRenamesAndSurvivesSaveAndLoad) {
  AddProjector("Stage");
  AddProjector("Balcony");  // inserted first, so first in the hierarchy
  EXPECT_EQ(Names(LoadManagerGroups(doc_)), "Balcony,Stage,") << "groups named only by projectors";

  ManagerGroups groups = AddGroup(LoadManagerGroups(doc_), "Empty");
  groups = ToggleGroupCollapsed(groups, "Balcony");
  bool changed = false;
  // Empty stands at index 2 of Balcony, Stage, Empty. Moving it by -2 swaps it with index 0 and
  // does not shift the groups between.
  groups = MoveGroup(groups, "Empty", -2, changed);  // exchanges with the first, Stage stays
  EXPECT_TRUE(changed);
  EXPECT_EQ(Names(groups), "Empty,Stage,Balcony*,");
  // Renames the entry in the list only. The projector keeps the name "Stage", which matters after
  // loading.
  groups = RenameGroup(groups, "Stage", "Main stage");
  // The nameless group sits at index 1, so "Main stage" is at index 2 in memory but must be stored
  // under key 1.
  groups.insert(groups.begin() + 1, ManagerGroup{"", true});
  SaveManagerGroups(doc_, groups);

  // The number is written out instead of using the constant, so changing the constant fails here.
  // Lists in saved documents are found by this id.
  const BaseContainer* stored = doc_->FindSceneHook(kSceneHookId)->GetDataInstance()->GetContainerInstance(9200);
  ASSERT_NE(stored, nullptr);
  EXPECT_FALSE(stored->Contains(3)) << "an empty name is not stored and leaves no gap";
  EXPECT_EQ(stored->GetContainerInstance(1)->GetString(1).GetUtf8(), "Main stage");

  std::string text, error;
  ASSERT_TRUE(SaveDocumentToText(doc_, &text, &error)) << error;
  BaseDocument* loaded = LoadDocumentFromText(text, &error);
  ASSERT_NE(loaded, nullptr) << error;
  // The projector still names "Stage", so it comes back after the stored groups.
  EXPECT_EQ(Names(LoadManagerGroups(loaded)), "Empty,Main stage,Balcony*,Stage,");
  EXPECT_EQ(MakeUniqueGroupName(loaded, "Empty"), "Empty.1");
  EXPECT_EQ(MakeUniqueGroupName(loaded, ""), "Group");
  BaseDocument::Free(loaded);

  // The flag is still true from the earlier move, so this also shows that a refused move resets
  // it.
  MoveGroup(groups, "Empty", -1, changed);
  EXPECT_FALSE(changed) << "the first group cannot move up";
  EXPECT_TRUE(LoadManagerGroups(nullptr).empty());
  // There is nothing to check afterwards; the call only has to return without a document.
  SaveManagerGroups(nullptr, groups);
}

TEST_F(ManagerRowsTest, SavedListDropsEmptyNamesAndReadsBackWithoutProjectors) {
  SaveManagerGroups(doc_, {{"A", false}, {"", false}, {"B", true}});
  const BaseContainer* stored = doc_->FindSceneHook(kSceneHookId)->GetDataInstance()->GetContainerInstance(9200);
  ASSERT_NE(stored, nullptr);
  EXPECT_TRUE(stored->Contains(0) && stored->Contains(1));
  EXPECT_FALSE(stored->Contains(2));
  EXPECT_EQ(Names(LoadManagerGroups(doc_)), "A,B*,");
  // Only B is named as a member, so A is dropped, and B keeps its collapsed mark.
  EXPECT_EQ(Names(PruneEmptyGroups(LoadManagerGroups(doc_), {"B"})), "B*,");
}

// A null object is no projector, yet rows and groups work on it because they go by the data
// container and not by the object's type.
TEST_F(ManagerRowsTest, NullObjectsCarryTheManagerParameters) {
  std::vector<BaseObject*> objects;
  BaseObject* op = AppendNewNullObject(objects);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(op->GetType(), kObjectNull);
  SetProjectorGroup(op, "G");
  EXPECT_EQ(ReadManagerRow(op).group, "G");
  // The object never entered the document, so the fixture would not free it.
  BaseObject::Free(op);
}

}  // namespace
}  // namespace talvo
