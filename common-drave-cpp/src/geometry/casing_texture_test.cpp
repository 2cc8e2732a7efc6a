/*
 * Checks RenderCasingTexture from the outside, through picture sizes and pixels. FaceBox rebuilds
 * each face's pixel rectangle from the atlas, and DifferenceBox locates what changes when one
 * argument changes, so a test can tie an input to a single face. Several tests hard-code the
 * default body's layout, an atlas of 196 by 198 cm with the front at (2, 2) and the top at (2,
 * 86), and must follow any change to those sizes. The last test also writes PNG files to look at.
 */
#include "geometry/casing_texture.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/picture_test_support.h"

namespace common_drave {
namespace {

BodyPreset DefaultBody() { return BodyPreset{}; }

struct PixelBox {
  int32_t x0, x1, y0, y1;  // [x0, x1) x [y0, y1)
  bool Contains(int32_t x, int32_t y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// The pixels of a face rectangle, as the painter clips them.
PixelBox FaceBox(const ByteImage& image, const BodyPreset& body, int32_t face) {
  const CasingAtlas atlas = CasingAtlasLayout({body.width, body.height, body.depth});
  const double sx = image.width / atlas.width, sy = image.height / atlas.height;
  const CasingRect& r = atlas.faces[face];
  // Must round outwards just as the CasingFacePainter constructor does, or a partly covered edge
  // pixel would count as margin.
  return {static_cast<int32_t>(std::floor(sx * r.x)), static_cast<int32_t>(std::ceil(sx * (r.x + r.width))),
          static_cast<int32_t>(std::floor(sy * r.y)), static_cast<int32_t>(std::ceil(sy * (r.y + r.height)))};
}

// Pixels where two pictures of the same size differ, as a bounding box.
PixelBox DifferenceBox(const ByteImage& a, const ByteImage& b) {
  // Starts inverted: equal pictures leave x1 = -1 below x0 = width, which the callers' ASSERT_GT
  // on x1 and x0 catches.
  PixelBox box{a.width, -1, a.height, -1};
  for (int32_t y = 0; y < a.height; ++y) {
    for (int32_t x = 0; x < a.width; ++x) {
      const std::size_t k = static_cast<std::size_t>(y) * a.width + x;
      if (a.pixels[k] != b.pixels[k]) {
        box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x + 1);
        box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y + 1);
      }
    }
  }
  return box;
}

TEST(RenderCasingTexture, SizesOfThePicture) {
  struct Case {
    BodyPreset body;
    int32_t long_side;
    int32_t width, height;
  };
  BodyPreset small;
  // A 10 by 5 by 10 cm body has an atlas of 26 by 28 cm, and 40 pixels per centimetre gives 1040
  // by 1120.
  small.width = 0.1, small.height = 0.05, small.depth = 0.1;
  BodyPreset flat = DefaultBody();
  flat.height = 0.0;
  BodyPreset nan_depth = DefaultBody();
  // NaN must be turned away with the size check, before any scale is computed from it.
  nan_depth.depth = NAN;
  const Case cases[] = {
      {DefaultBody(), 2048, 2027, 2048},  // about 10.34 pixels per centimetre
      {small, 2048, 1040, 1120},          // capped at 40 pixels per centimetre
      {DefaultBody(), 16, 16, 16},
      {DefaultBody(), 15, 0, 0},
      {flat, 2048, 0, 0},
      {nan_depth, 2048, 0, 0},
  };
  for (const Case& c : cases) {
    const ByteImage image = RenderCasingTexture(c.body, 0.1, c.long_side, true);
    EXPECT_EQ(image.width, c.width) << c.long_side;
    EXPECT_EQ(image.height, c.height) << c.long_side;
    EXPECT_EQ(image.pixels.size(), static_cast<std::size_t>(c.width) * c.height);
  }
}

TEST(RenderCasingTexture, PaintsInsideTheFacesOnlyAndEveryFaceGetsStrokes) {
  const BodyPreset body = DefaultBody();
  const ByteImage image = RenderCasingTexture(body, 0.1, 1024, true);
  ASSERT_GT(image.width, 0);
  std::vector<PixelBox> faces;
  for (int32_t f = 0; f < kCasingFaceCount; ++f) faces.push_back(FaceBox(image, body, f));
  std::vector<int> dark(kCasingFaceCount, 0);
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      const uint8_t v = image.pixels[static_cast<std::size_t>(y) * image.width + x];
      bool inside = false;
      for (int32_t f = 0; f < kCasingFaceCount; ++f) {
        if (faces[f].Contains(x, y)) {
          inside = true;
          // Counts only pixels more than half dark, so faint stroke edges do not help a face reach
          // the threshold.
          if (v < 128) ++dark[f];
        }
      }
      if (!inside) {
        // A stroke leaking over a face's clip would show up here, in the gaps between faces.
        ASSERT_EQ(v, 255) << "margin pixel " << x << "," << y;
      }
    }
  }
  for (int32_t f = 0; f < kCasingFaceCount; ++f) EXPECT_GT(dark[f], 500) << "face " << f;
}

