#include "optics/beam_coverage.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace common_drave {
namespace {

using Point2D = std::pair<double, double>;
using Planes = std::array<std::array<double, 4>, 5>;

double PlaneValue(const std::array<double, 4>& plane, const Vector3D& p) {
  return plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3];
}

double Cross2D(const Point2D& a, const Point2D& b) { return a.first * b.second - a.second * b.first; }

// The x of every crossing of two edges of different polygons, strictly inside both edges.
void AddCrossingAbscissas(const Polygon2D& p, const Polygon2D& q, std::vector<double>& xs) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Point2D& a = p[i];
    const Point2D& a2 = p[(i + 1) % p.size()];
    const Point2D d1{a2.first - a.first, a2.second - a.second};
    for (std::size_t j = 0; j < q.size(); ++j) {
      const Point2D& b = q[j];
      const Point2D& b2 = q[(j + 1) % q.size()];
      const Point2D d2{b2.first - b.first, b2.second - b.second};
      const double m = Cross2D(d1, d2);
      if (std::abs(m) < 1e-18) continue;
      const Point2D ba{b.first - a.first, b.second - a.second};
      const double t = Cross2D(ba, d2) / m;
      const double s = Cross2D(ba, d1) / m;
      if (t > 0.0 && t < 1.0 && s > 0.0 && s < 1.0) xs.push_back(a.first + t * d1.first);
    }
  }
}

// The polygon's extent in y along the vertical line at xm; false when no edge crosses it.
bool SpanAt(const Polygon2D& polygon, double xm, std::pair<double, double>& span) {
  bool crossed = false;
  double lo = 0.0, hi = 0.0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Point2D& a = polygon[i];
    const Point2D& b = polygon[(i + 1) % polygon.size()];
    if ((a.first <= xm) == (b.first <= xm)) continue;
    const double y = a.second + (b.second - a.second) * (xm - a.first) / (b.first - a.first);
    lo = crossed ? std::min(lo, y) : y;
    hi = crossed ? std::max(hi, y) : y;
    crossed = true;
  }
  span = {lo, hi};
  return crossed && lo < hi;
}

double CoveredLength(std::vector<std::pair<double, double>>& spans) {
  std::sort(spans.begin(), spans.end());
  double length = 0.0;
  double start = 0.0, end = 0.0;
  bool open = false;
  for (const auto& [lo, hi] : spans) {
    if (open && lo <= end) {
      end = std::max(end, hi);
      continue;
    }
    if (open) length += end - start;
    start = lo;
    end = hi;
    open = true;
  }
  if (open) length += end - start;
  return length;
}

// Whether the sample lies in some polygon of the piece (evaluated), and then whether the
// first polygon holding it whose beam is not occluded lights it; counts the tests in tests.
struct SampleOutcome {
  bool evaluated = false;
  bool lit = false;
};

SampleOutcome TestSample(const LitPiece& piece, Point2D uv, const std::vector<BeamClipVolume>& beams,
                         const std::vector<ProjectorLightSource>& sources, const IlluminanceOcclusionTest& occluded,
                         int64_t& tests) {
  SampleOutcome outcome;
  const Vector3D world = piece.origin + piece.u_axis * uv.first + piece.v_axis * uv.second;
  for (std::size_t k = 0; k < piece.polygons.size(); ++k) {
    if (!ConvexPolygonContains(piece.polygons[k], piece.signs[k], uv)) continue;
    ++tests;
    outcome.evaluated = true;
    const std::size_t index = beams[static_cast<std::size_t>(piece.beam_positions[k])].source_index;
    if (!occluded || !occluded(index, sources[index], world)) {
      outcome.lit = true;
      break;
    }
  }
  return outcome;
}

