/*
 * Decides where the centre of a w by h rectangle may lie inside an outline, and picks such
 * outlines out of face lists. Two descriptions of "allowed" run side by side.
 * RectangleFitsInPolygon tests one centre directly and drives the bisection in
 * FarthestFittingPoint, on which MoveRectangleTowards builds its straight moves and slides.
 * RectangleCentreHalfPlanes turns the edges into limits on the centre, which RectangleCentreRegion
 * clips into a polygon for NearestAllowedCentre to search. The loop functions work on vertex
 * indices, and points come in only to rank the loops. The functions share no state and work on
 * their arguments alone.
 */
#include "mathematics/plane_polygons.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

#include "mathematics/bisect_fraction.h"

namespace common_drave {
namespace {

// Signed distance from the plane's line, positive on the forbidden side. It is a true distance
// only while (nx, ny) has unit length, which ProjectOntoHalfPlanes relies on.
double Value(const HalfPlane& h, Point2D p) { return h.nx * p.x + h.ny * p.y - h.d; }

// Twice the signed area.
double ShoelaceSum(Polygon polygon) {
  double sum = 0.0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Point2D a = polygon[i];
    const Point2D b = polygon[(i + 1) % polygon.size()];
    sum += a.x * b.y - b.x * a.y;
  }
  return sum;
}

bool Fits(Point2D c, double w, double h, Polygon polygon, double clearance) {
  return RectangleFitsInPolygon(c.x, c.y, w, h, polygon, clearance);
}

// Gives both directions of an edge the same key, so (2, 0) and (0, 2) count as one. The casts to
// 32 bits come before the widening; otherwise a negative index would sign-extend into the other
// half.
uint64_t EdgeKey(int32_t a, int32_t b) {
  const auto lo = static_cast<uint32_t>(std::min(a, b));
  const auto hi = static_cast<uint32_t>(std::max(a, b));
  return (static_cast<uint64_t>(lo) << 32) | hi;
}

// Divides by the number of points, so callers return early on an empty list.
Point2D Centroid(std::span<const Point2D> points) {
  Point2D sum;
  for (const Point2D& p : points) sum = sum + p;
  const auto n = static_cast<double>(points.size());
  return {sum.x / n, sum.y / n};
}

}  // namespace

double DistancePointToSegment(Point2D p, Point2D a, Point2D b) {
  const Point2D e = b - a;
  const double ee = Dot(e, e);
  // ee is a squared length, so segments up to 1e-6 long count as the point a. This also keeps the
  // division below away from zero.
  if (ee <= 1e-12) return std::hypot(p.x - a.x, p.y - a.y);
  const double t = std::clamp(Dot(p - a, e) / ee, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * e.x), p.y - (a.y + t * e.y));
}

// Casts a ray from p towards +x and flips the answer at each edge it crosses.
bool PointInPolygon(Point2D p, Polygon polygon) {
  const std::size_t n = polygon.size();
  if (n < 3) return false;
  bool inside = false;
  for (std::size_t j = 0, i = n - 1; j < n; i = j++) {
    const Point2D a = polygon[i];  // point j-1
    const Point2D b = polygon[j];
    // Using > for both ends makes the test half-open: a vertex exactly at p.y belongs to one side,
    // so the ray does not count it twice where two edges meet, and horizontal edges drop out.
    if ((b.y > p.y) != (a.y > p.y)) {
      double denominator = a.y - b.y;
      if (denominator == 0.0) denominator = 1e-12;
      const double x = (a.x - b.x) * (p.y - b.y) / denominator + b.x;
      if (p.x < x) inside = !inside;
    }
  }
  return inside;
}

double SignedArea(Polygon polygon) { return polygon.size() < 3 ? 0.0 : 0.5 * ShoelaceSum(polygon); }

std::array<Point2D, 4> RectanglePolygon(double cx, double cy, double w, double h) {
  return {Point2D{cx - w / 2, cy - h / 2}, Point2D{cx + w / 2, cy - h / 2}, Point2D{cx + w / 2, cy + h / 2},
          Point2D{cx - w / 2, cy + h / 2}};
}

bool RectangleFitsInPolygon(double cx, double cy, double w, double h, Polygon polygon, double clearance) {
  const std::size_t n = polygon.size();
  // Written as !(w > 0.0) so that NaN sizes are rejected along with zero and negative ones.
  if (n < 3 || !(w > 0.0) || !(h > 0.0)) return false;
  for (const Point2D& corner : RectanglePolygon(cx, cy, w, h)) {
    if (!PointInPolygon(corner, polygon)) return false;
    for (std::size_t i = 0; i < n; ++i) {
      if (clearance >= DistancePointToSegment(corner, polygon[i], polygon[(i + 1) % n])) return false;
    }
  }
  return true;
}

