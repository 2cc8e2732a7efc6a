#pragma once

// Filtered samples of a card picture: bilinear between pixel centres, and
// for footprints wider than a pixel blended between the two levels of a
// box-filtered pyramid that bracket it. Read-only once built: safe to sample
// from many threads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mire/card_picture.h"

namespace common_drave::mire {

// The finest level of the pyramid over a picture of base's size and scale (its pixels are
// not read) that CardSampler::Sample reads for a footprint of `filter` card pixels: 0 for the
// picture itself.
std::size_t CardSampleLevel(const CardPicture& base, double filter);

class CardSampler {
 public:
  CardSampler() = default;
  // The pyramid over the picture; the levels finer than first_level are built, then dropped:
  // such a sampler answers only footprints whose CardSampleLevel is first_level or coarser
  // (finer ones are read from first_level).
  explicit CardSampler(CardPicture picture, std::size_t first_level = 0);

  // The card's width and height in card pixels (the picture's over its scale).
  double CardWidth() const { return card_width_; }
  double CardHeight() const { return card_height_; }
  // The picture itself: without pixels when the sampler keeps only coarser levels.
  const CardPicture& Picture() const { return levels_.front(); }

  // The colour (sRGB values 0..1) at card point (x, y) for a footprint of
  // `filter` card pixels; edges clamp. Black for an empty sampler or
  // non-finite coordinates.
  std::array<float, 3> Sample(double x, double y, double filter) const;

  // The levels a footprint of `filter` card pixels blends, worked out once for many samples of
  // the same footprint: Sample(FootprintOf(filter), x, y) is Sample(x, y, filter). A footprint
  // of another sampler whose levels this one lacks samples black.
  struct Footprint {
    std::size_t l0 = 0, l1 = 0;
    float t = 0;
    double s0 = 1, s1 = 1;  // the levels' sizes over the picture's
  };
  Footprint FootprintOf(double filter) const;
  std::array<float, 3> Sample(const Footprint& footprint, double x, double y) const;
  // The finest level kept, and the bytes of the levels kept.
  std::size_t FirstLevel() const { return first_level_; }
  std::size_t Bytes() const;

 private:
  std::array<float, 3> Bilinear(const CardPicture& level, double px, double py) const;
  std::vector<CardPicture> levels_{CardPicture{}};
  double card_width_ = 0;
  double card_height_ = 0;
  std::size_t first_level_ = 0;
};

}  // namespace common_drave::mire
