// The projector's head-up display and throw-ratio scale: their layouts, the draw lists they
// leave (read as data), and the picture the host's viewport backend makes of them.
#include "projector/viewport/hud_drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "cinema/bitmap.h"
#include "cinema/entry.h"
#include "cinema/gl_backend.h"
#include "core/background_threads.h"
#include "core/plugin_folder.h"
#include "module_fixture.h"
#include "projector/projector_generator.h"
#include "projector/projector_optics.h"
#include "projector/projector_prefs.h"
#include "projector/viewport/gauge_layout.h"
#include "projector/viewport/hud_layout.h"
#include "projector/viewport/tr_scale_overlay.h"
#include "projector/viewport/viewport_resources.h"

namespace talvo {
namespace {

using namespace cinema;

// Ops of one kind between two indices of a list.
template <class T>
std::vector<T> OpsOf(const std::vector<DrawOp>& ops) {
  std::vector<T> out;
  for (const DrawOp& op : ops)
    if (const T* t = std::get_if<T>(&op)) out.push_back(*t);
  return out;
}

// The module started from the built plug-in folder (its icons, font and sample database), and
// one custom projector showing the display in a document.
class HudTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ResetBackgroundThreads();
    host::SetPluginFolder(Filename(TALVO_PLUGIN_DIR));
    ASSERT_TRUE(PluginStart());
    doc_ = BaseDocument::Alloc();
    op_ = AddProjector();
    bc_ = op_->GetDataInstance();
    bc_->SetBool(kProjDrawHudToolbar, false);
    Gen(op_)->RefreshCustomShiftZone(bc_);
    bd_ = std::make_unique<BaseDraw>(doc_);
    bd_->SetFrame(800, 600);
  }
  void TearDown() override {
    bd_.reset();
    BaseDocument::Free(doc_);
    StopBackgroundThreads();
    ResetBackgroundThreads();
    PluginEnd();
    ModuleTest::TearDown();
  }
  static ProjectorGenerator* Gen(BaseObject* op) { return op->GetNodeData<ProjectorGenerator>(); }
  BaseObject* AddProjector(BaseObject* parent = nullptr) {
    BaseObject* op = BaseObject::Alloc(kProjectorGeneratorId);
    op->GetDataInstance()->SetBool(kProjDrawHud, true);
    op->GetDataInstance()->SetBool(kProjDrawUnselected, true);
    doc_->InsertObject(op, parent, nullptr);
    return op;
  }
  const std::vector<DrawOp>& Ops() const { return bd_->GetDrawList().ops; }
  BaseDocument* doc_ = nullptr;
  BaseObject* op_ = nullptr;
  BaseContainer* bc_ = nullptr;
  std::unique_ptr<BaseDraw> bd_;
};

TEST_F(HudTest, GridAnchoredAtTheBottomLeftFillsRightwardsAndUpwards) {
  const HudGrid grid = HudGridLayout(bd_.get(), 3, 0, 1, 1);
  ASSERT_TRUE(grid.valid);
  EXPECT_DOUBLE_EQ(grid.origin_x, grid.min_x);
  EXPECT_DOUBLE_EQ(grid.origin_y, grid.max_y);
  EXPECT_FALSE(grid.right_aligned);
  EXPECT_TRUE(grid.bottom_aligned);
  EXPECT_DOUBLE_EQ(grid.header, 22 + 35);
  // Right of and below the centre: the grid grows leftwards and upwards.
  const HudGrid top_right = HudGridLayout(bd_.get(), 3, 1, 0, 1);
  EXPECT_TRUE(top_right.right_aligned);
  EXPECT_FALSE(top_right.bottom_aligned);
  EXPECT_FALSE(HudGridLayout(nullptr, 3, 0, 1, 1).valid);
}

