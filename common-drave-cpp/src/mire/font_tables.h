#pragma once

// The tables of a TrueType font that the text rasteriser reads, checked to
// lie inside the font's bytes before any of them is followed: the table
// directory, head, hhea, hmtx, maxp, loca against glyf and the cmap records.
// Glyph outlines are checked one by one as they are needed (their points,
// flags and coordinates against their own bytes, composite glyphs with their
// components), and the character map and kerning are looked up here with
// bounded reads. Fonts with CFF outlines are not read.

#include <cstdint>
#include <optional>
#include <span>

namespace common_drave::mire {

class FontTables {
 public:
  // The font at `offset` in the bytes (0 for a plain font file), or nothing
  // when a table it needs is missing, too short or lies outside the bytes.
  static std::optional<FontTables> Read(std::span<const uint8_t> font, uint32_t offset);

  int32_t glyph_count() const { return glyph_count_; }

  // The glyph of a code point from the character map the rasteriser uses; 0
  // (the missing glyph) when the point is not mapped, the map cannot be read
  // or it names a glyph the font does not have.
  uint16_t GlyphOf(char32_t code_point) const;

  // The height of the font's capitals in font units: the OS/2 cap height
  // when the table has one, else the top of the "H" glyph, else the ascent.
  int32_t CapHeight() const;

  // The horizontal kerning between two glyphs in font units, from GPOS pair
  // adjustments or else the kern table; 0 where they cannot be read.
  int32_t KernAdvance(uint16_t first, uint16_t second) const;

  // Where a glyph's outline lies in the font's bytes: offset and length; a
  // length of 0 for an empty glyph.
  struct GlyphBytes {
    uint32_t offset = 0;
    uint32_t length = 0;
  };
  std::optional<GlyphBytes> GlyphData(uint16_t glyph) const;

  // Whether the rasteriser can read a glyph's outline: every point, flag and
  // coordinate inside the glyph's bytes, every component readable in turn
  // (nested at most kMaxComponentDepth deep, at most kMaxComponents in all),
  // and every coordinate, after the components' transforms, inside the
  // 16-bit range the rasteriser stores.
  bool GlyphReadable(uint16_t glyph) const;

  static constexpr int kMaxComponentDepth = 8;
  static constexpr int kMaxComponents = 1024;

 private:
  FontTables() = default;

  // Largest absolute coordinate of the glyph's outline, or nothing when the
  // outline cannot be read. `budget` counts down the components left.
  std::optional<double> OutlineReach(uint16_t glyph, int depth, int& budget) const;
  int32_t GposKern(uint16_t first, uint16_t second) const;
  int32_t KernTableKern(uint16_t first, uint16_t second) const;

  std::span<const uint8_t> font_;
  uint32_t glyf_ = 0, glyf_length_ = 0;
  uint32_t loca_ = 0;
  bool long_loca_ = false;
  uint32_t index_map_ = 0;
  uint32_t kern_ = 0, kern_length_ = 0;
  uint32_t gpos_ = 0, gpos_length_ = 0;
  uint32_t os2_ = 0, os2_length_ = 0;
  int32_t ascent_ = 0;
  int32_t glyph_count_ = 0;
};

}  // namespace common_drave::mire
