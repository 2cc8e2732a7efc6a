/*
 * Pins the exact points, corner order and counts that the PolyMesh builders give, then converts
 * many of the shapes with MeshFromPolyMesh to count open or flipped edges and measure volume.
 * Literal indices are part of what is checked: a builder that orders its points or faces
 * differently fails here even when the shape looks the same. Clamped segment counts and random
 * extrusion sizes cover input that the literal cases do not. Where a volume is measured it must be
 * negative, because the faces wind towards the inside.
 */
#include "geometry/poly_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "geometry/mesh_testing.h"
#include "mathematics/test_printers.h"

namespace common_drave {
namespace {

using Face = std::vector<int32_t>;
using Quad = std::array<int32_t, 4>;

TEST(PolyMeshTest, ConversionFansLongFacesAndDropsShortOnes) {
  PolyMesh p;
  p.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.5, 2, 0}, {0, 1, 0}};
  p.faces = {{0, 1, 2}, {0, 1, 2, 3}, {0, 1, 2, 3, 4}, {0, 1}, {}};
  const Mesh3D m = MeshFromPolyMesh(p);
  EXPECT_EQ(m.vertices.size(), 5u);
  // A triangle carries -1 in its fourth place. The face of five corners gives 5 - 2 = 3 triangles
  // that share corner 0, and the last two faces leave nothing, so the result holds 1 + 1 + 3 = 5
  // polygons.
  EXPECT_EQ(m.polygons,
            (std::vector<Quad>{
                {0, 1, 2, -1}, {0, 1, 2, 3}, {0, 1, 2, -1}, {0, 2, 3, -1}, {0, 3, 4, -1}}));
  EXPECT_TRUE(m.uvs.empty());
  EXPECT_TRUE(m.polygon_slots.empty());
}

TEST(PolyMeshTest, BoxCornersAndFaces) {
  const PolyMesh b = MakeBoxPolyMesh(2, 4, 6);
  ASSERT_EQ(b.points.size(), 8u);
  EXPECT_EQ(b.points[0], (Vector3D{-1, -2, -3}));
  EXPECT_EQ(b.points[6], (Vector3D{1, 2, 3}));
  EXPECT_EQ(b.faces[1], (Face{5, 4, 7, 6}));
  EXPECT_EQ(b.faces[5], (Face{3, 2, 6, 7}));
  const Mesh3D m = MeshFromPolyMesh(b);
  EXPECT_EQ(testing::OpenOrFlippedEdges(m), 0);
  EXPECT_NEAR(testing::SignedVolume(m), -48.0, 1e-12);  // normals point inwards
}

TEST(PolyMeshTest, RectangleAndRings) {
  const PolyMesh r = MakeRectPolyMesh(2, 1, 5, 10, 20);
  // Width 2 spans y = 10 - 1 to 10 + 1 and height 1 spans z = 20 - 0.5 to 20 + 0.5. The corners
  // start at low y and low z and go along y first.
  EXPECT_EQ(r.points,
            (std::vector<Vector3D>{{5, 9, 19.5}, {5, 11, 19.5}, {5, 11, 20.5}, {5, 9, 20.5}}));
  EXPECT_EQ(r.faces, (std::vector<Face>{{0, 1, 2, 3}}));

  // The three points already present show that a ring is known by the index of its first point,
  // which is the size before the call: 3, then 3 + 4 = 7.
  std::vector<Vector3D> points(3);
  EXPECT_EQ(AddRectRing(points, 1, 1, 1, 0, 0), 3);
  EXPECT_EQ(AddRectRing(points, 2, 1, 1, 0, 0), 7);
  std::vector<Face> faces;
  BridgeRectRings(faces, 3, 7);
  CapRectRing(faces, 3);
  // Each bridge face takes two corners of ring 3, then the matching two of ring 7 in reverse, with
  // the sides in the order 0-1, 2-3, 3-0, 1-2. The cap lists its ring backwards so that a shared
  // edge runs the opposite way: 3 to 4 in the first side, 4 to 3 in the cap.
  EXPECT_EQ(faces, (std::vector<Face>{
                       {3, 4, 8, 7}, {5, 6, 10, 9}, {6, 3, 7, 10}, {4, 5, 9, 8}, {6, 5, 4, 3}}));
}

