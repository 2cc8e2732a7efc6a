// The editor's document view read back from its region list and its pixels: where the
// toolbar, the sheet's header, sections, blocks and bars put their controls and which action
// and ids each carries, the measuring pass, the Edit scroll, the Pages mode's page pictures and
// the sheet's fixed greys in both themes.
#include "report/editor/report_document_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema_testing.h"
#include "report/pages/report_canvas.h"
#include "report/document/report_document.h"
#include "report/editor/report_document_sheet.h"
#include "report/editor/report_editor_controls.h"
#include "report/editor/report_editor_host.h"
#include "report/editor/report_editor_input.h"
#include "report/document/report_frame_store.h"
#include "report/pages/report_hit_map.h"
#include "report/flow/report_pages.h"
#include "report/scene/report_sample_data.h"
#include "report/scene/report_sample_fixture.h"
#include "report/selftest/report_test_log.h"

namespace talvo {
namespace {

constexpr int kWidth = 1600, kHeight = 1000;

class ReportDocumentViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cinema::testing::ResetHost();
    scene = BuildSampleSceneData();
    report.title = "Grand Hall";
    RbSection& rigging = AppendSection(report, "Rigging");
    AppendTextBlock(report, rigging, "Two projectors stacked on the balcony.");
    AppendTableBlock(report, rigging, RbTableKind::Inventory);
    RbSection& views = AppendSection(report, "Views");
    RbBlock frames = MakeStandardBlock(report, RbBlockKind::RenderFrames);
    frames.caption = "From the balcony";
    views.blocks.push_back(frames);
    views.blocks.push_back(MakeStandardBlock(report, RbBlockKind::AllVpsView));  // no caption
    editor.report = &report;
    editor.scene = &scene;
    editor.host = &host;
    Layout();
  }
  void TearDown() override {
    canvas.End();
    cinema::testing::ResetHost();
  }
  void Layout() {
    pages = PaginateReport(report, scene, {});
    hit_map = BuildHitMap(report, scene, {});
    editor.pages = &pages;
    editor.hit_map = &hit_map;
    editor.DropPagePictures();
  }
  // One drawing of the whole editor.
  void Draw(double scale = 1, int width = kWidth, int height = kHeight) {
    canvas.End();
    ASSERT_TRUE(canvas.Begin(width, height));
    DrawEditor(editor, canvas, width, height, scale);
    canvas.End();
  }
  std::vector<const RbHitRegion*> Regions(int32_t action, RbRegionKind kind = ButtonRegion) const {
    std::vector<const RbHitRegion*> found;
    for (const RbHitRegion& r : editor.regions)
      if (r.kind == kind && r.action == action) found.push_back(&r);
    return found;
  }
  const RbHitRegion* Region(int32_t action, int32_t occurrence = 0, RbRegionKind kind = ButtonRegion) const {
    const auto found = Regions(action, kind);
    return occurrence < int32_t(found.size()) ? found[std::size_t(occurrence)] : nullptr;
  }
  const RbHitRegion* Field(int32_t field_id, int32_t occurrence = 0) const {
    for (const RbHitRegion& r : editor.regions)
      if (r.kind == FieldRegion && r.field_id == field_id && occurrence-- == 0) return &r;
    return nullptr;
  }
  std::size_t IndexOf(const RbHitRegion* region) const { return std::size_t(region - editor.regions.data()); }
  RbColor Pixel(int x, int y) {
    cinema::Int32 r = 0, g = 0, b = 0;
    canvas.GetBitmap()->GetPixel(x, y, &r, &g, &b);
    return {r / 255.0, g / 255.0, b / 255.0};
  }
  void ExpectPixel(int x, int y, const RbColor& c, const std::string& what) {
    const RbColor p = Pixel(x, y);
    const double tolerance = 1.01 / 255;
    EXPECT_NEAR(p.r, c.r, tolerance) << what << " at " << x << "," << y;
    EXPECT_NEAR(p.g, c.g, tolerance) << what << " at " << x << "," << y;
    EXPECT_NEAR(p.b, c.b, tolerance) << what << " at " << x << "," << y;
  }
  double Measure(std::string_view text, int32_t style, double size) { return canvas.MeasureText(text, style, size); }

  // The sheet's column at scale 1 in a 1600 wide view: the sheet at (1600 - 800) / 2, its
  // column 44 inside; the sheet's top 24 below the 44 of the toolbar.
  static constexpr double kColumnX = 444, kColumnY = 44 + 24 + 44, kColumnW = 472;

  cinema::RbSceneData scene;
  RbReport report;
  std::vector<RbPage> pages;
  RbHitMap hit_map;
  RbCanvas canvas;
  RbEditor editor;
  TestHost host;
};

void ExpectRect(const RbHitRegion* r, double x, double y, double w, double h, const std::string& what) {
  ASSERT_NE(r, nullptr) << what;
  EXPECT_NEAR(r->x, x, 1e-9) << what;
  EXPECT_NEAR(r->y, y, 1e-9) << what;
  EXPECT_NEAR(r->w, w, 1e-9) << what;
  EXPECT_NEAR(r->h, h, 1e-9) << what;
}

