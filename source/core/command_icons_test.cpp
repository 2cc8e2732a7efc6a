// Command icons: the files of the plug-in's icon folder, the drawn icons that stand in for
// missing ones, and the brand icon at the nearest size.
#include "core/command_icons.h"

#include <stdlib.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "cinema/entry.h"
#include "cinema/files.h"
#include "cinema/host_app.h"
#include "cinema/plugins.h"
#include "core/plugin_folder.h"
#include "core/plugin_ids.h"
#include "module_fixture.h"

namespace {

using namespace talvo;
namespace fs = std::filesystem;

class CommandIconTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    std::string pattern = (fs::temp_directory_path() / "talvo_icons_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    plugin_ = pattern;
    icons_ = plugin_ / "res" / "icons";
    ReleaseThemeIcons();
  }
  void TearDown() override {
    ReleaseThemeIcons();
    std::error_code ec;
    fs::remove_all(plugin_, ec);
    ModuleTest::TearDown();
  }
  // Starts the module on the plug-in folder (which records the root of the icon folder).
  void Start() {
    cinema::host::SetPluginFolder(cinema::Filename(plugin_));
    ASSERT_TRUE(PluginStart());
    ASSERT_EQ(GetPluginPathString(), plugin_);
  }
  void MakeIconFolder() { fs::create_directories(icons_); }
  // A PNG of a size no drawn icon has.
  void WriteIcon(const std::string& name, int32_t side) {
    IconBitmap bmp(cinema::BaseBitmap::Alloc());
    ASSERT_EQ(bmp->Init(side, side, 24), cinema::kImageOk);
    ASSERT_EQ(bmp->Save(cinema::Filename(icons_ / name)), cinema::kImageOk);
  }
  static int32_t Side(const IconBitmap& bmp) { return bmp ? bmp->GetBw() : 0; }

  fs::path plugin_, icons_;
  cinema::testing::ConsoleCapture console_;  // the start prints the plug-in path
};

TEST_F(CommandIconTest, EachIconFromItsFileOrDrawnWhenTheFileIsMissing) {
  MakeIconFolder();
  Start();
  struct Case {
    int32_t id;
    const char* file;
    bool drawn;
  } cases[] = {
      {kIconCatalog, "ic_catalog.png", true},       {kIconSearch, "ic_search.png", true},
      {kIconDatabaseUpdate, "ic_db_update.png", true}, {kIconConfigure, "ic_configure.png", true},
      {kIconManager, "ic_manager.png", true},       {kIconViewportSetup, "ic_viewport_setup.png", false},
      {kIconReport, "ic_report.png", false},        {kIconGenerator, "ic_generator.png", true},
      {kIconStack, "ic_stack.png", false},          {kIconSonde, "ic_sonde.png", true},
      {kIconLuxMeter, "ic_lux_meter.png", true},    {kIconTestPattern, "ic_test_pattern.png", false},
      {kIconDatabaseTexture, "ic_db_texture.png", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Side(LoadCommandIconFile(c.id)), 0) << c.file;
    EXPECT_EQ(Side(GetCommandIcon(c.id)), c.drawn ? kDrawnIconSize : 0) << c.file;
    EXPECT_EQ(Side(DrawFallbackIcon(c.id)), c.drawn ? kDrawnIconSize : 0) << c.file;
    WriteIcon(c.file, 20);
    EXPECT_EQ(Side(GetCommandIcon(c.id)), 20) << c.file;
  }
  for (const int32_t unknown : {-1, 3, 14, 1000}) {
    WriteIcon("ic_" + std::to_string(unknown) + ".png", 20);
    EXPECT_EQ(Side(GetCommandIcon(unknown)), 0) << unknown;
  }
}

TEST_F(CommandIconTest, FilesAreReadAgainOnEachCall) {
  MakeIconFolder();
  Start();
  WriteIcon("ic_search.png", 20);
  EXPECT_EQ(Side(LoadCommandIconFile(kIconSearch)), 20);
  WriteIcon("ic_search.png", 40);
  EXPECT_EQ(Side(LoadCommandIconFile(kIconSearch)), 40);
}

TEST_F(CommandIconTest, FileThatCannotBeLoadedCountsAsMissing) {
  MakeIconFolder();
  Start();
  std::ofstream(icons_ / "ic_search.png") << "not a picture";
  fs::create_directory(icons_ / "ic_report.png");  // an entry of another kind
  EXPECT_EQ(Side(LoadCommandIconFile(kIconSearch)), 0);
  EXPECT_EQ(Side(GetCommandIcon(kIconSearch)), kDrawnIconSize);
  EXPECT_EQ(Side(GetCommandIcon(kIconReport)), 0);
}

TEST_F(CommandIconTest, IconFolderMustBeADirectoryUnderTheRoot) {
  EXPECT_EQ(CommandIconFolder(), fs::path());  // no root before the start
  fs::create_directories(plugin_ / "res");
  std::ofstream(plugin_ / "res" / "icons") << "a file, not a folder";
  Start();
  EXPECT_EQ(CommandIconFolder(), fs::path());
  fs::remove(plugin_ / "res" / "icons");
  MakeIconFolder();
  EXPECT_EQ(CommandIconFolder(), icons_);
}

// Registration without icon files: drawn icons where there are some, none elsewhere.
TEST_F(CommandIconTest, RegisteredPluginsCarryTheirIcons) {
  Start();
  struct Case {
    cinema::Int32 id;
    cinema::PluginKind kind;
    bool icon;
  } cases[] = {
      {kSearchCommandId, cinema::PluginKind::Command, true},
      {kReportCommandId, cinema::PluginKind::Command, false},
      {kProjectorGeneratorId, cinema::PluginKind::Object, true},
      {kLuxMeterToolId, cinema::PluginKind::Tool, true},
      {kTestPatternShaderId, cinema::PluginKind::Shader, false},
  };
  for (const Case& c : cases) {
    const auto info = cinema::FindPlugin(c.id, c.kind);
    ASSERT_TRUE(info) << c.id;
    EXPECT_EQ(info->has_icon, c.icon) << c.id;
  }
}

