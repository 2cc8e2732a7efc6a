/*
 * Checks the small functions that read, write and list projectors: the emitting and active states,
 * flag and colour writes, the document walk and the string conversion. The write tests compare the
 * object's dirty count before and after a call, since a needless mark is as much a failure as a
 * missing one. Null input is covered for the state, flag and listing functions.
 */
#include "cinema/memory.h"
#include "config/projector_config_dialog_command.h"
#include "core/plugin_ids.h"
#include "module_fixture.h"
#include "projector/projector_generator.h"
#include "projector/projector_switches.h"

using namespace cinema;
using namespace talvo;

namespace {

// Registration has to come before the allocation, which asks for the projector type by its id. The
// object is never inserted into a document, so TearDown frees it, before the module itself is
// taken down.
class AccessorsTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(RegisterProjectorGenerator());
    op_ = BaseObject::Alloc(kProjectorGeneratorId);
  }
  void TearDown() override {
    BaseObject::Free(op_);
    ModuleTest::TearDown();
  }
  BaseObject* op_ = nullptr;
};

TEST_F(AccessorsTest, ProjectorEmitsAndIsActive) {
  struct Case {
    int active, lamp, muted;  // -1: absent
    bool emits, is_active;
  } cases[] = {
      {-1, -1, -1, true, true}, {1, 1, 0, true, true},  {0, 1, 0, false, false},
      {1, 0, 0, false, true},   {1, 1, 1, false, true}, {-1, 0, -1, false, true},
  };
  for (const Case& c : cases) {
    BaseContainer* bc = op_->GetDataInstance();
    // An absent value is removed instead of set to false, which tests the defaults: with nothing
    // stored the projector is active, its lamp is on and it is not muted.
    for (auto [id, v] : {std::pair{kManagerActive, c.active}, {kManagerLamp, c.lamp}, {kManagerMuted, c.muted}}) {
      if (v < 0) {
        bc->RemoveData(id);
      } else {
        bc->SetBool(id, v != 0);
      }
    }
    // Lamp and mute stop the light but leave the projector active, while switching it off ends
    // both.
    EXPECT_EQ(ProjectorEmits(op_), c.emits) << c.active << c.lamp << c.muted;
    EXPECT_EQ(IsProjectorActive(op_), c.is_active);
  }
  EXPECT_FALSE(ProjectorEmits(nullptr));
  EXPECT_FALSE(IsProjectorActive(nullptr));
}

TEST_F(AccessorsTest, SetProjectorFlagMarksOnlyRealChangesAndNeverForLockOrSolo) {
  struct Case {
    Int32 id;
    bool value;
    bool marks;
  } cases[] = {
      {kManagerActive, true, false},  // already on by default
      {kManagerActive, false, true},  {kManagerLamp, false, true}, {kManagerSlide, false, true}, {kManagerMuted, true, true},
      {kManagerMuted, true, false},  // unchanged
      {kManagerLocked, true, false},  // lock: written, never marked
      {kManagerSolo, true, false},  // solo: written, never marked
      {kManagerLocked, false, false},
  };
  // The rows build on each other: muting marks the object the first time and not the second,
  // because the flag is then already set.
  for (const Case& c : cases) {
    const UInt32 before = op_->GetDirty(kDirtyData);
    SetProjectorFlag(op_, c.id, c.value);
    EXPECT_EQ(op_->GetDirty(kDirtyData) > before, c.marks) << c.id << " " << c.value;
    // A flag that was already on by default may never be stored, so it has to be read back with
    // the same default.
    const bool default_on = c.id == kManagerActive || c.id == kManagerLamp || c.id == kManagerSlide;
    EXPECT_EQ(op_->GetDataInstance()->GetBool(c.id, default_on), c.value) << c.id;
  }
  SetProjectorFlag(nullptr, kManagerActive, false);  // nothing
}

TEST_F(AccessorsTest, SetProjectorColourWritesOnlyADifferentColour) {
  UInt32 before = op_->GetDirty(kDirtyData);
  SetProjectorColour(op_, kDefaultManagerColour);  // equal to the default of a missing value
  EXPECT_EQ(op_->GetDirty(kDirtyData), before);
  // An equal colour is not even stored, so the container still relies on the default.
  EXPECT_FALSE(op_->GetDataInstance()->Contains(kManagerColour));
  SetProjectorColour(op_, {0.769, 0.275, 0.185});  // one component differs
  EXPECT_GT(op_->GetDirty(kDirtyData), before);
  before = op_->GetDirty(kDirtyData);
  SetProjectorColour(op_, {0.769, 0.275, 0.185});
  EXPECT_EQ(op_->GetDirty(kDirtyData), before);
}

TEST_F(AccessorsTest, ProjectorsAreListedDepthFirstParentsBeforeChildren) {
  BaseDocument* doc = BaseDocument::Alloc();
  EXPECT_TRUE(ListProjectorsInDocument(doc).empty());
  EXPECT_TRUE(ListProjectorsInDocument(nullptr).empty());
  auto make = [](Int32 type, const char* name) {
    BaseObject* op = BaseObject::Alloc(type);
    op->SetName(name);
    return op;
  };
  BaseObject* a = make(kObjectNull, "a");
  BaseObject* b = make(kObjectNull, "b");
  BaseObject* c = make(kObjectNull, "c");
  BaseObject* deep = make(kProjectorGeneratorId, "deep");
  BaseObject* p1 = make(kProjectorGeneratorId, "p1");
  BaseObject* child = make(kProjectorGeneratorId, "child of p1");
  BaseObject* last = make(kProjectorGeneratorId, "last");
  // Each insert without a parent or predecessor goes to the top of the document, so inserting in
  // reverse gives the order a, p1, last.
  doc->InsertObject(last, nullptr, nullptr);
  doc->InsertObject(p1, nullptr, nullptr);
  doc->InsertObject(a, nullptr, nullptr);
  b->InsertUnder(a);
  c->InsertUnder(b);
  deep->InsertUnder(c);  // three levels under a
  child->InsertUnder(p1);
  std::vector<std::string> names;
  for (BaseObject* op : ListProjectorsInDocument(doc)) names.push_back(op->GetName().GetUtf8());
  // The plain objects a, b and c are walked through but not listed, so deep comes first although
  // it lies three levels down.
  EXPECT_EQ(names, (std::vector<std::string>{"deep", "p1", "child of p1", "last"}));
  BaseDocument::Free(doc);
}

TEST_F(AccessorsTest, StringToStdString) {
  EXPECT_EQ(StringToStdString(String("Proj\xc3\xa9")), "Proj\xc3\xa9");
  EXPECT_EQ(StringToStdString(String()), "");
  cinema::testing::SetFailures({.allocation_countdown = 1});
  EXPECT_EQ(StringToStdString(String("x")), "");  // no copy: empty
  // Cleared at once, so that the simulated failure cannot reach TearDown.
  cinema::testing::SetFailures({});
}

}  // namespace
