/*
 * Creates and updates the host objects that show a projector's beam: a viewport light, an open box
 * and a locked camera. ReadProjectionOptics turns the raw parameters into one bounded
 * ProjectionOptics, from which the light cone, the box's collar and the camera lens are computed,
 * so that they agree on where the image lies. The Make functions set what stays fixed, while the
 * Configure and Update functions write what depends on the optics. UpdateProjectionChildren looks
 * for the light and box among the target's children, so they must be inserted there first, with
 * the box sized for the same throw ratio.
 */
#include "projector/projector_projection.h"

#include <algorithm>
#include <cmath>

#include "cinema/in_exclude.h"
#include "core/plugin_ids.h"
#include "openbox/openbox.h"
#include "optics/projection_gate.h"
#include "projector/projector_aim.h"
#include "projector/projector_params.h"
#include "projector/projector_prefs.h"
#include "projector/materials/projector_redshift_light.h"

namespace talvo {

using namespace cinema;

namespace {

constexpr Vector kJustBehind{0, 0, -0.00001};

// Looks at direct children only and returns the first match; a null target gives null.
BaseObject* FirstChildOfType(BaseObject* target, Int32 type) {
  for (BaseObject* c = target ? target->GetDown() : nullptr; c; c = c->GetNext())
    if (c->GetType() == type) return c;
  return nullptr;
}

// Repeats the width that ConfigureOpenBoxChild gives the box, so the 5.0 here and there must stay
// equal. Ratio 0.25 gives max(2, 4) * 5 = 20; ratios of 0.5 and above give 10, as does 0, which
// counts as 1.
double BoxScale(double throw_ratio) { return std::max(2.0, 1.0 / (throw_ratio > 0 ? throw_ratio : 1.0)) * 5.0; }

}  // namespace

bool LightBudgetAllows(const BaseContainer* data) {
  // Without data the preference alone decides.
  return !GetProjectorPref1050() || (data && data->GetBool(kProjKeepsViewportLight));
}

ProjectionOptics ReadProjectionOptics(const BaseContainer* data, double shift_x, double shift_y) {
  ProjectionOptics o;
  if (!data) return o;
  const double tr = data->GetFloat(kProjThrowRatio);
  o.throw_ratio = tr > 0 ? tr : 1.0;
  const double w = data->GetFloat(kProjOpticsResolutionW), h = data->GetFloat(kProjOpticsResolutionH);
  // Sizes below 1, including missing ones, give a square image instead of a division by zero; 1200
  // / 1920 gives 0.625.
  o.aspect = w >= 1 && h >= 1 ? h / w : 1.0;
  // The bound applies to the sum of offset and shift, not to each part.
  o.offset = {BoundedImageOffset(data->GetFloat(kProjScreenOffsetX) + shift_x),
              BoundedImageOffset(data->GetFloat(kProjScreenOffsetY) + shift_y)};
  // NaN becomes the low end, 2.
  o.distance = ClampOrLow(data->GetFloat(kProjCameraClearance), 2.0, 25.0);
  return o;
}

BaseObject* MakeProjectionLight() {
  BaseObject* light = BaseObject::Alloc(kObjectLight);
  if (!light) return nullptr;
  light->SetName("ProjectionLight");
  light->GetDataInstance()->SetInt32(kLightType, 2);
  light->GetDataInstance()->SetInt32(kLightShadowType, 2);
  light->SetRelPos(kJustBehind);
  light->SetEditorMode(kModeOn);
  light->SetRenderMode(kModeOn);
  return light;
}

void ConfigureLightExclusion(BaseObject* light, const BaseObject* body, const BaseObject* lens,
                             const std::vector<BaseObject*>& copies) {
  if (!light || light->GetType() != kObjectLight) return;
  constexpr Int32 kListedFlags = 15;
  InExcludeData list;
  list.InsertObject(body, kListedFlags);
  list.InsertObject(lens, kListedFlags);
  for (const BaseObject* copy : copies) list.InsertObject(copy, kListedFlags);
  // With nothing to exclude, the light keeps the list and mode it had.
  if (list.GetObjectCount() == 0) return;
  light->GetDataInstance()->SetData(kLightExclusionList, GeData(list));
  light->GetDataInstance()->SetInt32(kLightExclusionMode, 1);
}

void ConfigureOpenBoxChild(BaseObject* box, double throw_ratio, double aspect, double shift_x, double shift_y,
                           bool slide) {
  if (!box) return;
  const common_drave::OpenBoxExtents e = common_drave::OpenBoxCacheExtents(throw_ratio, aspect, shift_x, shift_y, 5.0);
  BaseContainer* bc = box->GetDataInstance();
  bc->SetFloat(kOpenBoxWidth, e.scale_x);
  bc->SetFloat(kOpenBoxHeight, e.scaled_b);
  bc->SetFloat(kOpenBoxDepth, e.scaled_throw_ratio);
  bc->SetFloat(kOpenBoxOffsetX, e.scaled_c);
  bc->SetFloat(kOpenBoxOffsetY, e.scaled_d);
  bc->SetInt32(kOpenBoxShowSlide, slide ? 1 : 0);
  if (BaseTag* display = box->MakeTag(kTagDisplay)) {
    display->GetDataInstance()->SetInt32(kDisplayTagShadingOn, 1);
    display->GetDataInstance()->SetInt32(kDisplayTagShading, 1);
  }
}

void ConfigureProjectionLightCone(BaseObject* light, const Vector& direction, const ProjectionOptics& o) {
  if (!light || light->GetType() != kObjectLight) return;
  const common_drave::GateCone cone =
      common_drave::FitTiltedProjectionCone(o.throw_ratio, o.aspect, o.offset, 1.02, 11.43);
  BaseContainer* bc = light->GetDataInstance();
  // max_u is the tangent of the half angle. An unshifted image at ratio 1.5 has 0.5 / 1.5, so
  // about 36.9 degrees in full, written in radians.
  const double angle = 2 * std::atan(cone.max_u);
  bc->SetFloat(kLightOuterAngle, angle);
  // Equal inner and outer angles leave no soft falloff at the cone's edge.
  bc->SetFloat(kLightInnerAngle, angle);
  bc->SetFloat(kLightAspect, cone.max_u > 0 ? cone.max_v / cone.max_u : 1.0);
  Matrix c;
  // Mirrors the tilt in z, both in the components and in the z axis itself, so the result stays a
  // rotation and an untilted cone gives the identity.
  c.v1 = {cone.tilt_x.x, cone.tilt_x.y, -cone.tilt_x.z};
  c.v2 = {cone.tilt_y.x, cone.tilt_y.y, -cone.tilt_y.z};
  c.v3 = {-cone.tilt_z.x, -cone.tilt_z.y, cone.tilt_z.z};
  // The tilt is relative to the beam, so the beam's matrix stands on the left.
  Matrix m = DirectionMatrix(NormalizeVector(direction)) * c;
  // SetMl replaces the position too, so the offset from MakeProjectionLight is written again.
  m.off = kJustBehind;
  light->SetMl(m);
}

void UpdateProjectionChildren(BaseObject* target, const Vector& direction, const ProjectionOptics& o,
                              double brightness, const GoboRequest* render_context) {
  if (render_context) BuildRedshiftProjectionLight(target, *render_context, direction, o);
  if (BaseObject* light = FirstChildOfType(target, kObjectLight)) {
    ConfigureProjectionLightCone(light, direction, o);
    light->GetDataInstance()->SetFloat(kLightBrightness, brightness);
  }
  BaseObject* box = FirstChildOfType(target, kOpenBoxId);
  if (!box) return;
  const common_drave::CollarQuad q = common_drave::CollarCorners(o.throw_ratio, o.aspect, o.offset, o.distance, 1.1);
  // The light is already updated here; the box keeps its previous corners and scale.
  if (!q.valid) return;
  BaseContainer* bc = box->GetDataInstance();
  for (int i = 0; i < 4; ++i) {
    const common_drave::Vector3D& c = q.corners[std::size_t(i)];
    // The four corner ids are consecutive, and the axes are reordered for the box: (1, 2, -3) is
    // stored as (3, 1, 2).
    bc->SetVector(kOpenBoxCorner1 + i, {-c.z, c.x, c.y});
  }
  // The scale is relative to the box's own width: a gate scale of 5 on a box 20 wide gives 0.25.
  bc->SetFloat(kOpenBoxScale, common_drave::ProjectionGateScale(o.throw_ratio, o.aspect, o.offset, o.distance) /
                                  BoxScale(o.throw_ratio));
}

BaseObject* MakeProjectorCamera() {
  BaseObject* camera = BaseObject::Alloc(kObjectCamera);
  if (!camera) return nullptr;
  camera->SetName("ProjectorCamera");
  if (BaseTag* tag = camera->MakeTag(kTagProtection)) {
    // With these locks set, later moves go through SetMatrixUnlocked.
    for (Int32 id : {kProtectionPositionLock, kProtectionRotationLock, kProtectionScaleLock}) tag->GetDataInstance()->SetInt32(id, 1);
    tag->SetNBit(kProtectionTagNodeBit, true);
  }
  return camera;
}

// The vertical offset counts in image heights, whereas ProjectionOptics counts both in widths:
// 0.28125 widths at aspect 0.5625 are 0.5 heights.
void SetCameraIntrinsics(BaseObject* camera, const common_drave::CameraIntrinsics& k) {
  if (!camera) return;
  BaseContainer* bc = camera->GetDataInstance();
  bc->SetFloat(kCameraAperture, k.sensor_mm);
  bc->SetFloat(kCameraFocalLength, k.focal_mm);
  bc->SetFloat(kCameraFilmOffsetX, k.offset_x_widths);
  bc->SetFloat(kCameraFilmOffsetY, k.offset_y_heights);
}

void SetMatrixUnlocked(BaseObject* op, const Matrix& m) {
  if (!op) return;
  BaseTag* tag = op->GetTag(kTagProtection);
  const Int32 ids[] = {kProtectionPositionLock, kProtectionRotationLock, kProtectionScaleLock};
  if (tag)
    for (Int32 id : ids) tag->GetDataInstance()->SetInt32(id, 0);
  op->SetMl(m);
  // Sets the three locks whatever their state was before, so a partly open tag ends up closed.
  if (tag)
    for (Int32 id : ids) tag->GetDataInstance()->SetInt32(id, 1);
}

void ConfigureProjectorCamera(BaseObject* camera, const Vector& direction, const ProjectionOptics& o) {
  if (!camera) return;
  SetMatrixUnlocked(camera, DirectionMatrix(NormalizeVector(direction)));
  const double gate = common_drave::ProjectionGateScale(o.throw_ratio, o.aspect, o.offset, o.distance);
  camera->GetDataInstance()->SetInt32(kCameraNearClipOn, 1);
  // Width at the gate times throw ratio is the gate's depth; the extra 0.01 puts the clipping just
  // beyond it. A gate 4 wide at ratio 1.5 clips at 6.01.
  camera->GetDataInstance()->SetFloat(kCameraNearClip, gate * o.throw_ratio + 0.01);
  SetCameraIntrinsics(camera, common_drave::ProjectorCameraIntrinsics(o.throw_ratio, o.aspect, o.offset));
}

}  // namespace talvo
