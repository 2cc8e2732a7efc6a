// The module inside the headless host: each test starts from a fresh host, and no thread of the
// module outlives it (a lens-model warm-up still running at the process's exit would read the
// database's caches after their destruction).
#pragma once

#include <gtest/gtest.h>

#include "cinema/document.h"
#include "cinema/host_app.h"
#include "cinema_testing.h"
#include "config/projector_config_dialog_command.h"
#include "core/background_threads.h"
#include "core/plugin_ids.h"
#include "projector/projector_generator.h"

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { cinema::testing::ResetHost(); }
  void TearDown() override {
    talvo::StopBackgroundThreads();
    talvo::ResetBackgroundThreads();
    cinema::testing::ResetHost();
  }
};

// One custom projector, as a new object, in a document of its own.
class ProjectorObjectTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(talvo::RegisterAmGadgets());
    ASSERT_TRUE(talvo::RegisterProjectorGenerator());
    doc_ = cinema::BaseDocument::Alloc();
    op_ = cinema::BaseObject::Alloc(talvo::kProjectorGeneratorId);
    ASSERT_NE(op_, nullptr);
    doc_->InsertObject(op_, nullptr, nullptr);
    bc_ = op_->GetDataInstance();
  }
  void TearDown() override {
    cinema::BaseDocument::Free(doc_);
    ModuleTest::TearDown();
  }
  cinema::BaseDocument* doc_ = nullptr;
  cinema::BaseObject* op_ = nullptr;
  cinema::BaseContainer* bc_ = nullptr;
};
