// The projector's viewport drawing read back as data from the view's draw list, and from the
// view's picture.
#include "projector/viewport/projector_drawing.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema/view.h"
#include "cinema/view_drawing.h"
#include "frame/frame.h"
#include "lens/lens_generator.h"
#include "openbox/openbox.h"
#include "optics/lens/throw_ratio_colour.h"
#include "optics/lens/throw_rules.h"
#include "projector/projector_generator.h"
#include "projector/projector_optics.h"
#include "projector/projector_params.h"
#include "projector/projector_prefs.h"
#include "projector/projector_services.h"
#include "projector_state_fixture.h"
#include "projector/viewport/hud_layout.h"
#include "projector/viewport/viewport_textures.h"

using namespace cinema;
using namespace talvo;

namespace {

constexpr Vector kWhite{1, 1, 1};

// The object pass of one projector, sorted by what it draws. Lines and textures are those of
// the lens frame (the pass's first object matrix); the banking gizmo in the object's matrix and
// the screen-space display are counted apart.
struct Transcript {
  std::vector<DrawOp> ops;
  std::vector<std::pair<Vector, LineOp>> lines;  // with the pen they were drawn with
  std::vector<TextureOp> textures;
  size_t elsewhere = 0;  // lines and textures outside the lens frame
  std::optional<Matrix> lens_frame;
  std::vector<LineOp> LinesIn(const Vector& pen) const {
    std::vector<LineOp> out;
    for (const auto& [p, l] : lines)
      if (p == pen) out.push_back(l);
    return out;
  }
  std::vector<LineOp> LinesNotIn(const Vector& pen) const {
    std::vector<LineOp> out;
    for (const auto& [p, l] : lines)
      if (!(p == pen)) out.push_back(l);
    return out;
  }
};

Transcript ReadPass(std::vector<DrawOp> ops) {
  Transcript t;
  Vector pen = kWhite;
  bool in_lens_frame = false;
  for (const DrawOp& op : ops) {
    if (const auto* p = std::get_if<PenOp>(&op)) pen = p->colour;
    if (const auto* m = std::get_if<MatrixOp>(&op)) {
      if (m->object && !t.lens_frame) t.lens_frame = m->matrix;
      in_lens_frame = m->space == DrawSpace::Matrix && m->object && m->matrix == *t.lens_frame;
    }
    const bool drawn = std::holds_alternative<LineOp>(op) || std::holds_alternative<TextureOp>(op);
    if (drawn && !in_lens_frame) {
      ++t.elsewhere;
      continue;
    }
    if (const auto* l = std::get_if<LineOp>(&op)) t.lines.push_back({pen, *l});
    if (const auto* x = std::get_if<TextureOp>(&op)) t.textures.push_back(*x);
  }
  t.ops = std::move(ops);
  return t;
}

bool Near(const Vector& a, const Vector& b, double eps = 1e-6) { return Length(a - b) <= eps; }

// Whether each expected point is an end of one of the lines.
bool EndsAt(const std::vector<LineOp>& lines, const std::array<Vector, 4>& points) {
  return std::all_of(points.begin(), points.end(), [&](const Vector& p) {
    return std::any_of(lines.begin(), lines.end(), [&](const LineOp& l) { return Near(l.a, p) || Near(l.b, p); });
  });
}

#if defined(TALVO_SAMPLE_DATABASE)

class ProjectorDrawingTest : public ProjectorStateTest {
 protected:
  void SetUp() override {
    ProjectorStateTest::SetUp();
    RegisterCompanionObjects();
    bd_ = doc_->GetBaseDraw(0);
    bd_->SetFrame(320, 240);
  }
  // A custom projector with the screen rectangle on, selected and built.
  BaseObject* NewCustom() {
    BaseObject* op = BaseObject::Alloc(kProjectorGeneratorId);
    doc_->InsertObject(op, nullptr, nullptr);
    op->GetDataInstance()->SetBool(kProjDrawScreen, true);
    doc_->SetActiveObject(op);
    return op;
  }
  void Build() { ASSERT_TRUE(doc_->ExecutePasses(false, true, true)); }
  Transcript Draw(BaseObject* op, Int32 pass = kDrawPassObject) {
    return ReadPass(DrawView(doc_, bd_).PassOps(op->GetGUID(), pass));
  }
  // The screen's corners where the optics put them, in the lens frame.
  static std::array<Vector, 4> ScreenCorners(const BaseContainer* bc, double distance, double aspect) {
    common_drave::ProjectionCone cone{std::max(bc->GetFloat(kProjThrowRatio), 0.001), aspect,
                                      std::max(bc->GetFloat(kProjImageWidth), 0.001), bc->GetFloat(kProjShiftH),
                                      bc->GetFloat(kProjShiftV)};
    return LensFrameCorners(common_drave::ProjectedScreenAt(cone, distance));
  }
  BaseDraw* bd_ = nullptr;
};

TEST_F(ProjectorDrawingTest, ACustomProjectorDrawsAimLineScreenConeFillsAndLensWindowsInItsLensFrame) {
  BaseObject* op = NewCustom();
  BaseContainer* bc = op->GetDataInstance();
  bc->SetFloat(kProjShiftV, 0.2);
  Build();
  const Transcript t = Draw(op);
  ASSERT_TRUE(t.lens_frame.has_value());
  const ProjectorGenerator* gen = Gen(op);
  EXPECT_EQ(*t.lens_frame, ProjectorLensFrame(op, *gen));
  const Vector target = Inverse(*t.lens_frame) * gen->Aim().target;
  const double distance = Length(target);
  // A fresh projector aims at its throw distance, 500 cm; the ratio mode keeps it, so its
  // image is 500 / 0.8 = 625 cm wide.
  EXPECT_NEAR(distance, 500, 1e-6);
  EXPECT_NEAR(bc->GetFloat(kProjImageWidth), 625, 1e-9);

  const std::vector<LineOp> white = t.LinesIn(kWhite);
  ASSERT_EQ(white.size(), 5u);  // the aim line and the screen's four edges
  EXPECT_EQ(white[0].a, Vector{});
  EXPECT_TRUE(Near(white[0].b, target));
  const std::array<Vector, 4> screen = ScreenCorners(bc, distance, 1080.0 / 1920.0);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_TRUE(Near(white[k + 1].a, screen[k])) << k;
    EXPECT_TRUE(Near(white[k + 1].b, screen[(k + 1) % 4])) << k;
  }
  // The screen 625 wide at 500: a 625 x 351.5625 rectangle raised by 0.2 widths (125),
  // looking along -Z.
  EXPECT_TRUE(Near(screen[0], {-312.5, 125 + 175.78125, -500}));
  EXPECT_TRUE(Near(screen[2], {312.5, 125 - 175.78125, -500}));

