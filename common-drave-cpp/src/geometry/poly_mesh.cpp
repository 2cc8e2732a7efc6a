/*
 * Builds boxes, rectangles, extrusions, cylinders and cones as lists of points and of faces that
 * index them, and turns such a list into the mesh record. The rectangular shapes are put together
 * from rings of four points: AddRectRing appends one and returns its first index, which the bridge
 * and cap helpers use to make faces. Those helpers rely on the ring's corner order, so the three
 * must change together. The round shapes share one limit on their segment count.
 */
#include "geometry/poly_mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace common_drave {
namespace {

// At least 3 segments are needed to enclose an area: 0 or a negative count gives 3, and 5000 gives
// 1024.
int32_t RoundSegments(int32_t segments) { return std::clamp(segments, 3, kMaxMeshSegments); }

}  // namespace

// Keeps points and corner order as they are, with no scaling and no mirroring of z, unlike
// MeshFromFaceList.
Mesh3D MeshFromPolyMesh(const PolyMesh& poly) {
  Mesh3D mesh = MakeMesh3D();
  mesh.vertices = poly.points;
  for (const std::vector<int32_t>& f : poly.faces) {
    if (f.size() == 3) {
      mesh.polygons.push_back({f[0], f[1], f[2], -1});
    } else if (f.size() == 4) {
      mesh.polygons.push_back({f[0], f[1], f[2], f[3]});
    } else {
      // Fans the face from its first corner, which suits convex faces: five corners 0 to 4 give 0
      // 1 2, 0 2 3 and 0 3 4. A face with fewer than three corners adds nothing.
      for (size_t i = 1; i + 1 < f.size(); ++i) mesh.polygons.push_back({f[0], f[i], f[i + 1], -1});
    }
  }
  return mesh;
}

// Points 0 to 3 go round the side at -depth / 2 and 4 to 7 repeat them at +depth / 2, so point i +
// 4 lies opposite point i.
PolyMesh MakeBoxPolyMesh(double width, double height, double depth) {
  const double a = width / 2, b = height / 2, c = depth / 2;
  return {{{-a, -b, -c}, {a, -b, -c}, {a, b, -c}, {-a, b, -c},  //
           {-a, -b, c}, {a, -b, c}, {a, b, c}, {-a, b, c}},
          {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7}, {1, 5, 6, 2}, {4, 5, 1, 0}, {3, 2, 6, 7}}};
}

PolyMesh MakeRectPolyMesh(double width, double height, double x, double centre_y, double centre_z) {
  PolyMesh mesh;
  AddRectRing(mesh.points, x, width / 2, height / 2, centre_y, centre_z);
  mesh.faces.push_back({0, 1, 2, 3});
  return mesh;
}

// The ring lies in a plane of constant x, with the width along y and the height along z. Its
// corners turn from +y towards +z, so taken in order they face +x.
int32_t AddRectRing(std::vector<Vector3D>& points, double x, double half_width, double half_height,
                    double centre_y, double centre_z) {
  const auto first = static_cast<int32_t>(points.size());
  points.push_back({x, centre_y - half_width, centre_z - half_height});
  points.push_back({x, centre_y + half_width, centre_z - half_height});
  points.push_back({x, centre_y + half_width, centre_z + half_height});
  points.push_back({x, centre_y - half_width, centre_z + half_height});
  return first;
}

void BridgeRectRings(std::vector<std::vector<int32_t>>& faces, int32_t a, int32_t b) {
  faces.push_back({a, a + 1, b + 1, b});
  faces.push_back({a + 2, a + 3, b + 3, b + 2});
  faces.push_back({a + 3, a, b, b + 3});
  faces.push_back({a + 1, a + 2, b + 2, b + 1});
}

// Runs the ring backwards so that the cap faces -x, as the closed rear end of an extrusion must.
void CapRectRing(std::vector<std::vector<int32_t>>& faces, int32_t a) {
  faces.push_back({a + 3, a + 2, a + 1, a});
}

