/*
 * Turns the display's shapes into the view's polygon, texture and line calls. Discs and panels go
 * through FillConvexPolygon, and icons and name bands become textured rectangles. Transparency is
 * set back to 0 after each translucent fill, but the matrix is treated differently: the icon
 * functions restore the object's matrix, while panels and name bands leave the view in screen
 * space. Discs, bitmap rectangles and dashed lines set no matrix, so their caller must have chosen
 * one.
 */
#include "projector/viewport/viewport_primitives.h"

#include <algorithm>
#include <cmath>

#include "projector/projector_generator.h"
#include "projector/projector_prefs.h"

namespace talvo {

using namespace cinema;

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr Int32 kDiscTransparency = -5;

const Vector kWhite{1, 1, 1};
const Vector kFacing{0, 0, 1};

void RestoreObjectMatrix(BaseDraw* bd, const BaseObject* op) {
  bd->SetDrawMatrix(op, op ? op->GetMg() : Matrix());
}

void DrawIconQuad(BaseDraw* bd, const BaseObject* op, const BaseBitmap* icon, const Vector& centre, double size,
                  double angle) {
  // Checked before the disc, so a missing icon leaves no empty disc behind.
  if (!bd || !icon) return;
  bd->SetScreenMatrix();
  const double half = size / 2;
  // Drawn before the texture so that the icon lies on top of it.
  DrawIconDisc(bd, centre, half);
  const double c = std::cos(angle), s = std::sin(angle);
  const double corners[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
  Vector points[4], colours[4], normals[4];
  for (int i = 0; i < 4; ++i) {
    const double x = corners[i][0], y = corners[i][1];
    // A rotation about the centre; with y pointing down, a positive angle turns clockwise on
    // screen. For half = 10 and a quarter turn, the corner (-10, -10) moves to (10, -10).
    points[i] = Vector(centre.x + x * c - y * s, centre.y + y * c + x * s, 0);
    colours[i] = kWhite;
    normals[i] = kFacing;
  }
  // In the same order as the corners, so the picture turns together with the quad.
  const Vector uvs[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  bd->DrawTexture(icon, points, colours, normals, uvs, kDrawAlphaBitmapTinted, 0);
  RestoreObjectMatrix(bd, op);
}

}  // namespace

void DrawHudIcon(BaseDraw* bd, const BaseObject* op, const BaseBitmap* icon, const Vector& centre, double size) {
  DrawIconQuad(bd, op, icon, centre, size, 0);
}

void DrawRotatedHudIcon(BaseDraw* bd, const BaseObject* op, const BaseBitmap* icon, const Vector& centre,
                        double size, double angle) {
  DrawIconQuad(bd, op, icon, centre, size, angle);
}

void DrawIconDisc(BaseDraw* bd, const Vector& centre, double half) {
  if (!bd) return;
  constexpr int kCorners = 20;
  Vector points[kCorners];
  const double r = half + 4;
  for (int k = 0; k < kCorners; ++k) {
    const double a = kTwoPi * k / kCorners;
    points[k] = Vector(centre.x + r * std::cos(a), centre.y + r * std::sin(a), 0);
  }
  bd->SetTransparency(kDiscTransparency);
  FillConvexPolygon(bd, points, kCorners, kHudPanelFill);
  bd->SetTransparency(0);
}

void DrawHudPanelBackground(BaseDraw* bd, double left, double top, double right, double bottom) {
  const double opacity = GetProjectorPref1012();
  if (!bd || opacity <= 0) return;
  bd->SetScreenMatrix();
  // Opacity 0.5 gives 127.5 + 0.5 = 128, passed as -128. Full opacity would give 0, which the
  // lower limit raises to 5.
  bd->SetTransparency(-std::max(5, int((1 - opacity) * 255 + 0.5)));
  const Vector rect[4] = {{left, top, 0}, {right, top, 0}, {right, bottom, 0}, {left, bottom, 0}};
  FillConvexPolygon(bd, rect, 4, kHudPanelFill);
  bd->SetTransparency(0);
}

void FillConvexPolygon(BaseDraw* bd, const Vector* points, int32_t count, const Vector& colour) {
  if (!bd || !points || count < 3) return;
  const Vector colours[3] = {colour, colour, colour};
  // The condition i + 1 < count keeps points[i + 1] inside the array; four points give two
  // triangles.
  for (int32_t i = 1; i + 1 < count; ++i) {
    const Vector triangle[3] = {points[0], points[i], points[i + 1]};
    bd->DrawPolygon(triangle, colours, 3);
  }
}

void DrawBitmapRect(BaseDraw* bd, const BaseBitmap* bitmap, double x0, double y0, double x1, double y1, double u,
                    double v, bool reset) {
  if (!bd || !bitmap) return;
  bd->SetTextureSetting(-1);
  const Vector points[4] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
  const Vector colours[4] = {kWhite, kWhite, kWhite, kWhite};
  const Vector normals[4] = {kFacing, kFacing, kFacing, kFacing};
  const Vector uvs[4] = {{0, 0, 0}, {u, 0, 0}, {u, v, 0}, {0, v, 0}};
  bd->DrawTexture(bitmap, points, colours, normals, uvs, kDrawAlphaBitmap, 0);
  if (reset) bd->SetTextureSetting(0);
}

void DrawNameBand(ProjectorGenerator* generator, BaseDraw* bd, const String& text, double x0, double y0, double x1,
                  double y1, int32_t inset) {
  if (!generator || !bd || text.IsEmpty()) return;
  // The edges are floored, not the size, so the requested bitmap matches the drawn rectangle pixel
  // for pixel: 10.7 to 110.9 becomes 10 to 110, a width of 100.
  x0 = std::floor(x0), y0 = std::floor(y0), x1 = std::floor(x1), y1 = std::floor(y1);
  const NameBandBitmap band =
      generator->GetNameBandBitmap(text, Int32(x1 - x0), Int32(y1 - y0), std::max<int32_t>(0, inset));
  // The matrix is set only after this check, so a refused band changes nothing in the view.
  if (!band.bitmap) return;
  bd->SetScreenMatrix();
  DrawBitmapRect(bd, band.bitmap, x0, y0, x1, y1, band.u, band.v, true);
}

void DrawDashedLine(BaseDraw* bd, const Vector& p1, const Vector& p2, double dash) {
  if (!bd) return;
  const Vector d = p2 - p1;
  const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // The negated comparison also catches a length that is not a number, since every ordered
  // comparison with one is false.
  if (!(length >= 1e-4) || !std::isfinite(length)) return;  // too short, or no line at all
  // The count in double: an edge of many dash lengths (or a dash that is not a number) never
  // reaches the integer conversion unbounded.
  const double count = dash > 0 ? length / (1.8 * dash) + 0.5 : 0;
  if (!(count >= 2)) {
    bd->DrawLine(p1, p2);
    return;
  }
  int n = int(std::min(count, double(kMaxDashesPerLine)));
  if (n == kMaxDashesPerLine) dash = length / (1.8 * n);  // longer dashes, in the same rhythm
  // Spreads the rest evenly so that the last dash ends exactly on p2. Length 10 with dash 2 gives
  // a count of 3.28, so n = 3 and gap = (10 - 6) / 2 = 2, with dashes at 0, 4 and 8. At this point
  // n is at least 2, so the divisor is never 0.
  const double gap = (length - n * dash) / (n - 1);
  if (gap <= 0) {
    bd->DrawLine(p1, p2);
    return;
  }
  const Vector u = d * (1.0 / length);
  for (int i = 0; i < n; ++i) {
    // Computed from i rather than summed up, so rounding does not build up along the line.
    const double s = i * (gap + dash);
    bd->DrawLine(p1 + u * s, p1 + u * (s + dash));
  }
}

}  // namespace talvo
