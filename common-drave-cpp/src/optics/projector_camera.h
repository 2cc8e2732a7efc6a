#pragma once

// The projector camera's intrinsics and image windows, the slide mapping of the
// projection light, and solid angles of image rectangles. Windows are tangents on the
// plane at unit distance. Throw ratios and aspects not greater than 0 count as 1
// where noted. Nothing here throws.

#include "optics/projected_image.h"

namespace common_drave {

// A 36 mm film back with the focal length that gives the throw ratio.
struct CameraIntrinsics {
  double focal_mm = 0.0;
  double sensor_mm = 0.0;
  double offset_x_widths = 0.0;
  double offset_y_heights = 0.0;
};

struct ImageWindow {
  double x0 = 0.0;
  double x1 = 0.0;
  double y0 = 0.0;
  double y1 = 0.0;
  double tan_half_h = 0.0;
  double tan_half_v = 0.0;
};

struct SlideMapping {
  double norm_u = 0.0;
  double centre_u = 0.0;
  double norm_v = 0.0;
  double centre_v = 0.0;
};

CameraIntrinsics ProjectorCameraIntrinsics(double throw_ratio, double aspect, const ImageShift& shift);
// The shifted image as a window of tangents.
ImageWindow ProjectorImageWindow(double throw_ratio, double aspect, const ImageShift& shift);
// A symmetric window wide enough for the shifted image plus margin (in image widths
// and heights).
ImageWindow CameraCullWindow(const CameraIntrinsics& k, double aspect, double margin);
SlideMapping ProjectorSlideMapping(double throw_ratio, double aspect, const ImageShift& shift);
// Steradians of the rectangle [x0, x1] x [y0, y1] on the plane at unit distance.
double RectangleSolidAngle(double x0, double x1, double y0, double y1);
// flux (6830 when not positive) / divisor, times 4 pi over the window's solid angle
// when that is positive.
double FluxOverWindowSolidAngle(double flux, const ImageWindow& window, double divisor);

}  // namespace common_drave
