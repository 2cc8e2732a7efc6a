/*
 * Edits parameters and presses buttons as a user would on a small object type whose data records
 * the messages it gets. The fixture registers that type and puts one object of it into a new
 * document. Each test then drives EditParameterAsUser or PressDescriptionButton and compares three
 * records: the object's container, the lists in its data and the document's undo count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cinema/description.h"
#include "cinema/document.h"
#include "cinema/memory.h"
#include "cinema/object.h"
#include "cinema/plugins.h"
#include "cinema_testing.h"

namespace cinema {
namespace {

constexpr Int32 kEditedObject = 990077;

// Refuses values of parameter 13, records the messages it gets, and answers button 40. Its
// description: a whole number 20 within 1..32768, a real 21 of at least 0, a real 22 without a
// range, a real 23 of at most 1.5 and a real 14 that it disables.
class EditedObject : public ObjectData {
 public:
  static NodeData* Alloc(GeListNode*) { return NewObjClear<EditedObject>(); }
  // Parameters 12 and 13 get no entry here, though the tests edit them too.
  bool GetDDescription(const GeListNode*, Description* description, Int32& flags) const override {
    // Starts from the type's default settings and adds a bound only where a pointer is given, so
    // an entry without a bound has none set here, rather than a bound of zero.
    const auto entry = [description](Int32 id, DataType type, const GeData* lo, const GeData* hi) {
      BaseContainer s = GetCustomDataTypeDefault(Int32(type));
      if (lo) s.SetData(kDescMin, *lo);
      if (hi) s.SetData(kDescMax, *hi);
      description->SetEntry(DescID(id), s, DescID());
    };
    const GeData one(Int32(1)), most(Int32(32768)), zero(0.0), high(1.5);
    entry(20, DataType::Int32, &one, &most);
    entry(21, DataType::Float, &zero, nullptr);
    entry(22, DataType::Float, nullptr, nullptr);
    entry(23, DataType::Float, nullptr, &high);
    entry(14, DataType::Float, &zero, nullptr);
    flags |= kDescFlagsDescLoaded;
    return true;
  }
  bool GetDEnabling(const GeListNode*, const DescID& id, const GeData&, Int32, const BaseContainer*) const override {
    return id.GetFirstId() != 14;
  }
  // Stores nothing itself: an accepted value still ends up in the node's container, where the
  // tests read it.
  bool SetDParameter(GeListNode*, const DescID& id, const GeData&, Int32& flags) override {
    if (id.GetFirstId() == 13) return false;
    return true;
  }
  bool Message(GeListNode* node, Int32 type, void* data) override {
    if (type == kMsgDescriptionPostSetParameter) {
      const auto* set = static_cast<const DescriptionPostSetValue*>(data);
      seen.push_back(set && set->descid ? set->descid->GetFirstId() : -1);
      // The value is in place when the message arrives.
      values.push_back(static_cast<BaseList2D*>(node)->GetDataInstance()->GetFloat(set->descid->GetFirstId()));
    }
    if (type == kMsgDescriptionCommand) {
      // The id is recorded before the answer is given, so a press that is answered with false is
      // in the list as well.
      buttons.push_back(static_cast<const DescriptionCommand*>(data)->id.GetFirstId());
      return static_cast<const DescriptionCommand*>(data)->id.GetFirstId() == 40;
    }
    return true;
  }
  std::vector<Int32> seen, buttons;
  std::vector<double> values;
};

class AttributeEditTest : public ::testing::Test {
 protected:
  // The type must be registered before an object of it can be allocated. If registration fails,
  // the assertion leaves SetUp with both pointers still null and the test body does not run.
  void SetUp() override {
    testing::ResetHost();
    ASSERT_TRUE(RegisterObjectPlugin(kEditedObject, "Edited", 0, EditedObject::Alloc, "", nullptr, 0));
    doc_ = BaseDocument::Alloc();
    op_ = BaseObject::Alloc(kEditedObject);
    doc_->InsertObject(op_, nullptr, nullptr);
  }
  // Only the document is freed, since the object was inserted into it.
  void TearDown() override {
    BaseDocument::Free(doc_);
    testing::ResetHost();
  }
  EditedObject* Data() { return op_->GetNodeData<EditedObject>(); }
  BaseDocument* doc_ = nullptr;
  BaseObject* op_ = nullptr;
};

TEST_F(AttributeEditTest, AnEditIsOneUndoStepFollowedByTheMessageWithItsId) {
  // Written straight into the container, which adds no undo step, so the count of 1 below comes
  // from the edit alone, and undoing it must bring back 1.0.
  op_->GetDataInstance()->SetFloat(12, 1.0);
  ASSERT_TRUE(EditParameterAsUser(op_, DescID(12), GeData(2.5)));
  EXPECT_EQ(Data()->seen, (std::vector<Int32>{12}));
  EXPECT_EQ(Data()->values, (std::vector<double>{2.5}));
  EXPECT_EQ(doc_->GetUndoCount(), 1);
  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_EQ(op_->GetDataInstance()->GetFloat(12), 1.0);
}

TEST_F(AttributeEditTest, ARefusedEditSendsNoMessage) {
  EXPECT_FALSE(EditParameterAsUser(op_, DescID(13), GeData(2.5)));
  EXPECT_TRUE(Data()->seen.empty());
  EXPECT_FALSE(EditParameterAsUser(nullptr, DescID(12), GeData(2.5)));
}

TEST_F(AttributeEditTest, ATypedNumberKeepsTheEntrysRange) {
  struct Case {
    Int32 id;
    GeData typed;
    GeData stored;
  };
  // Covers a value under, over and within a two-sided range, and then one-sided ranges: 23 has
  // only a maximum, so 2.0 becomes 1.5 while -2.0 stays.
  const Case cases[] = {
      {20, GeData(Int32(0)), GeData(Int32(1))},           {20, GeData(Int32(40000)), GeData(Int32(32768))},
      {20, GeData(Int32(7)), GeData(Int32(7))},           {21, GeData(-100.0), GeData(0.0)},
      {21, GeData(250.5), GeData(250.5)},                 {22, GeData(-7.0), GeData(-7.0)},
      {23, GeData(2.0), GeData(1.5)},                     {23, GeData(-2.0), GeData(-2.0)},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(EditParameterAsUser(op_, DescID(c.id), c.typed)) << c.id;
    const GeData* stored = op_->GetDataInstance()->GetData(c.id);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(*stored, c.stored) << c.id;
  }
  EXPECT_EQ(Data()->values.back(), -2.0);  // the message sees the stored value
  // Code setting a parameter keeps no range.
  ASSERT_TRUE(op_->SetParameter(DescID(20), GeData(Int32(0))));
  // The 0 lies under the entry's minimum of 1 and is stored all the same; typed by a user it
  // became 1 above.
  EXPECT_EQ(op_->GetDataInstance()->GetInt32(20), 0);
}

TEST_F(AttributeEditTest, ADisabledEntryTakesNoValueAndARefusalSaysWhy) {
  op_->GetDataInstance()->SetFloat(14, 1.0);
  std::string why;
  EXPECT_FALSE(EditParameterAsUser(op_, DescID(14), GeData(2.5), &why));
  EXPECT_EQ(why, "it is disabled on the page");
  EXPECT_EQ(op_->GetDataInstance()->GetFloat(14), 1.0);
  EXPECT_TRUE(Data()->seen.empty());
  // A refused edit must leave no empty undo step behind.
  EXPECT_EQ(doc_->GetUndoCount(), 0);
  EXPECT_FALSE(EditParameterAsUser(op_, DescID(13), GeData(2.5), &why));
  EXPECT_EQ(why, "the object refused the value");
  // The same string is passed again while it still holds the last refusal, which shows that a
  // successful edit empties it.
  EXPECT_TRUE(EditParameterAsUser(op_, DescID(21), GeData(2.5), &why));
  EXPECT_EQ(why, "");
}

TEST_F(AttributeEditTest, AButtonPressSendsItsIdAndGivesTheNodesAnswer) {
  EXPECT_TRUE(PressDescriptionButton(op_, 40));
  EXPECT_FALSE(PressDescriptionButton(op_, 41));
  // Both presses reached the node, whatever it answered; the press on a null object below has no
  // node to reach.
  EXPECT_EQ(Data()->buttons, (std::vector<Int32>{40, 41}));
  EXPECT_FALSE(PressDescriptionButton(nullptr, 40));
}

}  // namespace
}  // namespace cinema