TEST(PolyMeshTest, StraightExtrusionIsAnOpenTubeWithBackCap) {
  const PolyMesh e = MakeExtrusionPolyMesh(2, 1, 10, 0.5, -0.25, false, false);
  ASSERT_EQ(e.points.size(), 8u);
  EXPECT_EQ(e.points[0], (Vector3D{-0.1, -1, -0.5}));
  // The offsets move the far rectangle only: y = 0.5 - 2 / 2 = -0.5 and z = -0.25 - 1 / 2 = -0.75,
  // while the near one stays centred on the axis.
  EXPECT_EQ(e.points[4], (Vector3D{10, -0.5, -0.75}));
  ASSERT_EQ(e.faces.size(), 5u);
  EXPECT_EQ(e.faces[0], (Face{3, 2, 1, 0}));

  const PolyMesh capped = MakeExtrusionPolyMesh(2, 1, 10, 0.5, -0.25, true, false);
  // The front cap brings four points of its own, equal to the far ring but not shared with it,
  // hence 8 + 4 points.
  ASSERT_EQ(capped.points.size(), 12u);
  EXPECT_EQ(capped.faces.back(), (Face{8, 9, 10, 11}));
  EXPECT_EQ(capped.points[8], e.points[4]);
  // Only the far rim is open: the back cap faces the same way as the tube.
  EXPECT_EQ(testing::OpenOrFlippedEdges(MeshFromPolyMesh(e)), 4);
}

TEST(PolyMeshTest, FlaredExtrusionTapersOrStopsAtTheHousing) {
  // Long: housing 2 x 1.6 x ... then a tapering tube to the far rectangle.
  const PolyMesh lng = MakeExtrusionPolyMesh(1, 1, 10, 0, 0, false, true);
  // Four rings of four points: housing back, housing front, window and far rectangle. The faces
  // are the back cap, then four each for housing sides, front plate and tube.
  EXPECT_EQ(lng.points.size(), 16u);
  EXPECT_EQ(lng.faces.size(), 1u + 4 + 4 + 4);
  // H = V = max(1.6 * 0.5, 1) = 1; m = 1; k = 0.1.
  EXPECT_EQ(lng.points[0], (Vector3D{-0.5, -1, -1}));
  EXPECT_EQ(lng.points[4], (Vector3D{1, -1, -1}));
  // The window is the far rectangle scaled by k: 0.5 * 0.1 = 0.05. It sits at x = 1 of 10, so the
  // tube walls lie on straight lines from the origin to the far corners.
  EXPECT_EQ(lng.points[8], (Vector3D{1, -0.05, -0.05}));
  EXPECT_EQ(lng.points[12], (Vector3D{10, -0.5, -0.5}));
  EXPECT_EQ(lng.faces[5], (Face{4, 5, 9, 8}));

  // Short: the housing reaches the far end (k >= 0.999), no tube.
  const PolyMesh shrt = MakeExtrusionPolyMesh(1, 1, 0.8, 0, 0, true, true);
  EXPECT_EQ(shrt.points.size(), 16u);  // three rings and the front cap
  // The point count equals that of the long form, so the face count is what tells them apart: 10
  // here against 13 there.
  EXPECT_EQ(shrt.faces.size(), 1u + 4 + 4 + 1);
  EXPECT_EQ(shrt.faces.back(), (Face{12, 13, 14, 15}));
  EXPECT_EQ(shrt.points[12], (Vector3D{0.8, -0.5, -0.5}));

  // Zero length: k = 1, the housing has no depth beyond its window.
  const PolyMesh flat = MakeExtrusionPolyMesh(1, 1, 0, 0, 0, true, true);
  EXPECT_EQ(flat.faces.size(), 10u);
  EXPECT_TRUE(testing::MeshRecordError(MeshFromPolyMesh(flat)).empty());
}

TEST(PolyMeshTest, FrontCapIsAlwaysTheLastFace) {
  // The fixed seed keeps the generator's sequence the same from run to run, so a failing shape can
  // be met again.
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> size(0.01, 5), offset(-3, 3), length(0, 20);
  for (int i = 0; i < 400; ++i) {
    const double w = size(rng), h = size(rng), len = length(rng), oy = offset(rng),
                 oz = offset(rng);
    const bool flared = i % 2 == 0;
    const PolyMesh e = MakeExtrusionPolyMesh(w, h, len, oy, oz, true, flared);
    const auto n = static_cast<int32_t>(e.points.size());
    ASSERT_EQ(e.faces.back(), (Face{n - 4, n - 3, n - 2, n - 1}));
    // Besides being last, the cap's points keep the rectangle's corner order: the first is low y
    // and low z, the third is high y and high z.
    ASSERT_EQ(e.points[n - 4], (Vector3D{len, oy - w / 2, oz - h / 2}));
    ASSERT_EQ(e.points[n - 2], (Vector3D{len, oy + w / 2, oz + h / 2}));
    ASSERT_TRUE(testing::MeshRecordError(MeshFromPolyMesh(e)).empty());
  }
}

