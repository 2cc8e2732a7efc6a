// What the projector throws, in its generated tree: the beam's light, the projection box and
// the cameras that see the projected image, shaped by the projector's optics.
#pragma once

#include <vector>

#include "cinema/object.h"
#include "cinema/view.h"
#include "optics/projected_image.h"
#include "optics/projector_camera.h"

namespace talvo {

// Parameters of the host's light (5102) and camera (5103) that the projector writes.
enum : cinema::Int32 {
  kLightBrightness = 90001,
  kLightType = 90002,
  kLightShadowType = 90003,
  kLightInnerAngle = 90010,
  kLightOuterAngle = 90011,
  kLightAspect = 90022,
  kLightExclusionList = 100000,
  kLightExclusionMode = 100001,
  kCameraNearClip = 1122,
  kCameraNearClipOn = 1123,
  kDisplayTagShading = 1001,
  kDisplayTagShadingOn = 1008,
};
using cinema::kCameraAperture;
using cinema::kCameraFilmOffsetX;
using cinema::kCameraFilmOffsetY;
using cinema::kCameraFocalLength;
inline constexpr cinema::Int32 kStackMapCameraNodeBit = 78;
inline constexpr cinema::Int32 kProtectionTagNodeBit = 63;

// The projector's optics for its lights, boxes and cameras: throw ratio (1 when not above 0),
// aspect (height over width), the screen offset with the lens shift, and the camera distance.
struct ProjectionOptics {
  double throw_ratio = 1;
  double aspect = 1;
  common_drave::ImageShift offset;
  double distance = 2;
};

// Preference 1050 off, or the projector keeps its viewport light (9021).
bool LightBudgetAllows(const cinema::BaseContainer* data);
// The optics of the parameters for lights and cameras with the shifts (image fractions):
// throw ratio 2008, aspect 60011 / 60010, offset (60012, 60013) + shifts, distance 60027 in [2, 25].
ProjectionOptics ReadProjectionOptics(const cinema::BaseContainer* data, double shift_x, double shift_y);

// A spot light "ProjectionLight" with area shadows, just behind the origin, shown in the
// viewport and in renders.
cinema::BaseObject* MakeProjectionLight();
// Excludes the body, the lens and every copy of them from a light (5102), so that the
// projector's own parts neither take its light nor shadow it; nothing without any of them.
void ConfigureLightExclusion(cinema::BaseObject* light, const cinema::BaseObject* body, const cinema::BaseObject* lens,
                             const std::vector<cinema::BaseObject*>& copies);
// Extents of the box for the throw ratio, aspect and shifts; the slide flag closes its front.
void ConfigureOpenBoxChild(cinema::BaseObject* box, double throw_ratio, double aspect, double shift_x, double shift_y,
                           bool slide);
// Cone angles, spot aspect and matrix of a light (5102) from the tilted cone of the image.
void ConfigureProjectionLightCone(cinema::BaseObject* light, const cinema::Vector& direction,
                                  const ProjectionOptics& optics);
struct GoboRequest;
// The first light and box under the target: the light's cone and brightness, the box's collar.
// With a render context (the document renders with Redshift) first the Redshift light.
void UpdateProjectionChildren(cinema::BaseObject* target, const cinema::Vector& direction,
                              const ProjectionOptics& optics, double brightness,
                              const GoboRequest* render_context = nullptr);

// A camera "ProjectorCamera" with a closed protection tag.
cinema::BaseObject* MakeProjectorCamera();
void SetCameraIntrinsics(cinema::BaseObject* camera, const common_drave::CameraIntrinsics& intrinsics);
// Sets the local matrix past the object's protection tag, which is closed again after.
void SetMatrixUnlocked(cinema::BaseObject* op, const cinema::Matrix& m);
// Looks along the beam with the lens values of the optics; near clipping at the gate.
void ConfigureProjectorCamera(cinema::BaseObject* camera, const cinema::Vector& direction,
                              const ProjectionOptics& optics);

}  // namespace talvo
