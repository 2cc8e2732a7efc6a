/*
 * Finds the handle under the mouse and turns a mouse position into a new handle position.
 * DetectHandle gives an index, which MoveHandle takes to fetch the handle, have
 * CalculateNewPosition solve its constraint, and pass the result to SetHandle. The constraints are
 * solved in world space, while handle positions go in and come out in the object's local space.
 */
#include "cinema/handle.h"

#include <cmath>

#include "cinema/node_data.h"
#include "cinema/object.h"
#include "cinema/view.h"

namespace cinema {

namespace {

// A zero vector comes back unchanged, which is why the constraints below test the length of wdir
// before they use it.
Vector Normalised(Vector v) {
  const Float len = Length(v);
  return len > 0 ? v * (1 / len) : v;
}

// The view ray under the mouse, in world space: origin and unit direction.
void MouseRay(const ViewProjection& view, const Vector& mouse, Vector* origin, Vector* dir) {
  const Vector near = view.SW({mouse.x, mouse.y, 1});
  const Vector far = view.SW({mouse.x, mouse.y, 1001});
  *dir = Normalised(far - near);
  *origin = near;
}

// Where the ray meets the plane (point, normal); false when parallel to it.
bool RayPlane(const Vector& origin, const Vector& dir, const Vector& point, const Vector& normal, Vector* hit) {
  // With both vectors of unit length this is the cosine of their angle; close to zero the division
  // below would throw the hit towards infinity. On false, hit is left unset.
  const Float den = Dot(dir, normal);
  if (std::abs(den) < 1e-12) return false;
  *hit = origin + dir * (Dot(point - origin, normal) / den);
  return true;
}

}  // namespace

Vector HandleInfo::CalculateNewPosition(const BaseDraw* bd, const Matrix& mg, const Vector& mouse) const {
  if (!bd || type == kHandleConstraintInvalid) return position;
  const ViewProjection view = bd->GetViewProjection();
  const Matrix to_local = Inverse(mg);
  const Vector wpos = mg * position;
  const Vector wdir = Normalised(TransformDirection(mg, direction));
  Vector origin, ray;
  MouseRay(view, mouse, &origin, &ray);
  switch (type) {
    case kHandleConstraintFree: {
      // The mouse supplies two coordinates, so the third is taken from the handle's present
      // position.
      const Float depth = view.WC(wpos).z;
      return to_local * view.SW({mouse.x, mouse.y, depth});
    }
    case kHandleConstraintLinear: {
      // The point of the handle's line nearest to the view ray.
      if (Length(wdir) == 0) return position;
      const Vector w0 = wpos - origin;
      const Float b = Dot(wdir, ray), d = Dot(wdir, w0), e = Dot(ray, w0);
      // The squared sine of the angle between the two unit directions. When they are parallel no
      // point of the line is nearest, and the handle stays put.
      const Float den = 1 - b * b;
      if (den < 1e-12) return position;
      // The signed distance along the line from the handle. For a handle at the world origin, wdir
      // (1, 0, 0), ray (0, 0, 1) and ray origin (3, 0, -5): b = 0, d = -3, e = 5, so s = 3 and the
      // handle moves to (3, 0, 0).
      const Float s = (b * e - d) / den;
      return to_local * (wpos + wdir * s);
    }
    case kHandleConstraintPlanar: {
      Vector hit;
      if (Length(wdir) == 0 || !RayPlane(origin, ray, wpos, wdir, &hit)) return position;
      return to_local * hit;
    }
    case kHandleConstraintRadial: {
      const Vector wcentre = mg * center;
      Vector hit;
      if (Length(wdir) == 0 || !RayPlane(origin, ray, wcentre, wdir, &hit)) return position;
      // On the circle in local space, in the direction of the hit from the centre.
      const Vector radial = to_local * hit - center;
      // A hit on the centre itself gives no direction to place the handle in.
      if (Length(radial) < 1e-12) return position;
      // The radius applies in local space: centre (0, 0, 0), radius 50 and radial (3, 4, 0) give
      // (30, 40, 0).
      return center + Normalised(radial) * radius;
    }
    default:
      return position;
  }
}

}  // namespace cinema


namespace cinema {

Int32 ObjectData::DetectHandle(BaseObject* op, BaseDraw* bd, Int32 x, Int32 y, Int32 qualifier) {
  if (!op || !bd) return -1;
  const Matrix mg = op->GetMg();
  for (Int32 i = 0, n = GetHandleCount(op); i < n; ++i) {
    HandleInfo info;
    GetHandle(op, i, info);
    if (info.type == kHandleConstraintInvalid) continue;
    // Where handles overlap on the screen, the one with the lowest index wins.
    if (bd->PointInRange(bd->WS(mg * info.position), x, y)) return i;
  }
  return -1;
}

bool ObjectData::MoveHandle(BaseObject* op, BaseObject* original, const Vector& mouse_pos, Int32 hit_id,
                            Int32 qualifier, BaseDraw* bd) {
  if (!op || !bd || hit_id < 0) return false;
  HandleInfo info;
  GetHandle(op, hit_id, info);
  if (info.type == kHandleConstraintInvalid) return false;
  SetHandle(op, hit_id, info.CalculateNewPosition(bd, op->GetMg(), mouse_pos), info);
  return true;
}

}  // namespace cinema
