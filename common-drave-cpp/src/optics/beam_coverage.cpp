/*
 * Measures how much receiver surface the projector beams light. ComputeBeamCoverage turns each
 * usable source into five clip planes, clips every valid triangle against them in the source's
 * frame, and lays the remaining polygons out in the triangle's own plane. There the union of the
 * polygons gives an exact footprint, with overlapping beams counted once. A second stage samples
 * each footprint with the occlusion test and scales its area by the lit share. The footprints must
 * all be known before sampling starts, because the samples are shared out by area.
 */
#include "optics/beam_coverage.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace common_drave {
namespace {

double PlaneValue(const ClipPlane& p, const Vector3D& v) { return p.a * v.x + p.b * v.y + p.c * v.z + p.d; }

Vector3D Lerp(const Vector3D& a, const Vector3D& b, double t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// The covered length of the intervals.
double UnionLength(std::vector<std::pair<double, double>>& intervals) {
  // Sorting by start lets one pass merge the intervals, and it reorders the caller's vector. For
  // [0, 2], [1, 3] and [5, 6] the first two join into a run of 3, and the total is 4.
  std::sort(intervals.begin(), intervals.end());
  double length = 0.0;
  double start = 0.0, end = 0.0;
  bool open = false;
  for (const auto& [a, b] : intervals) {
    if (open && a <= end) {
      end = std::max(end, b);
      continue;
    }
    if (open) length += end - start;
    start = a;
    end = b;
    open = true;
  }
  if (open) length += end - start;
  return length;
}

// The lit part of one receiver triangle.
struct LitPiece {
  Vector3D origin, u_axis, v_axis;
  // Entry k of polygons, signs and beams describes the same beam, so the three are filled
  // together.
  std::vector<Polygon2D> polygons;
  std::vector<double> signs;
  // Positions in the list of usable beams, not in the caller's sources;
  // BeamClipVolume::source_index leads back to those.
  std::vector<int32_t> beams;
  double area = 0.0;
};

}  // namespace

bool MakeBeamClipVolume(const ProjectorLightSource& source, BeamClipVolume& volume) {
  const double w = source.screen_width, a = source.aspect, ds = source.screen_distance;
  // Written as negated comparisons so that NaN is refused as well as zero and negative values.
  if (!(w > 0.0) || !(a > 0.0) || !(ds > 0.0)) return false;
  Matrix4x4 inverse;
  try {
    inverse = source.cone_world.Inverse();
  } catch (const std::runtime_error&) {
    return false;  // a frame without extent lights nothing
  }
  const double h = w * a;
  double hx = 0.0, hy = 0.0;
  // The shift is turned into a slope by dividing by the nominal distance, so with a distance near
  // zero it is left out.
  if (source.nominal_distance > 1e-6) {
    const double k = ShiftDivisor(source.matrix_width);
    const double base = source.shift_base_is_height ? h : w;
    hx = -(source.lens_shift_h / k) * w / source.nominal_distance;
    hy = (source.lens_shift_v / k) * base / source.nominal_distance;
  }
  // Half the image size per unit of depth. A width of 4 at distance 5 gives sx = 0.4; with hx =
  // -0.2 the side planes allow x from -3 to 1 at depth 5, an image 4 wide centred on -1.
  const double sx = w / (2.0 * ds), sy = h / (2.0 * ds);
  volume.planes[0] = {1, 0, sx + hx, 0};
  volume.planes[1] = {-1, 0, sx - hx, 0};
  volume.planes[2] = {0, 1, sy + hy, 0};
  volume.planes[3] = {0, -1, sy - hy, 0};
  // Keeps only points at least 1e-6 in front of the source, which looks along -Z.
  volume.planes[4] = {0, 0, 1, 1e-6};
  volume.world_to_source = inverse;
  volume.source_to_world = source.cone_world;
  return true;
}

std::vector<Vector3D> ClipPolygonToBeam(const std::vector<Vector3D>& polygon, std::span<const ClipPlane> planes) {
  std::vector<Vector3D> current = polygon, next;
  for (const ClipPlane& plane : planes) {
    if (current.empty()) break;
    next.clear();
    for (std::size_t i = 0; i < current.size(); ++i) {
      const Vector3D& p = current[i];
      const Vector3D& q = current[(i + 1) % current.size()];
      const double ep = PlaneValue(plane, p), eq = PlaneValue(plane, q);
      if (ep <= 0.0) next.push_back(p);
      // One end is at or below zero and the other above it, so the divisor cannot be zero. Values
      // of -1 and 3 put the new corner a quarter of the way from p to q.
      if ((ep <= 0.0) != (eq <= 0.0)) next.push_back(Lerp(p, q, ep / (ep - eq)));
    }
    std::swap(current, next);
  }
  if (current.size() <= 2) current.clear();
  return current;
}

double SignedPolygonArea(const Polygon2D& polygon) {
  double sum = 0.0;
  for (std::size_t i = 0; i < polygon.size(); ++i) sum += Cross(polygon[i], polygon[(i + 1) % polygon.size()]);
  return 0.5 * sum;
}

bool ConvexPolygonContains(const Polygon2D& polygon, double sign, Point2D q) {
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Point2D p = polygon[i], n = polygon[(i + 1) % polygon.size()];
    // The cross product is positive when q lies left of the edge; sign flips it for clockwise
    // polygons, so one comparison serves both orders.
    if (((q.y - p.y) * (n.x - p.x) - (n.y - p.y) * (q.x - p.x)) * sign < 0.0) return false;
  }
  return true;
}

