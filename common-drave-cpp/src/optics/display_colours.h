#pragma once

// Display rules of a projector's beam and screen colours, and the spreading
// of its handle markers on the viewport so that they never overlap. Colours
// are red, green and blue in 0..1; screen coordinates are pixels.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "optics/colour.h"
#include "mathematics/point2d.h"

namespace common_drave {

struct ScreenMarker {
  bool present = false;
  double x = 0.0;
  double y = 0.0;

  friend bool operator==(const ScreenMarker&, const ScreenMarker&) = default;
};

// A rectangle on the screen: its corner (x, y) and its size.
struct ScreenRect {
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;
  double height = 0.0;
};

// One group of the projector manager's group list.
struct ManagerGroupEntry {
  std::string name;
  bool collapsed = false;
};

// The colour mode in which a projector shows its manager row's flat colour.
inline constexpr int kFlatColourMode = 2;

// White when not lit, or when the second flag is set outside the flat mode;
// otherwise the flat colour in the flat mode and the own colour in any other.
Colour ChooseBeamColour(bool lit, bool second_flag, int colour_mode, const Colour& flat, const Colour& own);
Colour ChooseScreenColour(int colour_mode, const Colour& flat, const Colour& own);

// Clamps the channels into [0, 1] and scales a colour whose largest channel
// is below 0.5 up to 0.5 with the same hue; black becomes mid grey.
Colour BrightenChassisColour(const Colour& c);
// The same rule applied to the sRGB encoding of a linear colour.
Colour BrightenLinearColour(const Colour& c);
// The sRGB transfer functions, on a channel clamped into [0, 1] first.
double LinearToSrgbClamped(double c);
double SrgbToLinearClamped(double c);

// The minimum distance of spread markers: the preference (at least 0) plus 14 pixels.
double MarkerSpacing(double spacing_preference);
// Moves each present point that lies closer than the spacing to an earlier
// placed one onto the first free place of three rings around that neighbour,
// searched from the direction away from it (or the point's preferred
// direction when they nearly coincide). Earlier points never move; a point
// with no free place stays. Absent points come back absent at (0, 0).
std::vector<ScreenMarker> SpreadPoints(std::span<const ScreenMarker> points, std::span<const Point2D> directions,
                                       double spacing);
// Spreads the four handle markers of a projector, the two side handles
// preferring the directions across the line from marker 3 to marker 0.
std::array<ScreenMarker, 4> SpreadHandleMarkers(const std::array<ScreenMarker, 4>& markers,
                                                double spacing_preference);

// Whether a projected offset is long enough (2 pixels) to take an angle from.
bool IsScreenOffsetLongEnough(double dx, double dy);
bool IsSmallMagnitude(double x);
std::pair<bool, bool> EdgeOverhangFlags(bool vertical, const ScreenRect& r1, const ScreenRect& r2);

// Whether a group of this exact name (byte for byte) is in the list.
bool ManagerGroupListHasName(std::span<const ManagerGroupEntry> groups, std::string_view name);

}  // namespace common_drave
