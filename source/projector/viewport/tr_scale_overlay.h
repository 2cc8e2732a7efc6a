// The viewport's throw-ratio scale drawn from its layout: panel, ticks and labels, the caption,
// one band per lens window in its ratio colour (a disc for a fixed-ratio lens), the current
// ratio's marker and the resize grip.
#pragma once

#include "cinema/object.h"
#include "cinema/view.h"
#include "projector/viewport/gauge_layout.h"

namespace cinema {
class ProjectorGenerator;
}

namespace talvo {

// Draws a valid layout in screen space; afterwards the drawing matrix is the lens frame when
// given, else the object's global matrix.
void DrawThrowRatioScaleOverlay(cinema::ProjectorGenerator* generator, cinema::BaseObject* op,
                                cinema::BaseDraw* bd, const GaugeLayout& layout,
                                const cinema::Matrix* lens_frame = nullptr);

}  // namespace talvo
