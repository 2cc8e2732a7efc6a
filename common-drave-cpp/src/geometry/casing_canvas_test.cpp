/*
 * Checks the canvas strokes and face painter against slow references, hand-computed pixel values
 * and clip limits. Random tests draw on white canvases and either compare every pixel with a
 * brute-force rendering or look for ink outside the clip. The painter tests first build a scaled
 * picture through PictureOf, then construct a CasingFacePainter, which opens the clip that strokes
 * need.
 */
#include "geometry/casing_canvas.h"

#include <algorithm>
#include <cmath>
#include <random>

#include <gtest/gtest.h>

namespace common_drave {
namespace {

CasingCanvas WhiteCanvas(int32_t w, int32_t h) {
  CasingCanvas c;
  c.image = {w, h, std::vector<uint8_t>(static_cast<std::size_t>(w) * h, 255)};
  // A default CasingCanvas has an empty clip, so without these two lines nothing would be drawn.
  c.cx1 = w;
  c.cy1 = h;
  return c;
}

int DarkPixels(const CasingCanvas& c) {
  return static_cast<int>(std::count_if(c.image.pixels.begin(), c.image.pixels.end(), [](uint8_t v) { return v < 255; }));
}

// The rounded-rectangle coverage evaluated at every pixel of the grown box.
void BruteForceRoundedRect(CasingCanvas& c, double x0, double y0, double x1, double y1, double radius, double t) {
  // The comparison with CanvasRoundedRect is exact, so this formula must change together with the
  // one there. It has no row shortcut and ignores the clip, which WhiteCanvas opens fully.
  const double g = t / 2.0, hx = (x1 - x0) / 2.0 - g, hy = (y1 - y0) / 2.0 - g;
  if (hx <= 0.0 || hy <= 0.0) return;
  const double m = radius - g < 0.0 ? 0.0 : std::min({hx, hy, radius - g});
  for (int j = 0; j < c.image.height; ++j) {
    for (int i = 0; i < c.image.width; ++i) {
      const double dx = std::abs(i + 0.5 - (x0 + x1) / 2.0) - (hx - m);
      const double dy = std::abs(j + 0.5 - (y0 + y1) / 2.0) - (hy - m);
      const double d = std::hypot(std::max(dx, 0.0), std::max(dy, 0.0)) + std::min(std::max(dx, dy), 0.0) - m;
      const double q = g + 0.5 - std::abs(d);
      if (q <= 0.0) continue;
      const auto v = static_cast<uint8_t>(std::lround((1.0 - std::min(1.0, q)) * 255.0));
      uint8_t& p = c.image.pixels[static_cast<std::size_t>(j) * c.image.width + i];
      p = std::min(p, v);
    }
  }
}

TEST(CanvasRoundedRect, VisitingOnlyTheOutlineMatchesEveryPixelEvaluated) {
  std::mt19937 rng(23);
  // Coordinates run past both sides of the 80 pixel canvas, so outlines cut by its edges are
  // covered as well.
  std::uniform_real_distribution<double> coord(-5.0, 85.0), unit(0.0, 1.0);
  for (int round = 0; round < 300; ++round) {
    double x0 = coord(rng), x1 = coord(rng), y0 = coord(rng), y1 = coord(rng);
    // CanvasRoundedRect draws nothing for swapped corners; sorting them keeps the rounds from
    // being empty for that reason.
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    // Radii up to 20 with thicknesses from 0.5 to 6.5 reach both ends of the corner clamp: radius
    // below t / 2 and radius above the half extents.
    const double radius = unit(rng) * 20.0, t = 0.5 + unit(rng) * 6.0;
    CasingCanvas fast = WhiteCanvas(80, 80), slow = WhiteCanvas(80, 80);
    CanvasRoundedRect(fast, x0, y0, x1, y1, radius, t);
    BruteForceRoundedRect(slow, x0, y0, x1, y1, radius, t);
    ASSERT_EQ(fast.image.pixels, slow.image.pixels) << x0 << " " << y0 << " " << x1 << " " << y1 << " r " << radius << " t " << t;
  }
}

TEST(CanvasStrokes, NothingOutsideTheClipOrThePicture) {
  std::mt19937 rng(29);
  std::uniform_real_distribution<double> coord(-30.0, 130.0), unit(0.0, 1.0);
  for (int round = 0; round < 200; ++round) {
    CasingCanvas c = WhiteCanvas(100, 70);
    c.cx0 = static_cast<int32_t>(rng() % 60) - 10;
    // The left edge lies in -10 to 49 and the width in 0 to 79, so the clip can reach column 128,
    // past the 100 pixel picture.
    c.cx1 = c.cx0 + static_cast<int32_t>(rng() % 80);
    c.cy0 = static_cast<int32_t>(rng() % 50) - 10;
    c.cy1 = c.cy0 + static_cast<int32_t>(rng() % 60);
    CanvasRing(c, coord(rng), coord(rng), unit(rng) * 60.0, unit(rng) * 8.0);
    // Corners are not sorted here, so rounds with x1 < x0 or y1 < y0 add no rectangle.
    CanvasRoundedRect(c, coord(rng), coord(rng), coord(rng), coord(rng), unit(rng) * 10.0, unit(rng) * 8.0);
    CanvasLine(c, coord(rng), coord(rng), coord(rng), coord(rng), unit(rng) * 8.0);
    for (int j = 0; j < 70; ++j) {
      for (int i = 0; i < 100; ++i) {
        if (i < c.cx0 || i >= c.cx1 || j < c.cy0 || j >= c.cy1) {
          ASSERT_EQ(c.image.pixels[j * 100 + i], 255) << i << "," << j;
        }
      }
    }
  }
}

TEST(CanvasStrokes, DegenerateAndNonFiniteStrokesDrawNothing) {
  CasingCanvas c = WhiteCanvas(40, 40);
  CanvasRing(c, 20, 20, 2.0, 4.0);  // r - t/2 = 0
  CanvasRoundedRect(c, 10, 10, 12, 30, 0.0, 2.0);  // no width left inside the outline
  CanvasRing(c, NAN, 20, 5, 1);
  CanvasRoundedRect(c, 0, 0, INFINITY, 10, 0, 1);
  CanvasLine(c, 0, 0, 10, NAN, 1);
  CanvasLine(c, -1e300, -1e300, 1e300, 1e300, 1);  // huge but finite: clipped, no overflow
  // Only the huge line could leave ink. A diagonal of width 1 touches at most three pixels per
  // row: distance 0 on the diagonal and 0.707 beside it, with coverage 0.29; the next is 1.41 away
  // and gets none.
  EXPECT_LE(DarkPixels(c), 40 * 3);
  CasingCanvas empty = WhiteCanvas(40, 40);
  empty.cx1 = empty.cx0;  // empty clip
  CanvasRing(empty, 20, 20, 10, 2);
  EXPECT_EQ(DarkPixels(empty), 0);
}

TEST(CanvasStrokes, TheDarkerValueWins) {
  CasingCanvas c = WhiteCanvas(30, 30);
  CanvasLine(c, 5, 15, 25, 15, 3.0);
  const uint8_t centre = c.image.pixels[15 * 30 + 15];
  // Row 15 has its centre at 15.5, so coverage is 1.5 + 0.5 - 0.5 = 1.5, capped at 1, which is
  // black.
  EXPECT_EQ(centre, 0);
  CanvasLine(c, 15, 5, 15, 25, 0.2);  // a faint stroke across
  // The faint stroke alone has coverage 0.1 here, a value near 230, which must not lighten the
  // black pixel.
  EXPECT_EQ(c.image.pixels[15 * 30 + 15], 0);
  // A line of width 3 on y = 15: pixel centres 0.5 away are solid, 1.5 away half covered.
  CasingCanvas band = WhiteCanvas(30, 30);
  CanvasLine(band, 0, 15, 30, 15, 3.0);
  // Row 13 is 1.5 from the line: coverage 0.5, and 127.5 rounds to 128. Row 12 is 2.5 away,
  // coverage -0.5, and stays white.
  const uint8_t want[] = {255, 128, 0, 0, 128, 255};  // rows 12 to 17
  for (int row = 12; row < 18; ++row) EXPECT_EQ(band.image.pixels[row * 30 + 10], want[row - 12]) << row;
}

// Scales the picture as RenderCasingTexture does, but leaves line_scale at 1 and the clip empty
// until a painter is built.
CasingPicture PictureOf(CasingSize size, int32_t long_side) {
  CasingPicture picture;
  picture.atlas = CasingAtlasLayout(size);
  const double k = std::min(long_side / std::max(picture.atlas.width, picture.atlas.height), 40.0);
  const auto w = static_cast<int32_t>(std::round(picture.atlas.width * k));
  const auto h = static_cast<int32_t>(std::round(picture.atlas.height * k));
  picture.canvas.image = {w, h, std::vector<uint8_t>(static_cast<std::size_t>(w) * h, 255)};
  // Rounding w and h separately makes the two scales differ slightly: 1014 / 196 is about 5.1735,
  // 1024 / 198 about 5.1717.
  picture.sx = w / picture.atlas.width;
  picture.sy = h / picture.atlas.height;
  picture.s = std::min(picture.sx, picture.sy);
  return picture;
}

TEST(CasingFacePainter, ClipsToItsFaceAndMapsFaceCentimetres) {
  CasingPicture picture = PictureOf({0.8, 0.4, 1.1}, 1024);
  CasingFacePainter side(picture, kCasingRight);
  const double sx = picture.sx, sy = picture.sy;
  EXPECT_EQ(picture.canvas.cx0, static_cast<int32_t>(std::floor(sx * 84)));
  EXPECT_EQ(picture.canvas.cx1, static_cast<int32_t>(std::ceil(sx * 194)));
  EXPECT_EQ(picture.canvas.cy0, static_cast<int32_t>(std::floor(sy * 2)));
  EXPECT_EQ(picture.canvas.cy1, static_cast<int32_t>(std::ceil(sy * 42)));
  EXPECT_DOUBLE_EQ(side.face_width, 110.0);
  EXPECT_DOUBLE_EQ(side.face_height, 40.0);
  EXPECT_NEAR(side.PixelX(0.0), sx * 84, 1e-9);
  // The face's origin is placed with sy, but the 40 cm inside the face are measured with the
  // smaller s.
  EXPECT_NEAR(side.PixelY(40.0), sy * 2 + 40 * picture.s, 1e-9);
}

TEST(PaintVentGrille, TooSmallDrawsNothingLargeEnoughDraws) {
  CasingPicture picture = PictureOf({0.8, 0.4, 1.1}, 1024);  // about 5.2 pixels per centimetre
  CasingFacePainter front(picture, kCasingFront);
  const double e = std::max(1.0, 5.0 / (0.9 * front.s));
  EXPECT_FALSE(PaintVentGrille(front, 10, 10, 10 + 2.9 * e, 30));  // 3e > width
  EXPECT_FALSE(PaintVentGrille(front, 10, 10, 40, 10 + 1.7 * e));  // 1.8e > height
  // Must come before the successful call below, since it shows that both refused grilles left the
  // canvas untouched.
  EXPECT_EQ(DarkPixels(picture.canvas), 0);
  // With e about 1.074, the 30 by 20 cm rectangle holds 21 rows of 6 slots.
  EXPECT_TRUE(PaintVentGrille(front, 10, 10, 40, 30));
  EXPECT_GT(DarkPixels(picture.canvas), 0);
  EXPECT_DOUBLE_EQ(PaintFaceBorder(front), std::clamp(0.035 * 40, 0.5, 2.0));
}

}  // namespace
}  // namespace common_drave
