/*
 * Converts the rig and both builds to the library's units, lets it project the anchor on the new
 * beam axis, and converts the result back.
 */
#include "projector/lens_anchor_slide.h"

#include "optics/axis_hold.h"
#include "projector/drave_axes.h"

namespace talvo {

using cinema::Matrix;
using cinema::Vector;

bool SlideLensAnchorOnBuildChange(const Matrix& object_global, const Matrix& aim, const Vector& before_direction,
                                  const Vector& before_pivot, const Vector& after_direction,
                                  const Vector& after_pivot, Vector* lens_anchor, Vector* axis_direction,
                                  double* along, double* lateral) {
  if (!lens_anchor) return false;
  const common_drave::AxisHoldBuildKey before{ToDravePoint(before_pivot), ToDraveDir(before_direction)};
  const common_drave::AxisHoldBuildKey after{ToDravePoint(after_pivot), ToDraveDir(after_direction)};
  // Only the rig's axes enter; BeamFrameFromHostMatrix ignores the offset of the product.
  const common_drave::AxisSlide slide = common_drave::ProjectPointOnBeamAxis(
      BeamFrameFromHostMatrix(object_global * aim), before, after, ToDravePoint(*lens_anchor));
  // Must precede the writes, so that a failed projection leaves the outputs untouched.
  if (!slide.valid) return false;
  *lens_anchor = FromDravePoint(slide.point);
  if (axis_direction) *axis_direction = FromDraveDir(slide.axis);
  // Metres to centimetres: 0.04 becomes 4. These three outputs are optional; the anchor is not.
  if (along) *along = slide.along * 100.0;
  if (lateral) *lateral = slide.across * 100.0;
  return true;
}

}  // namespace talvo