// The lit pieces of one receiver, appended to pieces with their union areas.
void AddReceiverPieces(const ReceiverMesh& mesh, const std::vector<BeamClipVolume>& beams,
                       std::vector<LitPiece>& pieces, double& footprint) {
  std::vector<std::vector<Vector3D>> local(beams.size());
  for (std::size_t b = 0; b < beams.size(); ++b) {
    local[b].reserve(mesh.points.size());
    for (const Vector3D& p : mesh.points) local[b].push_back(beams[b].world_to_source.TransformPoint(p));
  }
  const auto count = static_cast<int64_t>(mesh.points.size());
  for (const auto& t : mesh.triangles) {
    if (std::any_of(t.begin(), t.end(), [&](int32_t i) { return i < 0 || i >= count; })) continue;
    const Vector3D& p0 = mesh.points[static_cast<std::size_t>(t[0])];
    const Vector3D e1 = mesh.points[static_cast<std::size_t>(t[1])] - p0;
    const Vector3D e2 = mesh.points[static_cast<std::size_t>(t[2])] - p0;
    const Vector3D n = e1.Cross(e2);
    const double e1_length = e1.Length();
    const double n_length = n.Length();
    if (e1_length < 1e-12 || n_length < 1e-12) continue;
    LitPiece piece;
    piece.origin = p0;
    piece.u_axis = e1 * (1.0 / e1_length);
    piece.v_axis = (n * (1.0 / n_length)).Cross(piece.u_axis);
    for (std::size_t b = 0; b < beams.size(); ++b) {
      const std::vector<Vector3D> clipped = ClipPolygonToBeam(
          {local[b][static_cast<std::size_t>(t[0])], local[b][static_cast<std::size_t>(t[1])],
           local[b][static_cast<std::size_t>(t[2])]},
          beams[b].planes);
      if (clipped.empty()) continue;
      Polygon2D polygon;
      polygon.reserve(clipped.size());
      for (const Vector3D& c : clipped) {
        const Vector3D d = beams[b].source_to_world.TransformPoint(c) - piece.origin;
        polygon.emplace_back(d.Dot(piece.u_axis), d.Dot(piece.v_axis));
      }
      const double area = SignedPolygonArea(polygon);
      if (std::abs(area) < 1e-12) continue;
      piece.polygons.push_back(std::move(polygon));
      piece.signs.push_back(area > 0.0 ? 1.0 : -1.0);
      piece.beam_positions.push_back(static_cast<int32_t>(b));
    }
    if (piece.polygons.empty()) continue;
    piece.area = UnionAreaOfConvexPolygons(piece.polygons);
    if (piece.area > 0.0) {
      footprint += piece.area;
      pieces.push_back(std::move(piece));
    }
  }
}

}  // namespace

bool MakeBeamClipVolume(const ProjectorLightSource& source, BeamClipVolume& volume) {
  const double w = source.screen_width;
  const double a = source.aspect;
  const double ds = source.screen_distance;
  if (!(w > 0.0 && a > 0.0 && ds > 0.0)) return false;
  const double h = w * a;
  double hx = 0.0, hy = 0.0;
  if (source.nominal_distance > 1e-6) {
    const double base = source.shift_base_is_height ? h : w;
    hx = -(source.lens_shift_h / source.matrix_width) * w / source.nominal_distance;
    hy = (source.lens_shift_v / source.matrix_width) * base / source.nominal_distance;
  }
  const double sx = w / (2.0 * ds);
  const double sy = h / (2.0 * ds);
  volume.planes = {{{1.0, 0.0, sx + hx, 0.0},
                    {-1.0, 0.0, sx - hx, 0.0},
                    {0.0, 1.0, sy + hy, 0.0},
                    {0.0, -1.0, sy - hy, 0.0},
                    {0.0, 0.0, 1.0, 1e-6}}};
  volume.source_to_world = source.cone_world;
  volume.world_to_source = source.cone_world.Inverse();
  return true;
}

std::vector<Vector3D> ClipPolygonToBeam(const std::vector<Vector3D>& polygon, const Planes& planes) {
  std::vector<Vector3D> current = polygon;
  std::vector<Vector3D> next;
  for (const auto& plane : planes) {
    if (current.empty()) break;
    next.clear();
    for (std::size_t i = 0; i < current.size(); ++i) {
      const Vector3D& p = current[i];
      const Vector3D& q = current[(i + 1) % current.size()];
      const double ep = PlaneValue(plane, p);
      const double eq = PlaneValue(plane, q);
      if (ep <= 0.0) next.push_back(p);
      if ((ep <= 0.0) != (eq <= 0.0)) next.push_back(p + (q - p) * (ep / (ep - eq)));
    }
    current.swap(next);
  }
  if (current.size() <= 2) current.clear();
  return current;
}

double SignedPolygonArea(const Polygon2D& polygon) {
  double sum = 0.0;
  for (std::size_t i = 0; i < polygon.size(); ++i) sum += Cross2D(polygon[i], polygon[(i + 1) % polygon.size()]);
  return 0.5 * sum;
}

