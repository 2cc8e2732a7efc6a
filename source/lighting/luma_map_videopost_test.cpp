/*
 * Checks the luma map's measuring, painting and settings. The fixture lights a screen with one
 * projector and can build a small frame in memory; the painting tests run Execute on it directly
 * and compare pixels with colours worked out from ReferenceLux and the sampled gradient. MakeFrame
 * has to come before Execute, because it fills the volume, the image and vps_, and changes to vps_
 * or to fragments go between the two, because MakeFrame overwrites them. One test goes through
 * RenderDocument instead, to cover the engine check and a stop between two video posts. The last
 * test shades a single pixel without the fixture.
 */
#include "lighting/luma_map_videopost.h"

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema/plugins.h"
#include "cinema/render.h"
#include "cinema/video_post.h"
#include "cinema_testing.h"
#include "lighting/luma_scene.h"
#include "lighting/luma_shade_pixel.h"
#include "lighting/lux_scene_fixture.h"
#include "optics/light/luma_gradient.h"

using namespace cinema;
using namespace talvo;

namespace {

// Exactly representable as a float, so an unpainted pixel can be compared with == in Untouched.
constexpr float kGrey = 0.25f;
// Full weight of a RenderFragment, on a 16-bit scale; LumaPoint and LumaFragmentSample count a
// whole pixel as 256 instead.
constexpr std::uint16_t kWholePixel = 65535;

// One projector lighting a screen, its Luma Map video post and a synthetic frame: a grey
// image whose pixels see points of the screen (a row of pixels spans the image from left to
// right, pixel row y a little lower), one fragment each.
class LumaMapVideoPostTest : public LuxSceneTest {
 protected:
  // The video post type has to be registered before a node of it can be allocated, and the scene
  // is evaluated before any lux is asked for.
  void SetUp() override {
    LuxSceneTest::SetUp();
    ASSERT_TRUE(RegisterLumaMapVideoPost());
    projector_ = AddProjector("A", {0, 0, 0});
    info_ = Light(projector_);
    screen_ = AddScreen(ImageCentre(projector_), info_, 600);
    Evaluate();
    vp_ = BaseList2D::Alloc(kLumaMapVideoPostId);
    ASSERT_NE(vp_, nullptr);
    doc_->InsertVideoPostLast(vp_);
    // Points into the node's own container, so a test that writes through bc_ changes what the
    // next Execute reads.
    bc_ = vp_->GetDataInstance();
    bc_->SetBool(kLumaOcclusion, false);
    bc_->SetBool(kLumaAutoRange, false);
    // With a fixed range from 0 to twice the centre's lux, a point's gradient position is lux / (2
    // * Centre()): the centre of the image lands at 0.5, which leaves room for brighter points.
    bc_->SetFloat(kLumaMaxLux, 2 * Centre());
  }

  double Centre() { return ReferenceLux({projector_}, ImageCentre(projector_)); }

  // The screen point that pixel (x, y) of a w x h frame sees: across 1.4 image widths.
  Vector PointOf(Int32 x, Int32 y, Int32 w, Int32 h) {
    // v1 and v2 are brought to unit length, so the offsets below are in host centimetres whatever
    // the scale of the matrix.
    const Vector u = info_.matrix.v1 * (1.0 / Length(info_.matrix.v1));
    const Vector v = info_.matrix.v2 * (1.0 / Length(info_.matrix.v2));
    // Samples pixel centres over 280 x 80 cm. In a 40 pixel row, x = 0 lies at 280 * (0.5 / 40 -
    // 0.5) = -136.5 cm, outside the 200 cm wide image, while x = 20 lies at +3.5 cm. Each row
    // therefore has lit pixels in the middle and dark ones at both ends. An odd width puts the
    // middle pixel exactly on the centre.
    return ImageCentre(projector_) + u * (280.0 * ((x + 0.5) / w - 0.5)) + v * (80.0 * ((y + 0.5) / h - 0.5));
  }

