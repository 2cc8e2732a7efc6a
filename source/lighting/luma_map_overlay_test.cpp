#include "lighting/luma_map_overlay.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema/gradient.h"
#include "cinema/plugins.h"
#include "cinema/render.h"
#include "cinema/video_post.h"
#include "cinema/view.h"
#include "cinema/view_drawing.h"
#include "cinema_testing.h"
#include "lighting/lux_scene_fixture.h"
#include "projector/projector_prefs.h"
#include "scenehook/projector_scenehook.h"

using namespace cinema;
using namespace talvo;

namespace {

Vector Unit(const Vector& v) { return v * (1.0 / Length(v)); }
Vector At(const LumaSample& s) { return {s.x, s.y, s.z}; }

template <class T>
std::vector<T> OpsOf(const std::vector<DrawOp>& ops) {
  std::vector<T> out;
  for (const DrawOp& op : ops)
    if (const T* t = std::get_if<T>(&op)) out.push_back(*t);
  return out;
}

std::vector<std::string> Texts(const std::vector<DrawOp>& ops) {
  std::vector<std::string> out;
  for (const TextOp& t : OpsOf<TextOp>(ops)) out.push_back(t.text);
  return out;
}

// The pixels a render's video post chain hands on after the Luma Map: the first fragment's
// point of each pixel and its colour, read by a video post that runs after it.
struct ProbedPixel {
  Vector point;
  const BaseObject* object = nullptr;
  float r = 0;
};
std::vector<ProbedPixel> g_probed;
constexpr Int32 kPixelProbeId = 1999101;
class PixelProbe : public VideoPostData {
 public:
  static NodeData* Alloc(GeListNode*) { return NewObjClear<PixelProbe>(); }
  Int32 GetRenderInfo(BaseList2D*) override { return kVideoPostInfoKeepFragments; }
  Int32 Execute(BaseList2D*, VideoPostStruct* vps) override {
    if (vps->vp != kVideoPostCallRender || vps->open || !vps->vd || !vps->render) return 0;
    VPBuffer* image = vps->render->GetBuffer(kVideoPostBufferRgba, -1);
    const VolumeData& vd = *vps->vd;
    const Int32 w = vd.x2 - vd.x1 + 1, channels = image->GetInfo(kVideoPostBufferInfoChannels);
    std::vector<float> line(std::size_t(w) * std::size_t(channels));
    for (Int32 y = vd.y1; y <= vd.y2; ++y) {
      image->GetLine(vd.x1, y, w, line.data());
      for (Int32 x = vd.x1; x <= vd.x2; ++x)
        if (const RenderFragment* f = vd.GetFragments(x, y); f && !f->next)  // one surface only
          g_probed.push_back({f->p, f->op, line[std::size_t(x - vd.x1) * std::size_t(channels)]});
    }
    return 0;
  }
};

// One projector lighting a large screen past an occluder, the document's Luma Map video post
// and its active view looking at the screen with the overlay switched on.
class LumaOverlayTest : public LuxSceneTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LuxSceneTest::SetUp());
    ASSERT_TRUE(RegisterProjectorSceneHook());
    ASSERT_TRUE(RegisterLumaMapVideoPost());
    projector_ = AddProjector("A", {0, 0, 0});
    info_ = Light(projector_);
    screen_ = AddScreen(ImageCentre(projector_), info_, 600);
    occluder_ = AddBox(info_.matrix.off + Unit(info_.matrix.v3) * (0.5 * info_.screen_distance) +
                           Unit(info_.matrix.v1) * 30.0,
                       20);
    vp_ = BaseList2D::Alloc(kLumaMapVideoPostId);
    ASSERT_NE(vp_, nullptr);
    doc_->InsertVideoPostLast(vp_);
    bc_ = vp_->GetDataInstance();
    bd_ = ViewOf(ImageCentre(projector_), info_.matrix.off - Unit(info_.matrix.v3) * 100.0);
    bd_->SetFrame(800, 600);
    bd_->SetParameter(DescID(1072), GeData(true));
    Evaluate();
  }

  // A change of the video post's parameter, as the attribute manager makes it.
  template <class T>
  void SetSetting(Int32 id, T value) {
    bc_->SetData(id, GeData(value));
    vp_->SetDirty(kDirtyData);
  }
  void Update() { UpdateLumaMapOverlay(state_, doc_, bd_); }
  ProjectorSceneHook* Hook() { return GetProjectorSceneHook(doc_); }
  // The scene hook's part of the drawing of the view.
  std::vector<DrawOp> HookOps(BaseDraw* bd) {
    const DrawList& list = DrawView(doc_, bd);
    return list.PassOps(doc_->FindSceneHook(kSceneHookId)->GetGUID(), kDrawFlagsDrawPass);
  }
  static double PeakCornerLux(const LumaOverlayState& state) {
    double peak = 0;
    for (const LumaCell& c : state.cells.cells)
      for (const LumaSample& s : c.corners) peak = std::max(peak, s.lux);
    return peak;
  }
  // A grey ramp from black at 0 to white at 1: a colour channel reads as t.
  void UseGreyRamp() {
    Gradient gradient;
    for (int i = 0; i < 2; ++i) {
      GradientKnot knot;
      knot.col = {double(i), double(i), double(i)};
      knot.pos = i;
      knot.index = i;
      knot.interpolation = kGradientInterpolationLinear;
      gradient.InsertKnot(knot);
    }
    bc_->SetData(kLumaColours, GeData(gradient));
    vp_->SetDirty(kDirtyData);
  }

  BaseObject* projector_ = nullptr;
  ProjectorLightInfo info_;
  PolygonObject* screen_ = nullptr;
  PolygonObject* occluder_ = nullptr;
  BaseList2D* vp_ = nullptr;
  BaseContainer* bc_ = nullptr;
  BaseDraw* bd_ = nullptr;
  LumaOverlayState state_;
};

