// The projector's viewport drawing: in the lens frame the aim line, the screen rectangle
// with its fill, one cone per stacked unit with its fade fill, the lens-window frames; and
// what the object pass keeps in step with the scene (following cameras, the bit on the
// generated camera and lights).
#pragma once

#include <array>
#include <vector>

#include "cinema/object.h"
#include "cinema/view.h"
#include "optics/lens/lens_throw_window.h"
#include "optics/projected_image.h"
#include "projector/projector_execution.h"

namespace cinema {
class ProjectorGenerator;
}

namespace talvo {

struct ProjectorState;

// Answer of DrawProjector after the object pass: the host's default drawing follows.
inline constexpr cinema::Int32 kDrawProjectorDefault = -1;

// The apex and the four image corners of one cone, in the lens frame.
struct DrawCone {
  cinema::Vector apex;
  std::array<cinema::Vector, 4> corners;
};

// What one draw of the object pass needs from the parameters and the state: the cone, its
// width (at least 0.001 cm), ratio (at least 0.001) and aspect, and the screen distance (the
// aim target's distance from the lens frame when there is one, else width x ratio).
struct DrawInputs {
  common_drave::ProjectionCone cone;
  double width = 1, ratio = 1, aspect = 1;
  bool custom = false;
  bool aim_valid = false;
  cinema::Vector aim_target;  // in the lens frame
  double distance = 1;
};
DrawInputs ReadDrawInputs(const cinema::BaseContainer* bc, const ProjectorState& state,
                          const cinema::ProjectorGenerator& gen, const cinema::Matrix& lens_frame);

// The lens window, whether the current lens is in the model's list (its colour) and whether
// any lens of the list covers the ratio.
struct LensCoverage {
  double tr_min = 0.8, tr_max = 1.5;
  bool has_list = false;
  bool lens_found = false;
  bool covered = true;
  std::vector<common_drave::LensThrowWindow> windows;
};
LensCoverage ReadLensCoverage(const cinema::BaseContainer* bc, const ProjectorState& state, const DrawInputs& in);

// The frame the drawing works in: the axes of the beam (the projector looks along -Z, an
// engine image point (x, y) at distance d is (-x, y, -d)), its origin at the lens point.
cinema::Matrix ProjectorLensFrame(const cinema::BaseObject* op, const cinema::ProjectorGenerator& gen);
// The corners P0..P3 of an engine image rectangle in the lens frame.
std::array<cinema::Vector, 4> LensFrameCorners(const common_drave::ProjectedRect& rect);
// A stacked unit's four corners at the distance, in the lens frame: the apex and corners go
// into the engine's frame (x mirrored), the engine places them, and they come back mirrored.
std::array<cinema::Vector, 4> MakeStackUnitCone(const cinema::Vector& apex, const common_drave::ImageShift& offset,
                                                double throw_ratio, double aspect, double distance,
                                                const std::array<cinema::Vector, 4>& corners, bool shifted);

// User cameras under the projector (5103 with 1067157 = 1) take the matrix and lens values of
// the generated camera whose unit key (9030) they name.
void SyncFollowingCameras(cinema::BaseObject* projector);
// Sets kProjectorNodeBit on every "ProjectionLight" of node, its siblings and descendants.
void MarkGeneratedLights(cinema::BaseObject* node);

// The projector object's draw entry: 2 when a gate fails or for other passes, 1 after the
// handle pass, kDrawProjectorDefault after the object pass. Nothing escapes it.
cinema::Int32 DrawProjector(cinema::ProjectorGenerator* gen, cinema::BaseObject* op, cinema::Int32 pass,
                            cinema::BaseDraw* bd, cinema::BaseDrawHelp* bh);

}  // namespace talvo