// Cuts the plane at each corner and each edge crossing. Between two neighbouring cuts the covered
// height changes linearly, so the height at the middle times the width is exact. Two unit squares
// offset by 0.5 both ways give slabs 0.5 wide with heights 1, 1.5 and 1, in total 1.75.
double UnionAreaOfConvexPolygons(const std::vector<Polygon2D>& polygons) {
  if (polygons.empty()) return 0.0;
  if (polygons.size() == 1) return std::abs(SignedPolygonArea(polygons.front()));
  std::vector<double> xs;
  for (const Polygon2D& poly : polygons)
    for (const Point2D& p : poly) xs.push_back(p.x);
  for (std::size_t i = 0; i < polygons.size(); ++i) {
    const Polygon2D& pi = polygons[i];
    for (std::size_t j = i + 1; j < polygons.size(); ++j) {
      const Polygon2D& pj = polygons[j];
      for (std::size_t a = 0; a < pi.size(); ++a) {
        const Point2D a0 = pi[a], d1 = pi[(a + 1) % pi.size()] - a0;
        for (std::size_t b = 0; b < pj.size(); ++b) {
          const Point2D b0 = pj[b], d2 = pj[(b + 1) % pj.size()] - b0;
          const double m = Cross(d1, d2);
          // Parallel edges have no single crossing, and where they overlap, the corners already
          // supply the cuts.
          if (std::abs(m) < 1e-18) continue;
          const double t = Cross(b0 - a0, d2) / m, s = Cross(b0 - a0, d1) / m;
          if (t > 0.0 && t < 1.0 && s > 0.0 && s < 1.0) xs.push_back(a0.x + t * d1.x);
        }
      }
    }
  }
  std::sort(xs.begin(), xs.end());
  double area = 0.0;
  std::vector<std::pair<double, double>> intervals;
  for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
    const double x0 = xs[k], x1 = xs[k + 1];
    if (x1 - x0 < 1e-12) continue;
    const double xm = 0.5 * (x0 + x1);
    intervals.clear();
    for (const Polygon2D& poly : polygons) {
      double lo = 0.0, hi = 0.0;
      bool crossed = false;
      for (std::size_t e = 0; e < poly.size(); ++e) {
        const Point2D p = poly[e], q = poly[(e + 1) % poly.size()];
        // Counting a corner on the line as left of it makes each crossing count once. It also
        // skips vertical edges, which would divide by zero below.
        if ((p.x <= xm) == (q.x <= xm)) continue;
        const double y = p.y + (q.y - p.y) * (xm - p.x) / (q.x - p.x);
        lo = crossed ? std::min(lo, y) : y;
        hi = crossed ? std::max(hi, y) : y;
        crossed = true;
      }
      if (crossed && lo < hi) intervals.emplace_back(lo, hi);
    }
    area += UnionLength(intervals) * (x1 - x0);
  }
  return area;
}