TEST_F(ReportDocumentViewTest, ToolbarCommandsRunLeftFromTheRightEdgeAndTheModeSwitchFollowsTheTitle) {
  for (const double s : {1.0, 1.5}) {
    Draw(s);
    const std::string at = " at scale " + std::to_string(s);
    // Right to left, 10 apart, the first 14 from the edge; 24 high at 9.5.
    struct Command {
      int32_t action;
      const char* label;
    };
    const Command commands[] = {{4, "Export PDF"}, {3, "Render all"}, {2, "Reload from scene"}, {1, "Demo content"}};
    double right = kWidth - 14 * s;
    for (const Command& c : commands) {
      const double w = Measure(c.label, Ui, 13 * s) + 22 * s;
      ExpectRect(Region(c.action), right - w, 9.5 * s, w, 24 * s, c.label + at);
      right -= w + 10 * s;
      EXPECT_EQ(Regions(c.action).size(), 1u) << c.label;
    }
    // "Edit" 10 after the title, "Pages · N" beside it, 22 high at 10.5.
    const double title_end = 42 * s + Measure("Installation report", UiSemibold, 13 * s);
    const double edit_w = Measure("Edit", Ui, 13 * s) + 22 * s;
    const double pages_w = Measure("Pages \u00b7 " + std::to_string(pages.size()), Ui, 13 * s) + 22 * s;
    ExpectRect(Region(24), title_end + 10 * s, 10.5 * s, edit_w, 22 * s, "Edit" + at);
    ExpectRect(Region(25), title_end + 10 * s + edit_w, 10.5 * s, pages_w, 22 * s, "Pages" + at);
    // Every toolbar control is clipped to the band.
    for (const int32_t action : {1, 2, 3, 4, 24, 25}) {
      const RbHitRegion* r = Region(action);
      EXPECT_EQ(r->clip_x0, 0);
      EXPECT_EQ(r->clip_y0, 0);
      EXPECT_EQ(r->clip_x1, kWidth);
      EXPECT_EQ(r->clip_y1, 44 * s) << action << at;
    }
  }
}

TEST_F(ReportDocumentViewTest, TheActiveModeSegmentAndExportAreFilledWithTheActiveFill) {
  struct Case {
    int32_t mode, filled_action, plain_action;
  };
  for (const Case c : {Case{Edit, 24, 25}, Case{Pages, 25, 24}}) {
    editor.mode = c.mode;
    Draw();
    const RbHitRegion* filled = Region(c.filled_action);
    const RbHitRegion* plain = Region(c.plain_action);
    ExpectPixel(int(filled->x + 3), int(filled->y + 3), editor.theme[kThemeActiveFill], "active segment");
    EXPECT_NE(Pixel(int(plain->x + 3), int(plain->y + 3)).r, editor.theme[kThemeActiveFill].r) << "other segment";
    const RbHitRegion* exporter = Region(4);
    ExpectPixel(int(exporter->x + 3), int(exporter->y + 3), editor.theme[kThemeActiveFill], "Export PDF");
    ExpectPixel(RbRound(exporter->x), RbRound(exporter->y), editor.theme[kThemeAccent], "Export PDF outline");
  }
}

TEST_F(ReportDocumentViewTest, TheSheetScalesWithTheEditorAndKeepsRoomForTheInspector) {
  for (const double s : {1.0, 1.25, 2.0}) {
    Draw(s);
    const std::string at = " at scale " + std::to_string(s);
    // In units: the sheet centred with 240 kept for the inspector, at least 24 from the left.
    const double sheet_left = std::max((kWidth / s - 800) / 2, 24.0);
    const double column_x = sheet_left + 44, column_y = 44 + 24 + 44;
    ExpectRect(Region(31), (column_x + 472 - 20) * s, column_y * s, 20 * s, 20 * s, "header remove" + at);
    const RbHitRegion* block_remove = Region(8);
    ASSERT_NE(block_remove, nullptr);
    EXPECT_NEAR(block_remove->x, (column_x + 472 - 20) * s, 1e-9) << at;
    EXPECT_NEAR(Region(27)->x, (column_x - 8) * s, 1e-9) << at;
    EXPECT_NEAR(Region(27)->w, (472 + 16) * s, 1e-9) << at;
  }
}

TEST_F(ReportDocumentViewTest, SectionBarsCarryTheirVariantsAndTooltips) {
  struct Expected {
    int32_t index;
    const char* tooltip;
  };
  struct Case {
    bool with_sections;
    std::vector<Expected> bars;  // in drawing order
  };
  const Case cases[] = {
      {true,
       {{1, "Insert a new section at the top"},
        {3, "Insert a new section that starts on the next page"},
        {0, "Add a new section at the end"},
        {2, "Add a new section that starts on the next page"}}},
      {false, {{0, "Add a new section at the end"}, {2, "Add a new section that starts on the next page"}}},
  };
  for (const Case& c : cases) {
    if (!c.with_sections) {
      report.sections.clear();
      Layout();
    }
    Draw();
    const auto bars = Regions(32);
    ASSERT_EQ(bars.size(), c.bars.size());
    for (std::size_t i = 0; i < bars.size(); ++i) {
      EXPECT_EQ(bars[i]->index, c.bars[i].index) << i;
      EXPECT_EQ(bars[i]->tooltip_title, c.bars[i].tooltip) << i;
      EXPECT_TRUE(bars[i]->tooltip_body.empty());
      EXPECT_EQ(bars[i]->h, 20);
    }
    // The two buttons of a bar sit side by side 6 apart, centred in the column.
    for (std::size_t i = 0; i + 1 < bars.size(); i += 2) {
      EXPECT_NEAR(bars[i + 1]->x, bars[i]->x + bars[i]->w + 6, 1e-9);
      const double left = bars[i]->x - kColumnX, right = kColumnX + kColumnW - (bars[i + 1]->x + bars[i + 1]->w);
      EXPECT_NEAR(left, right, 1e-9);
    }
  }
}

