#include "geometry/projection_gate_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>

#include "geometry/mesh_testing.h"
#include "optics/projection_gate.h"
#include "mathematics/test_printers.h"

namespace common_drave {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using UV = std::pair<double, double>;

// Collar corners of a rectangle half_w x half_h at the given depth in front of
// the projector, which looks along -z.
std::array<Vector3D, 4> Corners(double half_w, double half_h, double depth) {
  return {Vector3D{-half_w, -half_h, -depth}, Vector3D{half_w, -half_h, -depth},
          Vector3D{half_w, half_h, -depth}, Vector3D{-half_w, half_h, -depth}};
}

void ExpectFacesAwayFromApex(const Mesh3D& m) {
  for (const auto& p : m.polygons) {
    const Vector3D& a = m.vertices[p[0]];
    const Vector3D& b = m.vertices[p[1]];
    const Vector3D& c = m.vertices[p[2]];
    EXPECT_GT((a + b + c).Dot((b - a).Cross(c - a)), 0);
  }
}

TEST(ProjectionGateMeshTest, SlideFaceAndItsTextureCoordinates) {
  ProjectionGateParams g;
  g.width = 1;
  g.height = 0.5;
  g.depth = 2;
  g.offset_right = 0.2;
  g.offset_up = 0.1;
  g.show_slide = true;
  const ProjectionGateMesh r = BuildProjectionGate(g);
  EXPECT_FALSE(r.collar);
  ASSERT_FALSE(r.mesh.polygons.empty());
  const auto n = static_cast<int32_t>(r.mesh.vertices.size());
  EXPECT_EQ(r.slide_face, static_cast<int32_t>(r.mesh.polygons.size()) - 1);
  // The slide is the far rectangle: depth along +z, offset right towards -x, up towards +y.
  const auto slide = r.mesh.polygons[r.slide_face];
  EXPECT_EQ((std::set<int32_t>(slide.begin(), slide.end())),
            (std::set<int32_t>{n - 4, n - 3, n - 2, n - 1}));
  EXPECT_EQ(r.mesh.vertices[n - 4], (Vector3D{0.3, -0.15, 2}));
  EXPECT_EQ(r.mesh.vertices[n - 3], (Vector3D{-0.7, -0.15, 2}));
  EXPECT_EQ(r.mesh.vertices[n - 2], (Vector3D{-0.7, 0.35, 2}));
  EXPECT_EQ(r.mesh.vertices[n - 1], (Vector3D{0.3, 0.35, 2}));
  ASSERT_EQ(r.mesh.uvs.size(), r.mesh.vertices.size());
  for (int32_t i = 0; i < n - 4; ++i) ASSERT_EQ(r.mesh.uvs[i], (UV{0, 0}));
  EXPECT_EQ(r.mesh.uvs[n - 4], (UV{0, 1}));
  EXPECT_EQ(r.mesh.uvs[n - 3], (UV{1, 1}));
  EXPECT_EQ(r.mesh.uvs[n - 2], (UV{1, 0}));
  EXPECT_EQ(r.mesh.uvs[n - 1], (UV{0, 0}));
  EXPECT_EQ(testing::MeshRecordError(r.mesh), "");

  g.show_slide = false;
  const ProjectionGateMesh open = BuildProjectionGate(g);
  EXPECT_EQ(open.slide_face, -1);
  EXPECT_TRUE(open.mesh.uvs.empty());
  EXPECT_EQ(open.mesh.polygons.size(), r.mesh.polygons.size() - 1);
}

TEST(ProjectionGateMeshTest, CollarFormStitchesCollarToImage) {
  ProjectionGateParams g;
  g.width = 1.6;
  g.height = 0.9;
  g.depth = 3;
  g.collar = true;
  g.cone_corners = Corners(0.04, 0.025, 0.1);
  g.collar_scale = 1;
  g.show_slide = true;
  const ProjectionGateMesh r = BuildProjectionGate(g);
  EXPECT_TRUE(r.collar);
  ASSERT_EQ(r.mesh.vertices.size(), 12u);
  ASSERT_EQ(r.mesh.polygons.size(), 9u);  // eight band triangles and the slide
  for (int i = 0; i < 8; ++i) EXPECT_EQ(r.mesh.polygons[i][3], -1);
  EXPECT_EQ(r.slide_face, 8);
  // A collar corner q ends at (-q.x, q.y, -q.z).
  EXPECT_EQ(r.mesh.vertices[4], (Vector3D{0.04, -0.025, 0.1}));
  // Front corners at the scaled depth.
  EXPECT_EQ(r.mesh.vertices[0], (Vector3D{0.8, -0.45, 3}));
  EXPECT_EQ(testing::MeshRecordError(r.mesh), "");
  ExpectFacesAwayFromApex(r.mesh);

  // The front rectangle is scaled along the cone, within [0.001, 1000].
  g.collar_scale = 0.5;
  EXPECT_EQ(BuildProjectionGate(g).mesh.vertices[0], (Vector3D{0.4, -0.225, 1.5}));
  g.collar_scale = 0;
  EXPECT_EQ(BuildProjectionGate(g).mesh.vertices[0], (Vector3D{0.0008, -0.00045, 0.003}));
  g.collar_scale = 1e6;
  EXPECT_EQ(BuildProjectionGate(g).mesh.vertices[0].z, 3000.0);
}

TEST(ProjectionGateMeshTest, CollarFallbacks) {
  ProjectionGateParams g;
  g.width = 1;
  g.height = 1;
  g.depth = 2;
  g.collar = true;
  g.cone_corners = Corners(0.05, 0.05, 0.1);
  // A zero corner: the flared extrusion instead.
  g.cone_corners[2] = {0, 0, 0};
  const ProjectionGateMesh flared = BuildProjectionGate(g);
  EXPECT_FALSE(flared.collar);
  EXPECT_EQ(flared.mesh.vertices.size(), 16u);
  // A corner behind the apex: the stitching fails and four side quads join the rings.
  g.cone_corners = Corners(0.05, 0.05, 0.1);
  g.cone_corners[1].z = 0.1;
  const ProjectionGateMesh quads = BuildProjectionGate(g);
  EXPECT_TRUE(quads.collar);
  ASSERT_EQ(quads.mesh.polygons.size(), 4u);
  for (const auto& p : quads.mesh.polygons) EXPECT_NE(p[3], -1);
  EXPECT_EQ(testing::MeshRecordError(quads.mesh), "");
}

TEST(ProjectionGateMeshTest, BadSizesGiveAnEmptyMesh) {
  for (const double bad : {0.0, -1.0, kNaN, kInf}) {
    for (int field = 0; field < 3; ++field) {
      ProjectionGateParams g;
      g.width = field == 0 ? bad : 1;
      g.height = field == 1 ? bad : 1;
      g.depth = field == 2 ? bad : 1;
      g.show_slide = true;
      const ProjectionGateMesh r = BuildProjectionGate(g);
      EXPECT_TRUE(r.mesh.vertices.empty());
      EXPECT_TRUE(r.mesh.uvs.empty());
      EXPECT_EQ(r.slide_face, -1);
      EXPECT_FALSE(r.collar);
    }
  }
}

TEST(ProjectionGateMeshTest, StitchRejectsDegenerateRings) {
  std::array<Vector3D, 8> p{};
  for (int i = 0; i < 4; ++i) {
    p[i] = {std::cos(i * 1.57) * 2, std::sin(i * 1.57) * 2, 5};
    p[i + 4] = {std::cos(i * 1.57) * 0.1, std::sin(i * 1.57) * 0.1, 0.5};
  }
  std::vector<std::vector<int32_t>> faces{{9, 9, 9}};
  ASSERT_TRUE(StitchQuadRings(p, faces));
  // Appended, in the order of the merge by angle about the front centre.
  EXPECT_EQ(faces, (std::vector<std::vector<int32_t>>{
                       {9, 9, 9}, {3, 7, 4}, {3, 4, 0}, {0, 4, 5}, {0, 5, 1}, {1, 5, 2}, {2, 5, 6},
                       {2, 6, 3}, {3, 6, 7}}));
  auto broken = p;
  broken[5] = {0, 0, 0};  // a back point at the apex
  faces.clear();
  EXPECT_FALSE(StitchQuadRings(broken, faces));
  broken = p;
  broken[1].z = -1;  // a front point behind the apex
  EXPECT_FALSE(StitchQuadRings(broken, faces));
  broken = p;
  broken[4] = {1, 0, 0};
  broken[6] = {-1, 0, 0};
  broken[5] = {0, 1, 0};
  broken[7] = {0, -1, 0};  // directions that cancel
  EXPECT_FALSE(StitchQuadRings(broken, faces));
  EXPECT_TRUE(faces.empty());
}

// Area of a polygon of points projected from the apex onto the plane z = 1.
double ProjectedArea(const std::vector<Vector3D>& p) {
  double area = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Vector3D& a = p[i];
    const Vector3D& b = p[(i + 1) % p.size()];
    area += (a.x / a.z) * (b.y / b.z) - (b.x / b.z) * (a.y / a.z);
  }
  return area / 2;
}

