// Screen-space drawing primitives of the projector's head-up display: icons on dark discs,
// translucent panels, filled convex polygons, textured rectangles, name bands, and dashed
// lines in the current drawing matrix. Positions are view pixels (origin top left, y down)
// unless said otherwise; colours RGB in 0..1.
#pragma once

#include <cstdint>

#include "cinema/object.h"
#include "cinema/view.h"

namespace cinema {
class ProjectorGenerator;
}

namespace talvo {

// Fill colour of the panels and icon discs.
inline const cinema::Vector kHudPanelFill{0.05, 0.05, 0.07};

// The icon on its disc, half size around the centre, then the drawing matrix goes back to the
// object's global matrix (the identity without object). Nothing without icon.
void DrawHudIcon(cinema::BaseDraw* bd, const cinema::BaseObject* op, const cinema::BaseBitmap* icon,
                 const cinema::Vector& centre, double size);
// As DrawHudIcon, the icon turned by angle (radians) around its centre.
void DrawRotatedHudIcon(cinema::BaseDraw* bd, const cinema::BaseObject* op, const cinema::BaseBitmap* icon,
                        const cinema::Vector& centre, double size, double angle);
// A dark translucent disc of radius half + 4 (20 corners).
void DrawIconDisc(cinema::BaseDraw* bd, const cinema::Vector& centre, double half);
// The panel rectangle in the panel colour, translucent by the HUD opacity preference (1012);
// nothing at opacity 0.
void DrawHudPanelBackground(cinema::BaseDraw* bd, double left, double top, double right, double bottom);
// A fan of triangles (p0, pi, pi+1) in one colour; nothing below 3 points.
void FillConvexPolygon(cinema::BaseDraw* bd, const cinema::Vector* points, int32_t count,
                       const cinema::Vector& colour);
// The bitmap's (0, 0)..(u, v) part over the rectangle, with white corners and the bitmap's
// alpha; with reset the texture setting goes back to 0 afterwards.
void DrawBitmapRect(cinema::BaseDraw* bd, const cinema::BaseBitmap* bitmap, double x0, double y0, double x1,
                    double y1, double u, double v, bool reset);
// The object's name band over the (floored) rectangle; nothing for an empty text or a band
// smaller than 8 x 6 pixels.
void DrawNameBand(cinema::ProjectorGenerator* generator, cinema::BaseDraw* bd, const cinema::String& text,
                  double x0, double y0, double x1, double y1, int32_t inset);
// A dashed line in the current drawing matrix: about one dash per 1.8 dash lengths, solid
// when too short for two dashes, nothing below 1e-4 or for a length that is not finite. A
// line takes at most kMaxDashesPerLine dashes: a longer one gets longer dashes.
inline constexpr int kMaxDashesPerLine = 256;
void DrawDashedLine(cinema::BaseDraw* bd, const cinema::Vector& p1, const cinema::Vector& p2, double dash);

}  // namespace talvo
