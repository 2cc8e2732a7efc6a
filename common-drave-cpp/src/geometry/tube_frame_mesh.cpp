/*
 * Builds a box frame from one corner piece that is mirrored into the eight corners and joined by
 * tubes. The sizes give a tube size s and, for each axis, the outer and inner extents; these place
 * all corner points, which are then merged where opposite tube ends meet and renumbered. Corner
 * faces and tube walls are written against the new numbers, so the merging has to be finished
 * before the first face. The winding is reversed in corners that are mirror images, which keeps
 * the facing the same all round.
 */
#include "geometry/tube_frame_mesh.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace common_drave {
namespace {

// Also the stride of the point numbering: point j of corner i sits at i * 42 + j until the shared
// points are merged.
constexpr int kCornerPoints = 42;

// Corner points in units of the tube size, measured inwards from the
// corner's outer faces; 3.5 marks a point of a tube end.
constexpr std::array<std::array<double, 3>, kCornerPoints> kCornerTable{{
    {3.5, 0.892, 0},   {3.5, 1, 0.108},   {3.5, 0, 0.108},   {3.5, 0.108, 0},
    {3.5, 0.108, 1},   {3.5, 0, 0.892},   {3.5, 1, 0.892},   {3.5, 0.892, 1},
    {0.108, 1, 3.5},   {0, 0.892, 3.5},   {0, 0.108, 3.5},   {0.108, 0, 3.5},
    {1, 0.892, 3.5},   {0.892, 1, 3.5},   {0.892, 0, 3.5},   {1, 0.108, 3.5},
    {0, 0.108, 0.108}, {0.108, 0.108, 0}, {0.108, 0, 0.108}, {0, 0.892, 0.108},
    {0.892, 1, 1},     {1, 1, 0.892},     {1, 0.892, 1},     {0, 3.5, 0.108},
    {0.108, 3.5, 0},   {0, 0.108, 0.892}, {0.108, 0, 0.892}, {0.892, 3.5, 0},
    {1, 3.5, 0.108},   {0.108, 1, 1},     {0.892, 0.108, 0}, {0, 0.892, 0.892},
    {0.108, 0.892, 0}, {1, 3.5, 0.892},   {0.892, 3.5, 1},   {0.892, 0, 0.108},
    {0.892, 0, 0.892}, {0.892, 0.892, 0}, {1, 0.108, 1},     {0.108, 3.5, 1},
    {0, 3.5, 0.892},   {1, 1, 0.108},
}};

// Faces of one corner; a row whose last two entries are equal is a triangle.
constexpr std::array<std::array<int32_t, 4>, 32> kFaceTable{{
    {32, 37, 27, 24}, {41, 21, 33, 28}, {20, 29, 39, 34}, {31, 19, 23, 40},
    {37, 32, 17, 30}, {26, 36, 35, 18}, {35, 36, 5, 2},   {22, 12, 13, 20},
    {21, 41, 1, 6},   {22, 38, 15, 12}, {19, 31, 25, 16}, {25, 31, 9, 10},
    {29, 20, 13, 8},  {11, 14, 36, 26}, {37, 30, 3, 0},   {15, 38, 36, 14},
    {38, 22, 7, 4},   {21, 6, 7, 22},   {20, 21, 22, 22}, {9, 31, 29, 8},
    {16, 25, 26, 18}, {25, 10, 11, 26}, {18, 17, 16, 16}, {27, 37, 41, 28},
    {32, 24, 23, 19}, {33, 21, 20, 34}, {39, 29, 31, 40}, {30, 17, 18, 35},
    {5, 36, 38, 4},   {35, 2, 3, 30},   {17, 32, 19, 16}, {1, 41, 37, 0},
}};

// The eight points around the tube end of each axis (x, y, z).
constexpr std::array<std::array<int32_t, 8>, 3> kRingTable{{
    {5, 2, 3, 0, 1, 6, 7, 4},
    {27, 24, 23, 40, 39, 34, 33, 28},
    {12, 13, 8, 9, 10, 11, 14, 15},
}};

}  // namespace