bool ConvexPolygonContains(const Polygon2D& polygon, double sign, std::pair<double, double> q) {
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Point2D& p = polygon[i];
    const Point2D& p2 = polygon[(i + 1) % polygon.size()];
    const double side = (q.second - p.second) * (p2.first - p.first) - (p2.second - p.second) * (q.first - p.first);
    if (side * sign < 0.0) return false;
  }
  return true;
}

double UnionAreaOfConvexPolygons(const std::vector<Polygon2D>& polygons) {
  if (polygons.empty()) return 0.0;
  if (polygons.size() == 1) return std::abs(SignedPolygonArea(polygons.front()));
  std::vector<double> xs;
  for (const Polygon2D& p : polygons) {
    for (const Point2D& v : p) xs.push_back(v.first);
  }
  for (std::size_t i = 0; i < polygons.size(); ++i) {
    for (std::size_t j = i + 1; j < polygons.size(); ++j) AddCrossingAbscissas(polygons[i], polygons[j], xs);
  }
  std::sort(xs.begin(), xs.end());
  double area = 0.0;
  std::vector<std::pair<double, double>> spans;
  for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
    const double x0 = xs[k];
    const double x1 = xs[k + 1];
    if (x1 - x0 < 1e-12) continue;
    const double xm = 0.5 * (x0 + x1);
    spans.clear();
    for (const Polygon2D& p : polygons) {
      std::pair<double, double> span;
      if (SpanAt(p, xm, span)) spans.push_back(span);
    }
    area += CoveredLength(spans) * (x1 - x0);
  }
  return area;
}

BeamCoverageResult ComputeBeamCoverage(const std::vector<ProjectorLightSource>& sources,
                                       const std::vector<ReceiverMesh>& receivers,
                                       const IlluminanceOcclusionTest& occluded, int32_t sample_target,
                                       int32_t piece_sample_cap, int32_t test_budget) {
  std::vector<BeamClipVolume> beams;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    BeamClipVolume volume;
    try {
      if (!MakeBeamClipVolume(sources[i], volume)) continue;
    } catch (const std::runtime_error&) {
      continue;  // a singular frame lights nothing
    }
    volume.source_index = i;
    beams.push_back(volume);
  }
  BeamCoverageResult result;
  if (beams.empty() || receivers.empty()) return result;

  std::vector<LitPiece> pieces;
  double footprint = 0.0;
  for (const ReceiverMesh& mesh : receivers) {
    if (!mesh.points.empty()) AddReceiverPieces(mesh, beams, pieces, footprint);
  }
  if (footprint <= 0.0) return result;

  int64_t tests = 0;
  for (const LitPiece& piece : pieces) {
    if (tests >= test_budget) {
      result.lit_area += piece.area;
      result.approximate = true;
      continue;
    }
    double umin = piece.polygons[0][0].first, umax = umin;
    double vmin = piece.polygons[0][0].second, vmax = vmin;
    for (const Polygon2D& p : piece.polygons) {
      for (const auto& [u, v] : p) {
        umin = std::min(umin, u), umax = std::max(umax, u);
        vmin = std::min(vmin, v), vmax = std::max(vmax, v);
      }
    }
    const double rect = (umax - umin) * (vmax - vmin);
    const double wanted =
        std::max(std::min(static_cast<double>(piece_sample_cap), sample_target * piece.area / footprint), 1.0);
    const int n = static_cast<int>(
        std::clamp(std::ceil(std::sqrt(wanted * std::max(rect, 1e-12) / piece.area)), 1.0, 64.0));
    int evaluated = 0, lit = 0;
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < n; ++c) {
        const Point2D uv{umin + (umax - umin) * (c + 0.5) / n, vmin + (vmax - vmin) * (r + 0.5) / n};
        const SampleOutcome outcome = TestSample(piece, uv, beams, sources, occluded, tests);
        evaluated += outcome.evaluated;
        lit += outcome.lit;
      }
    }
    if (evaluated == 0) {
      Point2D mean{0.0, 0.0};
      for (const auto& [u, v] : piece.polygons[0]) mean.first += u, mean.second += v;
      const double count = static_cast<double>(piece.polygons[0].size());
      mean = {mean.first / count, mean.second / count};
      const SampleOutcome outcome = TestSample(piece, mean, beams, sources, occluded, tests);
      evaluated = 1;
      lit = outcome.lit;
    }
    result.lit_area += piece.area * lit / evaluated;
  }
  return result;
}

}  // namespace common_drave
