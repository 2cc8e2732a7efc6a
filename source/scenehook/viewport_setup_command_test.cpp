// "Set Up Viewport And Render": what it writes, what it reports, and its undo step.
#include "scenehook/beam_overlay_command.h"

#include <gtest/gtest.h>

#include <string>

#include "cinema/files.h"
#include "cinema/render.h"
#include "cinema/view.h"
#include "module_fixture.h"
#include "scenehook/projector_scenehook.h"

namespace talvo {
namespace {

using namespace cinema;

// Fixture for the command alone: plain objects registered with the hook stand in for projectors,
// so neither the generator nor a document pass is needed.
class ViewportSetupTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(RegisterProjectorSceneHook());
    doc_ = BaseDocument::Alloc();
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
    // Points into the active view's own container, so the tests see at once what the command
    // writes there.
    view_ = doc_->GetActiveBaseDraw()->GetDataInstance();
  }
  // Registers n objects with the scene hook, as n executed projectors would be.
  void RegisterProjectors(int n) {
    for (int i = 0; i < n; ++i) {
      BaseObject* op = BaseObject::Alloc(kObjectNull);
      doc_->InsertObject(op, nullptr, nullptr);
      RegisterProjectorWithSceneHook(op);
    }
  }
  void SetView(Int32 shadows, bool quality, Int32 map, Int32 supersampling) {
    view_->SetInt32(6221, shadows);
    view_->SetBool(1071, quality);
    view_->SetInt32(6222, map);
    view_->SetInt32(8010, supersampling);
  }
  std::string Run() {
    // The capture lasts for one run, so a second run does not see the first one's report.
    cinema::testing::ConsoleCapture console;
    EXPECT_TRUE(command_.Execute(doc_));
    const auto lines = console.Texts();
    // EXPECT and not ASSERT, because this helper returns a value; the empty case is therefore
    // handled below.
    EXPECT_EQ(lines.size(), 1u);
    return lines.empty() ? std::string() : lines.back();
  }
  static bool Has(const std::string& line, const std::string& part) { return line.find(part) != std::string::npos; }
  BaseDocument* doc_ = nullptr;
  BaseContainer* view_ = nullptr;
  ProjectorViewportSetupCommand command_;
};

// The first run starts with most values too low or off, and the second finds them all in place.
// The second must write nothing, add no undo step and save no preferences, but still report every
// value as already set.
TEST_F(ViewportSetupTest, SetsTheViewAndRenderValuesInOneUndoStepAndASecondRunChangesNothing) {
  RegisterProjectors(12);
  SetView(1, false, 512, 1);
  GetWorldContainerInstance()->SetInt32(1073, 8);
  GetWorldContainerInstance()->SetInt32(1072, 50);
  BaseContainer rd;
  rd.SetInt32(5002, 0);
  rd.SetInt32(kRenderSettingsXResolution, 1280);
  SetActiveRenderSettings(doc_, rd);
  EXPECT_EQ(command_.GetState(doc_), kCommandStateEnabled);

  const std::string line = Run();
  EXPECT_EQ(view_->GetInt32(6221), 3);
  EXPECT_TRUE(view_->GetBool(1071));
  EXPECT_EQ(view_->GetInt32(6222), 2048);
  EXPECT_EQ(view_->GetInt32(8010), 2);
  // Twelve projectors are fewer than 30, so the limit rises to 30; the limit of 50 next to it is
  // already higher and must not be lowered.
  EXPECT_EQ(GetWorldContainerInstance()->GetInt32(1073), 30);
  EXPECT_EQ(GetWorldContainerInstance()->GetInt32(1072), 50);
  EXPECT_EQ(cinema::testing::WorldPreferenceSaves(), 1);
  EXPECT_EQ(GetRenderAntiAliasing(doc_), 2);
  EXPECT_EQ(doc_->GetUndoCount(), 1);
  for (const char* part :
       {"[Projector] viewport set up for 12 projector(s): shadows -> Colored Layered", ", high quality -> on",
        ", shadow map 512 -> 2048", ", supersampling 1 -> 2x2", ", shadow-casting lights 8 -> 30 (saved)",
        ", viewport lights already 50", ", render anti-aliasing -> Best. Merged shadows"})
    EXPECT_TRUE(Has(line, part)) << part << "\n" << line;
  EXPECT_EQ(command_.GetState(doc_), kCommandStateEnabledChecked);

  // A copy taken after the first run, so that any write of the second run to the document's
  // container shows up as a difference.
  const BaseContainer after = *doc_->GetDataInstance();
  const std::string again = Run();
  EXPECT_EQ(*doc_->GetDataInstance(), after);
  EXPECT_EQ(doc_->GetUndoCount(), 1) << "Best already: no undo step";
  EXPECT_EQ(cinema::testing::WorldPreferenceSaves(), 1);
  for (const char* part : {"shadows already Colored Layered", "high quality already on", "shadow map already 2048",
                           "supersampling already 2x", "shadow-casting lights already 30", "viewport lights already 50",
                           "render anti-aliasing already Best"})
    EXPECT_TRUE(Has(again, part)) << part << "\n" << again;

  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_EQ(GetRenderAntiAliasing(doc_), 0) << "the undo step gives the anti-aliasing back";
  // An entry that the command does not touch has to come through the undo step unchanged.
  EXPECT_EQ(GetActiveRenderSettings(doc_).GetInt32(kRenderSettingsXResolution), 1280);
}

TEST_F(ViewportSetupTest, CeilingsCoverEveryRegisteredProjector) {
  RegisterProjectors(45);
  // Every view value is already at or above its target, so the map of 4096 and the supersampling
  // of 3 have to stay and not drop to 2048 and 2.
  SetView(3, true, 4096, 3);
  const std::string line = Run();
  // Above 30 the number of projectors itself is the limit. Neither limit was set before, so both
  // are reported as rising from 0.
  EXPECT_EQ(GetWorldContainerInstance()->GetInt32(1073), 45);
  EXPECT_EQ(GetWorldContainerInstance()->GetInt32(1072), 45);
  EXPECT_EQ(view_->GetInt32(6222), 4096);
  EXPECT_EQ(view_->GetInt32(8010), 3);
  for (const char* part : {"for 45 projector(s)", "shadow map already 4096", "supersampling already 3x",
                           "shadow-casting lights 0 -> 45 (saved)", "viewport lights 0 -> 45 (saved)"})
    EXPECT_TRUE(Has(line, part)) << part << "\n" << line;
}

TEST_F(ViewportSetupTest, DeletedProjectorsStillCountAndNoDocumentDoesNothing) {
  // One more than the floor of 30: if the deleted projector dropped out of the count, the limit
  // below would not be 31.
  RegisterProjectors(31);
  BaseObject* gone = doc_->GetFirstObject();
  gone->Remove();
  BaseObject::Free(gone);
  EXPECT_TRUE(Has(Run(), "for 31 projector(s)"));
  EXPECT_EQ(GetWorldContainerInstance()->GetInt32(1072), 31);
  EXPECT_TRUE(command_.Execute(nullptr));
  EXPECT_EQ(command_.GetState(nullptr), kCommandStateEnabled);
  // Without a document the result is -1, which cannot be confused with the stored value 0.
  EXPECT_EQ(GetRenderAntiAliasing(nullptr), -1);
}

}  // namespace
}  // namespace talvo
