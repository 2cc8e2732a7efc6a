// The area of the document's surfaces that its projectors light: the beams' exact footprints on
// every receiving polygon object, shadowed by the lux probe's occlusion test, and the signature
// that tells when the answer may have changed.
#pragma once

#include <cstdint>
#include <vector>

#include "cinema/document.h"
#include "lighting/lux_probe.h"
#include "optics/light/beam_coverage.h"

namespace talvo {

inline constexpr uint64_t kBeamSignatureStart = 0x14650fb0739d0383ULL;

// The document's light sources (as the lux probe builds them) and their projector objects, in
// hierarchy order; either list may be null. Folds each source into signature.
void GatherSceneLightSources(cinema::BaseDocument* doc, std::vector<common_drave::ProjectorLightSource>* sources,
                             std::vector<cinema::BaseObject*>* projectors, uint64_t* signature);
// The visible polygon objects under first and its siblings that receive light: not under a
// projector or a Sonde, not a gate nor a control object, caches standing for their generators.
// receivers may be null. Folds each receiver into signature.
void GatherReceiverObjects(const cinema::BaseObject* first, bool parent_hidden,
                           std::vector<const cinema::BaseObject*>* receivers, uint64_t* signature);
// The signature of the document's light sources and receivers; the start value without one.
uint64_t SceneBeamSignature(cinema::BaseDocument* doc);

// The lit area of the document's receivers in m², occlusion tested through state's colliders.
common_drave::BeamCoverageResult ComputeSceneBeamCoverage(LuxProbeState& state, cinema::BaseDocument* doc);

}  // namespace talvo