// The host's drawing of the active view reaches the overlay through the scene hook: one
// polygon per cell at the depth offset, the legend with its title and the range's labels.
TEST_F(LumaOverlayTest, ActiveViewDrawPassDrawsCellsAndLegend) {
  const std::vector<DrawOp> ops = HookOps(bd_);
  const LumaOverlayState& s = Hook()->LumaOverlay();
  ASSERT_GT(s.cells.cells.size(), 100u);
  EXPECT_EQ(s.rebuildCount, 1);
  EXPECT_EQ(s.beamCount, 1);
  EXPECT_EQ(s.document, doc_);
  EXPECT_TRUE(s.legendShown);
  const std::vector<PolygonOp> polygons = OpsOf<PolygonOp>(ops);
  ASSERT_EQ(polygons.size(), s.cells.cells.size() + 32);  // the cells, then the legend's bar
  EXPECT_EQ(polygons[0].points[2], At(s.cells.cells[0].corners[2]));
  const std::vector<MatrixOp> matrices = OpsOf<MatrixOp>(ops);
  ASSERT_GE(matrices.size(), 3u);
  EXPECT_EQ(matrices[0].depth_offset, 6);
  EXPECT_EQ(matrices[1].depth_offset, 0);
  EXPECT_EQ(matrices[2].space, DrawSpace::Screen);
  EXPECT_EQ(OpsOf<TransparencyOp>(ops).front().value, 0);  // opacity 1 after Init
  // The legend's ends are the range: min lux and, with auto range, the brightest corner.
  EXPECT_DOUBLE_EQ(s.rangeLow, 0);
  EXPECT_DOUBLE_EQ(s.rangeHigh, PeakCornerLux(s));
  EXPECT_EQ(Texts(ops), (std::vector<std::string>{FormatLux(s.rangeHigh), FormatLux(s.rangeLow), "Luma Map"}));
  EXPECT_EQ(OpsOf<Line2DOp>(ops).size(), 3u);  // the corner grip
  // The brightest corners take the gradient's top colour, the darkest its bottom one.
  LumaMapSettings settings;
  ASSERT_TRUE(FindLumaMapSettings(doc_, settings));
  int top = 0, bottom = 0;
  for (const LumaCell& cell : s.cells.cells)
    for (int k = 0; k < 4; ++k) {
      if (cell.corners[k].lux == s.rangeHigh) top += cell.colours[k] == settings.colours.back() ? 1 : -1000;
      if (cell.corners[k].lux == 0) bottom += cell.colours[k] == settings.colours.front() ? 1 : -1000;
    }
  EXPECT_GT(top, 0);
  EXPECT_GT(bottom, 0);
  // An unchanged scene draws the same cells without rebuilding.
  EXPECT_EQ(OpsOf<PolygonOp>(HookOps(bd_)), polygons);
  EXPECT_EQ(Hook()->LumaOverlay().rebuildCount, 1);
}

// Only the draw pass of the document's active view updates the overlay.
TEST_F(LumaOverlayTest, OtherViewsAndOtherPassesLeaveTheOverlayAlone) {
  BaseDraw* top = doc_->GetBaseDraw(1);
  ASSERT_NE(top, bd_);
  top->SetParameter(DescID(1072), GeData(true));
  EXPECT_TRUE(OpsOf<PolygonOp>(HookOps(top)).empty());
  EXPECT_EQ(Hook()->LumaOverlay().rebuildCount, 0);
  EXPECT_FALSE(IsLumaMapOverlayShown(doc_, top));
  BaseSceneHook* node = doc_->FindSceneHook(kSceneHookId);
  EXPECT_TRUE(Hook()->Draw(node, doc_, bd_, nullptr, nullptr, 0));
  EXPECT_TRUE(Hook()->Draw(node, nullptr, bd_, nullptr, nullptr, kDrawFlagsDrawPass));
  EXPECT_EQ(Hook()->LumaOverlay().rebuildCount, 0);
  EXPECT_TRUE(Hook()->Draw(node, doc_, bd_, nullptr, nullptr, kDrawFlagsDrawPass));
  EXPECT_EQ(Hook()->LumaOverlay().rebuildCount, 1);
  EXPECT_TRUE(IsLumaMapOverlayShown(doc_, bd_));
}

