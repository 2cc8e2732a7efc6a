/*
 * Turns one line of UTF-8 text into a coverage and an outline layer, and blends those layers into
 * RGBA pixels. RasterizeTextInBox checks the font and each distinct glyph, measures the line in
 * font units, shrinks it to the box and merges the glyphs' layers at whole-pixel pens. Those
 * layers come from a cache that all threads share under one mutex. The checks have to come before
 * stb_truetype reads a glyph, as that library does not check bounds itself.
 */
#include "mire/text_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "mire/font_tables.h"
#include "mire/utf8.h"

// The font rasteriser, private to this file.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace common_drave::mire {
namespace {

// stb_truetype trusts the font's offsets: it is handed only fonts whose
// tables FontTables has checked, and only glyphs it has checked one by one.
std::optional<FontTables> OpenFont(std::span<const uint8_t> font, stbtt_fontinfo& info) {
  if (font.size() < 16 || font.size() > kMaxFontBytes) return std::nullopt;
  // The offset lookup may read 16 bytes: for a font collection, its 12-byte header and the first
  // 4-byte offset. Hence the smallest size above.
  const int offset = stbtt_GetFontOffsetForIndex(font.data(), 0);
  if (offset < 0) return std::nullopt;
  std::optional<FontTables> tables = FontTables::Read(font, static_cast<uint32_t>(offset));
  if (!tables || stbtt_InitFont(&info, font.data(), offset) == 0) return std::nullopt;
  // Both parsers must agree on the glyph count, so that an index FontTables accepts is in range
  // for stb_truetype too.
  if (info.numGlyphs != tables->glyph_count()) return std::nullopt;
  return tables;
}

// Pixels per font unit above which glyph boxes could leave the int range.
constexpr double kMaxPixelsPerUnit = 4096.0;

double Unit(double v) { return v >= 0.0 ? std::min(v, 1.0) : 0.0; }  // NaN -> 0

std::array<double, 3> UnitColour(const std::array<double, 3>& c) {
  return {Unit(c[0]), Unit(c[1]), Unit(c[2])};
}

// Copies a glyph layer into a raster layer at (dx, dy), keeping the larger value.
void MergeMax(const uint8_t* src, int w, int h, int dx, int dy, std::vector<uint8_t>& dst, int dw,
              int dh) {
  // The part of the source that lands inside the destination: with w = 10, dx = -3 and dw = 5,
  // columns 3 to 7 go to 0 to 4. A glyph wholly outside gives an empty range.
  const int x0 = std::max(0, -dx), x1 = std::min(w, dw - dx);
  const int y0 = std::max(0, -dy), y1 = std::min(h, dh - dy);
  for (int j = y0; j < y1; ++j) {
    const uint8_t* s = src + static_cast<std::size_t>(j) * w;
    uint8_t* d = dst.data() + static_cast<std::size_t>(j + dy) * dw + dx;
    for (int i = x0; i < x1; ++i) d[i] = std::max(d[i], s[i]);
  }
}

// A glyph's layers at one scale: its coverage in its bitmap box and, for an outline pad, its
// signed distance field (128 on the edge, 128 / pad per pixel) in its own box.
struct GlyphLayers {
  // The box is relative to the pen and the baseline, y downwards, with x1 and y1 exclusive.
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::vector<uint8_t> coverage;
  bool has_field = false;
  // Size of the field, and its top left corner relative to the pen and the baseline.
  int sw = 0, sh = 0, sx = 0, sy = 0;
  std::vector<uint8_t> field;
  // Counts the struct itself, so that glyphs without pixels, such as a space, also use up the
  // cache's limit.
  std::size_t Bytes() const { return coverage.size() + field.size() + sizeof(GlyphLayers); }
};

// What identifies a glyph's layers: the font (its table directory, which holds each table's
// checksum and length, with the font's size), the glyph's outline bytes and index, the scale
// and the pad.
struct GlyphKey {
  uint64_t font = 0, outline = 0;
  int glyph = 0;
  // The float's own bits, so only an identical scale finds the same layers.
  uint32_t scale_bits = 0;
  int pad = 0;
  friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
};

struct GlyphKeyHash {
  std::size_t operator()(const GlyphKey& k) const {
    uint64_t h = k.font ^ (k.outline * 0x9e3779b97f4a7c15ull);
    h ^= (uint64_t(uint32_t(k.glyph)) << 32 | k.scale_bits) * 0xc2b2ae3d27d4eb4full;
    h ^= uint64_t(uint32_t(k.pad)) * 0x165667b19e3779f9ull;
    // Folds the high bits into the low ones, which may be all that picks the bucket.
    return std::size_t(h ^ (h >> 29));
  }
};

// The second argument carries a hash on from an earlier call: FontFingerprint hashes the size
// first and continues over the directory.
uint64_t Fnv1a(std::span<const uint8_t> bytes, uint64_t h = 0xcbf29ce484222325ull) {
  for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

// The fingerprint of a font OpenFont accepted: its size and its table directory.
uint64_t FontFingerprint(std::span<const uint8_t> font, int offset) {
  const std::size_t at = static_cast<std::size_t>(offset);
  const std::size_t tables = std::size_t(font[at + 4]) << 8 | font[at + 5];
  // The directory is a 12-byte header and 16 bytes per table, so 17 tables give 284 bytes. The
  // table count is big-endian, at byte 4.
  const std::size_t end = std::min(font.size(), at + 12 + 16 * tables);
  const uint64_t size = font.size();
  return Fnv1a(font.subspan(at, end - at), Fnv1a({reinterpret_cast<const uint8_t*>(&size), sizeof size}));
}

// Glyph layers already made, shared by every thread; dropped all at once when they grow past
// kGlyphCacheBytes.
constexpr std::size_t kGlyphCacheBytes = std::size_t(64) << 20;

// The mutex guards both the map and bytes, which is the sum of Bytes() over the entries held.
// Shared pointers let a caller go on using layers after another thread has cleared the map.
struct GlyphCache {
  std::mutex mutex;
  std::unordered_map<GlyphKey, std::shared_ptr<const GlyphLayers>, GlyphKeyHash> glyphs;
  std::size_t bytes = 0;
};

GlyphCache& Glyphs() {
  static GlyphCache cache;
  return cache;
}

GlyphLayers MakeGlyphLayers(const stbtt_fontinfo& info, int glyph, float fscale, int pad) {
  GlyphLayers out;
  stbtt_GetGlyphBitmapBox(&info, glyph, fscale, fscale, &out.x0, &out.y0, &out.x1, &out.y1);
  const int gw = out.x1 - out.x0, gh = out.y1 - out.y0;
  // On this return the box is set but coverage stays empty, so a caller has to repeat the test
  // before reading pixels. The product is taken in 64 bits because two large ints could overflow.
  if (gw <= 0 || gh <= 0 || int64_t{gw} * gh > kMaxRasterPixels) return out;
  out.coverage.assign(static_cast<std::size_t>(gw) * gh, 0);
  stbtt_MakeGlyphBitmap(&info, out.coverage.data(), gw, gh, gw, fscale, fscale, glyph);
  if (pad == 0) return out;
  // The field falls to 0 exactly pad pixels outside the edge: pad 10 gives 12.8 per pixel, and 128
  // - 10 x 12.8 = 0.
  const float per_pixel = 128.0f / static_cast<float>(pad);
  unsigned char* sdf = stbtt_GetGlyphSDF(&info, fscale, glyph, pad, 128, per_pixel, &out.sw, &out.sh, &out.sx, &out.sy);
  // Without a field the glyph keeps its coverage and is drawn without an outline.
  if (sdf == nullptr) return out;
  out.has_field = true;
  out.field.assign(sdf, sdf + static_cast<std::size_t>(out.sw) * out.sh);
  stbtt_FreeSDF(sdf, nullptr);
  return out;
}

// The glyph's layers at the scale, from the cache or made (outside the cache's lock) and kept.
std::shared_ptr<const GlyphLayers> GlyphLayersOf(const stbtt_fontinfo& info, const FontTables& tables,
                                                 uint64_t font, int glyph, float fscale, int pad) {
  GlyphKey key;
  key.font = font;
  // A glyph with no outline data keeps the hash 0.
  if (const auto bytes = tables.GlyphData(static_cast<uint16_t>(glyph)); bytes && bytes->length > 0)
    key.outline = Fnv1a(std::span<const uint8_t>(info.data + bytes->offset, bytes->length));
  key.glyph = glyph;
  std::memcpy(&key.scale_bits, &fscale, sizeof fscale);
  key.pad = pad;
  GlyphCache& cache = Glyphs();
  {
    std::lock_guard lock(cache.mutex);
    if (auto it = cache.glyphs.find(key); it != cache.glyphs.end()) return it->second;
  }
  // Drawing is slow, so it must not hold up other threads. Two threads may make the same glyph at
  // once; the layers are equal, and the map keeps the first.
  auto layers = std::make_shared<const GlyphLayers>(MakeGlyphLayers(info, glyph, fscale, pad));
  std::lock_guard lock(cache.mutex);
  // Layers larger than the whole limit are still stored after the clearing, and go at the next
  // insertion.
  if (cache.bytes + layers->Bytes() > kGlyphCacheBytes) {
    cache.glyphs.clear();
    cache.bytes = 0;
  }
  // Bytes are added only when the entry went in; otherwise a glyph made twice would be counted
  // twice.
  if (cache.glyphs.emplace(key, layers).second) cache.bytes += layers->Bytes();
  return layers;
}

// Whole-pixel pens make a glyph's bitmap the same wherever it sits in the line, which lets one
// cached copy serve all its places.
struct PlacedGlyph {
  int glyph = 0;
  int x = 0;  // pen position, whole pixels
};

}  // namespace

std::optional<TextRaster> RasterizeTextInBox(const TextStyle& style, int32_t box_width, int32_t box_height,
                                             std::span<const uint8_t> font) {
  TextRaster raster;
  raster.color = UnitColour(style.color);
  raster.outline_color = UnitColour(style.outline_color);
  raster.opacity = Unit(style.opacity);
  // The negated comparisons refuse NaN as well, since a comparison with NaN is false.
  if (style.text.empty() || !(style.opacity > 0.0) || !(style.size > 0.0) ||
      !std::isfinite(style.size) || box_width <= 0 || box_height <= 0) {
    return std::nullopt;
  }
  stbtt_fontinfo info;
  const std::optional<FontTables> tables = OpenFont(font, info);
  if (!tables) return std::nullopt;

  const std::vector<char32_t> code_points = DecodeUtf8(style.text);
  std::vector<int> glyphs;
  glyphs.reserve(code_points.size());
  for (char32_t cp : code_points) glyphs.push_back(tables->GlyphOf(cp));
  {
    // Each glyph is checked once however often the text repeats it, and before any of them is
    // measured or drawn.
    std::vector<int> distinct = glyphs;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (int g : distinct) {
      if (!tables->GlyphReadable(static_cast<uint16_t>(g))) return std::nullopt;  // a damaged outline
    }
  }

  // Line extent in font units: advances with kerning, ascent to descent.
  double advance_units = 0.0;
  std::vector<double> pen_units(glyphs.size());
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (i > 0) {
      advance_units +=
          tables->KernAdvance(static_cast<uint16_t>(glyphs[i - 1]), static_cast<uint16_t>(glyphs[i]));
    }
    // Stored after the kerning with the left neighbour and before the glyph's own advance: an
    // advance of 1000 and a kerning of -100 put the second pen at 900.
    pen_units[i] = advance_units;
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&info, glyphs[i], &advance, &bearing);
    advance_units += advance;
  }
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);

  const double outline = std::isfinite(style.outline) ? std::max(style.outline, 0.0) : 0.0;
  double em = style.size * box_width;
  // The scale for a 1 px em is 1 / units per em, so its inverse is the em in units. A font that
  // claims 0 units gives 0 here and is refused below.
  const double units_per_em = 1.0 / stbtt_ScaleForMappingEmToPixels(&info, 1.0f);
  if (!(units_per_em > 0.0) || !std::isfinite(units_per_em)) return std::nullopt;
  {
    const double line_w = advance_units * em / units_per_em + 2.0 * outline * em;
    const double line_h = (ascent - descent) * em / units_per_em + 2.0 * outline * em;
    double fit = 1.0;
    // Text and outline both grow with em, so one factor fits them together: a 600 px line in a 300
    // px box gives 0.5 and halves em. The smaller of the two fits wins, and text is never
    // enlarged.
    if (line_w > box_width) fit = std::min(fit, box_width / line_w);
    if (line_h > box_height) fit = std::min(fit, box_height / line_h);
    em *= fit;
  }
  // A size so large that em overflowed to infinity can leave the fit as NaN, and stops here.
  if (!(em > 0.0) || !std::isfinite(em)) return std::nullopt;
  const double scale = em / units_per_em;
  if (!(scale < kMaxPixelsPerUnit)) return std::nullopt;
  // The cap applies after the fit: an em of 1000 px with outline 0.1 asks for 100 px and gets 48.
  // The line is therefore measured again below.
  const double outline_px = std::min(outline * em, kMaxOutlinePixels);
  const double line_w = advance_units * scale + 2.0 * outline_px;
  const double line_h = (ascent - descent) * scale + 2.0 * outline_px;
  // The free space is shared out by the placement, then shifted: a 100 px line in a 400 px box at
  // 0.5 starts at 150, and an offset of 0.1 moves it to 190.
  const double left = (box_width - line_w) * style.align_x + style.offset_x * box_width;
  const double top = (box_height - line_h) * style.align_y + style.offset_y * box_height;
  // Whole-pixel positions below stay far inside the int range.
  constexpr double kReach = double(1 << 30);
  // Also refuses a NaN or infinite placement, which must not reach lround and the int casts.
  if (!(std::abs(left) + line_w < kReach) || !(std::abs(top) + line_h < kReach)) return std::nullopt;
  const int baseline = static_cast<int>(std::lround(top + outline_px + ascent * scale));
  // Two pixels beyond the outline leave room for its soft edge in the field: 8 px gives a pad of
  // 10.
  const int pad = outline_px > 0.0 ? static_cast<int>(std::ceil(outline_px)) + 2 : 0;
  const float fscale = static_cast<float>(scale);

  // Pen positions in whole pixels, and the union of the glyph boxes.
  std::vector<PlacedGlyph> placed(glyphs.size());
  // Starts from the line's layout rectangle and widens it, because ink may reach past a glyph's
  // advance or the font's ascent.
  double rx0 = left, ry0 = top, rx1 = left + line_w, ry1 = top + line_h;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    placed[i] = {glyphs[i], static_cast<int>(std::lround(left + outline_px + pen_units[i] * scale))};
    int x0, y0, x1, y1;
    stbtt_GetGlyphBitmapBox(&info, glyphs[i], fscale, fscale, &x0, &y0, &x1, &y1);
    if (x1 <= x0 || y1 <= y0) continue;
    rx0 = std::min(rx0, double(placed[i].x) + x0 - pad);
    rx1 = std::max(rx1, double(placed[i].x) + x1 + pad);
    ry0 = std::min(ry0, double(baseline) + y0 - pad);
    ry1 = std::max(ry1, double(baseline) + y1 + pad);
  }
  // Clamped as doubles before the cast, so the raster holds only the part inside the box.
  const int ix0 = static_cast<int>(std::clamp(std::floor(rx0), 0.0, double(box_width)));
  const int ix1 = static_cast<int>(std::clamp(std::ceil(rx1), 0.0, double(box_width)));
  const int iy0 = static_cast<int>(std::clamp(std::floor(ry0), 0.0, double(box_height)));
  const int iy1 = static_cast<int>(std::clamp(std::ceil(ry1), 0.0, double(box_height)));
  const int w = std::max(0, ix1 - ix0), h = std::max(0, iy1 - iy0);
  if (int64_t{w} * h > kMaxRasterPixels) return std::nullopt;

  raster.em = em;
  raster.cap_height = tables->CapHeight() * scale;
  raster.x = ix0;
  raster.y = iy0;
  raster.width = w;
  raster.height = h;
  // Text shifted wholly out of the box is a valid raster with empty layers, not a refusal.
  if (w == 0 || h == 0) return raster;
  raster.coverage.assign(static_cast<std::size_t>(w) * h, 0);
  if (pad > 0) raster.outline.assign(static_cast<std::size_t>(w) * h, 0);

  // Computed once for the whole text, since it is the same for each glyph.
  const uint64_t fingerprint = FontFingerprint(font, stbtt_GetFontOffsetForIndex(font.data(), 0));
  std::vector<uint8_t> scratch;
  // The outline: every pixel within outline_px of the glyph's edge or inside it, by the value
  // of its distance field.
  std::array<uint8_t, 256> outline_of{};
  if (pad > 0) {
    const float per_pixel = 128.0f / static_cast<float>(pad);
    for (int v = 0; v < 256; ++v) {
      // With an 8 px outline and pad 10, value 128 lies on the edge and gives 255, value 26 lies
      // about 7.97 px outside and gives 135, and value 0 lies 10 px outside and gives 0. Values
      // above 128 are inside, a negative distance, and stay solid.
      const double outside = (128.0 - v) / per_pixel;
      const double a = std::clamp(outline_px + 0.5 - outside, 0.0, 1.0);
      outline_of[std::size_t(v)] = static_cast<uint8_t>(std::lround(a * 255.0));
    }
  }
  for (const PlacedGlyph& g : placed) {
    const std::shared_ptr<const GlyphLayers> layers = GlyphLayersOf(info, *tables, fingerprint, g.glyph, fscale, pad);
    const int x0 = layers->x0, y0 = layers->y0, gw = layers->x1 - x0, gh = layers->y1 - y0;
    // The same test as in MakeGlyphLayers, whose early return leaves coverage empty.
    if (gw <= 0 || gh <= 0 || int64_t{gw} * gh > kMaxRasterPixels) continue;
    // Skip glyphs wholly outside the raster.
    const int dx = g.x + x0 - ix0, dy = baseline + y0 - iy0;
    // The pad is included, so a glyph whose outline alone reaches into the raster is still merged.
    if (dx - pad >= w || dy - pad >= h || dx + gw + pad <= 0 || dy + gh + pad <= 0) continue;
    MergeMax(layers->coverage.data(), gw, gh, dx, dy, raster.coverage, w, h);
    if (pad == 0 || !layers->has_field) continue;

    scratch.resize(layers->field.size());
    for (std::size_t k = 0; k < scratch.size(); ++k) scratch[k] = outline_of[layers->field[k]];
    // The field has its own origin, further out than the coverage's. Keeping the larger value
    // stops one glyph's faint edge from erasing its neighbour's outline.
    MergeMax(scratch.data(), layers->sw, layers->sh, g.x + layers->sx - ix0, baseline + layers->sy - iy0,
             raster.outline, w, h);
  }
  return raster;
}

