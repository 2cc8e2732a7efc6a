#pragma once

// Checks over meshes shared by the geometry tests.

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "geometry/mesh3d.h"

namespace common_drave::testing {

// The corners a polygon uses: three for a triangle (d = -1), else four.
inline std::vector<int32_t> Corners(const std::array<int32_t, 4>& p) {
  if (p[3] == -1) return {p[0], p[1], p[2]};
  return {p[0], p[1], p[2], p[3]};
}

// Empty when every index lies inside the vertex list, uvs and slots have
// their parallel lengths, slots name existing slot names and no vertex or
// uv is NaN or infinite; otherwise what is wrong first.
inline std::string MeshRecordError(const Mesh3D& mesh) {
  const auto n = static_cast<int64_t>(mesh.vertices.size());
  for (size_t i = 0; i < mesh.polygons.size(); ++i) {
    for (int32_t k : Corners(mesh.polygons[i])) {
      if (k < 0 || k >= n) return "polygon " + std::to_string(i) + " index " + std::to_string(k);
    }
  }
  if (!mesh.uvs.empty() && mesh.uvs.size() != mesh.vertices.size()) return "uv count";
  if (!mesh.polygon_slots.empty() && mesh.polygon_slots.size() != mesh.polygons.size()) {
    return "slot count";
  }
  for (int32_t s : mesh.polygon_slots) {
    if (s < -1 || s >= static_cast<int64_t>(mesh.slot_names.size())) return "slot name";
  }
  for (const Vector3D& v : mesh.vertices) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return "vertex value";
  }
  for (const auto& [u, v] : mesh.uvs) {
    if (!std::isfinite(u) || !std::isfinite(v)) return "uv value";
  }
  return {};
}

// Directed edges that do not appear exactly once with their reverse exactly
// once: zero for a closed surface whose polygons all face the same way.
inline int OpenOrFlippedEdges(const Mesh3D& mesh) {
  std::map<std::pair<int32_t, int32_t>, int> edges;
  for (const auto& p : mesh.polygons) {
    const std::vector<int32_t> c = Corners(p);
    for (size_t k = 0; k < c.size(); ++k) ++edges[{c[k], c[(k + 1) % c.size()]}];
  }
  int bad = 0;
  for (const auto& [e, count] : edges) {
    const auto reverse = edges.find({e.second, e.first});
    if (count != 1 || reverse == edges.end() || reverse->second != 1) ++bad;
  }
  return bad;
}

// Volume by the divergence theorem, each polygon fanned from its first
// corner; negative when the right-handed normals point inwards.
inline double SignedVolume(const Mesh3D& mesh) {
  double volume = 0;
  for (const auto& p : mesh.polygons) {
    const std::vector<int32_t> c = Corners(p);
    for (size_t k = 1; k + 1 < c.size(); ++k) {
      const Vector3D& a = mesh.vertices[c[0]];
      volume += a.Dot(mesh.vertices[c[k]].Cross(mesh.vertices[c[k + 1]])) / 6;
    }
  }
  return volume;
}

// Whether the segment p-q crosses the inside of the triangle a-b-c (ends,
// edges and corners excluded).
inline bool SegmentCrossesTriangle(const Vector3D& p, const Vector3D& q, const Vector3D& a, const Vector3D& b,
                                   const Vector3D& c) {
  constexpr double eps = 1e-9;
  const Vector3D d = q - p, e1 = b - a, e2 = c - a, h = d.Cross(e2);
  const double det = e1.Dot(h);
  if (std::abs(det) < 1e-15) return false;
  const Vector3D s = p - a, k = s.Cross(e1);
  const double u = s.Dot(h) / det, v = d.Dot(k) / det, t = e2.Dot(k) / det;
  return u > eps && v > eps && u + v < 1 - eps && t > eps && t < 1 - eps;
}

// Pairs of polygons (split into triangles from their first corner) that pass
// through each other; polygons that share a corner position are not compared.
// Zero for a surface that does not fold through itself.
inline int SelfIntersections(const Mesh3D& mesh) {
  std::vector<std::array<int32_t, 3>> triangles;
  for (const auto& p : mesh.polygons) {
    const std::vector<int32_t> c = Corners(p);
    for (size_t k = 1; k + 1 < c.size(); ++k) triangles.push_back({c[0], c[k], c[k + 1]});
  }
  const auto& v = mesh.vertices;
  int crossings = 0;
  for (size_t i = 0; i < triangles.size(); ++i) {
    for (size_t j = i + 1; j < triangles.size(); ++j) {
      const auto& a = triangles[i];
      const auto& b = triangles[j];
      bool share = false;
      for (int32_t x : a) {
        for (int32_t y : b) share = share || (v[x] - v[y]).Length() < 1e-9;
      }
      if (share) continue;
      bool cross = false;
      for (int k = 0; k < 3 && !cross; ++k) {
        cross = SegmentCrossesTriangle(v[a[k]], v[a[(k + 1) % 3]], v[b[0]], v[b[1]], v[b[2]]) ||
                SegmentCrossesTriangle(v[b[k]], v[b[(k + 1) % 3]], v[a[0]], v[a[1]], v[a[2]]);
      }
      crossings += cross;
    }
  }
  return crossings;
}

}  // namespace common_drave::testing
