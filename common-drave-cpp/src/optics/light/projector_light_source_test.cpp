#include "optics/light/projector_light_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "optics/light/beam_coverage.h"
#include "optics/light/luma_beam.h"
#include "mathematics/test_printers.h"

namespace common_drave {
namespace {

// The beam test as first written, with every division, kept as the oracle.
bool IlluminanceAtReference(const ProjectorLightSource& s, const Matrix4x4& inverse_frame, const Vector3D& point,
                            double& lux) {
  lux = 0.0;
  if (!(s.screen_width > 0.0 && s.aspect > 0.0 && s.screen_distance > 0.0)) return false;
  const Vector3D p = inverse_frame.TransformPoint(point);
  if (p.z >= -1e-6) return false;
  const double w0 = s.screen_width;
  const double a = s.aspect;
  const double depth = -p.z;
  const double k = depth / s.screen_distance;
  double cx = 0.0;
  double cy = 0.0;
  if (s.nominal_distance > 1e-6) {
    const double base = s.shift_base_is_height ? w0 * a : w0;
    const double growth = depth / s.nominal_distance;
    const double divisor = s.matrix_width > 0.0 ? s.matrix_width : 1.0;
    cx = -(s.lens_shift_h / divisor) * w0 * growth;
    cy = (s.lens_shift_v / divisor) * base * growth;
  }
  if (std::abs(p.x - cx) > w0 * k * 0.5 || std::abs(p.y - cy) > w0 * a * k * 0.5) return false;
  const double ap = std::max(s.aperture_width, 0.0);
  const double w = (w0 - ap) * k + ap;
  const double h = (w0 * a - ap) * k + ap;
  if (w <= 0.0 || h <= 0.0) {
    lux = 0.0;
    return false;
  }
  if (s.lumens > 0.0) lux = s.lumens / (w * h);
  return true;
}

// The beam leaves the origin along -Z of the identity frame.
ProjectorLightSource AxisSource(double lumens = 3000.0) {
  ProjectorLightSource s;
  s.name = "axis";
  s.screen_width = 2.0;
  s.aspect = 0.5625;
  s.screen_distance = 3.0;
  s.lumens = lumens;
  return s;
}

struct Lit {
  bool in;
  double lux;
  double distance;
};

Lit At(const ProjectorLightSource& s, const Vector3D& p) {
  Lit r{false, -1.0, -1.0};
  r.in = s.IlluminanceAndDistanceAt(p, r.lux, r.distance);
  return r;
}

TEST(IlluminanceTest, Figures) {
  const ProjectorLightSource s = AxisSource();
  EXPECT_NEAR(At(s, {0, 0, -3}).lux, 3000.0 / (2 * 1.125), 1e-9);
  EXPECT_NEAR(At(s, {0, 0, -3}).lux, 1333.3, 0.05);
  EXPECT_NEAR(At(s, {0, 0, -1.5}).lux, 5333.3, 0.05);
  EXPECT_DOUBLE_EQ(At(s, {0, 0, -1.5}).distance, 1.5);
  const Lit outside = At(s, {1.01, 0, -3});
  EXPECT_FALSE(outside.in);
  EXPECT_EQ(outside.lux, 0.0);
  EXPECT_EQ(outside.distance, 0.0);
  EXPECT_TRUE(At(s, {1.0, 0.5625, -3}).in);  // exactly on the image edge is inside
  EXPECT_FALSE(At(s, {0, 0.57, -3}).in);
}

TEST(IlluminanceTest, PlaneOfTheLens) {
  const ProjectorLightSource s = AxisSource();
  EXPECT_FALSE(At(s, {0, 0, -1e-6}).in);
  EXPECT_FALSE(At(s, {0, 0, 0.5}).in);
  const Lit near = At(s, {0, 0, -1.1e-6});
  EXPECT_TRUE(near.in);
  EXPECT_GT(near.lux, 1e12);
}

TEST(IlluminanceTest, SourceVariants) {
  ProjectorLightSource dark = AxisSource(0.0);
  const Lit d = At(dark, {0, 0, -2});
  EXPECT_TRUE(d.in);
  EXPECT_EQ(d.lux, 0.0);

  // An aperture as wide as the image keeps the beam's size (aspect 1) at every depth.
  ProjectorLightSource tube = AxisSource();
  tube.aspect = 1.0;
  tube.aperture_width = 2.0;
  EXPECT_DOUBLE_EQ(At(tube, {0, 0, -0.5}).lux, 750.0);
  EXPECT_DOUBLE_EQ(At(tube, {0, 0, -30}).lux, 750.0);
  // A negative aperture counts as 0.
  ProjectorLightSource negative = AxisSource();
  negative.aperture_width = -1.0;
  EXPECT_DOUBLE_EQ(At(negative, {0, 0, -1.5}).lux, At(AxisSource(), {0, 0, -1.5}).lux);
  // An aperture wider than the image would shrink the beam to nothing further out.
  ProjectorLightSource funnel = AxisSource();
  funnel.aperture_width = 4.0;
  EXPECT_TRUE(At(funnel, {0, 0, -3}).in);
  EXPECT_FALSE(At(funnel, {0, 0, -6}).in);  // width (2 - 4) x 2 + 4 = 0

  for (auto degenerate : {&ProjectorLightSource::screen_width, &ProjectorLightSource::aspect,
                          &ProjectorLightSource::screen_distance}) {
    ProjectorLightSource s = AxisSource();
    s.*degenerate = 0.0;
    s.cone_world = Matrix4x4::Scale(0, 0, 0);  // rejected before the frame is inverted
    EXPECT_FALSE(At(s, {0, 0, -3}).in);
    double lux = 5.0;
    EXPECT_FALSE(s.IlluminanceAt(Matrix4x4{}, {0, 0, -3}, lux));
    EXPECT_EQ(lux, 0.0);
  }
}

TEST(IlluminanceTest, LensShift) {
  ProjectorLightSource s = AxisSource();
  s.nominal_distance = 3.0;
  s.lens_shift_h = 0.5;
  s.lens_shift_v = 0.5;
  // At the nominal depth the image centre moves by half a width to -x and half a width up.
  EXPECT_TRUE(At(s, {-1.0, 1.0, -3}).in);
  EXPECT_FALSE(At(s, {0.1, 0, -3}).in);
  EXPECT_TRUE(At(s, {-0.5, 0.5, -1.5}).in);  // the shift grows with depth
  // As a fraction of the image height the vertical shift is smaller; x is unchanged.
  s.shift_base_is_height = true;
  EXPECT_FALSE(At(s, {-1.0, 1.0 + 0.5625 / 2 + 0.01, -3}).in);
  EXPECT_TRUE(At(s, {-1.0, 0.5625 / 2, -3}).in);
  EXPECT_TRUE(At(s, {-1.9, 0.5625 / 2, -3}).in);
  // matrix_width divides both shifts.
  s.shift_base_is_height = false;
  s.matrix_width = 2.0;
  EXPECT_TRUE(At(s, {-0.5, 0.5, -3}).in);
  // Without a nominal distance the shifts are ignored.
  s.nominal_distance = 1e-6;
  EXPECT_TRUE(At(s, {0, 0, -3}).in);
  EXPECT_FALSE(At(s, {-1.5, 0, -3}).in);
}

TEST(IlluminanceTest, SingularFrameLightsNothing) {
  ProjectorLightSource s = AxisSource();
  s.cone_world.SetAxisZ({0, 0, 0});
  ASSERT_FALSE(s.cone_world.Inverse().has_value());
  // The axis source lights this point with 3000 / (2 x 1.125) lux from 3 m; without an
  // inverse the frame lights nothing there.
  const Lit lit = At(s, {0, 0, -3});
  EXPECT_FALSE(lit.in);
  EXPECT_EQ(lit.lux, 0.0);
  EXPECT_EQ(lit.distance, 0.0);
  EXPECT_EQ(PixelSizeMmAtPoint(s, {0, 0, -3}, 1920), 0.0);
  EXPECT_EQ(PixelSizeMmAtPoint(s, {0, 0, -3}, 0), 0.0);  // no columns: nothing inverted
  // Beside a sound source, only that one contributes.
  const IlluminanceResult both = GatherIlluminanceAtPoint({AxisSource(), s}, {0, 0, -3}, {});
  ASSERT_EQ(both.contributions.size(), 1u);
  EXPECT_EQ(both.contributions[0].source_index, 0u);
  EXPECT_NEAR(both.total, 3000.0 / (2 * 1.125), 1e-9);
  EXPECT_NEAR(both.contributions[0].distance, 3.0, 1e-12);
}

TEST(IlluminanceTest, FromConeAimsAlongTheLookDirection) {
  const ProjectorLightSource s = ProjectorLightSourceFromCone(
      "P1", {1, 2, 3}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, 2.0, 0.5, 1.5, 3.0, {0.1, -0.2}, 5000.0, 0.1);
  EXPECT_EQ(s.name, "P1");
  EXPECT_EQ(s.cone_world.AxisX(), (Vector3D{-1, 0, 0}));
  EXPECT_EQ(s.cone_world.AxisY(), (Vector3D{0, 0, 1}));
  EXPECT_EQ(s.cone_world.AxisZ(), (Vector3D{0, 1, 0}));
  EXPECT_EQ(s.cone_world.Position(), (Vector3D{1, 2, 3}));
  EXPECT_DOUBLE_EQ(s.nominal_distance, 3.0);
  EXPECT_DOUBLE_EQ(s.lens_shift_h, 0.1);
  EXPECT_DOUBLE_EQ(s.lens_shift_v, -0.2);
  EXPECT_DOUBLE_EQ(s.matrix_width, 1.0);
  EXPECT_FALSE(s.shift_base_is_height);
  EXPECT_DOUBLE_EQ(s.aperture_width, 0.1);
  // The beam leaves along the look direction: a point near the shifted image centre at
  // the screen (local x = -0.2, y = -0.4) is lit, a point behind the lens is not.
  const Lit centre = At(s, Vector3D{1, 2, 3} + Vector3D{0.2, -3, -0.2});
  EXPECT_TRUE(centre.in);
  EXPECT_NEAR(centre.lux, 5000.0 / (2.0 * 1.0), 1e-9);
  EXPECT_FALSE(At(s, {1, 5, 3}).in);
}

TEST(IlluminanceTest, RandomPointsAgreeAndConserveTheLight) {
  std::mt19937_64 rng(50);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  int lit = 0;
  for (int i = 0; i < 20000; ++i) {
    const Vector3D look = Vector3D{u(rng), u(rng), u(rng)};
    if (look.Length() < 0.1) continue;
    const Vector3D f = look.Normalized();
    const Vector3D side = f.Cross({0.3, 0.4, 0.866}).Normalized();
    const Vector3D up = side.Cross(f);
    ProjectorLightSource s = ProjectorLightSourceFromCone(
        "r", {u(rng) * 5, u(rng) * 5, u(rng) * 5}, -side, up, f, 1 + std::abs(u(rng)) * 4,
        0.4 + std::abs(u(rng)), 0.5 + std::abs(u(rng)) * 2, 1 + std::abs(u(rng)) * 9,
        {u(rng) * 0.5, u(rng) * 0.5}, 1000 + std::abs(u(rng)) * 1e4, std::abs(u(rng)) * 0.3);
    const Vector3D p = s.cone_world.TransformPoint({u(rng) * 3, u(rng) * 3, -std::abs(u(rng)) * 20});
    const Lit a = At(s, p);
    const Matrix4x4 inverse = s.cone_world.Inverse().value();
    double lux = -1.0;
    ASSERT_EQ(s.IlluminanceAt(inverse, p, lux), a.in);
    ASSERT_DOUBLE_EQ(lux, a.lux);
    if (!a.in) continue;
    ++lit;
    ASSERT_NEAR(a.distance, (p - s.cone_world.Position()).Length(), 1e-12);
    // The lumens spread over the beam's cross-section at the point's depth.
    const double k = -inverse.TransformPoint(p).z / s.screen_distance;
    const double w = (s.screen_width - s.aperture_width) * k + s.aperture_width;
    const double h = (s.screen_width * s.aspect - s.aperture_width) * k + s.aperture_width;
    ASSERT_NEAR(a.lux * w * h, s.lumens, 1e-9 * s.lumens);
  }
  EXPECT_GT(lit, 1000);
}

// Random sources (unit and other matrix widths, the screen at and away from
// the nominal distance, shifts of either base, odd and degenerate values) and
// points in and around their beams: the same answer and the same lux bits as
// the oracle, with and without the distance.
TEST(IlluminanceTest, RandomSourcesAndPointsMatchTheReference) {
  std::mt19937_64 rng(106);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const auto pick = [&](std::initializer_list<double> values) { return values.begin()[rng() % values.size()]; };
  constexpr double kInf = std::numeric_limits<double>::infinity();
  for (int source = 0; source < 4000; ++source) {
    const Vector3D position{u(rng) * 5, u(rng) * 5, 1 + u(rng)};
    const Vector3D look = Vector3D{u(rng), u(rng), u(rng) * 0.3}.Normalized();
    const Vector3D right = look.Cross({0, 0, 1}).Normalized();
    const double width = pick({0.0, -1.0, 4.0, 1.0 + 5 * std::abs(u(rng)), kInf});
    const double ratio = pick({1.8, 0.0, 0.5 + std::abs(u(rng))});
    ProjectorLightSource s = ProjectorLightSourceFromCone(
        "S", position, -right, right.Cross(look), look, width, pick({0.5625, 0.0, 0.75}), ratio,
        pick({width * ratio, width * ratio, 3.0, 0.0, 1e-300}), {u(rng) * 0.5, u(rng) * 0.5},
        pick({12000.0, 0.0, -5.0}), pick({0.12, 0.0, -0.1, 2 * width}));
    s.matrix_width = pick({1.0, 1.0, 2.0, -1.0, 0.0, 0.3});
    s.shift_base_is_height = rng() % 2 == 0;
    if (rng() % 8 == 0) s.nominal_distance = pick({1e-6, 0.0, s.screen_distance * 2});
    const Matrix4x4 inverse = s.cone_world.Inverse().value();
    for (int i = 0; i < 100; ++i) {
      const double depth = pick({-8.0 - 6 * u(rng), 1e-6 * u(rng), -1e-6, 2.0 * u(rng)});
      const Vector3D local{u(rng) * 4, u(rng) * 3, depth};
      const Vector3D point = s.cone_world.TransformPoint(local);
      double lux = -1.0;
      double want = -1.0;
      const bool in = s.IlluminanceAt(inverse, point, lux);
      ASSERT_EQ(in, IlluminanceAtReference(s, inverse, point, want));
      ASSERT_EQ(std::memcmp(&lux, &want, sizeof lux), 0) << lux << " vs " << want;
      double distance_lux = -1.0;
      double distance = -1.0;
      ASSERT_EQ(s.IlluminanceAndDistanceAt(point, distance_lux, distance), in);
      ASSERT_EQ(std::memcmp(&distance_lux, &want, sizeof lux), 0) << distance_lux << " vs " << want;
    }
  }
}

// The batch form gives every point IlluminanceAt's answer and lux bits: sources
// without shift, with shift at and away from the nominal distance, of either shift
// base, without lumens and degenerate; points inside, on the image's edges, just
// outside, on and behind the lens plane, far off and not numbers; odd and even
// counts (the last point alone), with and without the lit list.
// The vector forms of IlluminanceAtPoints this processor runs (and the one
// chosen for it), each to be held to the single call.
std::vector<IlluminanceLanes> AvailableLanes() {
  std::vector<IlluminanceLanes> lanes;
  for (const IlluminanceLanes l : {IlluminanceLanes::kChosen, IlluminanceLanes::kTwo, IlluminanceLanes::kFour}) {
    if (IlluminanceLanesAvailable(l)) lanes.push_back(l);
  }
  return lanes;
}

std::vector<std::pair<IlluminanceLanes, bool>> LanesAndLit() {
  std::vector<std::pair<IlluminanceLanes, bool>> cases;
  for (const IlluminanceLanes l : AvailableLanes()) {
    for (const bool with_lit : {true, false}) cases.emplace_back(l, with_lit);
  }
  return cases;
}

TEST(IlluminanceTest, PointsAtOnceMatchOneCallPerPoint) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  std::vector<ProjectorLightSource> sources;
  sources.push_back(AxisSource());
  sources.push_back(AxisSource(0.0));
  ProjectorLightSource shifted = AxisSource();
  shifted.nominal_distance = 3.0;  // the screen distance: the growth is k
  shifted.lens_shift_h = 0.25;
  shifted.lens_shift_v = -0.4;
  shifted.aperture_width = 0.1;
  sources.push_back(shifted);
  shifted.nominal_distance = 4.5;  // away from the screen: its own division
  shifted.shift_base_is_height = true;
  shifted.matrix_width = 2.0;
  sources.push_back(shifted);
  ProjectorLightSource narrow = shifted;
  narrow.aperture_width = 5.0;  // wider than the image: the cross-section shrinks to nothing
  sources.push_back(narrow);
  ProjectorLightSource degenerate = AxisSource();
  degenerate.screen_distance = 0.0;
  sources.push_back(degenerate);
  sources.push_back(ProjectorLightSourceFromCone("cone", {1, 2, 3}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 2.0, 0.5,
                                                 1.5, 3.0, {0.1, -0.2}, 5000.0, 0.1));
  // Local points of the identity frame, the image 2 x 1.125 m at 3 m (half sizes at depth d:
  // d / 3 and 0.1875 d); the cone source sees them moved and turned.
  const std::vector<Vector3D> local = {
      {0, 0, -3},      {0.5, 0.2, -3}, {1, 0.5625, -3},  {-1, -0.5625, -3}, {1.0000001, 0, -3}, {0, 0.5626, -3},
      {0, 0, -1e-6},   {0, 0, -2e-6},  {0, 0, 0},       {0, 0, 2},          {0.3, 0.1, -12},   {40, 0, -3},
      {0.2, 0.1, -0.5}, {kNaN, 0, -3}, {0, 0, kNaN},    {0, 0, -kInf},      {-0.6, -0.3, -6},
  };
  for (std::size_t si = 0; si < sources.size(); ++si) {
    const ProjectorLightSource& s = sources[si];
    const Matrix4x4 inverse = s.cone_world.Inverse().value();
    std::vector<Vector3D> points;
    for (const Vector3D& p : local) points.push_back(s.cone_world.TransformPoint(p));
    // Every remainder of two and four lanes, and loops of one to four groups.
    const std::size_t n = points.size();
    for (const std::size_t count : {n, n - 1, n - 2, n - 3, std::size_t{8}, std::size_t{5}, std::size_t{4},
                                    std::size_t{3}, std::size_t{2}, std::size_t{1}, std::size_t{0}}) {
      for (const auto& [lanes, with_lit] : LanesAndLit()) {
        SCOPED_TRACE(::testing::Message() << "source " << si << " count " << count << " lanes "
                                          << static_cast<int>(lanes) << " lit " << with_lit);
        std::vector<double> lux(count, -1.0);
        std::unique_ptr<bool[]> lit(new bool[count + 1]);
        const std::size_t lit_count = s.IlluminanceAtPointsIn(lanes, inverse, points.data(), count, lux.data(),
                                                              with_lit ? lit.get() : nullptr);
        std::size_t want_count = 0;
        for (std::size_t i = 0; i < count; ++i) {
          double want = -1.0;
          const bool in = s.IlluminanceAt(inverse, points[i], want);
          want_count += in;
          EXPECT_EQ(std::memcmp(&lux[i], &want, sizeof want), 0) << "point " << i << ": " << lux[i] << " vs " << want;
          if (with_lit) {
            EXPECT_EQ(lit[i], in) << "point " << i;
          }
        }
        EXPECT_EQ(lit_count, want_count);
      }
    }
  }
  // By hand, the axis source (no aperture): at 3 m the image is 2 x 1.125 m, 3000 / 2.25 =
  // 1333.33 lux, inside and on its corner alike; at 6 m 4 x 2.25 m, 3000 / 9 lux.
  const ProjectorLightSource axis = AxisSource();
  const Vector3D hand[] = {{0, 0, -3}, {1, 0.5625, -3}, {-2, 1.125, -6}, {2.01, 0, -6}, {0, 0, 1}};
  double lux[5];
  bool lit[5];
  EXPECT_EQ(axis.IlluminanceAtPoints(Matrix4x4{}, hand, 5, lux, lit), 3u);
  EXPECT_DOUBLE_EQ(lux[0], 3000.0 / 2.25);
  EXPECT_DOUBLE_EQ(lux[1], 3000.0 / 2.25);
  EXPECT_DOUBLE_EQ(lux[2], 3000.0 / 9.0);
  EXPECT_EQ(lux[3], 0.0);
  EXPECT_EQ(lux[4], 0.0);
  EXPECT_TRUE(lit[0] && lit[1] && lit[2]);
  EXPECT_FALSE(lit[3] || lit[4]);
}

// Random sources and points as above, in lists of every length up to 9: the batch
// form against the single call, bit for bit.
TEST(IlluminanceTest, RandomPointsAtOnceMatchOneCallPerPoint) {
  std::mt19937_64 rng(107);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const auto pick = [&](std::initializer_list<double> values) { return values.begin()[rng() % values.size()]; };
  for (int source = 0; source < 2000; ++source) {
    const Vector3D position{u(rng) * 5, u(rng) * 5, 1 + u(rng)};
    const Vector3D look = Vector3D{u(rng), u(rng), u(rng) * 0.3}.Normalized();
    const Vector3D right = look.Cross({0, 0, 1}).Normalized();
    const double width = pick({0.0, 4.0, 1.0 + 5 * std::abs(u(rng))});
    const double ratio = pick({1.8, 0.0, 0.5 + std::abs(u(rng))});
    ProjectorLightSource s = ProjectorLightSourceFromCone(
        "S", position, -right, right.Cross(look), look, width, pick({0.5625, 0.75}), ratio,
        pick({width * ratio, 3.0}), {u(rng) * 0.5, u(rng) * 0.5}, pick({12000.0, 0.0}), pick({0.12, 0.0, 2 * width}));
    s.matrix_width = pick({1.0, 2.0, -1.0});
    s.shift_base_is_height = rng() % 2 == 0;
    const Matrix4x4 inverse = s.cone_world.Inverse().value();
    const std::size_t count = rng() % 10;
    std::vector<Vector3D> points;
    for (std::size_t i = 0; i < count; ++i)
      points.push_back(s.cone_world.TransformPoint({u(rng) * 4, u(rng) * 3, pick({-8.0 - 6 * u(rng), 1e-6 * u(rng)})}));
    for (const IlluminanceLanes lanes : AvailableLanes()) {
      std::vector<double> lux(count, -1.0);
      std::unique_ptr<bool[]> lit(new bool[count + 1]);
      s.IlluminanceAtPointsIn(lanes, inverse, points.data(), count, lux.data(), lit.get());
      for (std::size_t i = 0; i < count; ++i) {
        double want = -1.0;
        ASSERT_EQ(lit[i], s.IlluminanceAt(inverse, points[i], want)) << "lanes " << static_cast<int>(lanes);
        ASSERT_EQ(std::memcmp(&lux[i], &want, sizeof want), 0)
            << lux[i] << " vs " << want << ", lanes " << static_cast<int>(lanes);
      }
    }
  }
}

// A matrix width that is not a positive number divides the shifts as 1, in the light source,
// the luma beam and the coverage's clip volume alike: no point far outside the image is lit.
TEST(IlluminanceTest, MatrixWidthThatIsNotPositiveDividesTheShiftsAsOne) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  for (const std::pair<double, double>& shifts : {std::pair{0.0, 0.0}, {0.25, -0.4}}) {
    ProjectorLightSource unit = ProjectorLightSourceFromCone("S", {0, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 2.0,
                                                             0.5625, 1.5, 3.0, shifts, 3000.0, 0.1);
    BeamClipVolume unitVolume;
    ASSERT_TRUE(MakeBeamClipVolume(unit, unitVolume));
    for (const double width : {0.0, -0.0, -1.0, kNaN, kInf}) {
      SCOPED_TRACE(::testing::Message() << "shift " << shifts.first << " width " << width);
      ProjectorLightSource s = unit;
      s.matrix_width = width;
      // Far beside the image, 3 m out: nothing.
      const IlluminanceResult far = GatherIlluminanceAtPoint({s}, {40.0, 3.0, -25.0}, {});
      EXPECT_EQ(far.total, 0.0);
      EXPECT_TRUE(far.contributions.empty());
      const LumaBeam beam = MakeLumaBeam(s);
      const Matrix4x4 inverse = s.cone_world.Inverse().value();
      for (const Vector3D& point : {Vector3D{0, 3, 0}, {-0.5, 3, 0.3}, {0.9, 3, -0.2}, {1.6, 6, 0.7},
                                    {-1.2, 6, -0.9}, {40, 3, -25}, {0, -3, 0}}) {
        SCOPED_TRACE(::testing::Message() << point.x << " " << point.y << " " << point.z);
        double lux = -1, want = -1, beamLux = -1;
        const bool in = s.IlluminanceAt(inverse, point, lux);
        EXPECT_EQ(in, unit.IlluminanceAt(inverse, point, want));
        EXPECT_EQ(lux, want);
        EXPECT_EQ(beam.LuxAtWorldPoint(point, beamLux), in);
        EXPECT_NEAR(beamLux, want, 1e-9 * want);
      }
      BeamClipVolume volume;
      ASSERT_TRUE(MakeBeamClipVolume(s, volume));
      for (std::size_t i = 0; i < std::size(volume.planes); ++i) {
        EXPECT_EQ(volume.planes[i].a, unitVolume.planes[i].a) << i;
        EXPECT_EQ(volume.planes[i].b, unitVolume.planes[i].b) << i;
        EXPECT_EQ(volume.planes[i].c, unitVolume.planes[i].c) << i;
        EXPECT_EQ(volume.planes[i].d, unitVolume.planes[i].d) << i;
      }
    }
  }
}

TEST(IlluminanceTest, GatherSkipsBlockedSourcesAndSortsByLux) {
  ProjectorLightSource weak = AxisSource(1000.0);
  weak.name = "weak";
  ProjectorLightSource blocked = AxisSource(9000.0);
  blocked.name = "blocked";
  ProjectorLightSource strong = AxisSource(4000.0);
  strong.name = "strong";
  ProjectorLightSource dark = AxisSource(0.0);
  dark.name = "dark";
  ProjectorLightSource away = AxisSource(8000.0);
  away.name = "away";
  away.cone_world = Matrix4x4::RotationX(180);  // looks the other way
  const std::vector<ProjectorLightSource> sources{weak, blocked, strong, dark, away};
  std::vector<std::size_t> asked;
  const IlluminanceResult r = GatherIlluminanceAtPoint(
      sources, {0, 0, -3}, [&](std::size_t i, const ProjectorLightSource& s, const Vector3D& p) {
        asked.push_back(i);
        EXPECT_EQ(&s, &sources[i]);
        EXPECT_EQ(p, (Vector3D{0, 0, -3}));
        return i == 1;
      });
  EXPECT_EQ(asked, (std::vector<std::size_t>{0, 1, 2, 3}));  // only sources whose beam reaches
  ASSERT_EQ(r.contributions.size(), 3u);
  EXPECT_EQ(r.contributions[0].source_name, "strong");
  EXPECT_EQ(r.contributions[0].source_index, 2u);
  EXPECT_EQ(r.contributions[1].source_name, "weak");
  EXPECT_EQ(r.contributions[2].source_name, "dark");
  EXPECT_EQ(r.contributions[2].lux, 0.0);
  EXPECT_DOUBLE_EQ(r.contributions[0].distance, 3.0);
  EXPECT_DOUBLE_EQ(r.total, 5000.0 / 2.25);

  const IlluminanceResult open = GatherIlluminanceAtPoint(sources, {0, 0, -3}, {});
  EXPECT_EQ(open.contributions.size(), 4u);
  EXPECT_DOUBLE_EQ(open.total, 14000.0 / 2.25);
  EXPECT_EQ(GatherIlluminanceAtPoint({}, {}, {}).contributions.size(), 0u);
}

TEST(IlluminanceTest, PixelSize) {
  const ProjectorLightSource s = AxisSource();
  EXPECT_NEAR(PixelSizeMmAtPoint(s, {0, 0, -3}, 1920), 2000.0 / 1920.0, 1e-12);
  EXPECT_NEAR(PixelSizeMmAtPoint(s, {0, 0, -3}, 1920), 1.0417, 1e-4);
  EXPECT_NEAR(PixelSizeMmAtPoint(s, {50, 50, -6}, 1000), 4.0, 1e-12);  // not tested against the beam
  EXPECT_EQ(PixelSizeMmAtPoint(s, {0, 0, 3}, 1920), 0.0);              // behind the lens
  EXPECT_EQ(PixelSizeMmAtPoint(s, {0, 0, -3}, 0), 0.0);
  EXPECT_EQ(PixelSizeMmAtPoint(s, {0, 0, -3}, -5), 0.0);
  ProjectorLightSource wide = s;
  wide.aperture_width = 0.2;
  EXPECT_NEAR(PixelSizeMmAtPoint(wide, {0, 0, 0}, 100), 2.0, 1e-12);  // the aperture at the lens
  ProjectorLightSource no_screen = s;
  no_screen.screen_distance = 0.0;
  EXPECT_EQ(PixelSizeMmAtPoint(no_screen, {0, 0, -3}, 1920), 0.0);
}

TEST(IlluminanceTest, LensApertureWidth) {
  EXPECT_DOUBLE_EQ(LensApertureWidth(true, 0.0, true, 0.2), 0.1);
  EXPECT_DOUBLE_EQ(LensApertureWidth(true, 0.3, true, 0.2), 0.3);
  EXPECT_DOUBLE_EQ(LensApertureWidth(false, 0.5, true, 0.2), 0.2);
  EXPECT_DOUBLE_EQ(LensApertureWidth(false, 0.5, false, 0.2), 0.1);
}

}  // namespace
}  // namespace common_drave
