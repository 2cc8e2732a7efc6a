/*
 * Turns a texture tag's linked camera into a CameraProjection and maps world points through it,
 * dividing the homogeneous coordinates by depth only after the near-side check.
 */
#include "camera_projection.h"

#include <algorithm>
#include <cmath>

#include "render_scene.h"

namespace cinema::internal {

bool CameraProjection::PictureCoords(const Vector& world, Float* s, Float* t) const {
  const Vector c = Coords(world);
  // The negated comparison also rejects a NaN depth. On this return s and t stay unwritten, while
  // a point outside the picture still sets them.
  if (!(c.z > kProjectionNear)) return false;
  *s = c.x / c.z;
  *t = c.y / c.z;
  return *s >= 0 && *s <= 1 && *t >= 0 && *t <= 1;
}

bool IsCameraProjectionTag(const BaseTag& tag) {
  return tag.GetType() == kTagTexture &&
         tag.GetDataInstance()->GetInt32(render::kTextureTagProjection) == kTextureProjectionCamera;
}

bool CameraProjectionOf(const BaseTag& tag, const BaseDocument* doc, CameraProjection* out,
                        const BaseObject** camera_out) {
  const BaseContainer& bc = *tag.GetDataInstance();
  const auto* camera = dynamic_cast<const BaseObject*>(bc.GetLink(kTextureTagCamera, doc));
  if (!camera) return false;
  const BaseContainer& c = *camera->GetDataInstance();
  const Float focal = c.GetFloat(render::kCameraFocalLength, 36), aperture = c.GetFloat(render::kCameraAperture, 36);
  // Zero, negative and NaN lens values fail here, as does a ratio that overflows; out is then left
  // untouched.
  if (!(focal > 0) || !(aperture > 0) || !std::isfinite(focal / aperture)) return false;
  CameraProjection pc;
  pc.to_camera = Inverse(camera->GetMg());
  // Focal length 72 with aperture 36 gives 2, so without film offset a point at x / z = 0.25 lands
  // on s = 1, the right edge.
  pc.inv_k = focal / aperture;
  pc.aspect = std::max(bc.GetFloat(kTextureTagAspect, 16.0 / 9.0), 1e-6);
  pc.offset_x = c.GetFloat(render::kCameraFilmOffsetX);
  pc.offset_y = c.GetFloat(render::kCameraFilmOffsetY);
  *out = pc;
  if (camera_out) *camera_out = camera;
  return true;
}

}  // namespace cinema::internal
