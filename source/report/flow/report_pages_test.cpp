// The report document as pages and as a hit map.
#include "report/flow/report_pages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "report/pages/report_pagination.h"
#include "report/scene/report_scene_data.h"

using namespace talvo;

namespace {

// Block ids are the section id times ten plus the position, so section 4 has blocks 40 and 41.
// Dividing by ten gives the section back, as long as a section has at most ten texts.
RbSection Section(int id, bool new_page, std::vector<std::string> texts) {
  RbSection section;
  section.id = id;
  section.title = "Section " + std::to_string(id);
  section.newPage = new_page;
  for (size_t i = 0; i < texts.size(); ++i) {
    RbBlock block;
    block.id = id * 10 + int(i);
    block.kind = RbBlockKind::Text;
    block.text = texts[i];
    section.blocks.push_back(block);
  }
  return section;
}

TEST(ReportPagesTest, EmptyReportsStillHaveOnePage) {
  const cinema::RbSceneData scene;
  RbReport report;
  report.title = "Harbour";
  std::vector<RbPage> pages = PaginateReport(report, scene, nullptr);
  ASSERT_EQ(pages.size(), 1u);
  // More than the four items that every page has, so the cover is really on it.
  EXPECT_GT(pages[0].items.size(), 4u);
  // The page number is the last item but one, with the report's title after it.
  EXPECT_EQ(pages[0].items[pages[0].items.size() - 2].text, "1 / 1");
  report.showHeader = false;
  pages = PaginateReport(report, scene, nullptr);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].items.size(), 4u);  // background, rule, page number, title
}

// Follows both results of one report: the hit map has to name the page that a section or block
// opens, and the assembled pages have to agree with it.
TEST(ReportPagesTest, SectionsBreakPagesAndTheHitMapKnowsWhere) {
  const cinema::RbSceneData scene;
  RbReport report;
  report.title = "Harbour";
  report.showHeader = false;
  std::string most_of_a_page, ten_lines;
  // 36 lines are 585.9 high and fit on a page under their heading. Ten more need another 162.75
  // and go past 684, so the second text has to open a page.
  for (int i = 0; i < 36; ++i) most_of_a_page += "line\n";
  for (int i = 0; i < 10; ++i) ten_lines += "line\n";
  report.sections = {Section(1, true, {"First."}), Section(2, true, {"Second."}), Section(3, false, {}),
                     Section(4, true, {most_of_a_page, ten_lines})};
  const RbHitMap map = BuildHitMap(report, scene, nullptr);
  // The first group never opens a page; section 2 asks for one; the empty section 3 stays.
  EXPECT_EQ(PageBreakAtSection(map, 1), 0);
  // The result is the number of the page that opens there, counted from 1, and 0 where no page
  // opens.
  EXPECT_EQ(PageBreakAtSection(map, 2), 2);
  EXPECT_EQ(PageBreakAtSection(map, 3), 0);
  EXPECT_EQ(PageBreakAtSection(map, 4), 3);
  // FlowReport holds text 40 to the one after it as an introduction, but heading and both texts
  // are too high for one page, so the break before 41 has to be allowed all the same.
  EXPECT_EQ(PageBreakAtBlock(map, 41), 4);
  EXPECT_EQ(PageBreakAtBlock(map, 40), 0);
  // Four titles and four texts: one each in sections 1 and 2, none in 3 and two in 4.
  ASSERT_EQ(map.entries.size(), 8u);
  // Entry 4 is the title of the empty section 3, after the title and text of each of the first
  // two.
  EXPECT_FALSE(map.entries[4].items.empty());
  for (const RbHitEntry& entry : map.entries)
    if (entry.block_id != 0) { EXPECT_EQ(entry.block_id / 10, entry.section_id); }
  const std::vector<RbPage> pages = PaginateReport(report, scene, nullptr);
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_EQ(pages[3].items[pages[3].items.size() - 2].text, "4 / 4");
}

