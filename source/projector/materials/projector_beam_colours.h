// The colours a projector draws its beam and its screen image in, from its data container.
#pragma once

#include "cinema/container.h"

namespace talvo {

// White when the slide is hidden or a slide image is set; else the flat colour without the
// slide and the body colour with it.
cinema::Vector BeamColour(const cinema::BaseContainer* bc);
// The flat colour without the slide, the body colour with it.
cinema::Vector ScreenColour(const cinema::BaseContainer* bc);

}  // namespace talvo
