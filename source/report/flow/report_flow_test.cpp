// Flow groups of section titles and text blocks.
#include "report/flow/report_flow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/document/report_document.h"
#include "report/pages/report_pagination.h"
#include "report/scene/report_scene_data.h"
#include "report/pages/report_text.h"

using namespace talvo;

namespace {

// Checks the cover by item index, so the order in which FlowCover adds its items is part of what
// is tested.
TEST(ReportFlowTest, CoverStacksTitleSummaryAndColumns) {
  RbReport report;
  report.title = "Harbour Lights";
  report.venue = "North pier";
  report.version = "3";
  RbFlowGroup cover = FlowCover(report);
  EXPECT_EQ(cover.gap, 0);
  EXPECT_EQ(cover.section_id, 0);
  // Bar, kicker, one title line, four labels and two values.
  ASSERT_EQ(cover.items.size(), 9u);
  EXPECT_EQ(cover.items[1].text, "VIDEO INSTALLATION REPORT");
  EXPECT_DOUBLE_EQ(cover.items[1].y, 8.84);
  // The same sums as in FlowCover for a one-line title: e is 52 and a is 68.
  const double e = 27.6 + 18.4 + 6, a = e + 16;
  EXPECT_EQ(cover.items[3].text, "VENUE");
  EXPECT_DOUBLE_EQ(cover.items[3].y, a + 8.2875);
  EXPECT_EQ(cover.items[4].text, "North pier");
  // CLIENT and DATES have no value and add one item each, at 5 and 6, which puts the VERSION label
  // at 7 and its value at 8.
  EXPECT_EQ(cover.items[7].text, "VERSION");
  EXPECT_DOUBLE_EQ(cover.items[7].x, 361.5);
  EXPECT_DOUBLE_EQ(cover.height, a + 11.625 + 14.725);

  // A summary pushes the columns down by its height; no values leave only the labels' line.
  report = RbReport{};
  report.title = "T";
  report.summary = "One line.";
  cover = FlowCover(report);
  // e still holds because this title is one line as well. The summary line adds 17.05, so the
  // labels start at 85.05 and the cover is 96.675 high.
  EXPECT_DOUBLE_EQ(cover.height, e + 17.05 + 16 + 11.625);
  EXPECT_EQ(cover.items[3].text, "One line.");
  EXPECT_EQ(cover.items[3].kind, RbItemKind::TextRun);
}

// Covers a plain title, an empty one and a single word too wide for one line, which has to be
// broken inside the word.
TEST(ReportFlowTest, SectionTitleCarriesNumberTitleAndRule) {
  struct Case {
    std::string title;
    int index;
    const char* number;
    size_t lines;
  };
  const Case cases[] = {
      {"Projection", 0, "01", 1},
      {"", 11, "12", 0},
      {std::string(60, 'W') , 2, "03", 2},
  };
  for (const Case& c : cases) {
    RbSection section;
    section.id = 7;
    section.title = c.title;
    // Set for one case only, so that both values of the flag are seen to reach the group.
    section.newPage = c.index == 2;
    const RbFlowGroup group = FlowSectionTitle(section, c.index);
    EXPECT_EQ(group.gap, 24);
    EXPECT_TRUE(group.keep_with_next);
    EXPECT_EQ(group.new_page, section.newPage);
    EXPECT_EQ(group.section_id, 7);
    EXPECT_EQ(group.block_id, 0);
    // The number and the rule are there in every case; the title adds one item per line.
    ASSERT_EQ(group.items.size(), c.lines + 2) << c.title;
    EXPECT_EQ(group.items[0].text, c.number);
    EXPECT_EQ(group.items[0].y, 14.7);
    const double n = HelveticaWidth(c.number, 15, true);
    if (c.lines > 0) { EXPECT_DOUBLE_EQ(group.items[1].x, n + 6); }
    if (c.lines > 1) {
      EXPECT_EQ(group.items[2].x, 0);
      // The second line starts at the column's left edge, one line of 19.5 below the first
      // baseline of 14.7.
      EXPECT_DOUBLE_EQ(group.items[2].y, 34.2);
    }
    // The empty title counts as one line, so its rule is at 25.5, the same as under a title of one
    // line.
    const double rule_y = double(std::max<size_t>(c.lines, 1)) * 19.5 + 6;
    EXPECT_EQ(group.items.back().kind, RbItemKind::Rule);
    EXPECT_DOUBLE_EQ(group.items.back().y, rule_y);
    EXPECT_DOUBLE_EQ(group.height, rule_y + 1);
  }
}

TEST(ReportFlowTest, TextLongerThanAPageBreaksBetweenLines) {
  RbBlock block;
  block.text = "Short note.";
  std::vector<RbFlowGroup> groups = FlowTextBlock(block);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].gap, 8);
  EXPECT_DOUBLE_EQ(groups[0].height, 16.275);
  block.text.clear();
  groups = FlowTextBlock(block);
  // An empty text still yields a group, without height or items, so FlowReport has something to
  // stamp with the block's id.
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].height, 0);
  EXPECT_TRUE(groups[0].items.empty());

  // 41 lines fit with the gap (675.275 <= 684); 42 do not.
  for (int count : {41, 42}) {
    block.text.clear();
    // The line break goes between lines and not after the last, so count is exactly the number of
    // lines.
    for (int i = 0; i < count; ++i) block.text += "line " + std::to_string(i) + (i + 1 < count ? "\n" : "");
    groups = FlowTextBlock(block);
    if (count == 41) {
      EXPECT_EQ(groups.size(), 1u);
      continue;
    }
    ASSERT_EQ(groups.size(), 42u);
    EXPECT_EQ(groups[0].gap, 8);
    EXPECT_EQ(groups[1].gap, 0);
    EXPECT_EQ(groups[41].items[0].text, "line 41");
    // Positions are measured from the group's own top, so the last line has the same baseline as
    // the first.
    EXPECT_DOUBLE_EQ(groups[41].items[0].y, 11.6025);
    const RbPagination pagination = PaginateGroups(groups);
    ASSERT_EQ(pagination.pages.size(), 2u);
    // Each line has to be placed exactly once over the two pages; a lost or repeated group would
    // change the sum.
    EXPECT_EQ(pagination.pages[0].size() + pagination.pages[1].size(), 42u);
  }
}

