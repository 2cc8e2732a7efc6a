/*
 * Paints a throw-ratio gauge from a layout computed beforehand, so the pixel geometry comes from
 * GaugeLayout and little is measured here. Horizontal and vertical scales share one code path:
 * positions are kept as a distance along the axis and one across it, and At turns the pair into a
 * pixel. The panel goes down first, then ticks with labels, the caption, the bands, the marker and
 * the grip. All of this needs the screen matrix, so the last step hands the view a lens or object
 * matrix again.
 */
#include "projector/viewport/tr_scale_overlay.h"

#include <cmath>

#include "optics/lens/throw_ratio_colour.h"
#include "projector/projector_params.h"
#include "projector/projector_prefs.h"
#include "projector/viewport/viewport_primitives.h"

namespace talvo {

using namespace cinema;

namespace {

const Vector kTickPen{0.24, 0.24, 0.28};
const Vector kStubPen{0.55, 0.55, 0.6};
const Vector kMarkerPen{0.62, 0.62, 0.66};
const Vector kGripPen{0.45, 0.45, 0.5};
constexpr double kTwoPi = 6.283185307179586;

// A point at (along, across) of the axis.
Vector At(const GaugeLayout& g, double along, double across) {
  // For along 120 and across 40 this gives (120, 40) on a horizontal scale and (40, 120) on a
  // vertical one.
  return g.along_x ? Vector(along, across, 0) : Vector(across, along, 0);
}

void FillBox(BaseDraw* bd, double x1, double y1, double x2, double y2, const Vector& colour) {
  const Vector box[4] = {{x1, y1, 0}, {x2, y1, 0}, {x2, y2, 0}, {x1, y2, 0}};
  FillConvexPolygon(bd, box, 4, colour);
}

void DrawBand(BaseDraw* bd, const GaugeLayout& g, const GaugeBand& band, int32_t current_lens, double fade) {
  const common_drave::Colour c =
      common_drave::ThrowRatioGaugeColor(band.window_min, band.window_max, band.lens_id == current_lens,
                                         band.single_ratio, fade);
  const Vector colour(c.r, c.g, c.b);
  if (!band.single_ratio) {
    FillBox(bd, band.x1, band.y1, band.x2, band.y2, colour);
    return;
  }
  // The disc stands 3 pixels proud of a band and never has a radius below 5: a thickness of 10
  // gives 8, a thickness of 2 gives 5 instead of 4.
  const double r = std::max(5.0, g.band_thickness / 2 + 3);
  const Vector centre((band.x1 + band.x2) / 2, (band.y1 + band.y2) / 2, 0);
  for (int k = 0; k < 20; ++k) {
    const double a0 = kTwoPi * k / 20, a1 = kTwoPi * (k + 1) / 20;
    // Each slice is a triangle passed as four points with the centre repeated, so the second
    // triangle of its fan has no area.
    const Vector slice[4] = {centre + Vector(r * std::cos(a0), r * std::sin(a0), 0),
                             centre + Vector(r * std::cos(a1), r * std::sin(a1), 0), centre, centre};
    FillConvexPolygon(bd, slice, 4, colour);
  }
  // A bar 2 pixels thick across the axis.
  const double along = g.along_x ? centre.x : centre.y, across = g.along_x ? centre.y : centre.x;
  // The bar sticks out 3 pixels past the disc on both sides: with r = 8 it reaches 11 pixels from
  // the centre.
  const Vector a = At(g, along - 1, across - (r + 3)), b = At(g, along + 1, across + (r + 3));
  FillBox(bd, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), colour);
}

}  // namespace

