/*
 * Reads big-endian TrueType tables from a span of bytes and answers questions about glyph mapping,
 * kerning, capital height and outline size. Read comes first: it checks the directory and the
 * needed tables once and stores their absolute offsets, which the const lookups then follow. The
 * object keeps a view of the font, not a copy, so the bytes must outlive it. The lookups make
 * their own bounded readers and turn a failed read into a zero or an empty result. CapHeight may
 * go through GlyphOf and GlyphData, while GlyphReadable relies on OutlineReach, which calls itself
 * for composite glyphs.
 */
#include "mire/font_tables.h"

#include <optional>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace common_drave::mire {
namespace {

// Big-endian reads inside one span of bytes. A read outside it gives 0 and
// marks the reader failed, so a lookup can run to its end and then discard
// what it found.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  uint32_t U8(uint64_t at) { return Fits(at, 1) ? bytes_[at] : 0; }
  uint32_t U16(uint64_t at) { return Fits(at, 2) ? (uint32_t{bytes_[at]} << 8) | bytes_[at + 1] : 0; }
  // The cast through 16 bits restores the sign: bytes FF FE give -2, not 65534.
  int32_t S16(uint64_t at) { return static_cast<int16_t>(U16(at)); }
  uint32_t U32(uint64_t at) {
    if (!Fits(at, 4)) return 0;
    return (uint32_t{bytes_[at]} << 24) | (uint32_t{bytes_[at + 1]} << 16) | (uint32_t{bytes_[at + 2]} << 8) |
           bytes_[at + 3];
  }
  bool failed() const { return failed_; }
  // The value, or 0 when any read so far fell outside the bytes.
  int32_t Result(int64_t v) const { return failed_ ? 0 : static_cast<int32_t>(v); }

 private:
  bool Fits(uint64_t at, uint64_t n) {
    // Subtracting only after the first test avoids the wrap that at + n could have. With 10 bytes,
    // a 2-byte read fits at 8 and fails at 9.
    if (at <= bytes_.size() && n <= bytes_.size() - at) return true;
    failed_ = true;
    return false;
  }

  std::span<const uint8_t> bytes_;
  // Never cleared, so one bad read spoils everything read later through the same reader. Separate
  // lookups therefore need separate readers.
  bool failed_ = false;
};

struct Table {
  uint32_t start = 0;
  uint32_t length = 0;
  bool found() const { return start != 0; }
};

// The first table with the tag, as the rasteriser finds it; a table at
// offset 0 counts as missing there too.
Table FindTable(Reader& r, uint32_t offset, const char* tag) {
  // The directory has a 12-byte header with the table count at byte 4, then 16-byte records: tag,
  // checksum, offset, length.
  const uint32_t tables = r.U16(uint64_t{offset} + 4);
  for (uint32_t t = 0; t < tables; ++t) {
    const uint64_t record = uint64_t{offset} + 12 + 16 * uint64_t{t};
    // The tag must have at least four characters. Going through uint8_t keeps a char above 127
    // from spreading its sign over the other bytes.
    if (r.U32(record) == ((uint32_t(uint8_t(tag[0])) << 24) | (uint32_t(uint8_t(tag[1])) << 16) |
                          (uint32_t(uint8_t(tag[2])) << 8) | uint32_t(uint8_t(tag[3])))) {
      return {r.U32(record + 8), r.U32(record + 12)};
    }
  }
  return {};
}

// Kerning lookups give up after this many GPOS subtables, so that a damaged
// table whose lookups all point at one long subtable list stays cheap.
constexpr int kMaxKernSubtables = 1 << 12;

// A coordinate the rasteriser stores in 16 bits, with room for its float rounding.
constexpr double kMaxCoordinate = 32760.0;

// The offset of the range record (start, end, value) of a format-2 coverage or class table
// that holds the glyph, by binary search over its sorted ranges.
std::optional<uint64_t> FindRangeRecord(Reader& r, uint64_t table, int32_t glyph) {
  // An empty table gives h = -1, so the loop is skipped. The failed() test ends the search early,
  // since zeros from bad reads would only misguide it.
  int32_t l = 0, h = static_cast<int32_t>(r.U16(table + 2)) - 1;
  while (l <= h && !r.failed()) {
    const int32_t m = (l + h) >> 1;
    const uint64_t range = table + 4 + 6 * uint64_t(m);
    if (glyph < static_cast<int32_t>(r.U16(range))) {
      h = m - 1;
    } else if (glyph > static_cast<int32_t>(r.U16(range + 2))) {
      l = m + 1;
    } else {
      return range;
    }
  }
  return std::nullopt;
}

