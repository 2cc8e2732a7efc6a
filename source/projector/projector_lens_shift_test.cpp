// The projector's lens shift held in its shift zone: the stack-unit polygons of a rig and the
// shifts asked from the shift pad and from one axis.
#include <gmock/gmock.h>

#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "optics/shift/image_circle.h"
#include "optics/shift/lens_shift_limits.h"
#include "optics/shift/outline_shapes_testing.h"
#include "projector/projector_state.h"
#include "projector_state_fixture.h"

using namespace cinema;
using namespace talvo;
using common_drave::ImageCircle;
using common_drave::Point2D;

namespace {

constexpr double kStep = 5e-5;  // the horizontal display step

LensShiftZone Zone(std::vector<std::pair<double, double>> polygon, double aspect) {
  LensShiftZone zone;
  zone.polygon = std::move(polygon);
  const int32_t n = static_cast<int32_t>(zone.polygon.size());
  for (int32_t i = 0; i < n; ++i) zone.edges.emplace_back(i, (i + 1) % n);
  zone.scale = 1;
  zone.aspect = aspect;
  return zone;
}

// |h| + |v| <= r - 0.75 for a picture 1 wide and 0.5 high.
LensShiftZone Diamond(double r) { return Zone({{0, -r}, {r, 0}, {0, r}, {-r, 0}}, 0.5); }

// Every unit's picture inside the generator's zone at (h, v).
bool Fits(const ProjectorGenerator& gen, Point2D s) {
  const ImageCircle c = ImageCircleOfShiftZone(gen.CurrentShiftZone());
  return common_drave::PictureFits(s.x, s.y, c.HalfWidth(), c.HalfHeight(), c, 0.0, gen.CurrentStackUnitPolygons(),
                                   false);
}

bool AtDisplayPrecision(Point2D s, double aspect) {
  return common_drave::SnapShiftPairToDisplayPrecision(s.x, s.y, aspect) == s;
}

// A custom projector 80 x 40 cm, its rig on with a 5 cm gap: the pitches are 40 cm and 85 cm.
BaseContainer CustomRig(int32_t rows, int32_t columns, bool stacking, double width) {
  BaseContainer bc;
  bc.SetInt32(kProjSource, 1);
  bc.SetFloat(kProjBodyWidth, 80);
  bc.SetFloat(kProjBodyHeight, 40);
  bc.SetBool(kProjStacking, stacking);
  bc.SetInt32(kProjStackRows, rows);
  bc.SetInt32(kProjStackColumns, columns);
  bc.SetFloat(kProjStackGap, 5);
  bc.SetFloat(kProjImageWidth, width);
  return bc;
}

TEST(StackUnitPolygons, TheCornerUnitsOfTheRigAtTheImageWidth) {
  const double r = 20.0 / 340;  // half the 40 cm pitch over the width
  struct Case {
    std::string name;
    int32_t rows, columns;
    bool stacking;
    double width;
    std::vector<Point2D> polygons;
  } cases[] = {
      // Rows outer from the lowest, columns inner: only the corner units.
      {"2 x 3", 2, 3, true, 340, {{-0.25, r}, {0.25, r}, {-0.25, -r}, {0.25, -r}}},
      {"1 x 3", 1, 3, true, 340, {{-0.25, 0}, {0.25, 0}}},
      {"3 x 1", 3, 1, true, 340, {{0, 2 * r}, {0, -2 * r}}},
      {"a single unit", 1, 1, true, 340, {}},
      {"stacking off", 2, 3, false, 340, {}},
      {"no width: at least 0.001 cm", 1, 2, true, 0, {{-42500, 0}, {42500, 0}}},
  };
  auto gen = NewProjectorGenerator();
  for (const Case& c : cases) {
    const BaseContainer bc = CustomRig(c.rows, c.columns, c.stacking, c.width);
    gen->RefreshStackUnitPolygons(&bc);
    const std::vector<Point2D> polygons = gen->CurrentStackUnitPolygons();
    ASSERT_EQ(polygons.size(), c.polygons.size()) << c.name;
    for (size_t i = 0; i < polygons.size(); ++i) {
      EXPECT_NEAR(polygons[i].x, c.polygons[i].x, 1e-9 * std::fabs(c.polygons[i].x) + 1e-12) << c.name << " " << i;
      EXPECT_NEAR(polygons[i].y, c.polygons[i].y, 1e-12) << c.name << " " << i;
    }
  }
  gen->RefreshStackUnitPolygons(nullptr);
  EXPECT_TRUE(gen->CurrentStackUnitPolygons().empty());
}

TEST(ShiftAxisFromDrag, TheEditedAxisHeldInTheZone) {
  auto gen = NewProjectorGenerator();
  gen->StateCache().SetShiftZone(Diamond(1.5));  // |h| + |v| <= 0.75
  struct Case {
    std::string name;
    bool horizontal;
    double h, v, value;
    Point2D out;
    double tolerance;
  } cases[] = {
      {"allowed: the other axis kept", false, 0.2, 0.1, 0.3, {0.2, 0.3}, 0},
      {"allowed, horizontal", true, 0.1, -0.2, -0.4, {-0.4, -0.2}, 0},
      {"at display precision", false, 0.2, 0.1, 0.3000123, {0.2, 0.3}, 0},
      {"beyond the edge, the other axis 0: held at the edge", false, 0.0, 0.1, 2.0, {0, 0.75}, 2.5e-5},
      // The other axis gives way toward 0 only as far as the value needs.
      {"allowed only nearer 0 on the other axis", false, 0.4, 0.0, 0.5, {0.25, 0.5}, kStep},
      // Beyond reach on any other value: as far as it goes with the other axis at 0.
      {"beyond reach", true, 0.0, 0.3, -2.0, {-0.75, 0}, kStep},
  };
  for (const Case& c : cases) {
    const Point2D s = gen->ShiftAxisFromDrag(c.horizontal, c.h, c.v, c.value);
    EXPECT_NEAR(s.x, c.out.x, c.tolerance + 1e-12) << c.name;
    EXPECT_NEAR(s.y, c.out.y, c.tolerance + 1e-12) << c.name;
    EXPECT_TRUE(Fits(*gen, s)) << c.name;
  }
}

// Scale 0 is no zone: the pair asked is the pair given, not even snapped, also with a polygon
// and a rig.
TEST(LensShiftWithoutZone, NothingIsLimited) {
  auto gen = NewProjectorGenerator();
  EXPECT_EQ(gen->ShiftFromImagePoint(3.0001234, -2.0), (Point2D{3.0001234, -2.0}));
  EXPECT_EQ(gen->ShiftAxisFromDrag(true, 0.1, 0.2, 5.0001234), (Point2D{5.0001234, 0.2}));

  LensShiftZone unscaled = Diamond(1.5);
  unscaled.scale = 0;
  gen->StateCache().SetShiftZone(unscaled);
  const BaseContainer bc = CustomRig(2, 3, true, 340);
  gen->RefreshStackUnitPolygons(&bc);
  ASSERT_EQ(gen->CurrentStackUnitPolygons().size(), 4u);
  EXPECT_EQ(gen->ShiftFromImagePoint(3.0001234, -2.0), (Point2D{3.0001234, -2.0}));
  EXPECT_EQ(gen->ShiftAxisFromDrag(false, 0.1, 0.2, 5.0001234), (Point2D{0.1, 5.0001234}));
}

// A zone smaller than the picture allows nothing: the request continues from the seed.
TEST(ShiftFromImagePoint, NothingAllowedGivesTheSeed) {
  auto gen = NewProjectorGenerator();
  EXPECT_EQ(gen->StateCache().SeedShift(), (Point2D{0, 0}));
  gen->StateCache().SetShiftZone(Zone({{-0.3, -0.3}, {0.3, -0.3}, {0.3, 0.3}, {-0.3, 0.3}}, 0.5));
  gen->StateCache().SetSeedShift({0.0100001, -0.02});
  EXPECT_EQ(gen->ShiftFromImagePoint(0.4, 0.4), common_drave::SnapShiftPairToDisplayPrecision(0.0100001, -0.02, 0.5));
}

// Off-centre zones of database lenses and custom travels, single projectors and rigs, random
// requests, each allowed pair the seed of the next as the shift pad keeps it: whenever a pair
// is allowed, both operations return one, at display precision or within a step of it; an
// allowed request comes back within a display step.
TEST(LensShiftInvariants, AllowedPairsWheneverOneExists) {
  std::mt19937 rng(2026);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::uniform_real_distribution<double> request(-1.2, 1.2);
  int allowed = 0;
  for (int i = 0; i < 300; ++i) {
    auto gen = NewProjectorGenerator();
    BaseContainer bc = CustomRig(static_cast<int32_t>(1 + rng() % 2), static_cast<int32_t>(1 + rng() % 3),
                                 rng() % 3 != 0, 200 + 1800 * u(rng));
    bc.SetFloat(kProjBodyWidth, 20 + 60 * u(rng));
    bc.SetFloat(kProjBodyHeight, 10 + 30 * u(rng));
    bc.SetFloat(kProjStackGap, 10 * u(rng));
    if (i % 2 == 0) {
      const double aspect = i % 4 == 0 ? 0.5625 : 0.625;
      std::vector<std::pair<double, double>> polygon;
      for (const Point2D& p : common_drave::test_shapes::EllipseOutline(
               12 + rng() % 40, 0.55 + 0.6 * u(rng), 0.35 + 0.6 * u(rng), 0.3 * (u(rng) - 0.5), 0.3 * (u(rng) - 0.5)))
        polygon.emplace_back(p.x, p.y);
      gen->StateCache().SetShiftZone(Zone(std::move(polygon), aspect));
    } else {
      bc.SetFloat(kProjShiftUp, 2 * u(rng));
      bc.SetFloat(kProjShiftDown, 2 * u(rng));
      bc.SetFloat(kProjShiftLeft, 2 * u(rng));
      bc.SetFloat(kProjShiftRight, 2 * u(rng));
      bc.SetInt32(kProjCustomMatrixW, 1920);
      bc.SetInt32(kProjCustomMatrixH, i % 3 == 0 ? 1200 : 1080);
      gen->RefreshCustomShiftZone(&bc);
    }
    gen->RefreshStackUnitPolygons(&bc);
    const ImageCircle c = ImageCircleOfShiftZone(gen->CurrentShiftZone());
    const std::vector<Point2D> units = gen->CurrentStackUnitPolygons();
    const bool exists = common_drave::FindRigAnchor(c.HalfWidth(), c.HalfHeight(), c, 0.0, units).has_value();
    for (int k = 0; k < 8; ++k) {
      const Point2D wanted{request(rng), request(rng)};
      const Point2D s = gen->ShiftFromImagePoint(wanted.x, wanted.y);
      if (exists || Fits(*gen, gen->StateCache().SeedShift()) || Fits(*gen, wanted)) {
        ++allowed;
        ASSERT_TRUE(Fits(*gen, s)) << i << " " << k << ": " << s.x << ", " << s.y;
        if (Fits(*gen, wanted)) {
          EXPECT_NEAR(s.x, wanted.x, kStep) << i << " " << k;
          EXPECT_NEAR(s.y, wanted.y, kStep) << i << " " << k;
        }
        gen->StateCache().SetSeedShift(s);

        const Point2D a = gen->ShiftAxisFromDrag(rng() % 2 == 0, s.x, s.y, request(rng));
        EXPECT_TRUE(Fits(*gen, a)) << i << " " << k << ": " << a.x << ", " << a.y;
      } else {
        EXPECT_EQ(s, common_drave::SnapShiftPairToDisplayPrecision(gen->StateCache().SeedShift().x,
                                                                   gen->StateCache().SeedShift().y, c.aspect));
      }
    }
  }
  EXPECT_GT(allowed, 1000);
}

#if defined(TALVO_SAMPLE_DATABASE)

// Lens 3 of the Nova 5K (1920 x 1200): at the height of the picture's corners (0.3125) its image
// circle reaches 0.6375 picture widths out, which leaves 0.1375 of horizontal shift either side.
TEST_F(ProjectorStateTest, TheShiftPadKeepsAllowedPairsAndBringsOthersToTheNearest) {
  BaseObject* op = NewProjector(1, 3);
  ProjectorGenerator* gen = Gen(op);
  ASSERT_TRUE(Resolve(op));
  const LensShiftZone zone = gen->CurrentShiftZone();
  ASSERT_EQ(zone.scale, 1);
  ASSERT_DOUBLE_EQ(zone.aspect, 0.625);
  gen->RefreshStackUnitPolygons(op->GetDataInstance());
  EXPECT_TRUE(gen->CurrentStackUnitPolygons().empty());

  // Inside: kept, at display precision (3.125e-5 vertically).
  EXPECT_EQ(gen->ShiftFromImagePoint(0.1, 0.0625), (Point2D{0.1, 0.0625}));
  Point2D s = gen->ShiftFromImagePoint(0.1000123, -0.0625123);
  EXPECT_NEAR(s.x, 0.1, 1e-12);
  EXPECT_NEAR(s.y, -0.0625, 1e-12);

  // Outside: the nearest allowed pair, a display step further is outside.
  for (const double h : {0.5, -0.5}) {
    s = gen->ShiftFromImagePoint(h, 0.0);
    EXPECT_TRUE(Fits(*gen, s)) << h;
    EXPECT_TRUE(AtDisplayPrecision(s, zone.aspect)) << h;
    EXPECT_EQ(s.y, 0.0) << h;
    EXPECT_NEAR(std::fabs(s.x), 0.1375, 1e-4) << h;
    EXPECT_FALSE(Fits(*gen, {s.x + std::copysign(kStep, h), 0.0})) << h;
  }
  s = gen->ShiftFromImagePoint(0.4, 0.5);
  EXPECT_TRUE(Fits(*gen, s));
  EXPECT_TRUE(AtDisplayPrecision(s, zone.aspect));
}

// A stacked database projector takes its pitches from the state, not from the custom body, and
// the shift keeps every unit of the rig inside the image circle.
TEST_F(ProjectorStateTest, ARigOfADatabaseProjectorHoldsEveryUnit) {
  BaseObject* op = NewProjector(1, 3);
  BaseContainer* bc = op->GetDataInstance();
  bc->SetBool(kProjStacking, true);
  bc->SetInt32(kProjStackRows, 1);
  bc->SetInt32(kProjStackColumns, 2);
  bc->SetFloat(kProjBodyWidth, 500);  // a custom body that the database projector does not use
  bc->SetFloat(kProjImageWidth, 400);
  ProjectorGenerator* gen = Gen(op);
  const std::shared_ptr<const ProjectorState> state = Resolve(op);
  ASSERT_TRUE(state && state->loaded);
  gen->RefreshStackUnitPolygons(bc);
  const std::vector<Point2D> units = gen->CurrentStackUnitPolygons();
  ASSERT_EQ(units.size(), 2u);
  const double half_pitch = state->body_size.x / 2 / 400;
  EXPECT_NEAR(units[0].x, -half_pitch, 1e-12);
  EXPECT_NEAR(units[1].x, half_pitch, 1e-12);

  const Point2D s = gen->ShiftFromImagePoint(0.5, 0.0);
  EXPECT_TRUE(Fits(*gen, s));
  EXPECT_LT(s.x, 0.1375 - half_pitch + 1e-4);  // the right unit reaches the edge first
}

#endif

}  // namespace
