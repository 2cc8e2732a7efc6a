// The lit area of a document: the beams of its lit projectors over its visible polygon
// surfaces, shadows judged by the lux probe's occlusion test.
#pragma once

#include "cinema/document.h"
#include "optics/beam_coverage.h"
#include "projector/lux_probe.h"

namespace talvo {

// Square metres lit, from the document's projectors (hierarchy order) and receivers: visible
// polygon objects with polygons, not control objects, not gates, and not under a projector or
// a Sonde; an object with a cache is represented by its cache. The state lends its colliders to
// the occlusion tests. 0, not approximate, without a document, a source or a receiver.
common_drave::BeamCoverageResult ComputeSceneBeamCoverage(LuxProbeState& state, cinema::BaseDocument* doc);

}  // namespace talvo