TEST_F(ReportDocumentViewTest, HeaderShowsItsFieldsAndRemoveButtonOrTheAddButtonInItsPlace) {
  Draw();
  // The remove button at the column's top right over an inert region of the header's height.
  const RbHitRegion* remove = Region(31);
  ExpectRect(remove, kColumnX + kColumnW - 20, kColumnY, 20, 20, "header remove");
  EXPECT_EQ(remove->tooltip_title, "Remove header");
  const RbHitRegion* inert = &editor.regions[IndexOf(remove) - 1];
  EXPECT_EQ(inert->action, 0);
  EXPECT_EQ(inert->x, kColumnX);
  EXPECT_EQ(inert->y, kColumnY);
  EXPECT_EQ(inert->w, kColumnW);
  // The fields in the header's width (the column less 80): the title at 6 below the kicker line
  // of round(8 x 1.55) = 12, the summary 330 wide, four columns of (392 - 30) / 4.
  ExpectRect(Field(1), kColumnX, kColumnY + 12 + 6, 392, Field(1)->h, "title");
  EXPECT_EQ(Field(6)->w, 330);
  EXPECT_EQ(Field(6)->y, Field(1)->y + Field(1)->h + 6);
  for (int32_t i = 0; i < 4; ++i) {
    const RbHitRegion* column = Field(2 + i);
    ASSERT_NE(column, nullptr) << i;
    EXPECT_NEAR(column->x, kColumnX + i * (90.5 + 10), 1e-9);
    EXPECT_EQ(column->w, 90.5);
    EXPECT_EQ(column->y, Field(6)->y + Field(6)->h + 16 + 12);  // below a label line of round(7.5 x 1.55)
  }
  const double header_h = inert->h;
  const RbHitRegion* first_bar = Region(32);
  EXPECT_EQ(first_bar->y, kColumnY + header_h + 1);

  report.showHeader = false;
  Draw();
  EXPECT_EQ(Region(31), nullptr);
  for (int32_t id = 1; id <= 6; ++id) EXPECT_EQ(Field(id), nullptr) << id;
  const RbHitRegion* add = Region(30);
  const double w = Measure("+ Header", Ui, 10) + 22;
  ExpectRect(add, kColumnX + (kColumnW - w) / 2, kColumnY + 1, w, 20, "header add");
  EXPECT_EQ(add->tooltip_title, "Add the document header");
  EXPECT_EQ(add->tooltip_body, "The title, the summary, and the venue, client, dates and version.");
  EXPECT_EQ(Region(32)->y, kColumnY + 38 + 1);
}

TEST_F(ReportDocumentViewTest, SectionHeadLineButtonsCarryTheSectionAndFollowTheBand) {
  report.showHeader = false;
  report.sections[0].newPage = true;  // opens no page: it is the report's first group
  Layout();
  Draw();
  const RbSection& first = report.sections[0];
  const double top = kColumnY + 38 + 22;  // the "+ Header" button and the top section bar
  // The band's own "×" at 19 below the section's top, 16 square, right of the label.
  const RbHitRegion* band_remove = Region(26, 0);
  ASSERT_NE(band_remove, nullptr);
  EXPECT_EQ(band_remove->y, top + 19);
  EXPECT_EQ(band_remove->w, 16);
  EXPECT_EQ(band_remove->section_id, first.id);
  EXPECT_NEAR(band_remove->x, kColumnX + Measure("\u2913 PAGE BREAK", UiBold, 10) + 6, 1e-9);
  // The head line 42 lower: number, title field, four buttons 23 apart from 89 left of the end.
  const double head = top + 42 + 10;
  const double n = Measure("00 ", UiSemibold, 15);
  ExpectRect(Field(7), kColumnX + n, head, kColumnW - 104 - n, std::round(15 * 1.55) + 2, "section title");
  EXPECT_EQ(Field(7)->field_section_id, first.id);
  const int32_t actions[] = {26, 5, 6, 7};
  const char* tooltips[] = {"Start this section on a new page", "Move section up", "Move section down",
                            "Delete section"};
  for (int32_t j = 0; j < 4; ++j) {
    const RbHitRegion* b = Region(actions[j], actions[j] == 26 ? 1 : 0);
    ExpectRect(b, kColumnX + kColumnW - 89 + 23 * j, head, 20, 20, tooltips[j]);
    EXPECT_EQ(b->section_id, first.id);
    EXPECT_EQ(b->block_id, 0);
    EXPECT_EQ(b->tooltip_title, tooltips[j]);
  }
  // The second section has no band: its buttons are the next ones.
  const RbHitRegion* second_up = Region(5, 1);
  EXPECT_EQ(second_up->section_id, report.sections[1].id);
  EXPECT_EQ(Regions(26).size(), 3u);  // the band's "×" and one "⤓" per section
}

