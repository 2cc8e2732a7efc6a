// The block inspector drawn on a canvas and read back as data: the controls of each block kind
// with their labels, actions and region fields (the labels are the texts drawn inside each
// region), the layout swatches' looks, the five pop-up menus and what a pick changes, the render
// button with its status line, and the measuring pass.
#include "report/editor/report_block_inspector.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema/clip_map.h"
#include "cinema_testing.h"
#include "report/pages/report_canvas.h"
#include "report/document/report_document.h"
#include "report/editor/report_editor_host.h"
#include "report/document/report_frame_store.h"
#include "report/editor/report_recording_host.h"
#include "report/scene/report_sample_data.h"
#include "report/tables/report_table.h"
#include "report/tables/report_tables.h"
#include "report_inspector_picture.h"

namespace talvo {
namespace {

// Runs the inspector against a fixture that owns a one-section report, a sample scene, a frame
// store, a recording host and a canvas, with the editor holding pointers to them. A test appends a
// block, draws its panel, and reads the editor's regions together with the text operations the
// canvas recorded during that drawing. Menu tests go one step further: they give the host its
// answer first, open the menu through a drawn region, then compare the block and the host's
// records. Start has to run before a drawing, and regions belong to the latest drawing alone.
// Table-driven tests empty the section after a case, so the next one begins without blocks.
constexpr double kX = 10, kY = 8, kW = 180;
constexpr int32_t kSectionId = 1;

const char* KindName(RbRegionKind kind) {
  switch (kind) {
    case ButtonRegion: return "button";
    case MenuRegion: return "menu";
    case CheckboxRegion: return "checkbox";
    case SwatchRegion: return "swatch";
    // An unexpected kind becomes "other", so it shows up as a readable mismatch in the Controls()
    // lists instead of stopping the test.
    default: return "other";
  }
}

class BlockInspectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cinema::testing::ResetHost();
    scene = BuildSampleSceneData();
    // The section below is given id 1 by hand, so the report's counter starts past it.
    report.nextId = 2;
    RbSection& section = report.sections.emplace_back();
    section.id = kSectionId;
    section.title = "Settings";
    // The editor gets plain pointers to the fixture's members, so a test that changes the report,
    // scene, frames or host answer needs no further wiring before it draws again.
    editor.report = &report;
    editor.scene = &scene;
    editor.frames = &frames;
    editor.host = &host;
    Start(1.0);
  }
  void TearDown() override {
    canvas.End();
    cinema::testing::ResetHost();
  }
  // What DrawEditor sets before the views draw: scale, canvas, size, no regions.
  void Start(double scale, int width = 260, int height = 900) {
    // SetUp already calls Start, and several tests call it again for another scale or a clean
    // bitmap, so the previous canvas is closed before a new one begins.
    canvas.End();
    ASSERT_TRUE(canvas.Begin(width, height));
    // The ground is painted in the panel colour, which is what the pixel checks expect inside
    // swatches that are not current. It happens before Draw notes its operation count, so it is
    // not taken for part of the inspector.
    canvas.FillRect(0, 0, width, height, editor.theme[kThemePanel]);
    editor.canvas = &canvas;
    editor.scale = scale;
    editor.width = width;
    editor.height = height;
    // References and indexes taken from the regions before this point no longer hold.
    editor.regions.clear();
    editor.measuring = false;
  }
  RbSection& Section() { return report.sections.front(); }
  // A block of the kind with its standard values, in the section; set up changes it first.
  RbBlock& AddBlock(RbBlockKind kind, const std::function<void(RbBlock&)>& set_up = {}) {
    RbBlock block = MakeStandardBlock(report, kind);
    if (set_up) set_up(block);
    // The reference points into the section's vector: another AddBlock may move the block, and
    // clearing the section destroys it. Tests therefore finish with one block before adding the
    // next.
    return Section().blocks.emplace_back(std::move(block));
  }
  // Draws the inspector of the block at (kX, kY, kW); its height.
  double Draw(const RbBlock& block) {
    editor.regions.clear();
    // The surface keeps operations from earlier drawings, so the count is noted just before the
    // inspector runs. With 40 operations recorded already, Texts() starts at index 40 and sees
    // this panel's texts alone.
    ops_before = canvas.GetSurface()->GetOps().size();
    return DrawInspector(editor, kX, kY, kW, Section(), block);
  }
  std::vector<cinema::ClipTextOp> Texts() const {
    std::vector<cinema::ClipTextOp> texts;
    const std::vector<cinema::ClipMapOp>& ops = canvas.GetSurface()->GetOps();
    // Walking the operations in recorded order keeps the texts in drawing order, which the joined
    // labels and FreeText() depend on.
    for (std::size_t i = ops_before; i < ops.size(); ++i)
      if (const auto* text = std::get_if<cinema::ClipTextOp>(&ops[i])) texts.push_back(*text);
    return texts;
  }
  static bool Inside(const RbHitRegion& r, const cinema::ClipTextOp& t) {
    // Only the text's anchor point is tested, not its extent, and the right and bottom edges are
    // excluded. For a region at x 10 with width 180, a text anchored at 10 is inside and one at
    // 190 is not; a long label that runs over the edge still counts as the region's.
    return t.x >= r.x && t.x < r.x + r.w && t.y >= r.y && t.y < r.y + r.h;
  }
  // Each region of the last drawing as "kind action f=frame i=index [disabled] 'texts inside'".
  std::vector<std::string> Controls() const {
    std::vector<std::string> out;
    const std::vector<cinema::ClipTextOp> texts = Texts();
    // The list keeps the order in which the inspector added its regions, so a comparison with it
    // checks that order too. A region without text, such as a layout swatch, ends in a pair of
    // empty quotes.
    for (const RbHitRegion& r : editor.regions) {
      std::string label;
      for (const cinema::ClipTextOp& t : texts)
        if (Inside(r, t)) label += (label.empty() ? "" : " ") + t.text;
      out.push_back(std::string(KindName(r.kind)) + " " + std::to_string(r.action) + " f=" +
                    std::to_string(r.frame_index) + " i=" + std::to_string(r.index) + (r.disabled ? " disabled" : "") +
                    " '" + label + "'");
    }
    return out;
  }
  // The texts drawn outside every region (heads, labels and notes), joined by spaces.
  std::string FreeText() const {
    std::string out;
    for (const cinema::ClipTextOp& t : Texts()) {
      // A text counts as free only if no region holds it, so a control's label cannot appear both
      // here and in Controls().
      bool in_region = false;
      for (const RbHitRegion& r : editor.regions) in_region = in_region || Inside(r, t);
      if (!in_region) out += (out.empty() ? "" : " ") + t.text;
    }
    return out;
  }
  const RbHitRegion& Region(int32_t action, int32_t frame = 0) const {
    // The first match wins. The four layout swatches share action 14 and frame 0, so tests reach
    // them by position in editor.regions instead. The returned reference lasts until the regions
    // are next cleared.
    for (const RbHitRegion& r : editor.regions)
      if (r.action == action && r.frame_index == frame) return r;
    ADD_FAILURE() << "no region of action " << action << " frame " << frame;
    return editor.regions.front();
  }
  RbColor Pixel(double x, double y) {
    cinema::Int32 r = 0, g = 0, b = 0;
    // Coordinates are rounded to the nearest pixel, so tests may pass fractional positions; the 0
    // to 255 channels are brought to the 0 to 1 range of the theme colours.
    canvas.GetBitmap()->GetPixel(RbRound(x), RbRound(y), &r, &g, &b);
    return {r / 255.0, g / 255.0, b / 255.0};
  }
  void ExpectColour(double x, double y, const RbColor& c, const std::string& what) {
    const RbColor p = Pixel(x, y);
    // A theme channel rarely falls exactly on a 255th, so one step of difference is accepted; the
    // extra hundredth absorbs floating-point error. A channel of 0.5 is 127.5 steps and may be
    // stored as 127 or 128, and both pass.
    const double tolerance = 1.01 / 255;
    EXPECT_NEAR(p.r, c.r, tolerance) << what;
    EXPECT_NEAR(p.g, c.g, tolerance) << what;
    EXPECT_NEAR(p.b, c.b, tolerance) << what;
  }
  // A click on the menu region of the action (and frame) drawn for the block, answered with
  // entry g (or 0, none).
  void Pick(const RbBlock& block, int32_t action, int32_t frame, int32_t answer) {
    // Drawing first provides a region that matches the block as it is now. The answer must be in
    // place before OpenBlockMenu, which asks the host during the call. It is a full entry
    // identifier such as 900002, not an index.
    Draw(block);
    host.answer = answer;
    OpenBlockMenu(editor, Region(action, frame));
  }

