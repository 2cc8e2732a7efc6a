// Rasterises text with arbitrary font bytes: either the input itself, or the
// plug-in's font damaged in places the input names. A raster that is ok must
// lie inside its box with layers of its size.
//
// Input: a mode byte (bit 0: damage the plug-in's font, else read the rest as
// the font; bit 1: draw an outline; bits 2 to 7: the box size), a text length
// (mod 9) and that many text bytes; then the font bytes, or damage records of
// six bytes: a table index (255: the outline of the text's first glyph), a
// 32-bit offset into that table (wrapped to its length) and the new byte.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "mire/font_tables.h"
#include "mire/text_raster.h"
#include "mire/utf8.h"

namespace {

using common_drave::mire::FontTables;

const std::vector<uint8_t>& PluginFont() {
  static const std::vector<uint8_t> bytes = [] {
    std::ifstream in(TALVO_FUZZ_FONT_FILE, std::ios::binary);
    std::vector<uint8_t> font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!FontTables::Read(font, 0)) std::abort();  // the plug-in's font must be readable
    return font;
  }();
  return bytes;
}

uint32_t Be(const std::vector<uint8_t>& f, std::size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | f[at + i];
  return v;
}

// Offset and length of the table, or of the glyph outline, that a record names.
std::pair<uint32_t, uint32_t> Region(const std::vector<uint8_t>& font, uint8_t table, char32_t first) {
  if (table == 255) {
    static const std::optional<FontTables> tables = FontTables::Read(PluginFont(), 0);
    if (!tables) std::abort();
    const auto glyph = tables->GlyphData(tables->GlyphOf(first));
    return glyph ? std::pair{glyph->offset, glyph->length} : std::pair{0u, 0u};
  }
  const uint32_t count = Be(font, 4, 2);
  const std::size_t record = 12 + 16 * (table % count);
  return {Be(font, record + 8, 4), Be(font, record + 12, 4)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace common_drave::mire;
  if (size < 2) return 0;
  const uint8_t mode = data[0];
  const std::size_t text_length = std::min<std::size_t>(data[1] % 9, size - 2);
  std::string text(reinterpret_cast<const char*>(data) + 2, text_length);
  if (text.empty()) text = "Abc";
  const uint8_t* rest = data + 2 + text_length;
  const std::size_t rest_size = size - 2 - text_length;

  // The damaged copy is made once and mended after every run.
  static std::vector<uint8_t> damaged = PluginFont();
  std::vector<std::size_t> changed;
  std::vector<uint8_t> raw;
  if (mode & 1) {
    const char32_t first = DecodeUtf8(text).front();
    for (std::size_t at = 0; at + 6 <= rest_size; at += 6) {
      const auto [start, length] = Region(PluginFont(), rest[at], first);
      if (length == 0) continue;
      const uint32_t offset = (uint32_t{rest[at + 1]} << 24 | uint32_t{rest[at + 2]} << 16 |
                               uint32_t{rest[at + 3]} << 8 | rest[at + 4]) % length;
      damaged[start + offset] = rest[at + 5];
      changed.push_back(start + offset);
    }
  } else {
    raw.assign(rest, rest + rest_size);
  }
  const std::vector<uint8_t>& font = (mode & 1) ? damaged : raw;
  struct Mend {
    const std::vector<std::size_t>& at;
    ~Mend() {
      for (std::size_t i : at) damaged[i] = PluginFont()[i];
    }
  } mend{changed};

  TextStyle style;
  style.text = text;
  style.size = 0.2;
  style.align_y = 0.5;
  style.opacity = 1.0;
  style.color = {1.0, 1.0, 1.0};
  style.outline = (mode & 2) ? 0.1 : 0.0;
  const int32_t width = 16 + 4 * ((mode >> 2) & 7);
  const int32_t height = 8 + 2 * (mode >> 5);
  const std::optional<TextRaster> raster = RasterizeTextInBox(style, width, height, font);
  if (!raster) return 0;
  const TextRaster& r = *raster;
  const std::size_t area = static_cast<std::size_t>(r.width) * r.height;
  if (r.x < 0 || r.y < 0 || r.x + r.width > width || r.y + r.height > height) std::abort();
  if (area > 0 && r.coverage.size() != area) std::abort();
  if (area > 0 && (mode & 2) && r.outline.size() != area) std::abort();
  std::vector<uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 0);
  BlendTextRasterIntoRgba(r, rgba, width, height);
  return 0;
}