BeamCoverageResult ComputeBeamCoverage(const std::vector<ProjectorLightSource>& sources,
                                       const std::vector<ReceiverMesh>& receivers,
                                       const IlluminanceOcclusionTest& occlusion_test, int32_t total_samples,
                                       int32_t piece_cap, int32_t test_budget) {
  std::vector<BeamClipVolume> beams;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    BeamClipVolume volume;
    // Unusable sources are dropped from beams, so each volume remembers its place in sources for
    // the occlusion test.
    volume.source_index = i;
    if (MakeBeamClipVolume(sources[i], volume)) beams.push_back(volume);
  }
  if (beams.empty() || receivers.empty()) return {};

  std::vector<LitPiece> pieces;
  double footprint = 0.0;
  std::vector<std::vector<Vector3D>> local(beams.size());
  for (const ReceiverMesh& mesh : receivers) {
    if (mesh.points.empty()) continue;
    for (std::size_t b = 0; b < beams.size(); ++b) {
      // The points are transformed once per beam and mesh, since neighbouring triangles share
      // them. The buffers are refilled for each mesh.
      local[b].resize(mesh.points.size());
      for (std::size_t p = 0; p < mesh.points.size(); ++p)
        local[b][p] = beams[b].world_to_source.TransformPoint(mesh.points[p]);
    }
    const auto n_points = static_cast<int64_t>(mesh.points.size());
    for (const auto& tri : mesh.triangles) {
      if (tri[0] < 0 || tri[1] < 0 || tri[2] < 0 || tri[0] >= n_points || tri[1] >= n_points || tri[2] >= n_points)
        continue;
      const Vector3D p0 = mesh.points[std::size_t(tri[0])];
      const Vector3D e1 = mesh.points[std::size_t(tri[1])] - p0, e2 = mesh.points[std::size_t(tri[2])] - p0;
      const Vector3D n = e1.Cross(e2);
      // Both lengths are divisors for the axes below, so triangles without a first edge or without
      // area must go first.
      if (e1.Length() < 1e-12 || n.Length() < 1e-12) continue;
      LitPiece piece;
      piece.origin = p0;
      // The axes are perpendicular unit vectors in the triangle's plane, so areas in (u, v) equal
      // areas on the surface.
      piece.u_axis = e1 * (1.0 / e1.Length());
      piece.v_axis = (n * (1.0 / n.Length())).Cross(piece.u_axis);
      for (std::size_t b = 0; b < beams.size(); ++b) {
        const std::vector<Vector3D> clipped = ClipPolygonToBeam(
            {local[b][std::size_t(tri[0])], local[b][std::size_t(tri[1])], local[b][std::size_t(tri[2])]},
            beams[b].planes);
        if (clipped.empty()) continue;
        Polygon2D poly;
        for (const Vector3D& c : clipped) {
          const Vector3D d = beams[b].source_to_world.TransformPoint(c) - piece.origin;
          poly.push_back({d.Dot(piece.u_axis), d.Dot(piece.v_axis)});
        }
        const double area = SignedPolygonArea(poly);
        if (std::abs(area) < 1e-12) continue;
        piece.polygons.push_back(std::move(poly));
        piece.signs.push_back(area > 0.0 ? 1.0 : -1.0);
        piece.beams.push_back(int32_t(b));
      }
      if (piece.polygons.empty()) continue;
      piece.area = UnionAreaOfConvexPolygons(piece.polygons);
      if (piece.area > 0.0) {
        footprint += piece.area;
        pieces.push_back(std::move(piece));
      }
    }
  }
  // The sample share below divides by footprint, so nothing lit ends the work here.
  if (footprint <= 0.0) return {};

  BeamCoverageResult result;
  int64_t tests = 0;
  // Whether the sample is lit by a beam whose footprint holds it; evaluated when any holds it.
  const auto judge = [&](const LitPiece& piece, Point2D uv, bool* evaluated) {
    const Vector3D world = piece.origin + piece.u_axis * uv.x + piece.v_axis * uv.y;
    *evaluated = false;
    for (std::size_t k = 0; k < piece.polygons.size(); ++k) {
      if (!ConvexPolygonContains(piece.polygons[k], piece.signs[k], uv)) continue;
      *evaluated = true;
      // Counts each beam tried for a sample, even when occlusion_test is empty, so the budget
      // limits that case too.
      ++tests;
      const BeamClipVolume& beam = beams[std::size_t(piece.beams[k])];
      if (!occlusion_test || !occlusion_test(beam.source_index, sources[beam.source_index], world)) return true;
    }
    return false;
  };
  for (const LitPiece& piece : pieces) {
    // The budget is checked only between pieces, so a piece once begun is sampled in full and may
    // overrun it.
    if (tests >= test_budget) {
      result.area += piece.area;
      result.approximate = true;
      continue;
    }
    double umin = piece.polygons[0][0].x, umax = umin, vmin = piece.polygons[0][0].y, vmax = vmin;
    for (const Polygon2D& poly : piece.polygons)
      for (const Point2D& p : poly) {
        umin = std::min(umin, p.x), umax = std::max(umax, p.x);
        vmin = std::min(vmin, p.y), vmax = std::max(vmax, p.y);
      }
    const double rect = (umax - umin) * (vmax - vmin);
    // Samples are shared out by area, capped per piece and never below one. With 6000 samples and
    // a cap of 400, a triangle of area 6 in a footprint of 12 wants 3000 and gets 400.
    const double wanted = std::max(std::min(double(piece_cap), total_samples * piece.area / footprint), 1.0);
    // The grid covers the bounding rectangle, so it is enlarged by rectangle over area to put
    // about the wanted number inside the piece. For 400 wanted, a rectangle of 12 and an area of
    // 6, n is 29.
    const int n = int(std::clamp(std::ceil(std::sqrt(wanted * std::max(rect, 1e-12) / piece.area)), 1.0, 64.0));
    int64_t evaluated = 0, lit = 0;
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) {
        const Point2D uv{umin + (umax - umin) * (c + 0.5) / n, vmin + (vmax - vmin) * (r + 0.5) / n};
        bool counted = false;
        const bool is_lit = judge(piece, uv, &counted);
        evaluated += counted ? 1 : 0;
        lit += counted && is_lit ? 1 : 0;
      }
    // A footprint too thin for the grid is judged by one point. The mean of a convex polygon's
    // corners lies within it, and setting evaluated to 1 keeps the division below valid.
    if (evaluated == 0) {
      Point2D mean;
      for (const Point2D& p : piece.polygons[0]) mean = mean + p;
      mean = mean * (1.0 / double(piece.polygons[0].size()));
      bool counted = false;
      lit += judge(piece, mean, &counted) ? 1 : 0;
      evaluated = 1;
    }
    result.area += piece.area * double(lit) / double(evaluated);
  }
  return result;
}

}  // namespace common_drave
