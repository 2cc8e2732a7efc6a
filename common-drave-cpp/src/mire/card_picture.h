#pragma once

// The test card's picture: background, grid, circles, diagonals, axes,
// frame, the arrows on the grid, axes and diagonals, the pictures of the
// image slots and the labels (the model behind the name, lens, resolution,
// ratio and the custom texts), then monochrome and inversion.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "mire/card_image.h"
#include "mire/card_settings.h"
#include "mire/text_raster.h"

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
class LabelRasters;
CardPicture FinishCardPicture(CardPicture layers, const CardSettings& settings, std::span<const uint8_t> font,
                              LabelRasters* rasters = nullptr);

// The labels' rasters of the last cards finished with one font, kept to finish cards whose
// labels repeat (the model, lens and resolution of a show's projectors) without laying their
// texts out again: the most recent first, at most kMaxLabelRasterBytes of them. Belongs to
// one thread and one font's bytes (the caller's to keep apart: a cache used with another font
// is cleared first).
class LabelRasters {
 public:
  static constexpr std::size_t kMaxLabelRasterBytes = std::size_t(1) << 20;

  // The raster of the style in a box of that size, laid out at its first use.
  const std::optional<TextRaster>& Get(const TextStyle& style, int32_t box_width, int32_t box_height,
                                       std::span<const uint8_t> font);
  void Clear();
  std::size_t Size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string key;
    std::optional<TextRaster> raster;
    std::size_t bytes = 0;
  };
  std::vector<Entry> entries_;  // most recent first
  std::size_t bytes_ = 0;
};

// The width, height and scale of the picture RenderCardPicture draws, without its pixels.
CardPicture CardPictureSize(const CardSettings& settings, double scale = 1.0);

}  // namespace common_drave::mire
