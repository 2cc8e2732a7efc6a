#include "optics/light/beam_coverage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>

namespace common_drave {
namespace {

double PlaneValue(const ClipPlane& p, const Vector3D& v) { return p.a * v.x + p.b * v.y + p.c * v.z + p.d; }

Vector3D Lerp(const Vector3D& a, const Vector3D& b, double t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// How many of the polygons that last covered an edge whole the union tries first.
constexpr std::size_t kRecentCoverers = 8;

// How many bytes of receiver points in beam frames live at once.
constexpr std::size_t kBeamPointBytes = std::size_t(64) << 20;

// A polygon turned counter-clockwise, with its box.
struct OrientedPolygon {
  Polygon2D points;
  std::vector<double> edge_lengths;  // edge k runs from point k to point k + 1
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The parameter interval [lo, hi] of the edge a -> b of polygon i that lies inside polygon j
// (counter-clockwise): false when none does. A stretch along one of j's edges counts as inside
// only when that edge runs the same way and j comes first, so a boundary that two polygons
// share is counted once, and one that they touch along from both sides cancels. Whether two
// edges lie along one line is decided once for the pair, whichever is measured: each one's ends
// within the tolerance of the other's line (a short edge near a long one's line, whose own line
// leaves the long one's ends, is not along it: it crosses it, and is clipped as any edge).
bool EdgeInside(Point2D a, Point2D b, double ab_length, std::size_t i, const OrientedPolygon& poly, std::size_t j,
                double tolerance, double* lo, double* hi) {
  const Point2D d = b - a;
  double t0 = 0.0, t1 = 1.0;
  const Polygon2D& q = poly.points;
  for (std::size_t k = 0; k < q.size(); ++k) {
    const Point2D p = q[k], n = q[(k + 1) % q.size()];
    const Point2D e = n - p;
    const double length = poly.edge_lengths[k];
    if (!(length > 0.0)) continue;
    // Signed distances (times the edge's length) of a and b from the edge's line, positive inside.
    const double fa = Cross(e, a - p), fb = Cross(e, b - p);
    const bool along = std::abs(fa) <= tolerance * length && std::abs(fb) <= tolerance * length &&
                       std::abs(Cross(d, p - a)) <= tolerance * ab_length &&
                       std::abs(Cross(d, n - a)) <= tolerance * ab_length;
    if (along) {
      if (e.x * d.x + e.y * d.y > 0.0 && j < i) continue;
      return false;
    }
    if (fa < 0.0 && fb < 0.0) return false;
    if (fa >= 0.0 && fb >= 0.0) continue;
    const double t = fa / (fa - fb);
    if (fa < 0.0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (!(t0 < t1)) return false;
  }
  *lo = t0;
  *hi = t1;
  return true;
}

// The polygons' boxes binned into a grid of cells over them all, each cell listing, in
// polygon order, the polygons whose boxes reach it. The grid is as fine as keeps the listing
// within a few entries per polygon, so that many polygons overlapping one another share a few
// cells while many small ones each keep to their own. A box that meets another reaches at
// least one cell the other reaches (the cell of any point is monotone in it).
class CellGrid {
 public:
  // No grid for a few polygons, nor where a few cells would each hold most of them: each edge
  // then looks at all of them.
  CellGrid(const std::vector<OrientedPolygon>& polygons, bool finite) {
    if (polygons.size() <= kFewPolygons) return;
    x0_ = polygons[0].x0, x1_ = polygons[0].x1, y0_ = polygons[0].y0, y1_ = polygons[0].y1;
    for (const OrientedPolygon& p : polygons) {
      x0_ = std::min(x0_, p.x0), x1_ = std::max(x1_, p.x1);
      y0_ = std::min(y0_, p.y0), y1_ = std::max(y1_, p.y1);
    }
    const std::size_t budget = 8 * polygons.size() + 64;
    if (finite && x1_ > x0_ && y1_ > y0_) {
      for (std::size_t side = 2; side <= kMaxSide; side *= 2) {
        Scale(side);
        std::size_t entries = 0;
        for (const OrientedPolygon& p : polygons)
          entries += (Column(p.x1) - Column(p.x0) + 1) * (Row(p.y1) - Row(p.y0) + 1);
        if (entries > budget || side * side > budget) break;
        side_ = side;
      }
    }
    if (side_ < 4) return;  // a few cells would each hold most of them
    Scale(side_);
    starts_.assign(side_ * side_ + 1, 0);
    for (const OrientedPolygon& p : polygons)
      for (std::size_t cy = Row(p.y0); cy <= Row(p.y1); ++cy)
        for (std::size_t cx = Column(p.x0); cx <= Column(p.x1); ++cx) ++starts_[cy * side_ + cx + 1];
    for (std::size_t c = 1; c < starts_.size(); ++c) starts_[c] += starts_[c - 1];
    entries_.resize(starts_.back());
    std::vector<std::size_t> next(starts_.begin(), starts_.end() - 1);
    for (std::size_t j = 0; j < polygons.size(); ++j)
      for (std::size_t cy = Row(polygons[j].y0); cy <= Row(polygons[j].y1); ++cy)
        for (std::size_t cx = Column(polygons[j].x0); cx <= Column(polygons[j].x1); ++cx)
          entries_[next[cy * side_ + cx]++] = uint32_t(j);
  }
  bool Used() const { return !starts_.empty(); }
  std::size_t Column(double x) const { return Bin((x - x0_) * sx_); }
  std::size_t Row(double y) const { return Bin((y - y0_) * sy_); }
  std::span<const uint32_t> Cell(std::size_t cx, std::size_t cy) const {
    const std::size_t c = cy * side_ + cx;
    return {entries_.data() + starts_[c], starts_[c + 1] - starts_[c]};
  }

 private:
  static constexpr std::size_t kFewPolygons = 16;
  static constexpr std::size_t kMaxSide = 256;
  void Scale(std::size_t side) {
    sx_ = side > 1 ? double(side) / (x1_ - x0_) : 0.0;
    sy_ = side > 1 ? double(side) / (y1_ - y0_) : 0.0;
    bins_ = side;
  }
  std::size_t Bin(double t) const {
    if (!(t > 0.0)) return 0;
    return t >= double(bins_) ? bins_ - 1 : std::size_t(t);
  }
  double x0_ = 0, x1_ = 0, y0_ = 0, y1_ = 0, sx_ = 0, sy_ = 0;
  std::size_t side_ = 1, bins_ = 1;
  std::vector<std::size_t> starts_;
  std::vector<uint32_t> entries_;
};

// What beams reach of one receiver triangle. A footprint that holds the whole triangle keeps only
// its beam: its polygon is made again from the corners when the piece is sampled, and the
// union of a piece with one is the triangle itself.
struct LitPiece {
  Vector3D origin, u_axis, v_axis;
  std::array<Vector3D, 3> corners;   // world
  std::vector<uint32_t> footprints;  // in beam order: beam position << 1, | 1 for the whole triangle
  std::vector<Polygon2D> parts;      // the footprints that are not the whole triangle, in order
  std::vector<double> part_signs;
  double area = 0.0;
};

// The footprint of a beam that holds the whole triangle, as the clipping gives it: the corners
// through the beam's frame and back, in the piece's (u, v).
void WholeFootprint(const LitPiece& piece, const BeamClipVolume& beam, Polygon2D* poly) {
  poly->resize(3);
  for (std::size_t i = 0; i < 3; ++i) {
    const Vector3D local = beam.world_to_source.TransformPoint(piece.corners[i]);
    const Vector3D d = beam.source_to_world.TransformPoint(local) - piece.origin;
    (*poly)[i] = {d.Dot(piece.u_axis), d.Dot(piece.v_axis)};
  }
}

// The value ConvexPolygonContains measures for the edge p -> n at q.
inline double EdgeSide(Point2D p, Point2D n, Point2D q) {
  return (q.y - p.y) * (n.x - p.x) - (n.y - p.y) * (q.x - p.x);
}

// Whether ConvexPolygonContains says no for every point of the box [u0, u1] x [v0, v1]. The
// value of an edge, rounding included, is monotone in q.x and in q.y (each operation rounds
// monotonically), so the corner where it is largest (times the sign) decides for the whole box.
bool ExcludesBox(const Polygon2D& polygon, double sign, double u0, double u1, double v0, double v1) {
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Point2D p = polygon[i], n = polygon[(i + 1) % polygon.size()];
    const bool rising_in_v = (n.x - p.x) > 0.0, falling_in_u = (n.y - p.y) > 0.0;
    const Point2D q = sign > 0.0 ? Point2D{falling_in_u ? u0 : u1, rising_in_v ? v1 : v0}
                                 : Point2D{falling_in_u ? u1 : u0, rising_in_v ? v0 : v1};
    if (EdgeSide(p, n, q) * sign < 0.0) return true;
  }
  return false;
}

// Pieces with more footprints than this list, per block of samples, the footprints that may
// hold a sample of the block.
constexpr std::size_t kFewFootprints = 8;
// The most blocks of samples along a side of a piece's grid.
constexpr int kBlocksPerSide = 8;

}  // namespace

bool MakeBeamClipVolume(const ProjectorLightSource& source, BeamClipVolume& volume) {
  const double w = source.screen_width, a = source.aspect, ds = source.screen_distance;
  if (!(w > 0.0) || !(a > 0.0) || !(ds > 0.0)) return false;
  const std::optional<Matrix4x4> inverse_frame = source.cone_world.Inverse();
  if (!inverse_frame) return false;  // a frame without extent lights nothing
  const Matrix4x4& inverse = *inverse_frame;
  const double h = w * a;
  double hx = 0.0, hy = 0.0;
  if (source.nominal_distance > 1e-6) {
    const double k = ShiftDivisor(source.matrix_width);
    const double base = source.shift_base_is_height ? h : w;
    hx = -(source.lens_shift_h / k) * w / source.nominal_distance;
    hy = (source.lens_shift_v / k) * base / source.nominal_distance;
  }
  const double sx = w / (2.0 * ds), sy = h / (2.0 * ds);
  volume.planes[0] = {1, 0, sx + hx, 0};
  volume.planes[1] = {-1, 0, sx - hx, 0};
  volume.planes[2] = {0, 1, sy + hy, 0};
  volume.planes[3] = {0, -1, sy - hy, 0};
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
  for (std::size_t i = 0; i < polygon.size(); ++i)
    if (EdgeSide(polygon[i], polygon[(i + 1) % polygon.size()], q) * sign < 0.0) return false;
  return true;
}

double UnionAreaOfConvexPolygons(const std::vector<Polygon2D>& polygons) {
  if (polygons.empty()) return 0.0;
  if (polygons.size() == 1) return std::abs(SignedPolygonArea(polygons.front()));
  // The union's boundary is every stretch of an edge that no other polygon covers; its area is
  // the shoelace sum over those stretches.
  std::vector<OrientedPolygon> oriented;
  oriented.reserve(polygons.size());
  double extent = 0.0;
  bool finite = true;
  for (const Polygon2D& poly : polygons) {
    const double signed_area = SignedPolygonArea(poly);
    if (!(std::abs(signed_area) > 0.0)) continue;  // a polygon without area adds and covers nothing
    OrientedPolygon o;
    o.points = signed_area > 0.0 ? poly : Polygon2D(poly.rbegin(), poly.rend());
    o.x0 = o.x1 = o.points[0].x;
    o.y0 = o.y1 = o.points[0].y;
    for (std::size_t k = 0; k < o.points.size(); ++k) {
      const Point2D e = o.points[(k + 1) % o.points.size()] - o.points[k];
      o.edge_lengths.push_back(std::hypot(e.x, e.y));
    }
    for (const Point2D& p : o.points) {
      o.x0 = std::min(o.x0, p.x), o.x1 = std::max(o.x1, p.x);
      o.y0 = std::min(o.y0, p.y), o.y1 = std::max(o.y1, p.y);
      extent = std::max({extent, std::abs(p.x), std::abs(p.y)});
    }
    finite = finite && std::isfinite(o.x0) && std::isfinite(o.x1) && std::isfinite(o.y0) && std::isfinite(o.y1);
    oriented.push_back(std::move(o));
  }
  const double tolerance = 1e-12 * std::max(extent, 1e-300);
  const CellGrid grid(oriented, finite);
  // An edge is measured against the polygons whose boxes meet its own (widened by the
  // tolerance), found through the cells its box spans; among many polygons, those that last
  // covered an edge whole are tried first, since the edges of overlapping footprints mostly lie
  // deep inside one. The order decides nothing but how soon a whole cover is found.
  std::vector<uint32_t> seen(oriented.size(), 0);
  uint32_t stamp = 0;
  std::array<std::size_t, kRecentCoverers> recent;
  recent.fill(oriented.size());
  double twice_area = 0.0;
  std::vector<std::pair<double, double>> covered;
  for (std::size_t i = 0; i < oriented.size(); ++i) {
    const Polygon2D& pi = oriented[i].points;
    for (std::size_t k = 0; k < pi.size(); ++k) {
      const Point2D a = pi[k], b = pi[(k + 1) % pi.size()];
      if (a.x == b.x && a.y == b.y) continue;
      const double ab_length = oriented[i].edge_lengths[k];
      const double ex0 = std::min(a.x, b.x) - tolerance, ex1 = std::max(a.x, b.x) + tolerance;
      const double ey0 = std::min(a.y, b.y) - tolerance, ey1 = std::max(a.y, b.y) + tolerance;
      if (++stamp == 0) {  // wrapped: forget every mark
        std::fill(seen.begin(), seen.end(), 0);
        stamp = 1;
      }
      covered.clear();
      // Whether polygon j covers the edge whole; otherwise its stretch, if any, joins covered.
      const auto covers_whole = [&](std::size_t j) {
        seen[j] = stamp;
        const OrientedPolygon& q = oriented[j];
        if (j == i || q.x1 < ex0 || q.x0 > ex1 || q.y1 < ey0 || q.y0 > ey1) return false;
        double lo = 0.0, hi = 0.0;
        if (!EdgeInside(a, b, ab_length, i, q, j, tolerance, &lo, &hi)) return false;
        if (lo <= 0.0 && hi >= 1.0) return true;
        covered.emplace_back(lo, hi);
        return false;
      };
      bool whole = false;
      for (std::size_t r = 0; grid.Used() && r < recent.size() && !whole; ++r) {
        if (recent[r] >= oriented.size() || !covers_whole(recent[r])) continue;
        whole = true;
        std::rotate(recent.begin(), recent.begin() + std::ptrdiff_t(r), recent.begin() + std::ptrdiff_t(r) + 1);
      }
      const auto found_whole = [&](std::size_t j) {
        if (seen[j] == stamp || !covers_whole(j)) return false;
        std::rotate(recent.begin(), recent.end() - 1, recent.end());
        recent[0] = j;
        return true;
      };
      if (!grid.Used()) {
        for (std::size_t j = 0; j < oriented.size() && !whole; ++j) whole = covers_whole(j);
      } else {
        const std::size_t cx0 = grid.Column(ex0), cx1 = grid.Column(ex1), cy0 = grid.Row(ey0), cy1 = grid.Row(ey1);
        for (std::size_t cy = cy0; cy <= cy1 && !whole; ++cy)
          for (std::size_t cx = cx0; cx <= cx1 && !whole; ++cx)
            for (const uint32_t j : grid.Cell(cx, cy))
              if (found_whole(j)) {
                whole = true;
                break;
              }
      }
      if (whole) continue;  // one polygon covers the whole edge: it adds nothing
      std::sort(covered.begin(), covered.end());
      const Point2D d = b - a;
      double t = 0.0;
      const auto add = [&](double from, double to) {
        if (to > from) twice_area += Cross(a + d * from, a + d * to);
      };
      for (const auto& [lo, hi] : covered) {
        add(t, lo);
        t = std::max(t, hi);
      }
      add(t, 1.0);
    }
  }
  return std::max(0.5 * twice_area, 0.0);
}

BeamCoverageResult ComputeBeamCoverage(const std::vector<ProjectorLightSource>& sources,
                                       const std::vector<ReceiverMesh>& receivers,
                                       const IlluminanceOcclusionTest& occlusion_test, int32_t total_samples,
                                       int32_t piece_cap, int32_t test_budget) {
  std::vector<BeamClipVolume> beams;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    BeamClipVolume volume;
    volume.source_index = i;
    if (MakeBeamClipVolume(sources[i], volume)) beams.push_back(volume);
  }
  if (beams.empty() || receivers.empty()) return {};

  std::vector<LitPiece> pieces;
  double footprint = 0.0;
  Polygon2D scratch;
  double source_reach = 0.0;  // the largest coordinate of a beam's source
  for (const BeamClipVolume& beam : beams) {
    const Vector3D at = beam.source_to_world.Position();
    source_reach = std::max({source_reach, std::abs(at.x), std::abs(at.y), std::abs(at.z)});
  }
  for (const ReceiverMesh& mesh : receivers) {
    if (mesh.points.empty()) continue;
    // One piece per usable triangle, its footprints in beam order, with its own area.
    std::vector<LitPiece> made;
    std::vector<double> triangle_areas, area_doubts;
    std::vector<std::size_t> corners;  // three point indices per piece
    const auto n_points = static_cast<int64_t>(mesh.points.size());
    for (const auto& tri : mesh.triangles) {
      if (tri[0] < 0 || tri[1] < 0 || tri[2] < 0 || tri[0] >= n_points || tri[1] >= n_points || tri[2] >= n_points)
        continue;
      const Vector3D p0 = mesh.points[std::size_t(tri[0])];
      const Vector3D e1 = mesh.points[std::size_t(tri[1])] - p0, e2 = mesh.points[std::size_t(tri[2])] - p0;
      const Vector3D n = e1.Cross(e2);
      if (e1.Length() < 1e-12 || n.Length() < 1e-12) continue;
      LitPiece piece;
      piece.origin = p0;
      piece.u_axis = e1 * (1.0 / e1.Length());
      piece.v_axis = (n * (1.0 / n.Length())).Cross(piece.u_axis);
      piece.corners = {p0, mesh.points[std::size_t(tri[1])], mesh.points[std::size_t(tri[2])]};
      const Polygon2D own = {{0.0, 0.0},
                             {e1.Dot(piece.u_axis), e1.Dot(piece.v_axis)},
                             {e2.Dot(piece.u_axis), e2.Dot(piece.v_axis)}};
      triangle_areas.push_back(std::abs(SignedPolygonArea(own)));
      // How far rounding on the way through a beam's frame may move the area of the triangle's
      // footprint: its corners move by a few units in the last place of the coordinates met.
      double reach = source_reach;
      for (const Vector3D& p : piece.corners) reach = std::max({reach, std::abs(p.x), std::abs(p.y), std::abs(p.z)});
      area_doubts.push_back(1e-13 * (e1.Length() + e2.Length() + (e2 - e1).Length()) * (reach + 1.0));
      made.push_back(std::move(piece));
      corners.insert(corners.end(), {std::size_t(tri[0]), std::size_t(tri[1]), std::size_t(tri[2])});
    }
    // The mesh's points in each beam's frame, with the planes each lies outside of, once per
    // beam, a few beams at a time so that a dense mesh under many beams holds a bounded number
    // of copies. A triangle outside one plane with all its corners has no footprint; one inside
    // every plane with all of them is its own footprint (clipping would keep its corners); only
    // the rest are clipped.
    const std::size_t per_point = sizeof(Vector3D) + 1;
    const std::size_t per_pass = std::max<std::size_t>(1, kBeamPointBytes / (mesh.points.size() * per_point));
    std::vector<std::vector<Vector3D>> local(std::min(per_pass, beams.size()));
    std::vector<std::vector<uint8_t>> outside(local.size());
    for (std::size_t first = 0; first < beams.size(); first += per_pass) {
      const std::size_t last = std::min(beams.size(), first + per_pass);
      for (std::size_t b = first; b < last; ++b) {
        std::vector<Vector3D>& frame = local[b - first];
        std::vector<uint8_t>& codes = outside[b - first];
        frame.resize(mesh.points.size());
        codes.resize(mesh.points.size());
        for (std::size_t p = 0; p < mesh.points.size(); ++p) {
          frame[p] = beams[b].world_to_source.TransformPoint(mesh.points[p]);
          uint8_t code = 0;
          for (std::size_t k = 0; k < 5; ++k)
            if (!(PlaneValue(beams[b].planes[k], frame[p]) <= 0.0)) code |= uint8_t(1u << k);
          codes[p] = code;
        }
      }
      for (std::size_t m = 0; m < made.size(); ++m) {
        LitPiece& piece = made[m];
        const std::size_t* c = &corners[3 * m];
        for (std::size_t b = first; b < last; ++b) {
          const std::vector<uint8_t>& codes = outside[b - first];
          const uint8_t c0 = codes[c[0]], c1 = codes[c[1]], c2 = codes[c[2]];
          if (c0 & c1 & c2) continue;
          if ((c0 | c1 | c2) == 0) {
            // Dropped as a sliver like any footprint; only near the limit does the rounding of
            // the footprint's own corners decide.
            const double area = triangle_areas[m], doubt = area_doubts[m];
            bool kept = area >= 1e-12 + doubt;
            if (!kept && area >= 1e-12 - doubt) {
              WholeFootprint(piece, beams[b], &scratch);
              kept = !(std::abs(SignedPolygonArea(scratch)) < 1e-12);
            }
            if (kept) piece.footprints.push_back(uint32_t(b) << 1 | 1u);
            continue;
          }
          const std::vector<Vector3D>& frame = local[b - first];
          const std::vector<Vector3D> clipped = ClipPolygonToBeam({frame[c[0]], frame[c[1]], frame[c[2]]}, beams[b].planes);
          if (clipped.empty()) continue;
          Polygon2D poly;
          for (const Vector3D& v : clipped) {
            const Vector3D d = beams[b].source_to_world.TransformPoint(v) - piece.origin;
            poly.push_back({d.Dot(piece.u_axis), d.Dot(piece.v_axis)});
          }
          const double area = SignedPolygonArea(poly);
          if (std::abs(area) < 1e-12) continue;
          piece.parts.push_back(std::move(poly));
          piece.part_signs.push_back(area > 0.0 ? 1.0 : -1.0);
          piece.footprints.push_back(uint32_t(b) << 1);
        }
      }
    }
    for (std::size_t m = 0; m < made.size(); ++m) {
      LitPiece& piece = made[m];
      if (piece.footprints.empty()) continue;
      // Every footprint lies within the triangle, so one that is the triangle is their union.
      const bool whole = piece.footprints.size() > piece.parts.size();
      piece.area = whole ? triangle_areas[m] : UnionAreaOfConvexPolygons(piece.parts);
      if (piece.area > 0.0) {
        footprint += piece.area;
        pieces.push_back(std::move(piece));
      }
    }
  }
  if (footprint <= 0.0) return {};

  BeamCoverageResult result;
  int64_t tests = 0;
  // The sampled piece's footprints in order, the whole ones made again.
  std::vector<const Polygon2D*> polys;
  std::vector<double> signs;
  std::vector<Polygon2D> wholes;
  std::vector<uint32_t> every, listed, list_starts;
  std::vector<double> us, vs;
  // Whether the sample is lit by a beam whose footprint holds it, trying the footprints at the
  // given places in order; evaluated when any holds it.
  const auto judge = [&](const LitPiece& piece, Point2D uv, std::span<const uint32_t> places, bool* evaluated) {
    const Vector3D world = piece.origin + piece.u_axis * uv.x + piece.v_axis * uv.y;
    *evaluated = false;
    for (const uint32_t k : places) {
      if (!ConvexPolygonContains(*polys[k], signs[k], uv)) continue;
      *evaluated = true;
      ++tests;
      const BeamClipVolume& beam = beams[std::size_t(piece.footprints[k] >> 1)];
      if (!occlusion_test || !occlusion_test(beam.source_index, sources[beam.source_index], world)) return true;
    }
    return false;
  };
  for (const LitPiece& piece : pieces) {
    if (tests >= test_budget) {
      result.area += piece.area;
      result.approximate = true;
      continue;
    }
    const std::size_t count = piece.footprints.size();
    polys.resize(count);
    signs.resize(count);
    every.resize(count);
    wholes.resize(std::max(wholes.size(), count - piece.parts.size()));
    for (std::size_t k = 0, part = 0, w = 0; k < count; ++k) {
      every[k] = uint32_t(k);
      if (piece.footprints[k] & 1u) {
        WholeFootprint(piece, beams[std::size_t(piece.footprints[k] >> 1)], &wholes[w]);
        polys[k] = &wholes[w++];
        signs[k] = SignedPolygonArea(*polys[k]) > 0.0 ? 1.0 : -1.0;
      } else {
        polys[k] = &piece.parts[part];
        signs[k] = piece.part_signs[part++];
      }
    }
    double umin = (*polys[0])[0].x, umax = umin, vmin = (*polys[0])[0].y, vmax = vmin;
    bool finite = true;
    for (const Polygon2D* poly : polys)
      for (const Point2D& p : *poly) {
        umin = std::min(umin, p.x), umax = std::max(umax, p.x);
        vmin = std::min(vmin, p.y), vmax = std::max(vmax, p.y);
        finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
      }
    const double rect = (umax - umin) * (vmax - vmin);
    const double wanted = std::max(std::min(double(piece_cap), total_samples * piece.area / footprint), 1.0);
    const int n = int(std::clamp(std::ceil(std::sqrt(wanted * std::max(rect, 1e-12) / piece.area)), 1.0, 64.0));
    us.resize(std::size_t(n));
    vs.resize(std::size_t(n));
    for (int c = 0; c < n; ++c) us[std::size_t(c)] = umin + (umax - umin) * (c + 0.5) / n;
    for (int r = 0; r < n; ++r) vs[std::size_t(r)] = vmin + (vmax - vmin) * (r + 0.5) / n;
    // Among many footprints, each block of samples lists in order those that may hold one of its
    // samples, so that each sample meets the same footprints in the same order as in a full scan.
    const int blocks = count > kFewFootprints && finite ? std::min(n, kBlocksPerSide) : 1;
    const auto block_of = [&](int i) { return i * blocks / n; };
    if (blocks > 1) {
      listed.clear();
      list_starts.assign(1, 0);
      for (int by = 0; by < blocks; ++by)
        for (int bx = 0; bx < blocks; ++bx) {
          // The block's samples: the columns and rows i with block_of(i) equal to bx and by (the
          // sample positions grow with i).
          const int c0 = (bx * n + blocks - 1) / blocks, c1 = ((bx + 1) * n + blocks - 1) / blocks - 1;
          const int r0 = (by * n + blocks - 1) / blocks, r1 = ((by + 1) * n + blocks - 1) / blocks - 1;
          const double u0 = us[std::size_t(c0)], u1 = us[std::size_t(c1)];
          const double v0 = vs[std::size_t(r0)], v1 = vs[std::size_t(r1)];
          for (std::size_t k = 0; k < count; ++k)
            if (!ExcludesBox(*polys[k], signs[k], u0, u1, v0, v1)) listed.push_back(uint32_t(k));
          list_starts.push_back(uint32_t(listed.size()));
        }
    }
    int64_t evaluated = 0, lit = 0;
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) {
        const Point2D uv{us[std::size_t(c)], vs[std::size_t(r)]};
        std::span<const uint32_t> places(every);
        if (blocks > 1) {
          const std::size_t b = std::size_t(block_of(r) * blocks + block_of(c));
          places = std::span<const uint32_t>(listed.data() + list_starts[b], list_starts[b + 1] - list_starts[b]);
        }
        bool counted = false;
        const bool is_lit = judge(piece, uv, places, &counted);
        evaluated += counted ? 1 : 0;
        lit += counted && is_lit ? 1 : 0;
      }
    if (evaluated == 0) {
      Point2D mean;
      for (const Point2D& p : *polys[0]) mean = mean + p;
      mean = mean * (1.0 / double(polys[0]->size()));
      bool counted = false;
      lit += judge(piece, mean, every, &counted) ? 1 : 0;
      evaluated = 1;
    }
    result.area += piece.area * double(lit) / double(evaluated);
  }
  return result;
}

}  // namespace common_drave