TEST_F(ReportDocumentViewTest, BlocksCarryTheirSelectRegionButtonsAndContentOfTheirKind) {
  Draw();
  struct Case {
    int32_t section, block;
    int32_t field;  // the content's field id, 0 for none
  };
  const Case cases[] = {{0, 0, 8}, {0, 1, 0}, {1, 0, 9}, {1, 1, 9}};
  const double k = 560.0 / 595.276;
  for (const Case& c : cases) {
    const RbSection& section = report.sections[std::size_t(c.section)];
    const RbBlock& block = section.blocks[std::size_t(c.block)];
    const std::string what = std::string(BlockKindName(int32_t(block.kind)));
    const RbHitRegion* body = nullptr;
    for (const RbHitRegion* r : Regions(27))
      if (r->block_id == block.id) body = r;
    ASSERT_NE(body, nullptr) << what;
    EXPECT_EQ(body->section_id, section.id);
    const double y = body->y, height = body->h;
    EXPECT_EQ(body->x, kColumnX - 8);
    EXPECT_EQ(body->w, kColumnW + 16);
    // Non-text content is the block's hit-map items: their extent, 8 below the block's top.
    if (block.kind != RbBlockKind::Text) {
      double first = -1, last = 0;
      for (const RbHitEntry& e : hit_map.entries)
        if (e.block_id == block.id) {
          if (first < 0) first = e.top;
          last = e.top + e.height;
        }
      ASSERT_GE(first, 0) << what;
      // Without a caption the caption strip adds its height below the frames.
      const double strip = c.field == 9 && block.caption.empty() ? std::round(9 * 1.55) + 2 : 0;
      EXPECT_NEAR(height, (last - first) * k + 8 + strip, 1e-9) << what;
    }
    const struct {
      int32_t action;
      double dx;
      const char* tooltip;
    } buttons[] = {{28, 66, "Move up"}, {29, 43, "Move down"}, {8, 20, "Delete block"}};
    for (const auto& b : buttons) {
      const RbHitRegion* found = nullptr;
      for (const RbHitRegion* r : Regions(b.action))
        if (r->block_id == block.id) found = r;
      ExpectRect(found, kColumnX + kColumnW - b.dx, y + 2, 20, 20, what + " " + b.tooltip);
      EXPECT_EQ(found->section_id, section.id);
      EXPECT_EQ(found->tooltip_title, b.tooltip);
      EXPECT_GT(IndexOf(found), IndexOf(body)) << "the buttons win over the block's body";
    }
    const RbHitRegion* field = nullptr;
    for (const RbHitRegion& r : editor.regions)
      if (r.kind == FieldRegion && r.field_block_id == block.id) field = &r;
    if (c.field == 0) {
      EXPECT_EQ(field, nullptr) << what;
      continue;
    }
    ASSERT_NE(field, nullptr) << what;
    EXPECT_EQ(field->field_id, c.field);
    EXPECT_EQ(field->field_section_id, section.id);
    EXPECT_GT(IndexOf(field), IndexOf(body));
    if (c.field == 8) {  // the paragraph 8 below the top, 367.5 wide, the block 8 taller
      ExpectRect(field, kColumnX, y + 8, 367.5, height - 8, what);
      EXPECT_TRUE(field->multi_line);
    } else {  // the caption strip at the block's bottom: over the flow's caption, or below the frames
      ExpectRect(field, kColumnX, y + height - (std::round(9 * 1.55) + 2), kColumnW, std::round(9 * 1.55) + 2, what);
      EXPECT_FALSE(field->multi_line);
    }
  }
}

TEST_F(ReportDocumentViewTest, BlockBarsInsertBeforeTheirBlockOrAtTheSectionEnd) {
  Draw();
  // Per section: one bar before each block, then one with block id 0.
  std::vector<std::pair<int32_t, int32_t>> expected;
  for (const RbSection& section : report.sections) {
    for (const RbBlock& block : section.blocks) expected.push_back({section.id, block.id});
    expected.push_back({section.id, 0});
  }
  const char* titles[] = {"Text", "Render frames", "Table", "All VPs view"};
  for (int32_t a = 0; a < 4; ++a) {
    const auto bars = Regions(9 + a);
    ASSERT_EQ(bars.size(), expected.size()) << titles[a];
    for (std::size_t i = 0; i < bars.size(); ++i) {
      EXPECT_EQ(bars[i]->section_id, expected[i].first) << titles[a] << i;
      EXPECT_EQ(bars[i]->block_id, expected[i].second) << titles[a] << i;
      EXPECT_EQ(bars[i]->tooltip_title, titles[a]);
      EXPECT_FALSE(bars[i]->tooltip_body.empty());
    }
  }
  // A bar's four buttons 6 apart and centred; the block below starts 22 under the bar's top.
  const RbHitRegion* text = Region(9), *allvps = Region(12);
  EXPECT_NEAR(kColumnX + kColumnW - (allvps->x + allvps->w), text->x - kColumnX, 1e-9);
  const RbHitRegion* first_block = Region(27);
  EXPECT_EQ(first_block->y, text->y - 1 + 22);
}

