#include "optics/aiming_frames.h"

#include <cmath>
#include <numbers>

namespace common_drave {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwentyDegrees = 0.3490658503988659;
constexpr double kFortyDegrees = 0.6981317007977318;

// atan2 of the turn from h to p in the horizontal plane.
double HorizontalTurn(const Vector3D& h, const Vector3D& p) {
  return std::atan2(h.x * p.y - h.y * p.x, h.x * p.x + h.y * p.y);
}

// Component division without the zero check of Vector3D: nothing here throws.
Vector3D Div(const Vector3D& v, double s) { return {v.x / s, v.y / s, v.z / s}; }

}  // namespace

BeamFrame MakeBeamFrame(const Vector3D& forward, const Vector3D& up_reference, double bank) {
  const double length = forward.Length();
  if (length < 1e-10) return {};
  const Vector3D f = Div(forward, length);
  Vector3D s = f.Cross(up_reference);
  if (s.Length() < 1e-6) {
    const Vector3D w = std::abs(f.x) < 0.9 ? Vector3D{1.0, 0.0, 0.0} : Vector3D{0.0, 0.0, 1.0};
    s = f.Cross(w);
  }
  s = Div(s, s.Length());
  Vector3D u = s.Cross(f);
  u = Div(u, u.Length());
  if (bank != 0.0) {
    const double c = std::cos(bank);
    const double sn = std::sin(bank);
    return {f, s * c - u * sn, s * sn + u * c};
  }
  return {f, s, u};
}

Vector3D BeamUpReference(const Vector3D& d) {
  const double h = d.x * d.x + d.y * d.y;
  if (h > (d.z * d.z + h) * 1e-12) return {0.0, 0.0, 1.0};
  return d.z >= 0.0 ? Vector3D{0.0, 1.0, 0.0} : Vector3D{0.0, -1.0, 0.0};
}

BeamFrame BodyBeamFrame(const Vector3D& body_direction) {
  return MakeBeamFrame(body_direction, BeamUpReference(body_direction), 0.0);
}

Matrix4x4 BeamFrameRelativeToBody(const BeamFrame& world, const Vector3D& body_direction) {
  const BeamFrame b = BodyBeamFrame(body_direction);
  const double br[3] = {b.right.x, b.right.y, b.right.z};
  const double bu[3] = {b.up.x, b.up.y, b.up.z};
  const double bf[3] = {b.forward.x, b.forward.y, b.forward.z};
  Matrix4x4 r;
  for (int c = 0; c < 3; ++c) {
    const Vector3D column = world.right * br[c] + world.up * bu[c] + world.forward * bf[c];
    r(0, c) = column.x;
    r(1, c) = column.y;
    r(2, c) = column.z;
  }
  return r;
}

Matrix4x4 AimBodyRotation(const Vector3D& beam, const Vector3D& world_up,
                          const Vector3D& body_direction, double bank) {
  return BeamFrameRelativeToBody(MakeBeamFrame(beam, world_up, bank), body_direction);
}

double BankAngleFromFrame(const BeamFrame& frame, const Vector3D& level_up) {
  const BeamFrame ref = MakeBeamFrame(frame.forward, level_up, 0.0);
  return WrapAngle(std::atan2(-frame.right.Dot(ref.up), frame.right.Dot(ref.right)));
}

Vector3D ResolveAimUp(const Vector3D& aim, AimUpState& state) {
  const Vector3D a = NormalizeOrKeep(aim);
  const double h = std::sqrt(a.x * a.x + a.y * a.y);
  const double tilt = std::atan2(h, std::abs(a.z));
  const bool has_heading = h > 1e-9;
  Vector3D p = has_heading ? Vector3D{a.y / h, -a.x / h, 0.0} : Vector3D{};

  if (tilt >= kFortyDegrees) {
    const Vector3D u = state.inverted ? -p : p;
    state.edge = u;
    state.sweep = 0.0;
    state.valid = true;
    return UpFromRight(a, u);
  }

  if (!state.valid) {
    if (has_heading) {
      state.edge = p;
    } else {
      const BeamFrame f = MakeBeamFrame(a, {0.0, 0.0, 1.0}, 0.0);
      Vector3D v = a.Cross(f.up);
      v.z = 0.0;
      const double vv = v.x * v.x + v.y * v.y;
      state.edge = vv > 1e-12 ? Div(v, std::sqrt(vv)) : Vector3D{1.0, 0.0, 0.0};
    }
    state.inverted = false;
    state.sweep = 0.0;
    state.valid = true;
  }
  const Vector3D held = state.edge;

  if (tilt <= kTwentyDegrees) {
    if (has_heading) {
      state.inverted = held.x * p.x + held.y * p.y < 0.0;
      if (state.inverted) p = -p;
      state.sweep = HorizontalTurn(held, p);
    }
    return UpFromRight(a, held);
  }

  if (state.inverted) p = -p;
  const double phi = HorizontalTurn(held, p);
  const double k = std::round((state.sweep - phi) / (2.0 * kPi));  // halves away from zero
  state.sweep = k * 2.0 * kPi + phi;
  const double t = (tilt - kTwentyDegrees) / kTwentyDegrees;
  const double blend = (3.0 - 2.0 * t) * t * t;
  const double theta = std::atan2(held.y, held.x) + blend * state.sweep;
  return UpFromRight(a, {std::cos(theta), std::sin(theta), 0.0});
}

