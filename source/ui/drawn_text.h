// Drawing, measuring and shortening UTF-8 texts in a host user area, in its current font.
// A text the host cannot take as a string (not well-formed UTF-8) counts as empty.
#pragma once

#include <string>
#include <vector>

#include "cinema/types.h"

namespace cinema {

class GeUserArea;

// Draws text in colour on background with its left edge at x and its top at y; returns
// x + its width.
Int32 DrawTextFrom(GeUserArea* area, Int32 x, Int32 y, const std::string& text, const Vector& colour,
                   const Vector& background);
// Draws text so that it ends at x; returns its left edge, x - its width.
Int32 DrawTextEndingAt(GeUserArea* area, Int32 x, Int32 y, const std::string& text, const Vector& colour,
                       const Vector& background);
Int32 MeasureTextWidth(GeUserArea* area, const std::string& text);
// text when it fits maxWidth; else its longest prefix of whole characters that fits with
// "..." appended ("..." alone when not even one character does).
std::string ElideTextToWidth(GeUserArea* area, const std::string& text, Int32 maxWidth);
// The bytes [first, last) of a text of one-byte characters that a field `width` pixels wide
// shows: the whole text when it fits, else the longest run holding the caret that fits, kept
// starting at `first` (the last draw's) while the caret stays in sight.
struct TextWindow {
  std::size_t first = 0, last = 0;
};
TextWindow FitTextWindow(GeUserArea* area, const std::string& text, std::size_t caret, std::size_t first, Int32 width);
// One x per byte prefix of the text with the window's first byte drawn at left: the window's
// prefixes measured, those before and after it a pixel apiece beyond its ends.
std::vector<Int32> TextWindowCaretStops(GeUserArea* area, const std::string& text, TextWindow window, Int32 left);
// How far row `row` (0 at the corner's outer edge) of a rounded corner of the radius is set in.
Int32 RoundedCornerInset(Int32 row, Int32 radius);

}  // namespace cinema
