// The module started in the host as the application starts it, with the sample installation
// open, active and evaluated (its slide materials made by the main-thread jobs).
#pragma once

#include <string>
#include <vector>

#include "cinema/entry.h"
#include "cinema/scene_file.h"
#include "core/background_threads.h"
#include "core/plugin_folder.h"
#include "module_fixture.h"
#include "projector/projector_switches.h"
#include "report/scene/report_scene_data.h"
#include "scenehook/projector_scenehook.h"

#if defined(TALVO_PLUGIN_DIR) && defined(TALVO_SAMPLE_SCENE)

// Each test gets a freshly loaded document, so it may delete objects or change the view without
// affecting the next.
class ReportSampleTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    talvo::ResetBackgroundThreads();
    cinema::host::SetPluginFolder(cinema::Filename(TALVO_PLUGIN_DIR));
    ASSERT_TRUE(PluginStart());
    std::string error;
    sample_ = cinema::LoadDocument(cinema::Filename(TALVO_SAMPLE_SCENE), &error);
    ASSERT_NE(sample_, nullptr) << error;
    cinema::InsertBaseDocument(sample_);
    cinema::SetActiveDocument(sample_);
    ASSERT_TRUE(sample_->ExecutePasses(true, true, true));
    cinema::testing::PumpJobs();
    // The second evaluation comes after the queued jobs, so the projectors are evaluated again
    // with the slide materials those jobs made.
    ASSERT_TRUE(sample_->ExecutePasses(true, true, true));
    camera_ = sample_->SearchObject(cinema::String("Camera"));
    ASSERT_NE(camera_, nullptr);
    for (cinema::BaseObject* op : talvo::ListProjectorsInDocument(sample_))
      keys_.push_back("proj:" + talvo::Hex16(talvo::HashObjectGuid(op)));
    // Tests index keys_[0] and keys_[1] directly and rely on there being exactly these two.
    ASSERT_EQ(keys_.size(), 2u);
  }
  void TearDown() override {
    // The module's end entry runs while its threads and the document still exist; the threads are
    // stopped next and the documents freed last.
    c4d_main(cinema::kEntryEnd, nullptr, nullptr, nullptr);
    talvo::StopBackgroundThreads();
    talvo::ResetBackgroundThreads();
    ModuleTest::TearDown();  // frees the open documents
  }
  // Reads camera_, so a test that deletes the camera must take the key first.
  std::string CameraKey() const { return "cam:" + talvo::Hex16(camera_->GetGUID()); }

  // Not owned by the fixture once inserted into the host, so tests must not free it.
  cinema::BaseDocument* sample_ = nullptr;
  cinema::BaseObject* camera_ = nullptr;
  std::vector<std::string> keys_;
};

#endif