void BlendTextRasterIntoRgba(const TextRaster& raster, std::span<uint8_t> rgba, int32_t width,
                             int32_t height) {
  BlendTextRasterIntoRgba(raster, 0, 0, rgba, width, height);
}

void BlendTextRasterIntoRgba(const TextRaster& raster, int32_t dx, int32_t dy, std::span<uint8_t> rgba,
                             int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return;
  const int32_t rx = raster.x + dx, ry = raster.y + dy;
  // Dividing the buffer's size avoids a product of width, height and 4 that could overflow.
  if (rgba.size() / 4 / static_cast<std::size_t>(width) < static_cast<std::size_t>(height)) return;
  const std::size_t area = static_cast<std::size_t>(raster.width) * raster.height;
  if (raster.width <= 0 || raster.height <= 0 || raster.coverage.size() < area) return;
  const double opacity = Unit(raster.opacity);

  const auto blend = [&](const std::vector<uint8_t>& layer, const std::array<double, 3>& colour) {
    // An empty outline layer ends here, so text without an outline needs no separate path.
    if (layer.size() < area) return;
    const std::array<double, 3> c = UnitColour(colour);
    // Clips to the buffer in raster columns: rx = -1 starts at column 1 of the raster.
    const int i0 = std::max(0, -rx), i1 = std::min(raster.width, width - rx);
    const int j0 = std::max(0, -ry), j1 = std::min(raster.height, height - ry);
    for (int j = j0; j < j1; ++j) {
      for (int i = i0; i < i1; ++i) {
        const uint8_t v = layer[static_cast<std::size_t>(j) * raster.width + i];
        if (v == 0) continue;
        const double a = v / 255.0 * opacity;
        uint8_t* p = rgba.data() + (static_cast<std::size_t>(ry + j) * width + (rx + i)) * 4;
        for (int ch = 0; ch < 3; ++ch) {
          p[ch] = static_cast<uint8_t>(std::lround(p[ch] + (c[ch] * 255.0 - p[ch]) * a));
        }
        // Alpha moves towards 255 by the same share as the colours: at half strength 0 becomes
        // 128, and a second layer makes it 192.
        p[3] = static_cast<uint8_t>(std::lround(p[3] + (255.0 - p[3]) * a));
      }
    }
  };
  // The outline goes first because it is solid under the glyphs too; drawn second, it would cover
  // them.
  blend(raster.outline, raster.outline_color);
  blend(raster.coverage, raster.color);
}

}  // namespace common_drave::mire
