#include "geometry/name_band.h"

#include <algorithm>

namespace common_drave {
namespace {

constexpr std::size_t kMaxRemovals = 128;

// Whether a text is drawn large enough: judged by the font's own capitals at
// the size drawn, not by the ink of the letters the text happens to hold (a
// lowercase name has no capitals). A text drawn at the full style size,
// unshrunk, always fits, whatever the font's proportions.
bool DrawnLargeEnough(const mire::TextRaster& raster, double full_em, int64_t target) {
  if (!(raster.em > 0.0)) return false;
  const double full_cap_height = raster.cap_height * full_em / raster.em;
  return raster.cap_height >= std::min(static_cast<double>(target), full_cap_height) * (1.0 - 1e-9);
}

bool IsContinuationByte(char c) { return (static_cast<uint8_t>(c) & 0xC0) == 0x80; }

// Drops leading characters (whole UTF-8 characters, as the fit removes them)
// until at most `count` are left; returns how many were dropped.
std::size_t KeepLastCharacters(std::string& text, std::size_t count) {
  std::size_t kept = 0;
  for (std::size_t i = text.size(); i-- > 1;) {
    if (IsContinuationByte(text[i]) || ++kept < count) continue;
    const std::size_t dropped = 1 + static_cast<std::size_t>(
        std::count_if(text.begin() + 1, text.begin() + static_cast<std::ptrdiff_t>(i),
                      [](char c) { return !IsContinuationByte(c); }));
    text.erase(0, i);
    return dropped;
  }
  return 0;
}

// Length of the first character: its lead byte and the continuation bytes behind it.
std::size_t FirstCharacterLength(const std::string& text) {
  std::size_t n = 1;
  while (n < text.size() && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80) ++n;
  return n;
}

int32_t InnerWidth(int32_t width, int32_t side_margin) {
  const int64_t inner = int64_t{width} - 2 * int64_t{std::max(side_margin, 0)};
  return static_cast<int32_t>(std::max<int64_t>(inner, 8));
}

}  // namespace

std::optional<mire::TextRaster> FitTextRaster(std::string& text, int32_t box_width, int32_t box_height,
                                              std::span<const uint8_t> font) {
  mire::TextStyle style;
  style.size = box_width > 0 ? 0.75 * box_height / box_width : 0.0;
  style.align_x = 0.0;
  style.align_y = 0.5;
  style.opacity = 1.0;
  style.color = {1.0, 1.0, 1.0};
  style.outline_color = {0.0, 0.0, 0.0};
  const int64_t target = std::max<int64_t>(int64_t{box_height} * 52 / 100, 9);
  // Every character shown takes at least a pixel column: the front beyond the
  // box's width in characters could never be shown and is never laid out. It
  // counts as removed, so the removals stop where they would have.
  const std::size_t dropped = box_width > 0 ? KeepLastCharacters(text, static_cast<std::size_t>(box_width)) : 0;
  for (std::size_t removals = dropped;;) {
    style.text = text;
    std::optional<mire::TextRaster> raster = mire::RasterizeTextInBox(style, box_width, box_height, font);
    if (!raster || DrawnLargeEnough(*raster, 0.75 * box_height, target)) return raster;
    const std::size_t first = FirstCharacterLength(text);
    if (text.size() < 2 || first >= text.size() || ++removals >= kMaxRemovals) return raster;
    text.erase(0, first);
  }
}

RgbaImage RenderNameBand(std::string_view text, int32_t width, int32_t height, int32_t side_margin,
                         std::span<const uint8_t> font, int32_t channels, uint8_t red, uint8_t green,
                         uint8_t blue) {
  if (width < 8 || height < 6) return {};
  RgbaImage band = MakeSolidImage(width, height, red, green, blue, 255, channels);
  if (font.empty() || band.pixels.empty()) return band;
  const int32_t margin = std::max(side_margin, 0);
  const int32_t inner = InnerWidth(width, side_margin);
  RgbaImage buffer = MakeSolidImage(inner, height, red, green, blue, 255, 4);
  if (buffer.pixels.empty()) return band;
  std::string shown(text);
  if (const std::optional<mire::TextRaster> raster = FitTextRaster(shown, inner, height, font)) {
    mire::BlendTextRasterIntoRgba(*raster, buffer.pixels, inner, height);
  }
  const int32_t columns = std::min(inner, width - margin);
  for (int32_t row = 0; row < height; ++row) {
    for (int32_t i = 0; i < columns; ++i) {
      const uint8_t* s = buffer.pixels.data() + (static_cast<std::size_t>(row) * inner + i) * 4;
      uint8_t* d = band.pixels.data() +
                   (static_cast<std::size_t>(row) * width + margin + i) * band.channels;
      d[0] = s[0], d[1] = s[1], d[2] = s[2];
    }
  }
  return band;
}

std::string FitBandText(std::string_view text, int32_t width, int32_t height, int32_t side_margin,
                        std::span<const uint8_t> font) {
  if (width <= 7 || height <= 5 || font.empty()) return {};
  std::string shown(text);
  FitTextRaster(shown, InnerWidth(width, side_margin), height, font);
  return shown;
}

}  // namespace common_drave