  void MakeFrame(Int32 w, Int32 h, int fragments = 1) {
    ASSERT_TRUE(volume_.ResetInternal(w, h));
    ASSERT_TRUE(render_.ImageInternal().InitInternal(w, h, 4));
    // Sized once before the loop, because the fragment lists point into it and growing it later
    // would leave those links dangling. Each pixel has a run of `fragments` entries whose first
    // stays unused, as the head fragment lives in the volume: with 4 fragments and w = 40, pixel
    // (2, 1) uses entries 169 to 171.
    extra_.assign(std::size_t(w) * h * fragments, {});
    std::vector<float> row(std::size_t(w) * 4, kGrey);
    for (Int32 y = 0; y < h; ++y) {
      render_.ImageInternal().SetLine(0, y, w, row.data());
      for (Int32 x = 0; x < w; ++x) {
        RenderFragment* f = volume_.SlotInternal(x, y);
        f->p = PointOf(x, y, w, h);
        f->op = screen_;
        // The division rounds down: four shares of 16383 add up to 65532, slightly less than a
        // whole pixel.
        f->weight = std::uint16_t(kWholePixel / fragments);
        for (int k = 1; k < fragments; ++k) {  // the same point, sharing the pixel
          RenderFragment& e = extra_[(std::size_t(y) * w + x) * fragments + k];
          e = *f;
          // Inserted right behind the head, so three extra fragments end up in the order head, 3,
          // 2, 1.
          e.next = f->next;
          f->next = &e;
        }
      }
    }
    // Clears whatever an earlier run left in the struct, such as a stop thread, an error flag or a
    // missing volume.
    vps_ = {};
    vps_.vp = kVideoPostCallRender;
    vps_.render = &render_;
    vps_.vd = &volume_;
    vps_.doc = doc_;
  }

  std::array<float, 3> Pixel(Int32 x, Int32 y) {
    std::vector<float> row(std::size_t(render_.ImageInternal().GetBw()) * 4);
    EXPECT_TRUE(render_.ImageInternal().GetLine(0, y, render_.ImageInternal().GetBw(), row.data()));
    return {row[std::size_t(x) * 4], row[std::size_t(x) * 4 + 1], row[std::size_t(x) * 4 + 2]};
  }
  // Exact comparison on purpose: a pixel that is not painted must not change by even a rounding
  // step.
  bool Untouched(Int32 x, Int32 y) { return Pixel(x, y) == std::array<float, 3>{kGrey, kGrey, kGrey}; }

  // Bypasses the renderer, so RenderEngineCheck plays no part in tests that use this.
  Int32 Execute() { return vp_->GetNodeData<LumaMapVideoPost>()->Execute(vp_, &vps_); }

