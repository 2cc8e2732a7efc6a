/*
 * Finds where a ray crosses an object's polygons by tracing it through an Embree scene built from
 * copied points and triangulated polygons. Init must succeed first; it keeps the current scene
 * while the object looks unchanged and otherwise has Build replace it. Intersect then fills hits_
 * in order of distance, and the getters read that list until the next Init or Intersect empties
 * it. Embree's triangle numbers are turned back into polygon indices through triangle_polygon_.
 */
#include "cinema/ray_collider.h"

#include <embree3/rtcore.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "cinema/object.h"
#include "embree_device.h"
#include "ray_bounds.h"

namespace cinema {

namespace {

// What identifies the polygon data that a structure was built from.
std::size_t Signature(const PolygonObject* op) {
  // Hashes addresses and counts, not contents: points moved within the same array give the same
  // value, so the dirty value has to reveal them.
  std::size_t h = std::hash<const void*>{}(op->GetPointR());
  h = h * 31 + std::hash<const void*>{}(op->GetPolygonR());
  h = h * 31 + std::size_t(op->GetPointCount());
  return h * 31 + std::size_t(op->GetPolygonCount());
}

}  // namespace

GeRayCollider* GeRayCollider::Alloc() { return new (std::nothrow) GeRayCollider(); }

void GeRayCollider::Free(GeRayCollider*& collider) {
  delete collider;
  collider = nullptr;
}

GeRayCollider::~GeRayCollider() {
  if (scene_) rtcReleaseScene(static_cast<RTCScene>(scene_));
}

bool GeRayCollider::Init(const PolygonObject* op, bool force) {
  hits_.clear();
  if (!op) return false;
  const UInt32 dirty = op->GetDirty(kDirtyData);
  // object_ is only compared, never dereferenced, so the remembered object may already be gone;
  // the GUID tells a new object at the same address from the old one.
  if (!force && scene_ && op == object_ && op->GetGUID() == guid_ && dirty == dirty_ && Signature(op) == signature_)
    return true;
  return Build(op);
}

bool GeRayCollider::Build(const PolygonObject* op) {
  // The old scene goes first because it reads vertices_ and indices_ in place, and both are
  // refilled below. With scene_ left null, a failed build makes the next Init try again.
  if (scene_) rtcReleaseScene(static_cast<RTCScene>(scene_));
  scene_ = nullptr;
  object_ = nullptr;
  // The scene keeps its own reference to the device.
  const std::unique_ptr<RTCDeviceTy, void (*)(RTCDevice)> held(internal::AcquireEmbreeDevice(), rtcReleaseDevice);
  RTCDevice device = held.get();
  if (!device) return false;
  const Int32 n = op->GetPointCount();
  const Vector* p = op->GetPointR();
  vertices_.assign(std::size_t(std::max<Int32>(n, 0)) * 4 + 1, 0.0f);  // padding for SSE loads
  for (Int32 i = 0; i < n; ++i) {
    vertices_[std::size_t(i) * 4] = float(p[i].x);
    vertices_[std::size_t(i) * 4 + 1] = float(p[i].y);
    vertices_[std::size_t(i) * 4 + 2] = float(p[i].z);
  }
  indices_.clear();
  triangle_polygon_.clear();
  const CPolygon* polys = op->GetPolygonR();
  auto inside = [n](Int32 k) { return k >= 0 && k < n; };
  for (Int32 i = 0; i < op->GetPolygonCount(); ++i) {
    const CPolygon& q = polys[i];
    if (!inside(q.a) || !inside(q.b) || !inside(q.c) || !inside(q.d)) continue;
    indices_.insert(indices_.end(), {unsigned(q.a), unsigned(q.b), unsigned(q.c)});
    triangle_polygon_.push_back(i);
    // A polygon with d equal to c is a triangle. A quad {0, 1, 2, 3} becomes (0, 1, 2) and (0, 2,
    // 3), and both entries map to the same polygon i.
    if (q.d != q.c) {
      indices_.insert(indices_.end(), {unsigned(q.a), unsigned(q.c), unsigned(q.d)});
      triangle_polygon_.push_back(i);
    }
  }
  RTCScene scene = rtcNewScene(device);
  if (!scene) return false;
  if (!triangle_polygon_.empty()) {
    RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    rtcSetSharedGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, vertices_.data(), 0,
                               4 * sizeof(float), std::size_t(std::max<Int32>(n, 0)));
    rtcSetSharedGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, indices_.data(), 0,
                               3 * sizeof(unsigned), triangle_polygon_.size());
    rtcCommitGeometry(g);
    rtcAttachGeometry(scene, g);
    rtcReleaseGeometry(g);
  }
  rtcCommitScene(scene);
  if (rtcGetDeviceError(device) != RTC_ERROR_NONE) {
    rtcReleaseScene(scene);
    return false;
  }
  scene_ = scene;
  object_ = op;
  guid_ = op->GetGUID();
  dirty_ = op->GetDirty(kDirtyData);
  signature_ = Signature(op);
  ++builds_;
  return true;
}