TEST(RenderCasingTexture, LensDiameterChangesOnlyTheFront) {
  const BodyPreset body = DefaultBody();
  const ByteImage with_lens = RenderCasingTexture(body, 0.1, 1024, true);
  const ByteImage without = RenderCasingTexture(body, 0.0, 1024, true);
  const ByteImage not_a_number = RenderCasingTexture(body, NAN, 1024, true);
  EXPECT_EQ(without.pixels, not_a_number.pixels);  // a diameter that is not a number counts as 0
  const PixelBox diff = DifferenceBox(with_lens, without);
  const PixelBox front = FaceBox(with_lens, body, kCasingFront);
  // Without this, two identical pictures would meet the four bounds below.
  ASSERT_GT(diff.x1, diff.x0);
  EXPECT_GE(diff.x0, front.x0);
  EXPECT_LE(diff.x1, front.x1);
  EXPECT_GE(diff.y0, front.y0);
  EXPECT_LE(diff.y1, front.y1);
  // Without a lens one grille crosses the middle of the front: a column through the
  // centre meets the edges of every slot row; with the lens it meets the plate and rings.
  const double s = with_lens.width / 196.0;
  // The front begins 2 cm into the atlas and is 80 cm wide, so its middle is at 42 cm, column 217
  // at this size.
  const auto column = static_cast<int32_t>((2 + 40) * s);
  const auto edges = [&](const ByteImage& image) {
    int runs = 0;
    for (int32_t y = front.y0 + 1; y < front.y1; ++y) {
      const uint8_t a = image.pixels[static_cast<std::size_t>(y - 1) * image.width + column];
      const uint8_t b = image.pixels[static_cast<std::size_t>(y) * image.width + column];
      // Adds one for each step from light to dark going down, so a stroke several pixels thick
      // counts once.
      runs += a >= 128 && b < 128;
    }
    return runs;
  };
  // At this scale 28 slot rows fit between 0.16 h and 0.84 h, each with an upper and a lower edge,
  // which leaves room above 40.
  EXPECT_GT(edges(without), 40);
  // The plate and the two rings are crossed twice each, and so are the two border outlines: at
  // most ten runs.
  EXPECT_LT(edges(with_lens), 12);
  // With the lens, its rings pass through the front's centre row at the lens radius.
  const int32_t cx = static_cast<int32_t>((2 + 40) * s), cy = static_cast<int32_t>((2 + 20) * s);
  // The outer ring reaches 5.9 cm for a 10 cm lens and is 2 pixels thick, so one pixel inwards
  // lies on its centre line.
  const int32_t ring = static_cast<int32_t>(std::lround((0.56 * 10 + 0.3) * s - 1.0));
  EXPECT_LT(with_lens.pixels[static_cast<std::size_t>(cy) * with_lens.width + cx + ring], 128);
  // Nothing is drawn inside the inner ring, so the lens centre stays white.
  EXPECT_EQ(with_lens.pixels[static_cast<std::size_t>(cy) * with_lens.width + cx], 255);
}