std::vector<HalfPlane> RectangleCentreHalfPlanes(double w, double h, Polygon polygon, double clearance) {
  const std::size_t n = polygon.size();
  if (n < 3 || !(w > 0.0) || !(h > 0.0)) return {};
  // The extra tenth, or at least 1e-9, is there because RectangleFitsInPolygon rejects a corner
  // exactly at the clearance. A centre on the limit would otherwise fail that test.
  const double margin = clearance + std::max(1e-9, 0.1 * std::abs(clearance));
  const bool ccw = ShoelaceSum(polygon) > 0.0;
  std::vector<HalfPlane> planes;
  planes.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Point2D v = polygon[i];
    const Point2D e = polygon[(i + 1) % n] - v;
    const double length = std::hypot(e.x, e.y);
    // Avoids dividing by a vanishing length. The list can therefore be shorter than the polygon,
    // so a plane's index need not match its edge's.
    if (length <= 1e-12) continue;
    // Turns the edge direction into the outward normal; the orientation picks the sign. For a
    // counter-clockwise bottom edge e = (10, 0) this gives (0, -1).
    const double nx = (ccw ? e.y : -e.y) / length;
    const double ny = (ccw ? -e.x : e.x) / length;
    // The last term is the rectangle's half extent along the normal, so limiting the centre limits
    // the foremost corner. For the right side x = 10 with w = 4 and clearance 1, d = 10 - 1.1 - 2
    // = 6.9.
    planes.push_back({nx, ny, nx * v.x + ny * v.y - margin - (std::abs(nx) * w / 2 + std::abs(ny) * h / 2)});
  }
  return planes;
}

bool SatisfiesHalfPlanes(Point2D p, std::span<const HalfPlane> planes, double tolerance) {
  return std::none_of(planes.begin(), planes.end(),
                      [&](const HalfPlane& h) { return h.nx * p.x + h.ny * p.y > h.d + tolerance; });
}

// Each step works on the point already moved by the planes before it, and may break one of those
// again, hence the repeated passes. When the passes run out, the result can still violate a plane.
Point2D ProjectOntoHalfPlanes(Point2D p, std::span<const HalfPlane> planes, int pass_limit) {
  for (int pass = 0; pass < pass_limit; ++pass) {
    bool moved = false;
    for (const HalfPlane& h : planes) {
      const double e = Value(h, p);
      if (e > 0.0) {
        p = {p.x - e * h.nx, p.y - e * h.ny};
        moved = true;
      }
    }
    if (!moved) break;
  }
  return p;
}

std::vector<Point2D> ClipPolygonByHalfPlane(Polygon polygon, const HalfPlane& plane) {
  std::vector<Point2D> out;
  if (polygon.empty()) return out;
  out.reserve(polygon.size() + 1);
  Point2D previous = polygon.back();
  double f_previous = Value(plane, previous);
  for (const Point2D& current : polygon) {
    const double f_current = Value(plane, current);
    // The tolerance keeps vertices lying on the line despite rounding, such as those made by an
    // earlier clip.
    const bool previous_inside = f_previous <= 1e-9;
    const bool current_inside = f_current <= 1e-9;
    if (previous_inside != current_inside && std::abs(f_previous - f_current) > 1e-12) {
      // Fraction of the edge at which the value reaches zero. Clipping (0, 0)-(10, 0) by x <= 4
      // gives values -4 and 6, so t = -4 / -10 = 0.4 and x = 4. The crossing goes in before the
      // current vertex to keep the outline's order.
      const double t = f_previous / (f_previous - f_current);
      out.push_back({previous.x + (current.x - previous.x) * t, previous.y + (current.y - previous.y) * t});
    }
    if (current_inside) out.push_back(current);
    previous = current;
    f_previous = f_current;
  }
  return out;
}

std::vector<Point2D> RectangleCentreRegion(double w, double h, Polygon polygon, double clearance) {
  const std::vector<HalfPlane> planes = RectangleCentreHalfPlanes(w, h, polygon, clearance);
  if (planes.empty()) return {};
  // The polygon has at least three points here, since planes would be empty otherwise.
  Point2D lo = polygon[0];
  Point2D hi = polygon[0];
  for (const Point2D& p : polygon) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  // The starting box must reach well beyond the allowed region, so that the planes and not the box
  // shape the result. A 10 x 10 outline with w = 2, h = 4 and clearance 1 gets pad = 20 + 2 + 4 +
  // 1 + 1 = 28.
  const double pad = 2.0 * std::max({hi.x - lo.x, hi.y - lo.y, w, h, 1.0}) + w + h + clearance + 1.0;
  std::vector<Point2D> region{{lo.x - pad, lo.y - pad}, {hi.x + pad, lo.y - pad}, {hi.x + pad, hi.y + pad},
                              {lo.x - pad, hi.y + pad}};
  for (const HalfPlane& plane : planes) {
    region = ClipPolygonByHalfPlane(region, plane);
    if (region.size() < 3) return {};
  }
  return region;
}