TEST_F(ReportDocumentViewTest, FadedControlsComeToFullStrengthNearThePointer) {
  Draw();
  const RbSection& section = report.sections[0];
  const RbHitRegion block_body = *Region(27);
  const RbHitRegion block_remove = *Region(8);
  const RbHitRegion section_remove = *Region(7);
  const RbHitRegion text_bar = *Region(9);
  const RbColor border = editor.theme[kThemeBorder];
  struct Case {
    const char* what;
    double px, py;
    const RbHitRegion* control;
    RbColor outline;
  };
  const Case cases[] = {
      {"block buttons away from the block", 5, 500, &block_remove, RbFaded(border)},
      {"block buttons over the block", block_body.x + 30, block_body.y + 5, &block_remove, border},
      {"block buttons right of the column", kColumnX + kColumnW + 90, block_body.y + 5, &block_remove, border},
      {"section buttons away", 5, 500, &section_remove, RbFaded(border)},
      {"section buttons inside the section", block_body.x + 30, block_body.y + 5, &section_remove, border},
      {"bar buttons away", 5, 500, &text_bar, RbFaded(border)},
      {"bar buttons near the bar", kColumnX - 15, text_bar.y + 4, &text_bar, border},
  };
  ASSERT_EQ(section_remove.section_id, section.id);
  for (const Case& c : cases) {
    editor.pointer_x = c.px;
    editor.pointer_y = c.py;
    Draw();
    ExpectPixel(int(c.control->x + c.control->w / 2), int(c.control->y), c.outline, c.what);
  }
}

// While measuring, each drawer of the sheet gives the height it takes when drawn, and neither
// paints nor adds regions.
TEST_F(ReportDocumentViewTest, MeasuringPaintsNothingAddsNoRegionAndGivesTheDrawnHeight) {
  report.sections[1].newPage = true;
  Layout();
  const RbSection& s0 = report.sections[0];
  const RbSection& s1 = report.sections[1];
  struct Case {
    const char* what;
    std::function<double()> draw;
  };
  const double x = 100, y = 60, w = 472;
  const Case cases[] = {
      {"header", [&] { return DrawHeader(editor, x, y, w); }},
      {"header fields", [&] { return DrawHeaderFields(editor, x, y, w - 80); }},
      {"section", [&] { return DrawSection(editor, x, y, w, 0); }},
      {"section with a band", [&] { return DrawSection(editor, x, y, w, 1); }},
      {"page-break band", [&] { return DrawPageBreakBand(editor, x, y, w, 2, s1.id); }},
      {"text block", [&] { return DrawBlock(editor, x, y, w, s0, s0.blocks[0]); }},
      {"table block", [&] { return DrawBlock(editor, x, y, w, s0, s0.blocks[1]); }},
      {"frames block", [&] { return DrawBlock(editor, x, y, w, s1, s1.blocks[0]); }},
      {"block bar", [&] { return DrawBlockInserter(editor, x, y, w, s0.id, 0); }},
      {"section bar", [&] { return DrawSectionInserter(editor, x, y, w, true); }},
  };
  editor.canvas = &canvas;
  editor.scale = 1.25;
  for (const Case& c : cases) {
    ASSERT_TRUE(canvas.Begin(1000, 900));
    canvas.FillRect(0, 0, 1000, 900, {0, 0, 0});
    editor.regions.clear();
    editor.measuring = true;
    const double measured = c.draw();
    editor.measuring = false;
    canvas.End();
    const std::vector<unsigned char> before = canvas.GetBitmap()->RgbInternal();
    EXPECT_TRUE(editor.regions.empty()) << c.what;
    ASSERT_TRUE(canvas.Begin(1000, 900));
    canvas.FillRect(0, 0, 1000, 900, {0, 0, 0});
    canvas.End();
    EXPECT_EQ(canvas.GetBitmap()->RgbInternal(), before) << c.what << " painted while measuring";

    ASSERT_TRUE(canvas.Begin(1000, 900));
    const double drawn = c.draw();
    canvas.End();
    EXPECT_GT(measured, 0) << c.what;
    EXPECT_DOUBLE_EQ(measured, drawn) << c.what;
    EXPECT_FALSE(editor.regions.empty()) << c.what;
  }
}

