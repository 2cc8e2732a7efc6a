// White icons from a picture's mask, and the HUD icons the parity lot asks for by number.
#include "projector/viewport/white_icon_bitmap.h"

#include <gtest/gtest.h>

#include <memory>

#include "cinema/host_app.h"
#include "core/background_threads.h"
#include "core/plugin_folder.h"
#include "module_fixture.h"
#include "parity/probes/projector_probe_lots.h"
#include "projector/viewport/viewport_resources.h"

namespace talvo {
namespace {

using cinema::BaseBitmap;

// A w x h picture whose mask value at (x, y) is mask(x, y), in its alpha or in its colour.
template <class Mask>
BitmapPtr Picture(int w, int h, bool alpha, Mask mask) {
  BitmapPtr bmp(BaseBitmap::Alloc());
  EXPECT_EQ(bmp->Init(w, h, 24), cinema::kImageOk);
  if (alpha) { EXPECT_TRUE(bmp->AddAlphaChannel()); }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int m = mask(x, y);
      if (alpha) {
        bmp->SetPixel(x, y, 10, 20, 30);  // the colour does not count with an alpha channel
        bmp->SetAlphaPixel(x, y, m);
      } else {
        bmp->SetPixel(x, y, m / 2, m, m / 3);
      }
    }
  return bmp;
}

void ExpectWhite(const BaseBitmap& icon) {
  for (int y = 0; y < icon.GetBh(); ++y)
    for (int x = 0; x < icon.GetBw(); ++x) {
      cinema::Int32 r = 0, g = 0, b = 0;
      icon.GetPixel(x, y, &r, &g, &b);
      EXPECT_EQ(r + g + b, 3 * 255) << x << ", " << y;
    }
}

TEST(MakeWhiteIconBitmap, AlphaIsTheBoxAveragedMaskScaledToItsLargestCell) {
  for (const bool alpha : {true, false}) {
    // Left half full, the right half's top quarter at 100: cells of 2 x 2 pixels.
    const BitmapPtr source =
        Picture(4, 4, alpha, [](int x, int y) { return x < 2 ? 200 : (y < 2 && x == 2 ? 100 : 0); });
    const BitmapPtr icon(cinema::MakeWhiteIconBitmap(source.get(), 2));
    ASSERT_TRUE(icon) << alpha;
    ASSERT_EQ(icon->GetBw(), 2);
    ASSERT_EQ(icon->GetBh(), 2);
    ASSERT_TRUE(icon->HasAlpha());
    ExpectWhite(*icon);
    EXPECT_EQ(icon->GetAlphaPixel(0, 0), 255) << alpha;  // 200 is the largest cell
    EXPECT_EQ(icon->GetAlphaPixel(0, 1), 255) << alpha;
    EXPECT_EQ(icon->GetAlphaPixel(1, 0), 50 * 255 / 200) << alpha;  // (100 + 0 + 100 + 0) / 4 = 50
    EXPECT_EQ(icon->GetAlphaPixel(1, 1), 0) << alpha;
  }
}

TEST(MakeWhiteIconBitmap, NothingToShowGivesNoIcon) {
  const BitmapPtr dark = Picture(4, 4, true, [](int, int) { return 0; });
  const BitmapPtr lit = Picture(4, 4, true, [](int, int) { return 255; });
  BitmapPtr empty(BaseBitmap::Alloc());
  EXPECT_EQ(cinema::MakeWhiteIconBitmap(nullptr, 8), nullptr);
  EXPECT_EQ(cinema::MakeWhiteIconBitmap(empty.get(), 8), nullptr);
  EXPECT_EQ(cinema::MakeWhiteIconBitmap(dark.get(), 8), nullptr);
  EXPECT_EQ(cinema::MakeWhiteIconBitmap(lit.get(), 0), nullptr);
  EXPECT_EQ(cinema::MakeWhiteIconBitmap(lit.get(), -3), nullptr);
  const BitmapPtr larger(cinema::MakeWhiteIconBitmap(lit.get(), 9));  // more cells than pixels
  ASSERT_TRUE(larger);
  EXPECT_EQ(larger->GetAlphaPixel(8, 8), 255);
}

class ParityHudIconTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ResetBackgroundThreads();
    cinema::host::SetPluginFolder(cinema::Filename(TALVO_PLUGIN_DIR));
    ASSERT_TRUE(PluginStart());
  }
};

TEST_F(ParityHudIconTest, OnlyTheThreeToolIconsAndNoFileReadForOthers) {
  // The resources are the process's: count what these calls add to earlier tests' reads.
  const auto calls_before = ProcessViewportResources().FileSystemCalls();
  for (const auto& [which, size] : {std::pair{3, 16}, std::pair{-1, 16}, std::pair{4, 16}, std::pair{1, 0}})
    EXPECT_EQ(ParityHudIcon(which, size), nullptr) << which << " " << size;
  EXPECT_EQ(ProcessViewportResources().FileSystemCalls(), calls_before);
  for (int which = 0; which < 3; ++which) {
    const BitmapPtr icon = ParityHudIcon(which, 16);
    ASSERT_TRUE(icon) << which;
    EXPECT_EQ(icon->GetBw(), 16);
    EXPECT_EQ(icon->GetBh(), 16);
    EXPECT_TRUE(icon->HasAlpha());
    ExpectWhite(*icon);
  }
}

}  // namespace
}  // namespace talvo
