// The status bar, opening files with their application, menus described by containers and
// the user's close box.
#include "cinema/dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "cinema/dialog.h"
#include "cinema_testing.h"

namespace cinema {
namespace {

class HostDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::ResetHost(); }
  void TearDown() override { testing::ResetHost(); }
};

TEST_F(HostDialogsTest, StatusBarSpinsUntilCleared) {
  EXPECT_FALSE(testing::StatusSpinning());
  StatusSetSpin();
  StatusSetText("Rendering");
  EXPECT_TRUE(testing::StatusSpinning());
  StatusClear();
  EXPECT_FALSE(testing::StatusSpinning());
  EXPECT_EQ(testing::StatusTexts(), (std::vector<std::string>{"Rendering", ""}));
  StatusSetSpin();
  testing::ResetHost();
  EXPECT_FALSE(testing::StatusSpinning());
  EXPECT_TRUE(testing::StatusTexts().empty());
}

TEST_F(HostDialogsTest, ExecutingAFileRecordsItOnlyWhenItExists) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / ("cinema_execute_file_test_" + std::to_string(::getpid()) + ".pdf");
  std::ofstream(file) << "%PDF";
  EXPECT_TRUE(GeExecuteFile(Filename(file)));
  EXPECT_FALSE(GeExecuteFile(Filename(std::filesystem::path(file.string() + ".missing"))));
  EXPECT_EQ(testing::ExecutedFiles(), (std::vector<std::string>{file.generic_string()}));
  std::filesystem::remove(file);
}

TEST_F(HostDialogsTest, AContainerDescribesAMenuByItsStringEntries) {
  BaseContainer menu;
  menu.SetString(900001, "Realistic");
  menu.SetString(900000, "Viewport&c&");
  menu.SetInt32(5, 1);  // not an entry
  const PopupMenu shown = PopupMenuFromContainer(menu);
  EXPECT_EQ(shown.entries, (std::vector<PopupMenuEntry>{{900000, "Viewport&c&"}, {900001, "Realistic"}}));
  testing::ScriptPopupMenu(900001);
  EXPECT_EQ(ShowPopupMenu(shown, kPopupAtMouse, kPopupAtMouse, 72), 900001);
  EXPECT_EQ(testing::PopupMenuCalls().at(0).x, kPopupAtMouse);
  EXPECT_TRUE(PopupMenuFromContainer(BaseContainer()).entries.empty());
}

class ClosingDialog : public GeDialog {
 public:
  bool AskClose() override {
    ++asked;
    return keep;
  }
  void DestroyWindow() override { ++destroyed; }
  bool keep = true;
  int asked = 0, destroyed = 0;
};

TEST_F(HostDialogsTest, TheCloseBoxAsksTheDialogFirst) {
  ClosingDialog dialog;
  EXPECT_FALSE(testing::CloseDialogAsUser(&dialog));  // not open
  ASSERT_TRUE(dialog.Open(kDialogAsync, 1));
  EXPECT_FALSE(testing::CloseDialogAsUser(&dialog));
  EXPECT_TRUE(dialog.IsOpen());
  EXPECT_EQ(dialog.destroyed, 0);
  dialog.keep = false;
  EXPECT_TRUE(testing::CloseDialogAsUser(&dialog));
  EXPECT_FALSE(dialog.IsOpen());
  EXPECT_EQ(dialog.asked, 2);
  EXPECT_EQ(dialog.destroyed, 1);
}

}  // namespace
}  // namespace cinema
