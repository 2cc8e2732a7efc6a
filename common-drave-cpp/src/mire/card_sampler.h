#pragma once

// Filtered samples of a card picture: bilinear between pixel centres, and
// for footprints wider than a pixel blended between the two levels of a
// box-filtered pyramid that bracket it. Read-only once built: safe to sample
// from many threads.

#include <array>
#include <cstdint>
#include <vector>

#include "mire/card_picture.h"

namespace common_drave::mire {

class CardSampler {
 public:
  CardSampler() = default;
  explicit CardSampler(CardPicture picture);

  // The card's width and height in card pixels (the picture's over its scale).
  double CardWidth() const { return card_width_; }
  double CardHeight() const { return card_height_; }
  const CardPicture& Picture() const { return levels_.front(); }

  // The colour (sRGB values 0..1) at card point (x, y) for a footprint of
  // `filter` card pixels; edges clamp. Black for an empty sampler or
  // non-finite coordinates.
  std::array<float, 3> Sample(double x, double y, double filter) const;

 private:
  std::array<float, 3> Bilinear(const CardPicture& level, double px, double py) const;
  std::vector<CardPicture> levels_{CardPicture{}};
  double card_width_ = 0;
  double card_height_ = 0;
};

}  // namespace common_drave::mire