TEST_F(HudTest, TwelvePanelsTakeAtMostThreeRowsAndCellsKeepAMinimum) {
  struct Case {
    Int32 w, h;
    int32_t count;
    double scale;
    int32_t columns;
    double cell_at_least;
  };
  const Case cases[] = {
      {300, 900, 12, 1, 4, 34},    // narrow: rows would exceed 3, so (12 + 2) / 3 columns
      {2400, 900, 12, 1, 10, 34},  // wide: at most 10 columns
      {150, 150, 2, 0.25, 2, 19},  // tiny view and scale: min(34, 76 x 0.25)
      {1600, 900, 1, 1, 1, 34},
  };
  for (const Case& c : cases) {
    bd_->SetFrame(c.w, c.h);
    const HudGrid grid = HudGridLayout(bd_.get(), c.count, 0, 1, c.scale);
    EXPECT_EQ(grid.columns, c.columns) << c.w << "x" << c.h;
    const int32_t rows = (c.count + grid.columns - 1) / grid.columns;
    EXPECT_LE(rows, 3) << c.w;
    EXPECT_GE(grid.cell_size, c.cell_at_least) << c.w;
    EXPECT_LE(grid.cell_size, 76 * c.scale + 1e-9) << c.w;
  }
}

TEST_F(HudTest, PanelsFollowTheHierarchyOrderOfProjectorsShowingTheDisplay) {
  // op_, then a child of op_, then a projector hidden while unselected, then a sibling.
  BaseObject* child = AddProjector(op_);
  BaseObject* hidden = AddProjector();
  hidden->GetDataInstance()->SetBool(kProjDrawUnselected, false);
  BaseObject* last = AddProjector();  // each new one goes first at the top level
  BaseObject* other = BaseObject::Alloc(5140);
  doc_->InsertObject(other, nullptr, nullptr);

  EXPECT_EQ(HudPanelPlacement(nullptr, last, bd_.get()).index, 0);
  EXPECT_EQ(HudPanelPlacement(nullptr, op_, bd_.get()).index, 1);
  EXPECT_EQ(HudPanelPlacement(nullptr, child, bd_.get()).index, 2);
  EXPECT_EQ(HudPanelPlacement(nullptr, op_, bd_.get()).count, 3);
  // Not listed: panel 0; selected, it is listed.
  EXPECT_EQ(HudPanelPlacement(nullptr, hidden, bd_.get()).index, 0);
  hidden->SetBit(kBitActive);
  EXPECT_EQ(HudPanelPlacement(nullptr, hidden, bd_.get()).count, 4);
  // Without a view the defaults.
  const HudPanelPlace none = HudPanelPlacement(nullptr, op_, nullptr);
  EXPECT_EQ(none.size, 76);
  EXPECT_EQ(none.count, 1);
  // Neighbours in a row are one step apart.
  const HudPanelPlace a = HudPanelPlacement(nullptr, last, bd_.get()),
                      b = HudPanelPlacement(nullptr, hidden, bd_.get());
  const HudGrid grid = HudGridLayout(bd_.get(), 4, 0, 1, 1);
  EXPECT_NEAR(b.centre_x - a.centre_x, grid.step_x, 1e-9);
  EXPECT_DOUBLE_EQ(a.centre_y, b.centre_y);
}

TEST_F(HudTest, ShiftZoneFitsThePanelCentredOnIt) {
  const ShiftZoneMapping layout = ShiftZoneLayout(Gen(op_), op_, bd_.get());
  ASSERT_TRUE(layout.valid);
  const HudPanelPlace place = HudPanelPlacement(nullptr, op_, bd_.get());
  EXPECT_DOUBLE_EQ(layout.centre_x, place.centre_x);
  // Every zone point maps within the panel's 1.7-wide cell around its centre.
  for (const auto& [x, y] : Gen(op_)->CurrentShiftZone().polygon) {
    const Vector p = layout.Map(x, y);
    EXPECT_LE(std::abs(p.x - place.centre_x), 1.7 * place.size / 2 + 1);
  }
  EXPECT_GT(layout.mean_radius, 1);
  Gen(op_)->StateCache().SetShiftZone({});
  EXPECT_FALSE(ShiftZoneLayout(Gen(op_), op_, bd_.get()).valid);
  EXPECT_FALSE(ShiftZoneLayout(Gen(op_), op_, nullptr).valid);
}