bool GeRayCollider::Intersect(const Vector& origin, const Vector& direction, Float length, bool nearest_only) {
  hits_.clear();
  // Written as a negation so that a length that is not a number is refused too.
  if (!scene_ || !(length > 0)) return false;
  // A ray Embree would refuse meets nothing.
  if (!internal::TraceablePoint(origin) || !internal::TraceablePoint(direction)) return false;
  // Every crossing: the nearest, then again from just beyond it.
  float tnear = 0.0f;
  // Capped below the largest float, about 3.4e38, so that a huge or infinite length stays finite.
  const float tfar = float(std::min<Float>(length, 3.0e38));
  for (int guard = 0; guard < 4096 && tnear <= tfar; ++guard) {
    RTCIntersectContext ctx;
    rtcInitIntersectContext(&ctx);
    RTCRayHit rh{};
    rh.ray.org_x = float(origin.x);
    rh.ray.org_y = float(origin.y);
    rh.ray.org_z = float(origin.z);
    rh.ray.dir_x = float(direction.x);
    rh.ray.dir_y = float(direction.y);
    rh.ray.dir_z = float(direction.z);
    rh.ray.tnear = tnear;
    rh.ray.tfar = tfar;
    rh.ray.mask = 0xFFFFFFFFu;
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(static_cast<RTCScene>(scene_), &ctx, &rh);
    if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID) break;
    GeRayColResult r;
    r.face_id = triangle_polygon_[rh.hit.primID];
    // Measured in multiples of direction, not scene units: with direction {0, 0, 2}, a surface 4
    // away gives 2.
    r.distance = rh.ray.tfar;
    r.hitpos = origin + direction * r.distance;
    r.backface = rh.hit.Ng_x * direction.x + rh.hit.Ng_y * direction.y + rh.hit.Ng_z * direction.z > 0;
    hits_.push_back(r);
    if (nearest_only) break;
    // Steps past the hit so that the same triangle is not found again: from 3 the next search
    // starts about 3e-6 further on, while below 1 the margin stays near 1e-6.
    tnear = std::nextafter(rh.ray.tfar, 3.0e38f) + 1e-6f * std::max(1.0f, rh.ray.tfar);
  }
  std::stable_sort(hits_.begin(), hits_.end(),
                   [](const GeRayColResult& a, const GeRayColResult& b) { return a.distance < b.distance; });
  return !hits_.empty();
}

bool GeRayCollider::GetIntersection(Int32 i, GeRayColResult* out) const {
  if (!out || i < 0 || i >= Int32(hits_.size())) return false;
  *out = hits_[std::size_t(i)];
  return true;
}

bool GeRayCollider::GetNearestIntersection(GeRayColResult* out) const { return GetIntersection(0, out); }

}  // namespace cinema