  // The cone: four edges from the lens to the image corners, in the beam colour (the projector
  // colour of a custom projector, which has no lens list).
  const Vector beam = bc->GetVector(kProjColour);
  const std::vector<LineOp> cone = t.LinesIn(beam);
  ASSERT_EQ(cone.size(), 4u);
  for (const LineOp& l : cone) EXPECT_EQ(l.a, Vector{});
  EXPECT_TRUE(EndsAt(cone, screen));  // the image at the screen's distance is the screen

  // Two dashed lens-window frames in the frame colour.
  const Vector frame_colour = beam * 0.3 + Vector{0.196, 0.196, 0.21};
  const std::vector<LineOp> dashes = t.LinesIn(frame_colour);
  EXPECT_GE(dashes.size(), 8u * 2);
  for (const LineOp& l : dashes) EXPECT_NEAR(l.a.z, -distance, 1e-6);

  // The fills: the screen's translucent quad, then the four cone faces with the fade, back to front.
  ASSERT_EQ(t.textures.size(), 5u);
  EXPECT_EQ(t.textures[0].flags, 0);
  EXPECT_EQ(t.textures[0].alpha_mode, kDrawAlphaBitmapTinted);
  EXPECT_EQ(t.textures[0].points[0], screen[0]);
  const Vector eye = Inverse(*t.lens_frame) * bd_->GetViewProjection().camera.off;
  double previous = 1e300;
  for (std::size_t i = 1; i < 5; ++i) {
    const TextureOp& f = t.textures[i];
    EXPECT_EQ(f.flags, kDrawTextureNoDepthWrite);
    EXPECT_EQ(f.points[0], f.points[1]);  // the apex twice
    EXPECT_EQ(f.colours[0], beam);
    EXPECT_NEAR(Length(f.normals[0]), 1.0, 1e-9);
    const double d = Length((f.points[0] + f.points[2] + f.points[3]) * (1.0 / 3.0) - eye);
    EXPECT_LE(d, previous);
    previous = d;
  }
  // Texture setting -1 around each textured drawing, then the matrix back to the identity.
  const auto settings = DrawList{{}, t.ops}.All<TextureSettingOp>();
  EXPECT_EQ(settings, (std::vector<TextureSettingOp>{{-1}, {0}, {-1}, {0}}));
  EXPECT_EQ(std::get<MatrixOp>(t.ops.back()), (MatrixOp{DrawSpace::Matrix, Matrix{}, 0, 0}));
}

// The switches that leave parts out, each as one case.
struct SwitchCase {
  const char* name;
  Int32 id;
  bool value;
  size_t white_lines, cone_lines, textures;
  bool dashes;
};