AimSolution AimAtTarget(const Vector3D& target, const Vector3D& base_world,
                        const Vector3D& lens_offset_body, const Vector3D& body_direction,
                        const Vector3D& start, const AimUpState& state, double bank, bool fixed_lens,
                        int pass_limit, double tolerance, double min_distance) {
  AimSolution solution;
  solution.state = state;
  if (fixed_lens) pass_limit = 1;
  if (pass_limit <= 0) return solution;

  Vector3D p = start;
  Vector3D next = start;
  Vector3D dir;
  Matrix4x4 r;
  bool converged = false;
  for (int pass = 0; pass < pass_limit; ++pass) {
    const Vector3D v = target - p;
    const double length = v.Length();
    if (length < min_distance) return solution;
    dir = Div(v, length);
    AimUpState copy = state;
    const Vector3D up = ResolveAimUp(dir, copy);
    r = BeamFrameRelativeToBody(MakeBeamFrame(dir, up, bank), body_direction);
    if (fixed_lens) {
      next = p;
      converged = true;
      break;
    }
    next = r.TransformDirection(lens_offset_body) + base_world;
    if ((next - p).Length() < tolerance) {
      converged = true;
      break;
    }
    p = next;
  }

  const double distance = (target - next).Length();
  if (distance < min_distance) return solution;
  solution.body_rotation = r;
  solution.lens_point = next;
  solution.base_point = fixed_lens ? next - r.TransformDirection(lens_offset_body) : base_world;
  solution.distance = distance;
  solution.converged = converged;
  ResolveAimUp(dir, solution.state);
  solution.valid = true;
  return solution;
}

double SignedAngle2D(const Vector3D& a, const Vector3D& b) {
  return std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
}

Vector3D HeadingVector(double angle) { return {std::cos(angle), std::sin(angle), 0.0}; }

Vector3D UpFromRight(const Vector3D& aim, const Vector3D& right) {
  const Vector3D u = right.Cross(aim);
  const double ll = u.LengthSquared();
  return ll > 1e-12 ? Div(u, std::sqrt(ll)) : Vector3D{0.0, 0.0, 1.0};
}

Vector3D NormalizeOrKeep(const Vector3D& v) {
  const double length = v.Length();
  return length > 0.0 ? Div(v, length) : v;
}

double WrapAngle(double x) {
  // Far outside a few turns the stepping loops would not end (x - 2 pi == x); reduce first.
  if (std::abs(x) > 64.0 * kPi) x = std::remainder(x, 2.0 * kPi);
  while (x > kPi) x -= 2.0 * kPi;
  while (x < -kPi) x += 2.0 * kPi;
  return x;
}

Matrix4x4 BeamFrameMatrix(const BeamFrame& frame) {
  return Matrix4x4::FromAxes({}, frame.right, frame.up, -frame.forward);
}

PointSegment SegmentBetween(const Vector3D& a, const std::optional<Vector3D>& b, double minimum_length) {
  PointSegment segment;
  segment.a = a;
  if (!b) return segment;
  const Vector3D d = *b - a;
  const double length = d.Length();
  if (!(length >= minimum_length)) return segment;
  segment.b = *b;
  segment.midpoint = (a + *b) * 0.5;
  segment.direction = length > 0.0 ? Div(d, length) : d;
  segment.length = length;
  segment.valid = true;
  return segment;
}

}  // namespace common_drave