// Position of the glyph in the coverage table, which callers use as an index, or -1 when the glyph
// is not covered or the format is unknown.
int32_t CoverageIndex(Reader& r, uint64_t table, int32_t glyph) {
  const uint32_t format = r.U16(table);
  if (format == 1) {
    int32_t l = 0, h = static_cast<int32_t>(r.U16(table + 2)) - 1;
    while (l <= h && !r.failed()) {
      const int32_t m = (l + h) >> 1;
      const int32_t id = static_cast<int32_t>(r.U16(table + 4 + 2 * uint64_t(m)));
      if (glyph < id) {
        h = m - 1;
      } else if (glyph > id) {
        l = m + 1;
      } else {
        return m;
      }
    }
  } else if (format == 2) {
    // A range stores the index of its first glyph. For glyphs 20 to 29 starting at index 5, glyph
    // 23 gives 5 + 23 - 20 = 8.
    if (const std::optional<uint64_t> range = FindRangeRecord(r, table, glyph))
      return static_cast<int32_t>(r.U16(*range + 4)) + glyph - static_cast<int32_t>(r.U16(*range));
  }
  return -1;
}

// Class 0 is a real answer, meaning the glyph is listed nowhere; -1 is kept for an unknown table
// format, so callers must test for it separately.
int32_t GlyphClass(Reader& r, uint64_t table, int32_t glyph) {
  const uint32_t format = r.U16(table);
  if (format == 1) {
    const int32_t start = static_cast<int32_t>(r.U16(table + 2));
    const int32_t count = static_cast<int32_t>(r.U16(table + 4));
    if (glyph >= start && glyph < start + count) {
      return static_cast<int32_t>(r.U16(table + 6 + 2 * uint64_t(glyph - start)));
    }
    return 0;
  }
  if (format == 2) {
    if (const std::optional<uint64_t> range = FindRangeRecord(r, table, glyph))
      return static_cast<int32_t>(r.U16(*range + 4));
    return 0;  // glyphs of no range are class 0
  }
  return -1;
}

}  // namespace