// Random collars of any aspect on the axis of random unshifted images, both
// rectangles aligned (the form the cone fit gives): the band is eight
// triangles forming a closed ring between the two quadrilaterals that covers
// the space between them exactly once (no fold, no crossing), and the whole
// gate faces away from the apex.
TEST(ProjectionGateMeshTest, RandomStitchesFormAnUnfoldedBand) {
  std::mt19937_64 rng(77);
  std::uniform_real_distribution<double> half(0.0005, 0.002), size(0.5, 4), depth(1, 8);
  for (int trial = 0; trial < 500; ++trial) {
    ProjectionGateParams g;
    g.width = size(rng);
    g.height = size(rng);
    g.depth = depth(rng);
    g.collar = true;
    g.cone_corners = Corners(half(rng), half(rng), 0.1);
    g.show_slide = trial % 2 == 0;
    const ProjectionGateMesh r = BuildProjectionGate(g);
    ASSERT_TRUE(r.collar);
    ASSERT_EQ(testing::MeshRecordError(r.mesh), "");
    ASSERT_EQ(r.mesh.polygons.size(), g.show_slide ? 9u : 8u);
    const std::vector<Vector3D>& v = r.mesh.vertices;
    std::map<std::pair<int32_t, int32_t>, int> edges;
    double band_area = 0;
    for (int i = 0; i < 8; ++i) {
      const auto& t = r.mesh.polygons[i];
      ASSERT_EQ(t[3], -1);
      for (int k = 0; k < 3; ++k) {
        const int32_t p = t[k], q = t[(k + 1) % 3];
        ++edges[{std::min(p, q), std::max(p, q)}];
      }
      band_area += std::abs(ProjectedArea({v[t[0]], v[t[1]], v[t[2]]}));
    }
    int rim = 0, rungs = 0;
    for (const auto& [e, count] : edges) {
      const bool front = e.first < 4 && e.second < 4, back = e.first >= 4 && e.second >= 4;
      if (front || back) {
        ASSERT_EQ(count, 1);
        ++rim;
      } else {
        ASSERT_EQ(count, 2);
        ++rungs;
      }
    }
    ASSERT_EQ(rim, 8);
    ASSERT_EQ(rungs, 8);
    const double between = std::abs(ProjectedArea({v[0], v[1], v[2], v[3]})) -
                           std::abs(ProjectedArea({v[4], v[5], v[6], v[7]}));
    ASSERT_NEAR(band_area, between, 1e-9 * band_area);
    ExpectFacesAwayFromApex(r.mesh);
  }
}

