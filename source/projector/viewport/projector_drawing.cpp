/*
 * Draws a projector in the viewport, one pass per call. Each object pass first brings the scene's
 * following cameras and marked nodes up to date, then reads the parameters into plain inputs and
 * draws the aim line, screen, cones, lens windows, throw-ratio scale, banking circle and display;
 * the handle pass places the icons. Most geometry is expressed in the lens frame, with the lens at
 * the origin and the image at negative z, so the draw matrix has to match whatever is drawn next.
 * The scale's layout is left in the generator's state cache, where the handles pick it up, and is
 * cleared when no scale applies.
 */
#include "projector/viewport/projector_drawing.h"
#include "projector/materials/projector_beam_colours.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "cinema/console.h"
#include "cinema/document.h"
#include "cinema/handle.h"
#include "cinema/threads.h"
#include "optics/display_colours.h"
#include "optics/lens/lens_throw_window.h"
#include "optics/lens/throw_ratio_colour.h"
#include "optics/lens/throw_rules.h"
#include "projector/installed_calls.h"
#include "projector/projector_generator.h"
#include "projector/projector_optics.h"
#include "projector/projector_params.h"
#include "projector/projector_prefs.h"
#include "projector/projector_services.h"
#include "projector/projector_state.h"
#include "projector/projector_switches.h"
#include "projector/stack_units.h"
#include "projector/stacking_notices.h"
#include "projector/viewport/gauge_layout.h"
#include "projector/viewport/hud_drawing.h"
#include "projector/viewport/hud_handles.h"
#include "projector/viewport/hud_layout.h"
#include "projector/viewport/tr_scale_overlay.h"
#include "projector/viewport/viewport_primitives.h"
#include "projector/viewport/viewport_resources.h"
#include "projector/viewport/viewport_textures.h"