std::optional<FontTables> FontTables::Read(std::span<const uint8_t> font, uint32_t offset) {
  Reader r(font);
  const uint64_t tables = r.U16(uint64_t{offset} + 4);
  // The whole directory has to fit before its records are read. The sums are 64-bit, so a large
  // offset cannot wrap round and pass.
  if (r.failed() || uint64_t{offset} + 12 + 16 * tables > font.size()) return std::nullopt;
  for (uint64_t t = 0; t < tables; ++t) {
    const uint64_t record = uint64_t{offset} + 12 + 16 * t;
    // Covers every table in the directory, even those not used here. The later subspan calls on
    // stored offsets and lengths depend on this check, as subspan itself does not test its bounds.
    if (uint64_t{r.U32(record + 8)} + r.U32(record + 12) > font.size()) return std::nullopt;
  }

  const Table cmap = FindTable(r, offset, "cmap");
  const Table head = FindTable(r, offset, "head");
  const Table hhea = FindTable(r, offset, "hhea");
  const Table hmtx = FindTable(r, offset, "hmtx");
  const Table maxp = FindTable(r, offset, "maxp");
  const Table loca = FindTable(r, offset, "loca");
  const Table glyf = FindTable(r, offset, "glyf");  // missing in fonts with CFF outlines
  if (!cmap.found() || !head.found() || !hhea.found() || !hmtx.found() || !maxp.found() || !loca.found() ||
      !glyf.found()) {
    return std::nullopt;
  }
  // Each minimum reaches past the last fixed field read below: head byte 50, hhea byte 34, maxp
  // byte 4 and the cmap record count.
  if (head.length < 54 || hhea.length < 36 || maxp.length < 6 || cmap.length < 4) return std::nullopt;

  FontTables f;
  f.font_ = font;
  f.glyf_ = glyf.start;
  f.glyf_length_ = glyf.length;
  f.loca_ = loca.start;
  const uint32_t loca_format = r.U16(uint64_t{head.start} + 50);
  if (loca_format > 1) return std::nullopt;
  f.long_loca_ = loca_format == 1;
  f.glyph_count_ = static_cast<int32_t>(r.U16(uint64_t{maxp.start} + 4));
  if (f.glyph_count_ < 1) return std::nullopt;

  // Advances: numberOfHMetrics long records, then a bearing per further glyph.
  const int64_t long_metrics = r.U16(uint64_t{hhea.start} + 34);
  if (long_metrics < 1) return std::nullopt;
  const int64_t glyphs = f.glyph_count_;
  // A long record takes 4 bytes and a lone bearing 2. With 100 glyphs and 60 long records that is
  // 240 + 80 = 320 bytes.
  const int64_t metrics_bytes =
      glyphs <= long_metrics ? 4 * glyphs : 4 * long_metrics + 2 * (glyphs - long_metrics);
  if (hmtx.length < metrics_bytes) return std::nullopt;

  // Every loca entry inside glyf.
  const uint64_t entry = f.long_loca_ ? 4 : 2;
  // One entry more than there are glyphs, because a glyph ends where the next entry begins.
  if (loca.length < (glyphs + 1) * entry) return std::nullopt;
  for (int64_t g = 0; g <= glyphs; ++g) {
    const uint64_t at = loca.start + g * entry;
    // Short entries hold half the offset, hence the doubling. Only the upper limit is tested here;
    // GlyphData rejects a pair of entries that runs backwards.
    const uint64_t value = f.long_loca_ ? r.U32(at) : 2 * uint64_t{r.U16(at)};
    if (value > glyf.length) return std::nullopt;
  }

  // The encoding records, and the Unicode map the rasteriser picks: the last
  // Microsoft Unicode (BMP or full) or Unicode-platform record.
  const uint64_t encodings = r.U16(uint64_t{cmap.start} + 2);
  if (4 + 8 * encodings > cmap.length) return std::nullopt;
  uint64_t index_map = 0;
  for (uint64_t i = 0; i < encodings; ++i) {
    const uint64_t record = cmap.start + 4 + 8 * i;
    const uint32_t platform = r.U16(record);
    const uint32_t encoding = r.U16(record + 2);
    // No break after a match, so a later suitable record replaces an earlier one.
    if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) {
      index_map = uint64_t{cmap.start} + r.U32(record + 4);
    }
  }
  // Only the map's 2-byte format word is known to lie inside cmap after this. Its other fields
  // rest on the bounded reads in GlyphOf.
  if (index_map == 0 || index_map + 2 > uint64_t{cmap.start} + cmap.length) return std::nullopt;
  f.index_map_ = static_cast<uint32_t>(index_map);

  // Kerning tables and OS/2 are optional: a missing one leaves its start at 0, which the lookups
  // take as absent.
  const Table kern = FindTable(r, offset, "kern");
  const Table gpos = FindTable(r, offset, "GPOS");
  f.kern_ = kern.start;
  f.kern_length_ = kern.length;
  f.gpos_ = gpos.start;
  f.gpos_length_ = gpos.length;
  const Table os2 = FindTable(r, offset, "OS/2");
  f.os2_ = os2.start;
  f.os2_length_ = os2.length;
  f.ascent_ = r.S16(uint64_t{hhea.start} + 4);
  if (r.failed()) return std::nullopt;
  return f;
}

