// Ray queries against one polygon object in its own space (Embree 3): the nearest
// intersection and every intersection along a ray, each with its polygon and point.
#pragma once

#include <vector>

#include "cinema/types.h"

namespace cinema {

class PolygonObject;

struct GeRayColResult {
  Int32 face_id = -1;  // index of the polygon
  Vector hitpos;       // object space
  Float distance = 0;  // from the ray's origin, object space
  bool backface = false;
};

class CINEMA_API GeRayCollider {
 public:
  // Null when allocation fails.
  static GeRayCollider* Alloc();
  static void Free(GeRayCollider*& collider);
  ~GeRayCollider();
  GeRayCollider(const GeRayCollider&) = delete;
  GeRayCollider& operator=(const GeRayCollider&) = delete;

  // Takes the object's polygons; the acceleration structure is rebuilt only when the object,
  // its points or polygons changed since the last call, or when force is set. Polygons with
  // indices outside the points are left out. False without an object.
  bool Init(const PolygonObject* op, bool force = false);
  // Casts from origin along direction (normalised by the caller) up to length; true when
  // anything is hit. The intersections (only the nearest with nearest_only) are then sorted
  // by distance.
  bool Intersect(const Vector& origin, const Vector& direction, Float length, bool nearest_only = false);
  Int32 GetIntersectionCount() const { return Int32(hits_.size()); }
  bool GetIntersection(Int32 i, GeRayColResult* out) const;
  bool GetNearestIntersection(GeRayColResult* out) const;
  // How many times the structure was built (tests).
  Int32 GetBuildCount() const { return builds_; }

 private:
  GeRayCollider() = default;
  bool Build(const PolygonObject* op);
  void* scene_ = nullptr;  // RTCScene
  std::vector<float> vertices_;
  std::vector<unsigned> indices_;
  std::vector<Int32> triangle_polygon_;
  UInt64 guid_ = 0;
  const PolygonObject* object_ = nullptr;
  UInt32 dirty_ = 0;
  std::size_t signature_ = 0;
  std::vector<GeRayColResult> hits_;
  Int32 builds_ = 0;
};

}  // namespace cinema
