#include "geometry/projection_gate_mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/poly_mesh.h"

namespace common_drave {
namespace {

using Faces = std::vector<std::vector<int32_t>>;

bool PositiveFinite(double v) { return v > 0 && std::isfinite(v); }

// Reverses the corners after the first of every face whose right-handed
// normal does not point away from the origin.
void FaceAwayFromApex(const std::vector<Vector3D>& points, Faces& faces) {
  for (std::vector<int32_t>& f : faces) {
    if (f.size() < 3) continue;
    const Vector3D& p0 = points[f[0]];
    const Vector3D& p1 = points[f[1]];
    const Vector3D& p2 = points[f[2]];
    if (!((p0 + p1 + p2).Dot((p1 - p0).Cross(p2 - p0)) > 0)) std::reverse(f.begin() + 1, f.end());
  }
}

}  // namespace

bool StitchQuadRings(const std::array<Vector3D, 8>& points, Faces& faces) {
  Vector3D sum{0, 0, 0};
  for (int i = 4; i < 8; ++i) {
    const double length = points[i].Length();
    if (!(length >= 1e-12)) return false;
    sum += points[i] * (1 / length);
  }
  const double sum_length = sum.Length();
  if (!(sum_length >= 1e-9)) return false;
  const Vector3D a = sum * (1 / sum_length);
  Vector3D u = std::abs(a.x) < 0.9 ? Vector3D{1, 0, 0} : Vector3D{0, 1, 0};
  u -= a * u.Dot(a);
  u = u * (1 / u.Length());
  const Vector3D v = a.Cross(u);

  std::array<double, 8> x{}, y{};
  for (int i = 0; i < 8; ++i) {
    const double d = points[i].Dot(a);
    if (!(d > 1e-9)) return false;
    x[i] = points[i].Dot(u) / d;
    y[i] = points[i].Dot(v) / d;
  }
  const double cx = (x[0] + x[1] + x[2] + x[3]) / 4;
  const double cy = (y[0] + y[1] + y[2] + y[3]) / 4;
  std::array<double, 8> angle{};
  for (int i = 0; i < 8; ++i) angle[i] = std::atan2(y[i] - cy, x[i] - cx);

  std::array<int32_t, 4> front{0, 1, 2, 3}, back{4, 5, 6, 7};
  auto by_angle = [&angle](int32_t p, int32_t q) { return angle[p] < angle[q]; };
  std::stable_sort(front.begin(), front.end(), by_angle);
  std::stable_sort(back.begin(), back.end(), by_angle);
  int j = 0;
  while (j < 4 && !(angle[back[j]] >= angle[front[0]])) ++j;

  // The angle of the entry at running position q, unwrapped past full turns.
  auto unwrapped = [&angle](const std::array<int32_t, 4>& list, int q) {
    return angle[list[q % 4]] + 2 * std::numbers::pi * (q / 4);
  };
  Faces band;
  int l = 0, m = 0;
  while (l < 4 || m < 4) {
    if (l < 4 && (m > 3 || unwrapped(back, j + m + 1) >= unwrapped(front, l + 1))) {
      band.push_back({front[l % 4], back[(j + m) % 4], front[(l + 1) % 4]});
      ++l;
    } else {
      band.push_back({front[l % 4], back[(j + m) % 4], back[(j + m + 1) % 4]});
      ++m;
    }
  }
  faces.insert(faces.end(), band.begin(), band.end());
  return true;
}

ProjectionGateMesh BuildProjectionGate(const ProjectionGateParams& g) {
  ProjectionGateMesh result;
  const double w = g.width, h = g.height, depth = g.depth;
  if (!PositiveFinite(w) || !PositiveFinite(h) || !PositiveFinite(depth)) return result;
  const double dx = g.offset_right, dy = g.offset_up;

  bool use_collar = g.collar;
  for (const Vector3D& q : g.cone_corners) {
    if (!(std::abs(q.x) + std::abs(q.y) + std::abs(q.z) >= 1e-9)) use_collar = false;
  }

  // Working frame: x along the depth, y across, z up.
  PolyMesh work;
  if (use_collar) {
    const double k = std::isnan(g.collar_scale) ? 1.0 : std::clamp(g.collar_scale, 0.001, 1000.0);
    work.points = {{k * depth, k * (dx - w / 2), k * (dy - h / 2)},
                   {k * depth, k * (dx + w / 2), k * (dy - h / 2)},
                   {k * depth, k * (dx + w / 2), k * (dy + h / 2)},
                   {k * depth, k * (dx - w / 2), k * (dy + h / 2)}};
    for (const Vector3D& q : g.cone_corners) work.points.push_back({-q.z, q.x, q.y});
    std::array<Vector3D, 8> ring{};
    std::copy(work.points.begin(), work.points.end(), ring.begin());
    if (!StitchQuadRings(ring, work.faces)) {
      for (int32_t i = 0; i < 4; ++i) {
        work.faces.push_back({i + 4, ((i + 1) % 4) + 4, (i + 1) % 4, i});
      }
    }
    if (g.show_slide) {
      const PolyMesh slide = MakeRectPolyMesh(k * w, k * h, k * depth, k * dx, k * dy);
      const auto n = static_cast<int32_t>(work.points.size());
      work.points.insert(work.points.end(), slide.points.begin(), slide.points.end());
      work.faces.push_back({n, n + 1, n + 2, n + 3});
    }
    FaceAwayFromApex(work.points, work.faces);
  } else {
    work = MakeExtrusionPolyMesh(w, h, depth, dx, dy, g.show_slide, true);
  }

  std::vector<Vector3D> points;
  points.reserve(work.points.size());
  for (const Vector3D& p : work.points) points.push_back({-p.y, p.z, -p.x});
  std::vector<BuilderFace> faces;
  faces.reserve(work.faces.size());
  for (const std::vector<int32_t>& f : work.faces) {
    if (f.size() < 4) {
      faces.push_back({f[0], f[1], f[2], 0, true});
    } else {
      faces.push_back({f[0], f[1], f[2], f[3], false});
    }
  }
  result.mesh = MeshFromFaceList(points, faces, 1.0);
  result.collar = use_collar;
  if (g.show_slide && !result.mesh.polygons.empty()) {
    result.slide_face = static_cast<int32_t>(result.mesh.polygons.size()) - 1;
    result.mesh.uvs.assign(result.mesh.vertices.size(), {0.0, 0.0});
    const size_t n = result.mesh.uvs.size();
    result.mesh.uvs[n - 4] = {0.0, 1.0};
    result.mesh.uvs[n - 3] = {1.0, 1.0};
    result.mesh.uvs[n - 2] = {1.0, 0.0};
    result.mesh.uvs[n - 1] = {0.0, 0.0};
  }
  return result;
}

}  // namespace common_drave
