// One frame of a report render block rendered by the host's renderer on a clone of the
// document, through the camera its key names: the top view, the active viewport, a scene
// camera or a projector's lens.
#pragma once

#include <string>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema/document.h"

namespace talvo {

// Main thread only. The picture (24 bits, width x height), the caller's from then on; or null
// with the failure text set (the caller passes it empty). A time limit of 0 means none; an
// engine override of -1 none; a solo key leaves only that projector active. The user's
// document is never changed.
cinema::BaseBitmap* RenderReportFrame(const cinema::BaseDocument* doc, const std::string& key, cinema::Int32 width,
                                      cinema::Int32 height, cinema::Int32 quality,
                                      const std::vector<std::string>& pattern_on, std::string& failure,
                                      double time_limit, cinema::Int32 engine_override, const std::string& solo_key,
                                      const std::vector<std::string>& pattern_off);

// A camera above the installation looking straight down, framing the projectors (or, without
// any, the scene's geometry) at the aspect; its framing matrix goes to matrix. Null when the
// camera cannot be allocated.
cinema::BaseObject* BuildTopViewCamera(const cinema::BaseDocument* doc, double aspect, cinema::Matrix& matrix);

// The log line of the last top-view framing.
std::string TopViewFramingLine();

// Depth first (an object, its children, then its next sibling): the object whose 64-bit
// identifier as 16 lower-case hex digits is the text; null when none.
cinema::BaseObject* FindObjectByGuidText(cinema::BaseObject* first, const std::string& text);

}  // namespace talvo