// Signed area of a triangle projected from the apex along `axis`.
double AreaAlong(const Vector3D& axis, const Vector3D& a, const Vector3D& b, const Vector3D& c) {
  const Vector3D u = (std::abs(axis.x) < 0.9 ? Vector3D{1, 0, 0} : Vector3D{0, 1, 0}).Cross(axis);
  const Vector3D v = axis.Cross(u);
  auto at = [&](const Vector3D& p) {
    const double d = p.Dot(axis);
    return std::pair{p.Dot(u) / d, p.Dot(v) / d};
  };
  const auto [ax, ay] = at(a);
  const auto [bx, by] = at(b);
  const auto [cx, cy] = at(c);
  return ((bx - ax) * (cy - ay) - (cx - ax) * (by - ay)) / 2;
}

// The gates the projector object builds: the image of its optics at the far
// end and the collar fitted around the tilted cone, for ordinary ratios,
// aspects and shifts. Seen from the apex the collar holds the image, and the
// band between them covers the space in between exactly once: no triangle
// folds back over its neighbours. A short throw with a strong shift is where
// a merge by angle alone folds.
TEST(ProjectionGateMeshTest, ProjectorCollarsGiveAnUnfoldedBand) {
  struct Optics {
    double throw_ratio, aspect, shift_x, shift_y, clearance;
  };
  std::vector<Optics> cases = {{0.4, 0.5625, -0.15, 0.28125, 0.2}, {0.8, 0.75, -0.25, 0.375, 0.2}};
  std::mt19937_64 rng(909);
  std::uniform_real_distribution<double> ratio(0.3, 3), aspect(0.5, 1), unit(-1, 1),
      clearance(0.05, 0.5);
  for (int i = 0; i < 3000; ++i) {
    const double a = aspect(rng);
    cases.push_back({ratio(rng), a, 0.3 * unit(rng), 0.6 * a * unit(rng), clearance(rng)});
  }
  int checked = 0;
  for (const Optics& o : cases) {
    const ImageShift shift{o.shift_x, o.shift_y};
    const CollarQuad quad = CollarCorners(o.throw_ratio, o.aspect, shift, o.clearance, 1.1);
    if (!quad.valid) continue;
    // As the projector object and the OpenBox object pass them.
    const double f = std::max(2.0, 1 / o.throw_ratio) * 5;
    ProjectionGateParams g;
    g.width = f;
    g.height = f * o.aspect;
    g.depth = f * o.throw_ratio;
    g.offset_right = f * o.shift_x;
    g.offset_up = f * o.shift_y;
    g.collar = true;
    g.cone_corners = quad.corners;
    g.collar_scale = ProjectionGateScale(o.throw_ratio, o.aspect, shift, o.clearance) / f;
    const ProjectionGateMesh r = BuildProjectionGate(g);
    ASSERT_TRUE(r.collar);
    ASSERT_EQ(r.mesh.polygons.size(), 8u);
    const std::vector<Vector3D>& v = r.mesh.vertices;
    Vector3D axis{0, 0, 0};
    for (int k = 4; k < 8; ++k) axis += v[k] * (1 / v[k].Length());
    axis = axis * (1 / axis.Length());
    // Only where the collar holds the image (the cone's tangents are capped).
    const double back = AreaAlong(axis, v[4], v[5], v[6]) + AreaAlong(axis, v[4], v[6], v[7]);
    bool holds = true;
    for (int k = 0; k < 4 && holds; ++k) {
      for (int e = 0; e < 4 && holds; ++e) {
        holds = AreaAlong(axis, v[4 + e], v[4 + (e + 1) % 4], v[k]) * back > 0;
      }
    }
    if (!holds) continue;
    ++checked;
    const double front = AreaAlong(axis, v[0], v[1], v[2]) + AreaAlong(axis, v[0], v[2], v[3]);
    double covered = 0;
    for (const auto& t : r.mesh.polygons) {
      covered += std::abs(AreaAlong(axis, v[t[0]], v[t[1]], v[t[2]]));
    }
    ASSERT_NEAR(covered, std::abs(back) - std::abs(front), 1e-9 * covered)
        << "ratio " << o.throw_ratio << " aspect " << o.aspect << " shift " << o.shift_x << ", "
        << o.shift_y;
    ExpectFacesAwayFromApex(r.mesh);
  }
  EXPECT_GT(checked, 2500);
}

