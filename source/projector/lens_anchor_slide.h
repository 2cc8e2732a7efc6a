// The held lens point of a projector whose build (model, lens) changed, slid along the new
// beam axis by the axial part of the change of the body's base point. Host axes, centimetres.
#pragma once

#include "cinema/types.h"

namespace talvo {

// The rig's frame is the object's global matrix times the aim matrix; the keys are the
// projection direction and base pivot of the build before and after, in the body. When the
// new axis has a length: the anchor moves along it, the axis direction, the distance along it
// and the lateral distance of the change are written, and true is returned; otherwise
// nothing is written.
bool SlideLensAnchorOnBuildChange(const cinema::Matrix& object_global, const cinema::Matrix& aim,
                                  const cinema::Vector& before_direction, const cinema::Vector& before_pivot,
                                  const cinema::Vector& after_direction, const cinema::Vector& after_pivot,
                                  cinema::Vector* lens_anchor, cinema::Vector* axis_direction, double* along,
                                  double* lateral);

}  // namespace talvo
