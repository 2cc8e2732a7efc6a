// Database projectors against a private copy of the sample database, so that a test can
// replace the file as a database update does.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <system_error>

#include "cinema/document.h"
#include "config/projector_config_dialog_command.h"
#include "core/background_threads.h"
#include "core/plugin_ids.h"
#include "frame/frame.h"
#include "lens/lens_generator.h"
#include "openbox/openbox.h"
#include "module_fixture.h"
#include "projector/projector_generator.h"
#include "projector/projector_state.h"
#include "projectordatabase/database_registry.h"

#if defined(TALVO_SAMPLE_DATABASE)

class ProjectorStateTest : public ModuleTest {
 protected:
  // The companion objects a projector's hierarchy is built of: frames, lenses and open boxes.
  void RegisterCompanionObjects() {
    ASSERT_TRUE(talvo::RegisterFrameObject());
    ASSERT_TRUE(talvo::RegisterLensGeneratorObject());
    ASSERT_TRUE(talvo::RegisterOpenBoxObject());
  }
  void SetUp() override {
    ModuleTest::SetUp();
    talvo::ResetBackgroundThreads();
    std::string pattern = (std::filesystem::temp_directory_path() / "talvo_state_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ReplaceDatabaseFile(std::chrono::seconds(0));
    common_drave::GetProjectorDatabaseRegistry().SetLocations({Database()});
    ASSERT_TRUE(talvo::RegisterAmGadgets());
    ASSERT_TRUE(talvo::RegisterProjectorGenerator());
    doc_ = cinema::BaseDocument::Alloc();
  }
  void TearDown() override {
    cinema::BaseDocument::Free(doc_);
    talvo::StopBackgroundThreads();
    talvo::ResetBackgroundThreads();
    common_drave::GetProjectorDatabaseRegistry().SetLocations({});
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    ModuleTest::TearDown();
  }

  std::filesystem::path Database() const { return dir_ / "projectors.db.enc"; }
  // A fresh copy of the sample file whose last-write time is `age` after the first copy's.
  void ReplaceDatabaseFile(std::chrono::seconds age) {
    std::filesystem::copy_file(TALVO_SAMPLE_DATABASE, Database(), std::filesystem::copy_options::overwrite_existing);
    if (age.count() == 0) {
      first_time_ = std::filesystem::last_write_time(Database());
    } else {
      std::filesystem::last_write_time(Database(), first_time_ + age);
    }
  }

  // A database projector in the document.
  cinema::BaseObject* NewProjector(int model, int lens) {
    cinema::BaseObject* op = cinema::BaseObject::Alloc(talvo::kProjectorGeneratorId);
    cinema::BaseContainer* bc = op->GetDataInstance();
    bc->SetInt32(talvo::kProjSource, 0);
    bc->SetInt32(talvo::kProjModel, model);
    bc->SetInt32(talvo::kProjLens, lens);
    doc_->InsertObject(op, nullptr, nullptr);
    return op;
  }
  static cinema::ProjectorGenerator* Gen(cinema::BaseObject* op) {
    return op->GetNodeData<cinema::ProjectorGenerator>();
  }
  static std::shared_ptr<const talvo::ProjectorState> Resolve(cinema::BaseObject* op) {
    return Gen(op)->ResolveState(op->GetDataInstance());
  }

  cinema::BaseDocument* doc_ = nullptr;
  std::filesystem::path dir_;
  std::filesystem::file_time_type first_time_;
};

#endif