  BaseObject* projector_ = nullptr;
  ProjectorLightInfo info_;
  PolygonObject* screen_ = nullptr;
  BaseList2D* vp_ = nullptr;
  BaseContainer* bc_ = nullptr;
  VolumeData volume_;
  Render render_;
  // Owns the fragments after the first of each pixel; must outlive each Execute on the frame.
  std::vector<RenderFragment> extra_;
  VideoPostStruct vps_;
};

TEST_F(LumaMapVideoPostTest, PointLuxIsTheLibrarysIlluminance) {
  common_drave::LumaBeamSet beams;
  std::vector<BaseObject*> projectors;
  CollectLumaBeams(doc_->GetFirstObject(), beams, projectors);
  std::vector<LumaPoint> points;
  std::vector<double> reference;
  for (Int32 i = 0; i < 700; ++i) {  // several tasks of 256 points, the last one short
    const Vector p = PointOf(i % 70, i / 70, 70, 10);
    // Host centimetres with Y up become library metres with Z up, hence the swapped y and z. Every
    // 13th point has weight 0 and must report 0 lux even where the projector reaches it.
    points.push_back({p.x / 100, p.z / 100, p.y / 100, i % 13 == 0 ? 0.0f : 1.0f, i});
    reference.push_back(i % 13 == 0 ? 0.0 : ReferenceLux({projector_}, p));
  }
  std::vector<double> lux;
  ASSERT_TRUE(ComputePointLux(points, beams, nullptr, lux));
  ASSERT_EQ(lux.size(), points.size());
  int lit = 0, dark = 0;
  for (std::size_t i = 0; i < lux.size(); ++i) {
    EXPECT_NEAR(lux[i], reference[i], 1e-9 * Centre()) << i;
    // Points without weight are left out of the dark count, since their zero says nothing about
    // the beam.
    lit += lux[i] > 0, dark += lux[i] == 0 && points[i].weight > 0;
  }
  // The two counts guard against a scene that is wholly lit or wholly dark, where the comparison
  // above would prove little.
  EXPECT_GT(lit, 300);
  EXPECT_GT(dark, 50);  // outside the image
  // Stops at the first question, so the measurement has to report false.
  StopAfter stop(1);
  VideoPostStruct stopping;
  stopping.thread = &stop;
  EXPECT_FALSE(ComputePointLux(points, beams, &stopping, lux));
}

TEST_F(LumaMapVideoPostTest, PixelsTakeTheGradientColourOfTheirLux) {
  LumaMapSettings settings;
  ASSERT_TRUE(ReadLumaMapSettings(vp_, doc_, settings));
  const double span = 2 * Centre();
  for (int fragments : {1, 4}) {  // shares of one pixel blend to the same colour
    MakeFrame(40, 6, fragments);
    ASSERT_EQ(Execute(), 0);
    int lit = 0;
    for (Int32 y = 0; y < 6; ++y) {
      for (Int32 x = 0; x < 40; ++x) {
        const double lux = ReferenceLux({projector_}, PointOf(x, y, 40, 6));
        if (lux <= 0) {
          EXPECT_TRUE(Untouched(x, y)) << x << " " << y;
          continue;
        }
        ++lit;
        const common_drave::Colour c = SampleLumaSettingsColour(settings, lux / span);
        const std::array<float, 3> p = Pixel(x, y);  // opacity 1: the gradient alone
        // The tolerance leaves room for the rounded-down weights: four shares miss about 3 /
        // 65535, or 5e-5, of the pixel.
        EXPECT_NEAR(p[0], c.r, 2e-4) << fragments << ": " << x << " " << y;
        EXPECT_NEAR(p[1], c.g, 2e-4);
        EXPECT_NEAR(p[2], c.b, 2e-4);
      }
    }
    EXPECT_GT(lit, 100);
  }
}

// Pixels with none to three fragments over two bands: each pixel blends its own points only.
TEST_F(LumaMapVideoPostTest, UnevenFragmentCountsStayWithTheirPixels) {
  LumaMapSettings settings;
  ASSERT_TRUE(ReadLumaMapSettings(vp_, doc_, settings));
  // Twenty rows make a band of 16 and one of 4, so pixel indices restart within the frame.
  constexpr Int32 kW = 40, kH = 20;
  MakeFrame(kW, kH, 3);
  // Gives 0, 1, 2, 3 along row 0 and 2, 3, 0, 1 along row 1, so neighbours differ in both
  // directions and a sample credited to the wrong pixel shows up.
  const auto count_of = [](Int32 x, Int32 y) { return (x + 2 * y) % 4; };
  for (Int32 y = 0; y < kH; ++y) {
    for (Int32 x = 0; x < kW; ++x) {
      RenderFragment* f = volume_.SlotInternal(x, y);
      const int n = count_of(x, y);
      // Without an object in its head fragment the pixel counts as empty, although two fragments
      // are still linked behind it.
      if (n == 0) f->op = nullptr;
      // Cuts the list of three after n fragments and shares the pixel's weight among them: n = 2
      // gives 32767 each. The step after the last fragment may make f null, but the loop ends
      // before using it.
      for (int k = 1; k <= n; ++k, f = const_cast<RenderFragment*>(f->next)) {
        f->weight = std::uint16_t(kWholePixel / n);
        if (k == n) f->next = nullptr;
      }
    }
  }
  ASSERT_EQ(Execute(), 0);
  int lit = 0;
  for (Int32 y = 0; y < kH; ++y) {
    for (Int32 x = 0; x < kW; ++x) {
      const double lux = ReferenceLux({projector_}, PointOf(x, y, kW, kH));
      if (count_of(x, y) == 0 || lux <= 0) {
        EXPECT_TRUE(Untouched(x, y)) << x << " " << y;
        continue;
      }
      ++lit;
      const common_drave::Colour c = SampleLumaSettingsColour(settings, lux / (2 * Centre()));
      const std::array<float, 3> p = Pixel(x, y);
      EXPECT_NEAR(p[0], c.r, 2e-4) << x << " " << y;
      EXPECT_NEAR(p[1], c.g, 2e-4) << x << " " << y;
      EXPECT_NEAR(p[2], c.b, 2e-4) << x << " " << y;
    }
  }
  EXPECT_GT(lit, 300);
}

TEST_F(LumaMapVideoPostTest, AutoRangeFollowsTheBrightestPoint) {
  bc_->SetBool(kLumaAutoRange, true);
  // With 41 x 9 pixels the image centre falls on pixel (20, 4), which the sparse pass visits
  // because both indices are multiples of 4.
  MakeFrame(41, 9);
  ASSERT_EQ(Execute(), 0);
  // The sparse pass sees every 4th pixel of every 4th row; its brightest gets the top colour.
  double peak = 0;
  Int32 px = 0, py = 0;
  for (Int32 y = 0; y < 9; y += 4)
    for (Int32 x = 0; x < 41; x += 4)
      if (const double lux = ReferenceLux({projector_}, PointOf(x, y, 41, 9)); lux > peak) peak = lux, px = x, py = y;
  ASSERT_GT(peak, 0);
  LumaMapSettings settings;
  ASSERT_TRUE(ReadLumaMapSettings(vp_, doc_, settings));
  const common_drave::Colour top = SampleLumaSettingsColour(settings, 1.0);
  // The peak point defines the top of the range, so its position is 1 and the tolerance can be
  // tight.
  EXPECT_NEAR(Pixel(px, py)[0], top.r, 1e-5);
  EXPECT_NEAR(Pixel(px, py)[2], top.b, 1e-5);
}

TEST_F(LumaMapVideoPostTest, OccludersDarkenTheirShadow) {
  bc_->SetBool(kLumaOcclusion, true);
  AddBox(info_.matrix.off + info_.matrix.v3 * (info_.screen_distance / 2), 30);  // halfway, on the axis
  Evaluate();
  // The odd size puts pixel (20, 20) on the axis; pixel (10, 20) lies about 68 cm beside it.
  MakeFrame(41, 41);
  ASSERT_EQ(Execute(), 0);
  EXPECT_TRUE(Untouched(20, 20));   // the centre lies in the box's shadow
  EXPECT_FALSE(Untouched(10, 20));  // beside it the light comes through
}

TEST_F(LumaMapVideoPostTest, CallsThatPaintNothing) {
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  // Each case must return 0 rather than an error, and leave the image alone.
  const Case cases[] = {
      {"open call", [this] { vps_.open = true; }},
      {"other call", [this] { vps_.vp = 3; }},
      {"render error", [this] { vps_.error = true; }},
      {"no volume", [this] { vps_.vd = nullptr; }},
      {"no document", [this] { vps_.doc = nullptr; }},
      {"switched off", [this] { vp_->SetBit(kBitVideoPostOff); }},
      {"no gradient", [this] { bc_->SetFloat(kLumaColours, 1.0); }},
      {"no projector", [this] { projector_->SetDeformMode(false); }},
      {"empty region", [this] { volume_.x2 = volume_.x1 - 1; }},
  };
  // A copy taken before the "no gradient" case overwrites the entry with a plain number.
  const GeData gradient = *bc_->GetData(kLumaColours);
  for (const Case& c : cases) {
    // Built anew before the change, since MakeFrame resets vps_ and the volume and would wipe out
    // a change made earlier.
    MakeFrame(8, 4);
    c.change();
    EXPECT_EQ(Execute(), 0) << c.name;
    for (Int32 x = 0; x < 8; ++x) EXPECT_TRUE(Untouched(x, 2)) << c.name << " " << x;
    // These three undo the changes to the node, the projector and the container, which MakeFrame
    // does not reset.
    vp_->DelBit(kBitVideoPostOff);
    projector_->SetDeformMode(true);
    bc_->SetData(kLumaColours, gradient);
  }
}

TEST_F(LumaMapVideoPostTest, NarrowRegionOfSeventeenRowsRunsTwoBands) {
  // One row more than a band holds. A width of 1 keeps a band to at most 16 points, far below the
  // 256 of one measuring task.
  MakeFrame(1, 17);
  for (Int32 y = 0; y < 17; ++y) volume_.SlotInternal(0, y)->p = ImageCentre(projector_);
  StopAfter never(1 << 30);
  vps_.thread = &never;
  ASSERT_EQ(Execute(), 0);
  // The count is exact, so any further stop test in Execute changes it, and also shifts where
  // StopAfter(3) stops in StopMidwayKeepsTheBandsDoneAndNothingElse.
  EXPECT_EQ(never.asked_, 3);  // the start and one question per band
  for (Int32 y = 0; y < 17; ++y) EXPECT_FALSE(Untouched(0, y)) << y;
}

TEST_F(LumaMapVideoPostTest, UnlitPixelsKeepTheirColourUnlessShown) {
  MakeFrame(4, 1);
  // Moves the points 50 m up, out of the beam.
  for (Int32 x = 0; x < 4; ++x) volume_.SlotInternal(x, 0)->p = ImageCentre(projector_) + Vector{0, 5000, 0};
  ASSERT_EQ(Execute(), 0);
  EXPECT_TRUE(Untouched(0, 0));
  bc_->SetBool(kLumaShowUnlit, true);
  bc_->SetFloat(kLumaOpacity, 0.5);
  // Runs on the same frame again, which works because the first run left it grey. Position 0 of
  // the gradient is then mixed half and half with the grey.
  ASSERT_EQ(Execute(), 0);
  LumaMapSettings settings;
  ASSERT_TRUE(ReadLumaMapSettings(vp_, doc_, settings));
  const common_drave::Colour low = SampleLumaSettingsColour(settings, 0.0);
  EXPECT_NEAR(Pixel(1, 0)[0], 0.5 * kGrey + 0.5 * low.r, 1e-6);
  EXPECT_NEAR(Pixel(1, 0)[1], 0.5 * kGrey + 0.5 * low.g, 1e-6);
}

TEST_F(LumaMapVideoPostTest, StopMidwayKeepsTheBandsDoneAndNothingElse) {
  MakeFrame(10, 40);  // three bands
  StopAfter stop(3);  // the start, band 1, then band 2 asks to stop
  vps_.thread = &stop;
  // A stop is no error: the result is still 0, and the caller learns of the break from its own
  // thread.
  EXPECT_EQ(Execute(), 0);
  // Bands are rows 0 to 15, 16 to 31 and 32 to 39. Column 5 lies 14 cm from the centre line, so it
  // is lit wherever it has been painted.
  for (Int32 y = 0; y < 40; ++y) EXPECT_EQ(Untouched(5, y), y >= 16) << y;
  std::vector<std::array<float, 3>> stopped;
  for (Int32 y = 0; y < 16; ++y) stopped.push_back(Pixel(5, y));
  // Nothing of the stopped frame is kept: the next frame is painted whole, its first band as
  // the stopped one was.
  MakeFrame(10, 40);
  // Runs to the end because MakeFrame has dropped the stopping thread from vps_.
  ASSERT_EQ(Execute(), 0);
  for (Int32 y = 0; y < 40; ++y) EXPECT_FALSE(Untouched(5, y)) << y;
  for (Int32 y = 0; y < 16; ++y) EXPECT_EQ(Pixel(5, y), stopped[std::size_t(y)]) << y;
}

TEST_F(LumaMapVideoPostTest, MissingRowBufferIsOutOfMemory) {
  MakeFrame(6, 3);
  // Armed after MakeFrame, so that the failure meets Execute and not the building of the frame.
  cinema::testing::SetFailures({.allocation_countdown = 1});
  EXPECT_EQ(Execute(), kRenderResultOutOfMemory);
  // The failure settings do not belong to the fixture and have to be cleared here, or they could
  // reach later allocations.
  cinema::testing::SetFailures({});
  for (Int32 x = 0; x < 6; ++x) EXPECT_TRUE(Untouched(x, 1));
  EXPECT_EQ(Execute(), 0);  // and the next frame works
  EXPECT_FALSE(Untouched(3, 1));
}

TEST_F(LumaMapVideoPostTest, SettingsAreReadWithinTheirRanges) {
  LumaMapSettings s;
  // Never inserted into the document, so the test has to free it itself.
  BaseList2D* fresh = BaseList2D::Alloc(kLumaMapVideoPostId);
  ASSERT_TRUE(ReadLumaMapSettings(fresh, doc_, s));
  EXPECT_EQ(s.opacity, 1.0);
  EXPECT_TRUE(s.showLegend && s.autoRange && s.occlusion && !s.showUnlit);
  ASSERT_EQ(s.colours.size(), 256u);
  // The 256 colours are taken at i / 255, so the first and last sit exactly on the ends of the
  // gradient.
  const auto stops = common_drave::MakeDefaultLumaGradient();
  EXPECT_NEAR(s.colours.front().g, stops.front().g, 1e-12);
  EXPECT_NEAR(s.colours.back().b, stops.back().b, 1e-12);
  // Two defaults differ: a new node carries opacity 1.0 in its container, while a container
  // without the entry falls back to the 0.8 of LumaMapSettings.
  fresh->GetDataInstance()->RemoveData(kLumaOpacity);
  ASSERT_TRUE(ReadLumaMapSettings(fresh, doc_, s));
  EXPECT_EQ(s.opacity, 0.8);
  struct Case {
    double cell, opacity, lux;
    Int32 refinement;
    double want_cell, want_opacity, want_lux;
    Int32 want_refinement;
  };
  // Inputs come first, then the values expected back: cell size has a floor of 0.2, opacity is
  // held to 0 to 1, the minimum lux to 0 or more and edge refinement to 0 to 4. The last case lies
  // within the limits and passes unchanged.
  for (const Case& c : {Case{0.2, 1.5, -3, -3, 0.2, 1.0, 0, 0}, Case{0.1, -1, 5, 7, 0.2, 0, 5, 4},
                        Case{-5, 0.3, 0, 1, 0.2, 0.3, 0, 1}, Case{0.25, 0.5, 20, 4, 0.25, 0.5, 20, 4}}) {
    BaseContainer* bc = fresh->GetDataInstance();
    bc->SetFloat(kLumaCellSize, c.cell);
    bc->SetFloat(kLumaOpacity, c.opacity);
    bc->SetFloat(kLumaMinLux, c.lux);
    bc->SetInt32(kLumaEdgeRefinement, c.refinement);
    ASSERT_TRUE(ReadLumaMapSettings(fresh, doc_, s));
    EXPECT_EQ(s.cellSize, c.want_cell) << c.cell;
    EXPECT_EQ(s.opacity, c.want_opacity) << c.opacity;
    EXPECT_EQ(s.minLux, c.want_lux) << c.lux;
    EXPECT_EQ(s.edgeRefinement, c.want_refinement) << c.refinement;
  }
  // The maximum is edited only without the automatic range.
  const LumaMapVideoPost* data = fresh->GetNodeData<LumaMapVideoPost>();
  EXPECT_FALSE(data->GetDEnabling(fresh, DescID(kLumaMaxLux), GeData(), 0, nullptr));
  fresh->GetDataInstance()->SetBool(kLumaAutoRange, false);
  EXPECT_TRUE(data->GetDEnabling(fresh, DescID(kLumaMaxLux), GeData(), 0, nullptr));
  BaseList2D::Free(fresh);
  // The document's first Luma Map video post gives the settings; switched off, none.
  ASSERT_TRUE(FindLumaMapSettings(doc_, s));
  // The last read from the other node left autoRange true, so false shows that the settings now
  // come from vp_, where SetUp switched it off.
  EXPECT_FALSE(s.autoRange);
  vp_->SetBit(kBitVideoPostOff);
  EXPECT_FALSE(FindLumaMapSettings(doc_, s));
  const LumaMapVideoPost* own = vp_->GetNodeData<LumaMapVideoPost>();
  EXPECT_FALSE(own->RenderEngineCheck(vp_, kLumaRenderEngineRefused));
  EXPECT_TRUE(own->RenderEngineCheck(vp_, 0));
}

// A thread that asks to stop once told to; and a video post that tells the render's thread.
class StopSwitch : public BaseThread {
 public:
  bool TestBreak() override { return on; }
  bool on = false;
};
constexpr Int32 kStopperId = 1999001;
class Stopper : public VideoPostData {
 public:
  static NodeData* Alloc(GeListNode*) { return NewObjClear<Stopper>(); }
  Int32 Execute(BaseList2D*, VideoPostStruct* vps) override {
    // Requires the render to have been given a StopSwitch as its thread; with another thread type
    // or none this cast would be invalid.
    static_cast<StopSwitch*>(vps->thread)->on = true;
    return 0;
  }
};

// The centre pixel of a 64 x 36 picture.
std::array<Int32, 3> Rgb(const BaseBitmap* bmp) {
  std::array<Int32, 3> c{};
  bmp->GetPixel(32, 18, &c[0], &c[1], &c[2]);
  return c;
}

// The renderer runs the video post over its own frame.
TEST_F(LumaMapVideoPostTest, RendererPaintsTheFrameAndHonoursStop) {
  BaseObject* camera = BaseObject::Alloc(kObjectCamera);
  doc_->InsertObject(camera, nullptr, nullptr);
  Matrix m = info_.matrix;  // in front of the projector, looking at its image
  // The camera keeps the projector's axes and moves 0.3 of the way to the screen, so the picture's
  // centre looks at the lit image centre.
  m.off = m.off + m.v3 * (0.3 * info_.screen_distance);
  camera->SetMg(m);
  SetRenderCamera(doc_, camera);
  BaseContainer settings;
  settings.SetInt32(kRenderSettingsXResolution, 64);
  settings.SetInt32(kRenderSettingsYResolution, 36);
  BaseBitmap* plain = BaseBitmap::Alloc();
  BaseBitmap* painted = BaseBitmap::Alloc();
  vp_->SetBit(kBitVideoPostOff);
  // Rendered with the luma map off; this picture is the reference for the three comparisons below.
  ASSERT_EQ(RenderDocument(doc_, settings, nullptr, nullptr, plain, 3, nullptr), kRenderResultOk);
  vp_->DelBit(kBitVideoPostOff);
  ASSERT_EQ(RenderDocument(doc_, settings, nullptr, nullptr, painted, 3, nullptr), kRenderResultOk);
  EXPECT_NE(Rgb(plain), Rgb(painted));
  // A refused engine leaves the picture as rendered.
  settings.SetInt32(kRenderSettingsEngine, kLumaRenderEngineRefused);
  ASSERT_EQ(RenderDocument(doc_, settings, nullptr, nullptr, painted, 3, nullptr), kRenderResultOk);
  EXPECT_EQ(Rgb(plain), Rgb(painted));
  // Back to an accepted engine, or the refusal alone would keep the luma map out and the stop
  // would prove nothing.
  settings.SetInt32(kRenderSettingsEngine, 0);
  // A stop asked for once the frame is traced, before the luma map: the picture stays as
  // rendered and the render reports the break.
  ASSERT_TRUE(RegisterVideoPostPlugin(kStopperId, "Stopper", 0, Stopper::Alloc, "", 0, 500));
  BaseList2D* stopper = BaseList2D::Alloc(kStopperId);
  ASSERT_NE(stopper, nullptr);
  // Taken out and inserted again behind the stopper, so that the stop is requested before the luma
  // map's turn.
  vp_->Remove();
  doc_->InsertVideoPostLast(stopper);
  doc_->InsertVideoPostLast(vp_);
  StopSwitch thread;
  EXPECT_EQ(RenderDocument(doc_, settings, nullptr, nullptr, painted, 3, &thread), kRenderResultUserBreak);
  EXPECT_EQ(Rgb(plain), Rgb(painted));
  BaseBitmap::Free(plain);
  BaseBitmap::Free(painted);
}

}  // namespace

namespace {

// A fragment sample's weight counts up to a whole pixel (256); more is still one pixel.
TEST(LumaFragmentSampleTest, WeightAboveAWholePixelCountsAsOne) {
  std::array<float, 3> whole{0.25f, 0.25f, 0.25f};
  // The expected colour comes from the same lux at exactly one pixel's weight, so the test does
  // not depend on the gradient's values.
  const LumaFragmentSample one[] = {{300.0, 256.0f}};
  ASSERT_TRUE(ShadeLumaPixel(whole, one, 0.0, 1000.0, 0.75f, false, false));
  for (float weight : {512.0f, 65535.0f}) {
    std::array<float, 3> colour{0.25f, 0.25f, 0.25f};
    const LumaFragmentSample heavy[] = {{300.0, weight}};
    ASSERT_TRUE(ShadeLumaPixel(colour, heavy, 0.0, 1000.0, 0.75f, false, false));
    // Exact equality: the excess weight must be cut off before blending, not merely have little
    // effect.
    EXPECT_EQ(colour, whole) << weight;
  }
}

}  // namespace
