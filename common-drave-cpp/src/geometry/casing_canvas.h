#pragma once

// Anti-aliased strokes on the greyscale casing picture: pixel strokes on a
// clipped canvas, and face strokes in centimetres of one atlas face. Every
// stroke writes only inside the picture and the clip rectangle, and only
// where it darkens the pixel.

#include <cstdint>

#include "geometry/casing_atlas.h"
#include "geometry/image_buffer.h"

namespace common_drave {

struct CasingCanvas {
  ByteImage image;  // white (255) where nothing is drawn
  // Clip rectangle [cx0, cx1) x [cy0, cy1), pixels.
  int32_t cx0 = 0;
  int32_t cx1 = 0;
  int32_t cy0 = 0;
  int32_t cy1 = 0;
};

// Pixel strokes; a pixel (i, j) is sampled at (i + 0.5, j + 0.5). Strokes
// with non-finite geometry draw nothing.
// A ring of thickness t lying inside radius r; nothing when r - t/2 <= 0.
void CanvasRing(CasingCanvas& canvas, double cx, double cy, double r, double t);
// The outline of thickness t of a rectangle with corner radius `radius`,
// lying inside the rectangle.
void CanvasRoundedRect(CasingCanvas& canvas, double x0, double y0, double x1, double y1,
                       double radius, double t);
// A segment of width t with round ends.
void CanvasLine(CasingCanvas& canvas, double x0, double y0, double x1, double y1, double t);

// The whole picture being painted with its atlas and scales.
struct CasingPicture {
  CasingCanvas canvas;
  CasingAtlas atlas;
  double sx = 0.0;  // pixels per centimetre, horizontally and vertically
  double sy = 0.0;
  double s = 0.0;   // min(sx, sy)
  double line_scale = 1.0;
};

// Paints one atlas face: a face point (X, Y) in centimetres from the face's
// top left lies at pixel ((ox + X) s, (oy + Y) s).
struct CasingFacePainter {
  // Sets the canvas clip to the face's pixels.
  CasingFacePainter(CasingPicture& picture, int32_t face);

  CasingCanvas& canvas;
  double s = 0.0;
  double ox = 0.0;
  double oy = 0.0;
  double face_width = 0.0;   // centimetres
  double face_height = 0.0;
  double line_scale = 1.0;

  double PixelX(double x) const { return (ox + x) * s; }
  double PixelY(double y) const { return (oy + y) * s; }
};

// Face strokes: coordinates in face centimetres, thicknesses in pixels times
// the line scale.
void FaceRoundedRect(CasingFacePainter& p, double x0, double y0, double x1, double y1, double thickness,
                     double radius);
void FaceLine(CasingFacePainter& p, double x0, double y0, double x1, double y1, double width);
// A ring of radius r with a cross through its centre.
void FaceScrewMark(CasingFacePainter& p, double cx, double cy, double r);
// The face's outer edge and an inner rounded border; returns the inset.
double PaintFaceBorder(CasingFacePainter& p);
// Rows and columns of rounded slots filling the rectangle; false when the
// rectangle is too small for one.
bool PaintVentGrille(CasingFacePainter& p, double x0, double y0, double x1, double y1);

}  // namespace common_drave