TEST_F(HudTest, ToolbarIconsFitTheirBoxAboveThePanel) {
  for (double e : {40.0, 80.0}) {
    const HudToolbar bar = HudToolbarLayout(100, 200, e, true);
    const double s = bar.icon_size;
    EXPECT_GE(bar.first_icon_x - s / 2, bar.box_left - 1e-9) << e;
    EXPECT_LE(bar.first_icon_x + 4 * (s + bar.gap) + s / 2, bar.box_right + 1e-9) << e;
    EXPECT_LT(bar.icon_row_y + s / 2, 200 - e);                  // above the panel
    EXPECT_LT(bar.label_bottom, bar.icon_row_y - s / 2 + 1e-9);  // the name above the icons
    EXPECT_DOUBLE_EQ(bar.box_bottom, 200 + e + 4);
  }
  // Without the toolbar the label sits right above the panel.
  EXPECT_DOUBLE_EQ(HudToolbarLayout(100, 200, 30, false).label_bottom, 200 - 30 - 4 + 10);
}

TEST_F(HudTest, ASinglePanelHasNoNameBandASecondProjectorGivesBoth) {
  op_->SetName("Left");
  bd_->BeginDrawingInternal();
  DrawHudObjectPass(Gen(op_), op_, bd_.get(), {});
  EXPECT_TRUE(OpsOf<TextureOp>(Ops()).empty());
  const size_t lines_single = OpsOf<LineOp>(Ops()).size();

  BaseObject* second = AddProjector();
  second->SetName("Right");
  Gen(second)->RefreshCustomShiftZone(second->GetDataInstance());
  const BaseBitmap* bands[2] = {};
  for (int i = 0; i < 2; ++i) {
    BaseObject* op = i == 0 ? op_ : second;
    bd_->BeginDrawingInternal();
    DrawHudObjectPass(Gen(op), op, bd_.get(), {});
    const auto textures = OpsOf<TextureOp>(Ops());
    ASSERT_EQ(textures.size(), 1u) << op->GetName().GetUtf8();
    bands[i] = textures[0].bitmap;
    EXPECT_NE(bands[i], nullptr);
  }
  EXPECT_NE(bands[0], bands[1]);  // each object its own band
  // The outline (4 lines) comes with the name; the grip (3 lines) only on the first panel.
  bd_->BeginDrawingInternal();
  DrawHudObjectPass(Gen(second), second, bd_.get(), {});
  const size_t lines_second = OpsOf<LineOp>(Ops()).size();
  bd_->BeginDrawingInternal();
  DrawHudObjectPass(Gen(op_), op_, bd_.get(), {});
  EXPECT_EQ(lines_second, lines_single + 4);  // the newer object comes first in the document
  EXPECT_EQ(OpsOf<LineOp>(Ops()).size(), lines_single + 4 - 3);
  // The drawing matrix ends as the identity without object.
  const auto matrices = OpsOf<MatrixOp>(Ops());
  EXPECT_EQ(matrices.back().space, DrawSpace::Matrix);
  EXPECT_EQ(matrices.back().object, 0u);
  EXPECT_EQ(Gen(op_)->HudScale().load(), ShiftZoneLayout(Gen(op_), op_, bd_.get()).scale);
}

TEST_F(HudTest, ShiftedImageIsEmphasisedWhileDraggedOrHovered) {
  const Vector pink{1.0, 0.4, 0.7}, orange{1.0, 0.6, 0.1};
  struct Case {
    HudInteraction interaction;
    Vector pen;
  };
  const Case cases[] = {{{}, pink}, {{4, false, false}, orange}, {{-1, false, true}, orange}, {{2, true, false}, pink}};
  for (const Case& c : cases) {
    bd_->BeginDrawingInternal();
    DrawHudObjectPass(Gen(op_), op_, bd_.get(), c.interaction);
    const auto pens = OpsOf<PenOp>(Ops());
    EXPECT_TRUE(std::any_of(pens.begin(), pens.end(), [&](const PenOp& p) { return p.colour == c.pen; }))
        << c.interaction.hover_handle;
  }
}

