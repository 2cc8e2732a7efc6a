#include "ui/drawn_text.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "cinema/user_area.h"

namespace cinema {

namespace {

// The host's string of the text; empty when the host cannot convert it.
String HostText(const std::string& text) {
  String s;
  s.SetUtf8(text);
  return s;
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

Int32 MeasureTextWidth(GeUserArea* area, const std::string& text) {
  const String s = HostText(text);
  return area && s.IsPopulated() ? area->DrawGetTextWidth(s) : 0;
}

Int32 DrawTextFrom(GeUserArea* area, Int32 x, Int32 y, const std::string& text, const Vector& colour,
                   const Vector& background) {
  if (!area) return x;
  const String s = HostText(text);
  area->DrawSetTextCol(colour, background);
  if (s.IsPopulated()) area->DrawText(s, x, y);
  return x + MeasureTextWidth(area, text);
}

Int32 DrawTextEndingAt(GeUserArea* area, Int32 x, Int32 y, const std::string& text, const Vector& colour,
                       const Vector& background) {
  const Int32 left = x - MeasureTextWidth(area, text);
  DrawTextFrom(area, left, y, text, colour, background);
  return left;
}

std::string ElideTextToWidth(GeUserArea* area, const std::string& text, Int32 maxWidth) {
  if (maxWidth >= MeasureTextWidth(area, text)) return text;
  // The starts of the characters, and the end: the lengths the text may be cut to.
  std::vector<std::size_t> cuts{0};
  for (std::size_t i = 1; i < text.size(); ++i)
    if (!IsContinuation(text[i])) cuts.push_back(i);
  cuts.push_back(text.size());
  const auto fits = [&](std::size_t i) {
    return MeasureTextWidth(area, text.substr(0, cuts[i]) + "...") <= maxWidth;
  };
  // The host's width is the sum of the glyphs' advances, so it grows with the cut: the longest
  // cut that fits with the ellipsis is found by halving.
  std::size_t lo = 1, hi = cuts.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (fits(mid)) lo = mid + 1;
    else hi = mid;
  }
  return text.substr(0, cuts[lo - 1]) + "...";
}

TextWindow FitTextWindow(GeUserArea* area, const std::string& text, std::size_t caret, std::size_t first, Int32 width) {
  const std::size_t n = text.size();
  const auto fits = [&](std::size_t a, std::size_t b) { return MeasureTextWidth(area, text.substr(a, b - a)) <= width; };
  if (fits(0, n)) return {0, n};
  caret = std::min(caret, n);
  // Widths grow with the run, so each end is found by halving: the earliest start from the last
  // draw's (or the caret, when it moved before it) that fits up to the caret, the furthest end
  // that fits from there and, at the text's end, the earliest start that still fits.
  const auto earliestStart = [&](std::size_t lo, std::size_t hi, std::size_t end) {
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (fits(mid, end)) hi = mid;
      else lo = mid + 1;
    }
    return lo;
  };
  std::size_t s = earliestStart(std::min(first, caret), caret, caret);
  std::size_t lo = caret, hi = n;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo + 1) / 2;
    if (fits(s, mid)) lo = mid;
    else hi = mid - 1;
  }
  const std::size_t e = lo;
  if (e == n) s = earliestStart(0, s, e);
  return {s, e};
}

std::vector<Int32> TextWindowCaretStops(GeUserArea* area, const std::string& text, TextWindow window, Int32 left) {
  std::vector<Int32> stops(text.size() + 1);
  for (std::size_t n = window.first; n <= window.last && n < stops.size(); ++n)
    stops[n] = left + MeasureTextWidth(area, text.substr(window.first, n - window.first));
  for (std::size_t n = 0; n < window.first && n < stops.size(); ++n) stops[n] = stops[window.first] - Int32(window.first - n);
  for (std::size_t n = window.last + 1; n < stops.size(); ++n) stops[n] = stops[window.last] + Int32(n - window.last);
  return stops;
}

Int32 RoundedCornerInset(Int32 row, Int32 radius) {
  if (radius <= 0) return 0;
  const double d = radius - row - 0.5;
  const double q = double(radius) * radius - d * d;
  if (q <= 0) return radius;
  return radius - Int32(std::sqrt(q) + 0.5);
}

}  // namespace cinema
