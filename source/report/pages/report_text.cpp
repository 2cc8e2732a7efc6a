#include "report/pages/report_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace talvo {

namespace {

// Advance widths of bytes 0x20 to 0x7E as WinAnsiEncoding places the characters there.
constexpr std::array<int16_t, 95> kRegular = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,  // space to slash
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,  // 0 to ?
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,  // @ to O
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,  // P to _
    333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,  // ` to o
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};      // p to ~
constexpr std::array<int16_t, 95> kBold = {
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278,  // space to slash
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611,  // 0 to ?
    975, 722, 722, 722, 722, 667, 611, 778, 722, 278, 556, 722, 611, 833, 722, 778,  // @ to O
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 333, 278, 333, 584, 556,  // P to _
    333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556, 278, 889, 611, 611,  // ` to o
    611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584};      // p to ~

// The 27 characters that Windows-1252 places at 0x80 to 0x9F (0 where it places none).
constexpr std::array<uint16_t, 32> kHighBlock = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Base letter of the accented bytes 0xC0 to 0xFF (0 for those with widths of their own).
constexpr char kBaseLetter[64 + 1] =
    "AAAAAA" "\0" "CEEEEIIIIDNOOOOO" "\0" "OUUUUYP" "\0"
    "aaaaaa" "\0" "ceeeeiiiionooooo" "\0" "ouuuuypy";

int AsciiAdvance(unsigned char byte, bool bold) { return (bold ? kBold : kRegular)[byte - 0x20]; }

double WidthOfBytes(std::string_view bytes, double size, bool bold) {
  long sum = 0;
  for (unsigned char b : bytes) sum += HelveticaAdvance(b, bold);
  return static_cast<double>(sum) * size / 1000.0;
}

double Width(long advances, double size) { return static_cast<double>(advances) * size / 1000.0; }

// Folds the character that starts at i into out; the position after it. A stray or broken
// sequence gives "?" and ends before the first byte that does not continue it, which is read
// again as a lead byte.
size_t DecodeUnit(std::string_view text, size_t i, std::string& out) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) {
    AppendWinAnsi(lead, out);
    return i + 1;
  }
  int more;
  uint32_t cp;
  if ((lead & 0xE0) == 0xC0) {
    more = 1, cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2, cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3, cp = lead & 0x07;
  } else {
    out += '?';
    return i + 1;
  }
  ++i;
  for (int k = 0; k < more; ++k) {
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      out += '?';
      return i;
    }
    cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    ++i;
  }
  AppendWinAnsi(cp, out);
  return i;
}

// The summed advances of a text at each of its character boundaries, so that the width of any
// stretch between two boundaries is one subtraction. A stretch decodes as it does inside the
// whole text, so its width is exactly HelveticaWidth of it.
class WidthIndex {
 public:
  WidthIndex(std::string_view text, bool bold) {
    starts_.reserve(text.size() + 1);
    sums_.reserve(text.size() + 1);
    starts_.push_back(0);
    sums_.push_back(0);
    std::string bytes;
    long sum = 0;
    for (size_t i = 0; i < text.size();) {
      bytes.clear();
      i = DecodeUnit(text, i, bytes);
      for (unsigned char b : bytes) sum += HelveticaAdvance(b, bold);
      starts_.push_back(i);
      sums_.push_back(sum);
    }
  }
  // The boundary index of a byte offset that is a boundary.
  size_t Unit(size_t offset) const {
    return size_t(std::lower_bound(starts_.begin(), starts_.end(), offset) - starts_.begin());
  }
  size_t Start(size_t unit) const { return starts_[unit]; }
  long Sum(size_t unit) const { return sums_[unit]; }
  size_t Units() const { return starts_.size(); }
  long Advances(size_t a, size_t b) const { return sums_[Unit(b)] - sums_[Unit(a)]; }
  // The end of the longest stretch from boundary a, not past boundary end, that is at most
  // the limit wide; at least one character.
  size_t Fitting(size_t a, size_t end, double size, double limit) const {
    const size_t ua = Unit(a), ue = Unit(end);
    size_t lo = ua + 1, hi = ue;  // the answer lies in [lo, hi]
    while (lo < hi) {
      const size_t mid = lo + (hi - lo + 1) / 2;
      if (Width(sums_[mid] - sums_[ua], size) <= limit)
        lo = mid;
      else
        hi = mid - 1;
    }
    return starts_[lo];
  }

