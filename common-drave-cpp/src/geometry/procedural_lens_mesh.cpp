/*
 * Builds a lens mesh by sweeping rings of equal point count along the tube, in centimetres with
 * the tube rising along +z. The shape is checked first, and a failed check returns an error with
 * no mesh. A back ring is joined to any bend or mitre rings, capped behind, and finished by a
 * front with lip, recess and glass dome. Faces gather in one list whose order separates housing
 * from glass, so the front has to come last. The exit is returned in metres with its z negated.
 */
#include "geometry/procedural_lens_mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace common_drave {
namespace {

using Ring = std::vector<Vector3D>;

bool Positive(double v) { return v > 0 && std::isfinite(v); }

// Returns the first failure, or null when the shape can be built. Bent-90 needs L1 of at least the
// radius, as the mitre ring reaches down to l1 - r and would otherwise pass below the mount.
const char* ShapeError(int32_t type, double d, double l1, double l2, double l3) {
  if (!Positive(d)) return "lens diameter must be > 0";
  if (type == 0 && !Positive(l1)) return "straight lens: L1 must be > 0";
  if ((type == 1 || type == 2) && !Positive(l2)) return "bent lens: L2 must be > 0";
  if (type == 2 && !Positive(l1)) return "bent-180 lens: L1 must be > 0";
  if (type == 2 && !(d < l2 && Positive(l3))) {
    return "bent-180 lens: L2 must exceed the diameter and L3 be > 0";
  }
  if (type == 1 && !(l1 >= d / 2 && std::isfinite(l1))) {
    return "bent-90 lens: L1 must be at least half the diameter";
  }
  if (type < 0 || type > 2) return "unknown lens type";
  return nullptr;
}

Vector3D NormalizeOrKeep(const Vector3D& v) {
  const double length = v.Length();
  return length > 0 ? v * (1 / length) : v;
}

// The points run counter-clockwise about the normal. For a normal in the x-z plane w comes out as
// -y, so point i of one ring matches point i of the next and bridging does not twist the tube. A
// normal along y makes the first cross product vanish, hence the second axis.
Ring MakeCircleRing(const Vector3D& centre, const Vector3D& normal, double radius, int32_t n) {
  const Vector3D a = NormalizeOrKeep(normal);
  Vector3D u = a.Cross({0, 1, 0});
  if (u.Length() < 1e-6) u = a.Cross({0, 0, 1});
  u = NormalizeOrKeep(u);
  const Vector3D w = NormalizeOrKeep(a.Cross(u));
  Ring ring;
  ring.reserve(n);
  for (int32_t i = 0; i < n; ++i) {
    const double phi = 2 * std::numbers::pi * i / n;
    ring.push_back(centre + u * (radius * std::cos(phi)) + w * (radius * std::sin(phi)));
  }
  return ring;
}

// k + 1 rings along the arc about o from angle a0 to a1, in the x-z plane.
std::vector<Ring> SweepArcRings(const Vector3D& o, double rho, double radius, int32_t n, double a0,
                                double a1, int32_t k) {
  std::vector<Ring> rings;
  rings.reserve(k + 1);
  for (int32_t j = 0; j <= k; ++j) {
    const double alpha = a0 + (static_cast<double>(j) / k) * (a1 - a0);
    const Vector3D centre{o.x + rho * std::cos(alpha), o.y, o.z + rho * std::sin(alpha)};
    // The normal follows the direction of travel: from pi down to pi/2 it turns from +z to +x.
    const Vector3D normal = a1 >= a0 ? Vector3D{-std::sin(alpha), 0, std::cos(alpha)}
                                     : Vector3D{std::sin(alpha), 0, -std::cos(alpha)};
    rings.push_back(MakeCircleRing(centre, normal, radius, n));
  }
  return rings;
}

// The point and face lists of the sweep, centimetres.
struct Sweep {
  int32_t n = 3;
  std::vector<Vector3D> points;
  std::vector<BuilderFace> faces;
  int32_t glass_first_face = -1;
  Vector3D exit_point{0, 0, 0};
  Vector3D exit_dir{0, 0, 0};

  int32_t AppendRingPoints(const Ring& ring) {
    const auto first = static_cast<int32_t>(points.size());
    points.insert(points.end(), ring.begin(), ring.end());
    return first;
  }

  // The quads face outwards when b lies ahead of a along the ring normal; the modulo closes the
  // last one onto point 0.
  void BridgeCircleRings(int32_t a, int32_t b) {
    for (int32_t i = 0; i < n; ++i) {
      faces.push_back({a + i, a + (i + 1) % n, b + (i + 1) % n, b + i, false});
    }
  }

  void CapRingFan(int32_t a, const Vector3D& centre) {
    const auto m = static_cast<int32_t>(points.size());
    points.push_back(centre);
    // The reversed order makes the cap face backwards, against the ring normal.
    for (int32_t i = 0; i < n; ++i) faces.push_back({m, a + (i + 1) % n, a + i, 0, true});
  }

  // Appends the ring and bridges it from `previous`; returns its index.
  int32_t ContinueWith(int32_t previous, const Ring& ring) {
    const int32_t next = AppendRingPoints(ring);
    BridgeCircleRings(previous, next);
    return next;
  }

