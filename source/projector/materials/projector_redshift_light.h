// The projection light for the Redshift render engine: a Redshift light that projects the
// slide as a gobo texture, built beside the standard light when the document renders with
// Redshift; the standard light and the box then only show in the viewport.
#pragma once

#include <array>
#include <cstdint>

#include "cinema/object.h"
#include "projector/materials/projector_gobo.h"
#include "projector/projector_projection.h"

namespace talvo {

// Parameters of the Redshift light (1036751) that the projector writes.
enum : cinema::Int32 {
  kRedshiftLightType = 10000,       // 2: spot
  kRedshiftExclusionMode = 10021,   // 1: the listed objects are left out
  kRedshiftExclusionList = 10022,   // in/exclude data, as the standard light's 100000
  kRedshiftConeAngle = 11019,       // full angle, radians
  kRedshiftConeFalloff = 11020,
  kRedshiftGoboOn = 11007,
  kRedshiftGoboTurn = 11004,        // radians
  kRedshiftGoboGroup = 11001,       // sub-description of type 1036765 holding the file 1000
  kRedshiftGoboGroupType = 1036765,
  kRedshiftGoboFile = 1000,
  kDescFilename = 131,
};

// (Redshift mode, the slide shader's dirty count) at a build: (0, 0) unless the document's
// active render settings name Redshift; the mode is 2 while the host renders (build flags 2
// or 4), else 1; the count is the data dirty count of the projector's slide shader, 0 without.
using RenderKey = std::array<std::int32_t, 2>;
RenderKey ComputeRenderKey(cinema::BaseObject* op, const cinema::HierarchyHelp* hh);

// The gobo request of a projector's build under Redshift, its slot to be set per target:
// the resolution width 60010 (1920 when below 1) as edge scale, the key's mode.
GoboRequest MakeRenderContext(cinema::BaseObject* op, const RenderKey& key);

// A Redshift light "ProjectionLight Redshift" first under the target, projecting the slide
// baked for the context, with the standard light's exclusions; the standard light and the
// box are then hidden from renders and the new light from the viewport. False, changing
// nothing, without the target's standard light, a slide shader, or when the gobo cannot be
// baked or the light allocated.
bool BuildRedshiftProjectionLight(cinema::BaseObject* target, const GoboRequest& context,
                                  const cinema::Vector& direction, const ProjectionOptics& optics);

}  // namespace talvo