std::optional<TubeFrameMesh> BuildTubeFrameMesh(double width, double height, double depth, double thickness) {
  const std::array<double, 3> size{width, height, depth};
  for (double v : size) {
    // Written as !(v > 0) so that NaN, which fails every comparison, is refused as well.
    if (!(v > 0) || !std::isfinite(v)) return std::nullopt;
  }
  const double m = std::min({width, height, depth});
  // A NaN thickness fails both comparisons and takes the m / 4 branch. That branch always
  // collapses the smallest axis, since 3.5 * m / 4 = 0.875 m is more than its half side m / 2.
  const double s = thickness > 0 && thickness < m / 2 ? thickness : m / 4;
  std::array<double, 3> half{}, inner{};
  std::array<bool, 3> collapsed{};
  for (int k = 0; k < 3; ++k) {
    half[k] = size[k] / 2;
    // Where the tube ends lie, 3.5 tube sizes in from the outer face: side 2 with s = 0.09 gives 1
    // - 0.315 = 0.685. Side 0.5 with s = 0.1 gives 0.25 - 0.35 = -0.1; the corners would pass
    // through each other, so their ends are put on the middle plane instead.
    inner[k] = half[k] - 3.5 * s;
    if (inner[k] <= 0) {
      inner[k] = 0;
      collapsed[k] = true;
    }
  }

  std::vector<Vector3D> all;
  all.reserve(8 * kCornerPoints);
  for (int i = 0; i < 8; ++i) {
    for (const auto& row : kCornerTable) {
      std::array<double, 3> p{};
      for (int k = 0; k < 3; ++k) {
        // 3.5 is a marker here, not a distance; the other table entries are at most 1.
        p[k] = row[k] >= 3.5 ? inner[k] : half[k] - s * row[k];
        // Bit k of the corner number mirrors axis k, so corner 0 is on the positive side of all
        // three axes and corner 7 on the negative side.
        if (i & (1 << k)) p[k] = -p[k];
      }
      all.push_back({p[0], p[1], p[2]});
    }
  }

  // Along a collapsed axis the tube ends of the corner pair coincide: the
  // far corner's ring stands for the near corner's.
  std::vector<int32_t> stands_for(all.size());
  // Each point starts out standing for itself; only the rings of collapsed axes are redirected
  // below.
  for (size_t k = 0; k < all.size(); ++k) stands_for[k] = static_cast<int32_t>(k);
  for (int axis = 0; axis < 3; ++axis) {
    if (!collapsed[axis]) continue;
    for (int i = 0; i < 8; ++i) {
      if (i & (1 << axis)) continue;
      const int far = i + (1 << axis);
      for (int32_t r : kRingTable[axis]) {
        // The far corner's ring point gives way to the near corner's. The three rings have no
        // point in common, so a point is redirected at most once and its target still stands for
        // itself, even with several axes collapsed.
        stands_for[far * kCornerPoints + r] = i * kCornerPoints + r;
      }
    }
  }
  std::vector<int32_t> index(all.size());
  std::vector<Vector3D> points;
  points.reserve(all.size());
  for (size_t k = 0; k < all.size(); ++k) {
    if (stands_for[k] == static_cast<int32_t>(k)) {
      index[k] = static_cast<int32_t>(points.size());
      points.push_back(all[k]);
    }
  }
  // Can run in place: a kept point maps to its own number, and a dropped one reads the number of a
  // kept point, which no step of this loop changes.
  for (size_t k = 0; k < all.size(); ++k) index[k] = index[stands_for[k]];
  auto at = [&index](int corner, int32_t j) { return index[corner * kCornerPoints + j]; };

  std::vector<BuilderFace> faces;
  faces.reserve(8 * kFaceTable.size() + 12 * 8);
  for (int i = 0; i < 8; ++i) {
    // Mirroring along an odd number of axes turns the faces inside out, so those corners list
    // their points in reverse. Corner 3, mirrored in x and y, keeps the table's order.
    const bool odd = std::popcount(static_cast<unsigned>(i)) % 2 == 1;
    for (const auto& row : kFaceTable) {
      const int32_t a = at(i, row[0]), b = at(i, row[1]), c = at(i, row[2]), d = at(i, row[3]);
      if (row[2] == row[3]) {
        faces.push_back(odd ? BuilderFace{c, b, a, 0, true} : BuilderFace{a, b, c, 0, true});
      } else {
        faces.push_back(odd ? BuilderFace{d, c, b, a, false} : BuilderFace{a, b, c, d, false});
      }
    }
  }
  for (int axis = 0; axis < 3; ++axis) {
    // The two corners already share these ring points; a wall between them would have no area.
    if (collapsed[axis]) continue;
    const auto& ring = kRingTable[axis];
    for (int i = 0; i < 8; ++i) {
      // Visits each pair of corners once, from the one whose bit is clear, which gives four tubes
      // along the axis.
      if (i & (1 << axis)) continue;
      const int k = i + (1 << axis);
      const bool odd = std::popcount(static_cast<unsigned>(i)) % 2 == 1;
      for (int j = 0; j < 8; ++j) {
        // The modulo joins the ring's last point to its first, so eight quads close the tube.
        const int32_t p = at(i, ring[j]), sq = at(i, ring[(j + 1) % 8]);
        const int32_t u = at(k, ring[j]), r = at(k, ring[(j + 1) % 8]);
        faces.push_back(odd ? BuilderFace{r, u, p, sq, false} : BuilderFace{sq, p, u, r, false});
      }
    }
  }
  TubeFrameMesh result;
  result.mesh = MeshFromFaceList(points, faces, 1.0);
  return result;
}

}  // namespace common_drave
