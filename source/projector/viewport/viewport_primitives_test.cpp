// The head-up display's drawing primitives, read back from the view's draw list.
#include "projector/viewport/viewport_primitives.h"

#include <cmath>

#include <gtest/gtest.h>

#include "cinema/document.h"
#include "module_fixture.h"
#include "projector/projector_generator.h"
#include "projector/projector_prefs.h"

namespace talvo {
namespace {

using namespace cinema;

// Gives each test a document and a 400 x 300 view on it, whose recorded draw list the assertions
// read.
class ViewportPrimitivesTest : public ModuleTest {
 protected:
  void SetUp() override {
    // The base fixture goes first here and last in TearDown, so it brackets the life of the
    // document and the view.
    ModuleTest::SetUp();
    doc_ = BaseDocument::Alloc();
    bd_ = std::make_unique<BaseDraw>(doc_);
    bd_->SetFrame(400, 300);
  }
  void TearDown() override {
    // The view was built on the document, so it is destroyed before the document is freed.
    bd_.reset();
    BaseDocument::Free(doc_);
    ModuleTest::TearDown();
  }
  const DrawList& List() const { return bd_->GetDrawList(); }
  BaseDocument* doc_ = nullptr;
  std::unique_ptr<BaseDraw> bd_;
};

TEST_F(ViewportPrimitivesTest, PanelTransparencyFollowsTheOpacityPreference) {
  struct Case {
    double opacity;
    Int32 transparency;  // 0: nothing drawn
  };
  // Opacity 1 and 0.99 compute to 0 and 3 and both end at the minimum of 5; 0.2 gives 204.5, cut
  // to 204, and 0.5 gives exactly 128.
  for (const Case& c : {Case{1.0, -5}, Case{0.99, -5}, Case{0.2, -204}, Case{0.5, -128}, Case{0.0, 0}}) {
    // Starts a new recording for each case; the exact counts below rely on seeing one draw alone.
    bd_->BeginDrawingInternal();
    SetProjectorPref(1012, c.opacity);
    DrawHudPanelBackground(bd_.get(), 10, 20, 110, 70);
    const auto transparency = List().All<TransparencyOp>();
    if (c.transparency == 0) {
      // The whole list must be empty, not just the polygons: at opacity 0 the function returns
      // before it touches the matrix or the transparency.
      EXPECT_TRUE(List().ops.empty()) << c.opacity;
      continue;
    }
    ASSERT_EQ(transparency.size(), 2u) << c.opacity;
    EXPECT_EQ(transparency[0].value, c.transparency) << c.opacity;
    // The second entry is the reset; without it, whatever is drawn next would inherit the panel's
    // transparency.
    EXPECT_EQ(transparency[1].value, 0);
    ASSERT_EQ(List().All<MatrixOp>().size(), 1u);
    EXPECT_EQ(List().All<MatrixOp>()[0].space, DrawSpace::Screen);
    const auto polygons = List().All<PolygonOp>();
    ASSERT_EQ(polygons.size(), 2u);  // the rectangle as two triangles
    EXPECT_EQ(polygons[0].points, (std::vector<Vector>{{10, 20, 0}, {110, 20, 0}, {110, 70, 0}}));
    EXPECT_EQ(polygons[1].points, (std::vector<Vector>{{10, 20, 0}, {110, 70, 0}, {10, 70, 0}}));
    EXPECT_EQ(polygons[0].colours[0], kHudPanelFill);
  }
}

TEST_F(ViewportPrimitivesTest, DashedLinesByLength) {
  struct Case {
    double length, dash;
    size_t lines;
  };
  // n = int(L / 1.8 dash + 0.5) dashes when at least 2 with a positive gap; else one line.
  const Case cases[] = {{10, 2, 3}, {36, 2, 10}, {5, 2, 1}, {2.7 * 2 - 0.01, 2, 1}, {7, 2, 2},
                        {5e-5, 2, 0}, {10, 0, 1}, {10, 6, 1}};
  // Traced counts: 10 gives 3.28 and so 3 dashes, 36 gives 10.5 and so 10, 7 gives 2.44 and so 2.
  // Length 5 gives 1.89 and 5.39 gives 1.997, both just short of two dashes and therefore solid. A
  // dash of 0 sets the count to 0, and a dash of 6 on length 10 gives 1.43, so both are solid as
  // well.
  for (const Case& c : cases) {
    bd_->BeginDrawingInternal();
    // The line starts away from the origin and runs along z, so a length taken from x and y alone
    // would fail here.
    DrawDashedLine(bd_.get(), Vector(1, 2, 3), Vector(1, 2, 3 + c.length), c.dash);
    const auto lines = List().All<LineOp>();
    ASSERT_EQ(lines.size(), c.lines) << c.length << " " << c.dash;
    // A solid line has no rhythm to check. With dashes, the first must start on p1, the last must
    // end on p2, and the dash length must stay as requested.
    if (lines.size() > 1) {
      EXPECT_EQ(lines.front().a, Vector(1, 2, 3));
      EXPECT_NEAR(lines.back().b.z, 3 + c.length, 1e-9);
      EXPECT_NEAR(lines[0].b.z - lines[0].a.z, c.dash, 1e-9);
    }
  }
}

// An edge of billions of dash lengths (a custom resolution of 2^31 - 1 makes one) draws at most
// kMaxDashesPerLine dashes, lengthened to fill it in the same rhythm; values that are not
// numbers never reach the count.
TEST_F(ViewportPrimitivesTest, DashedLinesAreBoundedInCount) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  struct Case {
    double length, dash;
    size_t lines;
  };
  // 1e12 / 1.8 dashes and a dash of 1e-300 (an infinite count) both stop at 256; with 256
  // dashes of L / (1.8 x 256), the dash is 1e12 / 460.8 long.
  const Case cases[] = {{1e12, 1, 256}, {10, 1e-300, 256}, {10, nan, 1}, {nan, 2, 0}, {inf, 2, 0}};
  // A dash that is not a number fails dash > 0 and falls back to one solid line, while a length
  // that is not a number or is infinite draws nothing.
  for (const Case& c : cases) {
    bd_->BeginDrawingInternal();
    DrawDashedLine(bd_.get(), Vector(0, 0, 0), Vector(0, 0, c.length), c.dash);
    const auto lines = List().All<LineOp>();
    ASSERT_EQ(lines.size(), c.lines) << c.length << " " << c.dash;
    if (lines.size() > 1) {
      // The tolerance scales with the length, because neighbouring doubles near 1e12 are already
      // about 1e-4 apart.
      EXPECT_NEAR(lines.back().b.z, c.length, c.length * 1e-12);
      EXPECT_NEAR(lines[0].b.z - lines[0].a.z, c.length / (1.8 * 256), c.length * 1e-12);
    }
  }
}

TEST_F(ViewportPrimitivesTest, FillConvexPolygonMakesAFanAndNothingBelowThreePoints) {
  const Vector pts[5] = {{0, 0, 0}, {10, 0, 0}, {12, 8, 0}, {5, 12, 0}, {-2, 8, 0}};
  // The count cuts the same five points short: all five make three triangles, the first three make
  // one, and two or none make nothing.
  for (auto [count, triangles] : {std::pair{5, 3}, {3, 1}, {2, 0}, {0, 0}}) {
    bd_->BeginDrawingInternal();
    FillConvexPolygon(bd_.get(), pts, count, Vector(1, 0, 0));
    const auto polygons = List().All<PolygonOp>();
    ASSERT_EQ(polygons.size(), size_t(triangles)) << count;
    for (size_t i = 0; i < polygons.size(); ++i) {
      // Every triangle shares the first point; triangle 1, for instance, uses points 0, 2 and 3.
      EXPECT_EQ(polygons[i].points, (std::vector<Vector>{pts[0], pts[i + 1], pts[i + 2]}));
      EXPECT_EQ(polygons[i].colours, (std::vector<Vector>(3, Vector(1, 0, 0))));
    }
  }
}

TEST_F(ViewportPrimitivesTest, NameBandDrawsItsTextureOverTheFlooredRectangle) {
  auto generator = NewProjectorGenerator();
  bd_->BeginDrawingInternal();
  // Three refused bands in a row: an empty text, a width that floors to 7 and a height that floors
  // to 5. Together they must leave no operation at all, not even a change of matrix.
  DrawNameBand(generator.get(), bd_.get(), "", 0, 0, 100, 20, 2);
  DrawNameBand(generator.get(), bd_.get(), "Short", 0, 0, 7.9, 20, 2);   // 7 pixels wide
  DrawNameBand(generator.get(), bd_.get(), "Short", 0, 0, 100, 5.5, 2);  // 5 pixels high
  EXPECT_TRUE(List().ops.empty());
  // Fractional edges and a negative margin in one call: the rectangle floors to (10, 20)..(110,
  // 40), which asks for a band of 100 x 20.
  DrawNameBand(generator.get(), bd_.get(), "Projector 1", 10.7, 20.2, 110.9, 40.9, -3);
  const auto textures = List().All<TextureOp>();
  ASSERT_EQ(textures.size(), 1u);
  const TextureOp& t = textures[0];
  EXPECT_EQ(t.points[0], Vector(10, 20, 0));
  EXPECT_EQ(t.points[2], Vector(110, 40, 0));
  EXPECT_EQ(t.alpha_mode, kDrawAlphaBitmap);
  // The band fills only part of its 128 x 32 texture, so the far corner's coordinates stay below
  // 1.
  EXPECT_EQ(t.uvs[2], Vector(100.0 / 128, 20.0 / 32, 0));
  // The same pointer comes back only if the draw stored its band under margin 0, so this checks
  // the clamping of -3 as well as the reuse.
  EXPECT_EQ(t.bitmap, generator->GetNameBandBitmap("Projector 1", 100, 20, 0).bitmap);  // margin floored at 0
  const auto settings = List().All<TextureSettingOp>();
  ASSERT_EQ(settings.size(), 2u);
  EXPECT_EQ(settings[0].value, -1);
  EXPECT_EQ(settings[1].value, 0);
}

TEST_F(ViewportPrimitivesTest, HudIconsSitOnADiscAndMayTurn) {
  BitmapPtr icon(BaseBitmap::Alloc());
  ASSERT_EQ(icon->Init(8, 8, 32), kImageOk);
  BaseObject* op = BaseObject::Alloc(5140);
  doc_->InsertObject(op, nullptr, nullptr);

  bd_->BeginDrawingInternal();
  // A null icon must suppress the disc too, so the list stays empty.
  DrawHudIcon(bd_.get(), op, nullptr, Vector(50, 60, 0), 20);
  EXPECT_TRUE(List().ops.empty());

  // Angle 0 goes through DrawHudIcon and the quarter turn through DrawRotatedHudIcon, so both
  // entry points face the same expectations.
  for (double angle : {0.0, M_PI / 2}) {
    bd_->BeginDrawingInternal();
    if (angle == 0)
      DrawHudIcon(bd_.get(), op, icon.get(), Vector(50, 60, 0), 20);
    else
      DrawRotatedHudIcon(bd_.get(), op, icon.get(), Vector(50, 60, 0), 20, angle);
    const auto polygons = List().All<PolygonOp>();
    // A fan over 20 corners has 20 - 2 = 18 triangles.
    EXPECT_EQ(polygons.size(), 18u);  // the 20-corner disc
    // The disc's first corner lies at angle 0, straight to the right of the centre: half of 20 is
    // 10, plus 4 makes 14.
    EXPECT_NEAR(polygons[0].points[0].x, 50 + 14, 1e-9);  // radius half + 4
    EXPECT_EQ(List().All<TransparencyOp>()[0].value, -5);
    const auto textures = List().All<TextureOp>();
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0].alpha_mode, kDrawAlphaBitmapTinted);
    // The icon's first corner is its upper left one, (40, 50); a quarter turn about (50, 60)
    // carries it to the upper right, (60, 50).
    const Vector first = angle == 0 ? Vector(40, 50, 0) : Vector(60, 50, 0);
    EXPECT_NEAR(textures[0].points[0].x, first.x, 1e-9) << angle;
    EXPECT_NEAR(textures[0].points[0].y, first.y, 1e-9) << angle;
    // Texture coordinates do not depend on the angle; only the corner points turn.
    EXPECT_EQ(textures[0].uvs[2], Vector(1, 1, 0));
    // Screen space for the icon, then back to the object's matrix.
    const auto matrices = List().All<MatrixOp>();
    // Exactly two changes, because the disc relies on the screen matrix set for the icon and sets
    // none of its own.
    ASSERT_EQ(matrices.size(), 2u);
    EXPECT_EQ(matrices[0].space, DrawSpace::Screen);
    EXPECT_EQ(matrices[1].space, DrawSpace::Matrix);
    EXPECT_EQ(matrices[1].object, op->GetGUID());
  }
}

}  // namespace
}  // namespace talvo