uint16_t FontTables::GlyphOf(char32_t code_point) const {
  // The lookup of the rasteriser's own map formats, every read bounded.
  Reader r(font_);
  const uint64_t m = index_map_;
  const uint32_t cp = static_cast<uint32_t>(code_point);
  int64_t glyph = 0;
  switch (r.U16(m)) {
    case 0: {
      const uint32_t bytes = r.U16(m + 2);
      // Testing bytes > 6 first keeps the unsigned bytes - 6 from wrapping to a huge count. A
      // length of 262 covers code points 0 to 255.
      if (bytes > 6 && cp < bytes - 6) glyph = r.U8(m + 6 + cp);
      break;
    }
    case 6: {
      const uint32_t first = r.U16(m + 6);
      const uint32_t count = r.U16(m + 8);
      if (cp >= first && cp < first + count) glyph = r.U16(m + 10 + 2 * uint64_t{cp - first});
      break;
    }
    case 4: {
      // This format maps 16-bit code points only; a higher one stays at glyph 0.
      if (cp > 0xFFFF) break;
      // The header stores segment count, search range and range shift doubled, as byte sizes;
      // halving turns them into counts.
      const uint32_t segments = r.U16(m + 6) >> 1;
      uint32_t search_range = r.U16(m + 8) >> 1;
      uint32_t entry_selector = r.U16(m + 10);
      const uint32_t range_shift = r.U16(m + 12) >> 1;
      const uint64_t end_count = m + 14;
      uint64_t search = end_count;
      // Finds the first segment whose end is not below cp. The search steps back one entry first
      // so that each probe looks at the last entry of a block. With ends 10, 20, 65535 and cp 15,
      // the probe at 20 does not move it, the probe at 10 does, and the final step lands on item
      // 1.
      if (cp >= r.U16(search + 2 * uint64_t{range_shift})) search += 2 * uint64_t{range_shift};
      search -= 2;
      // The second condition ends the loop once the range is used up, whatever selector the font
      // states.
      for (; entry_selector > 0 && search_range > 0; --entry_selector) {
        search_range >>= 1;
        if (cp > r.U16(search + 2 * uint64_t{search_range})) search += 2 * uint64_t{search_range};
      }
      search += 2;
      const uint64_t item = static_cast<uint16_t>((search - end_count) >> 1);
      // The extra 2 skips the padding word between the end codes and the start codes.
      const uint32_t start = r.U16(m + 14 + 2 * uint64_t{segments} + 2 + 2 * item);
      const uint32_t last = r.U16(end_count + 2 * item);
      // The end code found may belong to a segment that starts above cp; such a gap between
      // segments is unmapped.
      if (cp < start || cp > last) break;
      const uint64_t range_offset_at = m + 14 + 6 * uint64_t{segments} + 2 + 2 * item;
      const uint32_t range_offset = r.U16(range_offset_at);
      if (range_offset == 0) {
        // The sum is taken modulo 65536, as the delta may be negative: code 65 with delta -36
        // gives glyph 29.
        glyph = static_cast<uint16_t>(cp + r.S16(m + 14 + 4 * uint64_t{segments} + 2 + 2 * item));
      } else {
        // The offset counts from the position of its own field, not from the start of the map.
        glyph = r.U16(range_offset + 2 * uint64_t{cp - start} + range_offset_at);
      }
      break;
    }
    case 12:
    case 13: {
      // The group count is a full 32-bit number, so the bounds are kept in 64 bits.
      const int64_t groups = r.U32(m + 12);
      int64_t low = 0, high = groups;
      while (low < high && !r.failed()) {
        const int64_t mid = low + ((high - low) >> 1);
        const uint64_t group = m + 16 + 12 * uint64_t(mid);
        const uint32_t start_char = r.U32(group);
        const uint32_t end_char = r.U32(group + 4);
        if (cp < start_char) {
          high = mid;
        } else if (cp > end_char) {
          low = mid + 1;
        } else {
          const uint32_t start_glyph = r.U32(group + 8);
          // Format 12 numbers glyphs on through the group, so start glyph 500 gives 503 for the
          // fourth code point. Format 13 gives the whole group one glyph.
          glyph = r.U16(m) == 12 ? int64_t{start_glyph} + (cp - start_char) : int64_t{start_glyph};
          break;
        }
      }
      break;
    }
    default:
      break;
  }
  // The one exit for all formats: a bad read or an out-of-range glyph becomes 0, so callers can
  // use the result as a glyph index.
  if (r.failed() || glyph < 0 || glyph >= glyph_count_) return 0;
  return static_cast<uint16_t>(glyph);
}