Point2D FarthestFittingPoint(Point2D start, Point2D goal, double w, double h, Polygon polygon, double clearance) {
  // Testing the goal first returns it exactly, without interpolation. A start that does not fit
  // may come back as the result, so MoveRectangleTowards checks its starts beforehand.
  if (Fits(goal, w, h, polygon, clearance)) return goal;
  const auto at = [&](double s) { return Point2D{Lerp(start.x, goal.x, s), Lerp(start.y, goal.y, s)}; };
  return at(BisectFraction(32, [&](double s) { return Fits(at(s), w, h, polygon, clearance); }));
}

Point2D NearestAllowedCentre(Point2D p, double w, double h, Polygon polygon, double clearance) {
  const std::vector<HalfPlane> planes = RectangleCentreHalfPlanes(w, h, polygon, clearance);
  if (planes.empty() || SatisfiesHalfPlanes(p, planes, 1e-9)) return p;
  const std::vector<Point2D> region = RectangleCentreRegion(w, h, polygon, clearance);
  // No region to search, as when the rectangle is too wide; the projection then gives a compromise
  // that need not satisfy every plane.
  if (region.size() < 3) return ProjectOntoHalfPlanes(p, planes, 16);
  Point2D best = region[0];
  double best_distance = std::numeric_limits<double>::infinity();
  // The region is convex and p lies outside it, so the nearest point is on its boundary. Each edge
  // offers its closest point: for p = (0, 5) and the edge (2.1, 6.9)-(2.1, 3.1), t = 7.22 / 14.44
  // = 0.5 gives (2.1, 5).
  for (std::size_t i = 0; i < region.size(); ++i) {
    const Point2D a = region[i];
    const Point2D e = region[(i + 1) % region.size()] - a;
    const double ee = Dot(e, e);
    const double t = ee <= 1e-12 ? 0.0 : std::clamp(Dot(p - a, e) / ee, 0.0, 1.0);
    const Point2D q = a + e * t;
    const double d = SquaredDistance(p, q);
    if (d < best_distance) {
      best_distance = d;
      best = q;
    }
  }
  return best;
}

Point2D MoveRectangleTowards(Point2D goal, Point2D current, double w, double h, Polygon polygon, double clearance,
                             std::optional<Point2D> hint) {
  if (polygon.size() < 3 || !(w > 0.0) || !(h > 0.0)) return current;
  if (Fits(goal, w, h, polygon, clearance)) return goal;
  // A fitting hint replaces the current centre as the start, and its straight result is final: no
  // sliding follows.
  if (hint && Fits(*hint, w, h, polygon, clearance)) {
    return FarthestFittingPoint(*hint, goal, w, h, polygon, clearance);
  }
  Point2D c = current;
  if (!Fits(c, w, h, polygon, clearance)) {
    if (!Fits({0.0, 0.0}, w, h, polygon, clearance)) return current;
    c = {0.0, 0.0};
  }
  const auto farthest = [&](Point2D from, Point2D to) { return FarthestFittingPoint(from, to, w, h, polygon, clearance); };
  const Point2D straight = farthest(c, goal);
  // Squared distance, so a straight move of 1e-6 or less counts as blocked and the slides below
  // are tried.
  if (SquaredDistance(straight, c) > 1e-12) return straight;

  // Each slide moves along one axis as far as it fits, then along the other from there. In a 10 x
  // 10 square with a 2 x 2 rectangle and clearance 1, a centre pressed against x = 8 at y = 5 with
  // goal (20, 7) stays near x = 8 and climbs to y = 7.
  const Point2D a = farthest(c, {goal.x, c.y});
  const Point2D x_first = farthest(a, {a.x, goal.y});
  const Point2D b = farthest(c, {c.x, goal.y});
  const Point2D y_first = farthest(b, {goal.x, b.y});
  const double dx = std::abs(goal.x - c.x);
  const double dy = std::abs(goal.y - c.y);
  if (dx > dy) return x_first;
  if (dx < dy) return y_first;
  return SquaredDistance(y_first, goal) < SquaredDistance(x_first, goal) ? y_first : x_first;
}

