// The host's file interface and file dialog as plug-ins use them: whole-file replacement,
// reading, and the scripted file selection.
#include "cinema/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cinema/dialogs.h"
#include "cinema/input.h"
#include "cinema/scene_file.h"
#include "cinema_testing.h"

namespace cinema {
namespace {

namespace fs = std::filesystem;

// Each test works in a new folder of its own. The host is reset before and after, so that failures
// and dialog answers set by one test do not reach another.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetHost();
    std::string pattern = (fs::temp_directory_path() / "host_files_test_XXXXXX").string();
    // mkdtemp puts the real name in place of the X's within pattern itself, which dir_ then takes.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
    testing::ResetHost();
  }
  // A missing file gives an empty string too.
  std::string Read(const fs::path& p) const {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Counts hidden entries too, so a leftover temporary file, whose name starts with a dot, shows
  // up.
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
  // Nine of the 19 bytes reach the temporary file before the failure, so this also covers the
  // clean-up of a partly written one.
  EXPECT_FALSE(ReplaceHostFile(Filename(dir_ / "a.txt"), "a longer later text"));
  testing::SetFailures({});
  EXPECT_EQ(Read(dir_ / "a.txt"), "earlier");
  EXPECT_EQ(EntryCount(), 1u);
  // A target that cannot be replaced (a folder) or has no file name.
  fs::create_directory(dir_ / "folder");
  // The folder fails at the rename, when the new file is already written; the two below fail
  // before anything is written.
  EXPECT_FALSE(ReplaceHostFile(Filename(dir_ / "folder"), "text"));
  EXPECT_FALSE(ReplaceHostFile(Filename(dir_ / "missing" / "a.txt"), "text"));
  EXPECT_FALSE(ReplaceHostFile(Filename(fs::path()), "text"));
  EXPECT_EQ(EntryCount(), 2u);
}

// A writer stopped by a signal half way through its file (a stop during a scene's save) leaves
// nothing beside the target, which keeps its earlier content. The signal here is the file
// size limit's, which strikes at a known point of the write.
TEST_F(FilesTest, AReplacementStoppedHalfWayLeavesNothingBehind) {
  std::ofstream(dir_ / "scene.json") << "earlier";
  // The limit and the signal belong to a child process, so the test itself goes on.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_DFL);  // ends the process, as SIGTERM would
    // The limit is 1 MiB and the text 4 MiB, so the signal comes with part of the file written.
    const rlimit r{1 << 20, 1 << 20};
    ::setrlimit(RLIMIT_FSIZE, &r);
    // Does not return when the signal strikes; reaching the exit below would fail the WIFSIGNALED
    // check.
    ReplaceHostFile(Filename(dir_ / "scene.json"), std::string(std::size_t(4) << 20, 'x'));
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  EXPECT_EQ(Read(dir_ / "scene.json"), "earlier");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"scene.json"});
}

TEST_F(FilesTest, AReplacedFileKeepsItsMode) {
  // A file created with 0666 has no execute bits whatever the umask, so 0755 can only come from
  // the replaced file.
  for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0755)}) {
    std::ofstream(dir_ / "a.pdf") << "earlier";
    fs::permissions(dir_ / "a.pdf", mode);
    ASSERT_TRUE(ReplaceHostFile(Filename(dir_ / "a.pdf"), "later"));
    EXPECT_EQ(Read(dir_ / "a.pdf"), "later");
    EXPECT_EQ(fs::status(dir_ / "a.pdf").permissions() & fs::perms::all, mode);
    fs::remove(dir_ / "a.pdf");
  }
}