TEST_F(HudTest, WithoutAZoneTheDisplayShowsACircleAndTheShiftedImage) {
  Gen(op_)->StateCache().SetShiftZone({});
  bc_->SetFloat(kProjShiftH, 0.25);
  bd_->BeginDrawingInternal();
  DrawHudObjectPass(Gen(op_), op_, bd_.get(), {});
  const HudPanelPlace place = HudPanelPlacement(nullptr, op_, bd_.get());
  const auto lines = OpsOf<LineOp>(Ops());
  ASSERT_EQ(lines.size(), 16u + 4 + 3);  // circle, rectangle, grip
  EXPECT_NEAR(lines[0].a.x, place.centre_x + 0.65 * place.size, 1e-9);
  const double cx = place.centre_x + place.size * 0.25;
  EXPECT_NEAR((lines[16].a.x + lines[16].b.x) / 2, cx, 1e-9);  // top edge of the rectangle
}

TEST_F(HudTest, HandlePassDrawsTheToolbarAndHighlightsTheHoveredSlot) {
  bc_->SetBool(kProjDrawHudToolbar, true);
  struct Case {
    HudInteraction interaction;
    int32_t highlighted;  // slot, -1 none
  };
  const Case cases[] = {{{2, true, false}, 2}, {{5, true, false}, 4}, {{2, false, false}, -1}, {{1, true, false}, -1}};
  for (const Case& c : cases) {
    bd_->BeginDrawingInternal();
    DrawHudHandlePass(Gen(op_), op_, bd_.get(), c.interaction);
    const auto textures = OpsOf<TextureOp>(Ops());
    ASSERT_EQ(textures.size(), 1u + kHudToolbarSlots);
    EXPECT_EQ(textures[0].bitmap, Gen(op_)->GetPanelTileBitmap());
    for (int32_t k = 0; k < kHudToolbarSlots; ++k) {
      const TextureOp& t = textures[size_t(1 + k)];
      EXPECT_EQ(t.bitmap, GetProjectorHudIcon(kHudToolbarSlotIcons[k]));
      EXPECT_EQ(t.alpha_mode, kDrawAlphaBitmapTinted);
      const Vector tint = k == c.highlighted ? Vector(87 / 255.0, 165 / 255.0, 234 / 255.0) : Vector(1, 1, 1);
      EXPECT_EQ(t.colours[0], tint) << k;
    }
    // The hover square: two triangles in the hover colour.
    const auto polygons = OpsOf<PolygonOp>(Ops());
    EXPECT_EQ(polygons.size(), c.highlighted >= 0 ? 2u : 0u);
  }
  // Without the toolbar switch only the diagram.
  bc_->SetBool(kProjDrawHudToolbar, false);
  bd_->BeginDrawingInternal();
  DrawHudHandlePass(Gen(op_), op_, bd_.get(), {});
  EXPECT_TRUE(OpsOf<TextureOp>(Ops()).empty());
  EXPECT_FALSE(OpsOf<LineOp>(Ops()).empty());
}

// ---- throw-ratio scale

common_drave::LensThrowWindow Window(int32_t lens, double lo, double hi) {
  common_drave::LensThrowWindow w;
  w.lens_id = lens;
  w.tr_min = lo;
  w.tr_max = hi;
  return w;
}

class ScaleOverlayTest : public HudTest {
 protected:
  GaugeLayout Layout(bool editable) {
    GaugeLayout g;
    BuildTrScale({Window(1, 0.8, 1.2), Window(2, 1.2, 2.0), Window(3, 1.5, 1.5)}, 1.1, editable, 0, 0, 800, 600, 0, 0,
                 g);
    return g;
  }
};

