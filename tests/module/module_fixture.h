// The module inside the headless host: each test starts from a fresh host.
#pragma once

#include <gtest/gtest.h>

#include "cinema/host_app.h"
#include "cinema_testing.h"

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { cinema::testing::ResetHost(); }
  void TearDown() override { cinema::testing::ResetHost(); }
};
