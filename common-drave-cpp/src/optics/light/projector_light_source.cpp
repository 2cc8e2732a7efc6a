#include "optics/light/projector_light_source.h"

#include <algorithm>
#include <cmath>

namespace common_drave {
namespace {

bool Degenerate(const ProjectorLightSource& s) {
  return !(s.screen_width > 0.0 && s.aspect > 0.0 && s.screen_distance > 0.0);
}

// a / b, skipping the division where its result is known exactly.
double DividedBy(double a, double b) { return b == 1.0 ? a : a / b; }

// The beam test and lux for a point in the source's own frame. Divisions
// bound the throughput, so those whose results are known are skipped: a unit
// divisor, and the depth over the nominal distance when that is the screen
// distance.
[[gnu::always_inline]] inline bool LuxAtLocalPoint(const ProjectorLightSource& s, const Vector3D& p, double& lux) {
  if (p.z >= -1e-6) return false;  // behind the lens or on its plane
  const double w0 = s.screen_width;
  const double a = s.aspect;
  const double depth = -p.z;
  const double k = depth / s.screen_distance;
  double cx = 0.0;
  double cy = 0.0;
  if (s.nominal_distance > 1e-6) {
    const double base = s.shift_base_is_height ? w0 * a : w0;
    const double growth = s.nominal_distance == s.screen_distance ? k : depth / s.nominal_distance;
    const double divisor = ShiftDivisor(s.matrix_width);
    cx = -DividedBy(s.lens_shift_h, divisor) * w0 * growth;
    cy = DividedBy(s.lens_shift_v, divisor) * base * growth;
  }
  if (std::abs(p.x - cx) > w0 * k * 0.5 || std::abs(p.y - cy) > w0 * a * k * 0.5) return false;
  const double ap = std::max(s.aperture_width, 0.0);
  const double w = (w0 - ap) * k + ap;
  const double h = (w0 * a - ap) * k + ap;
  if (w <= 0.0 || h <= 0.0) return false;
  if (s.lumens > 0.0) lux = s.lumens / (w * h);
  return true;
}

}  // namespace

bool ProjectorLightSource::IlluminanceAndDistanceAt(const Vector3D& point, double& lux,
                                                    double& distance) const {
  lux = 0.0;
  distance = 0.0;
  if (Degenerate(*this)) return false;
  const std::optional<Matrix4x4> inverse = cone_world.Inverse();
  if (!inverse) return false;
  const Vector3D local = inverse->TransformPoint(point);
  if (!LuxAtLocalPoint(*this, local, lux)) {
    lux = 0.0;
    return false;
  }
  distance = (point - cone_world.Position()).Length();
  return true;
}

bool ProjectorLightSource::IlluminanceAt(const Matrix4x4& inverse_frame, const Vector3D& point,
                                         double& lux) const {
  lux = 0.0;
  if (Degenerate(*this)) return false;
  if (!LuxAtLocalPoint(*this, inverse_frame.TransformPoint(point), lux)) {
    lux = 0.0;
    return false;
  }
  return true;
}

ProjectorLightSource ProjectorLightSourceFromCone(std::string name, const Vector3D& position,
                                                  const Vector3D& negated_x_axis, const Vector3D& y_axis,
                                                  const Vector3D& look_direction, double screen_width,
                                                  double aspect, double throw_ratio, double screen_distance,
                                                  std::pair<double, double> shifts, double lumens,
                                                  double aperture_width) {
  ProjectorLightSource s;
  s.name = std::move(name);
  s.cone_world = Matrix4x4::FromAxes(position, -negated_x_axis, y_axis, -look_direction);
  s.screen_width = screen_width;
  s.aspect = aspect;
  s.nominal_distance = screen_width * throw_ratio;
  s.screen_distance = screen_distance;
  s.lens_shift_h = shifts.first;
  s.lens_shift_v = shifts.second;
  s.matrix_width = 1.0;
  s.lumens = lumens;
  s.aperture_width = aperture_width;
  s.shift_base_is_height = false;
  return s;
}

IlluminanceResult GatherIlluminanceAtPoint(const std::vector<ProjectorLightSource>& sources,
                                           const Vector3D& point,
                                           const IlluminanceOcclusionTest& occlusion_test) {
  IlluminanceResult result;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const ProjectorLightSource& source = sources[i];
    double lux = 0.0;
    double distance = 0.0;
    if (!source.IlluminanceAndDistanceAt(point, lux, distance)) continue;
    if (occlusion_test && occlusion_test(i, source, point)) continue;
    result.contributions.push_back({static_cast<uint64_t>(i), source.name, lux, distance});
    result.total += lux;
  }
  std::stable_sort(result.contributions.begin(), result.contributions.end(),
                   [](const IlluminanceContribution& a, const IlluminanceContribution& b) {
                     return a.lux > b.lux;
                   });
  return result;
}

double PixelSizeMmAtPoint(const ProjectorLightSource& source, const Vector3D& point, int32_t columns) {
  if (columns <= 0 || !(source.screen_distance > 0.0)) return 0.0;
  const std::optional<Matrix4x4> inverse = source.cone_world.Inverse();
  if (!inverse) return 0.0;
  const double z = inverse->TransformPoint(point).z;
  const double ap = std::max(source.aperture_width, 0.0);
  const double w = (-z / source.screen_distance) * (source.screen_width - ap) + ap;
  return w > 0.0 ? w * 1000.0 / columns : 0.0;
}

double LensApertureWidth(bool is_custom, double custom_width, bool has_lens_geometry, double lens_width) {
  if (is_custom) return custom_width > 0.0 ? custom_width : 0.1;
  return has_lens_geometry ? lens_width : 0.1;
}

}  // namespace common_drave
