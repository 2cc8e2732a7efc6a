#pragma once

// Keeping a projector's lens shift, and the pictures of every unit of a
// stacked rig, inside the lens's image circle: holding a shift while it is
// dragged or one axis is edited, bringing a stored shift back inside,
// narrowing a rig's extra gap, refusing stack counts, the outlines of the
// allowed shift, drag slowing and the per-unit report.
//
// "Fits" means PictureFits with the circle's own half sizes, margin 0 and no
// tolerance; a stacked rig's probes are its RigProbeOffsets at the picture
// width. A circle that is not usable is no limit.

#include <cstdint>
#include <span>
#include <vector>

#include "optics/shift/image_circle.h"
#include "optics/shift/lens_shift_limits.h"
#include "mathematics/point2d.h"
#include "optics/shift/stack_layout.h"

namespace common_drave {

struct StoredShiftResult {
  double h = 0.0;
  double v = 0.0;
  bool changed = false;
  bool rig_fits = true;
};

struct StackGapResult {
  double gap_m = 0.0;
  bool held = false;
  bool changed = false;
};

// One unit of a rig: its offset from the stack centre, the shift it uses and
// what it lacks of its wanted shift.
struct StackUnitShift {
  std::int32_t row = 0;
  std::int32_t col = 0;
  double offset_x = 0.0;
  double offset_y = 0.0;
  double shift_h = 0.0;
  double shift_v = 0.0;
  double resid_h = 0.0;
  double resid_v = 0.0;

  bool Misses() const;
};

using ShiftOutlines = std::vector<std::vector<Point2D>>;

// A custom projector's image circle: the outline of its own travel.
ImageCircle CustomImageCircle(const ShiftTravel& t);

// (edited, other) placed into (h, v), snapped to display precision when asked.
Point2D OrderShiftPair(bool edit_is_h, bool snap, const ImageCircle& circle, double edited, double other);

// The three operations below snap to display precision only where the
// snapped pair still fits: a fitting pair that snapping would take out of
// the circle is returned as found.

// The edited axis moved to `target` as far as the circle allows.
Point2D ClampShiftAxisFollow(bool edit_is_h, double cur_h, double cur_v, double target, const ImageCircle& circle,
                             ShiftProbes probes, bool snap);
// AxisEditSearch's pair (snapped when asked), else the unchanged shift.
Point2D AxisEditFallback(bool edit_is_h, double target, double other, double hw, double hh,
                         const ImageCircle& circle, double margin, ShiftProbes probes, double current_edited,
                         bool snap);

// The wanted shift when it fits, else the nearest fitting one, else the seed.
Point2D HoldShiftNearest(double desired_h, double desired_v, double seed_h, double seed_v,
                         const ImageCircle& circle, ShiftProbes probes, bool snap);

StoredShiftResult ClampStoredShift(double h, double v, const StackGeometry& g, double picture_width,
                                   const ImageCircle& circle, bool custom_projector);

// Lengths in metres: the gap is cut to whole millimetres.
StackGapResult ClampStackGap(const StackGeometry& g, double cross_pitch_min_m, double stored_gap_m,
                             bool was_held, double picture_width, const ImageCircle& circle);

double ShiftDragGain(const ImageCircle& circle, ShiftProbes probes, double pixels_per_raw_unit, double step_px,
                     double floor);

// Whether the rig, placed at `origin`, holds every corner picture at (h, v).
bool RigHoldsThePicture(const StackGeometry& g, double picture_width, double h, double v, Point2D origin,
                        const ImageCircle& circle);
// The largest count (rows, or columns with `along_cross`) not above the
// current one at which the rig holds the picture, 1 at the least. Counts are
// typed by the user; the caller clamps them.
std::int32_t RefusedStackCount(const StackGeometry& g, bool along_cross, double picture_width, double h, double v,
                               Point2D origin, const ImageCircle& circle);

ShiftOutlines RigShiftLimitOutlines(const ImageCircle& circle, std::span<const Point2D> deltas);

bool RigFitsAtShift(double h, double v, const StackGeometry& g, double picture_width, const ImageCircle& circle);

double LargestFittingCrossPitch(const StackGeometry& g, double minimum_cross_pitch, double picture_width,
                                const ImageCircle& circle);

// One record per unit, rows outer from the lowest, columns inner; empty for
// a rig of more than kMaxStackMachines units.
std::vector<StackUnitShift> StackUnitShifts(const StackGeometry& g, double picture_width, double h, double v,
                                            const ImageCircle& circle, bool rig_fits);

// How far the unit's picture lands from its place, in the unit of the width.
double StackUnitMissDistance(const StackUnitShift& unit, double picture_width);

}  // namespace common_drave