namespace talvo {

using namespace cinema;

namespace {

constexpr Int32 kFollowCameraFlag = 1067157;  // on a user camera: 1 follows the generated camera
// Lower limits that keep widths and ratios positive before the cone arithmetic uses them.
constexpr double kMinWidth = 0.001, kMinRatio = 0.001, kMinCustomRatio = 0.01;
constexpr Vector kWhite{1, 1, 1};
constexpr Int32 kFadeFlags = kDrawTextureNoDepthWrite;

Vector ToVector(const common_drave::Colour& c) { return {c.r, c.g, c.b}; }
common_drave::Colour ToColour(const Vector& v) { return {v.x, v.y, v.z}; }

// A zero vector stays zero instead of being divided by its length.
Vector Normalised(const Vector& v) {
  const double len = Length(v);
  return len > 0 ? v * (1.0 / len) : Vector{};
}

// Depth first: the node, its children, then its next siblings.
template <class Fn>
void WalkTree(BaseObject* node, Fn&& fn) {
  // The callback runs before the node's children and next sibling are read, so it must not remove
  // or relink the node. Starting at a node also visits the siblings after it.
  for (BaseObject* c = node; c; c = c->GetNext()) {
    fn(c);
    WalkTree(c->GetDown(), fn);
  }
}

// Height over width, so 1920 by 1080 gives 0.5625. Both sides are raised to at least 1, which
// rules out a division by zero.
double AspectOf(const BaseContainer* bc, const ProjectorState& state, bool custom) {
  const double w = custom ? CustomMatrixSide(*bc, kProjCustomMatrixW) : state.matrix_width;
  const double h = custom ? CustomMatrixSide(*bc, kProjCustomMatrixH) : state.matrix_height;
  return std::max(h, 1.0) / std::max(w, 1.0);
}

// The resolution the lens list is asked for (each at least 1).
void ResolutionOf(const BaseContainer* bc, const ProjectorState& state, bool custom, int32_t* w, int32_t* h) {
  *w = std::max<int32_t>(1, custom ? CustomMatrixSide(*bc, kProjCustomMatrixW) : state.matrix_width);
  *h = std::max<int32_t>(1, custom ? CustomMatrixSide(*bc, kProjCustomMatrixH) : state.matrix_height);
}

}  // namespace

DrawInputs ReadDrawInputs(const BaseContainer* bc, const ProjectorState& state, const ProjectorGenerator& gen,
                          const Matrix& lens_frame) {
  DrawInputs in;
  in.custom = bc->GetInt32(kProjSource) != 0;
  // Ratio and width are limited here once; cone, distance and coverage all work with the limited
  // values.
  in.ratio = std::max(bc->GetFloat(kProjThrowRatio), kMinRatio);
  in.width = std::max(bc->GetFloat(kProjImageWidth), kMinWidth);
  in.aspect = AspectOf(bc, state, in.custom);
  in.cone.throw_ratio = in.ratio;
  in.cone.aspect = in.aspect;
  in.cone.screen_width = in.width;
  // Lens shift and screen offset act as one shift on the single cone. The stacked cones add the
  // offset to each unit's own shift instead.
  in.cone.shift_h = bc->GetFloat(kProjShiftH) + bc->GetFloat(kProjScreenOffsetX);
  in.cone.shift_v = bc->GetFloat(kProjShiftV) + bc->GetFloat(kProjScreenOffsetY);
  in.aim_valid = gen.Aim().has_target;
  double measured = 0;
  if (in.aim_valid) {
    // The target is brought into the lens frame, where the lens is the origin, so its length is
    // the throw distance. Without a target the measured distance stays 0.
    in.aim_target = Inverse(lens_frame) * gen.Aim().target;
    measured = Length(in.aim_target);
  }
  in.distance = std::max(common_drave::ScreenDistance(measured, in.width, in.ratio, kMinWidth), kMinWidth);
  return in;
}

// The ratio range is refined in steps, each overriding the last: the custom or state values, then
// the range found for the lens, then the window of the selected lens in the list.
LensCoverage ReadLensCoverage(const BaseContainer* bc, const ProjectorState& state, const DrawInputs& in) {
  LensCoverage c;
  if (in.custom) {
    c.tr_min = std::max(bc->GetFloat(kProjCustomRatioMin), kMinCustomRatio);
    c.tr_max = std::max(bc->GetFloat(kProjCustomRatioMax), kMinCustomRatio);
  } else {
    c.tr_min = state.throw_ratio_min;
    c.tr_max = state.throw_ratio_max;
  }
  // One read of the model's lenses serves the range and the list.
  const ProjectorOpticsInput optics = BuildProjectorOpticsInput(bc, !in.custom, in.custom ? nullptr : &state, 1.0);
  double lo = 0, hi = 0;
  if (GetProjectorLensRange(bc, optics, in.width, &lo, &hi)) c.tr_min = lo, c.tr_max = hi;
  // A custom projector or a locked lens stops here with a range but no list, which is also what
  // keeps the throw-ratio scale from being drawn.
  if (in.custom || bc->GetBool(kProjLensLock)) return c;
  int32_t w = 1, h = 1;
  ResolutionOf(bc, state, in.custom, &w, &h);
  std::vector<common_drave::LensThrowWindow>& windows = c.windows;
  c.has_list = ListProjectorLenses(bc, optics.relations, in.width, w, h, &windows);
  if (!c.has_list) return c;
  const int32_t lens = bc->GetInt32(kProjLens);
  for (const common_drave::LensThrowWindow& win : windows) {
    if (win.lens_id != lens) continue;
    c.lens_found = true;
    // A window may carry its limits in either order, so they are sorted; one with a limit of zero
    // or less leaves the earlier range in place.
    if (win.tr_min > 0 && win.tr_max > 0) {
      c.tr_min = std::min(win.tr_min, win.tr_max);
      c.tr_max = std::max(win.tr_min, win.tr_max);
    }
    break;
  }
  // An empty list counts as covered, so cones still appear when there is no lens to judge by.
  // Otherwise at least one lens must reach the current ratio.
  c.covered = windows.empty() || common_drave::CountLensesCovering(windows, in.ratio) > 0;
  return c;
}

// Chooses between the manager's and the projector's colour, also weighing whether a slide is
// enabled and a slide file is set. Absent switches count as on.
Vector BeamColour(const BaseContainer* bc) {
  const bool slide_row = bc->GetBool(kManagerSlide, true);
  const int mode = slide_row ? 0 : common_drave::kFlatColourMode;
  const bool slide_set = bc->GetFilename(kProjSlideFile).IsPopulated();
  return ToVector(common_drave::ChooseBeamColour(bc->GetBool(kProjSlide, true), slide_set, mode,
                                                 ToColour(bc->GetVector(kManagerColour, kDefaultManagerColour)),
                                                 ToColour(bc->GetVector(kProjColour, kWhite))));
}

// Uses the same mode as the beam, but the slide settings play no part, so screen and beam can
// differ in colour.
Vector ScreenColour(const BaseContainer* bc) {
  const int mode = bc->GetBool(kManagerSlide, true) ? 0 : common_drave::kFlatColourMode;
  return ToVector(common_drave::ChooseScreenColour(mode, ToColour(bc->GetVector(kManagerColour, kDefaultManagerColour)),
                                                   ToColour(bc->GetVector(kProjColour, kWhite))));
}

namespace {

void DrawQuadEdges(BaseDraw* bd, const std::array<Vector, 4>& p) {
  // The modulo closes the outline: the fourth edge runs from corner 3 back to corner 0.
  for (int k = 0; k < 4; ++k) bd->DrawLine(p[std::size_t(k)], p[std::size_t((k + 1) % 4)]);
}

// The cones: one per unit of a stacked rig drawn unit by unit, else the single cone. A unit's
// apex is its place in the generated hierarchy (positions relative to its root), so that each
// cone leaves its unit's lens; before the first build the image plane's axes stand in.
std::vector<DrawCone> BuildCones(const BaseObject* op, const BaseContainer* bc, const ProjectorState& state,
                                 const DrawInputs& in, const Matrix& lens_frame, const std::array<Vector, 4>& corners) {
  std::vector<DrawCone> cones;
  const ProjectorFrameConfig config = ReadProjectorFrameConfig(bc, &state);
  if (IsStackedRig(config) && bc->GetBool(kProjStackCones)) {
    // Units use their own shifts unless the setting is present and switched off; an absent setting
    // counts as on.
    const bool own_shifts = !bc->Contains(kProjRigFitsCircle) || bc->GetBool(kProjRigFitsCircle);
    const std::vector<StackUnitFrame> frames = BuildStackUnitFrames(bc, &state, config, in.width, own_shifts);
    cones.reserve(frames.size());
    const BaseObject* root = op->GetCache();
    const Matrix root_to_lens = root ? Inverse(lens_frame) * root->GetMg() : Matrix{{}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const StackUnitFrame& f : frames) {
      // Only the unit's own shift marks it as shifted. The common screen offset is passed on but
      // does not count here.
      const bool shifted = std::abs(f.shift_x) > 1e-9 || std::abs(f.shift_y) > 1e-9;
      const common_drave::ImageShift offset{f.shift_x + bc->GetFloat(kProjScreenOffsetX),
                                            f.shift_y + bc->GetFloat(kProjScreenOffsetY)};
      const Vector apex = root_to_lens * f.position;
      cones.push_back({apex, MakeStackUnitCone(apex, offset, in.ratio, in.aspect, in.distance, corners, shifted)});
    }
  }
  // Covers the ordinary projector as well as a rig that yields no unit frames, so the result is
  // never empty.
  if (cones.empty()) cones.push_back({Vector{}, corners});
  return cones;
}

// Four faces per cone, back to front from the eye, each a textured quad with the fade.
void DrawConeFill(BaseDraw* bd, const std::vector<DrawCone>& cones, const BaseBitmap* fade, const Vector& eye,
                  const Vector& beam, const Vector& cone_colour) {
  // Faces point into the cones instead of copying them, so the cone list must stay unchanged until
  // the last quad is drawn.
  struct Face {
    const Vector* apex;
    const Vector* a;
    const Vector* b;
  };
  struct Order {
    double distance;
    std::size_t face;
  };
  std::vector<Face> faces;
  std::vector<Order> order;
  faces.reserve(cones.size() * 4);
  order.reserve(cones.size() * 4);
  for (const DrawCone& cone : cones)
    for (std::size_t k = 0; k < 4; ++k) {
      const Vector& a = cone.corners[k];
      const Vector& b = cone.corners[(k + 1) % 4];
      // A face is ranked by the distance from the eye to the mean of its three points. The eye
      // must therefore be given in the same lens frame as the cones.
      order.push_back({Length((cone.apex + a + b) * (1.0 / 3.0) - eye), faces.size()});
      faces.push_back({&cone.apex, &a, &b});
    }
  // Insertion sort, farthest first; stable for equal distances.
  for (std::size_t i = 1; i < order.size(); ++i) {
    const Order o = order[i];
    std::size_t j = i;
    for (; j > 0 && order[j - 1].distance < o.distance; --j) order[j] = order[j - 1];
    order[j] = o;
  }
  bd->SetTextureSetting(-1);
  const Vector colours[4] = {beam, beam, beam, beam};
  // A quad stands in for the triangle by using the apex twice. Both apex points take the top
  // middle of the texture and the base takes its bottom edge, so the fade runs along the beam. The
  // order must match the points below: apex, apex, b, a.
  const Vector uvs[4] = {{0.5, 0, 0}, {0.5, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  for (const Order& o : order) {
    const Face& f = faces[o.face];
    const Vector n = Normalised(Cross(*f.a - *f.apex, *f.b - *f.apex));
    const Vector points[4] = {*f.apex, *f.apex, *f.b, *f.a};
    const Vector normals[4] = {n, n, n, n};
    // These quads write no depth, so the blending depends on the far-to-near order made above.
    bd->DrawTexture(fade, points, colours, normals, uvs, kDrawAlphaBitmapTinted, kFadeFlags);
  }
  // Texture setting and pen are put back because the cone's edge lines are drawn next with the
  // current pen.
  bd->SetTextureSetting(0);
  bd->SetPen(cone_colour);
}

// What the display knows of the cursor and the current drag.
HudInteraction CurrentHudInteraction(const ProjectorGenerator* gen, const BaseDrawHelp* bh) {
  HudInteraction interaction;
  interaction.hover_handle = gen->HoverHandle().load();
  // Hovering and highlighting are kept apart: the handle may be set while highlighting is off, so
  // code that colours a handle has to test both.
  interaction.hover_colouring = bh->IsHighlight();
  interaction.shift_drag = CurrentDrawnDrag(*gen).lens_shift_drag;
  return interaction;
}

// Compares with the document's one active view; without a document no view counts as active.
bool IsActiveView(const BaseDocument* doc, const BaseDraw* bd) { return doc && doc->GetActiveBaseDraw() == bd; }

// The handles hit and drag the scale by its layout: a scale that is not drawn keeps none.
void ClearGaugeLayout(ProjectorGenerator* gen) { gen->StateCache().InvalidateGauge(); }

// The throw-ratio scale of the active object in the active view: laid out into the generator
// (for the handles) and drawn when valid. Without a lens list (a custom projector, a locked
// lens) or as another object than the active one there is no scale, and no layout.
void DrawThrowRatioScale(ProjectorGenerator* gen, BaseObject* op, BaseDraw* bd, const BaseDocument* doc,
                         const BaseContainer* bc, const LensCoverage& lens, double ratio, const Matrix& lens_frame) {
  if (!lens.has_list || !doc || doc->GetActiveObject() != op) {
    ClearGaugeLayout(gen);
    return;
  }
  // Another view leaves the stored layout alone. Clearing it here would take the scale's handles
  // away from the active view whenever a second view redraws.
  if (!IsActiveView(doc, bd)) return;
  const DrawnDragState drawn = CurrentDrawnDrag(*gen);
  // During a drag of the scale the range held in the drag state is used, so the ticks do not move
  // under the cursor as the ratio changes. Otherwise 0 and 0 are passed.
  const bool dragging = drawn.gauge_begun && gen->HoverHandle().load() == kHandleGauge;
  const double lo = dragging ? drawn.gauge_range_min : 0, hi = dragging ? drawn.gauge_range_max : 0;
  const bool editable = common_drave::TrEditable(ProjectorOpticsMode(*bc), 0);
  GaugeLayout layout;
  BuildTrScaleBesideHud(op, bd, lens.windows, ratio, editable, lo, hi, layout);
  // Stored even when invalid, so that an outdated layout is replaced and the handles do not hit a
  // scale that is no longer there.
  gen->StateCache().SetGauge(layout);
  if (layout.valid) DrawThrowRatioScaleOverlay(gen, op, bd, layout, &lens_frame);
}

// The banking circle (48 segments) and its angle line, which shows through the geometry.
void DrawBankingGizmo(ProjectorGenerator* gen, BaseObject* op, BaseDraw* bd, const BaseContainer* bc,
                      const HudInteraction& interaction, const Matrix& lens_frame) {
  BankingGeometry g;
  // The circle's geometry is in the object's space, not the lens frame, hence the change of draw
  // matrix for this function.
  if (!BankingCircle(gen, op, bc, ProjectorHudProjectionFrame(*gen), &g)) return;
  bd->SetDrawMatrix(op, op->GetMg());
  const bool hovered = interaction.hover_colouring && interaction.hover_handle == kHudHandleBanking;
  bd->SetPen(hovered ? bd->GetViewColor(kViewColorHandleHover) : Vector{0.2, 0.7, 1.0});
  const auto at = [&](double a) { return g.centre + g.u * (g.radius * std::cos(a)) + g.v * (g.radius * std::sin(a)); };
  constexpr int kSegments = 48;
  for (int k = 0; k < kSegments; ++k)
    bd->DrawLine(at(2 * std::numbers::pi * k / kSegments), at(2 * std::numbers::pi * (k + 1) / kSegments));
  bd->SetDepthTest(false);
  bd->SetLineOffset(-1000);
  // The quarter turn makes a rotation of 0 point along v: cos is 0 and sin is 1, so the line ends
  // at centre plus v times the radius.
  bd->DrawLine(g.centre, at(ProjectorRotation(*bc) + std::numbers::pi / 2));
  bd->SetDepthTest(true);
  bd->SetLineOffset(0);
  // The caller goes on drawing with the lens frame, so it is set again after the excursion into
  // object space.
  bd->SetDrawMatrix(op, lens_frame);
}

// Fills are drawn before the lines that outline them, and the scale, banking circle and display
// follow the projection. The lens frame stays the draw matrix throughout, except where the banking
// circle replaces it for a moment.
void DrawObjectPass(ProjectorGenerator* gen, BaseObject* op, BaseDraw* bd, BaseDrawHelp* bh, const BaseContainer* bc,
                    const ProjectorState& state) {
  BaseDocument* doc = bh->GetDocument();
  const HudInteraction interaction = CurrentHudInteraction(gen, bh);
  const bool emitting = ProjectorEmits(op);
  // The luma map shown over the receivers hides both fills.
  const bool fills = emitting && !LumaOverlayShownQuery()(doc, bd);

  const Matrix lens_frame = ProjectorLensFrame(op, *gen);
  const DrawInputs in = ReadDrawInputs(bc, state, *gen, lens_frame);
  bd->SetDrawMatrix(op, lens_frame);

  // The line starts at the lens, which is the origin of this frame, and ends at the target already
  // converted to it.
  if (in.aim_valid && !bc->GetBool(kProjAimLock)) {
    bd->SetPen(kWhite);
    bd->DrawLine(Vector{}, in.aim_target);
  }

  if (bc->GetBool(kProjDrawScreen)) {
    const std::array<Vector, 4> p = LensFrameCorners(common_drave::ProjectedScreenAt(in.cone, in.distance));
    // No bitmap, or fills switched off, leaves only the white outline.
    const BaseBitmap* fill = fills ? GetScreenFillBitmap() : nullptr;
    if (fill) {
      const Vector c = ScreenColour(bc);
      const Vector colours[4] = {c, c, c, c};
      const Vector n{0, 0, 1};
      const Vector normals[4] = {n, n, n, n};
      // The texture corners follow the corner order of LensFrameCorners, so a change in one needs
      // the same change in the other.
      const Vector uvs[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
      bd->SetTextureSetting(-1);
      bd->DrawTexture(fill, p.data(), colours, normals, uvs, kDrawAlphaBitmapTinted, 0);
      bd->SetTextureSetting(0);
    }
    bd->SetPen(kWhite);
    DrawQuadEdges(bd, p);
  }

  const bool cone_on = bc->GetBool(kProjDrawCone), windows_on = bc->GetBool(kProjDrawLensWindow);
  if (cone_on || windows_on) {
    // Cones and lens windows share a single lens lookup, which is skipped when both are off.
    const LensCoverage lens = ReadLensCoverage(bc, state, in);
    const Vector beam = BeamColour(bc);
    // A lens found in the list colours the cone by the middle of its ratio range; without one the
    // beam colour is used.
    const Vector cone_colour =
        lens.lens_found ? ToVector(common_drave::ThrowRatioSpectralColor(common_drave::LensWindowMidTr(lens.tr_min, lens.tr_max)))
                        : beam;
    bd->SetPen(cone_colour);
    const std::array<Vector, 4> p = LensFrameCorners(common_drave::ProjectedRectAt(in.cone, in.distance));
    // When no lens reaches the ratio, cones and lens windows both disappear, while the scale
    // further down is still drawn and can show where the lenses lie.
    const bool draw_cones = cone_on && lens.covered;
    std::vector<DrawCone> cones;
    if (draw_cones) cones = BuildCones(op, bc, state, in, lens_frame, p);
    if (fills && GetProjectorPref1030()) {
      const BaseBitmap* fade = GetConeFadeTexture(doc, ProjectorBrightness(*bc));
      // The fill goes with the cones it fades.
      if (fade && !cones.empty()) {
        // The camera position is in world space and has to enter the lens frame before it can be
        // compared with the cone faces.
        const Vector eye = Inverse(lens_frame) * bd->GetViewProjection().camera.off;
        DrawConeFill(bd, cones, fade, eye, beam, cone_colour);
      }
    }
    // Four edges per cone, from its own apex to its own corners. With stacked units the apexes
    // differ.
    for (const DrawCone& cone : cones)
      for (const Vector& corner : cone.corners) bd->DrawLine(cone.apex, corner);
    if (windows_on && lens.covered) {
      // A dimmed cone colour over a dark grey: white becomes about 0.5 in each channel, and a
      // black cone colour still leaves a visible line.
      bd->SetPen(cone_colour * 0.3 + Vector{0.196, 0.196, 0.21});
      const bool hold_distance = ProjectorOpticsMode(*bc) == common_drave::OpticsMode::L;
      for (const common_drave::ProjectedRect& r :
           common_drave::LensChangeFrames(in.cone, lens.tr_min, lens.tr_max, hold_distance, in.distance)) {
        const std::array<Vector, 4> q = LensFrameCorners(r);
        // The dash is a fifth of the top edge but at least 1, so an edge of 200 gets dashes of 40.
        // The same length is used on all four sides.
        const double dash = std::max(1.0, 0.2 * Length(q[1] - q[0]));
        for (std::size_t k = 0; k < 4; ++k) DrawDashedLine(bd, q[k], q[(k + 1) % 4], dash);
      }
      bd->SetPen(cone_colour);
    }
    if (windows_on) DrawThrowRatioScale(gen, op, bd, doc, bc, lens, in.ratio, lens_frame);
  }
  // With the lens windows off, the scale's function above is not called, so its old layout has to
  // be dropped here.
  if (!windows_on) ClearGaugeLayout(gen);
  if (bc->GetBool(kProjDrawGizmo) && !bc->GetBool(kProjAimLock))
    DrawBankingGizmo(gen, op, bd, bc, interaction, lens_frame);
  if (bc->GetBool(kProjDrawHud) && IsActiveView(doc, bd)) DrawHudObjectPass(gen, op, bd, interaction);
  // Resets the draw matrix so that neither the lens frame nor the object's matrix carries over to
  // later drawing.
  bd->SetDrawMatrix(nullptr, Matrix{});
}

// The handles in the object's matrix: the image-width and target handles (2, 3) only with
// 4002, the lens handle (1) and the axis centre (6) not in the projector camera's own view;
// all but the lens handle as icons, moved apart by the display's layout.
void DrawHandlePass(ProjectorGenerator* gen, BaseObject* op, BaseDraw* bd, BaseDrawHelp* bh, const BaseContainer* bc,
                    const BaseBitmap* const (&icons)[kHudIconCount]) {
  BaseDocument* doc = bh->GetDocument();
  const HudInteraction interaction = CurrentHudInteraction(gen, bh);
  const BaseObject* scene_camera = bd->GetSceneCamera(doc);
  // True when this view looks through the camera the projector itself generated, found by
  // comparing with the one in its cache.
  const bool camera_view = scene_camera && scene_camera == FindProjectorCamera(op->GetCache());
  const HudProjectionFrame frame = ProjectorHudProjectionFrame(*gen);
  const HudHandleLayout layout = LayoutHudHandles(gen, op, bd, bc, camera_view, frame);
  // Overwrites the point only if the layout placed that handle. Otherwise the caller's own
  // projection stays, so the point must be computed before this is called.
  const auto laid_out = [&](Int32 handle, Vector* p) {
    for (int k = 0; k < kHudHandleCount; ++k)
      if (kHudHandles[k] == handle && layout.present[k]) return *p = layout.position[k], true;
    return false;
  };
  const double icon_size = GetProjectorPref1010();
  const Matrix mg = op->GetMg();
  bd->SetDrawMatrix(op, mg);
  for (Int32 i = 0; i < kProjectorHandleCount; ++i) {
    // The shift pad and everything from the scale's handle upwards are not drawn by this loop; the
    // display's handle pass and the scale have their own drawing.
    if (i == kHandleShiftPad || i >= kHandleGauge) continue;
    if (camera_view && (i == kHandleBodyCentre || i == kHandleMidpoint)) continue;
    if ((i == kHandleTarget || i == kHandleWidth) && !bc->GetBool(kProjDrawHandles)) continue;
    HandleInfo info;
    gen->GetHandle(op, i, info);
    // The generator reports through the type that a handle does not apply at the moment; its
    // position must not be used then.
    if (info.type == kHandleConstraintInvalid) continue;
    const bool hovered = interaction.hover_colouring && interaction.hover_handle == i;
    bd->SetPen(bd->GetViewColor(hovered ? kViewColorHandleHover : kViewColorHandle));
    const Vector world = mg * info.position;
    Vector p;
    switch (i) {
      case kHandleBodyCentre:
        // The only handle drawn in object space as a standard handle. The others are icons at view
        // pixels, which is why they are projected first.
        bd->DrawHandle(info.position, kHandleBig);
        break;
      case kHandleTarget:
      case kHandleWidth:
        // Inside the projector's camera a special position may apply; failing that, the handle is
        // simply projected from the world.
        if (!CameraViewHandlePosition(op, bd, i, &p)) p = bd->WS(world);
        laid_out(i, &p);
        DrawHudIcon(bd, op, icons[i == kHandleWidth ? kHudIconScreenWidth : kHudIconLensShift], p, icon_size);
        break;
      case kHandleBanking: {
        double angle = 0;
        if (!BankingIconThroughCamera(gen, op, bd, bc, frame, i, &p, &angle)) {
          p = bd->WS(world);
          BankingGeometry g;
          if (BankingCircle(gen, op, bc, frame, &g)) {
            const double a = ProjectorRotation(*bc) + std::numbers::pi / 2;
            // Takes the circle's tangent at the current rotation, the derivative of its point by
            // the angle, and moves ten times as far along it. The longer step gives a clearer
            // direction once projected to pixels.
            const Vector tip = world + (mg * (info.position + g.v * std::cos(a) - g.u * std::sin(a)) - world) * 10.0;
            const Vector s = bd->WS(tip);
            const double dx = s.x - p.x, dy = s.y - p.y;
            // Seen nearly end on, the two points fall within 2 pixels and their direction means
            // little, so the icon stays unrotated.
            angle = std::hypot(dx, dy) >= 2 ? std::atan2(dy, dx) : 0;
          }
        }
        laid_out(i, &p);
        DrawRotatedHudIcon(bd, op, icons[kHudIconBanking], p, icon_size, angle);
        break;
      }
      case kHandleMidpoint:
        p = bd->WS(world);
        laid_out(i, &p);
        DrawHudIcon(bd, op, icons[kHudIconAxisCentre], p, icon_size);
        break;
      default:
        break;
    }
  }
  // Without zone points there is no diagram in the panel, and so nothing for its handles to act
  // on.
  if (bc->GetBool(kProjDrawHud) && !gen->CurrentShiftZone().polygon.empty() && IsActiveView(doc, bd))
    DrawHudHandlePass(gen, op, bd, interaction);
  bd->SetDrawMatrix(nullptr, Matrix{});
}

// Steps that change the scene, on the main thread only: following cameras and the bits.
void KeepSceneInStep(BaseObject* op) {
  // Drawing may run on other threads, where the scene must not be changed. There the step is left
  // out and a later draw on the main thread catches up.
  if (!GeIsMainThread()) return;
  if (GetProjectorPref1050()) SyncFollowingCameras(op);
  BaseObject* cache = op->GetCache();
  // The bit is set only where it is missing, so repeated redraws leave the node untouched.
  if (BaseObject* camera = FindProjectorCamera(cache); camera && !camera->GetNBit(kProjectorNodeBit))
    camera->SetNBit(kProjectorNodeBit, true);
  MarkGeneratedLights(cache);
}

Int32 DrawProjectorNow(ProjectorGenerator* gen, BaseObject* op, Int32 pass, BaseDraw* bd, BaseDrawHelp* bh) {
  // Done before the tests for activity and selection below, so cameras keep following a projector
  // that is itself not drawn.
  if (pass == kDrawPassObject && op) KeepSceneInStep(op);
  const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!gen || !op || !bd || !bh || !bc) return kDrawResultSkip;
  // A custom projector (or one without a database) draws with the default state.
  static const ProjectorState kDefaultState;
  // The shared pointer is held until the end of the draw because the state reference below points
  // into it.
  const std::shared_ptr<const ProjectorState> resolved = gen->ResolveState(bc);
  const ProjectorState& state = resolved ? *resolved : kDefaultState;
  // A lens change that collides with the mounted frame or accessory queues its notice.
  if (pass == kDrawPassObject && bc->GetInt32(kProjSource) == 0) WatchProjectorLensCollision(gen, op, resolved.get());
  const BaseBitmap* icons[kHudIconCount];
  for (int32_t k = 0; k < kHudIconCount; ++k) icons[k] = GetProjectorHudIcon(k);
  // An inactive projector, or an unselected one without the setting to draw it, is skipped. The
  // object pass also clears the scale's layout, as otherwise its handles would outlive the
  // drawing.
  if (!bc->GetBool(kManagerActive, true) || (!bc->GetBool(kProjDrawUnselected) && !op->GetBit(kBitActive))) {
    if (pass == kDrawPassObject) ClearGaugeLayout(gen);
    return kDrawResultSkip;
  }
  if (pass == kDrawPassHandles) {
    DrawHandlePass(gen, op, bd, bh, bc, icons);
    return kDrawResultOk;
  }
  // Passes other than object and handles draw nothing.
  if (pass != kDrawPassObject) return kDrawResultSkip;
  DrawObjectPass(gen, op, bd, bh, bc, state);
  return kDrawProjectorDefault;
}

}  // namespace

// Builds the space in which cones and screen are computed: the axes come from the object and its
// aim, the origin from the lens.
Matrix ProjectorLensFrame(const BaseObject* op, const ProjectorGenerator& gen) {
  if (!op) return {};
  const Matrix mg = op->GetMg();
  Matrix frame = mg * gen.BuildMemory().aim_frame;
  // A followed position is already in world space and is used as it stands; the lens offset is in
  // object space and goes through the object's matrix.
  frame.off = gen.Aim().has_follow ? gen.Aim().follow : mg * -gen.Aim().lens_offset;
  // Unit axes remove any scale of the object, so lengths in this frame equal world lengths and the
  // target's length is a true distance.
  frame.v1 = Normalised(frame.v1);
  frame.v2 = Normalised(frame.v2);
  frame.v3 = Normalised(frame.v3);
  return frame;
}

// Mirrors x and puts the image at negative z. Centre 0, half width 1, half height 0.5 and distance
// 2 give (-1, 0.5, -2), (1, 0.5, -2), (1, -0.5, -2) and (-1, -0.5, -2). Edges, texture corners and
// cone faces all rely on this order going round the rectangle.
std::array<Vector, 4> LensFrameCorners(const common_drave::ProjectedRect& r) {
  const double cx = r.centre_x, cy = r.centre_y, hw = r.half_width, hh = r.half_height, z = -r.distance;
  return {Vector{-(cx + hw), cy + hh, z}, Vector{-(cx - hw), cy + hh, z}, Vector{-(cx - hw), cy - hh, z},
          Vector{-(cx + hw), cy - hh, z}};
}

std::array<Vector, 4> MakeStackUnitCone(const Vector& apex, const common_drave::ImageShift& offset, double throw_ratio,
                                        double aspect, double distance, const std::array<Vector, 4>& corners,
                                        bool shifted) {
  // The optics code uses the opposite x direction. Apex and corners are mirrored on the way in and
  // the result on the way out; leaving out one of them would flip the cone.
  const auto to_engine = [](const Vector& v) { return common_drave::Vector3D{-v.x, v.y, v.z}; };
  std::array<common_drave::Vector3D, 4> engine;
  for (std::size_t k = 0; k < 4; ++k) engine[k] = to_engine(corners[k]);
  const common_drave::StackUnitCorners unit =
      common_drave::StackUnitConeCorners(to_engine(apex), offset, throw_ratio, aspect, distance, engine, shifted);
  std::array<Vector, 4> out;
  for (std::size_t k = 0; k < 4; ++k) out[k] = {-unit.corners[k].x, unit.corners[k].y, unit.corners[k].z};
  return out;
}

// Copies position, axes and lens values from the generated cameras to the user cameras that ask
// for it. Only direct children of the projector are considered, and they are changed in place.
void SyncFollowingCameras(BaseObject* projector) {
  if (!projector) return;
  bool listed = false;
  std::vector<std::pair<Int32, BaseObject*>> cameras;
  for (BaseObject* child = projector->GetDown(); child; child = child->GetNext()) {
    if (child->GetType() != kObjectCamera || child->GetDataInstance()->GetInt32(kFollowCameraFlag) != 1) continue;
    // The generated cameras are collected when the first follower turns up, so a projector without
    // followers never walks its cache. Without a generated camera nothing is changed.
    if (!listed) {
      listed = true;
      BaseObject* cache = projector->GetCache();
      BaseObject* generated = FindProjectorCamera(cache);
      if (!generated) return;
      WalkTree(cache, [&](BaseObject* c) {
        // Cameras of stacked units carry a positive id; all other nodes, lights and meshes
        // included, give 0 and are passed over.
        const Int32 key = c->GetType() == kObjectCamera ? c->GetDataInstance()->GetInt32(kProjStackUnitId) : 0;
        if (key > 0) cameras.push_back({key, c});
      });
      // Without unit cameras the single generated one is listed under id 0, which a follower with
      // no unit chosen matches.
      if (cameras.empty()) cameras.push_back({0, generated});
    }
    const Int32 key = child->GetDataInstance()->GetInt32(kProjStackUnitId);
    const auto it = std::find_if(cameras.begin(), cameras.end(), [key](const auto& e) { return e.first == key; });
    // A follower whose id has no counterpart, such as id 0 on a rig with unit cameras, keeps its
    // present place.
    if (it == cameras.end()) continue;
    const BaseObject* source = it->second;
    const Matrix want = source->GetMg(), have = child->GetMg();
    const auto apart = [](const Vector& a, const Vector& b, double eps) {
      return std::abs(a.x - b.x) > eps || std::abs(a.y - b.y) > eps || std::abs(a.z - b.z) > eps;
    };
    // The matrix is written only when it differs beyond rounding, with a finer tolerance for the
    // axes than for the position, so a camera that is already in place is not changed on every
    // redraw.
    if (apart(want.off, have.off, 1e-4) || apart(want.v1, have.v1, 1e-7) || apart(want.v2, have.v2, 1e-7) ||
        apart(want.v3, have.v3, 1e-7))
      child->SetMg(want);
    BaseContainer* to = child->GetDataInstance();
    const BaseContainer* from = source->GetDataInstance();
    // Each lens value is likewise written only when it differs from the source.
    for (Int32 id : {kCameraAperture, kCameraFocalLength, kCameraFilmOffsetX, kCameraFilmOffsetY})
      if (to->GetFloat(id) != from->GetFloat(id)) to->SetFloat(id, from->GetFloat(id));
  }
}

void MarkGeneratedLights(BaseObject* node) {
  WalkTree(node, [](BaseObject* c) {
    // Lights are recognised by name alone, so a light generated under another name would not get
    // the bit.
    if (c->GetName() == String("ProjectionLight") && !c->GetNBit(kProjectorNodeBit)) c->SetNBit(kProjectorNodeBit, true);
  });
}

// Entry point for the host's draw call. Exceptions end here: they are reported on the console and
// the pass counts as skipped, so none reaches the caller.
Int32 DrawProjector(ProjectorGenerator* gen, BaseObject* op, Int32 pass, BaseDraw* bd, BaseDrawHelp* bh) {
  try {
    return DrawProjectorNow(gen, op, pass, bd, bh);
  } catch (const std::exception& e) {
    ApplicationOutput("Projector drawing failed: @", e.what());
  } catch (...) {
    ApplicationOutput("Projector drawing failed");
  }
  return kDrawResultSkip;
}

}  // namespace talvo
