#include <gtest/gtest.h>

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

// Refuses values of parameter 13, records the messages it gets, and answers button 40.
class EditedObject : public ObjectData {
 public:
  static NodeData* Alloc(GeListNode*) { return NewObjClear<EditedObject>(); }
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
  void SetUp() override {
    testing::ResetHost();
    ASSERT_TRUE(RegisterObjectPlugin(kEditedObject, "Edited", 0, EditedObject::Alloc, "", nullptr, 0));
    doc_ = BaseDocument::Alloc();
    op_ = BaseObject::Alloc(kEditedObject);
    doc_->InsertObject(op_, nullptr, nullptr);
  }
  void TearDown() override {
    BaseDocument::Free(doc_);
    testing::ResetHost();
  }
  EditedObject* Data() { return op_->GetNodeData<EditedObject>(); }
  BaseDocument* doc_ = nullptr;
  BaseObject* op_ = nullptr;
};

TEST_F(AttributeEditTest, AnEditIsOneUndoStepFollowedByTheMessageWithItsId) {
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

TEST_F(AttributeEditTest, AButtonPressSendsItsIdAndGivesTheNodesAnswer) {
  EXPECT_TRUE(PressDescriptionButton(op_, 40));
  EXPECT_FALSE(PressDescriptionButton(op_, 41));
  EXPECT_EQ(Data()->buttons, (std::vector<Int32>{40, 41}));
  EXPECT_FALSE(PressDescriptionButton(nullptr, 40));
}

}  // namespace
}  // namespace cinema