TEST_F(ReportDocumentViewTest, EditScrollStaysWithinTheContentAndMovesTheSheet) {
  for (int i = 0; i < 12; ++i) AppendTextBlock(report, AppendSection(report, "More"), "Text of a longer report.");
  Layout();
  Draw();
  const double view_h = kHeight - 44;
  // The content runs to the end bar's bottom, then 44 and 24 more.
  const RbHitRegion* end_bar = Region(32, int32_t(Regions(32).size()) - 1);
  const double end_bottom = end_bar->y - 1 + 22;
  EXPECT_DOUBLE_EQ(editor.edit_content_height, end_bottom - 44 + 44 + 24);
  ASSERT_GT(editor.edit_content_height, view_h);
  const RbHitRegion* bar = Region(0, 0, EditScrollRegion);
  ExpectRect(bar, kWidth - 12, 44, 12, view_h, "scroll bar");
  EXPECT_EQ(bar->clip_x1, 1e9);

  struct Case {
    double asked, kept;
  };
  const double limit = editor.edit_content_height - view_h;
  const double title_y = Field(1)->y;
  for (const Case c : {Case{-50, 0}, Case{120, 120}, Case{1e6, limit}}) {
    editor.edit_scroll = c.asked;
    Draw();
    EXPECT_DOUBLE_EQ(editor.edit_scroll, c.kept) << c.asked;
    EXPECT_DOUBLE_EQ(Field(1)->y, title_y - c.kept) << c.asked;
  }
  // Scrolled to the end: the paper, sized by the measuring pass, ends 44 + 14 below the content
  // it measured (everything but the end bar), which the drawing pass put in the same place.
  const RbHitRegion* last_bar = Region(32, int32_t(Regions(32).size()) - 1);
  const int sheet_bottom = RbRound(last_bar->y - 1 + 44 + 14);
  ExpectPixel(400 + 5, sheet_bottom - 1, editor.theme[kThemeBorder], "sheet's bottom outline");
  ExpectPixel(400 + 5, sheet_bottom - 2, kRbSheetPaper, "paper above it");
  ExpectPixel(400 + 5, sheet_bottom, editor.theme[kThemeWorkspace], "workspace below the sheet");
  // The regions are clipped to the view, so a scrolled-away title field cannot be hit.
  EXPECT_EQ(Field(1)->clip_y0, 44);
  EXPECT_EQ(Field(1)->clip_y1, kHeight);

  // A report that fits has no scroll bar.
  report.sections.resize(1);
  Layout();
  Draw();
  Draw();
  EXPECT_LT(editor.edit_content_height, view_h);
  EXPECT_EQ(Region(0, 0, EditScrollRegion), nullptr);
  EXPECT_EQ(editor.edit_scroll, 0);
}

TEST_F(ReportDocumentViewTest, TheSelectedBlockGetsTheAccentBarAndThePanelBesideTheSheet) {
  const RbBlock& block = report.sections[0].blocks[1];
  editor.selected_block_id = block.id;
  editor.edit_scroll = 30;
  Draw();
  const RbHitRegion* body = nullptr;
  for (const RbHitRegion* r : Regions(27))
    if (r->block_id == block.id) body = r;
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(editor.selected_block_top, body->y);
  ExpectPixel(int(kColumnX - 7), int(body->y + body->h / 2), editor.theme[kThemeAccent], "accent bar");
  // The panel 10 right of the sheet at the block's top, 230 wide, outlined in border.
  const int panel_x = 400 + 560 + 10, panel_y = int(body->y);
  ExpectPixel(panel_x, panel_y, editor.theme[kThemeBorder], "panel outline");
  ExpectPixel(panel_x + 3, panel_y + 3, editor.theme[kThemePanel], "panel");
  ExpectPixel(panel_x + 226, panel_y + 3, editor.theme[kThemePanel], "panel's right side");
  ExpectPixel(panel_x + 232, panel_y + 3, editor.theme[kThemeWorkspace], "right of the panel");

  // A selection that points at a deleted block draws no panel.
  editor.selected_block_id = 9999;
  Draw();
  ExpectPixel(panel_x + 3, panel_y + 3, editor.theme[kThemeWorkspace], "no panel");
}

TEST_F(ReportDocumentViewTest, PagesModeDrawsVisiblePagesFromPicturesAtTwiceTheirSize) {
  for (int i = 0; i < 4; ++i) AppendTableBlock(report, AppendSection(report, "Tables"), RbTableKind::Placement);
  report.sections.back().newPage = true;
  Layout();
  ASSERT_GE(pages.size(), 3u);
  editor.mode = Pages;
  const int height = 44 + 24 + 792 + 16 + 100;  // the first two pages in view
  Draw(1, kWidth, height);
  ASSERT_EQ(editor.page_pictures.size(), pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const cinema::BaseBitmap* picture = editor.page_pictures[i];
    if (i < 2) {
      ASSERT_NE(picture, nullptr) << i;
      EXPECT_EQ(picture->GetBw(), 1120);
      EXPECT_EQ(picture->GetBh(), 1584);
    } else {
      EXPECT_EQ(picture, nullptr) << "page " << i << " is out of view";
    }
  }
  // The page centred, paper inside an outline in border; 16 of workspace between pages.
  const int left = (kWidth - 560) / 2, top = 44 + 24;
  ExpectPixel(left, top + 300, editor.theme[kThemeBorder], "page outline");
  ExpectPixel(left + 5, top + 5, kRbSheetPaper, "page paper");
  ExpectPixel(left + 280, top + 792 + 8, editor.theme[kThemeWorkspace], "gap between pages");
  const double n = double(pages.size());
  EXPECT_DOUBLE_EQ(editor.pages_content_height, 24 + n * 792 + (n - 1) * 16 + 24);
  ExpectRect(Region(0, 0, PagesScrollRegion), kWidth - 12, 44, 12, height - 44, "pages scroll bar");

  // Scrolled to the end, the last pages are made; at another scale every picture is remade.
  editor.pages_scroll = 1e9;
  Draw(1, kWidth, height);
  EXPECT_DOUBLE_EQ(editor.pages_scroll, editor.pages_content_height - (height - 44));
  EXPECT_NE(editor.page_pictures.back(), nullptr);
  editor.pages_scroll = 0;
  Draw(1.5, kWidth, height);
  EXPECT_EQ(editor.page_pictures[0]->GetBw(), 1680);
  EXPECT_EQ(editor.page_pictures[0]->GetBh(), 2376);

  // A new layout drops the pictures; the next drawing empties the picture cache and remakes them.
  Layout();
  EXPECT_TRUE(editor.page_pictures_stale);
  Draw(1.5, kWidth, height);
  EXPECT_FALSE(editor.page_pictures_stale);
  EXPECT_NE(editor.page_pictures[0], nullptr);
}