int32_t FontTables::CapHeight() const {
  if (os2_ != 0) {
    Reader r(font_.subspan(os2_, os2_length_));
    // The cap height field at byte 88 exists only from OS/2 version 2 on; older tables go to the
    // next source.
    const int32_t cap = r.U16(0) >= 2 ? r.S16(88) : 0;
    if (!r.failed() && cap > 0) return cap;
  }
  const uint16_t h = GlyphOf(U'H');
  // Ten bytes are the glyph header, whose bytes 8 and 9 hold the top of its box. GlyphData has
  // placed them inside the font, so they are indexed directly.
  if (const std::optional<GlyphBytes> g = GlyphData(h); g && g->length >= 10) {
    const int32_t top = static_cast<int16_t>(font_[g->offset + 8] << 8 | font_[g->offset + 9]);
    if (top > 0) return top;
  }
  return ascent_;
}

int32_t FontTables::KernAdvance(uint16_t first, uint16_t second) const {
  // A font with GPOS never falls back to kern, even for a pair that GPOS does not list.
  if (gpos_ != 0) return GposKern(first, second);
  if (kern_ != 0) return KernTableKern(first, second);
  return 0;
}

// Walks the lookup list directly, without consulting scripts or features. Each offset is relative
// to the structure that holds it, so the position is built up step by step: list, lookup,
// subtable, pair set.
int32_t FontTables::GposKern(uint16_t first, uint16_t second) const {
  Reader r(font_.subspan(gpos_, gpos_length_));
  if (r.U16(0) != 1 || r.U16(2) != 0) return 0;
  const uint64_t lookup_list = r.U16(8);
  const uint32_t lookups = r.U16(lookup_list);
  int subtables_left = kMaxKernSubtables;
  for (uint32_t i = 0; i < lookups && !r.failed(); ++i) {
    const uint64_t lookup = lookup_list + r.U16(lookup_list + 2 + 2 * uint64_t{i});
    if (r.U16(lookup) != 2) continue;  // pair adjustment only
    const uint32_t subtables = r.U16(lookup + 4);
    for (uint32_t s = 0; s < subtables && !r.failed(); ++s) {
      // Counted over all lookups together, not for each one.
      if (--subtables_left < 0) return 0;
      const uint64_t table = lookup + r.U16(lookup + 6 + 2 * uint64_t{s});
      const uint32_t format = r.U16(table);
      const int32_t coverage = CoverageIndex(r, table + r.U16(table + 2), first);
      // A subtable that does not cover the first glyph has no say, so the search moves on to the
      // next.
      if (coverage == -1) continue;
      // Only a horizontal advance for the first glyph and nothing for the second. The fixed record
      // sizes used below, 4 bytes for a pair and 2 for a class value, hold only for this layout.
      const bool x_advance_only = r.U16(table + 4) == 4 && r.U16(table + 6) == 0;
      if (format == 1) {
        if (!x_advance_only) return 0;
        const uint32_t pair_sets = r.U16(table + 8);
        const uint64_t pair_set = table + r.U16(table + 10 + 2 * uint64_t(coverage));
        // The coverage index comes from the font and may exceed the pair sets. The offset read
        // just above is then discarded.
        if (coverage >= static_cast<int32_t>(pair_sets)) return 0;
        // Pairs are sorted by second glyph. When the pair is missing here, the loop ends and later
        // subtables are still tried, whereas a class subtable gives a final answer even when it is
        // 0.
        int32_t l = 0, h = static_cast<int32_t>(r.U16(pair_set)) - 1;
        while (l <= h && !r.failed()) {
          const int32_t m = (l + h) >> 1;
          const uint64_t pair = pair_set + 2 + 4 * uint64_t(m);
          const int32_t glyph = static_cast<int32_t>(r.U16(pair));
          if (second < glyph) {
            h = m - 1;
          } else if (second > glyph) {
            l = m + 1;
          } else {
            return r.Result(r.S16(pair + 2));
          }
        }
      } else if (format == 2) {
        if (!x_advance_only) return 0;
        const int32_t class1 = GlyphClass(r, table + r.U16(table + 8), first);
        const int32_t class2 = GlyphClass(r, table + r.U16(table + 10), second);
        const int32_t class1_count = static_cast<int32_t>(r.U16(table + 12));
        const int32_t class2_count = static_cast<int32_t>(r.U16(table + 14));
        if (class1 < 0 || class1 >= class1_count || class2 < 0 || class2 >= class2_count) return 0;
        // The values form a grid with one row per first class. Classes 2 and 3 with 10 columns
        // give entry 23, at byte 16 + 46 = 62.
        return r.Result(r.S16(table + 16 + 2 * (uint64_t(class1) * uint64_t(class2_count) + uint64_t(class2))));
      } else {
        return 0;
      }
    }
  }
  return 0;
}

