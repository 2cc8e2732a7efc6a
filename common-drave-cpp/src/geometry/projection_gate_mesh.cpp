#include "geometry/projection_gate_mesh.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <optional>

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

using Band = std::array<std::array<int32_t, 3>, 8>;

// Whether two triangles of the band, projected to (x, y), face opposite ways.
// Their signed areas always add up to the area between the two rings, so a
// band whose triangles share one sign covers that area exactly once.
bool Folds(const Band& band, const std::array<double, 8>& x, const std::array<double, 8>& y) {
  std::array<double, 8> area{};
  double total = 0;
  for (size_t i = 0; i < band.size(); ++i) {
    const auto [p, q, r] = band[i];
    area[i] = (x[q] - x[p]) * (y[r] - y[p]) - (x[r] - x[p]) * (y[q] - y[p]);
    total += std::abs(area[i]);
  }
  const double eps = 1e-12 * total;
  const bool positive = std::any_of(area.begin(), area.end(), [eps](double s) { return s > eps; });
  const bool negative = std::any_of(area.begin(), area.end(), [eps](double s) { return s < -eps; });
  return positive && negative;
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

  // The band of the merge that starts at front[0] and back[j] and takes a
  // front step where `front_steps` has its bit set.
  auto band_of = [&front, &back](int start, unsigned front_steps) {
    Band band{};
    int l = 0, m = 0;
    for (int step = 0; step < 8; ++step) {
      if (front_steps >> step & 1u) {
        band[step] = {front[l % 4], back[(start + m) % 4], front[(l + 1) % 4]};
        ++l;
      } else {
        band[step] = {front[l % 4], back[(start + m) % 4], back[(start + m + 1) % 4]};
        ++m;
      }
    }
    return band;
  };

  // Merge around the circle by angle, each angle unwrapped past full turns.
  auto unwrapped = [&angle](const std::array<int32_t, 4>& list, int q) {
    return angle[list[q % 4]] + 2 * std::numbers::pi * (q / 4);
  };
  unsigned merged = 0;
  for (int l = 0, m = 0, step = 0; l < 4 || m < 4; ++step) {
    if (l < 4 && (m > 3 || unwrapped(back, j + m + 1) >= unwrapped(front, l + 1))) {
      merged |= 1u << step;
      ++l;
    } else {
      ++m;
    }
  }
  Band band = band_of(j, merged);

  // The angular merge can fold a triangle back over its neighbours when the
  // rings differ much in shape (a short throw with a strong shift). Then the
  // first band of the same form that does not fold serves, if there is one.
  auto first_unfolded = [&]() -> std::optional<Band> {
    for (int k = 0; k < 4; ++k) {
      for (unsigned steps = 0; steps < 256; ++steps) {
        if (std::popcount(steps) != 4) continue;
        const Band candidate = band_of((j + k) % 4, steps);
        if (!Folds(candidate, x, y)) return candidate;
      }
    }
    return std::nullopt;
  };
  if (Folds(band, x, y)) band = first_unfolded().value_or(band);
  for (const auto& t : band) faces.push_back({t[0], t[1], t[2]});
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