TEST_F(ReportDocumentViewTest, PagesAreDrawnStraightOntoTheViewWhenThePageCanvasCannotBeMade) {
  editor.mode = Pages;
  Draw();  // the view's own canvas is made before the host refuses allocations
  const std::vector<unsigned char> from_pictures = canvas.GetBitmap()->RgbInternal();
  editor.DropPagePictures();
  editor.page_canvas.reset();
  ASSERT_TRUE(canvas.Begin(kWidth, kHeight));
  cinema::testing::SetFailures({.all_allocations = true});
  DrawEditor(editor, canvas, kWidth, kHeight, 1);
  cinema::testing::SetFailures({});
  canvas.End();
  for (const cinema::BaseBitmap* picture : editor.page_pictures) EXPECT_EQ(picture, nullptr);
  // The page painted directly: its paper, outline and title text where the picture had them.
  const int left = (kWidth - 560) / 2, top = 44 + 24;
  ExpectPixel(left + 5, top + 5, kRbSheetPaper, "page paper");
  ExpectPixel(left, top + 300, editor.theme[kThemeBorder], "page outline");
  const std::vector<unsigned char>& direct = canvas.GetBitmap()->RgbInternal();
  ASSERT_EQ(direct.size(), from_pictures.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < direct.size(); ++i) differing += std::abs(int(direct[i]) - int(from_pictures[i])) > 48;
  EXPECT_LT(differing, direct.size() / 200) << "the direct painting looks like the pictures";
}

TEST_F(ReportDocumentViewTest, PagesModeWithoutPagesDrawsOnlyTheWorkspace) {
  editor.pages = nullptr;
  editor.mode = Pages;
  Draw();
  EXPECT_TRUE(editor.page_pictures.empty());
  EXPECT_DOUBLE_EQ(editor.pages_content_height, 48);
  ExpectPixel(kWidth / 2, 500, editor.theme[kThemeWorkspace], "workspace");
  ASSERT_NE(Region(25), nullptr);
  EXPECT_NEAR(Region(25)->w, Measure("Pages \u00b7 0", Ui, 13) + 22, 1e-9);
}

TEST_F(ReportDocumentViewTest, TheSheetKeepsItsFixedGreysInBothThemes) {
  const RbColor light_background{0.8, 0.8, 0.8}, light_text{0.1, 0.1, 0.1};
  struct Case {
    const char* theme;
    RbTheme colours;
  };
  const Case cases[] = {{"dark", RbDarkTheme()}, {"light", RbThemeFor(light_background, light_text)}};
  for (const Case& c : cases) {
    editor.theme = c.colours;
    Draw();
    // Paper in the sheet's margin, the rule grey under a section's head line, the workspace
    // beside the sheet.
    ExpectPixel(400 + 10, 300, kRbSheetPaper, std::string(c.theme) + " paper");
    const RbHitRegion* title = Field(7);
    ExpectPixel(int(kColumnX + 200), int(title->y + title->h - 2 + 6), kRbSheetRuleGrey,
                std::string(c.theme) + " rule");
    ExpectPixel(200, 300, c.colours[kThemeWorkspace], std::string(c.theme) + " workspace");
  }
}

// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
double Luminance(const RbColor& c) {
  const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}