int32_t FontTables::KernTableKern(uint16_t first, uint16_t second) const {
  Reader r(font_.subspan(kern_, kern_length_));
  if (r.U16(2) < 1 || r.U16(8) != 1) return 0;  // the first table, horizontal, format 0
  // Both glyphs packed into one number match the sort order of the records, so one comparison does
  // for the pair: glyphs 3 and 5 give 196613.
  const uint32_t needle = (uint32_t{first} << 16) | second;
  int32_t l = 0, h = static_cast<int32_t>(r.U16(10)) - 1;
  while (l <= h && !r.failed()) {
    const int32_t m = (l + h) >> 1;
    // Records are 6 bytes from byte 18: a 4-byte pair, then the value, which is why the value is
    // read from 22.
    const uint32_t straw = r.U32(18 + 6 * uint64_t(m));
    if (needle < straw) {
      h = m - 1;
    } else if (needle > straw) {
      l = m + 1;
    } else {
      return r.Result(r.S16(22 + 6 * uint64_t(m)));
    }
  }
  return 0;
}

std::optional<FontTables::GlyphBytes> FontTables::GlyphData(uint16_t glyph) const {
  if (glyph >= glyph_count_) return std::nullopt;
  Reader r(font_);
  uint64_t from = 0, to = 0;
  if (long_loca_) {
    from = r.U32(uint64_t{loca_} + 4 * uint64_t{glyph});
    to = r.U32(uint64_t{loca_} + 4 * uint64_t{glyph} + 4);
  } else {
    from = 2 * uint64_t{r.U16(uint64_t{loca_} + 2 * uint64_t{glyph})};
    to = 2 * uint64_t{r.U16(uint64_t{loca_} + 2 * uint64_t{glyph} + 2)};
  }
  // Equal entries pass and mean an empty glyph. The end is held to the table's length, so the
  // returned span stays inside the font.
  if (r.failed() || from > to || to > glyf_length_) return std::nullopt;
  return GlyphBytes{static_cast<uint32_t>(glyf_ + from), static_cast<uint32_t>(to - from)};
}

bool FontTables::GlyphReadable(uint16_t glyph) const {
  // Passed by reference through the recursion, so it limits the components of the whole tree, not
  // those of one level.
  int budget = kMaxComponents;
  const std::optional<double> reach = OutlineReach(glyph, 0, budget);
  return reach && *reach <= kMaxCoordinate;
}

