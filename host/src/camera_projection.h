// Camera projection of texture tags: the tag's camera lays its material's picture over what it
// sees. World points map to picture coordinates through the camera's lens, film offsets and the
// tag's aspect; what lies behind the camera or outside its picture is not covered.
#pragma once

#include "cinema/document.h"

namespace cinema::internal {

// Texture tag: camera projection (1004 = 8) through the camera linked by 1017, at aspect 1018.
inline constexpr Int32 kTextureProjectionCamera = 8;
inline constexpr Int32 kTextureTagCamera = 1017;
inline constexpr Int32 kTextureTagAspect = 1018;

// The near side: points closer than this along the view axis are not projected onto.
inline constexpr Float kProjectionNear = 1e-6;

struct CameraProjection {
  Matrix to_camera;  // world to the camera's axes (Z the view direction)
  Float inv_k = 0;   // 1 / (aperture / focal length): picture widths per unit of tangent
  Float aspect = 1;  // picture width over height
  Float offset_x = 0, offset_y = 0;  // film offsets in picture widths and heights
  // Homogeneous picture coordinates (s q, t q, q) of the world point, q its depth along the
  // view axis; s right and t down over [0, 1] across the picture.
  Vector Coords(const Vector& world) const {
    const Vector l = to_camera * world;
    return {l.x * inv_k + (0.5 - offset_x) * l.z, (0.5 + offset_y) * l.z - l.y * aspect * inv_k, l.z};
  }
  // The picture coordinates (s, t) of the world point; false when it lies behind the camera's
  // near side or outside its picture.
  bool PictureCoords(const Vector& world, Float* s, Float* t) const;
};

bool IsCameraProjectionTag(const BaseTag& tag);

// The projection of a camera-projection texture tag, with its camera; false when the tag's
// camera is missing or has no usable lens.
bool CameraProjectionOf(const BaseTag& tag, const BaseDocument* doc, CameraProjection* out,
                        const BaseObject** camera = nullptr);

}  // namespace cinema::internal
