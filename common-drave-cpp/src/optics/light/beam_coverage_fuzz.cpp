// Fuzzes the beam coverage on polygons and receiver triangles read from the input: the first
// byte gives a polygon count, then pairs of doubles (bounded to +-1e6) fill them in turn; the
// same doubles, read as points, make a receiver mesh under two fixed beams. The union area lies
// between the largest polygon's area and the sum of all of them, and the lit area between 0 and
// the receivers' whole area.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

#include "optics/light/beam_coverage.h"

namespace {

double Bounded(double v) { return std::isfinite(v) ? std::fmod(v, 1e6) : 0.0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int polygons = 1 + data[0] % 4;
  std::vector<double> values;
  for (size_t i = 1; i + sizeof(double) <= size && values.size() < 96; i += sizeof(double)) {
    double v;
    std::memcpy(&v, data + i, sizeof v);
    values.push_back(Bounded(v));
  }
  // Rounding grows with the square of the coordinates' size (slivers 1e6 long lose whole areas).
  double extent = 1.0;
  for (const double v : values) extent = std::max(extent, std::abs(v));
  const double rounding = 1e-9 * extent * extent;
  std::vector<common_drave::Polygon2D> polys(static_cast<size_t>(polygons));
  for (size_t i = 0; i + 1 < values.size(); i += 2) polys[(i / 2) % polys.size()].push_back({values[i], values[i + 1]});
  // Convex by construction: keep only polygons that turn one way throughout.
  std::vector<common_drave::Polygon2D> convex;
  double largest = 0.0, sum = 0.0;
  for (const common_drave::Polygon2D& p : polys) {
    if (p.size() < 3) continue;
    int sign = 0;
    bool ok = true;
    for (size_t k = 0; k < p.size() && ok; ++k) {
      const common_drave::Point2D a = p[k], b = p[(k + 1) % p.size()], c = p[(k + 2) % p.size()];
      // A clear turn at every corner: near-collinear corners could double back unseen.
      const double turn = common_drave::Cross(b - a, c - b);
      const double scale = std::sqrt(common_drave::Dot(b - a, b - a) * common_drave::Dot(c - b, c - b));
      const int s = turn > 1e-6 * scale ? 1 : turn < -1e-6 * scale ? -1 : 0;
      if (s == 0) ok = false;
      else if (sign == 0) sign = s;
      else if (s != sign) ok = false;
    }
    double winding = 0.0;
    for (size_t k = 0; k < p.size(); ++k) {
      const common_drave::Point2D a = p[k], b = p[(k + 1) % p.size()];
      winding += std::atan2(common_drave::Cross(a - p[0], b - p[0]), common_drave::Dot(a - p[0], b - p[0]));
    }
    if (!ok || std::abs(std::abs(winding) - std::numbers::pi) > 1e-6) continue;  // simple, not a star
    convex.push_back(p);
    const double area = std::abs(common_drave::SignedPolygonArea(p));
    largest = std::max(largest, area);
    sum += area;
  }
  const double area = common_drave::UnionAreaOfConvexPolygons(convex);
  const double slack = 1e-6 * (1.0 + sum) + rounding * double(convex.size());
  if (!(area >= largest - slack) || !(area <= sum + slack)) std::abort();

  common_drave::ReceiverMesh mesh;
  for (size_t i = 0; i + 2 < values.size(); i += 3) mesh.points.push_back({values[i], values[i + 1], values[i + 2]});
  double whole = 0.0;
  for (int32_t k = 0; k + 2 < static_cast<int32_t>(mesh.points.size()); k += 3) {
    mesh.triangles.push_back({k, k + 1, k + 2});
    whole += 0.5 * (mesh.points[size_t(k + 1)] - mesh.points[size_t(k)])
                       .Cross(mesh.points[size_t(k + 2)] - mesh.points[size_t(k)])
                       .Length();
  }
  mesh.triangles.push_back({0, -1, static_cast<int32_t>(mesh.points.size())});  // out of range: skipped
  const std::vector<common_drave::ProjectorLightSource> sources = {
      common_drave::ProjectorLightSourceFromCone("a", {0, 0, 10}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, 8, 0.5, 1.25,
                                                 10, {0.1, -0.2}, 1000, 0.1),
      common_drave::ProjectorLightSourceFromCone("b", {3, 1, 5}, {0, -1, 0}, {1, 0, 0}, {0, 0, -1}, 4, 0.75, 1.0, 4,
                                                 {0, 0}, 1000, 0.1)};
  const common_drave::IlluminanceOcclusionTest every_other =
      [&](std::size_t i, const common_drave::ProjectorLightSource&, const common_drave::Vector3D& p) {
        return (i + static_cast<size_t>(std::abs(p.x) > 1.0)) % 2 == 0;
      };
  const common_drave::BeamCoverageResult lit =
      common_drave::ComputeBeamCoverage(sources, {mesh}, every_other, 600, 40, 300);
  if (!(lit.area >= 0.0) || !(lit.area <= whole * (1 + 1e-6) + rounding * double(mesh.triangles.size())))
    std::abort();
  return 0;
}
