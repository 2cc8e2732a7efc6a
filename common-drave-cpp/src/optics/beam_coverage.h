#pragma once

// The area of surfaces that projector beams light: each beam a pyramid from the light source
// through its image rectangle, its footprint on every receiver triangle measured exactly, and
// the shadowed part of that footprint estimated by sampling the occlusion test. Metres, Z up.

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "optics/matrix4x4.h"
#include "optics/projector_light_source.h"
#include "optics/vector3d.h"

namespace common_drave {

using Polygon2D = std::vector<std::pair<double, double>>;

struct BeamClipVolume {
  uint64_t source_index = 0;
  // In the source's frame (it looks along -Z): p is inside when a x + b y + c z + d <= 0.
  std::array<std::array<double, 4>, 5> planes{};
  Matrix4x4 world_to_source;
  Matrix4x4 source_to_world;
};

struct ReceiverMesh {
  std::vector<Vector3D> points;
  std::vector<std::array<int32_t, 3>> triangles;
};

// The lit part of one receiver triangle: one polygon per beam that reaches it, in the
// triangle's (U, V) plane coordinates.
struct LitPiece {
  Vector3D origin;
  Vector3D u_axis;
  Vector3D v_axis;
  std::vector<Polygon2D> polygons;
  std::vector<double> signs;
  std::vector<int32_t> beam_positions;
  double area = 0.0;
};

struct BeamCoverageResult {
  double lit_area = 0.0;
  bool approximate = false;
};

inline constexpr int32_t kCoverageSampleTarget = 6000;
inline constexpr int32_t kCoveragePieceSampleCap = 400;
inline constexpr int32_t kCoverageTestBudget = 30000;

// False when the source's image width, aspect or screen distance is not above 0.
bool MakeBeamClipVolume(const ProjectorLightSource& source, BeamClipVolume& volume);
// Sutherland-Hodgman against each plane; empty unless more than two points remain.
std::vector<Vector3D> ClipPolygonToBeam(const std::vector<Vector3D>& polygon,
                                        const std::array<std::array<double, 4>, 5>& planes);
// Half the shoelace sum: positive for counter-clockwise order.
double SignedPolygonArea(const Polygon2D& polygon);
// Inside or on the boundary; a polygon without points contains every point.
bool ConvexPolygonContains(const Polygon2D& polygon, double sign, std::pair<double, double> point);
// The area of the union of convex polygons, by a sweep over vertical slabs.
double UnionAreaOfConvexPolygons(const std::vector<Polygon2D>& polygons);

// The lit area of the receivers under the sources' beams; occluded may be empty. Work beyond
// test_budget occlusion tests counts the remaining pieces fully lit and flags the result.
BeamCoverageResult ComputeBeamCoverage(const std::vector<ProjectorLightSource>& sources,
                                       const std::vector<ReceiverMesh>& receivers,
                                       const IlluminanceOcclusionTest& occluded,
                                       int32_t sample_target = kCoverageSampleTarget,
                                       int32_t piece_sample_cap = kCoveragePieceSampleCap,
                                       int32_t test_budget = kCoverageTestBudget);

}  // namespace common_drave
