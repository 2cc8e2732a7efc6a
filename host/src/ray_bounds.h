// The rays Embree traces: it asserts (and aborts the process) on a ray whose origin or
// direction has a coordinate beyond 1.844e18 in magnitude or that is not a number, and on
// ends that are not numbers. Every ray is checked here before it is handed over.
#pragma once

#include <cmath>

#include "cinema/types.h"

namespace cinema::internal {

// The largest coordinate magnitude of a ray, with room below Embree's bound for the rounding
// to single precision.
inline constexpr Float kRayCoordinateBound = 1e18;

// False for a value that is not a number too.
inline bool TraceableCoordinate(Float v) { return std::abs(v) <= kRayCoordinateBound; }

inline bool TraceablePoint(const Vector& v) {
  return TraceableCoordinate(v.x) && TraceableCoordinate(v.y) && TraceableCoordinate(v.z);
}

// A ray from origin along dir between tnear and tfar (tfar may be infinite).
inline bool TraceableRay(const Vector& origin, const Vector& dir, float tnear, float tfar) {
  return TraceablePoint(origin) && TraceablePoint(dir) && tnear >= 0 && std::isfinite(tnear) && tfar >= tnear;
}

}  // namespace cinema::internal