TEST_F(ScaleOverlayTest, TranscriptHoldsTicksCaptionBandsMarkerAndGrip) {
  for (bool along_x : {false, true}) {
    SetProjectorPref(1020, along_x ? 1 : 0);
    const GaugeLayout g = Layout(true);
    ASSERT_TRUE(g.valid);
    bc_->SetInt32(kProjLens, 2);
    bd_->BeginDrawingInternal();
    DrawThrowRatioScaleOverlay(Gen(op_), op_, bd_.get(), g);
    const auto texts = OpsOf<TextOp>(Ops());
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().text, "TR");
    EXPECT_EQ(texts.back().x, Int32(g.caption_x));
    EXPECT_EQ(texts.front().text, "1.00");  // the first label is always drawn
    // Ticks: a line across the bar and a stub per tick; marker: two white lines; grip: three.
    const auto lines = OpsOf<LineOp>(Ops());
    EXPECT_EQ(lines.size(), 2 * g.tick_values.size() + 2 + 3) << along_x;
    const LineOp& marker = lines[2 * g.tick_values.size()];
    const double p = g.marker_position;
    if (along_x) {
      EXPECT_EQ(marker.a, Vector(p, g.bar_box.bottom + 5, 0));
      EXPECT_EQ(marker.b, Vector(p, g.bar_box.top - 5, 0));
    } else {
      EXPECT_EQ(marker.a, Vector(g.bar_box.right + 5, p, 0));
      EXPECT_EQ(marker.b, Vector(g.bar_box.left - 5, p, 0));
    }
    EXPECT_EQ(lines.back().a, Vector(g.grip_box.right - 1, g.grip_box.bottom - 9, 0));
    // Two range bands (2 triangles each), the fixed ratio's 20 slices (2 each) and its bar.
    const auto polygons = OpsOf<PolygonOp>(Ops());
    ASSERT_EQ(polygons.size(), 2u /*panel*/ + 2 + 2 + 40 + 2) << along_x;
    // The current lens (1003 = 2) is drawn selected: brighter than the other range band.
    const Vector other = polygons[2].colours[0], current = polygons[4].colours[0];
    EXPECT_GT(current.x + current.y + current.z, other.x + other.y + other.z);
    // The drawing matrix goes back to the object.
    EXPECT_EQ(OpsOf<MatrixOp>(Ops()).back().object, op_->GetGUID());
  }
}

TEST_F(ScaleOverlayTest, AReadOnlyRatioHasOneGreyMarkerLine) {
  const GaugeLayout g = Layout(false);
  bd_->BeginDrawingInternal();
  DrawThrowRatioScaleOverlay(Gen(op_), op_, bd_.get(), g);
  const auto pens = OpsOf<PenOp>(Ops());
  EXPECT_TRUE(std::none_of(pens.begin(), pens.end(), [](const PenOp& p) { return p.colour == Vector(1, 1, 1); }));
  EXPECT_EQ(OpsOf<LineOp>(Ops()).size(), 2 * g.tick_values.size() + 1 + 3);
  // An invalid layout draws nothing.
  bd_->BeginDrawingInternal();
  DrawThrowRatioScaleOverlay(Gen(op_), op_, bd_.get(), GaugeLayout());
  EXPECT_TRUE(Ops().empty());
}

TEST_F(ScaleOverlayTest, LabelsCloserThanTheirExtentAreSkipped) {
  GaugeLayout g = Layout(true);
  g.along_x = true;
  g.bar_box = {100, 50, 160, 60};
  g.range_min = 1;
  g.range_max = 10;
  g.tick_values = {1, 2, 3, 5, 7, 10};
  g.tick_labels.clear();
  g.tick_label_widths.assign(6, 20);
  for (double v : g.tick_values) g.tick_labels.push_back(String(std::to_string(int(v))));
  bd_->BeginDrawingInternal();
  DrawThrowRatioScaleOverlay(Gen(op_), op_, bd_.get(), g);
  std::vector<std::string> drawn;
  for (const TextOp& t : OpsOf<TextOp>(Ops())) drawn.push_back(t.text);
  // Pixels 100, 118, 128.6, 142, 150.7, 160: each drawn label at least 23 from the one before.
  EXPECT_EQ(drawn, (std::vector<std::string>{"1", "3", "10", "TR"}));
}

// ---- the picture

using HudPictureTest = HudTest;