TEST(PolyMeshTest, CylinderAndConeSegmentCounts) {
  struct Case {
    int32_t asked;
    int32_t used;
  };
  // Both ends of the clamp are covered. The largest int32_t matters because a count such as 2 * n
  // + 2 would overflow if it were formed before the clamp.
  for (const Case c : {Case{-5, 3}, Case{0, 3}, Case{1, 3}, Case{2, 3}, Case{3, 3}, Case{4, 4},
                       Case{24, 24}, Case{kMaxMeshSegments, kMaxMeshSegments},
                       Case{std::numeric_limits<int32_t>::max(), kMaxMeshSegments}}) {
    SCOPED_TRACE(c.asked);
    const PolyMesh cyl = MakeCylinderPolyMesh(1, 2, c.asked);
    // Two rings and two cap centres give 2n + 2 points; n side quads and n triangles for each cap
    // give 3n faces. With n = 4 that is 10 and 12.
    EXPECT_EQ(cyl.points.size(), size_t(2 * c.used + 2));
    EXPECT_EQ(cyl.faces.size(), size_t(3 * c.used));
    const PolyMesh cone = MakeConePolyMesh(1, 2, c.asked, 'y');
    // The apex, one ring and the base centre make n + 2 points, with n side and n base triangles.
    EXPECT_EQ(cone.points.size(), size_t(c.used + 2));
    EXPECT_EQ(cone.faces.size(), size_t(2 * c.used));
    const Mesh3D cm = MeshFromPolyMesh(cyl);
    const Mesh3D km = MeshFromPolyMesh(cone);
    EXPECT_EQ(testing::OpenOrFlippedEdges(cm), 0);
    EXPECT_EQ(testing::OpenOrFlippedEdges(km), 0);
    // Inscribed polygons: area n/2 sin(2 pi / n), facing as the box.
    const double area = c.used / 2.0 * std::sin(2 * std::numbers::pi / c.used);
    // For n = 4 the area is 2 * sin(90 degrees) = 2, so the cylinder of height 2 gives -4 and the
    // cone a third of that.
    EXPECT_NEAR(testing::SignedVolume(cm), -area * 2, 1e-9);
    EXPECT_NEAR(testing::SignedVolume(km), -area * 2 / 3, 1e-9);
  }
}

TEST(PolyMeshTest, CylinderFigures) {
  const PolyMesh c = MakeCylinderPolyMesh(2, 4, 4);
  EXPECT_EQ(c.points[1], (Vector3D{0, -2, 2}));
  EXPECT_EQ(c.points[4], (Vector3D{2, 2, 0}));
  EXPECT_EQ(c.points[8], (Vector3D{0, -2, 0}));
  EXPECT_EQ(c.points[9], (Vector3D{0, 2, 0}));
  // The last side wraps round to corner 0 of the bottom ring and corner 4 of the top one; without
  // the wrap it would run past the ring.
  EXPECT_EQ(c.faces[3], (Face{3, 0, 4, 7}));
  EXPECT_EQ(c.faces[4], (Face{8, 1, 0}));
  EXPECT_EQ(c.faces[11], (Face{9, 7, 4}));
}

TEST(PolyMeshTest, ConeAxes) {
  // 'q' stands for any unknown letter and must act as 'y'.
  for (const char axis : {'x', 'y', 'z', 'q'}) {
    SCOPED_TRACE(axis);
    const PolyMesh c = MakeConePolyMesh(1, 4, 4, axis);
    const int along = axis == 'x' ? 0 : axis == 'z' ? 2 : 1;
    auto comp = [](const Vector3D& v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; };
    EXPECT_EQ(comp(c.points[0], along), 2.0);
    // A length equal to the component along the axis means the other two are zero, so the apex
    // lies on the axis.
    EXPECT_EQ(c.points[0].Length(), 2.0);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(comp(c.points[i], along), -2.0);
    EXPECT_EQ(c.points[5].Length(), 2.0);  // the base centre
    EXPECT_EQ(c.faces[0], (Face{0, 1, 2}));
    EXPECT_EQ(c.faces[3], (Face{0, 4, 1}));
    EXPECT_EQ(c.faces[4], (Face{5, 2, 1}));
    EXPECT_EQ(testing::OpenOrFlippedEdges(MeshFromPolyMesh(c)), 0);
  }
  // x: (-h/2, r cos, r sin); z: (r cos, r sin, -h/2).
  EXPECT_EQ(MakeConePolyMesh(1, 4, 4, 'x').points[2], (Vector3D{-2, 0, 1}));
  // Point 2 is the second ring point, a quarter turn on, where cos is 0 and sin is 1; it shows
  // which coordinate takes which.
  EXPECT_EQ(MakeConePolyMesh(1, 4, 4, 'z').points[2], (Vector3D{0, 1, -2}));
  EXPECT_EQ(MakeConePolyMesh(1, 4, 4, 'y').points[2], (Vector3D{0, -2, 1}));
}

}  // namespace
}  // namespace common_drave
