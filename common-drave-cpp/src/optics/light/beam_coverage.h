#pragma once

// The area of a scene's surfaces that projector beams light: each beam is a pyramid
// from its source through the image rectangle, clipped exactly against every receiver
// triangle; the union of the footprints on a triangle is measured exactly and only the
// shadowing is sampled. Metres, Z up. Nothing here throws except through the caller's
// occlusion test.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "mathematics/matrix4x4.h"
#include "mathematics/point2d.h"
#include "optics/light/projector_light_source.h"
#include "mathematics/vector3d.h"

namespace common_drave {

using Polygon2D = std::vector<Point2D>;

// A plane (a, b, c, d) holds inside the points with a x + b y + c z + d <= 0.
struct ClipPlane {
  double a = 0.0, b = 0.0, c = 0.0, d = 0.0;
};

// One usable source's beam in its own frame (the source looks along its -Z).
struct BeamClipVolume {
  uint64_t source_index = 0;
  ClipPlane planes[5];
  Matrix4x4 world_to_source;
  Matrix4x4 source_to_world;
};

struct ReceiverMesh {
  std::vector<Vector3D> points;                 // world
  std::vector<std::array<int32_t, 3>> triangles;  // point indices
};

struct BeamCoverageResult {
  double area = 0.0;  // square metres
  bool approximate = false;
};

// False, volume untouched, unless the source's width, aspect and screen distance are above 0.
// The source's frame must be invertible.
bool MakeBeamClipVolume(const ProjectorLightSource& source, BeamClipVolume& volume);
// Sutherland-Hodgman against the planes in order; empty unless more than two points remain.
std::vector<Vector3D> ClipPolygonToBeam(const std::vector<Vector3D>& polygon, std::span<const ClipPlane> planes);
// Half the shoelace sum: positive counter-clockwise, 0 for no points.
double SignedPolygonArea(const Polygon2D& polygon);
// Inside or on the boundary of the convex polygon of the orientation sign (+1 or -1); a
// polygon without points contains every point.
bool ConvexPolygonContains(const Polygon2D& polygon, double sign, Point2D q);
// The area of the union of convex polygons (either orientation), by a sweep over vertical
// slabs between every vertex and edge crossing.
double UnionAreaOfConvexPolygons(const std::vector<Polygon2D>& polygons);

// The lit area of the receivers under the sources: exact footprints, shadows sampled with
// about total_samples samples shared by area, at most piece_cap per triangle, and at most
// test_budget occlusion tests before the remaining triangles count fully lit (approximate).
BeamCoverageResult ComputeBeamCoverage(const std::vector<ProjectorLightSource>& sources,
                                       const std::vector<ReceiverMesh>& receivers,
                                       const IlluminanceOcclusionTest& occlusion_test, int32_t total_samples,
                                       int32_t piece_cap, int32_t test_budget);

}  // namespace common_drave
