// The editor's state record, its scale rule and its theme, dark or derived from a light
// interface.
#include "report/editor/report_editor.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "cinema/bitmap.h"
#include "cinema_testing.h"

namespace talvo {
namespace {

// Compares with a small tolerance because mixed colours carry rounding errors; the label tells
// which colour failed.
void ExpectColor(const RbColor& actual, const RbColor& expected, const char* what) {
  EXPECT_NEAR(actual.r, expected.r, 1e-6) << what;
  EXPECT_NEAR(actual.g, expected.g, 1e-6) << what;
  EXPECT_NEAR(actual.b, expected.b, 1e-6) << what;
}

RbColor Rgb8(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

TEST(ReportEditorTest, ScaleFollowsTheWidthOfZeroWithinItsLimits) {
  struct Case {
    double zero_width, scale;
  };
  // The scale is the width divided by 7, held within 0.8 and 3: 5.6 gives exactly 0.8, 5.7 is just
  // above the limit, and 40 would give about 5.7 but is cut to 3. Zero and negative widths get the
  // lower limit.
  const Case cases[] = {
      {0, 0.8}, {-3, 0.8}, {5.6, 0.8}, {5.7, 5.7 / 7}, {7, 1}, {8, 8.0 / 7}, {14, 2}, {21, 3}, {40, 3},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(RbEditorScale(c.zero_width), c.scale) << c.zero_width;
}

TEST(ReportEditorTest, ANewEditorHoldsTheDefaultsAndTheNextFieldLookResetsWhenTaken) {
  RbEditor editor;
  EXPECT_EQ(editor.mode, Edit);
  EXPECT_EQ(editor.scale, 1.0);
  EXPECT_EQ(editor.hover_index, -1);
  EXPECT_EQ(editor.hover_key, (RbHoverKey{0, 0, 0, -1, 0}));
  EXPECT_EQ(editor.pointer_x, -1);
  EXPECT_EQ(editor.pointer_y, -1);
  EXPECT_TRUE(editor.caret_visible);
  // The clip reaches so far that a new editor cuts off no region.
  EXPECT_EQ(editor.region_clip.x1, 1e9);
  EXPECT_EQ(editor.region_clip.y1, 1e9);
  EXPECT_EQ(editor.focused.field_id, 0);
  EXPECT_EQ(editor.next_field_look.line_factor, 1.55);
  for (int i = 0; i < kThemeColorCount; ++i) ExpectColor(editor.theme[i], RbDarkTheme()[i], "theme");

  // Every value differs from its default, so a field that taking the look failed to reset would
  // show. The order is on_page, size, style, line_factor, colour, multi_line.
  editor.next_field_look = {true, 11, 3, 1.2, {0.5, 0.25, 1}, true};
  const RbFieldLook taken = editor.TakeFieldLook();
  EXPECT_TRUE(taken.on_page);
  EXPECT_EQ(taken.size, 11);
  EXPECT_EQ(taken.style, 3);
  EXPECT_TRUE(taken.multi_line);
  const RbFieldLook& reset = editor.next_field_look;
  EXPECT_FALSE(reset.on_page);
  EXPECT_EQ(reset.size, 0);
  EXPECT_EQ(reset.style, 0);
  // The one default here that is not zero or false: a reset that merely cleared the record would
  // fail.
  EXPECT_EQ(reset.line_factor, 1.55);
  ExpectColor(reset.colour, {0, 0, 0}, "colour");
  EXPECT_FALSE(reset.multi_line);
}

TEST(ReportEditorTest, PagePicturesAreFreedWhenDroppedAndMarkedStale) {
  RbEditor editor;
  editor.page_pictures.push_back(cinema::BaseBitmap::Alloc());
  // Dropping must both empty the list and set the stale flag, so the two are checked together.
  editor.DropPagePictures();
  EXPECT_TRUE(editor.page_pictures.empty());
  EXPECT_TRUE(editor.page_pictures_stale);
}

TEST(ReportEditorTest, DarkThemeTable) {
  // Written out again in the order of RbThemeColor, so that a changed or swapped entry in the
  // theme's own table is noticed.
  const RbColor expected[] = {
      Rgb8(43, 43, 43),    Rgb8(35, 35, 35),    Rgb8(51, 51, 51),    Rgb8(61, 61, 61),    Rgb8(70, 70, 70),
      Rgb8(242, 242, 242), Rgb8(208, 208, 208), Rgb8(166, 166, 166), Rgb8(110, 110, 110), Rgb8(47, 127, 216),
      Rgb8(220, 234, 251), Rgb8(142, 194, 240), Rgb8(87, 165, 234),  Rgb8(38, 104, 176),  Rgb8(28, 63, 107),
      Rgb8(44, 60, 78),    Rgb8(43, 51, 60),    Rgb8(53, 53, 53),    Rgb8(35, 35, 35),
  };
  for (int i = 0; i < kThemeColorCount; ++i) ExpectColor(RbDarkTheme()[i], expected[i], "dark");
}

TEST(ReportEditorTest, LightInterfaceDerivesTheLightTheme) {
  // Background 0.8, text 0.2; the accent stays (47, 127, 216).
  const RbTheme theme = RbThemeFor({0.8, 0.8, 0.8}, {0.2, 0.2, 0.2});
  const auto grey = [](double v) { return RbColor{v, v, v}; };
  // Worked from the two greys: the panel is 0.95 x 0.8 + 0.05 x 0.2 = 0.77, the primary text 0.96
  // x 0.2 + 0.04 x 0.8 = 0.224, and the toolbar's top 0.94 x 0.8 + 0.06 = 0.812. The table has an
  // entry for each theme colour, including those that keep their dark value.
  const std::pair<int, RbColor> expected[] = {
      {kThemeViewBackground, grey(0.8)},
      {kThemeWorkspace, grey(0.728)},
      {kThemePanel, grey(0.77)},
      {kThemeHoverFill, grey(0.734)},
      {kThemeBorder, grey(0.722)},
      {kThemePrimaryText, grey(0.224)},
      {kThemeLabelText, grey(0.272)},
      {kThemeMutedText, grey(0.35)},
      {kThemeFaintText, grey(0.548)},
      {kThemeAccent, Rgb8(47, 127, 216)},
      {kThemeAccentText, Rgb8(28, 63, 107)},
      {kThemeAccentLabel, Rgb8(38, 104, 176)},
      {kThemeLogo, Rgb8(87, 165, 234)},
      {kThemePaperAccent, Rgb8(38, 104, 176)},
      {kThemeToolbarRule, Rgb8(28, 63, 107)},
      {kThemeSelection, {0.64 + 0.2 * 47 / 255, 0.64 + 0.2 * 127 / 255, 0.64 + 0.2 * 216 / 255}},
      {kThemeActiveFill, {0.72 + 0.1 * 47 / 255, 0.72 + 0.1 * 127 / 255, 0.72 + 0.1 * 216 / 255}},
      {kThemeToolbarTop, grey(0.812)},
      {kThemeToolbarBottom, grey(0.752)},
  };
  for (const auto& [index, colour] : expected) ExpectColor(theme[index], colour, std::to_string(index).c_str());
}

TEST(ReportEditorTest, BuildThemeFollowsTheHostsBackgroundAndText) {
  struct Case {
    std::optional<std::array<cinema::Int32, 3>> background, text;
    bool light;
  };
  // Channels run from 0 to 255, so the limit of 1.5 lies at a sum of 382.5: 128 + 127 + 127 = 382
  // stays dark and 128 + 128 + 127 = 383 turns light.
  const Case cases[] = {
      {std::nullopt, std::nullopt, false},  // the host's own dark interface
      {std::array<cinema::Int32, 3>{204, 204, 204}, std::array<cinema::Int32, 3>{51, 51, 51}, true},
      {std::array<cinema::Int32, 3>{77, 77, 77}, std::array<cinema::Int32, 3>{230, 230, 230}, false},  // 0.3
      {std::array<cinema::Int32, 3>{128, 127, 127}, std::array<cinema::Int32, 3>{0, 0, 0}, false},     // sum 1.498
      {std::array<cinema::Int32, 3>{128, 128, 127}, std::array<cinema::Int32, 3>{0, 0, 0}, true},      // sum 1.502
  };
  for (const Case& c : cases) {
    // Colours set for the case before must not carry over, above all into a case that sets none.
    cinema::testing::ResetHost();
    if (c.background) cinema::testing::SetInterfaceColor(1000, c.background);
    if (c.text) cinema::testing::SetInterfaceColor(1003, c.text);
    const RbTheme theme = RbEditor().BuildTheme();
    if (c.light) {
      const auto& b = *c.background;
      ExpectColor(theme[kThemeViewBackground], Rgb8(b[0], b[1], b[2]), "light background");
      // The workspace depends on the background alone: 204 gives 0.91 x 0.8 = 0.728.
      ExpectColor(theme[kThemeWorkspace], {0.91 * b[0] / 255, 0.91 * b[1] / 255, 0.91 * b[2] / 255}, "workspace");
    } else {
      for (int i = 0; i < kThemeColorCount; ++i) ExpectColor(theme[i], RbDarkTheme()[i], "dark");
    }
  }
  // A light background whose text colour the host cannot give keeps the dark theme.
  cinema::testing::ResetHost();
  // At 230 a channel the sum is about 2.7, well over the limit, so only the absent text colour can
  // keep the theme dark.
  cinema::testing::SetInterfaceColor(1000, std::array<cinema::Int32, 3>{230, 230, 230});
  cinema::testing::SetInterfaceColor(1003, std::nullopt);
  ExpectColor(RbEditor().BuildTheme()[kThemeViewBackground], RbDarkTheme()[kThemeViewBackground], "no text colour");
  // Leaves the shared host state clean for the tests that run afterwards.
  cinema::testing::ResetHost();
}

}  // namespace
}  // namespace talvo
