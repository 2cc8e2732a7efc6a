#pragma once

// Image-circle containment and lens-shift search.
//
// Everything is in shift units (picture widths): the polygon, the shift and
// the probe offsets share one frame, in which the picture at shift (h, v) is
// the rectangle centred at (h, v) with half sizes hw and hh. Probes are the
// offsets of further pictures of the same size (the other units of a rig);
// an empty list means the single picture. A margin is subtracted from both
// half sizes before a test. With the tolerant flag a point within 1e-9 of an
// edge counts as inside.
//
// Every search makes a bounded number of fit tests; see the limits below for
// the outline sizes they accept.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "mathematics/point2d.h"

namespace common_drave {

// Outlines with more points are no lens outline: they are not usable, not
// convex, and the sample and nearest-shift searches find nothing in them
// (the region and search routines grow with the square of the point count).
inline constexpr std::size_t kMaxImageCirclePoints = 1024;

// The general nearest-shift search crosses the pairs of its candidate
// segments (8 per polygon edge and picture); above this many segments it
// finds nothing and the callers fall back to the anchor searches.
inline constexpr std::size_t kMaxGeneralSearchSegments = 4096;

struct ImageCircle {
  std::vector<Point2D> points;  // closed implicitly, either orientation
  double matrix_width = 1.0;    // picture width in polygon units
  double aspect = 1.0;          // picture height over width

  // At least 3 and at most kMaxImageCirclePoints finite points, and a
  // finite matrix width above 1e-6.
  bool IsUsable() const;
  double HalfWidth() const;
  // The aspect counts as 1 when it is not above 1e-6.
  double HalfHeight() const;
};

struct ShiftBounds {
  double xmin = 0.0;
  double xmax = 0.0;
  double ymin = 0.0;
  double ymax = 0.0;
  bool valid = false;
};

using ShiftProbes = std::span<const Point2D>;

// Even-odd crossing test, half-open in y: a point on a lower edge is inside,
// on an upper edge outside. False with fewer than 3 points.
bool ImageCircleContainsPoint(double x, double y, const ImageCircle& circle);
bool ImageCircleContainsPointTolerant(double x, double y, const ImageCircle& circle, bool tolerant);

// All four corners inside and no polygon edge crossing the picture.
bool PictureRectFits(double cx, double cy, double hw, double hh, const ImageCircle& circle, bool tolerant);
bool PictureFits(double h, double v, double hw, double hh, const ImageCircle& circle, double margin,
                 ShiftProbes probes, bool tolerant);

// The outline as a convex counter-clockwise polygon (collinear points
// allowed), or empty when it is not convex or has no area.
std::vector<Point2D> ConvexCounterClockwise(const ImageCircle& circle);
bool ImageCircleIsConvex(const ImageCircle& circle);

// Keeps the part of the region left of the directed edge a -> b.
void ClipRegionByEdge(std::vector<Point2D>& region, Point2D a, Point2D b);

// Polygon of the shifts at which every picture fits a convex outline.
std::vector<Point2D> FeasibleShiftRegion(double hw, double hh, const ImageCircle& circle, double margin,
                                         ShiftProbes probes);
// Polygon of the shifts s with s + delta inside the convex outline for
// every delta; the outline itself for no deltas.
std::vector<Point2D> CommonShiftRegion(const ImageCircle& circle, std::span<const Point2D> deltas);

// The bounding-box limits of the shift (a necessary condition only).
ShiftBounds FeasibleShiftBounds(double hw, double hh, const ImageCircle& circle, double margin,
                                ShiftProbes probes);
// Widths of the bounds on each axis, (0, 0) when invalid.
Point2D AllowedShiftRanges(double hw, double hh, const ImageCircle& circle, double margin, ShiftProbes probes);
// The fitting cell centres of a 48 x 48 grid over the bounds.
void SampleFeasibleShifts(const ShiftBounds& bounds, double hw, double hh, const ImageCircle& circle,
                          double margin, ShiftProbes probes, std::vector<Point2D>& samples);

std::optional<Point2D> FindRigAnchor(double hw, double hh, const ImageCircle& circle, double margin,
                                     ShiftProbes probes);
// FindRigAnchor(...).has_value(), the sample scan stopped at the first fit.
bool HasRigAnchor(double hw, double hh, const ImageCircle& circle, double margin, ShiftProbes probes);
// 20-step bisection from a fitting shift toward the target.
Point2D BisectTowardTarget(Point2D from, Point2D target, double hw, double hh, const ImageCircle& circle,
                           double margin, ShiftProbes probes);
std::optional<Point2D> NearestFittingShift(Point2D target, double hw, double hh, const ImageCircle& circle,
                                           double margin, ShiftProbes probes);
// For outlines of any shape; the shift found fits at least within 1e-9.
std::optional<Point2D> NearestFittingShiftGeneral(Point2D target, double hw, double hh,
                                                  const ImageCircle& circle, double margin, ShiftProbes probes);

// 24-step bisection of the edited axis from `start` toward `target`, the
// other axis held at `other`.
double BisectAxisTowardTarget(bool edit_is_h, double hw, double hh, const ImageCircle& circle, double margin,
                              ShiftProbes probes, double target, double start, double other);
// The fitting shift whose edited axis comes nearest the target, with the
// other axis as near its current value as the outline allows.
std::optional<Point2D> AxisEditSearch(bool edit_is_h, double target, double other, double hw, double hh,
                                      const ImageCircle& circle, double margin, ShiftProbes probes);

}  // namespace common_drave