double Contrast(const RbColor& a, const RbColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every labelled button of the Edit mode as drawn, read from the pixels inside its outline:
// the label's strongest pixel stands at least 4.5:1 from the ground it lies on (the most common
// colour there), in both themes, with the pointer away (the sheet's controls faded) and on the
// button (hovered, filled).
TEST_F(ReportDocumentViewTest, EveryButtonsLabelStandsOutFromItsGround) {
  const RbColor light_background{0.8, 0.8, 0.8}, light_text{0.1, 0.1, 0.1};
  struct Theme {
    const char* name;
    RbTheme colours;
  };
  const Theme themes[] = {{"dark", RbDarkTheme()}, {"light", RbThemeFor(light_background, light_text)}};
  // The label's contrast inside the region's rectangle less its outline, or 0 off the view.
  const auto labelContrast = [&](const RbHitRegion& r) {
    const cinema::BaseBitmap* picture = canvas.GetBitmap();
    const auto pixel = [&](int x, int y) {
      cinema::Int32 red = 0, green = 0, blue = 0;
      picture->GetPixel(x, y, &red, &green, &blue);
      return std::array<int, 3>{red, green, blue};
    };
    const int x1 = int(std::ceil(r.x)) + 2, y1 = int(std::ceil(r.y)) + 2;
    const int x2 = int(std::floor(r.x + r.w)) - 2, y2 = int(std::floor(r.y + r.h)) - 2;
    if (x1 < 0 || y1 < 0 || x2 > kWidth || y2 > kHeight || x2 <= x1 || y2 <= y1) return 0.0;
    std::vector<std::array<int, 3>> seen;
    std::vector<int> counts;
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x) {
        const std::array<int, 3> key = pixel(x, y);
        const auto it = std::find(seen.begin(), seen.end(), key);
        if (it == seen.end()) {
          seen.push_back(key);
          counts.push_back(1);
        } else {
          ++counts[std::size_t(it - seen.begin())];
        }
      }
    const auto& g = seen[std::size_t(std::max_element(counts.begin(), counts.end()) - counts.begin())];
    const RbColor ground{g[0] / 255.0, g[1] / 255.0, g[2] / 255.0};
    double best = 1;
    for (const auto& k : seen) best = std::max(best, Contrast(ground, {k[0] / 255.0, k[1] / 255.0, k[2] / 255.0}));
    return best;
  };
  for (const Theme& t : themes) {
    editor.theme = t.colours;
    editor.pointer_x = 5, editor.pointer_y = 500;
    Draw();
    const std::vector<RbHitRegion> regions = editor.regions;
    std::vector<int32_t> hovered;
    int measured = 0;
    for (const RbHitRegion& r : regions) {
      if (r.kind != ButtonRegion || r.action == 0 || r.action == 27) continue;  // inert areas, block bodies
      const double away = labelContrast(r);
      if (away == 0) continue;
      ++measured;
      EXPECT_GE(away, 4.5) << t.name << ": action " << r.action << " at " << r.x << "," << r.y << ", pointer away";
      if (std::find(hovered.begin(), hovered.end(), r.action) != hovered.end()) continue;
      hovered.push_back(r.action);
      editor.pointer_x = r.x + r.w / 2, editor.pointer_y = r.y + r.h / 2;
      Draw();
      EXPECT_GE(labelContrast(r), 4.5) << t.name << ": action " << r.action << " at " << r.x << "," << r.y
                                       << ", hovered";
      editor.pointer_x = 5, editor.pointer_y = 500;
      Draw();
    }
    EXPECT_GT(measured, 20) << t.name << ": the toolbar's, the sheet's and the bars' buttons";
  }
}

}  // namespace

#if defined(TALVO_PLUGIN_DIR) && defined(TALVO_SAMPLE_SCENE)

// A frame rendered again after a new layout: its page must show the new picture, also when the
// new picture sits at the address of the one it replaced (the store frees the old one first).
// Here the stored picture is repainted in place, which is that case exactly.
TEST_F(ReportSampleTest, PagesShowAFrameRenderedAgainAfterANewLayout) {
  const std::unique_ptr<cinema::RbSceneData> data = BuildSceneData(sample_);
  RbReport report;
  report.showHeader = false;
  RbSection& section = AppendSection(report, "Views");
  RbBlock frames = MakeStandardBlock(report, RbBlockKind::RenderFrames);
  frames.cameras = {"top"};
  section.blocks.push_back(frames);
  RbFrameStore store;
  store.QueueBlock(section.blocks[0], *data);
  std::string failure;
  ASSERT_TRUE(store.RenderNext(sample_, report, *data, failure));
  ASSERT_TRUE(failure.empty()) << failure;
  std::vector<RbPage> pages =
      PaginateReport(report, *data, [&store](int b, int f) { return store.EditorFrameState(b, f); });
  const RbPageItem* image = nullptr;
  for (const RbPageItem& item : pages.at(0).items)
    if (item.kind == RbItemKind::Image) image = &item;
  ASSERT_NE(image, nullptr);

  RbEditor editor;
  editor.report = &report;
  editor.scene = data.get();
  editor.frames = &store;
  editor.pages = &pages;
  editor.mode = Pages;
  RbCanvas canvas;
  const double k = 560 / 595.276;
  const int px = RbRound((kWidth - 560) / 2 + (image->x + image->w / 2) * k);
  const int py = RbRound(44 + 24 + (image->y + image->h / 2) * k);
  auto centre = [&] {
    EXPECT_TRUE(canvas.Begin(kWidth, kHeight));
    DrawEditor(editor, canvas, kWidth, kHeight, 1);
    canvas.End();
    cinema::Int32 r = 0, g = 0, b = 0;
    canvas.GetBitmap()->GetPixel(px, py, &r, &g, &b);
    return std::array<cinema::Int32, 3>{r, g, b};
  };
  const std::array<cinema::Int32, 3> rendered = centre();
  ASSERT_NE(rendered, (std::array<cinema::Int32, 3>{255, 0, 0}));

  auto* picture = const_cast<cinema::BaseBitmap*>(store.GetPicture(section.blocks[0].id, 0));
  ASSERT_NE(picture, nullptr);
  for (int y = 0; y < picture->GetBh(); ++y)
    for (int x = 0; x < picture->GetBw(); ++x) picture->SetPixel(x, y, 255, 0, 0);
  editor.DropPagePictures();  // the layout that follows every render
  EXPECT_EQ(centre(), (std::array<cinema::Int32, 3>{255, 0, 0}));
}

#endif
}  // namespace talvo
