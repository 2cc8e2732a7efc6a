// The host's file interface and file dialog as plug-ins use them: whole-file replacement,
// reading, and the scripted file selection.
#include "cinema/files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cinema/dialogs.h"
#include "cinema_testing.h"

namespace cinema {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetHost();
    std::string pattern = (fs::temp_directory_path() / "host_files_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
    testing::ResetHost();
  }
  std::string Read(const fs::path& p) const {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  size_t EntryCount() const { return size_t(std::distance(fs::directory_iterator(dir_), fs::directory_iterator())); }
  fs::path dir_;
};

TEST_F(FilesTest, ReplaceWritesANewFileOrReplacesTheOldOne) {
  ASSERT_TRUE(ReplaceHostFile(Filename(dir_ / "a.txt"), "first"));
  EXPECT_EQ(Read(dir_ / "a.txt"), "first");
  ASSERT_TRUE(ReplaceHostFile(Filename(dir_ / "a.txt"), std::string(100000, 'x')));
  EXPECT_EQ(Read(dir_ / "a.txt"), std::string(100000, 'x'));
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(FilesTest, FailedReplacementKeepsTheOldFileAndLeavesNoTemporaryFile) {
  std::ofstream(dir_ / "a.txt") << "earlier";
  testing::SetFailures({.file_writes = true});
  EXPECT_FALSE(ReplaceHostFile(Filename(dir_ / "a.txt"), "a longer later text"));
  testing::SetFailures({});
  EXPECT_EQ(Read(dir_ / "a.txt"), "earlier");
  EXPECT_EQ(EntryCount(), 1u);
  // A target that cannot be replaced (a folder) or has no file name.
  fs::create_directory(dir_ / "folder");
  EXPECT_FALSE(ReplaceHostFile(Filename(dir_ / "folder"), "text"));
  EXPECT_FALSE(ReplaceHostFile(Filename(dir_ / "missing" / "a.txt"), "text"));
  EXPECT_FALSE(ReplaceHostFile(Filename(fs::path()), "text"));
  EXPECT_EQ(EntryCount(), 2u);
}

TEST_F(FilesTest, InputFileReadsRegularFilesOnly) {
  std::ofstream(dir_ / "a.txt") << "content";
  InputFile in;
  ASSERT_TRUE(in.Open(Filename(dir_ / "a.txt")));
  EXPECT_EQ(in.GetLength(), 7);
  EXPECT_EQ(in.ReadAll(), "content");
  EXPECT_EQ(in.ReadAll(), "content");  // from the start again
  in.Close();
  EXPECT_EQ(in.GetLength(), -1);
  EXPECT_EQ(in.ReadAll(), "");
  EXPECT_FALSE(in.Open(Filename(dir_)));
  EXPECT_FALSE(in.Open(Filename(dir_ / "missing")));
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  EXPECT_FALSE(in.Open(Filename(dir_ / "pipe")));  // refused at once, not waited on
  std::ofstream(dir_ / "empty.txt");
  ASSERT_TRUE(in.Open(Filename(dir_ / "empty.txt")));
  EXPECT_EQ(in.GetLength(), 0);
  EXPECT_EQ(in.ReadAll(), "");
  ASSERT_TRUE(in.Open(Filename(dir_ / "a.txt")));
  testing::SetFailures({.file_reads = true});
  EXPECT_EQ(in.ReadAll(), "");
}

TEST_F(FilesTest, FileSelectionAnswersAsScripted) {
  struct Case {
    std::optional<Filename> answer;
    FileSelectMode mode;
    const char* suffix;
    bool chosen;
    const char* result;
  } cases[] = {
      {Filename("/tmp/a.json"), FileSelectMode::Load, "", true, "/tmp/a.json"},
      {Filename("/tmp/a"), FileSelectMode::Save, "json", true, "/tmp/a.json"},
      {Filename("/tmp/a.json"), FileSelectMode::Save, "json", true, "/tmp/a.json"},
      {Filename("/tmp/a.txt"), FileSelectMode::Save, "json", true, "/tmp/a.txt.json"},
      {std::nullopt, FileSelectMode::Save, "json", false, "/tmp/start/proposed.json"},
  };
  for (const Case& c : cases) {
    testing::ResetHost();
    testing::ScriptFileSelect(c.answer);
    Filename file("/tmp/start/proposed.json");
    EXPECT_EQ(file.FileSelect(c.mode, "Title", c.suffix), c.chosen);
    EXPECT_EQ(file.GetString().GetUtf8(), c.result);
    EXPECT_EQ(testing::FileSelectCalls(),
              (std::vector<testing::FileSelectCall>{{c.mode, "Title", c.suffix, "/tmp/start/proposed.json"}}));
  }
  // Without a scripted answer the dialog is cancelled.
  testing::ResetHost();
  Filename file;
  EXPECT_FALSE(file.FileSelect(FileSelectMode::Load, "Title"));
}

TEST_F(FilesTest, StatusBarTextsAreRecorded) {
  StatusSetText("Loaded a");
  StatusSetText("Saved b");
  EXPECT_EQ(testing::StatusTexts(), (std::vector<std::string>{"Loaded a", "Saved b"}));
  testing::ResetHost();
  EXPECT_TRUE(testing::StatusTexts().empty());
}

TEST_F(FilesTest, SetFileKeepsTheFolder) {
  Filename f("/a/b/c.txt");
  f.SetFile(Filename("d.json"));
  EXPECT_EQ(f.GetString().GetUtf8(), "/a/b/d.json");
  Filename empty;
  empty.SetFile(Filename("Hall A.json"));
  EXPECT_EQ(empty.GetString().GetUtf8(), "Hall A.json");
}

}  // namespace
}  // namespace cinema
