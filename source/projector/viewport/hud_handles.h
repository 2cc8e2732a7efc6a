// The projector's four display handles drawn as icons on the screen (lens shift, banking,
// screen width, axis centre): where each sits, in the projector camera's own view at fixed
// places, elsewhere where the handle projects, then moved apart so that no two icons overlap;
// and the banking circle they turn around.
#pragma once

#include <cstdint>

#include "cinema/container.h"
#include "cinema/object.h"
#include "cinema/view.h"
#include "projector/projector_handle_ids.h"

namespace cinema {
class ProjectorGenerator;
}

namespace talvo {

// The handles of the display icons, in layout order.
inline constexpr int32_t kHudHandleCount = 4;
inline constexpr int32_t kHudHandles[kHudHandleCount] = {kHandleTarget, kHandleBanking, kHandleWidth, kHandleMidpoint};
inline constexpr int32_t kHudHandleBanking = kHandleBanking;
// Pixels between the view centre and the screen-width icon in the projector camera's view.
inline constexpr double kCameraViewWidthIconRise = 110;

struct HudHandleLayout {
  bool present[kHudHandleCount] = {};
  bool moved[kHudHandleCount] = {};             // moved apart by more than 0.5 pixel
  cinema::Vector position[kHudHandleCount] = {};  // screen pixels, z = 0
};

// What the object's build keeps of its projection: the projection matrix (its axes and the
// lens at its offset, local space), the apex offset from it, and the apex in world space when
// it is known.
struct HudProjectionFrame {
  cinema::Matrix projection;
  cinema::Vector apex_offset;
  bool apex_known = false;
  cinema::Vector apex_world;
};

// The frame of the generator's last build: its aim frame with the lens at the negated lens
// offset; the apex is known in a follow mode (the follow point).
HudProjectionFrame ProjectorHudProjectionFrame(const cinema::ProjectorGenerator& generator);
struct BankingGeometry {
  cinema::Vector centre;   // local space
  cinema::Vector u, v, w;  // unit axes of the projection
  double radius = 1;
};

// The circle the banking handle turns on; false without object or container, or for a
// projection whose first two axes vanish.
bool BankingCircle(const cinema::ProjectorGenerator* generator, const cinema::BaseObject* op,
                   const cinema::BaseContainer* bc, const HudProjectionFrame& frame, BankingGeometry* out);
// Handles 2 and 3 in the view of the object's own projector camera: the view centre, and 110
// pixels above it; false elsewhere.
bool CameraViewHandlePosition(const cinema::BaseObject* op, const cinema::BaseDraw* bd, int32_t handle,
                              cinema::Vector* out);
// The banking icon's place and angle in the view of the object's own projector camera, from
// the camera's focal length and film aperture; false elsewhere or too close to the target.
bool BankingIconThroughCamera(cinema::ProjectorGenerator* generator, cinema::BaseObject* op, cinema::BaseDraw* bd,
                              const cinema::BaseContainer* bc, const HudProjectionFrame& frame, int32_t handle,
                              cinema::Vector* point, double* angle);
// The four handles placed and moved apart for icons of the icon-size preference (1010); the
// axis centre is left out in the camera view. A handle of type -1 is not present.
HudHandleLayout LayoutHudHandles(cinema::ProjectorGenerator* generator, cinema::BaseObject* op, cinema::BaseDraw* bd,
                                 const cinema::BaseContainer* bc, bool camera_view, const HudProjectionFrame& frame);

}  // namespace talvo