TEST_F(ProjectorDrawingTest, EachSwitchLeavesOutItsPart) {
  const SwitchCase cases[] = {
      {"defaults", kProjDrawScreen, true, 5, 4, 5, true},
      {"screen off", kProjDrawScreen, false, 1, 4, 4, true},
      {"aim lock: no aim line", kProjAimLock, true, 4, 4, 5, true},
      {"cone off: fill goes with it", kProjDrawCone, false, 5, 0, 1, true},
      {"lens windows off", kProjDrawLensWindow, false, 5, 4, 5, false},
      {"lamp off: no fills", kManagerLamp, false, 5, 4, 0, true},
      {"muted: no fills", kManagerMuted, true, 5, 4, 0, true},
      {"tint off: a white beam", kProjSlide, false, 9, 0, 5, true},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.name);
    BaseObject* op = NewCustom();
    Build();
    op->GetDataInstance()->SetBool(c.id, c.value);
    const Transcript t = Draw(op);
    const Vector beam = op->GetDataInstance()->GetVector(kProjColour);
    EXPECT_EQ(t.LinesIn(kWhite).size(), c.white_lines);
    EXPECT_EQ(t.LinesIn(beam).size(), c.cone_lines);
    EXPECT_EQ(t.textures.size(), c.textures);
    const size_t dashes = t.lines.size() - t.LinesIn(kWhite).size() - t.LinesIn(beam).size();
    EXPECT_EQ(dashes > 0, c.dashes);
    BaseObject::Free(op);
  }
}

TEST_F(ProjectorDrawingTest, GatesDrawNothingWhenInactiveOrUnselected) {
  struct Gate {
    const char* name;
    bool active, selected, draw_unselected;
    Int32 object_result;
  };
  const Gate gates[] = {
      {"inactive (9100 off)", false, true, true, kDrawResultSkip},
      {"unselected", true, false, false, kDrawResultSkip},
      {"unselected with 4008", true, false, true, kDrawResultSkip /* the default drawing's answer */},
      {"selected", true, true, false, kDrawResultSkip},
  };
  for (const Gate& g : gates) {
    SCOPED_TRACE(g.name);
    BaseObject* op = NewCustom();
    Build();
    BaseContainer* bc = op->GetDataInstance();
    bc->SetBool(kManagerActive, g.active);
    bc->SetBool(kProjDrawUnselected, g.draw_unselected);
    if (!g.selected) doc_->SetActiveObject(nullptr);
    const bool drawn = g.active && (g.selected || g.draw_unselected);
    EXPECT_EQ(Draw(op).lines.empty(), !drawn);
    // The handle pass works in the object's matrix and ends without one.
    const std::vector<DrawOp> handles = DrawView(doc_, bd_).PassOps(op->GetGUID(), kDrawPassHandles);
    if (drawn && g.selected) {
      ASSERT_GE(handles.size(), 2u);
      EXPECT_EQ(std::get<MatrixOp>(handles.front()), (MatrixOp{DrawSpace::Matrix, op->GetMg(), op->GetGUID(), 0}));
      EXPECT_EQ(std::get<MatrixOp>(handles.back()), (MatrixOp{DrawSpace::Matrix, Matrix{}, 0, 0}));
    } else {
      EXPECT_TRUE(handles.empty());
    }
    // Called as the host calls it: both passes answer.
    BaseDrawHelp bh(doc_, bd_);
    ProjectorGenerator* gen = Gen(op);
    EXPECT_EQ(gen->Draw(op, kDrawPassObject, bd_, &bh), g.object_result);
    EXPECT_EQ(gen->Draw(op, kDrawPassHandles, bd_, &bh), drawn ? kDrawResultOk : kDrawResultSkip);
    EXPECT_EQ(gen->Draw(op, 1, bd_, &bh), kDrawResultSkip);
    EXPECT_EQ(gen->Draw(op, kDrawPassObject, bd_, nullptr), kDrawResultSkip);
    BaseObject::Free(op);
  }
}

