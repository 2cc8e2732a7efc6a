// The viewport's icons, font and cached bitmaps: where they are read from, what a missing or
// damaged file does, that nothing is read again once loaded, and that views drawing on several
// threads share them safely.
#include "projector/viewport/viewport_resources.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "cinema/entry.h"
#include "cinema/gradient.h"
#include "cinema/plugins.h"
#include "core/plugin_folder.h"
#include "core/plugin_ids.h"
#include "module_fixture.h"
#include "projector/projector_generator.h"
#include "projector/projector_prefs.h"
#include "projector/viewport/viewport_bitmaps.h"
#include "projector/viewport/viewport_textures.h"

namespace talvo {
namespace {

namespace fs = std::filesystem;
using namespace cinema;

// A plug-in folder of its own for each test.
class PluginFolder {
 public:
  PluginFolder() {
    // mkdtemp replaces the X characters in place, so it needs a writable string rather than a
    // literal.
    std::string tmpl = (fs::temp_directory_path() / "viewport-res-XXXXXX").string();
    root_ = mkdtemp(tmpl.data());
  }
  ~PluginFolder() {
    std::error_code ec;
    // The error_code form does not throw on a file-system error, which matters in a destructor.
    fs::remove_all(root_, ec);
  }
  const fs::path& root() const { return root_; }
  // A w x h PNG at root/relative.
  void Png(const fs::path& relative, Int32 w, Int32 h) const {
    fs::create_directories((root_ / relative).parent_path());
    BaseBitmap* bmp = BaseBitmap::Alloc();
    ASSERT_EQ(bmp->Init(w, h, 32), kImageOk);
    ASSERT_EQ(bmp->Save(Filename(root_ / relative)), kImageOk);
    BaseBitmap::Free(bmp);
  }
  void Bytes(const fs::path& relative, const std::string& bytes) const {
    fs::create_directories((root_ / relative).parent_path());
    // Binary mode and the string's own length write zero bytes unchanged. The temporary stream
    // closes at the end of the statement, so the file is complete before a test reads it.
    std::ofstream(root_ / relative, std::ios::binary) << bytes;
  }
  void Font() const {
    fs::create_directories(root_ / "res/fonts");
    // The real font is copied because the loader accepts only bytes whose font tables can be read.
    fs::copy_file(fs::path(TALVO_PLUGIN_DIR) / "res/fonts/DejaVuSans.ttf", root_ / "res/fonts/DejaVuSans.ttf");
  }

