// The texture RAM disk: a private folder of the process holding textures by name.
#include "shader/texture_ram_disk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "cinema/entry.h"
#include "cinema_testing.h"
#include "module_fixture.h"

namespace talvo {
namespace {

using namespace cinema;

// Gives each test a 4 x 3 bitmap with one known pixel. The RAM disk outlives a single test because
// it is process-wide, so TearDown releases it and the next test starts without a folder.
class TextureRamDiskTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    bmp_ = BaseBitmap::Alloc();
    ASSERT_EQ(bmp_->Init(4, 3), kImageOk);
    bmp_->SetPixel(1, 2, 10, 20, 30);
  }
  void TearDown() override {
    ReleaseTextureRamDisk();
    BaseBitmap::Free(bmp_);
    ModuleTest::TearDown();
  }
  BaseBitmap* bmp_ = nullptr;
};

TEST_F(TextureRamDiskTest, ATextureIsSavedFoundReadAndDeletedByName) {
  // Asked before the first save, when there is no folder to look in.
  EXPECT_FALSE(RamDiskTextureExists("slide_1.png"));
  Filename path;
  ASSERT_TRUE(SaveTextureToRamDisk(bmp_, "slide_1.png", kFilterPng, &path));
  EXPECT_TRUE(RamDiskTextureExists("slide_1.png"));
  EXPECT_EQ(path.GetPath().filename(), "slide_1.png");
  struct stat st {};
  ASSERT_EQ(stat(path.GetPath().parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);  // private to the user
  BaseBitmap* back = BaseBitmap::Alloc();
  ASSERT_EQ(back->Init(path), kImageOk);
  Int32 r, g, b;
  back->GetPixel(1, 2, &r, &g, &b);
  // Packs the three channels into one number, here 660510, so a single check covers them all.
  EXPECT_EQ(r * 65536 + g * 256 + b, 10 * 65536 + 20 * 256 + 30);
  BaseBitmap::Free(back);
  DeleteRamDiskTexture("slide_1.png");
  EXPECT_FALSE(RamDiskTextureExists("slide_1.png"));
  EXPECT_FALSE(std::filesystem::exists(path.GetPath()));

  ASSERT_TRUE(SaveTextureToRamDisk(bmp_, "slide_2.png", kFilterPng, &path));
  // Releases with slide_2.png still inside, so a folder that is not empty must go too.
  ReleaseTextureRamDisk();
  EXPECT_FALSE(std::filesystem::exists(path.GetPath().parent_path()));
  EXPECT_FALSE(RamDiskTextureExists("slide_2.png"));
  Filename again;
  ASSERT_TRUE(SaveTextureToRamDisk(bmp_, "slide_2.png", kFilterPng, &again));  // a new disk
  EXPECT_TRUE(RamDiskTextureExists("slide_2.png"));
}

TEST_F(TextureRamDiskTest, TheEndOfTheHostsActivityReleasesTheDisk) {
  Filename path;
  ASSERT_TRUE(SaveTextureToRamDisk(bmp_, "card.png", kFilterPng, &path));
  PluginMessage(kMessageEndActivity, nullptr);
  EXPECT_FALSE(std::filesystem::exists(path.GetPath().parent_path()));
  EXPECT_FALSE(RamDiskTextureExists("card.png"));
}

TEST_F(TextureRamDiskTest, NamesThatLeaveTheFolderAndFailedWritesAreRefusedWithALine) {
  Filename path;
  ASSERT_TRUE(SaveTextureToRamDisk(bmp_, "kept.png", kFilterPng, &path));
  const auto folder = path.GetPath().parent_path();
  // Covers the empty name, the folder itself, its parent, both separators, an absolute path and
  // ".." inside a plain file name.
  for (const char* name : {"", ".", "..", "../escape.png", "a/b.png", "..\\b.png", "x..png", "/tmp/abs.png"}) {
    SCOPED_TRACE(name);
    cinema::testing::ConsoleCapture console;
    // Filled beforehand to show that a refused save leaves the caller's path alone.
    Filename out("untouched");
    EXPECT_FALSE(SaveTextureToRamDisk(bmp_, name, kFilterPng, &out));
    EXPECT_EQ(out, Filename("untouched"));
    ASSERT_EQ(console.Lines().size(), 1u);
    EXPECT_EQ(console.Lines()[0].text, std::string("[Projector] cannot write texture ") + name);
    EXPECT_FALSE(RamDiskTextureExists(name));
    DeleteRamDiskTexture(name);
  }
  EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "escape.png"));
  // Joined to the folder, this path would lead back to kept.png itself, so the file survives only
  // if the name is refused.
  DeleteRamDiskTexture("../" + folder.filename().string() + "/kept.png");
  EXPECT_TRUE(RamDiskTextureExists("kept.png"));  // a deletion by a path is refused too

  cinema::testing::ConsoleCapture console;
  // The name is valid, so the failure comes from the bitmap's Save and the line carries the full
  // path instead of the bare name.
  EXPECT_FALSE(SaveTextureToRamDisk(bmp_, "other.xyz", 999999, &path));  // a format the host cannot write
  ASSERT_EQ(console.Lines().size(), 1u);
  EXPECT_EQ(console.Lines()[0].text, "[Projector] cannot write texture " + (folder / "other.xyz").string());
  // Comes after the console checks, so its own line is not counted there.
  EXPECT_FALSE(SaveTextureToRamDisk(nullptr, "none.png", kFilterPng, &path));
}

}  // namespace
}  // namespace talvo