// No value means unreadable and makes every enclosing composite unreadable too; 0.0 means readable
// but with nothing to draw.
std::optional<double> FontTables::OutlineReach(uint16_t glyph, int depth, int& budget) const {
  if (glyph >= glyph_count_) return 0.0;  // drawn as nothing
  const std::optional<GlyphBytes> bytes = GlyphData(glyph);
  if (!bytes) return std::nullopt;
  if (bytes->length == 0) return 0.0;
  if (bytes->length < 10) return std::nullopt;
  Reader r(font_.subspan(bytes->offset, bytes->length));
  const int32_t contours = r.S16(0);

  if (contours > 0) {
    int64_t last = -1;
    for (int32_t c = 0; c < contours; ++c) {
      const int64_t end = r.U16(10 + 2 * uint64_t(c));
      // Rising 16-bit ends also give each contour at least one point and keep the total at 65536
      // or less, which bounds the flags allocation.
      if (end <= last) return std::nullopt;  // contour ends must rise
      last = end;
    }
    const int64_t points = last + 1;
    // First point of the last contour, one past the end of the contour before it; needed for the
    // check after the coordinates.
    const int64_t last_start = contours > 1 ? r.U16(10 + 2 * uint64_t(contours - 2)) + 1 : 0;
    uint64_t at = 10 + 2 * uint64_t(contours);
    at += 2 + r.U16(at);  // the instructions
    std::vector<uint8_t> flags(static_cast<std::size_t>(points));
    uint32_t flag = 0, repeat = 0;
    for (int64_t i = 0; i < points; ++i) {
      if (repeat == 0) {
        flag = r.U8(at++);
        // Bit 8 says that the next byte counts further points with the same flag: a count of 3
        // covers four points in all.
        if (flag & 8) repeat = r.U8(at++);
      } else {
        --repeat;
      }
      flags[i] = static_cast<uint8_t>(flag);
    }
    double reach = 0.0;
    // All x coordinates come before all y coordinates, so the same loop runs twice with the bits
    // of each axis while the read position carries on.
    for (const auto& [short_bit, same_bit] : {std::pair{2u, 16u}, std::pair{4u, 32u}}) {
      int32_t v = 0;
      for (int64_t i = 0; i < points; ++i) {
        if (flags[i] & short_bit) {
          const int32_t d = static_cast<int32_t>(r.U8(at++));
          // The second bit has two meanings: for a one-byte step it is the sign, and for a long
          // one it says that the coordinate is unchanged and no bytes are stored.
          v += (flags[i] & same_bit) ? d : -d;
        } else if (!(flags[i] & same_bit)) {
          v += r.S16(at);
          at += 2;
        }
        reach = std::max(reach, std::abs(double(static_cast<int16_t>(v))));
      }
    }
    // One test covers the flags and both axes. It can wait until here because the loops are
    // bounded by the point count, not by the data read.
    if (r.failed()) return std::nullopt;
    // A contour that starts at the last point off the curve makes the
    // rasteriser look one point beyond the outline.
    if (last_start == points - 1 && !(flags[points - 1] & 1)) return std::nullopt;
    return reach;
  }

  if (contours < 0) {
    // Ends chains of components, including a glyph that contains itself. The outermost glyph has
    // depth 0; a simple glyph at the limit is still read.
    if (depth >= kMaxComponentDepth) return std::nullopt;
    double reach = 0.0;
    uint64_t at = 10;
    for (bool more = true; more;) {
      // Depth alone would not bound the work, since each level can list many components that
      // branch again.
      if (--budget < 0) return std::nullopt;
      const uint32_t flags = r.U16(at);
      const uint16_t component = static_cast<uint16_t>(r.U16(at + 2));
      at += 4;
      if (!(flags & 2)) return std::nullopt;  // point matching is not supported by the rasteriser
      double dx = 0.0, dy = 0.0;
      if (flags & 1) {
        dx = r.S16(at), dy = r.S16(at + 2);
        at += 4;
      } else {
        dx = static_cast<int8_t>(r.U8(at)), dy = static_cast<int8_t>(r.U8(at + 1));
        at += 2;
      }
      double a = 1.0, b = 0.0, c = 0.0, d = 1.0;
      if (flags & 8) {
        // Scales are fixed-point numbers with 14 fraction bits: 8192 stands for 0.5.
        a = d = r.S16(at) / 16384.0;
        at += 2;
      } else if (flags & 0x40) {
        a = r.S16(at) / 16384.0, d = r.S16(at + 2) / 16384.0;
        at += 4;
      } else if (flags & 0x80) {
        a = r.S16(at) / 16384.0, b = r.S16(at + 2) / 16384.0;
        c = r.S16(at + 4) / 16384.0, d = r.S16(at + 6) / 16384.0;
        at += 8;
      }
      // Tested before the recursion, so that a component number made of failed reads is not
      // followed.
      if (r.failed()) return std::nullopt;
      const std::optional<double> inner = OutlineReach(component, depth + 1, budget);
      if (!inner || *inner > kMaxCoordinate) return std::nullopt;
      // An upper bound, not the exact size: both coordinates are taken at their largest with all
      // terms adding up. The row length multiplies the offset too, so scale 0.5, offset 100 and
      // inner reach 1000 give 0.5 * (500 + 100) = 300.
      const double sx = std::hypot(a, b), sy = std::hypot(c, d);
      reach = std::max({reach, sx * ((std::abs(a) + std::abs(c)) * *inner + std::abs(dx)),
                        sy * ((std::abs(b) + std::abs(d)) * *inner + std::abs(dy))});
      more = (flags & 0x20) != 0;
    }
    return reach;
  }
  // Zero contours: there is no outline, so nothing reaches anywhere.
  return 0.0;
}

}  // namespace common_drave::mire