// The box of the pixels darker than the view's background and the name band.
struct DarkBox {
  Int32 left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
DarkBox DarkPixels(const BaseBitmap* bmp, Int32 x0, Int32 y0, Int32 x1, Int32 y1) {
  DarkBox box;
  for (Int32 y = y0; y < y1; ++y)
    for (Int32 x = x0; x < x1; ++x) {
      Int32 r, g, b;
      bmp->GetPixel(x, y, &r, &g, &b);
      if (r < 30 && g < 30 && b < 30) {
        box.left = std::min(box.left, x), box.right = std::max(box.right, x);
        box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
      }
    }
  return box;
}

TEST_F(HudPictureTest, PanelLiesAtItsAnchoredCornerAndThePictureIsWritten) {
  BaseObject* op = AddProjector();
  op->SetName("Foyer left");
  BaseContainer* bc = op->GetDataInstance();
  bc->SetInt32(kProjSource, 0);
  bc->SetInt32(kProjModel, 1);
  bc->SetInt32(kProjLens, 1);
  bc_->SetBool(kProjDrawHud, false);  // the custom projector stays out of the display
  bc->SetBool(kProjDrawHud, true);
  bc->SetBool(kProjDrawUnselected, true);
  bc->SetBool(kProjDrawHudToolbar, true);
  bc->SetFloat(kProjShiftV, 0.1);
  ASSERT_TRUE(Gen(op)->ResolveState(bc) && Gen(op)->ResolveState(bc)->loaded);
  Gen(op)->RefreshShiftZoneFromState();
  ASSERT_FALSE(Gen(op)->CurrentShiftZone().polygon.empty());
  std::vector<common_drave::LensThrowWindow> windows;
  ASSERT_TRUE(ListProjectorLenses(bc, 400, 1920, 1080, &windows));
  ASSERT_GE(windows.size(), 2u);
  SetProjectorPref(1012, 1.0);  // opaque panels, so that they show in the picture
  SetProjectorPref(1020, 1);

  SetProjectorPref(1020, 0);
  SetProjectorPref(1022, 0.6);

  // Draws the object and handle passes into a fresh list; with the scale too when asked.
  const auto draw = [&](BaseDraw& bd, bool with_scale, GaugeLayout* gauge) {
    bd.BeginDrawingInternal();
    bd.BeginPassInternal(DrawPassKind::Object, op->GetGUID(), kDrawPassObject);
    DrawHudObjectPass(Gen(op), op, &bd, {});
    if (with_scale) {
      BuildTrScaleBesideHud(op, &bd, windows, bc->GetFloat(kProjThrowRatio), true, 0, 0, *gauge);
      DrawThrowRatioScaleOverlay(Gen(op), op, &bd, *gauge);
    }
    bd.BeginPassInternal(DrawPassKind::Object, op->GetGUID(), kDrawPassHandles);
    DrawHudHandlePass(Gen(op), op, &bd, {2, true, false});
    bd.EndDrawingInternal();
  };

  // The display in each corner of the view, the scale at its place on the right: in no corner
  // do the two cover each other.
  struct Case {
    double ax, ay;
    bool left, bottom;
    const char* file;
  };
  const Case cases[] = {{0, 1, true, true, "hud_bottom_left.png"},
                        {1, 0, false, false, "hud_top_right.png"},
                        {0, 0, true, false, "hud_top_left.png"},
                        {1, 1, false, true, "hud_bottom_right.png"}};
  for (const Case& c : cases) {
    SetProjectorPrefs1060To1062(c.ax, c.ay, 1);
    BaseDraw bd(doc_);
    bd.SetFrame(960, 540);

    // The display alone: its dark panel found from the pixels.
    draw(bd, false, nullptr);
    BitmapPtr picture(BaseBitmap::Alloc());
    ASSERT_TRUE(RenderDrawList(bd.GetDrawList(), picture.get()));
    const DarkBox dark = DarkPixels(picture.get(), 0, 0, 960, 540);
    const ShiftZoneMapping zone = ShiftZoneLayout(Gen(op), op, &bd);
    const HudToolbar bar = HudToolbarLayout(zone.centre_x, zone.centre_y, zone.mean_radius, true);
    EXPECT_NEAR(dark.left, bar.box_left, 2) << c.file;
    EXPECT_NEAR(dark.right, bar.box_right, 2) << c.file;
    EXPECT_NEAR(dark.top, bar.label_bottom, 2) << c.file;
    EXPECT_NEAR(dark.bottom, bar.box_bottom, 2) << c.file;
    if (c.left) {
      EXPECT_GT(dark.left, 12 - 3) << c.file;
      EXPECT_LT(dark.left, 12 + 40) << c.file;
    } else {
      EXPECT_GT(dark.right, 960 - 12 - 40) << c.file;
      EXPECT_LT(dark.right, 960 - 12 + 3) << c.file;
    }
    if (c.bottom) {
      EXPECT_GT(dark.bottom, 540 - 42 - 30) << c.file;
      EXPECT_LT(dark.bottom, 540 - 42 + 3) << c.file;
    } else {
      EXPECT_GT(dark.top, 40) << c.file;
      EXPECT_LT(dark.top, 40 + 57 + 40) << c.file;
    }
    // The panel with its name band and toolbar lies within the area the scale keeps clear of.
    const HudArea area = HudPanelsArea(op, &bd);
    ASSERT_TRUE(area.valid) << c.file;
    EXPECT_LE(area.box.left, bar.box_left) << c.file;
    EXPECT_GE(area.box.right, bar.box_right) << c.file;
    EXPECT_LE(area.box.top, bar.box_top) << c.file;
    EXPECT_GE(area.box.bottom, bar.box_bottom) << c.file;

    // With the throw-ratio scale, written for a look.
    GaugeLayout gauge;
    draw(bd, true, &gauge);
    ASSERT_TRUE(gauge.valid) << c.file;
    ASSERT_TRUE(RenderDrawList(bd.GetDrawList(), picture.get()));
    const std::filesystem::path out = TALVO_TEST_PICTURES_DIR;
    std::filesystem::create_directories(out);
    EXPECT_EQ(picture->Save(Filename(out / c.file)), kImageOk);
    // The scale's dark panel, found from the pixels, keeps its laid-out box and stays clear of
    // the display's (with the name band above it); its top label shows.
    const DarkBox scale = DarkPixels(picture.get(), Int32(gauge.panel_box.left) - 4, Int32(gauge.panel_box.top) - 4,
                                     Int32(gauge.panel_box.right) + 4, Int32(gauge.panel_box.bottom) + 4);
    EXPECT_NEAR(scale.left, gauge.panel_box.left, 2) << c.file;
    EXPECT_NEAR(scale.right, gauge.panel_box.right, 2) << c.file;
    EXPECT_NEAR(scale.top, gauge.panel_box.top, 2) << c.file;
    EXPECT_NEAR(scale.bottom, gauge.panel_box.bottom, 2) << c.file;
    const bool apart = scale.right < bar.box_left || bar.box_right < scale.left || scale.bottom < bar.box_top ||
                       bar.box_bottom < scale.top;
    EXPECT_TRUE(apart) << c.file << ": scale " << scale.left << "," << scale.top << " - " << scale.right << ","
                       << scale.bottom << ", display " << bar.box_left << "," << bar.box_top << " - " << bar.box_right
                       << "," << bar.box_bottom;
    ASSERT_FALSE(gauge.tick_labels.empty());
    EXPECT_GE(gauge.tick_values.back(), 3.0) << c.file;
  }
}

}  // namespace
}  // namespace talvo