 private:
  std::vector<size_t> starts_;
  std::vector<long> sums_;
};

}  // namespace

void AppendWinAnsi(uint32_t cp, std::string& out) {
  if (cp == 0x09) {
    out += ' ';
    return;
  }
  if (cp < 0x20) return;
  if ((cp >= 0x20 && cp <= 0x7E) || (cp >= 0xA0 && cp <= 0xFF)) {
    out += static_cast<char>(cp);
    return;
  }
  for (size_t i = 0; i < kHighBlock.size(); ++i)
    if (kHighBlock[i] != 0 && kHighBlock[i] == cp) {
      out += static_cast<char>(0x80 + i);
      return;
    }
  switch (cp) {
    case 0x2002: case 0x2003: case 0x2007: case 0x2009: case 0x200A: case 0x202F: out += ' '; return;
    case 0x2010: case 0x2011: case 0x2212: out += '-'; return;
    case 0x2190: out += "<-"; return;
    case 0x2192: out += "->"; return;
    case 0x2248: out += '~'; return;
    case 0x2264: out += "<="; return;
    case 0x2265: out += ">="; return;
    default: out += '?'; return;
  }
}

std::string Utf8ToWinAnsi(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) i = DecodeUnit(text, i, out);
  return out;
}

int HelveticaAdvance(unsigned char b, bool bold) {
  if (b >= 0x20 && b <= 0x7E) return AsciiAdvance(b, bold);
  switch (b) {
    case 0x82: case 0x91: case 0x92: return bold ? 278 : 222;
    case 0x84: case 0x93: case 0x94: return bold ? 500 : 333;
    case 0x85: case 0x89: case 0x97: case 0x99: case 0xC6: return 1000;
    case 0x8B: case 0x9B: case 0xB2: case 0xB3: case 0xB9: return 333;
    case 0x95: return 350;
    case 0xA0: case 0xB7: return 278;
    case 0xA9: case 0xAE: return 737;
    case 0xB0: return 400;
    case 0xBC: case 0xBD: case 0xBE: return 834;
    case 0xD7: case 0xF7: return 584;
    case 0xDF: return 611;
    case 0xE6: return 889;
    default: break;
  }
  if (b >= 0xC0) {
    const char base = kBaseLetter[b - 0xC0];
    if (base == 'i') return 278;
    if (base) return AsciiAdvance(static_cast<unsigned char>(base), bold);
  }
  return 556;
}

double HelveticaWidth(std::string_view text, double size, bool bold) {
  return WidthOfBytes(Utf8ToWinAnsi(text), size, bold);
}

void WrapParagraph(std::string_view paragraph, double size, bool bold, double first_width, double width,
                   std::vector<std::string>& lines) {
  if (paragraph.empty()) {
    lines.emplace_back();
    return;
  }
  // Every line is a stretch of the paragraph (words joined by their single spaces, or a piece
  // of a word too wide for a line), measured by the index in constant time.
  const WidthIndex index(paragraph, bold);
  bool emitted = false;
  auto limit = [&] { return emitted ? width : first_width; };
  auto fits = [&](size_t a, size_t b) { return Width(index.Advances(a, b), size) <= limit(); };
  auto emit = [&](size_t a, size_t b) {
    lines.emplace_back(paragraph.substr(a, b - a));
    emitted = true;
  };
  size_t line_start = 0, line_end = 0;  // the current line
  bool first_word = true;
  size_t start = 0;
  while (start <= paragraph.size()) {
    size_t space = paragraph.find(' ', start);
    if (space == std::string_view::npos) space = paragraph.size();
    const size_t word_start = start, word_end = space;
    start = space + 1;
    if (!first_word && fits(line_start, word_end)) {
      line_end = word_end;
      continue;
    }
    if (first_word && fits(word_start, word_end)) {
      line_start = word_start, line_end = word_end;
      first_word = false;
      continue;
    }
    if (!first_word) emit(line_start, line_end);
    first_word = false;
    size_t rest = word_start;
    while (word_end - rest >= 2 && !fits(rest, word_end)) {
      const size_t cut = index.Fitting(rest, word_end, size, limit());
      emit(rest, cut);
      rest = cut;
    }
    line_start = rest, line_end = word_end;
  }
  emit(line_start, line_end);
}