// A new file is made where nothing is: a file or a link already there stays untouched.
TEST_F(FilesTest, CreateMakesANewFileAndNeverWritesThroughWhatIsThere) {
  ASSERT_TRUE(CreateHostFile(Filename(dir_ / "new.txt"), "made"));
  EXPECT_EQ(Read(dir_ / "new.txt"), "made");
  EXPECT_FALSE(CreateHostFile(Filename(dir_ / "new.txt"), "again"));
  EXPECT_EQ(Read(dir_ / "new.txt"), "made");
  std::ofstream(dir_ / "victim.txt") << "keep";
  fs::create_symlink(dir_ / "victim.txt", dir_ / "link.txt");
  // Creating through this link would make nowhere.txt, which is why its absence is checked below.
  fs::create_symlink(dir_ / "nowhere.txt", dir_ / "dangling.txt");
  EXPECT_FALSE(CreateHostFile(Filename(dir_ / "link.txt"), "planted"));
  EXPECT_FALSE(CreateHostFile(Filename(dir_ / "dangling.txt"), "planted"));
  EXPECT_EQ(Read(dir_ / "victim.txt"), "keep");
  EXPECT_FALSE(fs::exists(dir_ / "nowhere.txt"));
  testing::SetFailures({.file_writes = true});
  // The failure is answered before the file is opened, so not even an empty one appears.
  EXPECT_FALSE(CreateHostFile(Filename(dir_ / "refused.txt"), "x"));
  testing::SetFailures({});
  EXPECT_FALSE(fs::exists(dir_ / "refused.txt"));
}

// The scene and timeline readers read regular files of a bounded size only, refused at
// once with the reason: a device or named pipe would be read (or waited on) for ever.
TEST_F(FilesTest, SceneAndTimelineReadersRefuseWhatIsNoBoundedRegularFile) {
  // Nothing writes to the pipe, so a reader that opened it in blocking mode would hang the test.
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  // Makes an empty file, closed at the end of the statement, for resize_file to stretch.
  std::ofstream(dir_ / "huge.json");
  fs::resize_file(dir_ / "huge.json", std::uintmax_t(1) << 30);  // 1 GB, sparse
  // reason is the start of the message after the path; the last one stops before the allowed size,
  // which the two readers need not share.
  struct Case {
    fs::path path;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {dir_ / "missing.json", "No such file or directory"},
      {dir_, "it is a folder"},
      {dir_ / "pipe", "it is not a regular file"},
      {"/dev/zero", "it is not a regular file"},
      {dir_ / "huge.json", "it holds 1073741824 bytes, more than the "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    std::string error;
    EXPECT_EQ(LoadDocument(Filename(c.path), &error), nullptr);
    // rfind from position 0 matches only at the start, so the text after the reason is free.
    EXPECT_EQ(error.rfind("cannot read " + c.path.string() + ": " + c.reason, 0), 0u) << error;
    // Emptied so that the second reader cannot pass with the first one's message.
    error.clear();
    InputTimeline timeline;
    EXPECT_FALSE(LoadInputTimeline(Filename(c.path), &timeline, &error));
    EXPECT_EQ(error.rfind("cannot read " + c.path.string() + ": " + c.reason, 0), 0u) << error;
  }
  // The bounds themselves.
  std::string bytes, error;
  std::ofstream(dir_ / "small.txt") << "12345";
  // The bound is inclusive: 5 bytes pass with 5 allowed and fail with 4.
  EXPECT_TRUE(ReadHostFile(Filename(dir_ / "small.txt"), 5, &bytes, &error));
  EXPECT_EQ(bytes, "12345");
  EXPECT_FALSE(ReadHostFile(Filename(dir_ / "small.txt"), 4, &bytes, &error));
  EXPECT_EQ(error, "cannot read " + (dir_ / "small.txt").string() + ": it holds 5 bytes, more than the 4 allowed");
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
  // Set after opening, so Open succeeds and the known length of 7 must not keep ReadAll from
  // giving nothing.
  testing::SetFailures({.file_reads = true});
  EXPECT_EQ(in.ReadAll(), "");
}

TEST_F(FilesTest, FileSelectionAnswersAsScripted) {
  // answer is what the dialog returns, nullopt for a cancel; result is the path the Filename holds
  // afterwards.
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
    // Also clears the recorded calls, so that each round expects exactly one.
    testing::ResetHost();
    testing::ScriptFileSelect(c.answer);
    Filename file("/tmp/start/proposed.json");
    // Saving appends a missing suffix instead of replacing another: a.txt becomes a.txt.json,
    // while a.json stays. A cancel leaves the proposed path.
    EXPECT_EQ(file.FileSelect(c.mode, "Title", c.suffix), c.chosen);
    EXPECT_EQ(file.GetString().GetUtf8(), c.result);
    // The record holds the path proposed before the answer replaced it.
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
  // With no folder to keep, the result is the bare name, space included.
  Filename empty;
  empty.SetFile(Filename("Hall A.json"));
  EXPECT_EQ(empty.GetString().GetUtf8(), "Hall A.json");
}

}  // namespace
}  // namespace cinema
