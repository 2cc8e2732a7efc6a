#pragma once

// Text rasterised from a TrueType font into a box of pixels: a coverage layer
// (the glyphs, anti-aliased) and an optional outline layer built from the
// glyphs' signed distance fields, each composited with its own colour.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace common_drave::mire {

// Font files above this size are refused.
inline constexpr std::size_t kMaxFontBytes = 64u << 20;
// A raster layer above this many pixels is refused (no raster).
inline constexpr int64_t kMaxRasterPixels = int64_t{1} << 26;
// Outline widths are capped at this many pixels.
inline constexpr double kMaxOutlinePixels = 48.0;

struct TextStyle {
  std::string text;     // UTF-8; invalid bytes show as U+FFFD
  double size = 0.0;    // font height (the em) as a fraction of the box width
  double align_x = 0.0; // horizontal placement: 0 left, 0.5 centred, 1 right
  double align_y = 0.0; // vertical placement: 0 top, 0.5 centred, 1 bottom
  double offset_x = 0.0;  // shift, as a fraction of the box width
  double offset_y = 0.0;  // shift, as a fraction of the box height
  double outline = 0.0;   // outline width as a fraction of the font height; 0 for none
  double opacity = 0.0;   // 0..1
  std::array<double, 3> color{};          // RGB 0..1
  std::array<double, 3> outline_color{};  // RGB 0..1
};

// The text of a style laid out in its box. The layers cover the rectangle
// (x, y, width, height) of the box, row-major, one byte per pixel; the
// outline layer is empty when the style has no outline.
struct TextRaster {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> coverage;
  std::vector<uint8_t> outline;
  std::array<double, 3> color{};
  std::array<double, 3> outline_color{};
  double opacity = 0.0;
  // The font height the text was drawn at, and the font's cap height at that
  // size (its capitals, whatever letters the text holds), in pixels.
  double em = 0.0;
  double cap_height = 0.0;
};

// Lays the text out on one line at the style's size, shrunk as far as needed
// for the line (with its outline) to fit the box, placed by the style's
// placement and shift, and rasterises it, clipped to the box. No raster for an
// empty text, a non-positive (or non-finite) opacity or size, no font bytes,
// a font that cannot be read (see FontTables: a table or an outline of one
// of the text's glyphs damaged, or CFF outlines), a non-positive box, or a
// raster above kMaxRasterPixels.
std::optional<TextRaster> RasterizeTextInBox(const TextStyle& style, int32_t box_width, int32_t box_height,
                                             std::span<const uint8_t> font);

// Composites the outline layer and then the coverage layer over an RGBA
// buffer of width x height pixels whose origin is the box's; pixels outside
// the buffer are skipped. Changes nothing for a non-positive size or a buffer
// smaller than width x height x 4 bytes.
void BlendTextRasterIntoRgba(const TextRaster& raster, std::span<uint8_t> rgba, int32_t width,
                             int32_t height);
// The same with the raster moved by (dx, dy) pixels.
void BlendTextRasterIntoRgba(const TextRaster& raster, int32_t dx, int32_t dy, std::span<uint8_t> rgba,
                             int32_t width, int32_t height);

}  // namespace common_drave::mire
