/*
 * Turns throw ratio, aspect and shift into camera intrinsics, tangent windows and slide
 * coordinates, and weighs flux by a window's solid angle. CameraCullWindow takes intrinsics such
 * as ProjectorCameraIntrinsics returns; FluxOverWindowSolidAngle relies on RectangleSolidAngle.
 */
#include "optics/projector_camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace common_drave {
namespace {

double Floored(double v) { return v > 0.0 ? v : 1.0; }

}  // namespace

CameraIntrinsics ProjectorCameraIntrinsics(double throw_ratio, double aspect, const ImageShift& shift) {
  // The shift is in image widths; dividing by the aspect gives heights, so 0.2 at aspect 0.5
  // becomes 0.4.
  return {Floored(throw_ratio) * 36.0, 36.0, shift.x, aspect > 0.0 ? shift.y / aspect : shift.y};
}

ImageWindow ProjectorImageWindow(double throw_ratio, double aspect, const ImageShift& shift) {
  const double tr = Floored(throw_ratio);
  const double a = Floored(aspect);
  const double h = 1.0 / (2.0 * tr);
  return {shift.x / tr - h, shift.x / tr + h, shift.y / tr - h * a, shift.y / tr + h * a, h, h * a};
}

ImageWindow CameraCullWindow(const CameraIntrinsics& k, double aspect, double margin) {
  const double r = k.sensor_mm / std::max(k.focal_mm, 1e-6);
  // The absolute offset sizes both sides for the farther image edge, which keeps the window
  // symmetric.
  const double a = (std::abs(k.offset_x_widths) + 0.5 + margin) * r;
  const double b = (std::abs(k.offset_y_heights) + 0.5 + margin) * r * Floored(aspect);
  return {-a, a, -b, b, a, b};
}

SlideMapping ProjectorSlideMapping(double throw_ratio, double aspect, const ImageShift& shift) {
  const double tr = Floored(throw_ratio);
  const double a = Floored(aspect);
  return {std::max(1e-6, 1.0 / tr), 0.5 - shift.x, std::max(1e-6, a / tr), 0.5 - shift.y / a};
}

double RectangleSolidAngle(double x0, double x1, double y0, double y1) {
  // g is the signed solid angle of the rectangle from the origin to (x, y); four of them combine
  // by inclusion and exclusion.
  const auto g = [](double x, double y) { return std::atan(x * y / std::sqrt(x * x + 1.0 + y * y)); };
  return std::abs(g(x1, y1) - g(x0, y1) - g(x1, y0) + g(x0, y0));
}

double FluxOverWindowSolidAngle(double flux, const ImageWindow& window, double divisor) {
  double result = (flux > 0.0 ? flux : 6830.0) / divisor;
  const double omega = RectangleSolidAngle(window.x0, window.x1, window.y0, window.y1);
  // An empty window skips the factor, which would divide by zero.
  if (omega > 0.0) result *= 4.0 * std::numbers::pi / omega;
  return result;
}

}  // namespace common_drave