// The demo content for 60 projectors: its tables run over pages, repeating their headers.
TEST(ReportPagesTest, EveryHitEntryIsARunOfItemsOnThePageItOpensOrContinues) {
  cinema::RbSceneData scene;
  for (int i = 0; i < 60; ++i) {
    cinema::RbProjectorInfo p;
    p.id = "P" + std::to_string(i + 1);
    p.name = "Projector " + std::to_string(i + 1);
    p.key = "proj:" + std::to_string(1000000000000000 + i);
    p.custom = true;
    p.resolutionWidth = 1920;
    p.resolutionHeight = 1080;
    scene.projectors.push_back(p);
  }
  const RbReport report = MakeDemoReport(scene);
  const std::vector<RbPage> pages = PaginateReport(report, scene, nullptr);
  const RbHitMap map = BuildHitMap(report, scene, nullptr);
  ASSERT_GE(pages.size(), 4u);
  // The page is counted from 0 here, while page_break counts from 1.
  size_t page = 0, next = 0;  // next: where the following entry's run may begin on the page
  int runs = 0;
  for (const RbHitEntry& entry : map.entries) {
    if (entry.page_break > 0) {
      // On page index 0 the next break has to say 2, so no page may be skipped or opened twice.
      ASSERT_EQ(size_t(entry.page_break), page + 2) << "pages are opened in order";
      page = size_t(entry.page_break) - 1;
      next = 0;
    }
    // An entry without items leaves nothing to look for on the page.
    if (entry.items.empty()) continue;
    const std::vector<RbPageItem>& items = pages[page].items;
    // The entry's first item on its page, then the rest in order, all moved by one offset.
    bool found = false;
    // The search begins after the run found before, so runs keep their order and never overlap. It
    // may pass over items that belong to no entry at this place, such as a repeated table header.
    for (size_t k = next; k + entry.items.size() <= items.size() && !found; ++k) {
      // The stack and the page differ only in height, so one vertical offset has to fit the whole
      // run, while x, width and height agree as they are.
      const double dy = items[k].y - entry.items[0].y;
      bool same = true;
      for (size_t j = 0; j < entry.items.size() && same; ++j) {
        const RbPageItem& a = entry.items[j];
        const RbPageItem& b = items[k + j];
        same = a.kind == b.kind && a.text == b.text && std::abs(a.x - b.x) < 1e-9 && std::abs(a.w - b.w) < 1e-9 &&
               std::abs(a.h - b.h) < 1e-9 && std::abs(b.y - a.y - dy) < 1e-9;
      }
      if (same) {
        found = true;
        next = k + entry.items.size();
      }
    }
    EXPECT_TRUE(found) << "block " << entry.block_id << " of section " << entry.section_id << " on page " << page + 1;
    ++runs;
  }
  // Every page has to be reached through an entry's break, so the hit map knows as many pages as
  // were assembled.
  EXPECT_EQ(page + 1, pages.size());
  // Guards against a pass in which hardly any entry had items to compare.
  EXPECT_GT(runs, 20);
}

// Portrait projectors in a 1-frame block, in a one-column view of every projector, and at the
// aspect floor: each frame group is scaled so that nothing reaches below the column into the
// footer or off the page.
TEST(ReportPagesTest, TallFrameGroupsStayAboveThePagesFooter) {
  cinema::RbSceneData scene;
  for (int i = 0; i < 3; ++i) {
    cinema::RbProjectorInfo p;
    p.id = "P" + std::to_string(i + 1);
    p.key = "proj:000000000000000" + std::to_string(i + 1);
    // The third projector is ten times as high as it is wide, far narrower than the two portrait
    // ones.
    p.resolutionWidth = i == 2 ? 200 : 1080;
    p.resolutionHeight = i == 2 ? 2000 : 1920;
    scene.projectors.push_back(p);
    scene.cameras.push_back({p.key, "Projector " + p.id, p.id, p.resolutionWidth, p.resolutionHeight});
  }
  struct Case {
    const char* name;
    RbBlockKind kind;
    int projector;
    int columns;
  };
  for (const Case c : {Case{"portrait 1080 x 1920", RbBlockKind::RenderFrames, 0, 2},
                       Case{"the aspect floor", RbBlockKind::RenderFrames, 2, 2},
                       Case{"every projector in one column", RbBlockKind::AllVpsView, 0, 1}}) {
    RbReport report = NewReport();
    report.showHeader = false;
    // The reference points into the report's list of sections, so no further section may be added
    // while it is in use.
    RbSection& section = AppendSection(report, "Views");
    // A frame group scaled to the limit fills the 684 of the column with its gap, so the heading
    // and this line cannot share its page.
    AppendTextBlock(report, section, "A line before the frames.");
    RbBlock block = MakeStandardBlock(report, c.kind);
    block.cameras = {scene.projectors[size_t(c.projector)].key};
    block.vpColumns = c.columns;
    block.caption = "Through the lens";
    section.blocks.push_back(block);
    // The state Rendered makes each frame an image item, which is what the count below relies on.
    const std::vector<RbPage> pages =
        PaginateReport(report, scene, [](int, int) { return cinema::RbFrameState::Rendered; });
    // The column starts at 44 and ends at 728 in layout units; the factor turns this into the
    // units of the finished pages.
    const double column_bottom = (44 + kRbColumnHeight) * kRbPageScale + 1e-6;
    int images = 0;
    for (const RbPage& page : pages)
      for (size_t k = 1; k + 3 < page.items.size(); ++k) {  // the background and the footer aside
        const RbPageItem& item = page.items[k];
        images += item.kind == RbItemKind::Image;
        EXPECT_LE(item.y + item.h, column_bottom) << c.name << ": " << int(item.kind) << " " << item.text;
      }
    // Without the count, a frame that was dropped would pass the check of the heights unnoticed.
    EXPECT_EQ(images, c.kind == RbBlockKind::AllVpsView ? 3 : 1) << c.name;
  }
}

}  // namespace