  // Lip, recess and glass dome at P facing v, from the ring at `previous`.
  void BuildLensFront(int32_t previous, const Vector3D& p, const Vector3D& v, double length,
                      double diameter) {
    const Vector3D vh = NormalizeOrKeep(v);
    const double c = std::max(length, 0.0);
    const double r = diameter / 2;
    int32_t ring = previous;
    auto add = [&](double radius, double t) {
      ring = ContinueWith(ring, MakeCircleRing(p + vh * t, vh, radius, n));
    };
    // For c = 5 and diameter 10 the lip is 2.5 long and widens the radius from 5 to 5.5. A length
    // near zero skips it, which avoids coincident rings.
    const double e = std::min(0.5 * c, 0.3 * diameter);
    double rho = r;
    if (e > 1e-4) {
      add(r, -e);
      rho = 1.1 * r;
      add(rho, -e);
    }
    add(rho, 0);
    // With the same sizes t is 1, so the glass edge sits 1 behind the rim and its apex 0.2 behind.
    const double t = std::max(0.001, std::min(0.4 * c, 0.1 * diameter));
    add(0.88 * rho, 0);
    add(0.84 * rho, -t);
    add(0.78 * rho, -t);
    // Taken before the dome is added: faces from here on are glass.
    glass_first_face = static_cast<int32_t>(faces.size());
    add(0.7071 * 0.78 * rho, 0.8 * t * 0.7071 - t);
    const auto m = static_cast<int32_t>(points.size());
    points.push_back(p - vh * (0.2 * t));
    for (int32_t i = 0; i < n; ++i) faces.push_back({m, ring + i, ring + (i + 1) % n, 0, true});
    exit_point = p;
    exit_dir = vh;
  }
};

// A mitre ring at the joint of the rising tube with a tube along +x
// (side -1, at x = 0) or of that tube with the falling one (side +1, at
// x = l2).
Ring MitreRing(double side, double x, double l1, double radius, int32_t n) {
  // The points lie on a 45 degree plane, in the same phase as MakeCircleRing so that indices match
  // when bridged.
  Ring ring;
  ring.reserve(n);
  for (int32_t i = 0; i < n; ++i) {
    const double phi = 2 * std::numbers::pi * i / n;
    ring.push_back({x + side * radius * std::cos(phi), -radius * std::sin(phi),
                    l1 + radius * std::cos(phi)});
  }
  return ring;
}

void BuildLensSweep(Sweep& s, int32_t type, double d, double l1, double l2, double l3, int32_t k) {
  const double r = d / 2;
  const double pi = std::numbers::pi;
  const int32_t ring0 = s.AppendRingPoints(MakeCircleRing({0, 0, 0}, {0, 0, 1}, r, s.n));
  int32_t last = ring0;
  auto sweep = [&](const std::vector<Ring>& rings) {
    for (const Ring& ring : rings) last = s.ContinueWith(last, ring);
  };
  if (type == 0) {
    s.CapRingFan(ring0, {0, 0, 0});
    s.BuildLensFront(ring0, {0, 0, l1}, {0, 0, 1}, l1, d);
  } else if (type == 1) {
    if (k >= 2) {
      // The arc starts at height l1 - rho, so rho stops 0.01 short of L1 to leave a straight
      // piece: L1 = 10 and diameter 10 give 9.99.
      const double rho = std::min(std::max(l1 - 0.01, 0.01), d);
      sweep(SweepArcRings({rho, 0, l1 - rho}, rho, r, s.n, pi, pi / 2, k));
    } else {
      sweep({MitreRing(-1, 0, l1, r, s.n)});
    }
    s.CapRingFan(ring0, {0, 0, 0});
    s.BuildLensFront(last, {d + l2, 0, l1}, {1, 0, 0}, l2, d);
  } else {
    double front_length = l3 - r;
    if (k >= 2) {
      // Both arcs have to fit within L1, L3 and half of L2. Lengths 5/20/15 with diameter 10 give
      // 4.99, leaving a front length of 10.01; BuildLensFront cuts a negative one to 0.
      const double rho = std::min({std::max(l1 - 0.01, 0.01), std::max(l3 - 0.01, 0.01),
                                   std::max(l2 / 2 - 0.01, 0.01), d});
      sweep(SweepArcRings({rho, 0, l1 - rho}, rho, r, s.n, pi, pi / 2, k));
      sweep(SweepArcRings({l2 - rho, 0, l1 - rho}, rho, r, s.n, pi / 2, 0, k));
      front_length = l3 - rho;
    } else {
      sweep({MitreRing(-1, 0, l1, r, s.n), MitreRing(1, l2, l1, r, s.n)});
    }
    s.CapRingFan(ring0, {0, 0, 0});
    s.BuildLensFront(last, {l2, 0, l1 - l3}, {0, 0, -1}, front_length, d);
  }
}

}  // namespace

Result<LensMesh> BuildProceduralLensMesh(const LensShape& shape, int32_t radial_segments,
                                         int32_t bend_segments) {
  const double d = shape.diameter * 100;
  const double l1 = shape.l1 * 100, l2 = shape.l2 * 100, l3 = shape.l3 * 100;
  if (const char* error = ShapeError(shape.type, d, l1, l2, l3)) return Status::Error(error);
  LensMesh result;
  Sweep s;
  s.n = std::clamp(radial_segments, 3, kMaxMeshSegments);
  const int32_t k = std::clamp(bend_segments, 1, kMaxBendSegments);
  BuildLensSweep(s, shape.type, d, l1, l2, l3, k);

  result.mesh = MeshFromFaceList(s.points, s.faces, 0.01);
  result.glass_first_face = s.glass_first_face;
  result.mesh.slot_names = {"LensOff", "LensOn"};
  result.mesh.polygon_slots.assign(result.mesh.polygons.size(), 1);
  // Slot 0 goes to the faces before the glass, which relies on the polygons keeping the order of
  // the face list.
  std::fill_n(result.mesh.polygon_slots.begin(), s.glass_first_face, 0);
  result.exit_point = {0.01 * s.exit_point.x, 0.01 * s.exit_point.y, -0.01 * s.exit_point.z};
  result.exit_dir = {s.exit_dir.x, s.exit_dir.y, -s.exit_dir.z};
  return result;
}

}  // namespace common_drave
