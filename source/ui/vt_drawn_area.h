// The drawn-area base of the plug-in's self-painted dialog panels: a palette derived from the
// host's interface colours, the em unit, click zones recorded while painting and reported to
// the dialog as one action message, wheel scrolling with a thin drawn scroll bar, the
// standard list row and the minimum height of a list.
#pragma once

#include <string>
#include <vector>

#include "cinema/container.h"
#include "cinema/input.h"
#include "cinema/user_area.h"

namespace cinema {

// Entries of the click message: the action message "bACT" with the sending area's gadget id.
inline constexpr Int32 kClickAction = FourCC("psac");
inline constexpr Int32 kClickValue = FourCC("psvl");
inline constexpr Int32 kClickValue2 = FourCC("psv2");
inline constexpr Int32 kClickValue3 = FourCC("psv3");
inline constexpr Int32 kClickDouble = FourCC("psdb");
inline constexpr Int32 kClickRight = FourCC("psrg");

// The click message of an area: every entry written.
BaseContainer AreaClickMessage(Int32 gadgetId, Int32 action, Int32 value, Int32 value2, Int32 value3,
                               bool doubleClick, bool rightButton);

// One recorded rectangle: x1, y1 included, x2, y2 excluded.
struct ClickZone {
  Int32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Int32 action = 0, value = 0, value2 = 0;
  bool Contains(Int32 x, Int32 y) const { return x1 <= x && x < x2 && y1 <= y && y < y2; }
  friend bool operator==(const ClickZone&, const ClickZone&) = default;
};

// Colours 0..1 a channel, derived from the host's background and text colours.
struct VtPalette {
  Vector background, text, sunken, band, rowAlt, raised, hairline, textBright, textStrong, textSoft, textDim, selection;
};

// The accent mixed into the selection, and the selection stripe of a selected row.
inline const Vector kVtAccent{0.184, 0.498, 0.847};
inline const Vector kVtHighlight{0.341, 0.647, 0.918};

class VtDrawnArea : public GeUserArea {
 public:
  bool InputEvent(const BaseContainer& msg) override;
  // A click that hit no zone; nothing here.
  virtual void OnEmptyClick(Int32 x, Int32 y, bool rightButton) {}

  void DerivePalette();
  // Selects font 1; returns the standard row height.
  Int32 SetupFont();
  // n em units in pixels: (n * width of "0" in font 1 + 3) / 7.
  Int32 EmUnits(Int32 n);
  void PushClickZone(Int32 x, Int32 y, Int32 width, Int32 height, Int32 action, Int32 value, Int32 value2);
  void ClampScroll();
  void DrawScrollBar();
  void DragScrollBar(Int32 x, Int32 y);
  void PaintRowBackground(Int32 y, Int32 width, Int32 height, Int32 index, const std::string& text,
                          const std::string& rightText, bool selected);
  Int32 ListMinHeight(Int32 rows);

  VtPalette palette{};
  std::vector<ClickZone> zones;
  Int32 currentFont = kFontStandard;
  Int32 textHeight = 16;
  Int32 gadgetId = 0;
  Int32 scrollY = 0;
  Int32 scrollX = 0;
  Int32 contentWidth = 0;
  Int32 contentHeight = 0;
  Int32 scrollBarInset = 0;
  Int32 scrollTop = 0;

 private:
  // The scroll bar's geometry; false when there is none.
  struct ScrollBarGeometry {
    Int32 length = 0, travel = 0, range = 0, offset = 0;
  };
  bool ScrollBar(ScrollBarGeometry* g) const;
};

}  // namespace cinema