// Any valid gate, shifted or not, with or without collar: a well-formed
// record whose slide, when asked for, is the last polygon over the last four
// vertices, the far rectangle at the given depth.
TEST(ProjectionGateMeshTest, RandomGatesAreWellFormed) {
  std::mt19937_64 rng(4242);
  std::uniform_real_distribution<double> size(0.01, 5), offset(-3, 3), corner(-0.2, 0.2),
      scale(-1, 3);
  for (int trial = 0; trial < 1000; ++trial) {
    ProjectionGateParams g;
    g.width = size(rng);
    g.height = size(rng);
    g.depth = size(rng);
    g.offset_right = offset(rng);
    g.offset_up = offset(rng);
    g.show_slide = trial % 3 != 0;
    g.collar = trial % 2 == 0;
    for (Vector3D& q : g.cone_corners) q = {corner(rng), corner(rng), -std::abs(corner(rng))};
    g.collar_scale = scale(rng);
    const ProjectionGateMesh r = BuildProjectionGate(g);
    ASSERT_EQ(testing::MeshRecordError(r.mesh), "");
    ASSERT_FALSE(r.mesh.polygons.empty());
    if (!g.show_slide) {
      ASSERT_EQ(r.slide_face, -1);
      ASSERT_TRUE(r.mesh.uvs.empty());
      continue;
    }
    const auto n = static_cast<int32_t>(r.mesh.vertices.size());
    ASSERT_EQ(r.slide_face, static_cast<int32_t>(r.mesh.polygons.size()) - 1);
    const auto slide = r.mesh.polygons[r.slide_face];
    ASSERT_EQ((std::set<int32_t>(slide.begin(), slide.end())),
              (std::set<int32_t>{n - 4, n - 3, n - 2, n - 1}));
    const double k = r.collar ? std::clamp(g.collar_scale, 0.001, 1000.0) : 1.0;
    ASSERT_NEAR(r.mesh.vertices[n - 4].z, k * g.depth, 1e-12);
    ASSERT_NEAR(r.mesh.vertices[n - 2].x, -k * (g.offset_right + g.width / 2), 1e-12);
    ASSERT_NEAR(r.mesh.vertices[n - 2].y, k * (g.offset_up + g.height / 2), 1e-12);
    ASSERT_EQ(r.mesh.uvs[n - 4], (UV{0, 1}));
    ASSERT_EQ(r.mesh.uvs[n - 2], (UV{1, 0}));
  }
}

}  // namespace
}  // namespace common_drave