TEST_F(ProjectorDrawingTest, WithoutAnAimTheScreenSitsAtTheNominalDistanceAndZeroValuesDrawAsTheirFloor) {
  struct Case {
    const char* name;
    double width, ratio;
    Int32 res_w, res_h;
    double aspect;
  };
  const Case cases[] = {
      {"defaults", 500, 0.8, 1920, 1080, 1080.0 / 1920.0},
      {"zero width and ratio", 0, 0, 1920, 1080, 1080.0 / 1920.0},
      {"resolution below 1 counts as 1", 300, 1.2, 0, 1, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BaseObject* op = NewCustom();
    Build();
    BaseContainer* bc = op->GetDataInstance();
    bc->SetFloat(kProjImageWidth, c.width);
    bc->SetFloat(kProjThrowRatio, c.ratio);
    bc->SetInt32(kProjCustomMatrixW, c.res_w);
    bc->SetInt32(kProjCustomMatrixH, c.res_h);
    Gen(op)->Aim().has_target = false;
    const Transcript t = Draw(op);
    const std::vector<LineOp> white = t.LinesIn(kWhite);
    ASSERT_EQ(white.size(), 4u);  // no aim line
    const double w = std::max(c.width, 0.001), r = std::max(c.ratio, 0.001);
    const double nominal = std::max(common_drave::ScreenDistance(0, w, r, 0.001), 0.001);
    EXPECT_NEAR(nominal, std::max(w * r, 0.001), 1e-12);
    EXPECT_TRUE(EndsAt(white, ScreenCorners(bc, nominal, c.aspect)));
    EXPECT_NEAR(white[0].a.z, -nominal, 1e-12);
    BaseObject::Free(op);
  }
}

// Lens mode L keeps the distance: both frames at the screen, as wide as the window's ends
// throw there; other modes keep the width: frames as wide as the image at the ends' distances.
TEST_F(ProjectorDrawingTest, LensWindowFramesFollowTheLensModeAndAreDashedAlongTheirRectangles) {
  for (common_drave::OpticsMode mode : {common_drave::OpticsMode::L, common_drave::OpticsMode::SW}) {
    SCOPED_TRACE(static_cast<int>(mode));
    BaseObject* op = NewCustom();
    BaseContainer* bc = op->GetDataInstance();
    bc->SetFloat(kProjCustomRatioMin, 0.6);
    bc->SetFloat(kProjCustomRatioMax, 1.2);
    bc->SetFloat(kProjThrowRatio, 0.8);
    Build();
    bc->SetInt32(kProjOpticsMode, common_drave::OpticsModeParameter(mode));
    const Transcript t = Draw(op);
    const Vector beam = bc->GetVector(kProjColour);
    const std::vector<LineOp> dashes = t.LinesIn(beam * 0.3 + Vector{0.196, 0.196, 0.21});
    const double distance = Length(Inverse(*t.lens_frame) * Gen(op)->Aim().target);
    // The build keeps the new projector's distance of 500 cm: the image is 500 / 0.8 = 625 wide.
    const double width = 500 / 0.8;
    EXPECT_NEAR(bc->GetFloat(kProjImageWidth), width, 1e-9);
    double tr_min = 0, tr_max = 0;
    GetProjectorLensRange(bc, nullptr, width, &tr_min, &tr_max);
    const common_drave::ProjectionCone cone{0.8, 1080.0 / 1920.0, width, 0, 0};
    const auto frames = common_drave::LensChangeFrames(cone, tr_min, tr_max, mode == common_drave::OpticsMode::L, distance);
    if (mode == common_drave::OpticsMode::L) {
      EXPECT_NEAR(frames[0].half_width, 0.5 * distance / tr_min, 1e-9);
      EXPECT_NEAR(frames[1].half_width, 0.5 * distance / tr_max, 1e-9);
    } else {
      EXPECT_NEAR(frames[0].distance, width * tr_min, 1e-9);
      EXPECT_NEAR(frames[1].distance, width * tr_max, 1e-9);
    }
    // Every dash lies on an edge of one of the two rectangles, and each rectangle's corners
    // are reached.
    size_t on_edges = 0;
    for (const LineOp& l : dashes) {
      for (const common_drave::ProjectedRect& r : frames) {
        const auto on = [&](const Vector& p) {
          const bool in_plane = std::abs(p.z + r.distance) < 1e-6;
          const bool on_x = std::abs(std::abs(p.x) - r.half_width) < 1e-6 && std::abs(p.y) <= r.half_height + 1e-6;
          const bool on_y = std::abs(std::abs(p.y) - r.half_height) < 1e-6 && std::abs(p.x) <= r.half_width + 1e-6;
          return in_plane && (on_x || on_y);
        };
        if (on(l.a) && on(l.b)) {
          ++on_edges;
          break;
        }
      }
    }
    EXPECT_EQ(on_edges, dashes.size());
    for (const common_drave::ProjectedRect& r : frames) EXPECT_TRUE(EndsAt(dashes, LensFrameCorners(r)));
    EXPECT_GT(dashes.size(), 8u);  // broken into dashes, not eight solid edges
    BaseObject::Free(op);
  }
}

// A custom resolution beyond the description's range (1 to 32768) counts as its nearest end:
// the optics and the drawing see 1920 x 32768, whose lens windows are 32768 / 1920 = 17.07
// widths tall: a side edge of about 17.07 / (1.8 x 0.2) = 47 dashes of a fifth of the width.
TEST_F(ProjectorDrawingTest, ACustomResolutionBeyondItsRangeIsDrawnAtItsEnd) {
  BaseObject* op = NewCustom();
  BaseContainer* bc = op->GetDataInstance();
  bc->SetInt32(kProjCustomMatrixW, 1920);
  bc->SetInt32(kProjCustomMatrixH, 2147483647);
  bc->SetFloat(kProjCustomRatioMin, 0.6);
  bc->SetFloat(kProjCustomRatioMax, 1.2);
  bc->SetFloat(kProjThrowRatio, 0.8);
  Build();
  EXPECT_EQ(bc->GetInt32(kProjOpticsResolutionW), 1920);
  EXPECT_EQ(bc->GetInt32(kProjOpticsResolutionH), 32768);
  const Transcript t = Draw(op);
  const Vector beam = bc->GetVector(kProjColour);
  const std::vector<LineOp> dashes = t.LinesIn(beam * 0.3 + Vector{0.196, 0.196, 0.21});
  // Two rectangles: two edges of 2 or 3 dashes and two of int(17.07 / 0.36 + 0.5) = 47 each.
  EXPECT_GE(dashes.size(), 2u * (2 * 2 + 2 * 47));
  EXPECT_LE(dashes.size(), 2u * (2 * 3 + 2 * 47));
  bc->SetInt32(kProjCustomMatrixW, -5);
  bc->SetInt32(kProjCustomMatrixH, 0);
  op->SetDirty(kDirtyData);
  Build();
  EXPECT_EQ(bc->GetInt32(kProjOpticsResolutionW), 1);
  EXPECT_EQ(bc->GetInt32(kProjOpticsResolutionH), 1);
}

TEST_F(ProjectorDrawingTest, ARatioThatNoLensCoversDrawsTheScreenButNoConeEdgesOrLensWindows) {
  // Model 1 has lenses from 0.38 to 4; 6 is beyond all of them, 1.7 within the 1.5-2 lens (4).
  struct Case {
    double ratio;
    Int32 lens;
    bool covered;
  };
  for (const Case& c : {Case{6.0, 4, false}, Case{1.7, 4, true}, Case{1.7, 3, true}}) {
    SCOPED_TRACE(c.ratio);
    BaseObject* op = NewProjector(1, c.lens);
    BaseContainer* bc = op->GetDataInstance();
    bc->SetBool(kProjLensLock, false);
    bc->SetBool(kProjDrawScreen, true);
    doc_->SetActiveObject(op);
    Build();
    bc->SetFloat(kProjThrowRatio, c.ratio);
    bc->SetInt32(kProjLens, c.lens);
    const Transcript t = Draw(op);
    EXPECT_EQ(t.LinesIn(kWhite).size(), 5u);
    const std::vector<LineOp> others = t.LinesNotIn(kWhite);
    EXPECT_EQ(others.empty(), !c.covered);
    if (c.covered) {
      // The lens of the list gives the cone its colour: the ramp at the middle of its window.
      const double mid = c.lens == 4 ? std::sqrt(1.5 * 2.0) : std::sqrt(1.2 * 1.5);
      const common_drave::Colour ramp = common_drave::ThrowRatioSpectralColor(mid);
      const Vector lens_colour{ramp.r, ramp.g, ramp.b};
      EXPECT_EQ(t.LinesIn(lens_colour).size(), 4u);
    }
    BaseObject::Free(op);
  }
}

TEST_F(ProjectorDrawingTest, AStackedRigDrawsOneConePerUnitAndSortsAllItsFacesTogether) {
  struct Case {
    Int32 rows, columns;
    bool unit_cones;
    size_t cones;
  };
  for (const Case& c : {Case{2, 1, true, 2}, Case{3, 3, true, 9}, Case{2, 2, false, 1}}) {
    SCOPED_TRACE(::testing::Message() << c.rows << "x" << c.columns << " unit cones " << c.unit_cones);
    BaseObject* op = NewCustom();
    BaseContainer* bc = op->GetDataInstance();
    bc->SetBool(kProjStacking, true);
    bc->SetInt32(kProjStackRows, c.rows);
    bc->SetInt32(kProjStackColumns, c.columns);
    bc->SetBool(kProjStackCones, c.unit_cones);
    Build();
    const Transcript t = Draw(op);
    const Vector beam = bc->GetVector(kProjColour);
    const std::vector<LineOp> cone = t.LinesIn(beam);
    ASSERT_EQ(cone.size(), 4 * c.cones);
    // Each cone leaves its unit: the apexes are the units' places in the generated hierarchy.
    std::vector<Vector> apexes;
    for (const LineOp& l : cone)
      if (std::none_of(apexes.begin(), apexes.end(), [&](const Vector& a) { return Near(a, l.a); })) apexes.push_back(l.a);
    EXPECT_EQ(apexes.size(), c.cones);
    if (c.unit_cones) {
      const Matrix to_lens = Inverse(*t.lens_frame);
      for (BaseObject* u = op->GetCache()->GetDown(); u; u = u->GetNext()) {
        if (!u->GetDataInstance()->Contains(kProjUnitRow)) continue;
        const Vector p = to_lens * u->GetMg().off;
        EXPECT_TRUE(std::any_of(apexes.begin(), apexes.end(), [&](const Vector& a) { return Near(a, p, 1e-6); }));
      }
    } else {
      EXPECT_EQ(apexes[0], Vector{});
    }
    ASSERT_EQ(t.textures.size(), 1 + 4 * c.cones);
    const Vector eye = Inverse(*t.lens_frame) * bd_->GetViewProjection().camera.off;
    for (std::size_t i = 2; i < t.textures.size(); ++i) {
      const auto centroid = [](const TextureOp& f) { return (f.points[0] + f.points[2] + f.points[3]) * (1.0 / 3.0); };
      EXPECT_GE(Length(centroid(t.textures[i - 1]) - eye) + 1e-9, Length(centroid(t.textures[i]) - eye));
    }
    BaseObject::Free(op);
  }
}

TEST_F(ProjectorDrawingTest, ConeFillFollowsItsPreferenceAndOpacity) {
  BaseObject* op = NewCustom();
  Build();
  SetProjectorPref(1030, 0);
  EXPECT_EQ(Draw(op).textures.size(), 1u);  // only the screen's fill
  SetProjectorPref(1030, 1);
  const Transcript full = Draw(op);
  op->GetDataInstance()->SetFloat(kProjBrightness, 0.25);
  const Transcript quarter = Draw(op);
  ASSERT_EQ(full.textures.size(), 5u);
  ASSERT_EQ(quarter.textures.size(), 5u);
  const BaseBitmap* a = full.textures[1].bitmap;
  const BaseBitmap* b = quarter.textures[1].bitmap;
  // The shared ramps of the two opacities: the quarter a quarter as dense, clear at the far end.
  EXPECT_EQ(a, GetConeFadeTexture(doc_, 1.0));
  EXPECT_EQ(b, GetConeFadeTexture(doc_, 0.25));
  EXPECT_GT(a->GetAlphaPixel(0, 0), 0);
  EXPECT_NEAR(b->GetAlphaPixel(0, 0), a->GetAlphaPixel(0, 0) / 4.0, 1.0);
  EXPECT_EQ(a->GetAlphaPixel(0, a->GetBh() - 1), 0);
  EXPECT_EQ(full.textures[0].bitmap->GetAlphaPixel(1, 1), 77);
}

TEST_F(ProjectorDrawingTest, TheGeneratedCameraAndLightsCarryTheViewBitAndFollowersTakeTheCamera) {
  BaseObject* op = NewCustom();
  op->GetDataInstance()->SetBool(kProjKeepsViewportLight, true);  // the light stays in the tree
  BaseObject* follower = BaseObject::Alloc(kObjectCamera);
  follower->GetDataInstance()->SetInt32(kProjectorGeneratorId, 1);
  follower->InsertUnder(op);
  Build();
  Draw(op);
  BaseObject* camera = FindProjectorCamera(op->GetCache());
  ASSERT_NE(camera, nullptr);
  EXPECT_TRUE(camera->GetNBit(kProjectorNodeBit));
  int lights = 0;
  const auto walk = [&](auto&& self, BaseObject* c) -> void {
    for (; c; c = c->GetNext()) {
      if (c->GetName() == String("ProjectionLight")) {
        EXPECT_TRUE(c->GetNBit(kProjectorNodeBit));
        ++lights;
      }
      self(self, c->GetDown());
    }
  };
  walk(walk, op->GetCache());
  EXPECT_EQ(lights, 1);
  EXPECT_TRUE(Near(follower->GetMg().off, camera->GetMg().off, 1e-4));
  EXPECT_TRUE(Near(follower->GetMg().v3, camera->GetMg().v3, 1e-7));
  for (Int32 id : {kCameraAperture, kCameraFocalLength, kCameraFilmOffsetX, kCameraFilmOffsetY})
    EXPECT_EQ(follower->GetDataInstance()->GetFloat(id), camera->GetDataInstance()->GetFloat(id)) << id;
}

TEST_F(ProjectorDrawingTest, OffTheMainThreadTheSceneIsLeftAsItIs) {
  BaseObject* op = NewCustom();
  BaseObject* follower = BaseObject::Alloc(kObjectCamera);
  follower->GetDataInstance()->SetInt32(kProjectorGeneratorId, 1);
  follower->InsertUnder(op);
  Build();
  // The execution pass marks the camera too; drawing alone must not.
  FindProjectorCamera(op->GetCache())->SetNBit(kProjectorNodeBit, false);
  cinema::testing::SetWorkerThreads(true);
  const Transcript t = Draw(op);
  cinema::testing::SetWorkerThreads(false);
  EXPECT_FALSE(t.lines.empty());
  EXPECT_FALSE(FindProjectorCamera(op->GetCache())->GetNBit(kProjectorNodeBit));
  EXPECT_EQ(follower->GetMg(), Matrix{});
}

// The banking gizmo in the object's matrix: a 48-segment circle in its colour (the hover
// colour only while hover colouring is on and the banking handle is hovered) and the angle line
// drawn through the geometry, the depth test and line offset restored after it.
TEST_F(ProjectorDrawingTest, TheBankingGizmoIsACircleAndAnAngleLineOverTheGeometry) {
  BaseObject* op = NewCustom();
  Build();
  const Vector blue{0.2, 0.7, 1.0};
  struct Case {
    const char* what;
    bool gizmo, aim_lock;
    Int32 hover;
    size_t blue_lines;
  } cases[] = {
      {"shown", true, false, -1, 49}, {"hovered without hover colouring", true, false, 5, 49},
      {"off", false, false, -1, 0},  {"aim lock", true, true, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    op->GetDataInstance()->SetBool(kProjDrawGizmo, c.gizmo);
    op->GetDataInstance()->SetBool(kProjAimLock, c.aim_lock);
    Gen(op)->HoverHandle() = c.hover;
    const std::vector<DrawOp> ops = DrawView(doc_, bd_).PassOps(op->GetGUID(), kDrawPassObject);
    Vector pen;
    size_t blue_lines = 0;
    std::vector<DrawOp> around_angle;
    for (std::size_t i = 0; i < ops.size(); ++i) {
      if (const auto* p = std::get_if<PenOp>(&ops[i])) pen = p->colour;
      if (std::holds_alternative<LineOp>(ops[i]) && pen == blue) ++blue_lines;
      if (std::holds_alternative<DepthTestOp>(ops[i]) || std::holds_alternative<LineOffsetOp>(ops[i]))
        around_angle.push_back(ops[i]);
    }
    EXPECT_EQ(blue_lines, c.blue_lines);
    if (c.blue_lines) {
      EXPECT_EQ(around_angle, (std::vector<DrawOp>{DepthTestOp{false}, LineOffsetOp{-1000}, DepthTestOp{true},
                                                   LineOffsetOp{0}}));
    }
  }
  BaseObject::Free(op);
}

// The throw-ratio scale of a database projector: laid out and drawn while the projector is the
// active object in the active view; another view keeps the layout, another active object
// clears it.
TEST_F(ProjectorDrawingTest, TheThrowRatioScaleBelongsToTheActiveObjectInTheActiveView) {
  BaseObject* op = NewProjector(1, 4);
  BaseContainer* bc = op->GetDataInstance();
  bc->SetBool(kProjLensLock, false);
  bc->SetBool(kProjDrawLensWindow, true);
  doc_->SetActiveObject(op);
  Build();
  bc->SetFloat(kProjThrowRatio, 1.7);
  bd_->SetFrame(640, 360);
  ASSERT_EQ(doc_->GetActiveBaseDraw(), bd_);
  const size_t elsewhere = Draw(op).elsewhere;
  EXPECT_TRUE(CurrentGaugeLayout(*Gen(op)).valid);
  EXPECT_GT(CurrentGaugeLayout(*Gen(op)).bands.size(), 1u);
  BaseDraw* other = doc_->GetBaseDraw(1);
  other->SetFrame(640, 360);
  EXPECT_LT(ReadPass(DrawView(doc_, other).PassOps(op->GetGUID(), kDrawPassObject)).elsewhere, elsewhere);
  EXPECT_TRUE(CurrentGaugeLayout(*Gen(op)).valid);
  // Drawn also unselected, with no active object.
  bc->SetBool(kProjDrawUnselected, true);
  doc_->SetActiveObject(nullptr);
  Draw(op);
  EXPECT_FALSE(CurrentGaugeLayout(*Gen(op)).valid);
}

// Whether a pixel within 2 pixels of (x, y) has the colour (0..1, within 3 of 255).
bool ColourNear(const BaseBitmap* bmp, double x, double y, const Vector& colour) {
  for (Int32 py = Int32(std::lround(y)) - 2; py <= Int32(std::lround(y)) + 2; ++py)
    for (Int32 px = Int32(std::lround(x)) - 2; px <= Int32(std::lround(x)) + 2; ++px) {
      if (px < 0 || py < 0 || px >= bmp->GetBw() || py >= bmp->GetBh()) continue;
      Int32 r, g, b;
      bmp->GetPixel(px, py, &r, &g, &b);
      if (std::abs(r - colour.x * 255) <= 3 && std::abs(g - colour.y * 255) <= 3 && std::abs(b - colour.z * 255) <= 3)
        return true;
    }
  return false;
}

// The picture: the screen's white edges in a front view, where the view puts the optics' corners,
// beside the display panel framed at its anchored corner (the lower left).
TEST_F(ProjectorDrawingTest, ThePictureShowsTheScreenWhereTheOpticsPutIt) {
  BaseObject* op = NewCustom();
  op->GetDataInstance()->SetFloat(kProjShiftH, 0.1);
  op->GetDataInstance()->SetBool(kProjDrawHud, true);
  op->GetDataInstance()->SetBool(kProjDrawHudToolbar, true);
  Build();
  bd_->SetFrame(800, 300);
  bd_->SetStandardView(StandardView::Front);
  bd_->SetParallelScale(2.5);
  BaseBitmap* bmp = BaseBitmap::Alloc();
  ASSERT_TRUE(RenderView(doc_, bd_, bmp));
  const Transcript t = Draw(op);
  const ProjectorGenerator* gen = Gen(op);
  const double distance = Length(Inverse(*t.lens_frame) * gen->Aim().target);
  const std::array<Vector, 4> screen = ScreenCorners(op->GetDataInstance(), distance, 1080.0 / 1920.0);
  // The white pixels' box against the corners through the view.
  Int32 x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
  for (Int32 y = 0; y < bmp->GetBh(); ++y)
    for (Int32 x = 0; x < bmp->GetBw(); ++x) {
      Int32 r, g, b;
      bmp->GetPixel(x, y, &r, &g, &b);
      if (r < 250 || g < 250 || b < 250) continue;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  double sx0 = 1e300, sy0 = 1e300, sx1 = -1e300, sy1 = -1e300;
  for (const Vector& c : screen) {
    const Vector s = bd_->WS(*t.lens_frame * c);
    sx0 = std::min(sx0, s.x), sy0 = std::min(sy0, s.y), sx1 = std::max(sx1, s.x), sy1 = std::max(sy1, s.y);
  }
  EXPECT_NEAR(x0, sx0, 2);
  EXPECT_NEAR(y0, sy0, 2);
  EXPECT_NEAR(x1, sx1, 2);
  EXPECT_NEAR(y1, sy1, 2);
  EXPECT_GT(sx1 - sx0, 150);  // the screen fills a good part of the picture
  // The panel's outline, its corners where the display lays it out.
  const ShiftZoneMapping zone = ShiftZoneLayout(gen, op, bd_);
  ASSERT_TRUE(zone.valid);
  const HudToolbar bar = HudToolbarLayout(zone.centre_x, zone.centre_y, zone.mean_radius, true);
  const Vector outline{0.45, 0.45, 0.48};
  for (double x : {bar.box_left, bar.box_right})
    for (double y : {bar.box_top, bar.box_bottom}) EXPECT_TRUE(ColourNear(bmp, x, y, outline)) << x << " " << y;
  EXPECT_LT(bar.box_right, sx0);
  EXPECT_LT(bar.box_left, 40);
  EXPECT_GT(bar.box_bottom, 300 - 60);
  BaseBitmap::Free(bmp);
}

// Four views draw at once on worker threads while the main thread changes the projector's
// model back and forth (run under ThreadSanitizer by ./dev.sh tsan).
TEST_F(ProjectorDrawingTest, FourViewsDrawAtOnceWhileTheMainThreadChangesTheProjector) {
  BaseObject* op = NewProjector(1, 4);
  BaseContainer* bc = op->GetDataInstance();
  bc->SetBool(kProjDrawScreen, true);
  bc->SetBool(kProjStacking, true);
  bc->SetBool(kProjStackCones, true);
  doc_->SetActiveObject(op);
  Build();
  ProjectorGenerator* gen = Gen(op);
  BaseContainer other = *bc;
  other.SetInt32(kProjModel, 3);
  const size_t expected = Draw(op).lines.size();
  ASSERT_GT(expected, 0u);

  std::vector<std::unique_ptr<BaseDraw>> views;
  for (int i = 0; i < 4; ++i) {
    views.push_back(std::make_unique<BaseDraw>(doc_));
    views.back()->SetFrame(160, 120);
    views.back()->SetStandardView(StandardView(i));
  }
  std::atomic<bool> stop{false};
  std::atomic<int> draws{0}, torn{0};
  std::vector<std::thread> threads;
  for (auto& view : views) {
    threads.emplace_back([&, bd = view.get()] {
      while (!stop.load()) {
        const Transcript t = ReadPass(DrawView(doc_, bd).PassOps(op->GetGUID(), kDrawPassObject));
        if (t.lines.size() != expected) torn.fetch_add(1);
        draws.fetch_add(1);
      }
    });
  }
  for (int i = 0; i < 200 || draws.load() < 40; ++i) {
    gen->ResolveState(i % 2 ? bc : &other);
    gen->RefreshStackUnitPolygons(i % 2 ? bc : &other);
    if (i % 7 == 0) gen->InvalidateState();
    std::this_thread::yield();
  }
  stop = true;
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_GE(draws.load(), 40);
}

// The drawing notices a lens change that collides with the mounted frame: once the notice's
// timer has run, the frame is gone and the notice names it. Off the main thread nothing is queued.
TEST_F(ProjectorDrawingTest, ADrawnLensChangeThatCollidesWithTheFrameRemovesIt) {
  cinema::testing::UseFakeClock(5000);
  InsertBaseDocument(doc_);
  SetActiveDocument(doc_);
  BaseObject* op = NewProjector(1, 2);  // its rigging frame fits lens 2, not lens 1
  op->SetName("Hall A");
  BaseContainer* bc = op->GetDataInstance();
  bc->SetInt32(kProjFrameChoice, 1001);
  doc_->SetActiveObject(op);
  Build();
  Draw(op);
  const auto wait = [] {
    cinema::testing::AdvanceClock(200);
    cinema::testing::PumpJobs();
  };
  bc->SetInt32(kProjLens, 1);
  cinema::testing::SetWorkerThreads(true);
  Draw(op);
  cinema::testing::SetWorkerThreads(false);
  wait();
  EXPECT_EQ(bc->GetInt32(kProjFrameChoice), 1001);
  EXPECT_TRUE(cinema::testing::MessageDialogTexts().empty());
  bc->SetInt32(kProjLens, 2);
  Draw(op);
  bc->SetInt32(kProjLens, 1);
  Draw(op);
  wait();
  EXPECT_EQ(bc->GetInt32(kProjFrameChoice), 0);
  ASSERT_EQ(cinema::testing::MessageDialogTexts().size(), 1u);
  EXPECT_TRUE(cinema::testing::MessageDialogTexts()[0].starts_with("The lens now on Hall A collides with:"));
}

#endif

}  // namespace
