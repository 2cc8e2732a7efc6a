#pragma once

// Anti-aliased colour strokes on an RGBA picture: axis-aligned rectangles,
// thick segments, rings and triangles. Pixel (i, j) covers [i, i + 1] x
// [j, j + 1]; a stroke blends its colour by the share of the pixel it
// covers (approximated by the distance to its edge for slanted edges) and
// writes only inside the picture. Non-finite geometry draws nothing.

#include <array>
#include <cstdint>
#include <vector>

namespace common_drave::mire {

using CanvasColour = std::array<double, 3>;  // RGB 0..1

struct CardCanvas {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;  // width x height x 4, row-major from the top

  // A canvas of the colour (opaque); empty for a non-positive size.
  CardCanvas(int32_t width, int32_t height, const CanvasColour& colour);

  // The rectangle [x0, x1] x [y0, y1].
  void FillRect(double x0, double y0, double x1, double y1, const CanvasColour& colour, double alpha = 1.0);
  // A segment of width w with flat ends.
  void Line(double x0, double y0, double x1, double y1, double w, const CanvasColour& colour);
  // A ring of width w centred on radius r.
  void Ring(double cx, double cy, double r, double w, const CanvasColour& colour);
  // The filled triangle.
  void Triangle(const std::array<double, 6>& xy, const CanvasColour& colour);
  // Blends the colour into pixel (i, j) by coverage a in [0, 1].
  void Blend(int32_t i, int32_t j, const CanvasColour& colour, double a);
};

}  // namespace common_drave::mire