void DrawThrowRatioScaleOverlay(ProjectorGenerator*, BaseObject* op, BaseDraw* bd, const GaugeLayout& g,
                                const Matrix* lens_frame) {
  // Returning here leaves the view's drawing matrix as the caller had it.
  if (!bd || !g.valid) return;
  bd->SetScreenMatrix();
  DrawHudPanelBackground(bd, g.panel_box.left, g.panel_box.top, g.panel_box.right, g.panel_box.bottom);
  bd->SetScreenMatrix();

  // Across the axis: the bar's extent, and where the tick stubs run.
  const double bar_a = g.along_x ? g.bar_box.top : g.bar_box.left;
  const double bar_b = g.along_x ? g.bar_box.bottom : g.bar_box.right;
  // Stubs point away from the bar by 4 pixels, downwards on a horizontal scale and to the left on
  // a vertical one.
  const double stub_a = g.along_x ? g.bar_box.bottom : g.bar_box.left;
  const double stub_b = g.along_x ? g.bar_box.bottom + 4 : g.bar_box.left - 4;
  // Far enough from every pixel position that the first label passes the distance test below.
  double last_label = -1e9;
  for (size_t i = 0; i < g.tick_values.size(); ++i) {
    const double p = ScaleValueToPixel(g, g.tick_values[i]);
    bd->SetPen(kTickPen);
    bd->DrawLine(At(g, p, bar_a), At(g, p, bar_b));
    bd->SetPen(kStubPen);
    bd->DrawLine(At(g, p, stub_a), At(g, p, stub_b));
    // The test comes after the lines, so a tick without a label still gets its mark.
    if (i >= g.tick_labels.size()) continue;
    const double width = i < g.tick_label_widths.size() ? g.tick_label_widths[i] : 0;
    const double extent = g.along_x ? width : g.label_height - 1;
    // A label too close to the last one drawn is dropped. With a width of 20 on a horizontal
    // scale, a label at 100 suppresses one at 120 (20 < 23) but not one at 125. Only drawn labels
    // move last_label, so a dropped one does not push out its successor.
    if (std::abs(p - last_label) < extent + 3) continue;
    last_label = p;
    if (g.along_x)
      bd->DrawText(g.tick_labels[i], Int32(p - width / 2), Int32(g.label_line));
    else
      bd->DrawText(g.tick_labels[i], Int32(g.label_line), Int32(p - g.label_height / 2));
  }
  bd->DrawText(kGaugeCaption, Int32(g.caption_x), Int32(g.caption_y));

  const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  // Without an object or its container the current lens is 0, and bands are compared with that id.
  const int32_t current_lens = bc ? bc->GetInt32(kProjLens) : 0;
  const double fade = GetProjectorPref1012();
  for (const GaugeBand& band : g.bands) DrawBand(bd, g, band, current_lens, fade);

  // The marker reaches 5 pixels beyond both bar edges.
  const double p = g.marker_position;
  const double m_a = g.along_x ? g.bar_box.bottom + 5 : g.bar_box.right + 5;
  const double m_b = g.along_x ? g.bar_box.top - 5 : g.bar_box.left - 5;
  // An editable ratio gets a white marker two lines wide, a fixed one a single grey line.
  if (g.ratio_editable) {
    bd->SetPen(Vector(1, 1, 1));
    bd->DrawLine(At(g, p, m_a), At(g, p, m_b));
    bd->DrawLine(At(g, p + 1, m_a), At(g, p + 1, m_b));
  } else {
    bd->SetPen(kMarkerPen);
    bd->DrawLine(At(g, p, m_a), At(g, p, m_b));
  }

  const double gx = g.grip_box.right, gy = g.grip_box.bottom;
  bd->SetPen(kGripPen);
  // Three diagonals across the lower right corner, 3 pixels apart. For a corner at (100, 50) the
  // shortest runs from (99, 47) to (97, 49), the longest from (99, 41) to (91, 49).
  for (int i = 1; i <= 3; ++i) bd->DrawLine(Vector(gx - 1, gy - 3 * i, 0), Vector(gx - 3 * i, gy - 1, 0));

  if (lens_frame)
    bd->SetDrawMatrix(op, *lens_frame);
  else
    bd->SetDrawMatrix(op, op ? op->GetMg() : Matrix());
}

}  // namespace talvo