// Counts each undirected edge, links the vertices of those counted once, then walks the links. For
// {0, 1, 2} and {0, 2, 3} the edge 0-2 is counted twice and drops out, leaving the walk 0, 1, 2,
// 3.
std::vector<Loop> BoundaryLoops(const FaceList& faces) {
  // Edges in order of first appearance, with their counts.
  std::unordered_map<uint64_t, int> edge_count;
  std::vector<std::pair<int32_t, int32_t>> edges;
  std::unordered_map<int32_t, std::size_t> vertex_slot;  // vertex -> index in `vertices`
  std::vector<int32_t> vertices;                          // by first appearance
  for (const std::vector<int32_t>& face : faces) {
    for (std::size_t i = 0; i < face.size(); ++i) {
      if (vertex_slot.try_emplace(face[i], vertices.size()).second) vertices.push_back(face[i]);
      const int32_t a = face[i];
      const int32_t b = face[(i + 1) % face.size()];
      if (edge_count[EdgeKey(a, b)]++ == 0) edges.emplace_back(a, b);
    }
  }

  std::vector<std::vector<int32_t>> neighbours(vertices.size());
  for (const auto& [a, b] : edges) {
    if (edge_count[EdgeKey(a, b)] != 1) continue;
    neighbours[vertex_slot[a]].push_back(b);
    neighbours[vertex_slot[b]].push_back(a);
  }

  std::vector<Loop> loops;
  // Shared by all walks, so a vertex appears in at most one loop.
  std::vector<bool> visited(vertices.size(), false);
  for (std::size_t start = 0; start < vertices.size(); ++start) {
    if (neighbours[start].empty() || visited[start]) continue;
    Loop loop;
    std::size_t current = start;
    std::optional<int32_t> previous;
    while (true) {
      visited[current] = true;
      loop.push_back(vertices[current]);
      std::optional<std::size_t> next;
      for (const int32_t candidate : neighbours[current]) {
        const std::size_t slot = vertex_slot[candidate];
        if (candidate != previous && !visited[slot]) {
          next = slot;
          break;
        }
      }
      // The walk ends back beside its start, which is already visited. The start is not repeated,
      // so the loop closes implicitly like a Polygon.
      if (!next) break;
      previous = vertices[current];
      current = *next;
    }
    loops.push_back(std::move(loop));
  }
  return loops;
}

double MeanDistanceToPoint(std::span<const Point2D> points, const Loop& loop, Point2D centre) {
  if (loop.empty()) return std::numeric_limits<double>::infinity();
  double sum = 0.0;
  for (const int32_t i : loop) {
    // The sign is checked before the cast, which would turn a negative index into a huge one.
    if (i < 0 || static_cast<std::size_t>(i) >= points.size()) return std::numeric_limits<double>::infinity();
    sum += std::hypot(points[i].x - centre.x, points[i].y - centre.y);
  }
  return sum / static_cast<double>(loop.size());
}

Loop LoopNearestCentroid(std::span<const Point2D> points, const FaceList& faces) {
  if (points.empty()) return {};
  const Point2D centroid = Centroid(points);
  Loop best;
  double best_mean = std::numeric_limits<double>::infinity();
  for (Loop& loop : BoundaryLoops(faces)) {
    const double mean = MeanDistanceToPoint(points, loop, centroid);
    // Strict, so infinite means never win and the result stays empty if no loop is usable. The
    // first loop wins ties. In a 4 x 4 unit grid without its middle cell, the hole's mean of about
    // 0.71 beats the outer loop's 1.76.
    if (mean < best_mean) {
      best_mean = mean;
      best = std::move(loop);
    }
  }
  return best;
}

// Takes no point list, so indices are not checked here as they are in LoopNearestCentroid.
Loop LongestBoundaryLoop(const FaceList& faces) {
  Loop best;
  for (Loop& loop : BoundaryLoops(faces)) {
    if (loop.size() > best.size()) best = std::move(loop);
  }
  return best;
}

CentredLoop CentredLoopNearestCentroid(std::span<const Point2D> points, const FaceList& faces) {
  CentredLoop out;
  if (points.empty()) return out;
  const Point2D centroid = Centroid(points);
  out.points.reserve(points.size());
  for (const Point2D& p : points) out.points.push_back(p - centroid);
  // Moving the points keeps their order, so the loop's indices are valid for both the original and
  // the centred list.
  out.loop = LoopNearestCentroid(out.points, faces);
  return out;
}

}  // namespace common_drave
