// The projection of a view: the camera, the frame in pixels and the conversions between
// world, camera and screen space.
#pragma once

#include "cinema/types.h"

namespace cinema {

// Projections of a view. Every projection but kProjectionPerspective is parallel.
enum : Int32 {
  kProjectionPerspective = 0,
  kProjectionParallel = 1,
};

// Camera space: X right, Y up, Z the viewing direction (the camera's axes v1, v2, v3).
// Screen space: pixels of the frame, x right, y down, (0, 0) the centre of the top-left
// pixel; z is the camera-space depth.
struct CINEMA_API ViewProjection {
  Matrix camera;             // the camera's global matrix
  Int32 width = 640;         // frame: left 0, top 0, right width - 1, bottom height - 1
  Int32 height = 480;
  Int32 projection = kProjectionPerspective;
  Float focal_length = 36;   // perspective: focal length and horizontal film width (mm)
  Float aperture = 36;
  // Perspective: the film's shift, in fractions of width and height; a positive x looks to
  // the right and a positive y up (the scene in the picture moves the other way), as a shifted
  // lens does and as the renderer reads the camera.
  Float film_offset_x = 0;
  Float film_offset_y = 0;
  Float parallel_scale = 1;  // parallel: world units per pixel

  Float CentreX() const { return (width - 1) * 0.5 - film_offset_x * width; }
  Float CentreY() const { return (height - 1) * 0.5 + film_offset_y * height; }
  // Perspective: pixels per camera-space unit at depth 1.
  Float PixelsPerUnit() const { return focal_length / aperture * width; }
  bool IsParallel() const { return projection != kProjectionPerspective; }

  Vector WC(const Vector& world) const;   // world to camera
  Vector CW(const Vector& camera) const;  // camera to world
  // World to screen; z is the depth. A perspective point at depth 0 projects as one at
  // a tiny positive depth.
  Vector WS(const Vector& world) const;
  // Screen (x, y) at depth z to world.
  Vector SW(const Vector& screen) const;
  // World length of one pixel at the depth.
  Float WorldPixelSize(Float z) const;
};

// A camera matrix at eye looking at target, with world Y up (world Z when the view is
// vertical).
CINEMA_API Matrix LookAtMatrix(const Vector& eye, const Vector& target);

}  // namespace cinema