namespace talvo {
namespace {

// One object pass, scale and handle pass of the display into the view's list.
void DrawDisplay(ProjectorGenerator* gen, BaseObject* op, BaseDraw* bd, GaugeLayout* gauge) {
  Int32 l, t, r, b;
  bd->GetFrame(&l, &t, &r, &b);
  bd->BeginDrawingInternal();
  bd->BeginPassInternal(DrawPassKind::Object, op->GetGUID(), kDrawPassObject);
  DrawHudObjectPass(gen, op, bd, {});
  BuildTrScale({Window(1, 0.8, 1.2), Window(2, 1.2, 2.0), Window(3, 1.5, 1.5)}, 1.1, true, l, t, r, b, 0, 0, *gauge);
  DrawThrowRatioScaleOverlay(gen, op, bd, *gauge);
  bd->BeginPassInternal(DrawPassKind::Object, op->GetGUID(), kDrawPassHandles);
  DrawHudHandlePass(gen, op, bd, {2, true, false});
  bd->EndDrawingInternal();
}

TEST_F(HudTest, NoFileIsReadWhileRedrawingOnceTheResourcesAreLoaded) {
  bc_->SetBool(kProjDrawHudToolbar, true);
  op_->SetName("Balcony");
  GaugeLayout gauge;
  DrawDisplay(Gen(op_), op_, bd_.get(), &gauge);
  const int64_t calls = ProcessViewportResources().FileSystemCalls();
  const size_t ops = Ops().size();
  for (int i = 0; i < 5; ++i) {
    bd_->SetFrame(800 + 10 * i, 600);  // a new size: new name bands, no new file access
    DrawDisplay(Gen(op_), op_, bd_.get(), &gauge);
  }
  EXPECT_EQ(ProcessViewportResources().FileSystemCalls(), calls);
  EXPECT_EQ(Ops().size(), ops);
  EXPECT_EQ(OpsOf<TextureOp>(Ops()).size(), 1u /*band*/ + 1 /*tile*/ + kHudToolbarSlots);
}

TEST_F(HudTest, ManyViewsDrawTheDisplayOnManyThreadsAtOnce) {
  bc_->SetBool(kProjDrawHudToolbar, true);
  op_->SetName("Shared");
  constexpr int kViews = 8;
  std::vector<std::unique_ptr<BaseDraw>> views;
  for (int i = 0; i < kViews; ++i) {
    views.push_back(std::make_unique<BaseDraw>(doc_));
    views.back()->SetFrame(640 + 40 * i, 360 + 20 * i);
  }
  std::vector<GaugeLayout> gauges(kViews);
  std::vector<std::thread> threads;
  for (int i = 0; i < kViews; ++i)
    threads.emplace_back([&, i] {
      for (int round = 0; round < 10; ++round) DrawDisplay(Gen(op_), op_, views[size_t(i)].get(), &gauges[size_t(i)]);
    });
  for (std::thread& t : threads) t.join();
  // Every view's list is what a single-threaded drawing of that view gives.
  for (int i = 0; i < kViews; ++i) {
    GaugeLayout alone;
    BaseDraw bd(doc_);
    bd.SetFrame(640 + 40 * i, 360 + 20 * i);
    DrawDisplay(Gen(op_), op_, &bd, &alone);
    EXPECT_EQ(views[size_t(i)]->GetDrawList().ops, bd.GetDrawList().ops) << i;
    EXPECT_TRUE(gauges[size_t(i)].valid);
  }
}

using HudResourcesTest = ModuleTest;

TEST_F(HudResourcesTest, AMissingIconAndADamagedFontLeaveThemOutAndAreReportedOnce) {
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "hud-res-XXXXXX").string();
  const fs::path root = mkdtemp(tmpl.data());
  fs::copy(fs::path(TALVO_PLUGIN_DIR) / "res", root / "res", fs::copy_options::recursive);
  fs::remove(root / "res/icons/banking.png");
  std::ofstream(root / "res/fonts/DejaVuSans.ttf", std::ios::binary | std::ios::trunc) << std::string(300, '\7');
  host::SetPluginFolder(Filename(root));
  ASSERT_TRUE(PluginStart());
  {
    cinema::testing::ConsoleCapture console;
    BaseDocument* doc = BaseDocument::Alloc();
    BaseObject* op = BaseObject::Alloc(kProjectorGeneratorId);
    doc->InsertObject(op, nullptr, nullptr);
    BaseContainer* bc = op->GetDataInstance();
    bc->SetBool(kProjDrawHud, true);
    bc->SetBool(kProjDrawUnselected, true);
    bc->SetBool(kProjDrawHudToolbar, true);
    op->SetName("No font");
    ProjectorGenerator* gen = op->GetNodeData<ProjectorGenerator>();
    gen->RefreshCustomShiftZone(bc);
    BaseDraw bd(doc);
    bd.SetFrame(800, 600);
    GaugeLayout gauge;
    for (int i = 0; i < 3; ++i) EXPECT_NO_THROW(DrawDisplay(gen, op, &bd, &gauge));
    const auto textures = OpsOf<TextureOp>(bd.GetDrawList().ops);
    // The name band (its plain colour without the font), the tile and four of five icons.
    EXPECT_EQ(textures.size(), 1u + 1 + kHudToolbarSlots - 1);
    for (const TextureOp& t : textures) EXPECT_NE(t.bitmap, nullptr);
    const std::vector<std::string> lines = console.Texts();
    const auto count = [&](const std::string& part) {
      return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != l.npos; });
    };
    EXPECT_EQ(count("banking.png"), 1);
    EXPECT_EQ(count("viewport font missing or damaged"), 1);
    EXPECT_EQ(count("viewport icon"), 1);
    BaseDocument::Free(doc);
  }
  PluginEnd();
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
}  // namespace talvo
