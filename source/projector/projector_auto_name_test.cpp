// The name of a database projector following its model and lens.
#include <string>

#include "formatting/auto_name.h"
#include "projector/projector_interaction.h"
#include "projector/projector_params.h"
#include "projector/materials/projector_slide.h"
#include "projector_state_fixture.h"

using namespace cinema;
using namespace talvo;

namespace {

#if defined(TALVO_SAMPLE_DATABASE)

// Both tests call ApplyProjectorAutoName on a fixture projector and compare the visible name and
// the stored entries with what the label parts give for the same container.
class AutoNameTest : public ProjectorStateTest {
 protected:
  static std::string Full(const BaseContainer* bc) {
    const ProjectorLabel label = ProjectorLabelParts(bc);
    return common_drave::AutoName{label.head, label.model, label.lens}.Full();
  }
};

TEST_F(AutoNameTest, TheNameFollowsTheLensAndKeepsTheUsersWords) {
  BaseObject* op = NewProjector(1, 3);
  BaseContainer* bc = op->GetDataInstance();
  op->SetName("Projector");
  const std::string first = Full(bc);
  ASSERT_FALSE(first.empty());
  ApplyProjectorAutoName(op, false);
  EXPECT_EQ(op->GetName().GetUtf8(), first);
  EXPECT_EQ(bc->GetString(kProjAutoName).GetUtf8(), first);
  // The key holds the model in the high 32 bits and the lens in the low ones: model 1 with lens 3
  // gives 4294967296 + 3 = 4294967299.
  EXPECT_EQ(bc->GetInt64(kProjAutoNameKey), (Int64(1) << 32) | 3);
  // A name the user edited stays while the model and lens are the ones named.
  op->SetName(String("Stage left: " + first));
  ApplyProjectorAutoName(op, true);
  EXPECT_EQ(op->GetName().GetUtf8(), "Stage left: " + first);
  // Another lens replaces the automatic part inside it.
  bc->SetInt32(kProjLens, 5);
  const std::string second = Full(bc);
  // If both lenses gave the same name, the replacement checked below would prove nothing.
  ASSERT_NE(second, first);
  ApplyProjectorAutoName(op, true);
  EXPECT_EQ(op->GetName().GetUtf8(), "Stage left: " + second);
  EXPECT_EQ(bc->GetString(kProjAutoName).GetUtf8(), second);
  EXPECT_EQ(bc->GetInt64(kProjAutoNameKey), (Int64(1) << 32) | 5);
}

TEST_F(AutoNameTest, ProjectorsThatAreNotNamedAutomaticallyKeepTheirNames) {
  struct Case {
    const char* what;
    Int32 source, model;
    bool only_if_named;
  };
  // The first case has a usable model and is held back by the flag alone; the other three ask with
  // false and are held back by their source or model.
  for (const Case& c : {Case{"never named, asked only if named", 0, 1, true}, Case{"custom", 1, 1, false},
                        Case{"no model", 0, 0, false}, Case{"a model the database lacks", 0, 999, false}}) {
    SCOPED_TRACE(c.what);
    BaseObject* op = NewProjector(c.model, 3);
    BaseContainer* bc = op->GetDataInstance();
    bc->SetInt32(kProjSource, c.source);
    op->SetName("Hall A");
    // A copy of the whole container also catches a stray write of the stored name or key.
    const BaseContainer before = *bc;
    ApplyProjectorAutoName(op, c.only_if_named);
    EXPECT_EQ(op->GetName().GetUtf8(), "Hall A");
    EXPECT_EQ(*bc, before);
  }
  // A null object has to be accepted; returning without a crash is the check.
  ApplyProjectorAutoName(nullptr, false);
}

#endif

}  // namespace
