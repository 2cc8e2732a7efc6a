#include "ui/drawn_text.h"

#include <cmath>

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
  std::string copy = text;
  while (!copy.empty() && MeasureTextWidth(area, copy + "...") > maxWidth) {
    std::size_t n = copy.size() - 1;
    while (n > 0 && IsContinuation(copy[n])) --n;  // back to the byte that starts the character
    copy.erase(n);
  }
  return copy + "...";
}

Int32 RoundedCornerInset(Int32 row, Int32 radius) {
  if (radius <= 0) return 0;
  const double d = radius - row - 0.5;
  const double q = double(radius) * radius - d * d;
  if (q <= 0) return radius;
  return radius - Int32(std::sqrt(q) + 0.5);
}

}  // namespace cinema
