// Object handles: what GetHandle tells the host of one handle, and the host's computation of
// a handle's new position from the mouse.
#pragma once

#include "cinema/types.h"

namespace cinema {

class BaseDraw;

// Constraint types of a handle.
enum : Int32 {
  kHandleConstraintInvalid = -1,  // not a handle
  kHandleConstraintLinear = 0,    // moves along the direction
  kHandleConstraintPlanar = 1,    // moves in the plane whose normal is the direction
  kHandleConstraintFree = 2,      // moves with the mouse at its screen depth
  kHandleConstraintRadial = 3,    // moves on the circle (centre, radius) whose normal is the direction
};

// Points and directions in the object's local space.
struct CINEMA_API HandleInfo {
  Vector position;
  Vector direction;
  Vector center;
  Float radius = 0;
  Int32 type = kHandleConstraintInvalid;

  // The new local position for the mouse at screen (x, y) in the view, the object at mg:
  // the point of the constraint under the mouse (the nearest one where the view ray misses
  // it). The position itself when the constraint is invalid or degenerate.
  Vector CalculateNewPosition(const BaseDraw* bd, const Matrix& mg, const Vector& mouse) const;
};

}  // namespace cinema