std::vector<std::string> RbWrap(std::string_view text, double size, bool bold, double first_width, double width) {
  std::vector<std::string> lines;
  size_t start = 0;
  bool first = true;
  while (true) {
    size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    std::string_view paragraph = text.substr(start, last ? std::string_view::npos : end - start);
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
    WrapParagraph(paragraph, size, bold, first ? first_width : width, width, lines);
    first = false;
    if (last) break;
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> RbWrap(std::string_view text, double size, bool bold, double width) {
  return RbWrap(text, size, bold, width, width);
}

std::vector<std::string> RbWrapBalanced(std::string_view text, double size, bool bold, double width) {
  std::vector<std::string> lines = RbWrap(text, size, bold, width);
  if (lines.size() < 2) return lines;
  double low = 0, high = width;
  for (int i = 0; i < 18; ++i) {
    const double trial = (low + high) / 2;
    if (RbWrap(text, size, bold, trial).size() > lines.size())
      low = trial;
    else
      high = trial;
  }
  return RbWrap(text, size, bold, high);
}

std::string ElideToWidth(std::string_view text, double size, bool bold, double width) {
  const WidthIndex index(text, bold);
  const size_t units = index.Units();
  if (Width(index.Sum(units - 1), size) <= width) return std::string(text);
  static constexpr std::string_view kEllipsis = "\u2026";
  const long ellipsis = HelveticaAdvance(0x85, bold);
  // The longest cut before the last character whose width with the ellipsis fits, found by
  // halving over the summed advances, which grow with the cut.
  size_t lo = 0, hi = units >= 2 ? units - 2 : 0;
  while (lo < hi) {
    const size_t mid = lo + (hi - lo + 1) / 2;
    if (Width(index.Sum(mid) + ellipsis, size) <= width)
      lo = mid;
    else
      hi = mid - 1;
  }
  // A cut falls before a lead byte only, never after a stray continuation byte.
  while (lo > 0 && (static_cast<unsigned char>(text[index.Start(lo)]) & 0xC0) == 0x80) --lo;
  if (lo == 0 || Width(index.Sum(lo) + ellipsis, size) > width) lo = 0;
  return std::string(text.substr(0, index.Start(lo))) + std::string(kEllipsis);
}

std::string RbFixed(double value, int decimals) {
  if (!std::isfinite(value)) value = 0;
  const int d = std::clamp(decimals, 0, 6);
  int64_t scale = 1;
  for (int i = 0; i < d; ++i) scale *= 10;
  const double scaled = std::round(std::fabs(value) * static_cast<double>(scale));
  // A magnitude whose scaled value reaches 2^63 does not fit the integer: such values are
  // written through the floating-point formatter, which needs no integer.
  if (scaled >= 9223372036854775808.0) {
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", d, value);
    return text;
  }
  const int64_t n = static_cast<int64_t>(scaled);
  std::string out = value < 0 && n != 0 ? "-" : "";
  out += std::to_string(n / scale);
  if (d > 0) {
    std::string frac = std::to_string(n % scale);
    out += '.' + std::string(static_cast<size_t>(d) - frac.size(), '0') + frac;
  }
  return out;
}

}  // namespace talvo
