/*
 * Runs WritePresetFile against a real folder made for each test and removed afterwards. The tests
 * compare file bytes, status messages and the names left in the folder, so a stray temporary file
 * shows up as an extra entry. Failures are provoked at different steps of the write.
 */
#include "geometry/preset_file.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace common_drave {
namespace {

namespace fs = std::filesystem;

class PresetFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "preset_file_test.XXXXXX").string();
    // mkdtemp fills in the X characters in place, so it needs the string's writable buffer, and
    // the path is read only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  static std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Names in the folder other than `except`.
  std::vector<std::string> Others(const std::string& except) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      if (entry.path().filename() != except) names.push_back(entry.path().filename().string());
    }
    return names;
  }

  fs::path folder_;
};

TEST_F(PresetFileTest, WritesAndReplacesLeavingNoTemporaryFile) {
  const fs::path target = folder_ / "Hall A.json";
  const Status first = WritePresetFile(target, "{\"first\": 1}\n");
  ASSERT_TRUE(first);
  EXPECT_EQ(ReadAll(target), "{\"first\": 1}\n");
  // A text of 1 MiB followed by an empty one checks growth and shrinkage: no bytes of the longer
  // text may remain.
  const std::string big(1 << 20, 'x');
  const Status second = WritePresetFile(target, big);
  ASSERT_TRUE(second);
  EXPECT_EQ(ReadAll(target), big);
  const Status empty = WritePresetFile(target, "");
  ASSERT_TRUE(empty);
  EXPECT_EQ(ReadAll(target), "");
  EXPECT_EQ(first.message() + second.message() + empty.message(), "");
  EXPECT_TRUE(Others("Hall A.json").empty());
}

TEST_F(PresetFileTest, FailureKeepsTheEarlierFileAndCleansUp) {
  // A target that cannot be replaced by a file: a folder with content.
  const fs::path target = folder_ / "taken.json";
  fs::create_directory(target);
  std::ofstream(target / "keep.txt") << "kept";
  // A file cannot be renamed over a folder, so this fails at the last step, when the temporary
  // file is already written and has to be removed.
  const Status over_folder = WritePresetFile(target, "new");
  EXPECT_FALSE(over_folder);
  EXPECT_NE(over_folder.message().find("cannot write " + target.string() + ": "), std::string::npos)
      << over_folder.message();
  EXPECT_EQ(ReadAll(target / "keep.txt"), "kept");
  EXPECT_TRUE(Others("taken.json").empty());

  const fs::path missing = folder_ / "no such folder" / "a.json";
  // Here creating the temporary file fails already, and the missing folder must not be created on
  // the way.
  const Status no_folder = WritePresetFile(missing, "new");
  EXPECT_FALSE(no_folder);
  EXPECT_NE(no_folder.message().find("cannot write " + missing.string() + ": "), std::string::npos)
      << no_folder.message();
  EXPECT_FALSE(fs::exists(missing.parent_path()));
  // A path ending in a separator has an empty file name and is refused before anything is opened.
  EXPECT_FALSE(WritePresetFile(folder_ / "", "new"));
}

}  // namespace
}  // namespace common_drave
