#pragma once

// Plane geometry for keeping a rectangle (an image of given width and
// height centred at a movable point) inside an outline polygon with a
// clearance, and for finding the outline loops of a set of faces. Plane
// coordinates in the caller's unit.
//
// A polygon is closed implicitly and may run either way round; routines that
// need its orientation take it from the sign of its shoelace area. A
// rectangle's corners are always listed counter-clockwise from the lower left.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "mathematics/point2d.h"

namespace common_drave {

// The points p with nx p.x + ny p.y <= d; (nx, ny) has unit length.
struct HalfPlane {
  double nx = 0.0;
  double ny = 0.0;
  double d = 0.0;
};

using Polygon = std::span<const Point2D>;
using FaceList = std::vector<std::vector<int32_t>>;  // indices into a point list
using Loop = std::vector<int32_t>;

double DistancePointToSegment(Point2D p, Point2D a, Point2D b);
// Even-odd rule; false for fewer than 3 points.
bool PointInPolygon(Point2D p, Polygon polygon);
// Positive for counter-clockwise; 0 for fewer than 3 points.
double SignedArea(Polygon polygon);
std::array<Point2D, 4> RectanglePolygon(double cx, double cy, double w, double h);

// All four corners inside and each farther than the clearance from every edge.
bool RectangleFitsInPolygon(double cx, double cy, double w, double h, Polygon polygon, double clearance);
// One half-plane per edge longer than 1e-12 bounding the centres at which the
// rectangle keeps a little more than the clearance from that edge's line;
// exact for convex polygons. Empty for fewer than 3 points or a size that is not positive.
std::vector<HalfPlane> RectangleCentreHalfPlanes(double w, double h, Polygon polygon, double clearance);
// True for an empty list.
bool SatisfiesHalfPlanes(Point2D p, std::span<const HalfPlane> planes, double tolerance);
// Pushes the point onto each violated half-plane in turn, for at most
// pass_limit passes, stopping after a pass that moved nothing.
Point2D ProjectOntoHalfPlanes(Point2D p, std::span<const HalfPlane> planes, int pass_limit);
// One Sutherland-Hodgman step.
std::vector<Point2D> ClipPolygonByHalfPlane(Polygon polygon, const HalfPlane& plane);
// The polygon of allowed centres; empty when there is none.
std::vector<Point2D> RectangleCentreRegion(double w, double h, Polygon polygon, double clearance);

// The point nearest the goal on the segment start-goal at which the
// rectangle fits, by 32 bisection steps; the start when none tried fits.
Point2D FarthestFittingPoint(Point2D start, Point2D goal, double w, double h, Polygon polygon, double clearance);
// The point itself when allowed, else the nearest point of the allowed region.
Point2D NearestAllowedCentre(Point2D p, double w, double h, Polygon polygon, double clearance);
// Where the rectangle ends up when moved from its current centre towards
// the goal: straight, from the hint when that fits, or axis by axis along a
// wall. A current centre that does not fit is replaced by the origin when
// the rectangle fits there, and otherwise returned unchanged.
Point2D MoveRectangleTowards(Point2D goal, Point2D current, double w, double h, Polygon polygon, double clearance,
                             std::optional<Point2D> hint = std::nullopt);

// The loops of the edges that belong to exactly one face, walked from the
// vertices in order of first appearance in the face list.
std::vector<Loop> BoundaryLoops(const FaceList& faces);
// Mean distance of the loop's points from the centre; infinite for an empty
// loop or one that names a point outside the list.
double MeanDistanceToPoint(std::span<const Point2D> points, const Loop& loop, Point2D centre);
// The boundary loop lying nearest, on average, to the centroid of all
// points; only loops whose points are all in the list count.
Loop LoopNearestCentroid(std::span<const Point2D> points, const FaceList& faces);
// The boundary loop with the most vertices, the first on ties.
Loop LongestBoundaryLoop(const FaceList& faces);

struct CentredLoop {
  std::vector<Point2D> points;  // moved so that their centroid is the origin
  Loop loop;
};
CentredLoop CentredLoopNearestCentroid(std::span<const Point2D> points, const FaceList& faces);

}  // namespace common_drave