PolyMesh MakeExtrusionPolyMesh(double width, double height, double length, double offset_y,
                               double offset_z, bool cap_front, bool flared) {
  PolyMesh mesh;
  const double hw = width / 2, hh = height / 2;
  if (!flared) {
    const int32_t a = AddRectRing(mesh.points, -0.1, hw, hh, 0, 0);
    // Only the far ring is shifted, so an offset slants the sides while the rear stays centred on
    // the x axis.
    const int32_t b = AddRectRing(mesh.points, length, hw, hh, offset_y, offset_z);
    CapRectRing(mesh.faces, a);
    BridgeRectRings(mesh.faces, a, b);
  } else {
    // The flared shape is a wide box followed by a passage widening towards the opening. Width 2,
    // height 1, length 5 and no offset give h = 2, v = 1, m = 2 and k = 0.4: the box spans x = -1
    // to 2, and the passage starts there at 0.4 of the opening's size.
    const double h = std::max(std::abs(offset_y) + 1.6 * hw, 2 * hw);
    const double v = std::max(std::abs(offset_z) + 1.6 * hh, 2 * hh);
    const double m = std::min(std::max(h, v), length);
    // Scaling size and offset by m / length puts the passage's edges on straight lines from the
    // origin to the opening. A length of zero or less takes 1 to avoid the division.
    const double k = length > 0 ? m / length : 1.0;
    const int32_t t = AddRectRing(mesh.points, -0.5 * std::max(h, v), h, v, 0, 0);
    const int32_t u = AddRectRing(mesh.points, m, h, v, 0, 0);
    const int32_t a = AddRectRing(mesh.points, m, k * hw, k * hh, k * offset_y, k * offset_z);
    CapRectRing(mesh.faces, t);
    BridgeRectRings(mesh.faces, t, u);
    for (int32_t i = 0; i < 4; ++i) {
      // Fills the flat frame between the box's outer ring and the smaller ring in the same plane.
      mesh.faces.push_back({u + i, u + (i + 1) % 4, a + (i + 1) % 4, a + i});
    }
    // When the box reaches the full length, ring a is already the opening, and a further ring
    // would only add faces of almost no depth.
    if (k < 0.999) {
      const int32_t b = AddRectRing(mesh.points, length, hw, hh, offset_y, offset_z);
      BridgeRectRings(mesh.faces, a, b);
    }
  }
  if (cap_front) {
    const auto n = static_cast<int32_t>(mesh.points.size());
    // The cap gets four points of its own instead of sharing those of the opening.
    AddRectRing(mesh.points, length, hw, hh, offset_y, offset_z);
    mesh.faces.push_back({n, n + 1, n + 2, n + 3});
  }
  return mesh;
}

PolyMesh MakeCylinderPolyMesh(double radius, double height, int32_t segments) {
  const int32_t n = RoundSegments(segments);
  PolyMesh mesh;
  mesh.points.reserve(2 * n + 2);
  for (double y : {-height / 2, height / 2}) {
    for (int32_t i = 0; i < n; ++i) {
      const double phi = 2 * std::numbers::pi * i / n;
      mesh.points.push_back({radius * std::cos(phi), y, radius * std::sin(phi)});
    }
  }
  // The two centres follow both rings: bottom ring 0 to n - 1, top ring n to 2n - 1, then 2n and
  // 2n + 1.
  mesh.points.push_back({0, -height / 2, 0});
  mesh.points.push_back({0, height / 2, 0});
  mesh.faces.reserve(3 * n);
  // The modulo closes the ring: with n = 4, the last side is 3, 0, 4, 7.
  for (int32_t k = 0; k < n; ++k) mesh.faces.push_back({k, (k + 1) % n, n + (k + 1) % n, n + k});
  for (int32_t k = 0; k < n; ++k) mesh.faces.push_back({2 * n, (k + 1) % n, k});
  for (int32_t k = 0; k < n; ++k) mesh.faces.push_back({2 * n + 1, n + k, n + (k + 1) % n});
  return mesh;
}

PolyMesh MakeConePolyMesh(double radius, double height, int32_t segments, char axis) {
  const int32_t n = RoundSegments(segments);
  // (along, c, s) -> a point, for the three axes.
  auto place = [axis](double along, double c, double s) -> Vector3D {
    // Any axis other than 'x' or 'z' is taken as y.
    if (axis == 'x') return {along, c, s};
    if (axis == 'z') return {c, s, along};
    return {c, along, s};
  };
  PolyMesh mesh;
  mesh.points.reserve(n + 2);
  mesh.points.push_back(place(height / 2, 0, 0));
  for (int32_t i = 0; i < n; ++i) {
    const double phi = 2 * std::numbers::pi * i / n;
    mesh.points.push_back(place(-height / 2, radius * std::cos(phi), radius * std::sin(phi)));
  }
  mesh.points.push_back(place(-height / 2, 0, 0));
  mesh.faces.reserve(2 * n);
  // Point 0 is the tip, the ring is 1 to n and n + 1 is the base centre. With n = 4, i = 4 wraps
  // to 4 % 4 + 1 = 1, the first ring point and not the tip.
  for (int32_t i = 1; i <= n; ++i) mesh.faces.push_back({0, i, (i % n) + 1});
  for (int32_t j = 1; j <= n; ++j) mesh.faces.push_back({n + 1, (j % n) + 1, j});
  return mesh;
}

}  // namespace common_drave
