#pragma once

// A projector seen as a light source, and the illuminance it gives at a point: its
// lumens spread evenly over the beam's cross-section at the point's depth. Metres,
// Z up. The functions read their arguments only and may run on several threads.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "mathematics/matrix4x4.h"
#include "mathematics/vector3d.h"

namespace common_drave {

// The vector forms of ProjectorLightSource::IlluminanceAtPoints, which give the same bits:
// two lanes (SSE2), four (AVX2, on a processor that has it); kChosen, the form chosen for
// this processor: four lanes where it has AVX2, except on the first Zen cores, which split
// every four-lane operation in two (measured slower there than two lanes).
enum class IlluminanceLanes { kChosen, kTwo, kFour };

// Whether this processor runs the form.
bool IlluminanceLanesAvailable(IlluminanceLanes lanes);

struct ProjectorLightSource {
  std::string name;
  // Position = the lens (the beam's apex); the beam leaves along -Z of this frame.
  Matrix4x4 cone_world;
  double screen_width = 0.0;      // image width at screen_distance
  double aspect = 1.0;            // image height / width
  double nominal_distance = 0.0;  // screen_width x throw ratio; reference depth of the shift
  double screen_distance = 0.0;
  double lens_shift_h = 0.0;  // in units of matrix_width of the image width
  double lens_shift_v = 0.0;
  double matrix_width = 1.0;  // divisor of the two shifts (see ShiftDivisor)
  double lumens = 0.0;
  double aperture_width = 0.0;  // beam width at the lens
  bool shift_base_is_height = false;  // vertical shift as a fraction of the image height

  // Whether point lies in the beam; then lux and the distance from the lens. lux and
  // distance are 0 otherwise. Inverts cone_world on every call; a singular cone_world
  // lights nothing (a source of no width, aspect or screen distance is rejected first,
  // without inverting).
  bool IlluminanceAndDistanceAt(const Vector3D& point, double& lux, double& distance) const;
  // The same test and lux with the inverse of cone_world computed once by the caller.
  // Never throws.
  bool IlluminanceAt(const Matrix4x4& inverse_frame, const Vector3D& point, double& lux) const;
  // IlluminanceAt for each of count points at once: lux[i] and lit[i] (lit may be null)
  // as IlluminanceAt gives them for points[i], bit for bit; returns the lit points' count.
  // Never throws.
  std::size_t IlluminanceAtPoints(const Matrix4x4& inverse_frame, const Vector3D* points, std::size_t count,
                                  double* lux, bool* lit) const;
  // IlluminanceAtPoints in the given form; one that the processor lacks gives way to the chosen one.
  std::size_t IlluminanceAtPointsIn(IlluminanceLanes lanes, const Matrix4x4& inverse_frame, const Vector3D* points,
                                    std::size_t count, double* lux, bool* lit) const;
};

// The divisor of the lens shifts: the matrix width, or 1 when it is not a positive number.
inline double ShiftDivisor(double matrix_width) {
  return matrix_width > 0.0 && matrix_width <= std::numeric_limits<double>::max() ? matrix_width : 1.0;
}

struct IlluminanceContribution {
  uint64_t source_index = 0;  // position in the source list
  std::string source_name;
  double lux = 0.0;
  double distance = 0.0;  // metres from the source's position
};

struct IlluminanceResult {
  double total = 0.0;  // lux
  std::vector<IlluminanceContribution> contributions;  // largest lux first
};

// Returns true when the beam from the source to the point is blocked.
using IlluminanceOcclusionTest =
    std::function<bool(std::size_t, const ProjectorLightSource&, const Vector3D&)>;

// cone_world = FromAxes(position, -negated_x_axis, y_axis, -look_direction), so the
// beam leaves along look_direction; nominal_distance = screen_width x throw_ratio.
ProjectorLightSource ProjectorLightSourceFromCone(std::string name, const Vector3D& position,
                                                  const Vector3D& negated_x_axis, const Vector3D& y_axis,
                                                  const Vector3D& look_direction, double screen_width,
                                                  double aspect, double throw_ratio, double screen_distance,
                                                  std::pair<double, double> shifts, double lumens,
                                                  double aperture_width);

// The lux of every source whose beam reaches the point and is not blocked (the test
// may be empty), summed in list order. A source without lumens still contributes 0; one
// with a singular frame lights nothing.
IlluminanceResult GatherIlluminanceAtPoint(const std::vector<ProjectorLightSource>& sources,
                                           const Vector3D& point,
                                           const IlluminanceOcclusionTest& occlusion_test);

// Millimetres per pixel at the point's depth, for columns pixels across the beam; 0
// unless columns and screen_distance are positive. Does not test that the point is in
// the beam. 0 for a singular cone_world.
double PixelSizeMmAtPoint(const ProjectorLightSource& source, const Vector3D& point, int32_t columns);

// The beam width at the lens, metres: a custom width when positive, the lens model's
// width when there is one, else 0.1.
double LensApertureWidth(bool is_custom, double custom_width, bool has_lens_geometry, double lens_width);

}  // namespace common_drave