  RbReport report;
  cinema::RbSceneData scene;
  RbFrameStore frames;
  RecordingHost host;
  RbCanvas canvas;
  // Members are destroyed in reverse order, so the editor, declared after the report, scene,
  // frames, host and canvas, goes before the objects it points to.
  RbEditor editor;
  std::size_t ops_before = 0;
};

TEST_F(BlockInspectorTest, EachKindShowsItsControlsWithTheirLabelsAndActions) {
  struct Case {
    const char* what;
    RbBlockKind kind;
    std::function<void(RbBlock&)> set_up;
    std::vector<std::string> controls;
    std::string free_text;
  };
  // An empty set_up tests the kind's standard values. The last case casts 9 to a block kind to pin
  // down what a value without its own panel shows: the TEXT head, no note and no controls.
  const Case cases[] = {
      {"text", RbBlockKind::Text, {}, {}, "TEXT Typed on the page."},
      {"render frames, standard",
       RbBlockKind::RenderFrames,
       {},
       {"menu 17 f=0 i=0 'Viewport'", "menu 18 f=0 i=0 'From projector'", "swatch 14 f=0 i=0 ''",
        "swatch 14 f=0 i=1 ''", "swatch 14 f=0 i=2 ''", "swatch 14 f=0 i=3 ''",
        "menu 19 f=0 i=0 'Camera: top view'", "button 13 f=0 i=0 'Create render'"},
       "RENDER FRAMES Pick a projector camera to inherit its aspect (16:10 for now) LAYOUT FRAME 1 "
       "Not rendered yet \u2014 frames show as placeholders."},
      {"render frames, a projector frame and a missing camera",
       RbBlockKind::RenderFrames,
       [](RbBlock& b) {
         b.quality = RbRenderQuality::Realistic;
         b.layout = RbFrameLayout::OneLargeTwoSmall;
         // One camera of each sort: the viewport, a projector and a key the scene lacks. The
         // pattern flag is set for frames 0 and 1, yet the check boxes appear for frame 1 alone
         // because it is the one with a projector camera. That same frame supplies the aspect
         // text, although it is not the first.
         b.cameras = {"view", "proj:design2", "cam:gone"};
         b.testPattern = {true, true};
       },
       {"menu 17 f=0 i=0 'Realistic'", "menu 18 f=0 i=0 'From projector'", "swatch 14 f=0 i=0 ''",
        "swatch 14 f=0 i=1 ''", "swatch 14 f=0 i=2 ''", "swatch 14 f=0 i=3 ''",
        "menu 19 f=0 i=0 'Camera: current viewport'", "menu 19 f=1 i=0 'Camera: from P2'",
        "checkbox 15 f=1 i=0 'Show test pattern'", "checkbox 22 f=1 i=0 'Only this projector'",
        "menu 19 f=2 i=0 'Camera: missing'", "button 13 f=0 i=0 'Create render'"},
       "RENDER FRAMES Aspect from P2 resolution (" + std::to_string(BuildSampleSceneData().projectors[1].resolutionWidth) +
           " \u00D7 " + std::to_string(BuildSampleSceneData().projectors[1].resolutionHeight) +
           ") LAYOUT FRAME 1 FRAME 2 FRAME 3 Not rendered yet \u2014 frames show as placeholders."},
      {"render frames, a fixed ratio has no explanation",
       RbBlockKind::RenderFrames,
       [](RbBlock& b) { b.ratio = RbFrameRatio::Panoramic; },
       {"menu 17 f=0 i=0 'Viewport'", "menu 18 f=0 i=0 'Panoramic'", "swatch 14 f=0 i=0 ''",
        "swatch 14 f=0 i=1 ''", "swatch 14 f=0 i=2 ''", "swatch 14 f=0 i=3 ''",
        "menu 19 f=0 i=0 'Camera: top view'", "button 13 f=0 i=0 'Create render'"},
       "RENDER FRAMES LAYOUT FRAME 1 Not rendered yet \u2014 frames show as placeholders."},
      {"table",
       RbBlockKind::Table,
       [](RbBlock& b) { b.tableKind = RbTableKind::Surfaces; },
       {"menu 21 f=0 i=0 'Scene: projection surfaces'", "checkbox 34 f=0 i=0 'Flag shifts out of lens range'"},
       "TABLE Filled from the scene and the database."},
      {"all VPs view",
       RbBlockKind::AllVpsView,
       {},
       {"menu 17 f=0 i=0 'Viewport'", "menu 20 f=0 i=0 '2 per row'", "checkbox 16 f=0 i=0 'Test pattern on all'",
        "checkbox 23 f=0 i=0 'Only the viewed projector'", "button 13 f=0 i=0 'Create render'"},
       "ALL VPS VIEW One frame per image \u2014 a rig counts once (4). "
       "Not rendered yet \u2014 frames show as placeholders."},
      {"unknown kind", static_cast<RbBlockKind>(9), {}, {}, "TEXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RbBlock& block = AddBlock(c.kind, c.set_up);
    const double height = Draw(block);
    EXPECT_EQ(Controls(), c.controls);
    EXPECT_EQ(FreeText(), c.free_text);
    // The right edge is left unchecked on purpose: the swatch row is 4 x 48 + 3 x 6 = 210 wide and
    // leaves this 180-wide box. The picture test at the end checks the right edge at the panel's
    // own width.
    for (const RbHitRegion& r : editor.regions) {
      EXPECT_EQ(r.block_id, block.id) << r.action;
      EXPECT_EQ(r.section_id, kSectionId) << r.action;
      // Inside the content box, and no control over another.
      EXPECT_GE(r.x, kX);
      EXPECT_GE(r.y, kY);
      EXPECT_LE(r.y + r.h, kY + height + 1e-9) << r.action;
      // Regions are told apart by address, so two regions with identical boxes are still reported.
      // The comparisons are strict, which lets neighbours share an edge but not any area.
      for (const RbHitRegion& o : editor.regions) {
        if (&o != &r) {
          EXPECT_FALSE(r.x < o.x + o.w && o.x < r.x + r.w && r.y < o.y + o.h && o.y < r.y + r.h)
              << r.action << " overlaps " << o.action;
        }
      }
    }
    Section().blocks.clear();
  }
}

TEST_F(BlockInspectorTest, ControlsSitWhereTheColumnPutsThem) {
  // A scale other than 1 exposes an offset that was left unscaled. The last swatch ends at (10 +
  // 162 + 48) x 1.5 = 330, past the 260-pixel canvas, which does not matter here because region
  // numbers are read and not pixels.
  Start(1.5);
  const double s = 1.5;
  const RbBlock& block = AddBlock(RbBlockKind::RenderFrames, [](RbBlock& b) {
    b.layout = RbFrameLayout::SideBySide;
    b.ratio = RbFrameRatio::Ratio16x9;
    b.cameras = {"top", "proj:design1"};
  });
  Draw(block);
  const RbHitRegion& quality = Region(17);
  EXPECT_DOUBLE_EQ(quality.x, kX * s);
  // The head takes 14.5 and a gap of 4 follows, so the first menu starts at (8 + 14.5 + 4) x 1.5 =
  // 39.75.
  EXPECT_DOUBLE_EQ(quality.y, (kY + 14.5 + 4) * s);
  EXPECT_DOUBLE_EQ(quality.w, kW * s);
  EXPECT_DOUBLE_EQ(quality.h, 24 * s);
  // A menu is 24 high with a gap of 6, which puts the aspect menu at 39.75 + 45 = 84.75 and the
  // swatches at 157.5.
  EXPECT_DOUBLE_EQ(Region(18).y, quality.y + 30 * s);
  // No explanation with 16:9: the label 6 below the aspect menu, the swatches 18.5 below it.
  const double swatch_top = Region(18).y + (24 + 6 + 14.5 + 4) * s;
  for (int32_t i = 0; i < 4; ++i) {
    // The quality and aspect menus are regions 0 and 1, so the swatches are regions 2 to 5. Their
    // step of 54 is the width of 48 plus a gap of 6, giving x values of 15, 96, 177 and 258 at
    // this scale.
    const RbHitRegion& swatch = editor.regions[std::size_t(2 + i)];
    EXPECT_EQ(swatch.kind, SwatchRegion);
    EXPECT_EQ(swatch.index, i);
    EXPECT_DOUBLE_EQ(swatch.x, (kX + i * 54) * s);
    EXPECT_DOUBLE_EQ(swatch.y, swatch_top);
    EXPECT_DOUBLE_EQ(swatch.w, 48 * s);
    EXPECT_DOUBLE_EQ(swatch.h, 32 * s);
  }
  // Frame rows: the camera menu indented by 50; a projector frame's check boxes below it.
  const RbHitRegion& first = Region(19, 0);
  EXPECT_DOUBLE_EQ(first.x, (kX + 50) * s);
  EXPECT_DOUBLE_EQ(first.w, (kW - 50) * s);
  EXPECT_DOUBLE_EQ(first.y, swatch_top + (32 + 6) * s);
  const RbHitRegion& second = Region(19, 1);
  // Frame 0 uses the top camera, which has no check boxes, so the next row follows after one menu
  // and its gap. With a projector in frame 0 the second row would start lower.
  EXPECT_DOUBLE_EQ(second.y, first.y + 30 * s);
  EXPECT_DOUBLE_EQ(Region(15, 1).x, (kX + 50) * s);
  // The gap below a camera menu is 4 when check boxes follow, hence 24 + 4 = 28 instead of the 30
  // between rows. A check box row is 18.85 high.
  EXPECT_DOUBLE_EQ(Region(15, 1).y, second.y + 28 * s);
  EXPECT_DOUBLE_EQ(Region(22, 1).y, Region(15, 1).y + (18.85 + 4) * s);
  // The render button 6 below the last frame row, as wide as its label plus 22.
  const RbHitRegion& render = Region(13);
  EXPECT_DOUBLE_EQ(render.x, kX * s);
  EXPECT_DOUBLE_EQ(render.y, Region(22, 1).y + (18.85 + 6) * s);
  EXPECT_NEAR(render.w, canvas.MeasureText("Create render", Ui, 13 * s) + 22 * s, 1e-9);
  EXPECT_DOUBLE_EQ(render.h, 24 * s);
}

TEST_F(BlockInspectorTest, TheCurrentLayoutSwatchIsFilledAndOutlinedInAccent) {
  const RbBlock& block = AddBlock(RbBlockKind::RenderFrames, [](RbBlock& b) { b.layout = RbFrameLayout::TwoSmallOneLarge; });
  Draw(block);
  const RbTheme& theme = editor.theme;
  for (int32_t i = 0; i < 4; ++i) {
    const RbHitRegion& swatch = editor.regions[std::size_t(2 + i)];
    // TwoSmallOneLarge is the fourth layout, index 3, so the other three swatches must keep the
    // plain look.
    const bool current = i == 3;
    const std::string what = "swatch " + std::to_string(i);
    ExpectColour(swatch.x, swatch.y + 16, theme[current ? kThemeAccent : kThemeBorder], what + " outline");
    // The point (2, 2) lies between the outline and the icon, whose cells begin about 4 further
    // in, so it reads the swatch's own fill.
    ExpectColour(swatch.x + 2, swatch.y + 2, theme[current ? kThemeActiveFill : kThemePanel], what + " inside");
  }
  // The icon cells in label text: the first cell's left edge, at 4 + 1 - 0.5 inside the swatch.
  const RbHitRegion& one_frame = editor.regions[2];
  ExpectColour(one_frame.x + 5, one_frame.y + 16, theme[kThemeLabelText], "icon edge");
  // This swatch is not the current one, so the hollow cell shows the panel colour through it.
  ExpectColour(one_frame.x + 7, one_frame.y + 16, theme[kThemePanel], "inside the icon");
  const RbHitRegion& two_small = editor.regions[5];  // cells (1, 1, 12, 10.5), (1, 12.5, 12, 10.5), (14, 1, 25, 22)
  // The icon starts 4 inside the swatch and a stroke begins half a unit before its cell. The
  // second cell's top at 12.5 gives 4 + 12.5 - 0.5 = 16, and the large cell's left at 14 gives
  // 17.5, read at pixel 18.
  ExpectColour(two_small.x + 8, two_small.y + 16, theme[kThemeLabelText], "second small cell's top edge");
  ExpectColour(two_small.x + 18, two_small.y + 16, theme[kThemeLabelText], "large cell's left edge");
}

TEST_F(BlockInspectorTest, CheckBoxesShowTheBlockValues) {
  struct Case {
    const char* what;
    RbBlockKind kind;
    std::function<void(RbBlock&)> set_up;
    int32_t action, frame;
    bool ticked;
  };
  // Cases without a set_up also fix the standard values: the pattern on all is on, the
  // single-projector view is off and flagged shifts are on. The expand stacks case has to choose
  // the placement table, since the standard inventory table does not offer that box.
  const Case cases[] = {
      {"pattern on", RbBlockKind::RenderFrames, [](RbBlock& b) { b.cameras = {"proj:design1"}, b.testPattern = {true}; },
       15, 0, true},
      {"pattern off", RbBlockKind::RenderFrames, [](RbBlock& b) { b.cameras = {"proj:design1"}; }, 15, 0, false},
      {"solo on", RbBlockKind::RenderFrames, [](RbBlock& b) { b.cameras = {"proj:design1"}, b.solo = {true}; }, 22, 0,
       true},
      {"solo off", RbBlockKind::RenderFrames, [](RbBlock& b) { b.cameras = {"proj:design1"}; }, 22, 0, false},
      {"all pattern", RbBlockKind::AllVpsView, {}, 16, 0, true},
      {"all pattern off", RbBlockKind::AllVpsView, [](RbBlock& b) { b.testPatternAll = false; }, 16, 0, false},
      {"all solo off", RbBlockKind::AllVpsView, {}, 23, 0, false},
      {"all solo", RbBlockKind::AllVpsView, [](RbBlock& b) { b.soloAll = true; }, 23, 0, true},
      {"flag shifts", RbBlockKind::Table, {}, 34, 0, true},
      {"flag shifts off", RbBlockKind::Table, [](RbBlock& b) { b.flagShifts = false; }, 34, 0, false},
      {"expand stacks off", RbBlockKind::Table,
       [](RbBlock& b) { b.tableKind = RbTableKind::Placement, b.expandStacks = false; }, 33, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Pixels are read here, so each case gets a fresh canvas; an earlier tick left underneath
    // could otherwise decide the result.
    Start(1.0);
    Draw(AddBlock(c.kind, c.set_up));
    // The box is 13 high and centred in a row of 18.85, so it starts 2.925 down. The sample at
    // 2.925 + 11 = 13.925 down and 2 across is in its lower left corner, clear of the tick stroke.
    const RbHitRegion& box = Region(c.action, c.frame);
    // Away from the tick: accent when ticked, workspace when not.
    ExpectColour(box.x + 2, box.y + (18.85 - 13) / 2 + 11, editor.theme[c.ticked ? kThemeAccent : kThemeWorkspace],
                 "box");
    Section().blocks.clear();
  }
}

TEST_F(BlockInspectorTest, ExpandStacksIsOfferedForTablesWithOrdinaryAndMachineRows) {
  cinema::RbSceneData no_projectors = scene;
  no_projectors.projectors.clear();
  struct Case {
    RbTableKind kind;
    const cinema::RbSceneData* data;
    bool offered;
  };
  const Case cases[] = {
      {RbTableKind::Placement, &scene, true},         // rigs add machine rows under their projector
      {RbTableKind::Rigs, &scene, false},             // only notes and machines
      {RbTableKind::Inventory, &scene, false},        // one line per model
      {RbTableKind::Placement, &no_projectors, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(TableKindName(static_cast<int32_t>(c.kind)));
    // The case table holds const pointers while the editor wants a plain one. Both scenes are
    // non-const objects, so the cast itself is legal.
    editor.scene = const_cast<cinema::RbSceneData*>(c.data);
    const RbTable table = BuildReportTable(c.kind, *c.data);
    bool ordinary = false, machine = false;
    for (const RbTableRow& row : table.rows) {
      ordinary = ordinary || row.kind == RbRowKind::Ordinary;
      machine = machine || row.kind == RbRowKind::Machine;
    }
    // Ties the expected offer to the table's actual rows. If the sample scene changes so that a
    // kind gains or loses machine rows, the test stops here and points to the fixture instead of
    // the inspector.
    ASSERT_EQ(ordinary && machine, c.offered) << "fixture";
    Draw(AddBlock(RbBlockKind::Table, [&](RbBlock& b) { b.tableKind = c.kind; }));
    // Built in the order the panel adds its regions: the kind menu, then the optional stacks box,
    // then the shifts box.
    std::vector<std::string> expected = {"menu 21 f=0 i=0 '" + std::string(TableKindName(int32_t(c.kind))) + "'"};
    if (c.offered) expected.push_back("checkbox 33 f=0 i=0 'Expand stacks'");
    expected.push_back("checkbox 34 f=0 i=0 'Flag shifts out of lens range'");
    EXPECT_EQ(Controls(), expected);
    Section().blocks.clear();
  }
}

TEST_F(BlockInspectorTest, EachMenuTicksTheCurrentEntryAndAPickChangesTheBlock) {
  using Entries = std::vector<RecordingHost::Entry>;
  Entries cameras;
  for (std::size_t i = 0; i < scene.cameras.size(); ++i)
    cameras.push_back({int32_t(900000 + i), scene.cameras[i].label + (i == 0 ? "&c&" : "")});
  // The camera case picks entry 5 and expects this key, so a reordered sample scene stops the test
  // here with a clear cause.
  ASSERT_EQ(scene.cameras[5].key, "proj:design3");
  struct Case {
    const char* what;
    RbBlockKind kind;
    std::function<void(RbBlock&)> set_up;
    int32_t action, frame;
    Entries entries;
    int32_t pick;
    std::function<void(RbBlock&)> change;
    int32_t changed;  // the block's id (0 here) or -1
  };
  // In the camera case the block names just its standard top camera although the layout has three
  // frames. The third frame therefore ticks "top", and the pick fills the gap before it, giving
  // top, top, proj:design3. Quality 7 matches no entry, so nothing is ticked, yet picking entry 0
  // still counts as a change.
  const Case cases[] = {
      {"quality", RbBlockKind::RenderFrames, {}, 17, 0, {{900000, "Viewport&c&"}, {900001, "Realistic"}}, 1,
       [](RbBlock& b) { b.quality = RbRenderQuality::Realistic; }, 0},
      {"quality of an all VPs view", RbBlockKind::AllVpsView, [](RbBlock& b) { b.quality = RbRenderQuality::Realistic; },
       17, 0, {{900000, "Viewport"}, {900001, "Realistic&c&"}}, 0,
       [](RbBlock& b) { b.quality = RbRenderQuality::Viewport; }, 0},
      {"a quality out of range ticks nothing", RbBlockKind::RenderFrames,
       [](RbBlock& b) { b.quality = static_cast<RbRenderQuality>(7); }, 17, 0,
       {{900000, "Viewport"}, {900001, "Realistic"}}, 0, [](RbBlock& b) { b.quality = RbRenderQuality::Viewport; }, 0},
      {"ratio", RbBlockKind::RenderFrames, {}, 18, 0,
       {{900000, "From projector&c&"}, {900001, "16:9"}, {900002, "4:3"}, {900003, "Panoramic"}}, 1,
       [](RbBlock& b) { b.ratio = RbFrameRatio::Ratio16x9; }, 0},
      {"camera of the third frame", RbBlockKind::RenderFrames, [](RbBlock& b) { b.layout = RbFrameLayout::OneLargeTwoSmall; },
       19, 2, cameras, 5, [](RbBlock& b) { b.cameras = {"top", "top", "proj:design3"}; }, 0},
      {"per row", RbBlockKind::AllVpsView, {}, 20, 0,
       {{900000, "1 per row"}, {900001, "2 per row&c&"}, {900002, "3 per row"}}, 2,
       [](RbBlock& b) { b.vpColumns = 3; }, 0},
      {"table kind keeps pictures", RbBlockKind::Table, {}, 21, 0,
       {{900000, "Database: projector inventory&c&"},
        {900001, "Scene: placement (positions, shift, lux)"},
        {900002, "Scene: projection surfaces"},
        {900003, "Calculated: power budget"},
        {900004, "Scene: rigs (a line per machine)"}},
       4, [](RbBlock& b) { b.tableKind = RbTableKind::Rigs; }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RbBlock& block = AddBlock(c.kind, c.set_up);
    // The copy is taken before the pick and changed by hand. Comparing whole blocks also catches a
    // pick that alters a second field.
    RbBlock expected = block;
    c.change(expected);
    host.menus.clear();
    host.changed.clear();
    Pick(block, c.action, c.frame, 900000 + c.pick);
    ASSERT_EQ(host.menus.size(), 1u);
    EXPECT_EQ(host.menus[0], c.entries);
    EXPECT_EQ(block, expected);
    // One notification is expected per pick. Quality, ratio, camera and per-row picks carry the
    // block's id, while a table kind pick carries -1.
    EXPECT_EQ(host.changed, std::vector<int32_t>{c.changed == 0 ? block.id : -1});
    Section().blocks.clear();
  }
}

TEST_F(BlockInspectorTest, NoPickTheCurrentEntryOrAnIdOutsideTheMenuChangesNothing) {
  struct Case {
    const char* what;
    RbBlockKind kind;
    std::function<void(RbBlock&)> set_up;
    int32_t action, frame;
    int32_t current, entries;
  };
  const Case cases[] = {
      {"quality", RbBlockKind::AllVpsView, [](RbBlock& b) { b.quality = RbRenderQuality::Realistic; }, 17, 0, 1, 2},
      {"ratio", RbBlockKind::RenderFrames, [](RbBlock& b) { b.ratio = RbFrameRatio::Ratio4x3; }, 18, 0, 2, 4},
      {"camera", RbBlockKind::RenderFrames,
       [](RbBlock& b) { b.layout = RbFrameLayout::SideBySide, b.cameras = {"top", "cam:audience"}; }, 19, 1, 2, 7},
      {"per row", RbBlockKind::AllVpsView, [](RbBlock& b) { b.vpColumns = 1; }, 20, 0, 0, 3},
      {"table kind", RbBlockKind::Table, [](RbBlock& b) { b.tableKind = RbTableKind::PowerBudget; }, 21, 0, 3, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RbBlock& block = AddBlock(c.kind, c.set_up);
    const RbBlock before = block;
    // Only the menus are cleared: nothing in this test may report a change, so the host's changed
    // list has to stay empty across all cases.
    host.menus.clear();
    // Closed without a pick, the current entry, and ids before and past the entries.
    for (const int32_t answer : {0, 900000 + c.current, 899999, 900000 + c.entries, -5}) {
      // For the ratio case, with current entry 2 of 4, the answers are 0, 900002, 899999, 900004
      // and -5. The third and fourth lie directly outside the valid range of 900000 to 900003.
      SCOPED_TRACE(answer);
      Pick(block, c.action, c.frame, answer);
      EXPECT_EQ(block, before);
      EXPECT_TRUE(host.changed.empty());
    }
    // Five answers make five menus: the menu opens each time and the answer is turned down
    // afterwards. As the block never changes, looking at the first menu is enough.
    ASSERT_EQ(host.menus.size(), 5u);
    EXPECT_EQ(host.menus[0].size(), std::size_t(c.entries));
    EXPECT_NE(host.menus[0].at(std::size_t(c.current)).label.find("&c&"), std::string::npos);
    Section().blocks.clear();
  }
}

TEST_F(BlockInspectorTest, AMissingCameraShowsMissingAndItsMenuTicksNothing) {
  RbBlock& block = AddBlock(RbBlockKind::RenderFrames, [](RbBlock& b) { b.cameras = {"cam:gone"}; });
  // Without a ticked entry there is no current choice to compare with, and a pick must still be
  // applied. Entry 2 is the audience camera.
  Pick(block, 19, 0, 900000 + 2);
  ASSERT_EQ(host.menus.size(), 1u);
  for (const RecordingHost::Entry& e : host.menus[0]) EXPECT_EQ(e.label.find("&c&"), std::string::npos) << e;
  EXPECT_EQ(block.cameras, std::vector<std::string>{"cam:audience"});
  EXPECT_EQ(host.changed, std::vector<int32_t>{block.id});
}

TEST_F(BlockInspectorTest, APickedProjectorCameraBringsItsCheckBoxes) {
  RbBlock& block = AddBlock(RbBlockKind::RenderFrames);
  Pick(block, 19, 0, 900000 + 3);  // "Camera: from P1"
  EXPECT_EQ(block.cameras, std::vector<std::string>{"proj:design1"});
  // The regions still describe the panel from before the pick, so it is drawn again to bring in
  // the new check boxes.
  Draw(block);
  // Two menus and four swatches take positions 0 to 5, so the first frame's camera menu is at 6
  // and its check boxes follow at 7 and 8.
  EXPECT_EQ(Controls().at(6), "menu 19 f=0 i=0 'Camera: from P1'");
  EXPECT_EQ(Controls().at(7), "checkbox 15 f=0 i=0 'Show test pattern'");
  EXPECT_EQ(Controls().at(8), "checkbox 22 f=0 i=0 'Only this projector'");
}

TEST_F(BlockInspectorTest, MenusNeedAHostReportSceneAndAnExistingBlockAndFrame) {
  RbBlock& block = AddBlock(RbBlockKind::RenderFrames);
  const RbBlock before = block;
  Draw(block);
  // Copied rather than referenced, so the cases can alter their own region without touching the
  // editor's list.
  const RbHitRegion camera = Region(19);
  // Entry 1 is valid and is not the ticked one, so a menu opened by mistake would change the block
  // and be noticed.
  host.answer = 900001;
  struct Case {
    const char* what;
    std::function<void(RbHitRegion&)> region;
    bool no_scene;
  };
  // The block has a single frame, so frame indexes -1 and 1 are the nearest invalid ones on either
  // side. Action 14 belongs to the layout swatches.
  const Case cases[] = {
      {"no scene data", [](RbHitRegion&) {}, true},
      {"a block that is gone", [](RbHitRegion& r) { r.block_id = 99; }, false},
      {"a frame before the first", [](RbHitRegion& r) { r.frame_index = -1; }, false},
      {"a frame after the last", [](RbHitRegion& r) { r.frame_index = 1; }, false},
      {"not a menu action", [](RbHitRegion& r) { r.action = 14; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RbHitRegion region = camera;
    c.region(region);
    editor.scene = c.no_scene ? nullptr : &scene;
    OpenBlockMenu(editor, region);
    // An empty menu list shows that the host was not even asked, which is stricter than finding
    // the block unchanged.
    EXPECT_TRUE(host.menus.empty());
    EXPECT_EQ(block, before);
    EXPECT_TRUE(host.changed.empty());
  }
}

TEST_F(BlockInspectorTest, AddMenuEntryNumbersEntriesAndRemembersTheCurrentOne) {
  RbBlockMenu menu;
  EXPECT_EQ(menu.current, -1);
  AddMenuEntry(menu, "One", false);
  AddMenuEntry(menu, "Two", true);
  AddMenuEntry(menu, "Three", false);
  EXPECT_EQ(menu.current, 1);
  // The labels stay plain while the container's string carries the tick mark, so "Two" is stored
  // here and "Two&c&" under 900001.
  EXPECT_EQ(menu.labels, (std::vector<std::string>{"One", "Two", "Three"}));
  EXPECT_EQ(menu.menu.GetString(900000).GetUtf8(), "One");
  EXPECT_EQ(menu.menu.GetString(900001).GetUtf8(), "Two&c&");
  EXPECT_EQ(menu.menu.GetString(900002).GetUtf8(), "Three");
  EXPECT_EQ(menu.menu.Entries().size(), 3u);
}

TEST_F(BlockInspectorTest, TheRenderButtonAndStatusFollowTheFrameStore) {
  enum class State { Never, Queued, Finished };
  struct Case {
    const char* what;
    RbBlockKind kind;
    std::function<void(RbBlock&)> set_up;
    bool empty_scene;
    State state;
    std::string button;  // the control as Controls() reads it
    std::string status;  // the status line; "@" stands for the finish time
  };
  const Case cases[] = {
      {"never rendered", RbBlockKind::RenderFrames, {}, false, State::Never, "button 13 f=0 i=0 'Create render'",
       "Not rendered yet \u2014 frames show as placeholders."},
      {"one frame queued", RbBlockKind::RenderFrames, {}, false, State::Queued,
       "button 13 f=0 i=0 disabled 'Rendering\u2026'", "Rendering 1 frame in Cinema 4D (Viewport preset)\u2026"},
      {"three frames queued", RbBlockKind::RenderFrames,
       [](RbBlock& b) { b.layout = RbFrameLayout::TwoSmallOneLarge; }, false, State::Queued,
       "button 13 f=0 i=0 disabled 'Rendering\u2026'", "Rendering 3 frames in Cinema 4D (Viewport preset)\u2026"},
      {"finished, though its frame failed", RbBlockKind::RenderFrames, {}, false, State::Finished,
       "button 13 f=0 i=0 'Re-render'", "Viewport render \u00B7 @"},
      {"all VPs view queued", RbBlockKind::AllVpsView, [](RbBlock& b) { b.quality = RbRenderQuality::Realistic; }, false,
       State::Queued, "button 13 f=0 i=0 disabled 'Rendering\u2026'",
       "Rendering 4 frames in Cinema 4D (Realistic preset)\u2026"},
      {"all VPs view finished", RbBlockKind::AllVpsView, [](RbBlock& b) { b.quality = RbRenderQuality::Realistic; },
       false, State::Finished, "button 13 f=0 i=0 'Re-render'", "Realistic render \u00B7 @"},
      {"all VPs view without projectors", RbBlockKind::AllVpsView, {}, true, State::Never,
       "button 13 f=0 i=0 disabled 'Create render'", "Not rendered yet \u2014 frames show as placeholders."},
  };
  cinema::RbSceneData empty;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Queue and finish records from the previous case would otherwise carry over into a case that
    // expects a block never rendered.
    frames.ClearAll();
    editor.scene = c.empty_scene ? &empty : &scene;
    const RbBlock& block = AddBlock(c.kind, c.set_up);
    std::string finish;
    // Queueing alone puts the block in its rendering state; no frame is rendered until RenderNext
    // is called. The count in the status follows the layout, so a three-frame layout gives 3 even
    // with one camera named.
    if (c.state != State::Never) frames.QueueBlock(block, *editor.scene);
    if (c.state == State::Finished) {
      std::string failure;
      // Without a document every frame fails; the block still finishes.
      while (frames.RenderNext(nullptr, report, *editor.scene, failure)) {}
      EXPECT_EQ(failure, "Nothing to render.");
      // The expected time is read back from the store rather than from the clock, so the test does
      // not depend on when it runs. Five characters with a colon at index 2 have the shape of
      // 09:41.
      finish = frames.FinishTime(block.id);
      ASSERT_EQ(finish.size(), 5u);
      EXPECT_EQ(finish[2], ':');
    }
    Draw(block);
    // The render button is the last region in both block kinds used here, so back() finds it
    // whatever the number of frames.
    EXPECT_EQ(Controls().back(), c.button);
    std::string status = c.status;
    if (const std::size_t at = status.find('@'); at != std::string::npos) status.replace(at, 1, finish);
    const std::string free = FreeText();
    // The status is the last free text of the panel, so it is compared as a suffix. The size check
    // comes first because the subtraction below is unsigned and would wrap around if the text were
    // too short.
    ASSERT_GE(free.size(), status.size());
    EXPECT_EQ(free.substr(free.size() - status.size()), status);
    Section().blocks.clear();
  }
}

TEST_F(BlockInspectorTest, MeasuringGivesTheDrawnHeightAndNeitherPaintsNorAddsRegions) {
  struct Case {
    const char* what;
    RbBlockKind kind;
    std::function<void(RbBlock&)> set_up;
  };
  const Case cases[] = {
      {"text", RbBlockKind::Text, {}},
      {"render frames", RbBlockKind::RenderFrames, {}},
      {"render frames with projector frames", RbBlockKind::RenderFrames,
       [](RbBlock& b) {
         b.layout = RbFrameLayout::OneLargeTwoSmall;
         b.cameras = {"proj:design1", "top", "proj:design4"};
       }},
      {"placement table", RbBlockKind::Table, [](RbBlock& b) { b.tableKind = RbTableKind::Placement; }},
      {"rigs table", RbBlockKind::Table, [](RbBlock& b) { b.tableKind = RbTableKind::Rigs; }},
      {"all VPs view", RbBlockKind::AllVpsView, {}},
  };
  for (const double s : {1.0, 1.5}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(s));
      Start(s, 400, 1400);
      const RbBlock& block = AddBlock(c.kind, c.set_up);
      // Set after Start, which switches measuring off. Both passes then run on the same canvas and
      // scale, so their heights can be compared directly.
      editor.measuring = true;
      const double measured = Draw(block);
      EXPECT_TRUE(editor.regions.empty());
      // Draw noted the operation count just before calling the inspector, so an equal count now
      // means that nothing was painted.
      EXPECT_EQ(canvas.GetSurface()->GetOps().size(), ops_before) << "painted while measuring";
      editor.measuring = false;
      const double drawn = Draw(block);
      // The head with its gap is 14.5 + 4 = 18.5, so a panel that stopped after its head would
      // fail here even if both passes agreed.
      EXPECT_GT(drawn, 18.5);
      EXPECT_DOUBLE_EQ(measured, drawn);
      Section().blocks.clear();
    }
  }
}

TEST_F(BlockInspectorTest, PictureOfEachKindSideBySide) {
  const std::vector<demo_pictures::InspectorPanel> panels =
      demo_pictures::DrawInspectorsSideBySide(editor, canvas, Section());
  ASSERT_EQ(panels.size(), 4u);
  for (std::size_t i = 0; i < panels.size(); ++i) {
    // The helper draws several panels into one region list, and each panel records where its own
    // regions start and end, the end excluded. The bounds check below therefore compares a region
    // with its own panel's right edge.
    EXPECT_DOUBLE_EQ(panels[i].drawn, panels[i].measured) << "panel " << i;
    // Every control, the row of four layout swatches included, stays inside the panel's content.
    for (std::size_t r = panels[i].first_region; r < panels[i].end_region; ++r)
      EXPECT_LE(editor.regions[r].x + editor.regions[r].w, panels[i].content_right)
          << "region " << r << " leaves panel " << i;
  }
  // The folder may not exist on a first run; creating it when it is already there does no harm.
  std::filesystem::create_directories(TALVO_TEST_PICTURES_DIR);
  ASSERT_EQ(canvas.GetBitmap()->Save(
                cinema::Filename(std::filesystem::path(TALVO_TEST_PICTURES_DIR) / "report_inspector.png")),
            cinema::kImageOk);
}

}  // namespace
}  // namespace talvo
