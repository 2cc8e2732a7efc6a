#pragma once

// The cone that covers a shifted image and the gate around it: tilted and untilted
// cone fits, gate scale, collar corners, the slide (gobo) window, the open-box cache
// scale and the shadow clearance. Image geometry at unit width: the image is 1 wide
// at depth throw_ratio, shifted by shift (in image widths). Throw ratios and aspects
// that are not greater than 0 count as 1 where noted. Nothing here throws.

#include <array>

#include "mathematics/matrix4x4.h"
#include "optics/projected_image.h"
#include "mathematics/vector3d.h"

namespace common_drave {

// A frame whose third axis points at the image centre (image on +z), and the largest
// tangents of the image corners about its first two axes.
struct TiltedConeFit {
  Vector3D x_axis;
  Vector3D y_axis;
  Vector3D axis;
  double max_tan_u = 0.0;
  double max_tan_v = 0.0;
};

// TiltedConeFit in the projector's frame, which looks along -Z.
struct GateCone {
  Vector3D axis;
  Vector3D tilt_x;
  Vector3D tilt_y;
  Vector3D tilt_z;
  double max_u = 0.0;
  double max_v = 0.0;
};

// Side, u0 and v0 in image widths.
struct GoboWindowFit {
  double cone_tangent = 0.0;
  double side = 0.0;
  double u0 = 0.0;
  double v0 = 0.0;
};

struct CollarQuad {
  std::array<Vector3D, 4> corners;  // (-, -), (+, -), (+, +), (-, +)
  bool valid = false;
};

// f, f, f b, f throw_ratio, f c, f d for the cache scale f.
struct OpenBoxExtents {
  double scale_x = 0.0;
  double scale_y = 0.0;
  double scaled_b = 0.0;
  double scaled_throw_ratio = 0.0;
  double scaled_c = 0.0;
  double scaled_d = 0.0;
};

// Identity for |f| < 1e-10; else columns (right, up, f normalised) with up taken from
// up_reference (or the X or Y axis when parallel), turned by angle radians about f.
Matrix4x4 LookRotationZ(const Vector3D& f, const Vector3D& up_reference, double angle);
// Tangents are multiplied by margin and capped at max_tan; throw ratio and aspect floored.
TiltedConeFit FitTiltedCone(double throw_ratio, double aspect, const ImageShift& shift, double margin,
                            double max_tan);
GateCone FitTiltedProjectionCone(double throw_ratio, double aspect, const ImageShift& shift, double margin,
                                 double max_tan);
// clearance over the smallest corner depth along the tilted axis, never over less than 0.05.
double ProjectionGateScale(double throw_ratio, double aspect, const ImageShift& shift, double clearance);
// Not valid when an image corner lies at or behind the apex along the tilted axis.
CollarQuad CollarCorners(double throw_ratio, double aspect, const ImageShift& shift, double clearance,
                         double spread);
// The cone about the unshifted axis that covers the shifted image, as a tangent.
double FitUntiltedConeTangent(double throw_ratio, double aspect, const ImageShift& shift, double margin,
                              double max_tan);
GoboWindowFit UntiltedGoboWindow(double throw_ratio, double aspect, const ImageShift& shift);
double OpenBoxCacheScale(double throw_ratio, double base);
OpenBoxExtents OpenBoxCacheExtents(double throw_ratio, double b, double c, double d, double base);
// Grows from 0.02 in steps of 15 % towards a tenth above max(reach / 2000, 0.01),
// never beyond 0.25.
double ShadowGateClearanceFor(double scene_reach);

}  // namespace common_drave