// The projector and its camera share one key, so a block that names this key finds both the
// resolution and the label.
cinema::RbSceneData OneProjector(int width, int height) {
  cinema::RbSceneData scene;
  cinema::RbProjectorInfo projector;
  projector.id = "P1";
  projector.key = "proj:0000000000000001";
  projector.resolutionWidth = width;
  projector.resolutionHeight = height;
  scene.projectors.push_back(projector);
  scene.cameras.push_back({projector.key, "Projector P1", "P1", width, height});
  return scene;
}

// The report serves only to make a standard block and is then dropped. The id is set by hand so
// that tests can look for 5 on the image, and the ratio follows the projector so that its
// resolution shapes the frame.
RbBlock OneFrame(const cinema::RbSceneData& scene, std::string camera) {
  RbReport report;
  RbBlock block = MakeStandardBlock(report, RbBlockKind::RenderFrames);
  block.id = 5;
  block.layout = RbFrameLayout::OneFrame;
  block.ratio = RbFrameRatio::FromProjector;
  block.cameras = {std::move(camera)};
  block.caption = "Lobby wall";
  return block;
}

TEST(ReportFlowTest, PortraitFrameIsScaledDownToFitOnePage) {
  struct Case {
    int width, height;
    bool scaled;
  };
  const Case cases[] = {{1080, 1920, true}, {1920, 1080, false}};
  for (const Case& c : cases) {
    const cinema::RbSceneData scene = OneProjector(c.width, c.height);
    const RbBlock block = OneFrame(scene, scene.cameras[0].key);
    double area = 0;
    // The rectangle before any scaling, to compare with what FlowFrameBlock places.
    const RbRect full = FrameRects(block, scene, &area)[0];
    const RbFlowGroup group = FlowFrameBlock(block, scene, [](int, int) { return cinema::RbFrameState::Rendered; });
    // The image, its border and at least one caption item.
    ASSERT_GE(group.items.size(), 3u);
    const RbPageItem& image = group.items[0];
    EXPECT_EQ(image.kind, RbItemKind::Image);
    EXPECT_EQ(image.block_id, 5);
    EXPECT_TRUE(image.clip);
    EXPECT_NEAR(image.w / image.h, double(c.width) / c.height, 1e-9);
    EXPECT_LE(group.gap + group.height, kRbColumnHeight + 1e-9);
    EXPECT_EQ(group.items.back().text, "Lobby wall");
    // The caption line starts 4 below the picture, and 9.945 more leads to its baseline. This
    // holds in both cases only if the caption is moved by the scaled area and not by the original
    // one.
    EXPECT_DOUBLE_EQ(group.items.back().y, image.y + image.h + 4 + 9.945);
    if (c.scaled) {
      // Proves that the case needs scaling at all: the unscaled area, the space of 4, one caption
      // line and the gap exceed the column.
      EXPECT_GT(area + 4 + 13.95 + 8, kRbColumnHeight);
      // A scaled area gets all the room that is left, 684 - 8 - 4 - 13.95 = 658.05, so the group
      // fills the column to rounding.
      EXPECT_NEAR(group.gap + group.height, kRbColumnHeight, 1e-9);
    } else {
      EXPECT_EQ(image.w, full.w);
      EXPECT_EQ(image.h, full.h);
      EXPECT_DOUBLE_EQ(group.height, area + 4 + 13.95);
    }
  }
}

