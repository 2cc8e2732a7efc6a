/*
 * Computes where the projector's four display icons sit on screen, plus the circle behind the
 * banking icon. LayoutHudHandles asks the generator for each handle, tries a placement that
 * applies only when the view looks through the object's own camera, and otherwise projects the
 * handle's position into the view. Once every icon has a place, the set is spread apart together.
 * Callers supply the projection frame, which ProjectorHudProjectionFrame fills from the
 * generator's build memory and aim.
 */
#include "projector/viewport/hud_handles.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "cinema/document.h"
#include "cinema/handle.h"
#include "optics/display_colours.h"
#include "optics/lens/throw_rules.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/projector_prefs.h"
#include "projector/viewport/hud_drawing.h"

namespace talvo {

using namespace cinema;

namespace {

constexpr double kHalfPi = 1.5707963267948966;

// The camera the object's build made, when it is the view's scene camera.
const BaseObject* OwnCameraOfView(const BaseObject* op, const BaseDraw* bd) {
  if (!op || !bd) return nullptr;
  // Only direct children of the cache root are searched, and the first camera with the matching
  // name settles the answer.
  const BaseObject* scene_camera = bd->GetSceneCamera(op->GetDocument());
  if (!scene_camera) return nullptr;
  const BaseObject* cache = op->GetCache();
  for (const BaseObject* c = cache ? cache->GetDown() : nullptr; c; c = c->GetNext())
    if (c->GetType() == kObjectCamera && c->GetName() == String("ProjectorCamera"))
      return c == scene_camera ? c : nullptr;
  return nullptr;
}

bool Normalise(Vector& v) {
  const double n2 = Dot(v, v);
  // The limit is on the squared length, so vectors shorter than 1e-6 are refused and left
  // unchanged.
  if (n2 < 1e-12) return false;
  v = v * (1.0 / std::sqrt(n2));
  return true;
}

double CameraValue(const BaseObject* camera, Int32 id) {
  const BaseContainer* bc = camera->GetDataInstance();
  // The floor keeps the focal length usable as a divisor.
  return std::max(bc ? bc->GetFloat(id, 36) : 36, 0.001);
}

}  // namespace

HudProjectionFrame ProjectorHudProjectionFrame(const ProjectorGenerator& generator) {
  HudProjectionFrame frame;
  frame.projection = generator.BuildMemory().aim_frame;
  frame.projection.off = -generator.Aim().lens_offset;
  frame.apex_known = generator.Aim().has_follow;
  frame.apex_world = generator.Aim().follow;
  return frame;
}

bool BankingCircle(const ProjectorGenerator* generator, const BaseObject* op, const BaseContainer* bc,
                   const HudProjectionFrame& frame, BankingGeometry* out) {
  if (!op || !bc || !out) return false;
  const Matrix& m = frame.projection;
  // The axes as directions: taken as points, the lens offset would tilt them.
  Vector u = m.v1, v = m.v2, w = m.v3;
  if (!Normalise(u) || !Normalise(v)) return false;
  // The result is ignored because the circle lies in the plane of u and v; a vanishing third axis
  // does not reject it.
  Normalise(w);
  const double width = std::max(bc->GetFloat(kProjImageWidth), 0.001);
  BankingGeometry g;
  g.u = u, g.v = v, g.w = w;
  if (generator && generator->Aim().has_target) {
    // The aim target is in world space, while the circle is kept in the object's local space.
    g.centre = Inverse(op->GetMg()) * generator->Aim().target;
  } else {
    const double d = common_drave::NominalThrowDistance(width, std::max(bc->GetFloat(kProjThrowRatio), 0.001), 100);
    // Here the full matrix is wanted, offset included: with unit axes and the lens at z = 55, the
    // centre lands at z = 55 - d.
    g.centre = m * Vector(0, 0, -d) - frame.apex_offset;
  }
  const double aspect = HudImageAspect(generator, bc);
  // Half of the smaller half side, at least 1. Width 400 at 1920 x 1080 has half sides 200 and
  // 112.5, giving 56.25.
  g.radius = std::max(1.0, 0.5 * std::min(width * aspect / 2, width / 2));
  *out = g;
  return true;
}

bool CameraViewHandlePosition(const BaseObject* op, const BaseDraw* bd, int32_t handle, Vector* out) {
  if ((handle != kHandleTarget && handle != kHandleWidth) || !out || !OwnCameraOfView(op, bd)) return false;
  Int32 l = 0, t = 0, r = 0, b = 0;
  bd->GetFrame(&l, &t, &r, &b);
  *out = Vector((l + r) / 2.0, (t + b) / 2.0 - (handle == kHandleWidth ? kCameraViewWidthIconRise : 0), 0);
  return true;
}

bool BankingIconThroughCamera(ProjectorGenerator* generator, BaseObject* op, BaseDraw* bd, const BaseContainer* bc,
                              const HudProjectionFrame& frame, int32_t handle, Vector* point, double* angle) {
  const BaseObject* camera = OwnCameraOfView(op, bd);
  if (!camera || !generator || !bc || !point || !angle) return false;
  HandleInfo info;
  generator->GetHandle(op, handle, info);
  const Matrix mg = op->GetMg();
  // A known apex replaces the camera's position, and only then may the aim target replace the
  // handle's own centre.
  const Vector eye = frame.apex_known ? frame.apex_world : camera->GetMg().off;
  const Vector target = frame.apex_known && generator->Aim().has_target ? generator->Aim().target : mg * info.center;
  const double dist = Length(target - eye);
  if (dist < 0.001) return false;
  const Vector f = (target - eye) * (1.0 / dist);
  Vector right = Cross(Vector(0, 1, 0), f);
  // Looking straight up or down makes the cross product vanish, so the world x axis stands in.
  if (Dot(right, right) < 1e-9)
    right = Vector(1, 0, 0);
  else
    right = right * (1.0 / Length(right));
  Vector up = Cross(f, right);
  Normalise(up);
  Int32 l = 0, t = 0, r = 0, b = 0;
  bd->GetFrame(&l, &t, &r, &b);
  // World units per pixel at the target's distance. With aperture and focal length both 36,
  // distance 800 and a frame 800 pixels wide, k is 1; focal length 72 halves it, doubling offsets
  // on screen.
  const double k = CameraValue(camera, kCameraAperture) * dist / CameraValue(camera, kCameraFocalLength) /
                   std::max(1.0, double(r - l));
  if (k < 1e-9) return false;
  const Vector d = mg * info.position - target;
  *point = Vector(Dot(d, right) / k + (l + r) / 2.0, (t + b) / 2.0 - Dot(d, up) / k, 0);
  *angle = 0;
  BankingGeometry g;
  if (BankingCircle(generator, op, bc, frame, &g)) {
    // The angle comes from a unit step off the handle in the circle's plane. At rotation 0 the
    // step is along -u, which points right on screen for unit axes seen along negative z, so the
    // angle is 0.
    const double a = ProjectorRotation(*bc) + kHalfPi;
    const Vector q_local = info.position + g.v * std::cos(a) - g.u * std::sin(a);
    // Subtracting two transformed points cancels the object's translation and leaves a pure
    // direction.
    const Vector q = mg * q_local - mg * info.position;
    *angle = std::atan2(-Dot(q, up) / k, Dot(q, right) / k);
  }
  return true;
}

HudHandleLayout LayoutHudHandles(ProjectorGenerator* generator, BaseObject* op, BaseDraw* bd, const BaseContainer* bc,
                                 bool camera_view, const HudProjectionFrame& frame) {
  HudHandleLayout layout;
  if (!generator || !op || !bd || !bc) return layout;
  const Matrix mg = op->GetMg();
  std::array<common_drave::ScreenMarker, kHudHandleCount> markers{};
  for (int32_t i = 0; i < kHudHandleCount; ++i) {
    const int32_t handle = kHudHandles[i];
    // Skipped handles keep their slot, so indices still match kHudHandles.
    if (camera_view && handle == kHandleMidpoint) continue;
    HandleInfo info;
    generator->GetHandle(op, handle, info);
    if (info.type == kHandleConstraintInvalid) continue;
    Vector p;
    double angle = 0;
    const bool placed = handle == kHudHandleBanking
                            ? BankingIconThroughCamera(generator, op, bd, bc, frame, handle, &p, &angle)
                            : CameraViewHandlePosition(op, bd, handle, &p);
    if (!placed) p = bd->WS(mg * info.position);
    layout.present[i] = true;
    layout.position[i] = Vector(p.x, p.y, 0);
    // The spreading step works with y negated; the sign is turned back when its results are read.
    markers[size_t(i)] = {true, p.x, -p.y};
  }
  const std::array<common_drave::ScreenMarker, kHudHandleCount> spread =
      common_drave::SpreadHandleMarkers(markers, GetProjectorPref1010());
  for (int32_t i = 0; i < kHudHandleCount; ++i) {
    if (!layout.present[i]) continue;
    const Vector moved_to(spread[size_t(i)].x, -spread[size_t(i)].y, 0);
    // Must be measured before the position is overwritten on the next line.
    layout.moved[i] = Length(moved_to - layout.position[i]) > 0.5;
    layout.position[i] = moved_to;
  }
  return layout;
}

}  // namespace talvo