TEST_F(CommandIconTest, ThemeIconSizeIsTheNearestSmallerOnATie) {
  struct Case {
    int32_t asked, size;
  } cases[] = {{20, 16}, {28, 24}, {40, 32}, {56, 48}, {100, 64}, {16, 16}, {64, 64},
               {0, 16},  {-50, 16}, {36, 32}, {INT32_MAX, 64}, {INT32_MIN, 16}};
  for (const Case& c : cases) EXPECT_EQ(NearestThemeIconSize(c.asked), c.size) << c.asked;
}

TEST_F(CommandIconTest, ThemeIconsAreLoadedOncePerVariantAndSize) {
  MakeIconFolder();
  Start();
  WriteIcon("talvo-icone-sombre-24.png", 24);
  const cinema::BaseBitmap* dark = GetThemeIcon(true, 28);
  ASSERT_NE(dark, nullptr);
  EXPECT_EQ(dark->GetBw(), 24);
  EXPECT_EQ(GetThemeIcon(true, 24), dark);  // the cached bitmap
  // A missing file is looked for once: the file that appears later stays unseen.
  EXPECT_EQ(GetThemeIcon(false, 28), nullptr);
  WriteIcon("talvo-icone-clair-24.png", 24);
  EXPECT_EQ(GetThemeIcon(false, 24), nullptr);
  ReleaseThemeIcons();
  ASSERT_NE(GetThemeIcon(false, 24), nullptr);
  EXPECT_EQ(GetThemeIcon(true, 16), nullptr);
}

// ---- the drawn pictures ----

struct Rgba {
  int32_t r, g, b, a;
};
Rgba PixelOf(const cinema::BaseBitmap& bmp, int32_t x, int32_t y) {
  Rgba p{};
  bmp.GetPixel(x, y, &p.r, &p.g, &p.b);
  p.a = bmp.GetAlphaPixel(x, y);
  return p;
}

TEST_F(CommandIconTest, MagnifierLensIsAHole) {
  const IconBitmap icon = DrawFallbackIcon(kIconSearch);
  ASSERT_TRUE(icon);
  ASSERT_TRUE(icon->HasAlpha());
  // Inside the inner ellipse (centre 13.5, radius 6.3 grid units = pixels here).
  for (int32_t y = 10; y <= 16; ++y)
    for (int32_t x = 10; x <= 16; ++x) EXPECT_EQ(PixelOf(*icon, x, y).a, 0) << x << "," << y;
  // On the rim, between the radii 6.3 and 9.5: the rim's colour, opaque.
  const Rgba rim = PixelOf(*icon, 13, 5);
  EXPECT_EQ(rim.a, 255);
  EXPECT_EQ((std::array<int32_t, 3>{rim.r, rim.g, rim.b}), (std::array<int32_t, 3>{127, 134, 200}));
  // The handle, and a corner that nothing covers.
  EXPECT_EQ(PixelOf(*icon, 24, 24).a, 255);
  EXPECT_EQ(PixelOf(*icon, 30, 1).a, 0);
}

// Every drawn icon has partly covered pixels at its edges, and opaque and empty ones.
TEST_F(CommandIconTest, DrawnEdgesArePartlyTransparent) {
  for (const int32_t id : {kIconCatalog, kIconSearch, kIconDatabaseUpdate, kIconConfigure, kIconManager,
                           kIconGenerator, kIconSonde, kIconLuxMeter}) {
    const IconBitmap icon = DrawFallbackIcon(id);
    ASSERT_TRUE(icon) << id;
    int partial = 0, empty = 0, full = 0;
    for (int32_t y = 0; y < kDrawnIconSize; ++y) {
      for (int32_t x = 0; x < kDrawnIconSize; ++x) {
        const int32_t a = PixelOf(*icon, x, y).a;
        partial += a > 0 && a < 255;
        empty += a == 0;
        full += a == 255;
      }
    }
    EXPECT_GT(partial, 0) << id;
    EXPECT_GT(empty, 0) << id;
    EXPECT_GT(full, 0) << id;
  }
}

// A pixel rectangle that ends mid-block covers that block in part: the catalog's first tile
// spans pixels 12 to 42, so the icon's column 10 (pixels 40 to 43) is three quarters covered.
TEST_F(CommandIconTest, PartlyCoveredBlockKeepsItsColour) {
  const IconBitmap icon = DrawFallbackIcon(kIconCatalog);
  ASSERT_TRUE(icon);
  const Rgba edge = PixelOf(*icon, 10, 8);
  EXPECT_EQ(edge.a, 191);
  EXPECT_NEAR(edge.r, 169, 1);
  EXPECT_NEAR(edge.g, 174, 1);
  EXPECT_NEAR(edge.b, 214, 1);
}

TEST_F(CommandIconTest, NoIconWhenTheHostCannotAllocate) {
  cinema::testing::Failures f;
  f.all_allocations = true;
  cinema::testing::SetFailures(f);
  EXPECT_FALSE(DrawFallbackIcon(kIconSearch));
  cinema::testing::SetFailures({});
  for (int n = 1; n <= 4; ++n) {
    cinema::testing::SetFailures({.allocation_countdown = n});
    EXPECT_FALSE(DrawFallbackIcon(kIconSearch)) << n;  // either clip map or the bitmap
    cinema::testing::SetFailures({});
  }
  EXPECT_TRUE(DrawFallbackIcon(kIconSearch));
}

}  // namespace