TEST(RenderCasingTexture, LetteringOffKeepsTheEmblemFrameAndBars) {
  const BodyPreset body = DefaultBody();
  const ByteImage on = RenderCasingTexture(body, 0.1, 1024, true);
  const ByteImage off = RenderCasingTexture(body, 0.1, 1024, false);
  const PixelBox diff = DifferenceBox(on, off);
  ASSERT_GT(diff.x1, diff.x0);
  // The lettering lies inside the emblem frame on the top face.
  const double s = on.width / 196.0;
  const double w = 80, h = 110;
  const double top_x = 2, top_y = 86;
  // The frame is centred and 24 cm wide, hence 12 cm to each side; two pixels of slack absorb
  // rounding.
  EXPECT_GE(diff.x0, static_cast<int32_t>((top_x + w / 2 - 12) * s) - 2);
  EXPECT_LE(diff.x1, static_cast<int32_t>((top_x + w / 2 + 12) * s) + 2);
  EXPECT_GE(diff.y0, static_cast<int32_t>((top_y + h / 2 - 4) * s));
  EXPECT_LE(diff.y1, static_cast<int32_t>((top_y + h / 2 + 4) * s));
  // The emblem's frame (24 cm wide on this body) and the indicator bars stay.
  const auto frame_left = static_cast<int32_t>((top_x + w / 2 - 12) * s);
  int frame_dark = 0;
  for (int32_t x = frame_left - 2; x <= frame_left + 2; ++x) {
    // The cast applies to the row alone, before the multiplication, so the index starts at a whole
    // row. Five columns are searched because the frame's edge may fall on either side of the
    // rounded position.
    frame_dark += off.pixels[static_cast<std::size_t>((top_y + h / 2) * s) * off.width + x] < 128;
  }
  EXPECT_GT(frame_dark, 0);
  for (int i = 0; i < 3; ++i) {
    int bar_dark = 0;
    const auto x0 = static_cast<int32_t>((top_x + 0.08 * w + 1.6 * i) * s);
    const auto x1 = static_cast<int32_t>((top_x + 0.08 * w + 1.6 * i + 0.9) * s);
    const auto y0 = static_cast<int32_t>((top_y + 0.95 * h - 0.5) * s);
    const auto y1 = static_cast<int32_t>((top_y + 0.95 * h) * s);
    for (int32_t y = y0 - 1; y <= y1 + 1; ++y) {
      // The limit is 200, not 128, because a one pixel line midway between two pixel centres
      // covers each by half and gives 128 in both. The box is grown by a pixel for the same
      // rounding reasons.
      for (int32_t x = x0 - 1; x <= x1 + 1; ++x) bar_dark += off.pixels[static_cast<std::size_t>(y) * off.width + x] < 200;
    }
    EXPECT_GT(bar_dark, 6) << "bar " << i;
  }
}

TEST(RenderCasingTexture, SameResultFromManyThreadsAtOnce) {
  const ByteImage reference = RenderCasingTexture(DefaultBody(), 0.1, 256, true);
  std::vector<ByteImage> results(4);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i) {
    // Each thread writes only its own element, and results keeps its size while they run, so the
    // captured references stay valid.
    threads.emplace_back([&results, i] { results[i] = RenderCasingTexture(DefaultBody(), 0.1, 256, true); });
  }
  // All threads must be joined before the results are read below.
  for (std::thread& t : threads) t.join();
  for (const ByteImage& r : results) EXPECT_EQ(r.pixels, reference.pixels);
}

TEST(RenderCasingTexture, PicturesForReview) {
  const ByteImage image = RenderCasingTexture(DefaultBody(), 0.1, 2048, true);
  ASSERT_EQ(image.width, 2027);
  ASSERT_TRUE(testing::WritePicturePng("casing_default.png", image));
  // The emblem of the top face at full resolution.
  const double s = image.width / 196.0;
  // The emblem's centre in the atlas is (2 + 40, 86 + 55) = (42, 141); the crop takes 14 cm to
  // each side and 5 cm above and below.
  const auto x0 = static_cast<int32_t>((42 - 14) * s), y0 = static_cast<int32_t>((141 - 5) * s);
  ByteImage emblem{static_cast<int32_t>(28 * s), static_cast<int32_t>(10 * s), {}};
  for (int32_t y = 0; y < emblem.height; ++y) {
    // Rows are copied one by one because the crop is narrower than the picture, 289 against 2027
    // pixels.
    const auto row = image.pixels.begin() + static_cast<std::ptrdiff_t>(y0 + y) * image.width + x0;
    emblem.pixels.insert(emblem.pixels.end(), row, row + emblem.width);
  }
  ASSERT_TRUE(testing::WritePicturePng("casing_default_emblem.png", emblem));
  BodyPreset offset = DefaultBody();
  offset.lens_offset_x = 0.2;
  // Moves the lens 20 cm right and 5 cm down. With the 25 cm lens below, r is 17.675, so the plate
  // is cut at the bottom border and the right grille has no room.
  offset.lens_offset_y = -0.05;
  ASSERT_TRUE(testing::WritePicturePng("casing_offset_lens_unbranded.png",
                                       RenderCasingTexture(offset, 0.25, 1024, false)));
}

}  // namespace
}  // namespace common_drave
