#include "mesh_projection.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "first_come_numbering.h"

namespace cinema::internal {

namespace {

// A point's bits, so that points are shared only where their coordinates are the same bits.
struct PointBits {
  std::uint64_t x, y, z;
  friend bool operator==(const PointBits&, const PointBits&) = default;
};

PointBits BitsOf(const Vector& p) {
  PointBits b;
  std::memcpy(&b.x, &p.x, sizeof b.x);
  std::memcpy(&b.y, &p.y, sizeof b.y);
  std::memcpy(&b.z, &p.z, sizeof b.z);
  return b;
}

struct PointBitsHash {
  std::size_t operator()(const PointBits& b) const {
    std::uint64_t h = b.x * 0x9e3779b97f4a7c15ull;
    h = (h ^ (h >> 29) ^ b.y) * 0xbf58476d1ce4e5b9ull;
    h = (h ^ (h >> 31) ^ b.z) * 0x94d049bb133111ebull;
    return std::size_t(h ^ (h >> 32));
  }
};

// Whether the point lies in the plane of the triangle (a, b, c), to a relative 1e-9.
bool InPlane(const Vector& a, const Vector& b, const Vector& c, const Vector& p) {
  const Vector n = Cross(b - a, c - a);
  const Float n_len = Length(n), d_len = Length(p - a);
  if (!(n_len > 0)) return false;
  return std::abs(Dot(n, p - a)) <= 1e-9 * n_len * d_len;
}

}  // namespace

ProjectionReceiver::ProjectionReceiver(const std::vector<Vector>& triangles) {
  const std::size_t count = triangles.size() / 3;
  corners_.resize(count * 3);
  // The points in the order they first come, shared where their bits are the same.
  FirstComeNumbering numbering(count * 3);
  for (std::size_t i = 0; i < count * 3; ++i) {
    const PointBits bits = BitsOf(triangles[i]);
    const std::uint32_t next = std::uint32_t(points_.size());
    corners_[i] = numbering.Find(
        PointBitsHash{}(bits), next, [&](std::uint32_t u) { return BitsOf(points_[u]) == bits; },
        [&](std::uint32_t u) { return PointBitsHash{}(BitsOf(points_[u])); });
    if (corners_[i] == next) points_.push_back(triangles[i]);
  }
  // A flat receiver needs its outline alone; the inner triangles are for the others.
  FindFlatOutline();
  if (!flat_outline_.empty()) return;
  // The edges by their ends, each with its triangle; an edge of two triangles in one plane is
  // inside the flat part they make.
  struct Edge {
    std::uint64_t ends;
    std::uint32_t triangle;
  };
  std::vector<Edge> edges;
  edges.reserve(count * 3);
  for (std::size_t t = 0; t < count; ++t)
    for (std::size_t k = 0; k < 3; ++k) {
      const std::uint64_t a = corners_[3 * t + k], b = corners_[3 * t + (k + 1) % 3];
      edges.push_back({std::min(a, b) << 32 | std::max(a, b), std::uint32_t(t)});
    }
  std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) {
    return l.ends != r.ends ? l.ends < r.ends : l.triangle < r.triangle;
  });
  std::vector<std::uint8_t> flat_edges(count, 0);
  auto corner = [&](std::uint32_t t, std::size_t k) { return points_[corners_[3 * std::size_t(t) + k]]; };
  // The corner of triangle t that is not an end of the edge.
  auto opposite = [&](std::uint32_t t, std::uint64_t ends) {
    for (std::size_t k = 0; k < 3; ++k) {
      const std::uint64_t c = corners_[3 * std::size_t(t) + k];
      if (c != (ends >> 32) && c != (ends & 0xffffffffu)) return corner(t, k);
    }
    return corner(t, 0);
  };
  for (std::size_t i = 0; i < edges.size();) {
    std::size_t j = i + 1;
    while (j < edges.size() && edges[j].ends == edges[i].ends) ++j;
    if (j - i == 2 && (edges[i].ends >> 32) != (edges[i].ends & 0xffffffffu)) {
      const std::uint32_t t = edges[i].triangle, u = edges[i + 1].triangle;
      if (t != u && InPlane(corner(t, 0), corner(t, 1), corner(t, 2), opposite(u, edges[i].ends)) &&
          InPlane(corner(u, 0), corner(u, 1), corner(u, 2), opposite(t, edges[i].ends))) {
        ++flat_edges[t];
        ++flat_edges[u];
      }
    }
    i = j;
  }
  inner_.resize(count);
  for (std::size_t t = 0; t < count; ++t) inner_[t] = flat_edges[t] == 3;
}

