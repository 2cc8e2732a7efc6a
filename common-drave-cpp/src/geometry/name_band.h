#pragma once

// The name band that a projector shows on its slide: its text drawn in white
// on a coloured band, shortened from the front until it can be drawn large
// enough.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "geometry/image_buffer.h"
#include "mire/text_raster.h"

namespace common_drave {

// The text rasterised into the box, losing characters from its front (one
// UTF-8 character at a time, keeping its end) until the font's cap height at
// the size drawn is at least 52 % of the box height (and at least 9 pixels,
// or the cap height of the text drawn unshrunk when that is less), the text
// has one character left or 127 characters have gone. A text with more
// characters than the box is wide in pixels first keeps only that many from
// its end (they count as gone), so no more is laid out than can be shown.
// `text` holds the text of the last raster tried; no raster when that one
// cannot be drawn.
std::optional<mire::TextRaster> FitTextRaster(std::string& text, int32_t box_width, int32_t box_height,
                               std::span<const uint8_t> font);

// A band of the colour (alpha 255) with the fitted text in white between
// side margins. The empty picture for a width below 8 or a height below 6;
// the plain band without font bytes.
RgbaImage RenderNameBand(std::string_view text, int32_t width, int32_t height, int32_t side_margin,
                         std::span<const uint8_t> font, int32_t channels, uint8_t red, uint8_t green,
                         uint8_t blue);

// The text as RenderNameBand would show it; empty for a width of 7 or less,
// a height of 5 or less or no font.
std::string FitBandText(std::string_view text, int32_t width, int32_t height, int32_t side_margin,
                        std::span<const uint8_t> font);

}  // namespace common_drave