// Uses one camera key that the scene knows and one that it lacks, which has to give a label and
// not fail.
TEST(ReportFlowTest, FramePlaceholdersNameTheirCamera) {
  const cinema::RbSceneData scene = OneProjector(1920, 1080);
  struct Case {
    std::string camera;
    cinema::RbFrameState state;
    std::string text;
    size_t items;
  };
  const Case cases[] = {
      {"proj:0000000000000001", cinema::RbFrameState::None, "C4D render \xC2\xB7 Projector P1", 2},
      {"cam:00000000000000ff", cinema::RbFrameState::Queued, "Rendering\xE2\x80\xA6 \xC2\xB7 Missing camera", 3},
  };
  for (const Case& c : cases) {
    const RbBlock block = OneFrame(scene, c.camera);
    const RbFlowGroup group = FlowFrameBlock(block, scene, [&](int, int) { return c.state; });
    // A frame without a state has a dashed border and its text; a queued one has a fill before
    // them, which makes three.
    ASSERT_EQ(group.items.size(), c.items + 1);  // and the caption
    const RbPageItem& border = group.items[c.items - 2];
    EXPECT_EQ(border.kind, RbItemKind::StrokedRect);
    EXPECT_TRUE(border.dashed);
    const RbPageItem& text = group.items[c.items - 1];
    // Compares only the start of the text, since FlowFrameBlock may add notes after the camera's
    // label.
    EXPECT_EQ(text.text.rfind(c.text, 0), 0u) << text.text;
    EXPECT_TRUE(text.clip);
    EXPECT_EQ(text.clip_w, border.w);
  }
  // Without a state source every frame is a placeholder.
  const RbFlowGroup group = FlowFrameBlock(OneFrame(scene, "proj:0000000000000001"), scene, nullptr);
  // A missing source counts as the state None, which has no fill, so the border comes first.
  EXPECT_EQ(group.items[0].kind, RbItemKind::StrokedRect);
}

// The demo content laid out for an empty scene and for a scene of 1 to 60 projectors (the tables
// grow and move the breaks): no page ends with a section's heading, nor with the heading and the
// lines that introduce a table, while what they head goes on on the next page.
TEST(ReportFlowTest, AHeadingNeverEndsAPageWithoutWhatItHeads) {
  for (int count : {0, 1, 4, 9, 16, 25, 36, 60}) {
    SCOPED_TRACE(::testing::Message() << count << " projectors");
    cinema::RbSceneData scene;
    for (int i = 0; i < count; ++i) {
      cinema::RbProjectorInfo p;
      p.id = "P" + std::to_string(i + 1);
      p.key = "proj:" + std::to_string(i + 1);
      p.power = 500;
      scene.projectors.push_back(p);
    }
    const RbReport report = MakeDemoReport(scene);
    const std::vector<RbFlowGroup> groups = FlowReport(report, scene, nullptr);
    const RbPagination pagination = PaginateGroups(groups);
    // The last page is left out, as nothing follows it that its final group could be parted from.
    for (std::size_t p = 0; p + 1 < pagination.pages.size(); ++p) {
      const auto& page = pagination.pages[p];
      ASSERT_FALSE(page.empty());
      // Groups are paged in order, so the group after the last one on this page is the one that
      // opens the next.
      const std::size_t end = std::size_t(page.back().group), next = end + 1;
      const RbFlowGroup& last = groups[end];
      // A page may well end where a section ends, and the cover, with section id 0, heads nothing.
      if (next >= groups.size() || groups[next].section_id != last.section_id || last.section_id == 0) continue;
      // Titles keep block id 0, since FlowReport stamps block ids only on the groups of blocks.
      const bool heading = last.block_id == 0;
      // The heading's one-group text, when another block follows it.
      bool text = false;
      for (const RbSection& section : report.sections)
        for (const RbBlock& block : section.blocks) text |= block.id == last.block_id && block.kind == RbBlockKind::Text;
      // The text has to follow the title directly and be a single group, the same condition under
      // which FlowReport holds it. Testing text first also keeps end - 1 from being read for a
      // group that has none before it.
      const bool intro = text && groups[end - 1].block_id == 0 && groups[next].block_id != last.block_id;
      EXPECT_FALSE(heading) << "page " << p + 1 << " ends with the heading of section " << last.section_id;
      EXPECT_FALSE(intro) << "page " << p + 1 << " ends with the introduction of section " << last.section_id;
      // The general rule behind the two checks above; it also covers a table's header row, which
      // must not be parted from its first row.
      EXPECT_FALSE(last.keep_with_next) << "page " << p + 1 << " ends with a group kept with the next";
    }
  }
}

}  // namespace
