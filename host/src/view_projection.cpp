/*
 * Maps points between world space, camera space and screen pixels. The screen point keeps the
 * camera depth as its z, which is what lets SW undo WS. Screen y grows downwards, so both flip its
 * sign.
 */
#include "cinema/view_projection.h"

#include <algorithm>

namespace cinema {

namespace {
constexpr Float kMinDepth = 1e-9;

Vector Normalised(Vector v) {
  const Float len = Length(v);
  return len > 0 ? v * (1 / len) : v;
}
}  // namespace

Vector ViewProjection::WC(const Vector& world) const { return Inverse(camera) * world; }

Vector ViewProjection::CW(const Vector& c) const { return camera * c; }

Vector ViewProjection::WS(const Vector& world) const {
  const Vector c = WC(world);
  if (IsParallel()) return {CentreX() + c.x / parallel_scale, CentreY() - c.y / parallel_scale, c.z};
  // Avoids a division by zero at the camera's own plane; tiny negative depths become positive too,
  // while the returned z stays unclamped.
  const Float z = std::abs(c.z) < kMinDepth ? kMinDepth : c.z;
  const Float k = PixelsPerUnit() / z;
  return {CentreX() + c.x * k, CentreY() - c.y * k, c.z};
}

Vector ViewProjection::SW(const Vector& s) const {
  const Float k = IsParallel() ? parallel_scale : s.z / PixelsPerUnit();
  return CW({(s.x - CentreX()) * k, -(s.y - CentreY()) * k, s.z});
}

Float ViewProjection::WorldPixelSize(Float z) const {
  return IsParallel() ? parallel_scale : std::abs(z) / PixelsPerUnit();
}

Matrix LookAtMatrix(const Vector& eye, const Vector& target) {
  const Vector forward = Normalised(target - eye);
  Vector up{0, 1, 0};
  // Looking straight up or down, world Y is parallel to the view direction and gives no right
  // axis, so Z serves as up.
  if (Length(Cross(up, forward)) < 1e-9) up = {0, 0, 1};
  const Vector right = Normalised(Cross(up, forward));
  return {eye, right, Cross(forward, right), forward};
}

}  // namespace cinema
