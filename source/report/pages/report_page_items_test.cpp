// Builders of report drawing instructions: shapes, measured text and line placement.
#include "report/pages/report_page_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/pages/report_text.h"

using namespace talvo;

namespace {

const RbColor kGrey{0.431, 0.431, 0.431};

TEST(ReportPageItemsTest, LineBaselinesCentreTheTextInItsLineBox) {
  struct Case {
    // first and second are the baselines of lines one and two, measured from a top of 0.
    double size, line_height, first, second;
  };
  // The text block's single-line groups and the cover labels rely on these baselines.
  const Case cases[] = {
      {10.5, 16.275, 11.6025, 27.8775},
      {7.5, 11.625, 8.2875, 19.9125},
      {15, 19.5, 14.7, 34.2},
      {8, 12.4, 8.84, 21.24},
  };
  for (const Case& c : cases) {
    std::vector<RbPageItem> items;
    const double height = AddTextLines(items, {"first", "", "third"}, 5, 0, c.size, false, kGrey, c.line_height);
    EXPECT_DOUBLE_EQ(height, 3 * c.line_height);
    // An assertion rather than an expectation, because items[1] is read below.
    ASSERT_EQ(items.size(), 2u);  // the empty line takes its room but draws nothing
    EXPECT_NEAR(items[0].y, c.first, 1e-9) << c.size;
    // Line two is empty, so its baseline is derived from line three, one line height lower: for
    // size 15 that is 53.7 - 19.5 = 34.2.
    EXPECT_NEAR(items[1].y - c.line_height, c.second, 1e-9) << c.size;
    EXPECT_EQ(items[1].text, "third");
    EXPECT_EQ(items[0].kind, RbItemKind::TextRun);
    EXPECT_EQ(items[0].x, 5);
    EXPECT_EQ(items[0].h, 0);
    EXPECT_EQ(items[0].font_size, c.size);
    EXPECT_DOUBLE_EQ(items[0].w, HelveticaWidth("first", c.size, false));
  }
}

TEST(ReportPageItemsTest, ShapesCarryTheirLineWidths) {
  std::vector<RbPageItem> items;
  AddFilledRect(items, 1, 2, 3, 4, kGrey);
  AddStrokedRect(items, 1, 2, 3, 4, kGrey, true);
  AddRule(items, 1, 2, 3, kGrey);
  // Must leave the list at three items, since empty text is dropped.
  AddText(items, 1, 2, "", 10, true, kGrey);
  ASSERT_EQ(items.size(), 3u);
  struct Expected {
    RbItemKind kind;
    double h, line_width;
    bool dashed;
  };
  const Expected expected[] = {
      {RbItemKind::FilledRect, 4, 0.5, false}, {RbItemKind::StrokedRect, 4, 1, true}, {RbItemKind::Rule, 1, 1, false}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(items[i].kind, expected[i].kind);
    EXPECT_EQ(items[i].h, expected[i].h);
    EXPECT_EQ(items[i].line_width, expected[i].line_width);
    EXPECT_EQ(items[i].dashed, expected[i].dashed);
    EXPECT_EQ(items[i].w, 3);
    // The colour is sampled by its green channel alone.
    EXPECT_EQ(items[i].colour.g, 0.431);
  }
}

TEST(ReportPageItemsTest, WrappedTextStaysWithinItsWidth) {
  std::vector<RbPageItem> items;
  const std::string text = "The projectors of the north wall cover the whole facade with an overlap of ten percent.";
  const double height = AddWrappedText(items, text, 0, 10, 120, 9, false, kGrey, 13.95);
  // More than one item proves that the text really wrapped; otherwise the width check could pass
  // on a single short line.
  ASSERT_GT(items.size(), 1u);
  // Holds because no wrapped line is empty, so items and lines match one to one. The top of 10
  // moves the lines but is not part of the returned height.
  EXPECT_DOUBLE_EQ(height, double(items.size()) * 13.95);
  for (const RbPageItem& item : items) EXPECT_LE(item.w, 120);
}

}  // namespace