// The view switch off or unreadable, no video post, a video post switched off: nothing is
// drawn and the caches go; the budget notice and the counters stay.
TEST_F(LumaOverlayTest, MissingSwitchOrVideoPostResetsTheState) {
  struct Case {
    const char* name;
    std::function<void()> apply;
  };
  const std::vector<Case> cases = {
      {"switch off", [this] { bd_->SetParameter(DescID(1072), GeData(false)); }},
      {"switch unreadable", [this] { bd_->GetDataInstance()->RemoveData(1072); }},
      {"video post off", [this] { vp_->SetBit(kBitVideoPostOff); }},
      {"no video post", [this] { vp_->Remove(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state_.cells.budgetNoticeShown = true;
    Update();
    ASSERT_FALSE(state_.cells.cells.empty());
    const int rebuilds = state_.rebuildCount;
    c.apply();
    EXPECT_FALSE(IsLumaMapOverlayShown(doc_, bd_));
    EXPECT_TRUE(OpsOf<PolygonOp>(HookOps(bd_)).empty());
    Update();
    EXPECT_TRUE(state_.cells.cells.empty());
    EXPECT_TRUE(state_.cells.tileCache.empty());
    EXPECT_TRUE(state_.beams.beams.empty());
    EXPECT_TRUE(state_.projectorObjects.empty());
    EXPECT_TRUE(state_.scene.geometryCache.empty());
    EXPECT_TRUE(state_.scene.depthMapCache.empty());
    EXPECT_EQ(state_.document, nullptr);
    EXPECT_EQ(state_.sceneHash, 0u);
    EXPECT_EQ(state_.rangeHigh, 0);
    EXPECT_FALSE(state_.legendShown);
    EXPECT_TRUE(state_.cells.budgetNoticeShown);
    EXPECT_EQ(state_.rebuildCount, rebuilds);
    // Back as it was for the next case.
    bd_->SetParameter(DescID(1072), GeData(true));
    vp_->DelBit(kBitVideoPostOff);
    if (doc_->GetFirstVideoPost() != vp_) doc_->InsertVideoPostLast(vp_);
  }
}

// Switching the view off and on again drops every cache: the next update gathers all
// geometry, rebuilds every depth map and measures every tile.
TEST_F(LumaOverlayTest, SwitchingOffAndOnRebuildsEverything) {
  Update();
  const std::size_t objects = state_.scene.geometryCache.size();  // screen, occluder, projector body
  Update();
  EXPECT_EQ(state_.rebuildCount, 1);
  bd_->SetParameter(DescID(1072), GeData(false));
  Update();
  bd_->SetParameter(DescID(1072), GeData(true));
  Update();
  EXPECT_EQ(state_.rebuildCount, 2);
  EXPECT_EQ(state_.mapsRebuiltCount, 1);
  EXPECT_EQ(state_.measuredCount, state_.tileCount);
  EXPECT_EQ(state_.scene.geometryCache.size(), objects);
}

// A rebuild follows the video post's parameters, the document's colour space, the projector
// and the geometry; only what changed is measured again.
TEST_F(LumaOverlayTest, SceneHashFollowsWhatTheMapDependsOn) {
  Update();
  const int tiles = state_.tileCount;
  struct Case {
    const char* name;
    std::function<void()> change;
    bool remeasured;  // every tile, else none
  };
  const std::vector<Case> cases = {
      {"max lux", [this] { SetSetting(kLumaMaxLux, 5000.0); }, false},
      {"linear colour", [this] { doc_->GetDataInstance()->SetInt32(50050, 1); }, false},
      {"projector moved",
       [this] {
         projector_->SetRelPos(projector_->GetRelPos() + Vector{0, 5, 0});
         Evaluate();
       },
       true},
      {"occluder moved",
       [this] {
         Matrix m = occluder_->GetMg();
         m.off = m.off + Vector{15, 0, 0};
         occluder_->SetMg(m);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int rebuilds = state_.rebuildCount;
    c.change();
    Update();
    EXPECT_EQ(state_.rebuildCount, rebuilds + 1);
    EXPECT_EQ(state_.measuredCount, c.remeasured ? state_.tileCount : 0);
    Update();
    EXPECT_EQ(state_.rebuildCount, rebuilds + 1);
  }
  EXPECT_TRUE(state_.linearColour);
  EXPECT_GT(tiles, 0);
}

// The overlay's maps keep only the cells its sampling reads, and their shadows follow a body
// moved between two updates.
TEST_F(LumaOverlayTest, KeptMapsShadowAndFollowAMovedOccluder) {
  Update();
  ASSERT_EQ(state_.beams.depthMaps.size(), 1u);
  ASSERT_NE(state_.beams.depthMaps[0], nullptr);
  EXPECT_FALSE(state_.beams.depthMaps[0]->HoldsEveryCell());
  // The box stands halfway to the screen, so the point on the screen twice as far along the
  // ray through its centre lies in the middle of its shadow (40 cm wide there).
  const Vector centre = occluder_->GetMg().off;
  const Vector behind = info_.matrix.off + (centre - info_.matrix.off) * 2.0;
  const auto lux = [&] {
    return common_drave::SumBeamLux(state_.beams, LumaToLibraryMetres({behind.x, behind.y, behind.z}));
  };
  EXPECT_EQ(lux(), 0.0);
  // Two metres up, out of the beam: the next update lights the point.
  Matrix m = occluder_->GetMg();
  m.off = m.off + Unit(info_.matrix.v2) * 200.0;
  occluder_->SetMg(m);
  Update();
  EXPECT_GT(lux(), 0.0);
}

// The overlay's cells and the render's pixels measure the same light: at 100 points of the
// receivers, the illuminance the video post gives the pixel (read back through a grey ramp)
// and the cell's, interpolated between its corners, differ by no more than a cell may vary
// without splitting (6 % of its brightest corner), shadows included.
TEST_F(LumaOverlayTest, CellsAgreeWithTheRenderedLumaMap) {
  // Wide enough that no point of the scene (the occluder's face is four times as bright as
  // the screen) reaches the top of the ramp.
  const double maxLux = 6 * ReferenceLux({projector_}, ImageCentre(projector_));
  UseGreyRamp();
  SetSetting(kLumaAutoRange, false);
  SetSetting(kLumaMaxLux, maxLux);
  SetSetting(kLumaShowUnlit, true);
  SetSetting(kLumaEdgeRefinement, Int32(4));
  Update();
  ASSERT_FALSE(state_.cells.partial);

  ASSERT_TRUE(RegisterVideoPostPlugin(kPixelProbeId, "Pixel probe", 0, PixelProbe::Alloc, "", 0, 600));
  doc_->InsertVideoPostLast(BaseList2D::Alloc(kPixelProbeId));
  BaseObject* camera = BaseObject::Alloc(kObjectCamera);
  doc_->InsertObject(camera, nullptr, nullptr);
  Matrix m = info_.matrix;
  m.v1 = Unit(m.v1), m.v2 = Unit(m.v2), m.v3 = Unit(m.v3);
  m.off = m.off - m.v3 * 50.0 + m.v2 * 30.0;
  camera->SetMg(m);
  SetRenderCamera(doc_, camera);
  BaseContainer settings;
  settings.SetInt32(kRenderSettingsXResolution, 96);
  settings.SetInt32(kRenderSettingsYResolution, 64);
  BaseBitmap* bmp = BaseBitmap::Alloc();
  g_probed.clear();
  ASSERT_EQ(RenderDocument(doc_, settings, nullptr, nullptr, bmp, 3, nullptr), kRenderResultOk);
  BaseBitmap::Free(bmp);
  ASSERT_GT(g_probed.size(), 1000u);

  // Pixels on cells the map resolved (corners within 6 % of each other, or all dark).
  struct Pair {
    double pixelLux, cellLux, brightest;
  };
  std::vector<Pair> lit, shadowed, unlit;
  for (std::size_t i = 0; i < g_probed.size(); i += 3) {
    const ProbedPixel& px = g_probed[i];
    for (const LumaCell& cell : state_.cells.cells) {
      const Vector c0 = At(cell.corners[0]), e1 = At(cell.corners[1]) - c0, e3 = At(cell.corners[3]) - c0;
      const Vector n = Unit(Cross(e1, e3)), d = px.point - c0;
      const double s = Dot(d, e1) / Dot(e1, e1), t = Dot(d, e3) / Dot(e3, e3);
      if (std::fabs(Dot(d, n)) > 3 || s < 0 || s > 1 || t < 0 || t > 1) continue;
      double lo = 1e300, hi = 0;
      for (const LumaSample& k : cell.corners) lo = std::min(lo, k.lux), hi = std::max(hi, k.lux);
      if (hi > 0 && (lo <= 0 || hi - lo > 0.06 * hi)) break;
      const double cellLux = (1 - t) * ((1 - s) * cell.corners[0].lux + s * cell.corners[1].lux) +
                             t * ((1 - s) * cell.corners[3].lux + s * cell.corners[2].lux);
      const Pair pair{double(px.r) * maxLux, cellLux, hi};
      if (hi > 0)
        lit.push_back(pair);
      else if (IlluminanceAtPointCm(info_, px.point, nullptr, nullptr))
        shadowed.push_back(pair);  // inside the image, behind the occluder
      else
        unlit.push_back(pair);
      break;
    }
  }
  // 80 lit points, 10 in the shadow and 10 beside the image, each set spread evenly.
  std::vector<Pair> points;
  for (const auto& [set, count] : {std::pair{&lit, 80u}, {&shadowed, 10u}, {&unlit, 10u}}) {
    ASSERT_GE(set->size(), count);
    for (std::size_t k = 0; k < count; ++k) points.push_back((*set)[k * set->size() / count]);
  }
  ASSERT_EQ(points.size(), 100u);
  for (std::size_t k = 0; k < points.size(); ++k)
    EXPECT_NEAR(points[k].pixelLux, points[k].cellLux, 0.06 * points[k].brightest + 1e-6 * maxLux) << k;
}

// A render stopped midway, with its own scene and depth maps, leaves the overlay as it was.
TEST_F(LumaOverlayTest, StoppedRenderLeavesTheOverlayAlone) {
  Update();
  const std::vector<LumaCell> cells = state_.cells.cells;
  const uint64_t hash = state_.sceneHash;
  BaseObject* camera = BaseObject::Alloc(kObjectCamera);
  doc_->InsertObject(camera, nullptr, nullptr);
  camera->SetMg(info_.matrix);
  SetRenderCamera(doc_, camera);
  BaseContainer settings;
  settings.SetInt32(kRenderSettingsXResolution, 64);
  settings.SetInt32(kRenderSettingsYResolution, 36);
  BaseBitmap* bmp = BaseBitmap::Alloc();
  StopAfter whole(1 << 30);  // counts the questions of a whole render
  ASSERT_EQ(RenderDocument(doc_, settings, nullptr, nullptr, bmp, 3, &whole), kRenderResultOk);
  ASSERT_GT(whole.asked_, 2);
  // The render asks once before it builds its scene, then after the first tile, which the
  // calling thread always renders itself before any worker starts: a break given at the
  // second question stops every render there, after its maps and one tile, however the
  // workers are scheduled.
  StopAfter thread(2);
  EXPECT_EQ(RenderDocument(doc_, settings, nullptr, nullptr, bmp, 3, &thread), kRenderResultUserBreak);
  EXPECT_EQ(thread.asked_, 2);
  BaseBitmap::Free(bmp);
  Update();
  EXPECT_EQ(state_.rebuildCount, 1);
  EXPECT_EQ(state_.sceneHash, hash);
  ASSERT_EQ(state_.cells.cells.size(), cells.size());
  EXPECT_EQ(state_.cells.cells.back().corners[2].lux, cells.back().corners[2].lux);
}

// Failing host allocations (the parallel loop cannot be set up) give the same whole map,
// measured in turn on the calling thread.
TEST_F(LumaOverlayTest, FailingAllocationsStillGiveTheWholeMap) {
  Update();
  const std::size_t cells = state_.cells.cells.size();
  const double peak = state_.rangeHigh;
  ResetLumaOverlay(state_);
  cinema::testing::Failures f;
  f.all_allocations = true;
  cinema::testing::SetFailures(f);
  Update();
  cinema::testing::SetFailures({});
  EXPECT_EQ(state_.cells.cells.size(), cells);
  EXPECT_DOUBLE_EQ(state_.rangeHigh, peak);
  EXPECT_FALSE(state_.cells.partial);
}

// A projector whose frame has no inverse lights nothing and is left out of the beams.
TEST_F(LumaOverlayTest, ProjectorWithSingularFrameIsLeftOut) {
  BaseObject* flat = AddProjector("Flat", {0, 40, 0});
  BaseObject* parent = BaseObject::Alloc(kObjectNull);
  doc_->InsertObject(parent, nullptr, nullptr);
  Matrix m;
  m.v1 = m.v2 = m.v3 = {0, 0, 0};  // scaled to nothing
  parent->SetMg(m);
  flat->Remove();
  flat->InsertUnder(parent);
  Evaluate();
  ASSERT_EQ(Light(flat).matrix.v3, (Vector{0, 0, 0}));
  Update();
  EXPECT_EQ(state_.beamCount, 1);
  ASSERT_EQ(state_.projectorObjects.size(), 1u);
  EXPECT_EQ(state_.projectorObjects[0], projector_);
  EXPECT_FALSE(state_.cells.cells.empty());
}

// Opacity 0 builds the map and may draw the legend but no cell; other opacities set the
// view's transparency from 0 (opaque) down to -255.
TEST_F(LumaOverlayTest, OpacitySetsTheTransparencyAndZeroDrawsNoCell) {
  const struct {
    double opacity;
    Int32 transparency;
    std::size_t polygons;  // besides the legend's 32
  } cases[] = {{1.0, 0, 1}, {0.5, -127, 1}, {0.001, -254, 1}, {0.0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opacity);
    SetSetting(kLumaOpacity, c.opacity);
    const std::vector<DrawOp> ops = HookOps(bd_);
    const LumaOverlayState& s = Hook()->LumaOverlay();
    EXPECT_FALSE(s.cells.cells.empty());
    EXPECT_EQ(OpsOf<PolygonOp>(ops).size(), 32 + c.polygons * s.cells.cells.size());
    EXPECT_EQ(IsLumaMapOverlayShown(doc_, bd_), c.opacity > 0);
    if (c.polygons) { EXPECT_EQ(OpsOf<TransparencyOp>(ops).front().value, c.transparency); }
  }
}

// While the map is shown the projector draws no screen fill and no cone fill; with opacity 0 or
// the view's switch off they come back.
TEST_F(LumaOverlayTest, ShownMapHidesTheProjectorsFills) {
  doc_->SetActiveObject(projector_);  // an unselected projector draws nothing
  const auto textures = [&](double opacity) {
    SetSetting(kLumaOpacity, opacity);
    return OpsOf<TextureOp>(DrawView(doc_, bd_).PassOps(projector_->GetGUID(), kDrawPassObject)).size();
  };
  const std::size_t shown = textures(0.8), transparent = textures(0.0);
  bd_->SetParameter(DescID(1072), GeData(false));
  const std::size_t switched_off = textures(0.8);
  EXPECT_GT(transparent, shown);
  EXPECT_EQ(switched_off, transparent);
}

// The range and the legend's labels: fixed range, a range turned round, auto range on a
// dark map and on a lit one.
TEST_F(LumaOverlayTest, RangeFollowsTheSettings) {
  const struct {
    const char* name;
    bool autoRange, dark;
    double minLux, maxLux, low, high;  // high < 0: the brightest corner
  } cases[] = {
      {"fixed", false, false, 100, 400, 100, 400},
      {"turned round", false, false, 500, 400, 500, 501},
      {"auto, dark", true, true, 20, 300, 20, 300},
      {"auto, lit", true, false, 20, 300, 20, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetSetting(kLumaAutoRange, c.autoRange);
    SetSetting(kLumaMinLux, c.minLux);
    SetSetting(kLumaMaxLux, c.maxLux);
    SetSetting(kLumaShowUnlit, c.dark);
    projector_->GetDataInstance()->SetFloat(kProjCustomLumens, c.dark ? 0.0 : kLumens);
    projector_->SetDirty(kDirtyData);
    Evaluate();
    const std::vector<DrawOp> ops = HookOps(bd_);
    const LumaOverlayState& s = Hook()->LumaOverlay();
    ASSERT_FALSE(s.cells.cells.empty());
    EXPECT_DOUBLE_EQ(s.rangeLow, c.low);
    EXPECT_DOUBLE_EQ(s.rangeHigh, c.high < 0 ? PeakCornerLux(s) : c.high);
    const std::vector<std::string> texts = Texts(ops);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], FormatLux(s.rangeHigh));
    EXPECT_EQ(texts[1], FormatLux(s.rangeLow));
  }
}

// Show legend off: no legend, and the hit test answers 0 everywhere.
TEST_F(LumaOverlayTest, LegendOffDrawsNoLegendAndHitsNothing) {
  Update();
  const OverlayPanelLayout l = LayoutLumaLegend(bd_, LumaLegendPlacement());
  const Int32 cx = Int32(l.x + l.width / 2), cy = Int32(l.y + l.height / 2);
  EXPECT_EQ(HitTestLumaLegend(state_, bd_, cx, cy), 1);
  SetSetting(kLumaShowLegend, false);
  const std::vector<DrawOp> ops = HookOps(bd_);
  EXPECT_TRUE(Texts(ops).empty());
  EXPECT_EQ(OpsOf<PolygonOp>(ops).size(), Hook()->LumaOverlay().cells.cells.size());
  EXPECT_FALSE(Hook()->LumaOverlay().legendShown);
  EXPECT_EQ(HitTestLumaLegend(Hook()->LumaOverlay(), bd_, cx, cy), 0);
  EXPECT_EQ(HitTestLumaLegend(state_, nullptr, cx, cy), 0);
}

// Budgets that make the map coarser mark it partial: the title says so and the console line
// comes once for the state's life, resets included.
TEST_F(LumaOverlayTest, CoarserMapIsTitledPartialAndToldOnce) {
  // 8 x 8 quads over the image, each of 64 x 64 cells at the smallest cell size: more grid
  // points than one build takes.
  constexpr Int32 kSide = 8;
  PolygonObject* grid = PolygonObject::Alloc((kSide + 1) * (kSide + 1), kSide * kSide);
  const Vector c = ImageCentre(projector_) - Unit(info_.matrix.v3) * 20.0, u = Unit(info_.matrix.v1),
               v = Unit(info_.matrix.v2);
  for (Int32 r = 0; r <= kSide; ++r)
    for (Int32 k = 0; k <= kSide; ++k)
      grid->GetPointW()[r * (kSide + 1) + k] = c + u * (20.0 * k - 80) + v * (20.0 * r - 80);
  for (Int32 r = 0; r < kSide; ++r)
    for (Int32 k = 0; k < kSide; ++k) {
      const Int32 a = r * (kSide + 1) + k;
      grid->GetPolygonW()[r * kSide + k] = {a, a + 1, a + kSide + 2, a + kSide + 1};
    }
  doc_->InsertObject(grid, nullptr, nullptr);
  SetSetting(kLumaCellSize, 0.2);
  cinema::testing::ConsoleCapture console;
  const std::vector<DrawOp> ops = HookOps(bd_);
  const LumaOverlayState& s = Hook()->LumaOverlay();
  EXPECT_TRUE(s.cells.partial);
  EXPECT_LE(int64_t(s.cells.cells.size()), kLumaCellBudget);
  EXPECT_EQ(Texts(ops).back(), "Luma Map (partial)");
  bd_->SetParameter(DescID(1072), GeData(false));
  DrawView(doc_, bd_);
  bd_->SetParameter(DescID(1072), GeData(true));
  DrawView(doc_, bd_);
  EXPECT_EQ(Hook()->LumaOverlay().rebuildCount, 2);
  int notices = 0;
  for (const std::string& line : console.Texts()) notices += line.rfind("[LumaMap] ", 0) == 0;
  EXPECT_EQ(notices, 1);
}

// Another document resets the state before it is served.
TEST_F(LumaOverlayTest, AnotherDocumentStartsAfresh) {
  Update();
  BaseDocument* other = BaseDocument::Alloc();
  InsertBaseDocument(other);
  BaseDraw* view = other->GetActiveBaseDraw();
  view->SetParameter(DescID(1072), GeData(true));
  other->InsertVideoPostLast(BaseList2D::Alloc(kLumaMapVideoPostId));
  UpdateLumaMapOverlay(state_, other, view);
  EXPECT_EQ(state_.document, other);
  EXPECT_TRUE(state_.cells.cells.empty());
  EXPECT_TRUE(state_.scene.geometryCache.empty());
  EXPECT_EQ(state_.rebuildCount, 2);
}

TEST(LumaLegendLayout, FollowsTheViewAndThePlacement) {
  const struct {
    const char* name;
    Int32 width, height;
    OverlayPanelPlacement placement;
    double x, y, w, h;
  } cases[] = {
      {"size 1, top left", 800, 600, {0, 0, 1}, 18, 12, 112, 192},
      {"size 1, bottom right", 800, 600, {1, 1, 1}, 799 - 18 - 112, 599 - 20 - 192, 112, 192},
      {"size 4", 800, 600, {0, 0, 4}, 18, 12, 126, 640 + 32},
      {"narrow view", 100, 600, {1, 0.5, 1}, 18, 12 + 0.5 * (599 - 20 - 192 - 12), 112, 192},
      {"low view", 800, 100, {0, 1, 1}, 18, 12, 112, 60 + 32},
  };
  cinema::testing::ResetHost();
  BaseDocument* doc = BaseDocument::Alloc();
  BaseDraw* bd = doc->GetActiveBaseDraw();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bd->SetFrame(c.width, c.height);
    const OverlayPanelLayout l = LayoutLumaLegend(bd, c.placement);
    EXPECT_TRUE(l.valid);
    EXPECT_DOUBLE_EQ(l.x, c.x);
    EXPECT_DOUBLE_EQ(l.y, c.y);
    EXPECT_DOUBLE_EQ(l.width, c.w);
    EXPECT_DOUBLE_EQ(l.height, c.h);
  }
  EXPECT_FALSE(LayoutLumaLegend(nullptr, {}).valid);
  BaseDocument::Free(doc);
  cinema::testing::ResetHost();
}

TEST(LumaLegendHitTest, GripFirstThenBoxWithinTheirEdges) {
  cinema::testing::ResetHost();
  SetProjectorPrefs1070To1072(0, 0, 1);  // box at (18, 12), 112 x 192
  BaseDocument* doc = BaseDocument::Alloc();
  BaseDraw* bd = doc->GetActiveBaseDraw();
  bd->SetFrame(800, 600);
  LumaOverlayState state;
  state.legendShown = true;
  const Int32 right = 18 + 112, bottom = 12 + 192;
  const struct {
    Int32 x, y, hit;
  } cases[] = {{right + 2, bottom + 2, 2}, {right + 3, bottom + 3, 0}, {right - 10, bottom - 10, 2},
               {right - 11, bottom - 11, 1}, {18, 12, 1}, {17, 12, 0}, {right, 12, 1}, {60, bottom + 1, 0}};
  for (const auto& c : cases) EXPECT_EQ(HitTestLumaLegend(state, bd, c.x, c.y), c.hit) << c.x << " " << c.y;
  BaseDocument::Free(doc);
  cinema::testing::ResetHost();
}

TEST(LumaOverlayColour, LinearColourRaisesEachChannel) {
  LumaOverlayState state;
  const common_drave::Colour c{0.5, 0.0, -0.2};
  EXPECT_EQ(ToViewColour(state, c), c);
  state.linearColour = true;
  const common_drave::Colour v = ToViewColour(state, c);
  EXPECT_DOUBLE_EQ(v.r, std::pow(0.5, 2.2));
  EXPECT_EQ(v.g, 0.0);
  EXPECT_EQ(v.b, 0.0);
}

TEST(LumaOverlayLabels, UnitAndDecimalsByMagnitude) {
  const struct {
    double lux;
    const char* text;
  } cases[] = {{12345, "12.3 klux"}, {150, "150 lux"}, {99.96, "100.0 lux"}, {0, "0.0 lux"}};
  for (const auto& c : cases) {
    EXPECT_EQ(FormatLuxLabel(c.lux).GetUtf8(), c.text);
    EXPECT_EQ(FormatLux(c.lux), c.text);
  }
}

// The statistics line: the keys in order, each with a number.
TEST(LumaOverlayStats, LineHoldsEveryCounterAsANumber) {
  LumaOverlayState s;
  s.rebuildCount = 3, s.beamCount = 16, s.mapsRebuiltCount = 2, s.receiverCount = 4, s.tileCount = 500;
  s.measuredCount = 12, s.sampleCount = 9000, s.cellCount = 160000;
  s.gatherMs = 1.25, s.mapsMs = 2.5, s.sampleMs = 17.0625, s.drawMs = 0.5;
  EXPECT_EQ(FormatLumaStatsLine(s, 0.75),
            "rebuilds=3 beams=16 maps_rebuilt=2 receivers=4 tasks=500 measured=12 samples=9000 cells=160000 "
            "gather_ms=1.250 walk_ms=0.750 maps_ms=2.500 sample_ms=17.062 draw_ms=0.500");
}

class LumaStatsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "luma-stats-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string dir_;
};

// Lines are appended whole; a missing folder is not made; a symbolic link is not followed.
TEST_F(LumaStatsFileTest, AppendsOnlyToTheNamedFile) {
  const std::string file = dir_ + "/stats.txt";
  EXPECT_TRUE(AppendLumaStatsLine(file, "rebuilds=1"));
  EXPECT_TRUE(AppendLumaStatsLine(file, "rebuilds=2"));
  EXPECT_EQ(Read(file), "rebuilds=1\nrebuilds=2\n");

  EXPECT_FALSE(AppendLumaStatsLine(dir_ + "/missing/stats.txt", "rebuilds=1"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/missing"));
  EXPECT_FALSE(AppendLumaStatsLine(dir_, "rebuilds=1"));  // a folder
  EXPECT_FALSE(AppendLumaStatsLine("", "rebuilds=1"));

  const std::string target = dir_ + "/elsewhere.txt", link = dir_ + "/link.txt";
  { std::ofstream(target) << "kept\n"; }
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  EXPECT_FALSE(AppendLumaStatsLine(link, "rebuilds=1"));
  EXPECT_EQ(Read(target), "kept\n");
}

// The program, as a user runs it with the variable set, appends one line per drawing of the
// view with the overlay on, and none with it off.
TEST_F(LumaStatsFileTest, HeadlessHostAppendsOneLinePerDrawing) {
  const std::string file = dir_ + "/stats.txt", picture = dir_ + "/view.png";
  const auto run = [&](const char* overlay) {
    const std::string command = std::string("TALVO_LUMA_STATS_FILE='") + file + "' '" + HEADLESS_HOST_PROGRAM +
                                "' --plugins '" + TALVO_PLUGIN_DIR + "' --video-post 1069770 --view-param 1072=" +
                                overlay + " --view Camera '" + picture + "' --size 320x180 '" +
                                TALVO_SAMPLE_SCENE + "' >/dev/null 2>&1";
    return std::system(command.c_str());
  };
  ASSERT_EQ(run("0"), 0);
  EXPECT_FALSE(std::filesystem::exists(file));
  ASSERT_EQ(run("1"), 0);
  ASSERT_EQ(run("1"), 0);
  std::istringstream lines(Read(file));
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    std::istringstream fields(line);
    std::string field;
    int keys = 0;
    while (fields >> field) {
      const std::size_t eq = field.find('=');
      ASSERT_NE(eq, std::string::npos) << field;
      char* end = nullptr;
      std::strtod(field.c_str() + eq + 1, &end);
      EXPECT_EQ(*end, '\0') << field;
      ++keys;
    }
    EXPECT_EQ(keys, 13);
    EXPECT_EQ(line.rfind("rebuilds=1 beams=2 ", 0), 0u) << line;
  }
  EXPECT_EQ(count, 2);
}

}  // namespace
