/*
 * Checks the canvas by what the strokes leave in the pixels: exact bytes for a small rectangle,
 * summed coverage against the geometric area for the other shapes, and an unchanged picture for
 * input that must draw nothing.
 */
#include "mire/card_canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace common_drave::mire {
namespace {

// The summed coverage of white strokes on black: the stroke's area in pixels.
double Ink(const CardCanvas& c) {
  // Reading one channel is enough, as white over black sets red, green and blue alike.
  double sum = 0;
  for (std::size_t i = 0; i < c.rgba.size(); i += 4) sum += c.rgba[i] / 255.0;
  return sum;
}

constexpr CanvasColour kBlack{0, 0, 0}, kWhite{1, 1, 1};

TEST(CardCanvasTest, RectanglesCoverTheShareOfEachPixel) {
  CardCanvas c(4, 1, kBlack);
  c.FillRect(1.5, 0, 3, 1, kWhite);
  EXPECT_EQ(c.rgba[0], 0);
  // Half of pixel 1 is covered, and 127.5 rounds up to 128.
  EXPECT_EQ(c.rgba[4], 128);
  EXPECT_EQ(c.rgba[8], 255);
  EXPECT_EQ(c.rgba[12], 0);
  EXPECT_EQ(c.rgba[7], 255);  // alpha stays opaque
}

TEST(CardCanvasTest, StrokesCoverTheirArea) {
  const double pi = std::numbers::pi;
  struct Case {
    const char* what;
    double area;
    void (*draw)(CardCanvas&);
  };
  // Line areas are length times width; the first runs 120 across and 90 down, so its length is
  // 150. A ring's area is exactly 2 pi r w while the hole is open.
  const Case cases[] = {
      {"slanted line", 150.0 * 3, [](CardCanvas& c) { c.Line(20, 30, 140, 120, 3, kWhite); }},
      {"steep line", std::hypot(10.0, 150.0) * 2, [](CardCanvas& c) { c.Line(80, 10, 90, 160, 2, kWhite); }},
      {"ring", 2 * pi * 60 * 2, [](CardCanvas& c) { c.Ring(100, 90, 60, 2, kWhite); }},
      {"thin ring", 2 * pi * 30 * 1, [](CardCanvas& c) { c.Ring(100, 90, 30, 1, kWhite); }},
      {"triangle", 0.5 * 100 * 60, [](CardCanvas& c) { c.Triangle({20, 20, 120, 20, 70, 80}, kWhite); }},
      {"reversed triangle", 0.5 * 100 * 60, [](CardCanvas& c) { c.Triangle({20, 20, 70, 80, 120, 20}, kWhite); }},
  };
  for (const Case& k : cases) {
    // A fresh canvas for each case, large enough that no shape is clipped and loses area.
    CardCanvas c(200, 180, kBlack);
    k.draw(c);
    // The 3% allows for distance-based coverage and rounding to bytes; for the first line that is
    // 13.5 pixels.
    EXPECT_NEAR(Ink(c), k.area, k.area * 0.03) << k.what;
  }
}

TEST(CardCanvasTest, StrokesOutsideTheCanvasOrWithoutGeometryChangeNothing) {
  const double nan = std::nan("");
  CardCanvas c(32, 16, kBlack);
  c.FillRect(-50, -50, -1, 100, kWhite);
  c.FillRect(nan, 0, 5, 5, kWhite);
  c.Line(-100, -100, -10, -50, 4, kWhite);
  c.Line(0, 0, nan, 10, 4, kWhite);
  c.Line(5, 5, 5, 5, 4, kWhite);
  c.Ring(-500, -500, 100, 2, kWhite);
  // Finite, so it passes the first check, but its square overflows to infinity; the clipped index
  // ranges must then come out empty.
  c.Ring(10, 10, 1e300, 2, kWhite);
  // Three points on one line enclose no area.
  c.Triangle({0, 0, 10, 0, 20, 0}, kWhite);
  c.Triangle({std::numeric_limits<double>::infinity(), 0, 10, 5, 3, 9}, kWhite);
  EXPECT_EQ(Ink(c), 0.0);
}

}  // namespace
}  // namespace common_drave::mire
