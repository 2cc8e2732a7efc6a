/*
 * Turns the generator's lens-shift zone and the object's shift settings into screen-space lines
 * and tinted icons. The object pass and the handle pass each ask for the zone's layout anew and
 * hand it to the same two routines, one for the zone and one for the image rectangles, so the
 * diagram is built the same way in both. Coordinates stay in picture widths until the layout's
 * mapping or scale makes pixels of them. Later drawing covers earlier drawing, so backgrounds come
 * first and icons last. Without a zone the object pass draws a placeholder and the handle pass
 * draws nothing.
 */
#include "projector/viewport/hud_drawing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "optics/shift/image_circle_limits.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/projector_state.h"
#include "projector/viewport/viewport_primitives.h"
#include "projector/viewport/viewport_resources.h"

namespace talvo {

using namespace cinema;

namespace {

const Vector kZonePen{1.0, 0.8, 0.0};
const Vector kZoneUnderOutlinesPen{0.78, 0.78, 0.78};
const Vector kImagePen{0.3, 0.3, 0.3};
const Vector kShiftedPen{1.0, 0.4, 0.7};
const Vector kShiftedActivePen{1.0, 0.6, 0.1};
const Vector kOutlinePen{0.45, 0.45, 0.48};
const Vector kGripPen{0.45, 0.45, 0.5};
const Vector kHoverFill{44 / 255.0, 60 / 255.0, 78 / 255.0};
const Vector kHighlightTint{87 / 255.0, 165 / 255.0, 234 / 255.0};

void DrawClosed(BaseDraw* bd, const std::vector<Vector>& points) {
  for (size_t i = 0; i < points.size(); ++i) bd->DrawLine(points[i], points[(i + 1) % points.size()]);
}

std::vector<Vector> Rectangle(double x0, double y0, double x1, double y1) {
  return {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
}

// The corner x, y lies at the grip's bottom right: the three diagonals run from 3, 6 and 9 pixels
// left of it to the same distance above it, staying inside the panel.
void DrawGrip(BaseDraw* bd, double x, double y) {
  bd->SetScreenMatrix();
  bd->SetPen(kGripPen);
  for (int i = 1; i <= 3; ++i) bd->DrawLine(Vector(x - 3 * i, y - 1, 0), Vector(x - 1, y - 3 * i, 0));
}

}  // namespace

int32_t HudToolbarSlotOfHandle(int32_t handle) {
  for (int32_t k = 0; k < kHudToolbarSlots; ++k)
    if (kHudToolbarSlotHandles[k] == handle) return k;
  return -1;
}

double HudImageAspect(const ProjectorGenerator* generator, const BaseContainer* bc) {
  // A custom projector is told by a source other than 0. Without settings the current state
  // decides, and without a state the result is 0.5625, which is 9 / 16.
  if (bc && bc->GetInt32(kProjSource) != 0)
    return double(CustomMatrixSide(*bc, kProjCustomMatrixH)) / double(CustomMatrixSide(*bc, kProjCustomMatrixW));
  const std::shared_ptr<const ProjectorState> state = generator ? generator->CurrentState() : nullptr;
  return state ? double(std::max(state->matrix_height, 1)) / double(std::max(state->matrix_width, 1)) : 0.5625;
}

void DrawLensShiftDiagram(const ProjectorGenerator* generator, BaseDraw* bd, const ShiftZoneMapping& layout,
                          const BaseContainer* bc) {
  if (!generator || !bd || !layout.valid) return;
  // Taken as a copy, so the edge indices below refer to the same polygon they are checked against.
  const LensShiftZone zone = generator->CurrentShiftZone();
  std::vector<common_drave::Point2D> units;
  if (bc && zone.polygon.size() >= 3) {
    const std::shared_ptr<const ProjectorState> state = generator->CurrentState();
    const ProjectorFrameConfig config = ReadProjectorFrameConfig(bc, state && state->loaded ? state.get() : nullptr);
    // The product is formed in 64 bits because two large counts could overflow 32.
    if (config.enabled && int64_t(config.first_count) * config.second_count > 1)
      units = StackUnitPolygons(config, std::max(bc->GetFloat(kProjImageWidth), 0.001));
  }
  common_drave::ImageCircle circle;
  for (const auto& [x, y] : zone.polygon) circle.points.push_back({x, y});
  circle.matrix_width = 1;
  circle.aspect = zone.aspect > 1e-6 ? zone.aspect : 1;
  const common_drave::ShiftOutlines outlines = common_drave::RigShiftLimitOutlines(circle, units);

  const int32_t n = int32_t(zone.polygon.size());
  if (n > 0 && !zone.edges.empty()) {
    bd->SetScreenMatrix();
    // Yellow marks the limit that counts: the zone itself when there are no outlines, else the
    // outlines, with the zone in grey beneath them.
    bd->SetPen(outlines.empty() ? kZonePen : kZoneUnderOutlinesPen);
    for (const auto& [a, b] : zone.edges) {
      // An edge holds two indices into the polygon; one outside 0..n-1 is skipped, since it would
      // read beyond the points.
      if (a < 0 || b < 0 || a >= n || b >= n) continue;
      bd->DrawLine(layout.Map(zone.polygon[size_t(a)].first, zone.polygon[size_t(a)].second),
                   layout.Map(zone.polygon[size_t(b)].first, zone.polygon[size_t(b)].second));
    }
  }
  if (!outlines.empty()) {
    bd->SetScreenMatrix();
    bd->SetPen(kZonePen);
    for (const std::vector<common_drave::Point2D>& outline : outlines) {
      std::vector<Vector> points;
      for (const common_drave::Point2D& p : outline) points.push_back(layout.Map(p.x, p.y));
      DrawClosed(bd, points);
    }
  }
}

void DrawShiftRectangles(const ProjectorGenerator* generator, BaseDraw* bd, const ShiftZoneMapping& layout,
                         double shift_x, double shift_y, double aspect, bool emphasised) {
  if (!generator || !bd || !layout.valid) return;
  const LensShiftZone zone = generator->CurrentShiftZone();
  // Half the picture's height in picture widths: 0.5625 gives 0.28125. The zone's own aspect goes
  // before the caller's.
  const double c = (zone.aspect > 1e-6 ? zone.aspect : aspect) / 2;
  const Vector a = layout.Map(-0.5, c), b = layout.Map(0.5, -c);
  const double x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x), y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
  bd->SetScreenMatrix();
  bd->SetPen(kImagePen);
  // Drawn one pixel inside, so that at zero shift the moved outline, drawn later on the exact
  // edges, does not hide it.
  DrawClosed(bd, Rectangle(x0 + 1, y0 + 1, x1 - 1, y1 - 1));
  // Rounding the offset once moves the four corners by the same whole pixels and keeps the
  // rectangle's size. At scale 50 a shift of 0.25 is 12.5 and becomes 13. An upward shift lowers
  // the pixel y, hence the minus.
  const double dx = std::round(shift_x * layout.scale), dy = -std::round(shift_y * layout.scale);
  bd->SetPen(emphasised ? kShiftedActivePen : kShiftedPen);
  std::vector<Vector> moved;
  for (const Vector& p : {layout.Map(-0.5, c), layout.Map(0.5, c), layout.Map(0.5, -c), layout.Map(-0.5, -c)})
    moved.push_back(Vector(p.x + dx, p.y + dy, 0));
  DrawClosed(bd, moved);
}

void DrawHudObjectPass(ProjectorGenerator* generator, BaseObject* op, BaseDraw* bd, const HudInteraction& interaction) {
  if (!generator || !op || !bd) return;
  const BaseContainer* bc = op->GetDataInstance();
  const bool toolbar = bc && bc->GetBool(kProjDrawHudToolbar);
  const double aspect = HudImageAspect(generator, bc);
  const double shift_x = bc ? bc->GetFloat(kProjShiftH) : 0, shift_y = bc ? bc->GetFloat(kProjShiftV) : 0;
  const bool emphasised = interaction.shift_drag || interaction.hover_handle == kHudShiftHandle;

  if (!generator->CurrentShiftZone().polygon.empty()) {
    const ShiftZoneMapping layout = ShiftZoneLayout(generator, op, bd);
    if (layout.valid) {
      // Stored for a valid zone layout alone; the placeholder branch leaves the earlier value
      // standing.
      generator->HudScale().store(layout.scale);
      const bool named = toolbar || layout.panel_count > 1;
      const HudToolbar bar = HudToolbarLayout(layout.centre_x, layout.centre_y, layout.mean_radius, toolbar);
      // With a name the background starts where the name band ends, else 4 pixels above the
      // diagram.
      const double top = named ? bar.label_bottom : layout.centre_y - layout.mean_radius - 4;
      DrawHudPanelBackground(bd, bar.box_left, top, bar.box_right, bar.box_bottom);
      DrawLensShiftDiagram(generator, bd, layout, bc);
      DrawShiftRectangles(generator, bd, layout, shift_x, shift_y, aspect, emphasised);
      if (named) {
        bd->SetScreenMatrix();
        bd->SetPen(kOutlinePen);
        DrawClosed(bd, Rectangle(bar.box_left, bar.box_top, bar.box_right, bar.box_bottom));
        // The last argument is the text's distance from the band's left edge, which is one pixel
        // inside the box.
        DrawNameBand(generator, bd, op->GetName(), bar.box_left + 1, bar.label_top - 2, bar.box_right - 1,
                     bar.label_bottom, int32_t(bar.label_left - bar.box_left - 1));
      }
      if (layout.panel_index == 0)
        DrawGrip(bd, layout.centre_x + layout.mean_radius + 4, layout.centre_y + layout.mean_radius + 4);
    }
  } else {
    const HudPanelPlace place = HudPanelPlacement(generator, op, bd);
    const double s = place.size, x = place.centre_x, y = place.centre_y, v = 0.65 * s;
    DrawHudPanelBackground(bd, x - v - 4, y - v - 4, x + v + 4, y + v + 4);
    bd->SetScreenMatrix();
    bd->SetPen(kZonePen);
    constexpr double kTwoPi = 6.2831853;
    for (int k = 0; k < 16; ++k) {
      const double a0 = kTwoPi * k / 16, a1 = kTwoPi * (k + 1) / 16;
      bd->DrawLine(Vector(x + v * std::cos(a0), y + v * std::sin(a0), 0),
                   Vector(x + v * std::cos(a1), y + v * std::sin(a1), 0));
    }
    bd->SetPen(kShiftedPen);
    // One picture width is s pixels here, so a shift of 0.25 at size 76 moves the image 19 pixels.
    const double cx = x + s * shift_x, cy = y - s * shift_y, hw = s / 2, hh = s / 2 * aspect;
    DrawClosed(bd, Rectangle(cx - hw, cy - hh, cx + hw, cy + hh));
    if (toolbar || place.count > 1)
      DrawNameBand(generator, bd, op->GetName(), x - v - 4, y - v - 18, x + v + 4, y - v + 7, 4);
    if (place.index == 0) DrawGrip(bd, x + v + 4, y + v + 4);
  }
  // The drawing above leaves the screen matrix set; the identity without an object is put back for
  // what is drawn next.
  bd->SetDrawMatrix(nullptr, Matrix());
}

void DrawHudHandlePass(ProjectorGenerator* generator, BaseObject* op, BaseDraw* bd, const HudInteraction& interaction) {
  if (!generator || !op || !bd || generator->CurrentShiftZone().polygon.empty()) return;
  const ShiftZoneMapping layout = ShiftZoneLayout(generator, op, bd);
  if (!layout.valid) return;
  const BaseContainer* bc = op->GetDataInstance();
  DrawLensShiftDiagram(generator, bd, layout, bc);
  DrawShiftRectangles(generator, bd, layout, bc ? bc->GetFloat(kProjShiftH) : 0, bc ? bc->GetFloat(kProjShiftV) : 0,
                      HudImageAspect(generator, bc),
                      interaction.shift_drag || interaction.hover_handle == kHudShiftHandle);
  if (!bc || !bc->GetBool(kProjDrawHudToolbar)) return;

  const HudToolbar bar = HudToolbarLayout(layout.centre_x, layout.centre_y, layout.mean_radius, true);
  const double s = bar.icon_size, half = s / 2;
  bd->SetScreenMatrix();
  DrawBitmapRect(bd, generator->GetPanelTileBitmap(), bar.box_left + 1, bar.icon_row_y - half - 2, bar.box_right - 1,
                 bar.icon_row_y + half + 2, 1, 1, false);
  // Also -1 when highlighting is off or the hovered handle has no slot; then no square is drawn
  // and the icons keep the white tint.
  const int32_t hovered = interaction.hover_colouring ? HudToolbarSlotOfHandle(interaction.hover_handle) : -1;
  const auto slot_x = [&](int32_t k) { return bar.first_icon_x + k * (s + bar.gap); };
  if (hovered >= 0) {
    const double r = half + 2, x = slot_x(hovered), y = bar.icon_row_y;
    const Vector square[4] = {{x - r, y - r, 0}, {x + r, y - r, 0}, {x + r, y + r, 0}, {x - r, y + r, 0}};
    // Drawn before the icons so that it lies behind them, 2 pixels wider on each side.
    FillConvexPolygon(bd, square, 4, kHoverFill);
  }
  const Vector normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  // Texture corners follow the order of the icon's points; the two lists must change together or
  // the icon would turn or flip.
  const Vector uvs[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  for (int32_t k = 0; k < kHudToolbarSlots; ++k) {
    const BaseBitmap* icon = GetProjectorHudIcon(kHudToolbarSlotIcons[k]);
    // An icon that could not be had leaves its slot empty; the others keep their places because x
    // comes from k.
    if (!icon) continue;
    const double x = slot_x(k), y = bar.icon_row_y;
    const Vector points[4] = {
        {x - half, y - half, 0}, {x + half, y - half, 0}, {x + half, y + half, 0}, {x - half, y + half, 0}};
    const Vector tint = k == hovered ? kHighlightTint : Vector(1, 1, 1);
    const Vector colours[4] = {tint, tint, tint, tint};
    bd->DrawTexture(icon, points, colours, normals, uvs, kDrawAlphaBitmapTinted, 0);
  }
}

}  // namespace talvo
