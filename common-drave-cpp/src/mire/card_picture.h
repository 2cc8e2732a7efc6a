#pragma once

// The test card's picture: background, grid, circles, diagonals, axes,
// frame, the arrows on the grid, axes and diagonals, the pictures of the
// image slots and the labels (the model behind the name, lens, resolution,
// ratio and the custom texts), then monochrome and inversion.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "mire/card_image.h"
#include "mire/card_settings.h"

namespace common_drave::mire {

// Cards above this many pixels are drawn smaller (see CardPicture::scale).
inline constexpr int64_t kMaxCardPicturePixels = int64_t{1} << 24;

struct CardPicture {
  int32_t width = 0;  // pixels of the picture
  int32_t height = 0;
  double scale = 1.0;  // picture pixels per card pixel (below 1 only for cards above the cap)
  std::vector<uint8_t> rgba;  // width x height x 4, row-major from the top, sRGB values
};

// The texts of the labels as drawn: the model unless the name holds it, the
// resolution "W x H" and the ratio text of the card.
std::string CardModelText(const CardSettings& settings);
std::string CardResolutionText(const CardSettings& settings);

// Draws the card at its display size times scale (a scale in (0, 1]; any
// other draws it at its display size), each side at least 1, scaled down
// further to stay within kMaxCardPicturePixels. Labels need the font's bytes
// (without them the card has no text); images[k] is the picture of image
// slot k (empty: none).
CardPicture RenderCardPicture(const CardSettings& settings, std::span<const uint8_t> font,
                              std::span<const CardImage> images, double scale = 1.0);

// RenderCardPicture in two steps: the layers and the image slots, which the labels' settings
// leave unchanged (cards that differ only in their labels share them); then the labels over
// them, monochrome and inversion.
CardPicture DrawCardLayers(const CardSettings& settings, std::span<const CardImage> images, double scale = 1.0);
CardPicture FinishCardPicture(CardPicture layers, const CardSettings& settings, std::span<const uint8_t> font);

// The width, height and scale of the picture RenderCardPicture draws, without its pixels.
CardPicture CardPictureSize(const CardSettings& settings, double scale = 1.0);

}  // namespace common_drave::mire
