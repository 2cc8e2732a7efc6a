// Camera projections over shared receiver points, and the need measured on their outline.
#include <gtest/gtest.h>

#include "mesh_projection.h"

namespace cinema::internal {
namespace {

// A flat wall at z = 10 of n x n square cells over [-half, half] in x and y, two triangles per
// cell (as a mesh splits a quad: a b c, a c d); notched: without its bottom left cell.
std::vector<Vector> Wall(int n, Float half, bool notched = false) {
  std::vector<Vector> out;
  const Float step = 2 * half / n;
  for (int j = 0; j < n; ++j)
    for (int i = notched && j == 0 ? 1 : 0; i < n; ++i) {
      // Each grid point's coordinates the same bits in every cell it is a corner of.
      auto at = [&](int x, int y) { return Vector{-half + x * step, -half + y * step, 10}; };
      const Vector a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
      out.insert(out.end(), {a, b, c, a, c, d});
    }
  return out;
}

// A camera at the origin looking along +z; its picture spans tan = 0.5 / inv_k each way (at z =
// 10 the square of half side 5 / inv_k), aspect 1.
CameraProjection Projector(Float inv_k) {
  CameraProjection pc;
  pc.inv_k = inv_k;
  pc.aspect = 1;
  return pc;
}

// A view of 1000 x 1000 pixels from (x, y, 0) along +z with focal length over aperture k: at
// z = 10 it shows the square of half side 5 / k about (x, y), 100 k pixels per unit.
ViewProjection View(Float k, Float x = 0, Float y = 0) {
  ViewProjection v;
  v.camera.off = {x, y, 0};
  v.width = v.height = 1000;
  v.focal_length = 36 * k;
  v.aperture = 36;
  return v;
}

Float Area(const MeshProjection& p) {
  Float area = 0;
  for (std::size_t i = 0; i + 2 < p.triangles.size(); i += 3)
    area += 0.5 * Length(Cross(p.triangles[i + 1] - p.triangles[i], p.triangles[i + 2] - p.triangles[i]));
  return area;
}

// A triangle is inner when each of its edges is shared with one triangle of its plane: on a
// flat wall of 4 x 4 cells, those no edge of the wall meets; a fold makes the triangles along
// it outer.
TEST(MeshProjection, InnerTrianglesAreThoseNoEdgeOrFoldOfTheReceiverMeets) {
  // 4 x 4 cells over [-4, 4], cell (i, j) split into a b c (edges: bottom a b, right b c and
  // the diagonal) and a c d (the diagonal, top c d, left d a). a b c is inner where the cell
  // has one below and one to the right (j > 0, i < 3): 3 x 3; a c d where it has one above
  // and one to the left: 3 x 3. 18 in all.
  const std::vector<Vector> flat = Wall(4, 4);
  const ProjectionReceiver wall(flat);
  EXPECT_EQ(wall.Points().size(), 25u) << "the corners shared: 5 x 5 points";
  int inner = 0;
  for (std::size_t t = 0; t < flat.size() / 3; ++t) inner += wall.Inner(t);
  EXPECT_EQ(inner, 18);
  // Folding the right half back (x > 0 moves to z = 10 + x): the triangles with an edge on the
  // fold x = 0 turn outer: a b c of the cells i = 1 (right edge on x = 0; inner in rows j = 1,
  // 2, 3) and a c d of the cells i = 2 (left edge on x = 0; inner in rows 0, 1, 2). 18 - 6 = 12.
  std::vector<Vector> folded = flat;
  for (Vector& p : folded)
    if (p.x > 0) p.z = 10 + p.x;
  const ProjectionReceiver fold(folded);
  inner = 0;
  for (std::size_t t = 0; t < folded.size() / 3; ++t) inner += fold.Inner(t);
  EXPECT_EQ(inner, 12);
  // Flat: a flat wall of more than 32 triangles (its outline the four corners); not the folded
  // or notched one, nor one of 32 triangles or fewer.
  EXPECT_EQ(ProjectionReceiver(Wall(5, 4)).FlatOutline().size(), 4u);
  EXPECT_TRUE(ProjectionReceiver(Wall(5, 4, true)).FlatOutline().empty());
  EXPECT_TRUE(wall.FlatOutline().empty());
  std::vector<Vector> folded5 = Wall(5, 4);
  for (Vector& p : folded5)
    if (p.x > 0) p.z = 10 + p.x;
  EXPECT_TRUE(ProjectionReceiver(folded5).FlatOutline().empty());
}

// The shared points of large receivers, in the order their corners first come: a wall of 60 x
// 60 cells has 61 x 61 = 3,721 points (each grid point once, whatever the distance between the
// cells it is a corner of: one row of cells is 360 corners), the 21,600 corners each naming the
// point of its own bits; 600 cells apart (each cell its own four corners, as a mesh of loose
// quads) have 2,400 points, cell k's triangles a b c and a c d naming 4k, 4k + 1, 4k + 2 and
// 4k, 4k + 2, 4k + 3.
TEST(MeshProjection, ManySharedPointsAreEachKeptOnceInTheOrderTheyCome) {
  const std::vector<Vector> wall = Wall(60, 30);
  const ProjectionReceiver shared(wall);
  ASSERT_EQ(shared.Points().size(), 3721u);
  ASSERT_EQ(shared.Corners().size(), wall.size());
  for (std::size_t i = 0; i < wall.size(); ++i)
    ASSERT_TRUE(shared.Points()[shared.Corners()[i]] == wall[i]) << "corner " << i;
  // The first cell's corners a b c are the first three points; the second cell's b and c are new.
  EXPECT_EQ(shared.Corners()[0], 0u);
  EXPECT_EQ(shared.Corners()[1], 1u);
  EXPECT_EQ(shared.Corners()[2], 2u);
  EXPECT_EQ(shared.Corners()[5], 3u);   // d
  EXPECT_EQ(shared.Corners()[6], 1u);   // cell 1's a is cell 0's b
  EXPECT_EQ(shared.Corners()[7], 4u);   // cell 1's b
  EXPECT_EQ(shared.Corners()[8], 5u);   // cell 1's c
  EXPECT_EQ(shared.Corners()[11], 2u);  // cell 1's d is cell 0's c
  std::vector<Vector> loose;
  for (int k = 0; k < 600; ++k) {
    const Float x = 3.0 * (k % 30), y = 3.0 * (k / 30);  // 2 x 2 cells 1 apart
    const Vector a{x, y, 10}, b{x + 2, y, 10}, c{x + 2, y + 2, 10}, d{x, y + 2, 10};
    loose.insert(loose.end(), {a, b, c, a, c, d});
  }
  const ProjectionReceiver apart(loose);
  ASSERT_EQ(apart.Points().size(), 2400u);
  for (std::uint32_t k = 0; k < 600; ++k) {
    const std::uint32_t want[6] = {4 * k, 4 * k + 1, 4 * k + 2, 4 * k, 4 * k + 2, 4 * k + 3};
    for (std::size_t n = 0; n < 6; ++n) ASSERT_EQ(apart.Corners()[6 * k + n], want[n]) << "cell " << k;
  }
}

// The pieces over shared points are the parts of the triangles inside the picture, with its
// coordinates: on a wall of 6 x 6 cells over [-6, 6] without the cell over [-6, -4]^2, a
// picture over [-5, 5] (inv_k 1) covers 100 - 1 (the notch's part, [-5, -4]^2) square units;
// the 4 x 4 middle cells (over [-4, 4]) lie strictly inside it and are inner, their 32
// triangles interior; the cut border cells are not.
TEST(MeshProjection, APictureOverSharedPointsKeepsTheInnerWholeTrianglesAsInterior) {
  const ProjectionReceiver wall(Wall(6, 6, true));
  MeshProjection pr;
  ProjectionOutline outline;
  ProjectOnto(wall, Projector(1), pr, &outline);
  ASSERT_EQ(pr.triangles.size(), pr.coords.size());
  ASSERT_EQ(outline.interior.size() * 3, pr.triangles.size());
  EXPECT_NEAR(Area(pr), 99, 1e-9);
  int interior = 0;
  for (std::size_t i = 0; i < outline.interior.size(); ++i) {
    if (outline.interior[i] != kInteriorPiece) continue;
    ++interior;
    for (std::size_t k = 3 * i; k < 3 * i + 3; ++k) {
      EXPECT_LE(std::abs(pr.triangles[k].x), 4 + 1e-12);
      EXPECT_LE(std::abs(pr.triangles[k].y), 4 + 1e-12);
    }
  }
  EXPECT_EQ(interior, 32);
  for (std::size_t i = 0; i < pr.triangles.size(); ++i) {
    // s = x / 10 + 0.5, t = 0.5 - y / 10 (the top of the picture at y = 5), q = 10.
    const Vector w = pr.triangles[i], c = pr.coords[i];
    ASSERT_NEAR(c.z, 10, 1e-12);
    EXPECT_NEAR(c.x / c.z, w.x / 10 + 0.5, 1e-12);
    EXPECT_NEAR(c.y / c.z, 0.5 - w.y / 10, 1e-12);
  }
}

// The need on a dense flat wall, where the view and the picture are both square to it: screen
// pixels per picture width = (pixels per unit of the view at z = 10) x (units per picture
// width at z = 10) = 100 k x 10 / inv_k. The outline alone gives it, including where the
// view's frame lies inside the projection and cuts only interior pieces; on the flat wall the
// projection is its outline cut by the picture, a few pieces, measured where the frame cuts them.
TEST(MeshProjection, TheNeedOnADenseWallIsMeasuredOnTheOutlineAndWhereTheFrameCutsIt) {
  const ProjectionReceiver flat(Wall(40, 6)), notched(Wall(40, 6, true));
  ASSERT_FALSE(flat.FlatOutline().empty());
  ASSERT_TRUE(notched.FlatOutline().empty());
  struct Case {
    const char* name;
    Float view_k, view_x, view_y, inv_k;
    Float need;  // 100 view_k x 10 / inv_k
  } cases[] = {
      {"the picture inside the frame, cut by its own edges", 1, 0, 0, 2, 500},
      {"the frame inside the picture, which it cuts alone", 4, 0, 0, 1, 4000},
      // [0.625, 1.875]^2 at z = 10: no corner of the flat wall's pieces, nor a point a
      // quarter of their edges apart (steps of 2.5 from -5), lies inside it.
      {"a small frame inside the picture, off the pieces' corners", 8, 1.25, 1.25, 1, 8000},
      {"the picture over the whole wall and the frame", 2, 0, 0, 0.5, 4000},
  };
  for (const Case& c : cases)
    for (const ProjectionReceiver* wall : {&flat, &notched}) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(wall == &flat ? "flat" : "notched");
      MeshProjection pr;
      ProjectionOutline outline;
      ProjectOnto(*wall, Projector(c.inv_k), pr, &outline);
      if (wall == &flat) {
        EXPECT_LE(pr.triangles.size(), 3u * 6) << "a handful of pieces";
      }
      const ViewProjection view = View(c.view_k, c.view_x, c.view_y);
      const Matrix to_view = Inverse(view.camera);
      PictureNeed need;
      AddProjectionNeed(view, to_view, pr, outline, need);
      EXPECT_NEAR(need.width, c.need, c.need * 1e-6);
      EXPECT_NEAR(need.height, c.need, c.need * 1e-6);
      if (wall == &notched) {
        // The same as measured over every piece of the dense receiver.
        PictureNeed every;
        AddPictureNeed(view, to_view, pr.triangles, pr.coords, every);
        EXPECT_NEAR(need.width, every.width, c.need * 1e-6);
      }
    }
}

}  // namespace
}  // namespace cinema::internal