 private:
  fs::path root_;
};

size_t CountContaining(const std::vector<std::string>& lines, const std::string& part) {
  size_t n = 0;
  // Adds 0 or 1 per line, so a line holding the text twice still counts once.
  for (const std::string& line : lines) n += line.find(part) != std::string::npos;
  return n;
}

using ViewportResourcesTest = ModuleTest;

TEST_F(ViewportResourcesTest, IconsComeFromTheResourceIconsFirstThenTheModulesIcons) {
  PluginFolder folder;
  // Each picture has its own width, so GetBw() tells which file was loaded: 16 means the resource
  // folder's screen-width icon, 8 would mean the modules' one.
  folder.Png("res/icons/screen-width.png", 16, 16);
  folder.Png("modules/icons/screen-width.png", 8, 8);  // shadowed by the resource folder's
  folder.Png("modules/icons/lens-shift.png", 12, 12);  // only here
  folder.Png("res/icons/banking.png", 20, 20);
  folder.Png("res/icons/projector.png", 24, 24);
  // The file exists but cannot be decoded, and there is no modules copy to fall back on, so the
  // result is null.
  folder.Bytes("res/icons/axis-centre.png", "not a picture");
  // Capturing has to begin before the first Icon() call, since that call loads all five icons and
  // prints the reports.
  cinema::testing::ConsoleCapture console;
  ViewportResources res(folder.root());
  ASSERT_NE(res.Icon(kHudIconScreenWidth), nullptr);
  EXPECT_EQ(res.Icon(kHudIconScreenWidth)->GetBw(), 16);
  ASSERT_NE(res.Icon(kHudIconLensShift), nullptr);
  EXPECT_EQ(res.Icon(kHudIconLensShift)->GetBw(), 12);
  EXPECT_EQ(res.Icon(kHudIconBanking)->GetBw(), 20);
  EXPECT_EQ(res.Icon(kHudIconProjector)->GetBw(), 24);
  EXPECT_EQ(res.Icon(kHudIconAxisCentre), nullptr);  // damaged: left out
  EXPECT_EQ(res.Icon(-1), nullptr);
  EXPECT_EQ(res.Icon(5), nullptr);
  res.Icon(kHudIconAxisCentre);
  // The damaged icon is reported once, the others not at all.
  EXPECT_EQ(CountContaining(console.Texts(), "axis-centre.png"), 1u);
  // This text is common to the reports of all icons, so a count of 1 shows that the other four
  // were silent.
  EXPECT_EQ(CountContaining(console.Texts(), "viewport icon"), 1u);
}

TEST_F(ViewportResourcesTest, NothingIsReadFromOutsideThePluginFolder) {
  // Without a plug-in folder nothing loads, whatever the source tree holds; it is said once.
  cinema::testing::ConsoleCapture console;
  // Braces are needed here: with parentheses the line would declare a function instead of an
  // object.
  ViewportResources res{fs::path()};
  for (int32_t i = 0; i < kHudIconCount; ++i) EXPECT_EQ(res.Icon(i), nullptr);
  EXPECT_TRUE(res.Font().empty());
  EXPECT_TRUE(res.ResourceFolder().empty());
  EXPECT_TRUE(res.ModulesIconsFolder().empty());
  // An empty root returns before Exists() is reached, so the counter stays at zero even after all
  // the lookups above.
  EXPECT_EQ(res.FileSystemCalls(), 0);
  EXPECT_EQ(CountContaining(console.Texts(), "viewport icon"), size_t(kHudIconCount));
  EXPECT_EQ(CountContaining(console.Texts(), "viewport font"), 1u);
  res.Font();
  res.Icon(0);
  // The two repeated requests add nothing: five icon lines and one font line make 6.
  EXPECT_EQ(console.Texts().size(), size_t(kHudIconCount) + 1);
}

TEST_F(ViewportResourcesTest, AFileSystemErrorInTheFolderTestCountsAsMissing) {
  // A root that is a file: every status test under it fails with "not a directory".
  PluginFolder folder;
  folder.Bytes("plain", "x");
  ViewportResources res(folder.root() / "plain");
  // The two folder lookups have no catch of their own, so this also shows that the status test
  // hands back its error instead of throwing.
  EXPECT_NO_THROW({
    EXPECT_TRUE(res.ModulesIconsFolder().empty());
    EXPECT_TRUE(res.ResourceFolder().empty());
    EXPECT_EQ(res.Icon(0), nullptr);
  });
}

TEST_F(ViewportResourcesTest, FontLoadsOnlyWhenItIsAReadableFont) {
  struct Case {
    const char* what;
    std::string bytes;  // empty: no file
    bool loads;
  };
  // The 4096 letters pass the size test and fail only when the tables are read. The last case
  // gives its length, 6, because the literal starts with a zero byte and would otherwise become an
  // empty string, which here means no file; six bytes are also fewer than a TrueType header has.
  const Case cases[] = {
      {"missing", "", false},
      {"not a font", std::string(4096, 'x'), false},
      {"truncated table directory", std::string("\0\1\0\0\0\x10", 6), false},
  };
  for (const Case& c : cases) {
    // A fresh folder and a fresh ViewportResources per case, since an object that has tried its
    // font once does not try again.
    PluginFolder folder;
    fs::create_directories(folder.root() / "res/fonts");
    if (!c.bytes.empty()) folder.Bytes("res/fonts/DejaVuSans.ttf", c.bytes);
    cinema::testing::ConsoleCapture console;
    ViewportResources res(folder.root());
    EXPECT_TRUE(res.Font().empty()) << c.what;
    // The second request gets the stored empty result: a failed load also uses up the once flag,
    // which keeps the console count below at 1.
    EXPECT_TRUE(res.Font().empty()) << c.what;
    EXPECT_EQ(CountContaining(console.Texts(), "viewport font missing or damaged"), 1u) << c.what;
  }
  PluginFolder folder;
  folder.Font();
  ViewportResources res(folder.root());
  // Equal sizes show that the whole file was read, not just the part needed to check the tables.
  EXPECT_EQ(res.Font().size(), fs::file_size(folder.root() / "res/fonts/DejaVuSans.ttf"));
}

TEST_F(ViewportResourcesTest, NoFileIsTouchedOnceTheIconsAndTheFontAreLoaded) {
  PluginFolder folder;
  for (int32_t i = 0; i < kHudIconCount; ++i) folder.Png(fs::path("res/icons") / HudIconFileName(i), 8, 8);
  folder.Font();
  ViewportResources res(folder.root());
  const BaseBitmap* first[kHudIconCount];
  for (int32_t i = 0; i < kHudIconCount; ++i) first[i] = res.Icon(i);
  const std::span<const uint8_t> font = res.Font();
  // Taken after both loads, so any later file access would raise the counter above this value.
  const int64_t calls = res.FileSystemCalls();
  EXPECT_GT(calls, 0);
  // With the files gone, a second load could not succeed either, so the checks below do not rest
  // on the counter alone.
  fs::remove_all(folder.root() / "res");
  for (int round = 0; round < 3; ++round) {
    for (int32_t i = 0; i < kHudIconCount; ++i) EXPECT_EQ(res.Icon(i), first[i]);
    // The same data pointer means that the vector was neither refilled nor reallocated, so spans
    // handed out earlier stay valid.
    EXPECT_EQ(res.Font().data(), font.data());
  }
  EXPECT_EQ(res.FileSystemCalls(), calls);
}

TEST_F(ViewportResourcesTest, ThreadsAskingAtOnceLoadEachFileOnce) {
  PluginFolder folder;
  for (int32_t i = 0; i < kHudIconCount; ++i) folder.Png(fs::path("res/icons") / HudIconFileName(i), 8, 8);
  folder.Font();
  cinema::testing::ConsoleCapture console;
  ViewportResources res(folder.root());
  std::vector<std::thread> threads;
  // Sized before the threads start. Each thread appends only to its own inner vector, so no lock
  // is needed; each ends with six pointers, five icons and the font.
  std::vector<std::vector<const void*>> seen(8);
  for (size_t t = 0; t < seen.size(); ++t)
    threads.emplace_back([&, t] {
      for (int32_t i = 0; i < kHudIconCount; ++i) seen[t].push_back(res.Icon(i));
      seen[t].push_back(res.Font().data());
    });
  for (std::thread& t : threads) t.join();
  // Equal pointers in all eight lists mean that the threads share one set of bitmaps and one font
  // buffer.
  for (const auto& s : seen) EXPECT_EQ(s, seen[0]);
  for (const void* p : seen[0]) EXPECT_NE(p, nullptr);
  EXPECT_TRUE(console.Texts().empty());
}

TEST_F(ViewportResourcesTest, TheProcessSetFollowsThePluginFolder) {
  // A start from a folder without resources has no icons; a later start from the shipped
  // folder has all of them, and the earlier set is kept.
  PluginFolder empty;
  // The folder has to be set before PluginStart(), and again after ResetHost() for the second
  // start.
  host::SetPluginFolder(Filename(empty.root()));
  ASSERT_TRUE(PluginStart());
  ViewportResources& first = ProcessViewportResources();
  // This settles the first set's icons as null for good, so the icons found after the restart can
  // only come from a new set.
  EXPECT_EQ(GetProjectorHudIcon(kHudIconProjector), nullptr);
  EXPECT_TRUE(ViewportFontBytes().empty());
  PluginEnd();
  cinema::testing::ResetHost();
  host::SetPluginFolder(Filename(TALVO_PLUGIN_DIR));
  ASSERT_TRUE(PluginStart());
  for (int32_t i = 0; i < kHudIconCount; ++i) EXPECT_NE(GetProjectorHudIcon(i), nullptr) << HudIconFileName(i);
  EXPECT_FALSE(ViewportFontBytes().empty());
  EXPECT_EQ(ProcessViewportResources().Root(), fs::path(TALVO_PLUGIN_DIR));
  // The reference was taken before the second set was added; reading it here shows that adding a
  // set does not move or release the earlier one.
  EXPECT_EQ(first.Root(), empty.root());
  PluginEnd();
}

// ---- cached bitmaps

TEST_F(ViewportResourcesTest, NameBandIsReusedForTheSameTextAndSizeAndNeverRedrawn) {
  ViewportBitmapCache cache;
  // The 100 x 20 band sits in a 128 x 32 bitmap, and u and v give the share it covers: 100 / 128 =
  // 0.78125 and 20 / 32 = 0.625.
  const NameBandBitmap a = cache.NameBand("Projector 1", 100, 20, 4);
  ASSERT_NE(a.bitmap, nullptr);
  EXPECT_EQ(a.bitmap->GetBw(), 128);
  EXPECT_EQ(a.bitmap->GetBh(), 32);
  EXPECT_DOUBLE_EQ(a.u, 100.0 / 128);
  EXPECT_DOUBLE_EQ(a.v, 20.0 / 32);
  Int32 r, g, b;
  a.bitmap->GetPixel(127, 31, &r, &g, &b);  // outside the band: the band colour
  EXPECT_EQ(std::vector<Int32>({r, g, b}), std::vector<Int32>({38, 39, 47}));
  EXPECT_EQ(cache.NameBand("Projector 1", 100, 20, 4).bitmap, a.bitmap);
  EXPECT_EQ(cache.NameBandRenders(), 1);

  // A separate copy, taken before the second name is drawn, so a change to the first band's pixels
  // would show in the comparison.
  BaseBitmap* before = a.bitmap->GetClone();
  const NameBandBitmap renamed = cache.NameBand("Projector 2", 100, 20, 4);
  ASSERT_NE(renamed.bitmap, nullptr);
  EXPECT_NE(renamed.bitmap, a.bitmap);
  // The earlier band, which another view's drawing may still show, is unchanged.
  for (Int32 y = 0; y < 32; ++y)
    for (Int32 x = 0; x < 128; ++x) {
      Int32 r1, g1, b1, r2, g2, b2;
      a.bitmap->GetPixel(x, y, &r1, &g1, &b1);
      before->GetPixel(x, y, &r2, &g2, &b2);
      ASSERT_EQ(std::tie(r1, g1, b1), std::tie(r2, g2, b2)) << x << "," << y;
    }
  BaseBitmap::Free(before);
  // Going back to the first name still finds its band, so the render count stays at 2.
  EXPECT_EQ(cache.NameBand("Projector 1", 100, 20, 4).bitmap, a.bitmap);
  EXPECT_EQ(cache.NameBandRenders(), 2);
}

TEST_F(ViewportResourcesTest, NameBandTooSmallOrWithoutBitmapGivesNone) {
  ViewportBitmapCache cache;
  // These calls pin the smallest band on both sides: width 7 fails and 8 works, height 5 fails and
  // 6 works.
  EXPECT_EQ(cache.NameBand("A", 7, 20, 0).bitmap, nullptr);
  EXPECT_EQ(cache.NameBand("A", 100, 5, 0).bitmap, nullptr);
  EXPECT_NE(cache.NameBand("A", 8, 6, 0).bitmap, nullptr);
  cinema::testing::Failures f;
  f.all_allocations = true;
  cinema::testing::SetFailures(f);
  EXPECT_EQ(cache.NameBand("B", 50, 20, 0).bitmap, nullptr);
  cinema::testing::SetFailures({});
  // The same request succeeds once allocations work again, so a failed band is not remembered as
  // missing.
  EXPECT_NE(cache.NameBand("B", 50, 20, 0).bitmap, nullptr);
}

TEST_F(ViewportResourcesTest, NameBandsOfManyViewsOnManyThreadsStayDistinct) {
  ViewportBitmapCache cache;
  std::vector<std::thread> threads;
  // One thread and one distinct width for each band the constant allows. The widths start at 40
  // and must stay within 64 for the last check to hold.
  std::vector<const BaseBitmap*> got(ViewportBitmapCache::kMaxNameBands);
  for (size_t t = 0; t < got.size(); ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) got[t] = cache.NameBand("P", 40 + Int32(t), 20, 2).bitmap;
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(std::set<const BaseBitmap*>(got.begin(), got.end()).size(), got.size());
  // Twenty rounds per thread but one render per width: no band was drawn twice.
  EXPECT_EQ(cache.NameBandRenders(), Int32(got.size()));
  for (size_t t = 0; t < got.size(); ++t) EXPECT_EQ(got[t]->GetBw(), 64);
}

TEST_F(ViewportResourcesTest, PanelTileIsMadeOnceInThePanelColour) {
  ViewportBitmapCache cache;
  const BaseBitmap* tile = cache.PanelTile();
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(cache.PanelTile(), tile);
  EXPECT_EQ(tile->GetBw(), 8);
  EXPECT_EQ(tile->GetBh(), 8);
  Int32 r, g, b;
  // The last pixel of the 8 x 8 tile, so the colour is known to reach the far corner.
  tile->GetPixel(7, 7, &r, &g, &b);
  EXPECT_EQ(std::vector<Int32>({r, g, b, tile->GetAlphaPixel(7, 7)}), std::vector<Int32>({38, 39, 47, 255}));
}

TEST_F(ViewportResourcesTest, ScreenFillIsFourByFourWhiteAtAlpha77) {
  const BaseBitmap* fill = GetScreenFillBitmap();
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(GetScreenFillBitmap(), fill);
  EXPECT_EQ(fill->GetBw(), 4);
  Int32 r, g, b;
  fill->GetPixel(3, 3, &r, &g, &b);
  EXPECT_EQ(std::vector<Int32>({r, g, b, fill->GetAlphaPixel(3, 3)}), std::vector<Int32>({255, 255, 255, 77}));
}

TEST_F(ViewportResourcesTest, FadeTexturesByWholePercentAndANewRampForANewGradient) {
  ASSERT_TRUE(RegisterProjectorPrefs());
  // 0.4 percent rounds to 0 and 0.5 percent to 1, so these two differ; 0.54 percent below also
  // rounds to 1 and shares the second ramp.
  const BaseBitmap* zero = GetConeFadeTexture(nullptr, 0.004);
  const BaseBitmap* one = GetConeFadeTexture(nullptr, 0.005);
  ASSERT_NE(zero, nullptr);
  ASSERT_NE(one, nullptr);
  EXPECT_NE(zero, one);
  EXPECT_EQ(GetConeFadeTexture(nullptr, 0.0054), one);
  const BaseBitmap* half = GetConeFadeTexture(nullptr, 0.5);
  EXPECT_EQ(half->GetBw(), 4);
  EXPECT_EQ(half->GetBh(), 256);
  // At zero percent even the last row is fully transparent.
  EXPECT_EQ(zero->GetAlphaPixel(0, 255), 0);
  const Int32 before = half->GetAlphaPixel(0, 255);

  // A gradient change gives a new ramp; the old one is left as it was.
  BaseList2D* page = BaseList2D::Alloc(kPrefsPageId);
  ASSERT_NE(page, nullptr);
  Gradient dark;
  dark.InsertKnot({{0, 0, 0}, 0, 0, 0.5, 0, 0});
  dark.InsertKnot({{0, 0, 0}, 0, 1, 0.5, 1, 0});
  // This has to move the gradient's change count; with the count unchanged, the cached ramp would
  // be returned again.
  ASSERT_TRUE(page->SetParameter(DescID(kPrefLumaGradient), GeData(dark)));
  BaseList2D::Free(page);
  const BaseBitmap* rebuilt = GetConeFadeTexture(nullptr, 0.5);
  ASSERT_NE(rebuilt, nullptr);
  // The old ramp is still alive, so its address cannot have been reused and a different pointer
  // really means a new bitmap.
  EXPECT_NE(rebuilt, half);
  EXPECT_EQ(half->GetAlphaPixel(0, 255), before);
  EXPECT_EQ(GetConeFadeTexture(nullptr, 0.5), rebuilt);
}

TEST_F(ViewportResourcesTest, CopyImageWritesColourAndAlphaOnlyWhenAsked) {
  // Two pixels in one row of four channels: pixel (1, 0) starts at byte 4, which gives colour 50,
  // 60, 70 and alpha 80.
  common_drave::RgbaImage image{2, 1, 4, {10, 20, 30, 40, 50, 60, 70, 80}};
  for (bool alpha : {false, true}) {
    BitmapPtr bmp(BaseBitmap::Alloc());
    // The bitmap starts without an alpha channel, so the copy has to add one when alpha is asked
    // for. Without it, the alpha reads as 255.
    ASSERT_EQ(bmp->Init(3, 3, 24), kImageOk);
    CopyImageToBitmap(image, bmp.get(), alpha);
    Int32 r, g, b;
    bmp->GetPixel(1, 0, &r, &g, &b);
    EXPECT_EQ(std::vector<Int32>({r, g, b}), std::vector<Int32>({50, 60, 70}));
    EXPECT_EQ(bmp->HasAlpha(), alpha);
    EXPECT_EQ(bmp->GetAlphaPixel(1, 0), alpha ? 80 : 255);
  }
  BitmapPtr bmp(BaseBitmap::Alloc());
  ASSERT_EQ(bmp->Init(1, 1, 24), kImageOk);
  // 2 x 2 pixels of 4 channels need 16 bytes and only 3 are given.
  CopyImageToBitmap({2, 2, 4, {1, 2, 3}}, bmp.get(), true);  // short pixels: nothing written
  Int32 r, g, b;
  bmp->GetPixel(0, 0, &r, &g, &b);
  EXPECT_EQ(r + g + b, 0);
}

}  // namespace
}  // namespace talvo