void ProjectionReceiver::FindFlatOutline() {
  const std::size_t count = corners_.size() / 3;
  if (count <= kFewTriangles) return;
  // The plane of the largest triangle.
  Vector n{0, 0, 0}, origin{0, 0, 0};
  Float most = 0, area = 0;
  for (std::size_t t = 0; t < count; ++t) {
    const Vector a = points_[corners_[3 * t]];
    const Vector c = Cross(points_[corners_[3 * t + 1]] - a, points_[corners_[3 * t + 2]] - a);
    const Float l = Length(c);
    if (!std::isfinite(l)) return;
    area += 0.5 * l;
    if (l > most) most = l, n = c, origin = a;
  }
  if (!(most > 0)) return;
  n = n * (1 / most);
  // Every point in the plane, to a relative 1e-9 of the receiver's extent.
  Float extent = 0;
  for (const Vector& p : points_) extent = std::max(extent, Length(p - origin));
  for (const Vector& p : points_)
    if (!(std::abs(Dot(n, p - origin)) <= 1e-9 * extent)) return;
  // The convex outline in the plane's axes (the monotone chain), collinear points left out.
  const Vector u = std::abs(n.x) < 0.9 ? Cross(n, Vector{1, 0, 0}) : Cross(n, Vector{0, 1, 0});
  const Vector e1 = u * (1 / Length(u)), e2 = Cross(n, e1);
  struct Flat {
    Float x, y;
    std::uint32_t point;
  };
  std::vector<Flat> flat(points_.size());
  for (std::size_t i = 0; i < points_.size(); ++i)
    flat[i] = {Dot(points_[i] - origin, e1), Dot(points_[i] - origin, e2), std::uint32_t(i)};
  std::sort(flat.begin(), flat.end(), [](const Flat& a, const Flat& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  auto turn = [](const Flat& o, const Flat& a, const Flat& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
  std::vector<Flat> hull;
  for (int pass = 0; pass < 2; ++pass) {
    const std::size_t start = hull.size();
    for (std::size_t k = 0; k < flat.size(); ++k) {
      const Flat& p = pass == 0 ? flat[k] : flat[flat.size() - 1 - k];
      while (hull.size() >= start + 2 && turn(hull[hull.size() - 2], hull.back(), p) <= 0) hull.pop_back();
      hull.push_back(p);
    }
    hull.pop_back();  // the first of the other chain
  }
  if (hull.size() < 3) return;
  Float hull_area = 0;
  for (std::size_t k = 0; k < hull.size(); ++k) {
    const Flat& a = hull[k];
    const Flat& b = hull[(k + 1) % hull.size()];
    hull_area += 0.5 * (a.x * b.y - a.y * b.x);
  }
  // Triangles that tile the outline: their areas sum to its area (overlapping or doubled ones
  // sum to more, holes to less).
  if (!(std::abs(hull_area - area) <= 1e-9 * hull_area)) return;
  for (const Flat& f : hull) flat_outline_.push_back(points_[f.point]);
}

namespace {

// A corner of a projected piece: its world point and its picture coordinates (s, t, q).
struct ProjectedCorner {
  Vector p, c;
};

ProjectedCorner Mix(const ProjectedCorner& a, const ProjectedCorner& b, Float t) {
  return {a.p + (b.p - a.p) * t, a.c + (b.c - a.c) * t};
}

// Keeps the part of a convex polygon where side(corner) >= 0 (side is affine in the corner).
template <class Side>
void ClipPolygon(std::vector<ProjectedCorner>& poly, Side side) {
  std::vector<ProjectedCorner> out;
  out.reserve(poly.size() + 2);
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const ProjectedCorner& a = poly[i];
    const ProjectedCorner& b = poly[(i + 1) % poly.size()];
    const Float da = side(a.c), db = side(b.c);
    if (da >= 0) out.push_back(a);
    if ((da >= 0) != (db >= 0)) out.push_back(Mix(a, b, da / (da - db)));
  }
  poly = std::move(out);
}

// Keeps the part of a convex polygon inside the picture's bounds and in front of it.
void ClipToPicture(std::vector<ProjectedCorner>& poly) {
  ClipPolygon(poly, [](const Vector& c) { return c.z - kProjectionNear; });
  ClipPolygon(poly, [](const Vector& c) { return c.x; });
  ClipPolygon(poly, [](const Vector& c) { return c.z - c.x; });
  ClipPolygon(poly, [](const Vector& c) { return c.y; });
  ClipPolygon(poly, [](const Vector& c) { return c.z - c.y; });
}

// Adds the convex polygon to the projection as a fan of triangles, each piece marked so.
void AddFan(const std::vector<ProjectedCorner>& poly, MeshProjection& out, ProjectionOutline* outline,
            std::uint8_t mark) {
  for (std::size_t n = 1; n + 1 < poly.size(); ++n) {
    for (const ProjectedCorner* q : {&poly[0], &poly[n], &poly[n + 1]}) {
      out.triangles.push_back(q->p);
      out.coords.push_back(q->c);
    }
    if (outline) outline->interior.push_back(mark);
  }
}

// Where a point's picture coordinates lie against the sides of the picture's bounds (each
// side >= 0 inside, affine in the coordinates): a bit per side it lies beyond, and whether it
// is not inside every side, or not strictly inside.
constexpr std::uint8_t kBeyondSides = 0x1f, kNotInside = 0x20, kNotStrictlyInside = 0x40;

std::uint8_t SidesOf(const Vector& c) {
  const Float sides[5] = {c.z - kProjectionNear, c.x, c.z - c.x, c.y, c.z - c.y};
  std::uint8_t out = 0;
  bool inside = true, strictly = true;
  for (int k = 0; k < 5; ++k) {
    if (sides[k] < 0) out |= std::uint8_t(1u << k);
    inside = inside && sides[k] >= 0;
    strictly = strictly && sides[k] > 0;
  }
  if (!inside) out |= kNotInside;
  if (!strictly) out |= kNotStrictlyInside;
  return out;
}

// The screen point of a camera-space point (as ViewProjection::WS); false behind a perspective
// camera.
bool ScreenOf(const ViewProjection& view, const Vector& c, Float* x, Float* y) {
  if (view.IsParallel()) {
    *x = view.CentreX() + c.x / view.parallel_scale, *y = view.CentreY() - c.y / view.parallel_scale;
    return true;
  }
  if (!(c.z > 1e-9)) return false;
  const Float k = view.PixelsPerUnit() / c.z;
  *x = view.CentreX() + c.x * k, *y = view.CentreY() - c.y * k;
  return true;
}

// Keeps the part of a convex polygon (world points) that the view shows in its frame.
void ClipToFrame(const ViewProjection& view, const Matrix& to_view, std::vector<ProjectedCorner>& poly) {
  // Clipped on the corners' camera-space points (affine in the world point), each carrying its
  // picture coordinates along; the world points are the clipped camera-space points' again.
  std::vector<ProjectedCorner> work;
  for (const ProjectedCorner& q : poly) work.push_back({q.c, to_view * q.p});
  // The sides, each >= 0 inside: x from 0 to width and y from 0 to height on screen, a
  // thousandth of a pixel within, so that the corners on them count as shown.
  constexpr Float m = 1e-3;
  const Float w = view.width, h = view.height, cx = view.CentreX(), cy = view.CentreY();
  if (view.IsParallel()) {
    const Float s = view.parallel_scale;
    ClipPolygon(work, [&](const Vector& v) { return cx + v.x / s - m; });
    ClipPolygon(work, [&](const Vector& v) { return w - m - (cx + v.x / s); });
    ClipPolygon(work, [&](const Vector& v) { return cy - v.y / s - m; });
    ClipPolygon(work, [&](const Vector& v) { return h - m - (cy - v.y / s); });
  } else {
    const Float k = view.PixelsPerUnit();
    ClipPolygon(work, [](const Vector& v) { return v.z - 1e-9; });
    ClipPolygon(work, [&](const Vector& v) { return (cx - m) * v.z + v.x * k; });
    ClipPolygon(work, [&](const Vector& v) { return (w - m - cx) * v.z - v.x * k; });
    ClipPolygon(work, [&](const Vector& v) { return (cy - m) * v.z - v.y * k; });
    ClipPolygon(work, [&](const Vector& v) { return (h - m - cy) * v.z + v.y * k; });
  }
  const Matrix to_world = Inverse(to_view);
  poly.clear();
  for (const ProjectedCorner& q : work) poly.push_back({to_world * q.c, q.p});
}

bool InFrame(const ViewProjection& view, const Matrix& to_view, const Vector& p) {
  Float sx, sy;
  return ScreenOf(view, to_view * p, &sx, &sy) && !(sx < 0 || sy < 0 || sx > view.width || sy > view.height);
}

// Widens the need to the triangle's largest magnification: at points spread over it that show
// in the view's frame, the screen pixels per picture width and height (the derivatives of the
// screen point by the picture point, from small steps along the triangle's edges).
void AddTriangleNeed(const ViewProjection& view, const Matrix& to_view, const Vector* t, const Vector* c,
                     PictureNeed& need) {
  constexpr int kSteps = 4;
  constexpr Float kStep = 1e-3;
  const Vector e1 = t[1] - t[0], e2 = t[2] - t[0];
  const Vector c1 = c[1] - c[0], c2 = c[2] - c[0];
  for (int a = 0; a <= kSteps; ++a)
    for (int b = 0; a + b <= kSteps; ++b) {
      const Float fa = Float(a) / kSteps, fb = Float(b) / kSteps;
      const Vector p = t[0] + e1 * fa + e2 * fb, q = c[0] + c1 * fa + c2 * fb;
      Float sx, sy;
      if (!(q.z > 0) || !ScreenOf(view, to_view * p, &sx, &sy)) continue;
      if (sx < 0 || sy < 0 || sx > view.width || sy > view.height) continue;
      // Screen and picture steps along both edges (a step back where a point lies on the far side).
      Float ds[2][2], dp[2][2];
      bool ok = true;
      for (int k = 0; k < 2 && ok; ++k) {
        const Float h = (k == 0 ? fa : fb) + kStep <= 1 ? kStep : -kStep;
        const Vector pk = p + (k == 0 ? e1 : e2) * h, qk = q + (k == 0 ? c1 : c2) * h;
        Float kx = 0, ky = 0;
        ok = qk.z > 0 && ScreenOf(view, to_view * pk, &kx, &ky);
        ds[k][0] = (kx - sx) / h, ds[k][1] = (ky - sy) / h;
        dp[k][0] = (qk.x / qk.z - q.x / q.z) / h, dp[k][1] = (qk.y / qk.z - q.y / q.z) / h;
      }
      const Float det = dp[0][0] * dp[1][1] - dp[1][0] * dp[0][1];
      if (!ok || !(std::abs(det) > 1e-12)) continue;
      // d screen / d picture = [ds] [dp]^-1, the steps in columns.
      const Float du[2] = {(ds[0][0] * dp[1][1] - ds[1][0] * dp[0][1]) / det,
                           (ds[0][1] * dp[1][1] - ds[1][1] * dp[0][1]) / det};
      const Float dv[2] = {(ds[1][0] * dp[0][0] - ds[0][0] * dp[1][0]) / det,
                           (ds[1][1] * dp[0][0] - ds[0][1] * dp[1][0]) / det};
      need.width = std::max(need.width, std::hypot(du[0], du[1]));
      need.height = std::max(need.height, std::hypot(dv[0], dv[1]));
    }
}

}  // namespace

void ProjectOnto(const ProjectionReceiver& receiver, const CameraProjection& camera, MeshProjection& out,
                 ProjectionOutline* outline) {
  if (!receiver.FlatOutline().empty()) {
    std::vector<ProjectedCorner> poly;
    for (const Vector& p : receiver.FlatOutline()) poly.push_back({p, camera.Coords(p)});
    ClipToPicture(poly);
    AddFan(poly, out, outline, kFramedPiece);
    return;
  }
  const std::vector<Vector>& points = receiver.Points();
  const std::vector<std::uint32_t>& corners = receiver.Corners();
  // Each point's picture coordinates and sides once, for every triangle it is a corner of.
  std::vector<Vector> coords(points.size());
  std::vector<std::uint8_t> sides(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) sides[i] = SidesOf(coords[i] = camera.Coords(points[i]));
  // A triangle beyond one side leaves nothing after clipping, one inside every side stays whole.
  std::size_t whole = 0, cut = 0;
  for (std::size_t i = 0; i + 2 < corners.size(); i += 3) {
    const std::uint8_t a = sides[corners[i]], b = sides[corners[i + 1]], c = sides[corners[i + 2]];
    if (a & b & c & kBeyondSides) continue;
    ++((a | b | c) & kNotInside ? cut : whole);
  }
  out.triangles.reserve(out.triangles.size() + 3 * whole + 6 * cut);
  out.coords.reserve(out.coords.size() + 3 * whole + 6 * cut);
  if (outline) outline->interior.reserve(whole + 2 * cut);
  std::vector<ProjectedCorner> poly;
  for (std::size_t i = 0; i + 2 < corners.size(); i += 3) {
    const std::uint32_t k[3] = {corners[i], corners[i + 1], corners[i + 2]};
    const std::uint8_t any = sides[k[0]] | sides[k[1]] | sides[k[2]];
    if (sides[k[0]] & sides[k[1]] & sides[k[2]] & kBeyondSides) continue;
    if (!(any & kNotInside)) {
      out.triangles.insert(out.triangles.end(), {points[k[0]], points[k[1]], points[k[2]]});
      out.coords.insert(out.coords.end(), {coords[k[0]], coords[k[1]], coords[k[2]]});
      if (outline)
        outline->interior.push_back(!(any & kNotStrictlyInside) && receiver.Inner(i / 3) ? kInteriorPiece : 0);
      continue;
    }
    poly.clear();
    for (std::uint32_t n : k) poly.push_back({points[n], coords[n]});
    ClipToPicture(poly);
    AddFan(poly, out, outline, 0);
  }
}

void AddPictureNeed(const ViewProjection& view, const Matrix& to_view, const std::vector<Vector>& t,
                    const std::vector<Vector>& c, PictureNeed& need) {
  for (std::size_t i = 0; i + 2 < t.size() && i + 2 < c.size(); i += 3) AddTriangleNeed(view, to_view, &t[i], &c[i], need);
}

void AddProjectionNeed(const ViewProjection& view, const Matrix& to_view, const MeshProjection& projection,
                       const ProjectionOutline& outline, PictureNeed& need) {
  const std::vector<Vector>& t = projection.triangles;
  const std::vector<Vector>& c = projection.coords;
  for (std::size_t i = 0; i + 2 < t.size() && i + 2 < c.size(); i += 3) {
    // A piece inside the flat part of the receiver that the picture covers, wholly in the
    // frame: the magnification over it is at most that on the edge of what shows.
    const std::size_t n = i / 3;
    const std::uint8_t mark = n < outline.interior.size() ? outline.interior[n] : 0;
    const bool framed = InFrame(view, to_view, t[i]) && InFrame(view, to_view, t[i + 1]) && InFrame(view, to_view, t[i + 2]);
    if (mark == kInteriorPiece && framed) continue;
    if (mark != kFramedPiece || framed) {
      AddTriangleNeed(view, to_view, &t[i], &c[i], need);
      continue;
    }
    // A large piece the frame cuts: measured on the part inside the frame, whose corners are
    // where its magnification peaks.
    std::vector<ProjectedCorner> poly{{t[i], c[i]}, {t[i + 1], c[i + 1]}, {t[i + 2], c[i + 2]}};
    ClipToFrame(view, to_view, poly);
    for (std::size_t k = 1; k + 1 < poly.size(); ++k) {
      const Vector pt[3] = {poly[0].p, poly[k].p, poly[k + 1].p}, pc[3] = {poly[0].c, poly[k].c, poly[k + 1].c};
      AddTriangleNeed(view, to_view, pt, pc, need);
    }
  }
}

}  // namespace cinema::internal
