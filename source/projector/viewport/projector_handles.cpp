/*
 * Turns pointer input in a view into edits of a projector: detection finds the handle under the
 * pointer, and a click sets the aim mode and notes where the drag starts. Later moves are measured
 * from those start values instead of being added up, and go either to the scale, lens, target and
 * midpoint drags or through the handle slots for rotation and width. The steps share the
 * generator's Drag, Aim and BuildMemory, while drawing gets a published copy of the drag. The aim
 * mode has to be set before a start is noted, since setting it clears the started flags. In a
 * follow mode the object's origin sits on the target or midpoint and the lens point is kept apart
 * in world space; outside it the lens is found from the origin and lens_offset.
 */
#include "projector/viewport/projector_handles.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "cinema/document.h"
#include "cinema/handle.h"
#include "cinema/input.h"
#include "cinema/threads.h"
#include "cinema/view.h"
#include "core/host_units.h"
#include "core/plugin_ids.h"
#include "optics/axis_hold.h"
#include "optics/projected_image.h"
#include "optics/lens/throw_rules.h"
#include "projector/drave_axes.h"
#include "projector/projector_aim.h"
#include "projector/projector_generator.h"
#include "projector/projector_hierarchy.h"
#include "projector/projector_interaction.h"
#include "projector/projector_optics.h"
#include "projector/projector_prefs.h"
#include "projector/projector_services.h"
#include "projector/projector_state.h"
#include "projector/projector_switches.h"
#include "projector/projector_texts.h"
#include "projector/viewport/hud_handles.h"
#include "projector/viewport/hud_layout.h"

namespace talvo {

using namespace cinema;

namespace {

double SquaredLength(const Vector& v) { return Dot(v, v); }

// The object's origin moved to a world point (through the parent's inverse matrix).
void SetWorldPosition(BaseObject* op, const Vector& world) { op->SetRelPos(Inverse(op->GetUpMg()) * world); }

// A rotation given in world space, in the frame of the object's parent.
Matrix InParentFrame(const BaseObject* op, const Matrix& world_rotation) {
  // World is parent times local, so the local rotation is the parent's inverse times the world
  // one. An object without a parent needs no conversion.
  return op->GetUp() ? Inverse(op->GetUpMg()) * world_rotation : world_rotation;
}

// Called after this code has moved the origin itself. The position is read back from the world
// matrix, so the call has to come after SetWorldPosition, and the flag is set together with the
// value.
void RecordLastPosition(ProjectorGenerator* gen, const BaseObject* op) {
  gen->BuildMemory().last_position = op->GetMg().off;
  gen->BuildMemory().has_last_position = true;
}

// Every object of the generated cache, and every child camera that the projector made,
// receives the inverse of the object's move, so that it keeps its world placement.
void KeepGeneratedPlacement(BaseObject* op, const Matrix& before) {
  const Matrix after = op->GetMg();
  // The tolerance is on the squared length, so 1e-6 means a move of 0.001 units. The origins alone
  // are compared: a change of rotation without a move returns here and leaves the children as they
  // are.
  if (SquaredLength(after.off - before.off) <= 1e-6) return;
  // A child's world placement is after * change * local, which equals before * local. With the
  // origin going from x = 10 to 15 and a child at local x = 2, change shifts by -5, the child gets
  // local -3 and stays at world 12.
  const Matrix change = Inverse(after) * before;
  for (BaseObject* c = op->GetCache(); c; c = c->GetNext()) c->SetMl(change * c->GetMl());
  for (BaseObject* c = op->GetDown(); c; c = c->GetNext())
    if (c->GetType() == kObjectCamera && c->GetDataInstance()->GetInt32(kProjectorGeneratorId) == 1)
      c->SetMl(change * c->GetMl());
}

// Depth first through a tree, not below a node for which visit answers true.
template <typename Visit>
void WalkTree(BaseObject* first, Visit&& visit) {
  // The walk covers first and its later siblings. A true answer skips that node's children but not
  // its siblings, so a visitor cannot end the walk and has to keep its own flag, as
  // HitTestProjectorBody does.
  for (BaseObject* c = first; c; c = c->GetNext())
    if (!visit(c)) WalkTree(c->GetDown(), visit);
}

// The picture's aspect (rows / columns) of the custom matrix or the state, else 1920 x 1080.
double MatrixAspect(const BaseContainer& bc, const ProjectorState* state) {
  int32_t columns = 1920, rows = 1080;
  if (bc.GetInt32(kProjSource) != 0) {
    columns = CustomMatrixSide(bc, kProjCustomMatrixW), rows = CustomMatrixSide(bc, kProjCustomMatrixH);
  } else if (state && state->loaded) {
    columns = state->matrix_width, rows = state->matrix_height;
  }
  // Sides below 1 count as 1, so the division is defined for an empty matrix. The default sides
  // give 1080 / 1920 = 0.5625.
  return double(std::max(rows, 1)) / double(std::max(columns, 1));
}

common_drave::Vector3D ToV3(const Vector& v) { return {v.x, v.y, v.z}; }
Vector FromV3(const common_drave::Vector3D& v) { return {v.x, v.y, v.z}; }

// The body of a database projector, or of a custom one.
bool IsBodyName(const String& name) { return name == String("Body") || name == String("Body (Custom)"); }

// The edges count as inside. Pixel y grows downwards, so top is the smaller value; a box with
// swapped sides contains no point.
bool Inside(const GaugeBox& b, double x, double y) { return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom; }

// The scale's axis ends in pixels: along x left to right, along y bottom (low ratios) to top.
void GaugeAxis(const GaugeLayout& layout, double* start, double* end) {
  *start = layout.along_x ? layout.bar_box.left : layout.bar_box.bottom;
  *end = layout.along_x ? layout.bar_box.right : layout.bar_box.top;
}

// The bar under the point: within its extent along the axis widened by 1 pixel (5 for a
// fixed-ratio lens), within half of thickness + gap of its centre line across it; the nearest
// centre line wins, a later bar a tie. Null for none.
const GaugeBand* GaugeBarAt(const GaugeLayout& layout, double x, double y) {
  // With thickness 4 and gap 2 the reach is 3, so two bars whose centre lines lie 6 pixels apart
  // meet without a hole, and the point halfway goes to the later one. The result points into
  // layout.bands and is valid as long as that layout lives unchanged.
  const GaugeBand* best = nullptr;
  double best_distance = 0;
  const double reach = (layout.band_thickness + layout.band_gap) / 2;
  for (const GaugeBand& b : layout.bands) {
    const double widen = b.single_ratio ? 5 : 1;
    const double along = layout.along_x ? x : y, across = layout.along_x ? y : x;
    const double lo = layout.along_x ? std::min(b.x1, b.x2) : std::min(b.y1, b.y2);
    const double hi = layout.along_x ? std::max(b.x1, b.x2) : std::max(b.y1, b.y2);
    const double centre = layout.along_x ? (b.y1 + b.y2) / 2 : (b.x1 + b.x2) / 2;
    const double distance = std::abs(across - centre);
    if (along < lo - widen || along > hi + widen || distance > reach) continue;
    if (!best || distance <= best_distance) best = &b, best_distance = distance;
  }
  return best;
}

// A click on a lens's bar: the proposed ratio (with the lens choice it brings), and the lens
// taken when it is another one, then one refresh; an undo step, which joins the step of the
// drag when the click opens one.
void PickGaugeBar(ProjectorGenerator* gen, BaseObject* op, BaseContainer* bc, const GaugeBand& bar) {
  common_drave::LensThrowWindow window;
  window.lens_id = bar.lens_id;
  window.tr_min = bar.window_min;
  window.tr_max = bar.window_max;
  const common_drave::GaugeLensPickResult pick = PickGaugeLens(op, window);
  // Decided before the edits below, which can change the lens parameter that this compares with.
  const bool switch_lens = bar.lens_id != bc->GetInt32(kProjLens);
  // A click that changes neither ratio nor lens ends before StartUndo, so it adds no empty undo
  // step.
  if (!pick.move_tr && !switch_lens) return;
  BaseDocument* doc = op->GetDocument();
  if (doc) {
    doc->StartUndo();
    doc->AddUndo(kUndoChange, op);
  }
  const bool ratio_moved = pick.move_tr && SetGaugeThrowRatio(op, pick.tr);
  // The reselection that follows a moved ratio runs first and the clicked bar's lens is taken
  // after it, so the user's own choice is applied last. Both edits then share one optics refresh.
  if (ratio_moved) ReselectProjectorLens(gen, op, true);
  if (switch_lens) TakeProjectorLens(gen, op, bar.lens_id, true);
  if (ratio_moved || switch_lens) RefreshOpticsAfterEdit(gen, op, {});
  if (switch_lens) ApplyProjectorAutoName(op, false);
  if (doc) doc->EndUndo();
}

}  // namespace

// Puts the origin back on the stored lens point and clears lens_offset, so ProjectorLensPoint
// gives the same world point before and after. Outside a follow mode it does nothing, so callers
// need not test for one. It does not store the aim; SetProjectorAimMode does that at its end.
void LeaveFollowMode(ProjectorGenerator* gen, BaseObject* op) {
  if (!gen || !op || !gen->Aim().has_follow) return;
  SetWorldPosition(op, gen->Aim().follow);
  gen->Aim().lens_offset = Vector{};
  gen->Aim().has_follow = false;
  gen->BuildMemory().has_aim_orientation = false;
}

// The width is kept at 0.001 or more, so the drag has a positive start. The throw distance is
// noted here because the width drag holds it and lets the throw ratio follow; reading it anew on
// each move would use values the drag has already changed.
void NoteWidthDragStart(ProjectorDragState* drag, const BaseContainer& bc) {
  if (!drag) return;
  drag->width_start = std::max(bc.GetFloat(kProjImageWidth), 0.001);
  drag->width_distance = ProjectorNominalThrowDistance(bc);
}

// Views can draw on worker threads, so they read this copy from the state cache and not the live
// drag state. Code that changes a field Drawn() delivers has to publish again before the views can
// see it.
void PublishDrawnDrag(ProjectorGenerator* gen) { gen->StateCache().PublishDrawnDrag(gen->Drag().Drawn()); }

DrawnDragState CurrentDrawnDrag(const ProjectorGenerator& gen) { return gen.StateCache().DrawnDrag(); }

// Returned by value, so a caller works with one consistent layout even if a view lays the scale
// out again meanwhile. A scale that is not drawn leaves valid false, which detection and
// MoveGaugeHandle test before they use the boxes.
GaugeLayout CurrentGaugeLayout(const ProjectorGenerator& gen) { return gen.StateCache().Gauge(); }

void BeginGaugeDrag(ProjectorGenerator* gen, BaseDraw* bd, double x, double y) {
  if (!gen || !bd) return;
  const GaugeLayout layout = CurrentGaugeLayout(*gen);
  ProjectorDragState& d = gen->Drag();
  Int32 l = 0, t = 0, r = 0, b = 0;
  bd->GetFrame(&l, &t, &r, &b);
  // The mouse position stored next is provisional: MoveGaugeHandle replaces it on the first move,
  // so the drag counts from that move and not from the press.
  d.gauge_started = false;
  d.gauge_mouse_x = x, d.gauge_mouse_y = y;
  // At least 1 pixel, because the panel drag divides by these sizes.
  d.gauge_view_width = std::max(1.0, double(r - l)), d.gauge_view_height = std::max(1.0, double(b - t));
  d.gauge_panel_dx = layout.panel_box.left - l, d.gauge_panel_dy = layout.panel_box.top - t;
  d.gauge_length = GetProjectorPref(kPrefGaugeLength), d.gauge_thickness = GetProjectorPref(kPrefGaugeThickness);
  d.gauge_range_min = layout.range_min, d.gauge_range_max = layout.range_max;
  // The marker's pixel is a starting value. DetectGaugeScale overwrites it after a click, as the
  // picked bar may have changed the ratio.
  d.gauge_start_pixel = layout.marker_position;
  d.gauge_begun = true;
  // Published last, when the frozen range and gauge_begun are both set, so drawing does not get a
  // begun drag with an older range.
  PublishDrawnDrag(gen);
}

// Gives the circle of the rotation handle: u and w span its plane and v is the axis it turns
// about. On failure out is left untouched, so the caller has to test the result.
bool ProjectorBankingRing(const ProjectorGenerator& gen, const BaseObject* op, const BaseContainer* bc, BankingRing* out) {
  BankingGeometry g;
  if (!BankingCircle(&gen, op, bc, ProjectorHudProjectionFrame(gen), &g)) return false;
  *out = {g.centre, g.u, g.w, g.v, g.radius};
  return true;
}

bool ProjectorShiftPad(const ProjectorGenerator& gen, const BaseObject* op, const BaseDraw* bd, ShiftPadMapping* out) {
  const ShiftZoneMapping zone = ShiftZoneLayout(&gen, op, bd);
  if (!zone.valid) return false;
  *out = {zone.scale, zone.offset_x, zone.offset_y};
  return true;
}

bool ProjectorToolbar(const ProjectorGenerator& gen, const BaseObject* op, const BaseDraw* bd, HudToolbar* out) {
  const ShiftZoneMapping zone = ShiftZoneLayout(&gen, op, bd);
  if (!zone.valid) return false;
  *out = HudToolbarLayout(zone.centre_x, zone.centre_y, zone.mean_radius, true);
  return true;
}

// Looks for a fixed screen mark: first the handle's HUD icon, then, in the projector's own camera
// view, the places of the target, width and rotation handles there. The reach is half the side of
// a square around the mark; an icon size of 24 gives 12 + 4 = 16 pixels. False sends PointHandleAt
// to the handle's projected position.
static bool ProjectorHandleMark(ProjectorGenerator& gen, BaseObject* op, BaseDraw* bd, const HudHandleLayout& layout,
                         Int32 id, bool own_camera, HandleMark* out) {
  for (int k = 0; k < kHudHandleCount; ++k)
    if (kHudHandles[k] == id && layout.present[k]) {
      *out = {layout.position[k].x, layout.position[k].y, GetProjectorPref(kPrefHudIconSize) * 0.5 + 4};
      return true;
    }
  if (!own_camera) return false;
  Vector p;
  if ((id == kHandleTarget || id == kHandleWidth) && CameraViewHandlePosition(op, bd, id, &p)) {
    *out = {p.x, p.y, id == kHandleTarget ? 14.0 : 22.0};
    return true;
  }
  double angle = 0;
  if (id == kHandleBanking &&
      BankingIconThroughCamera(&gen, op, bd, op->GetDataInstance(), ProjectorHudProjectionFrame(gen), id, &p, &angle)) {
    *out = {p.x, p.y, 16};
    return true;
  }
  return false;
}

// The lens in world space. Outside a follow mode it lies at -lens_offset in the object's frame: an
// origin 55 behind the lens has an offset z of -55, which puts the lens at local z = 55. Without
// an object the offset is returned without a transform.
Vector ProjectorLensPoint(const ProjectorGenerator& gen, const BaseObject* op) {
  if (gen.Aim().has_follow) return gen.Aim().follow;
  return op ? op->GetMg() * -gen.Aim().lens_offset : -gen.Aim().lens_offset;
}

// 300 pixels make half a turn. From 0, a move of 100 pixels gives pi/3, which snapping rounds to
// the nearest eighth of a turn, pi/4. A result that is not finite returns the start angle.
double BankingAngleFromDrag(double start, double dx, bool snap) {
  constexpr double pi = std::numbers::pi;
  double a = start + dx * pi / 300;
  if (snap) a = std::round(a / (pi / 4)) * (pi / 4);
  if (!std::isfinite(a)) return start;
  // Brings the angle into -pi to pi, so long drags do not pile up turns: 400 pixels from 0 give
  // 4/3 pi, stored as -2/3 pi.
  a = std::remainder(a, 2 * pi);
  return a;
}

// 400 pixels add the start width once, so wide images change faster than narrow ones: from 200, a
// move of 100 pixels gives 250. The result is rounded to whole steps and is at least one step, so
// a long drag to the left ends at step and not at zero or below.
double WidthFromDrag(double start, double dx, double step) {
  const double w = start + dx * std::max(start, 0.01) / 400;
  if (!std::isfinite(w)) return std::max(start, step);
  return std::max(std::round(w / step) * step, step);
}

bool MidpointHandle(const ProjectorGenerator& gen, const BaseObject* op, const BaseContainer* bc, Vector* midpoint,
                    Vector* lens_point) {
  if (!op || !bc || !gen.Aim().has_target || bc->GetBool(kProjAimLock)) return false;
  const Vector lens = ProjectorLensPoint(gen, op);
  if (SquaredLength(gen.Aim().target - lens) < 1e-6) return false;
  if (midpoint) *midpoint = (lens + gen.Aim().target) * 0.5;
  if (lens_point) *lens_point = lens;
  return true;
}

// Tests the point against the screen rectangle around the eight projected corners of the body's
// bounding box, so a click slightly beside the visible shape can still hit.
bool HitTestProjectorBody(const ProjectorGenerator&, const BaseObject* op, BaseDraw* bd, Int32 x, Int32 y) {
  if (!op || !bd) return false;
  bool hit = false;
  WalkTree(op->GetCache(), [&](BaseObject* c) {
    if (!IsBodyName(c->GetName())) return false;
    const Vector mp = c->GetMp(), rad = c->GetRad();
    // A body already hit ends the measuring, so a later body cannot overwrite the answer. A body
    // without extent is skipped, since its rectangle would be one point.
    if (hit || rad == Vector{}) return true;
    const Matrix mg = c->GetMg();
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (int i = 0; i < 8; ++i) {
      // The bits of i choose the corner's signs: i = 5 takes +x, -y and +z.
      const Vector corner{mp.x + (i & 1 ? rad.x : -rad.x), mp.y + (i & 2 ? rad.y : -rad.y),
                          mp.z + (i & 4 ? rad.z : -rad.z)};
      const Vector s = bd->WS(mg * corner);
      x0 = std::min(x0, s.x), x1 = std::max(x1, s.x), y0 = std::min(y0, s.y), y1 = std::max(y1, s.y);
    }
    hit = x >= x0 && x <= x1 && y >= y0 && y <= y1;
    return true;
  });
  return hit;
}

void DuplicateProjector(BaseObject* op) {
  ProjectorGenerator* gen = op ? op->GetNodeData<ProjectorGenerator>() : nullptr;
  if (!gen) return;
  // Cleared before the copy is made, so one drag makes at most one copy, even if cloning fails.
  // The drag code calls this before it moves the object, which leaves the copy at the starting
  // place.
  gen->Drag().duplicate = false;
  BaseObject* clone = op->GetClone();
  if (!clone) return;
  // The original stays the object being dragged; the copy must not join the selection.
  clone->DelBit(kBitActive);
  BaseDocument* doc = op->GetDocument();
  if (!doc) {
    BaseObject::Free(clone);
    // Without a document nobody takes the clone over, so it is freed here. Otherwise it goes into
    // the document directly after the original, under the same parent, and its undo entry counts
    // on a step that is already open.
    return;
  }
  doc->InsertObject(clone, op->GetUp(), op);
  doc->AddUndo(kUndoNew, clone);
}

// Appends to out without clearing it. The walk also goes below a projector that was found, so
// nested projectors are collected too.
void CollectShiftPadProjectors(BaseObject* first, std::vector<BaseObject*>* out) {
  if (!out) return;
  WalkTree(first, [&](BaseObject* c) {
    const BaseContainer* bc = c->GetDataInstance();
    if (c->GetType() == kProjectorGeneratorId && bc->GetBool(kProjDrawHud) &&
        (bc->GetBool(kProjDrawUnselected) || c->GetBit(kBitActive)))
      out->push_back(c);
    return false;
  });
}

common_drave::GaugeLensPickResult PickGaugeLens(const BaseObject* op, const common_drave::LensThrowWindow& bar) {
  const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc) return {};
  return common_drave::GaugeLensPick(bar, bc->GetFloat(kProjThrowRatio), bc->GetInt32(kProjLens));
}

// Changes which point of the projector the origin sits on while the lens keeps its world place.
// Beginning a new mode clears the earlier drag's flags, so callers that need a flag such as
// duplicate, or a drag start, have to set it afterwards.
void SetProjectorAimMode(ProjectorGenerator* gen, BaseObject* op, Int32 id) {
  BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!gen || !bc) return;
  // Taken before a branch can move the origin; KeepGeneratedPlacement compares it with the final
  // matrix at the end.
  const Matrix before = op->GetMg();
  ProjectorDragState& d = gen->Drag();
  d.view_started = false;
  d.duplicate = false;
  d.has_axis = false;
  d.lens_shift_drag = false;
  PublishDrawnDrag(gen);
  gen->BuildMemory().has_aim_orientation = false;
  ProjectorInteractionState& aim = gen->Aim();
  switch (id) {
    case kHandleShiftPad:
      LeaveFollowMode(gen, op);
      aim.mode = AimModeOfHandle(id);
      d.pad_shift_h = bc->GetFloat(kProjShiftH);
      d.pad_shift_v = bc->GetFloat(kProjShiftV);
      d.pad_started = false;
      break;
    case kHandleWidth:
      aim.mode = AimModeOfHandle(id);
      NoteWidthDragStart(&d, *bc);
      d.width_started = false;
      break;
    case kHandleBanking:
      LeaveFollowMode(gen, op);
      aim.mode = AimModeOfHandle(id);
      d.rotation_started = false;
      break;
    case kHandleGauge:
    case kHandleGaugePanel:
    case kHandleGaugeResize:
      LeaveFollowMode(gen, op);
      aim.mode = AimModeOfHandle(id);
      d.gauge_started = false;
      break;
    default: {
      // The origin first returns to the lens, so the pivot below is measured from there even when
      // another follow mode was on.
      if (id == kHandleTarget || id == kHandleMidpoint) LeaveFollowMode(gen, op);
      const double width = bc->GetFloat(kProjImageWidth), ratio = bc->GetFloat(kProjThrowRatio);
      // A projector without a target gets one on its axis at width times ratio from the lens:
      // width 200 and ratio 1.5 place it 300 ahead. With a width or ratio of 0.001 or less no
      // target is made.
      if (!aim.has_target && width > 0.001 && ratio > 0.001) {
        aim.target = op->GetMg() * (-aim.lens_offset + Vector{0, 0, width * ratio});
        aim.has_target = true;
      }
      // Leaving the follow mode already puts the origin on the lens and the offset at zero, so no
      // pivot is needed. The follow point is copied first because it is the position to record.
      if (id == kHandleLens && aim.has_follow) {
        const Vector follow = aim.follow;
        LeaveFollowMode(gen, op);
        aim.mode = AimModeOfHandle(id);
        gen->BuildMemory().last_position = follow;
        gen->BuildMemory().has_last_position = true;
        break;
      }
      const Matrix mg = op->GetMg(), inv = Inverse(mg);
      // The new origin in the object's present frame. It stays zero for a handle without a branch
      // below and for a midpoint that is not available, and the origin then does not move.
      Vector pivot;
      if (id == kHandleBodyCentre) {
        double depth = 110;
        if (bc->GetInt32(kProjSource) != 0) {
          depth = bc->GetFloat(kProjBodyDepth);
        } else if (const auto state = gen->CurrentState(); state && state->loaded) {
          depth = state->body_size.z;
        }
        // The lens in local coordinates, then half the body's depth back along z: with the default
        // depth of 110 the origin goes 55 behind the lens.
        pivot = inv * ProjectorLensPoint(*gen, op) + Vector{0, 0, -depth / 2};
      } else if (id == kHandleTarget) {
        pivot = inv * aim.target;
      } else if (id == kHandleMidpoint) {
        Vector mid;
        if (MidpointHandle(*gen, op, bc, &mid, nullptr)) pivot = inv * mid;
      }
      // Read before the origin moves, since outside a follow mode the lens point is computed from
      // the object's matrix and offset. The follow modes store it as their fixed point.
      const Vector lens = ProjectorLensPoint(*gen, op);
      SetWorldPosition(op, mg * pivot);
      // Moving the origin by pivot lowers the lens's local position by the same amount. From
      // offset 0, a pivot of z = -55 gives offset -55 and the lens at local z = 55, the same world
      // point as before.
      aim.lens_offset = aim.lens_offset + pivot;
      aim.mode = AimModeOfHandle(id);
      if (id == kHandleTarget || id == kHandleMidpoint) {
        aim.follow = lens;
        aim.has_follow = true;
      } else {
        aim.has_follow = false;
      }
      RecordLastPosition(gen, op);
      break;
    }
  }
  // Every mode change is saved, also one that only left a follow mode.
  StoreAimContainer(op, bc);
  // Runs last, as it needs the final matrix. Generated objects and the projector's own child
  // cameras would otherwise shift with the origin, although the projector itself has not moved.
  KeepGeneratedPlacement(op, before);
}

// Describes a handle in the object's local space. A handle that is unknown or not available now
// leaves the freshly reset info, and PointHandleAt passes over handles whose constraint type is
// invalid.
void GetProjectorHandle(ProjectorGenerator& gen, BaseObject* op, Int32 i, HandleInfo& info) {
  info = HandleInfo{};
  BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc) return;
  const Matrix mg = op->GetMg(), inv = Inverse(mg);
  const Vector lens = inv * ProjectorLensPoint(gen, op);
  const double width = bc->GetFloat(kProjImageWidth), ratio = bc->GetFloat(kProjThrowRatio);
  const auto free_handle = [&](const Vector& position, const Vector& direction) {
    info.position = position;
    info.direction = direction;
    info.type = kHandleConstraintFree;
  };
  switch (i) {
    case kHandleLens:
      free_handle(lens, {0, 0, 1});
      break;
    case kHandleTarget: {
      const double d = common_drave::NominalThrowDistance(std::max(width, 0.001), std::max(ratio, 0.001), kCmPerM);
      // Without a target the handle stands on the lens's z axis at the distance that width and
      // ratio give; both are raised to 0.001 so that the distance is defined.
      free_handle(gen.Aim().has_target ? inv * gen.Aim().target : lens + Vector{0, 0, d}, {0, 0, 1});
      break;
    }
    case kHandleWidth: {
      const Vector lens_world = ProjectorLensPoint(gen, op);
      // Without a target the measured distance is passed as 0, and ScreenDistance also gets the
      // width and ratio to work from.
      const double measured = gen.Aim().has_target ? Length(gen.Aim().target - lens_world) : 0;
      const double distance =
          common_drave::ScreenDistance(measured, width, ratio, common_drave::UnitTolerances(kCmPerM).lengthEpsilon);
      common_drave::ProjectionCone cone;
      cone.throw_ratio = ratio;
      cone.aspect = MatrixAspect(*bc, gen.CurrentState().get());
      cone.screen_width = width;
      cone.shift_h = bc->GetFloat(kProjShiftH) + bc->GetFloat(kProjScreenOffsetX);
      cone.shift_v = bc->GetFloat(kProjShiftV) + bc->GetFloat(kProjScreenOffsetY);
      // The aim frame is a body frame: X = -right, Y = up, Z = -forward.
      const Matrix frame =
          gen.BuildMemory().last_build_valid ? gen.BuildMemory().aim_frame : AimMatrixWithRoll({0, 0, 1}, {0, 1, 0}, 0);
      const common_drave::Vector3D p =
          common_drave::ImagePoint(ToV3(lens), ToV3(-frame.v1), ToV3(frame.v2), ToV3(-frame.v3), cone, distance, 0, 0.5);
      Vector beam = gen.Aim().has_target ? gen.Aim().target - lens_world : TransformDirection(mg, -frame.v3);
      Vector horizontal = Cross({0, 1, 0}, beam);
      // The width handle slides along a level line across the beam. A vertical beam makes the
      // cross product vanish, and x is used instead. The limit is relative to the beam's length,
      // so it acts at the same angle for near and far targets; a beam along z gives the x axis.
      if (SquaredLength(horizontal) <= 1e-9 * std::max(SquaredLength(beam), 1e-300)) horizontal = {1, 0, 0};
      info.position = FromV3(p);
      info.direction = NormalizeVector(TransformDirection(inv, NormalizeVector(horizontal)));
      info.type = kHandleConstraintLinear;
      break;
    }
    case kHandleShiftPad:
      if (bc->GetBool(kProjDrawHud)) free_handle(lens, {1, 1, 0});
      break;
    case kHandleGauge:
    case kHandleGaugePanel:
    case kHandleGaugeResize:
      free_handle(lens, {1, 1, 0});
      break;
    case kHandleBanking: {
      BankingRing ring;
      if (!bc->GetBool(kProjDrawGizmo) || bc->GetBool(kProjAimLock) || !ProjectorBankingRing(gen, op, bc, &ring)) break;
      // A quarter turn is added so that rotation 0 puts the handle at the ring's w direction: cos
      // is 0 and sin is 1 there.
      const double a = ProjectorRotation(*bc) + std::numbers::pi / 2;
      info.position = ring.centre + (ring.u * std::cos(a) + ring.w * std::sin(a)) * ring.radius;
      info.direction = ring.v;
      info.center = ring.centre;
      info.radius = ring.radius;
      info.type = kHandleConstraintRadial;
      break;
    }
    case kHandleMidpoint: {
      Vector mid;
      if (MidpointHandle(gen, op, bc, &mid, nullptr)) free_handle(inv * mid, {0, 0, 1});
      break;
    }
    default:
      break;
  }
}

// Applies a handle's new position. For the target p is a local point; for the width p.x is a mouse
// pixel, because MoveProjectorHandle passes the mouse through. The pad and the rotation ignore p
// and read the input state.
void SetProjectorHandle(ProjectorGenerator& gen, BaseObject* op, Int32 i, Vector p, const HandleInfo&) {
  BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc) return;
  gen.Aim().mode = AimModeOfHandle(i);
  const InputState input = GetInputState();
  switch (i) {
    case kHandleTarget: {
      // In a follow mode the target moves through DragFollowedTarget, which shifts the origin
      // itself.
      if (gen.Aim().has_follow) break;
      // The lens lies at local z = -lens_offset.z, so the sum is the distance from lens to point:
      // offset -55 and p.z 355 give 300. The negated test below also refuses a value that is not a
      // number.
      const double t = gen.Aim().lens_offset.z + p.z;
      if (!(t > 0.001)) break;
      const double width = bc->GetFloat(kProjImageWidth), ratio = bc->GetFloat(kProjThrowRatio);
      const common_drave::OpticsMode mode = ProjectorOpticsMode(*bc);
      // In mode L the dragged distance is stored and the image width follows it. In the other
      // modes the throw ratio follows and the width stays.
      if (mode == common_drave::OpticsMode::L) {
        const common_drave::TargetOpticsResult r =
            common_drave::OpticsFromTarget(mode, t, std::max(width, 0.001), ratio, kCmPerM);
        bc->SetFloat(kProjDistance, t);
        if (r.valid && ratio > 0.001) bc->SetFloat(kProjImageWidth, r.width);
      } else {
        const common_drave::TargetOpticsResult r = common_drave::OpticsFromTarget(mode, t, width, ratio, kCmPerM);
        if (r.valid && width > 0.001) bc->SetFloat(kProjThrowRatio, r.ratio);
      }
      RefreshOpticsAfterEdit(&gen, op, {.drag = true});
      // The distance is worked out again from the width and ratio as they stand after the refresh,
      // so the target sits where the optics put the image and not necessarily under the mouse.
      const double d = common_drave::NominalThrowDistance(bc->GetFloat(kProjImageWidth),
                                                          std::max(bc->GetFloat(kProjThrowRatio), 0.001), kCmPerM);
      gen.Aim().target = op->GetMg() * (-gen.Aim().lens_offset + Vector{0, 0, d});
      gen.Aim().has_target = true;
      break;
    }
    case kHandleWidth: {
      // A press normally notes the start in BeginHandleDragAt; a move that comes without one takes
      // its own position as the start and so begins with no change.
      if (!gen.Drag().width_started) {
        gen.Drag().width_started = true;
        gen.Drag().width_mouse_x = p.x;
      }
      const double step = input.qualifiers & kQualifierShift ? 0.1 : 1.0;
      double w = WidthFromDrag(gen.Drag().width_start, p.x - gen.Drag().width_mouse_x, step);
      const auto state = gen.ResolveState(bc);
      // The distance noted at the start is held: the width is fitted to it here and the ratio is
      // derived from it below. A noted distance of 0.001 or less skips both steps, and the drag
      // then changes the width alone.
      if (gen.Drag().width_distance > 0.001)
        w = std::max(ScreenWidthForThrowDistance(bc, state.get(), w, gen.Drag().width_distance), step);
      // An unchanged width skips the parameter writes and the optics refresh; the dirty flag and
      // the event after the switch still follow.
      if (std::abs(w - bc->GetFloat(kProjImageWidth)) <= 1e-6) break;
      bc->SetFloat(kProjRequestedWidth, w);
      bc->SetFloat(kProjImageWidth, w);
      if (gen.Drag().width_distance > 0.001 && w > 0.001) {
        const common_drave::TargetOpticsResult r = common_drave::OpticsFromTarget(
            common_drave::OpticsMode::SW, gen.Drag().width_distance, w, bc->GetFloat(kProjThrowRatio), kCmPerM);
        if (r.valid) bc->SetFloat(kProjThrowRatio, r.ratio);
      }
      RefreshOpticsAfterEdit(&gen, op, {.reselect_lens = true, .drag = true});
      break;
    }
    case kHandleShiftPad: {
      if (!gen.Drag().pad_started) {
        gen.Drag().pad_started = true;
        gen.Drag().pad_mouse_x = input.x;
        gen.Drag().pad_mouse_y = input.y;
        gen.Drag().pad_shift_h = bc->GetFloat(kProjShiftH);
        gen.Drag().pad_shift_v = bc->GetFloat(kProjShiftV);
        gen.StateCache().SetSeedShift({gen.Drag().pad_shift_h, gen.Drag().pad_shift_v});
      }
      // The scale was stored by DetectShiftPad; an unusable one counts as 1 so the divisions below
      // stay defined. At 100 pixels per unit, 20 pixels to the right add 0.2 to the horizontal
      // value. The vertical one is subtracted because pixel y grows downwards.
      const double s = gen.Drag().pad_pixels_per_unit > 1e-6 ? gen.Drag().pad_pixels_per_unit : 1.0;
      gen.RefreshStackUnitPolygons(bc);
      const common_drave::Point2D shift =
          gen.ShiftFromImagePoint(gen.Drag().pad_shift_h + (input.x - gen.Drag().pad_mouse_x) / s,
                                  gen.Drag().pad_shift_v - (input.y - gen.Drag().pad_mouse_y) / s);
      bc->SetFloat(kProjShiftH, shift.x);
      bc->SetFloat(kProjShiftV, shift.y);
      // The build that follows fills the calculation.
      RefreshOpticsAfterEdit(&gen, op, {.source = OpticsEdit::StateSource::kCurrent, .fill_calculation = false});
      break;
    }
    case kHandleBanking:
      if (!gen.Drag().rotation_started) {
        gen.Drag().rotation_started = true;
        gen.Drag().rotation_mouse_x = input.x;
        gen.Drag().rotation_start = ProjectorRotation(*bc);
      }
      bc->SetFloat(kProjRotation, BankingAngleFromDrag(gen.Drag().rotation_start, input.x - gen.Drag().rotation_mouse_x,
                                                       input.qualifiers & kQualifierShift));
      break;
    default:
      break;
  }
  // Handles other than the lens mark the object dirty here, also when their case above left the
  // parameters alone.
  if (i != kHandleLens) {
    op->SetDirty(kDirtyData);
    EventAdd();
  }
  // Moving another handle ends the pad's drag, so the next pad move without a press notes its
  // start again.
  if (i != kHandleShiftPad) gen.Drag().pad_started = false;
}

namespace {

// The view drag's world point under the mouse.
Vector ViewDragPoint(const ProjectorDragState& d, BaseDraw* bd, const Vector& mouse) {
  // In the camera's plane the middle pixel maps to the start target: in a view 801 pixels wide, x
  // = 410 lies 10 steps of plane_right from it. Otherwise the mouse is un-projected at the screen
  // depth of the reference point, which keeps the drag in a plane facing the view.
  if (d.camera_plane) {
    const ViewProjection view = bd->GetViewProjection();
    return d.plane_target + d.plane_right * (mouse.x - (view.width - 1) * 0.5) -
           d.plane_up * (mouse.y - (view.height - 1) * 0.5);
  }
  return bd->SW({mouse.x, mouse.y, bd->WS(d.reference_point).z});
}

// The drag in the projector camera's plane: its right and up axes per pixel at the target.
void BeginCameraPlaneDrag(ProjectorDragState& d, const BaseObject* camera, const Vector& follow, const Vector& target,
                          BaseDraw* bd) {
  // The caller has checked that target and follow point are apart, so the division is defined.
  const double distance = Length(target - follow);
  const Vector dir = (target - follow) * (1.0 / distance);
  const Matrix cm = camera->GetMg();
  Vector right = cm.v1, up = cm.v2;
  // A camera matrix with collapsed axes gives no plane, so the axes are built from the aim
  // direction and the world's up. If the aim is vertical, x serves as the right axis.
  if (Length(right) < 3e-5 || Length(up) < 3e-5) {
    right = Cross({0, 1, 0}, dir);
    right = SquaredLength(right) > 0 ? NormalizeVector(right) : Vector{1, 0, 0};
    up = NormalizeVector(Cross(dir, right));
  } else {
    right = NormalizeVector(right);
    up = NormalizeVector(up);
  }
  const BaseContainer* cbc = camera->GetDataInstance();
  const double focal = std::max(cbc ? cbc->GetFloat(kCameraFocalLength, 36) : 36.0, 0.001);
  const double aperture = std::max(cbc ? cbc->GetFloat(kCameraAperture, 36) : 36.0, 0.001);
  // World units per pixel at the target's distance: aperture 36, focal length 36, distance 400 and
  // a view 800 pixels wide give 0.5.
  const double per_pixel = aperture * distance / focal / std::max(bd->GetViewProjection().width, 1);
  d.camera_plane = true;
  d.plane_target = target;
  d.plane_right = right * per_pixel;
  d.plane_up = up * per_pixel;
}

// The start of a view drag: the object's position, the target and the reference point whose
// screen depth the mouse is un-projected at.
void BeginViewDrag(ProjectorGenerator& gen, BaseObject* op, BaseDraw* bd, Int32 id) {
  ProjectorDragState& d = gen.Drag();
  d.view_started = true;
  d.view_first_point = false;
  d.camera_plane = false;
  d.start_position = op->GetMg().off;
  d.start_target = gen.Aim().target;
  d.start_follow = gen.Aim().follow;
  // The point whose depth the mouse keeps during the drag: the target itself, or the object's
  // origin for the lens and the midpoint.
  d.reference_point = id == kHandleTarget ? gen.Aim().target : d.start_position;
  BaseObject* camera = FindProjectorCamera(op->GetCache());
  // Through the projector's own camera, dragging the target turns the camera too, and
  // un-projecting through it would feed the drag back into itself. The plane is therefore taken
  // once, at the start.
  if (id == kHandleTarget && camera && bd->GetSceneCamera(op->GetDocument()) == camera &&
      SquaredLength(gen.Aim().target - gen.Aim().follow) > 1e-6)
    BeginCameraPlaneDrag(d, camera, gen.Aim().follow, gen.Aim().target, bd);
}

// The first point of a view drag, and the axis constraint's screen direction per unit there.
void ViewDragFirstPoint(ProjectorDragState& d, BaseDraw* bd, const Vector& world, const Vector& mouse) {
  d.view_first_point = true;
  d.first_world = world;
  d.first_mouse = mouse;
  if (d.has_axis) {
    // The step along the axis grows with the distance from the view, so its projection stays
    // measurable: a depth of 400 gives 20 units. Dividing by the step below leaves pixels per
    // unit.
    const double step = std::max(0.05 * bd->WC(world).z, 0.001);
    const Vector a = bd->WS(world), b = bd->WS(world + d.axis * step);
    d.axis_screen = Vector{b.x - a.x, b.y - a.y, 0} * (1.0 / step);
  }
}

// The throw-ratio scale's drag (handles 7 to 9) from its start: the ratio under the pointer
// along the frozen range, snapped to a single-value lens.
void DragGaugeRatio(ProjectorGenerator& gen, BaseObject* op, const GaugeLayout& gauge, double dx, double dy) {
  const ProjectorDragState& d = gen.Drag();
  double start = 0, end = 0;
  GaugeAxis(gauge, &start, &end);
  const double length = end - start;
  const double along = gauge.along_x ? dx : dy;
  // The move is added to the ratio's pixel at the start, so a press beside the marker does not
  // make the ratio jump. On a vertical scale both length and an upward move are negative, so t
  // still rises. An axis without length gives the low end.
  const double t = std::abs(length) < 1e-6 ? 0 : std::clamp((along + d.gauge_start_pixel - start) / length, 0.0, 1.0);
  const double lo = std::max(gauge.range_min, 1e-6), hi = std::max(gauge.range_max, 1e-6);
  // Equal pixel steps multiply the ratio by equal factors: on a range of 1 to 4, the middle of the
  // bar gives 2 and not 2.5. The ends are kept above zero for the logarithm.
  double ratio = std::exp(std::log(lo) + (std::log(hi) - std::log(lo)) * t);
  ratio = common_drave::SnapRatioToSingleValueLens(gauge.windows, ratio, lo, hi, std::abs(length), 6);
  ApplyGaugeThrowRatio(&gen, op, ratio);
}

// The scale's panel moved: its place as fractions of the view.
void DragGaugePanel(const ProjectorDragState& d, double dx, double dy) {
  // The panel's offset in the view at the press plus the move, over the view's size: a panel 600
  // pixels from the left of an 800 pixel view, moved by -200, gets 0.5. The clamp keeps the stored
  // place within the view.
  SetProjectorPref(kPrefGaugePanelX, std::clamp((dx + d.gauge_panel_dx) / d.gauge_view_width, 0.0, 1.0));
  SetProjectorPref(kPrefGaugePanelY, std::clamp((dy + d.gauge_panel_dy) / d.gauge_view_height, 0.0, 1.0));
}

// The panel's grip: across the scale the bars' thickness, along it the scale's length.
void DragGaugeResize(const ProjectorDragState& d, const GaugeLayout& gauge, double dx, double dy) {
  const double across = gauge.along_x ? dy : dx, along = gauge.along_x ? dx : dy;
  const double extent = gauge.along_x ? d.gauge_view_width : d.gauge_view_height;
  const double bars = std::max<double>(gauge.bands.size(), 1);
  // The move across is shared out among the bars: 12 pixels over 3 bars make each 4 thicker, so
  // the stack grows as far as the pointer moved. The value is rounded to whole pixels.
  SetProjectorPref(kPrefGaugeThickness, std::round(std::clamp(d.gauge_thickness + across / bars, 2.0, 24.0)));
  // The length is a fraction of the view along the scale: 80 pixels in a view of 800 add 0.1. It
  // is stored in steps of 0.002.
  const double factor = std::clamp(d.gauge_length + along / std::max(extent, 1.0), 0.1, 1.0);
  SetProjectorPref(kPrefGaugeLength, std::round(factor / 0.002) * 0.002);
}

// A move of the scale's drags; they follow its layout, and nothing moves without one or before
// the press began the drag.
void MoveGaugeHandle(ProjectorGenerator& gen, BaseObject* op, const Vector& mouse, Int32 id) {
  gen.Aim().mode = AimModeOfHandle(id);
  const GaugeLayout gauge = CurrentGaugeLayout(gen);
  ProjectorDragState& d = gen.Drag();
  if (!d.gauge_begun || !gauge.valid) return;
  // The first move sets the reference point and therefore changes nothing by itself beyond the
  // ratio, place or size at the press.
  if (!d.gauge_started) {
    d.gauge_started = true;
    d.gauge_mouse_x = mouse.x, d.gauge_mouse_y = mouse.y;
  }
  const double dx = mouse.x - d.gauge_mouse_x, dy = mouse.y - d.gauge_mouse_y;
  if (id == kHandleGauge) {
    DragGaugeRatio(gen, op, gauge, dx, dy);
  } else if (id == kHandleGaugePanel) {
    DragGaugePanel(d, dx, dy);
  } else {
    DragGaugeResize(d, gauge, dx, dy);
  }
  d.gauge_moved = true;
  op->SetDirty(kDirtyData);
  DrawViews(kDrawViewsDrag);
}

// How far a view drag has come: the world offset from its first point, along the drag's axis
// when it has one (not for the target).
Vector ViewDragDelta(ProjectorGenerator& gen, BaseObject* op, BaseDraw* bd, const Vector& mouse, Int32 id) {
  ProjectorDragState& d = gen.Drag();
  if (!d.view_started) BeginViewDrag(gen, op, bd, id);
  const Vector world = ViewDragPoint(d, bd, mouse);
  // The first point gives a zero offset. After a press BeginHandleDragAt has already noted it, so
  // the first move counts in full.
  if (!d.view_first_point) ViewDragFirstPoint(d, bd, world, mouse);
  if (!d.has_axis || id == kHandleTarget) return world - d.first_world;
  const Vector m{mouse.x - d.first_mouse.x, mouse.y - d.first_mouse.y, 0};
  const double l2 = SquaredLength(d.axis_screen);
  // Projects the mouse's move onto the axis as seen on screen. With 2 pixels per unit to the
  // right, 10 pixels right and 7 down give 20 / 4 = 5 units. An axis pointing almost straight at
  // the eye has no usable screen direction, so the object stays put.
  return l2 < 1e-12 ? Vector{} : d.axis * (Dot(m, d.axis_screen) / l2);
}

// The midpoint handle moves the whole projection: object, follow point and target.
void DragMidpoint(ProjectorGenerator& gen, BaseObject* op, BaseObject* original, const Vector& delta) {
  const ProjectorDragState& d = gen.Drag();
  // The copy waits for a real move, so a Ctrl click alone makes none. It is made before the
  // original is moved and so stays at the start.
  if (d.duplicate && SquaredLength(delta) > 1e-12) DuplicateProjector(op);
  const Vector position = d.start_position + delta;
  gen.Aim().follow = d.start_follow + delta;
  gen.Aim().target = d.start_target + delta;
  SetWorldPosition(op, position);
  RecordLastPosition(&gen, op);
  op->SetDirty(kDirtyData);
  if (original) DrawViews(kDrawViewsDrag);
}

// The lens handle moves the projector; with Shift the target goes along, else the throw
// distance follows the target.
void DragLens(ProjectorGenerator& gen, BaseObject* op, BaseContainer* bc, const Vector& delta, Int32 qualifier) {
  const ProjectorDragState& d = gen.Drag();
  gen.BuildMemory().view_drag_shift = qualifier & kQualifierShift;
  if (d.duplicate && SquaredLength(delta) > 1e-12) DuplicateProjector(op);
  const Vector position = d.start_position + delta;
  SetWorldPosition(op, position);
  // The test on has_target leaves a projector without one to move alone. The target has to have
  // its new place before ApplyTargetDistance below takes the distance from it.
  if (gen.BuildMemory().view_drag_shift && gen.Aim().has_target) {
    gen.Aim().target = d.start_target + delta;
    RecordLastPosition(&gen, op);
  }
  ApplyTargetDistance(op, bc);
  ReselectProjectorLens(&gen, op);
  op->SetDirty(kDirtyData);
}

// The target in follow mode: the origin is the target, the body keeps aiming from the lens.
void DragFollowedTarget(ProjectorGenerator& gen, BaseObject* op, BaseContainer* bc, const Vector& delta) {
  ProjectorInteractionState& aim = gen.Aim();
  aim.target = gen.Drag().start_target + delta;
  SetWorldPosition(op, aim.target);
  const Vector back = aim.follow - aim.target;
  // The vector from target to lens is the frame's z, as z points against the beam. A target on the
  // lens gives no direction, so the rotation is kept.
  if (SquaredLength(back) > 1e-6) gen.SetProjectorRotation(op, InParentFrame(op, AimMatrix(back, {0, 1, 0})));
  RecordLastPosition(&gen, op);
  ApplyTargetDistance(op, bc);
  ReselectProjectorLens(&gen, op);
  op->SetDirty(kDirtyData);
  DrawViews(kDrawViewsDrag);
}

}  // namespace

// Sends a move to the code that owns the handle. Without parameters or a view it answers true and
// changes nothing.
bool MoveProjectorHandle(ProjectorGenerator& gen, BaseObject* op, BaseObject* original, const Vector& mouse, Int32 id,
                         Int32 qualifier, BaseDraw* bd) {
  BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc || !bd) return true;
  // Relies on the three scale handles having consecutive ids, with kHandleGauge first and
  // kHandleGaugeResize last.
  if (id >= kHandleGauge && id <= kHandleGaugeResize) {
    MoveGaugeHandle(gen, op, mouse, id);
    return true;
  }
  // The banking and width handles go through the handle slots.
  if (id == kHandleBanking || id == kHandleWidth) {
    HandleInfo info;
    gen.GetHandle(op, id, info);
    if (id == kHandleWidth) {
      // The width takes the raw mouse position in pixels, while the rotation first gets a point on
      // its ring. A ring that is not available leaves another constraint type, and nothing moves.
      gen.SetHandle(op, id, mouse, info);
    } else if (info.type == kHandleConstraintRadial) {
      gen.SetHandle(op, id, info.CalculateNewPosition(bd, op->GetMg(), mouse), info);
    }
    return true;
  }
  // The view drags: the lens, and the target or the midpoint in follow mode.
  const bool follow_drag = (id == kHandleTarget || id == kHandleMidpoint) && gen.Aim().has_follow;
  // The remaining handles, among them a target or midpoint outside a follow mode, use the host's
  // own handle movement, which is called here only with an original object.
  if (id != kHandleLens && !follow_drag) {
    if (original) return gen.ObjectData::MoveHandle(op, original, mouse, id, qualifier, bd);
    return true;
  }
  gen.Aim().mode = AimModeOfHandle(id);
  const Vector delta = ViewDragDelta(gen, op, bd, mouse, id);
  // A view that cannot un-project the mouse may give values that are not finite; dropping them
  // keeps them out of the object's matrix.
  if (!std::isfinite(delta.x) || !std::isfinite(delta.y) || !std::isfinite(delta.z)) return true;
  if (id == kHandleMidpoint) {
    DragMidpoint(gen, op, original, delta);
  } else if (id == kHandleLens) {
    DragLens(gen, op, bc, delta, qualifier);
  } else {
    DragFollowedTarget(gen, op, bc, delta);
  }
  return true;
}

// A click sets the handle's aim mode and answers false. A second click on the rotation handle
// within the double-click time sets the rotation to 0 and answers true, which asks for a refresh.
bool ClickProjectorHandle(ProjectorGenerator& gen, BaseObject* op, BaseContainer* bc, Int32 id) {
  if (id != kHandleBanking) {
    SetProjectorAimMode(&gen, op, id);
    return false;
  }
  const UInt32 now = GeGetTimer();
  // The unsigned difference stays right when the timer wraps round between the clicks. A second
  // click that comes too late counts as a new first one.
  if (!gen.Drag().click_armed || now - gen.Drag().click_time > kBankingDoubleClickMs) {
    gen.Drag().click_time = now;
    gen.Drag().click_armed = true;
    SetProjectorAimMode(&gen, op, id);
    return false;
  }
  // The reset is an undo step, which joins the step of the drag when the click opens one.
  BaseDocument* doc = op->GetDocument();
  if (doc) {
    doc->StartUndo();
    doc->AddUndo(kUndoChange, op);
  }
  bc->SetFloat(kProjRotation, 0.0);
  if (doc) doc->EndUndo();
  // Disarmed after the reset, so a third quick click counts as a first click and does not reset
  // again.
  gen.Drag().click_armed = false;
  gen.Drag().rotation_started = false;
  return true;
}

namespace {

// The pointer of a detection: the object, its parameters, the view and the point; a click
// begins the interaction of what it hits, a hover only reports it.
struct HandlePointer {
  BaseObject* op;
  BaseContainer* bc;
  BaseDraw* bd;
  Int32 x, y;
  bool click;
};

// What a detection found: the handle (kHandleNone for none) and whether its click asks the
// host for a refresh.
struct HandleHit {
  // Callers test the id by its sign, so kHandleNone has to be below zero and real handles zero or
  // above.
  Int32 id = kHandleNone;
  bool refresh = false;
};

// With Ctrl: the scale's panel (its grip resizes) or a body, whose drag copies the projector.
HandleHit DetectCtrlHandle(ProjectorGenerator& gen, const HandlePointer& p, const GaugeLayout& gauge) {
  HandleHit hit;
  // The panel goes before a body lying behind it. Unlike the plain scale it does not need an
  // editable ratio, so it can be moved and resized while the ratio is fixed.
  if (gauge.valid && Inside(gauge.panel_box, p.x, p.y)) {
    hit.id = Inside(gauge.grip_box, p.x, p.y) ? kHandleGaugeResize : kHandleGaugePanel;
    if (p.click) {
      SetProjectorAimMode(&gen, p.op, hit.id);
      BeginGaugeDrag(&gen, p.bd, p.x, p.y);
    }
  } else if (HitTestProjectorBody(gen, p.op, p.bd, p.x, p.y)) {
    hit.id = kHandleLens;
    if (p.click) {
      SetProjectorAimMode(&gen, p.op, kHandleLens);
      // Set after SetProjectorAimMode, which clears it.
      gen.Drag().duplicate = true;
    }
  }
  return hit;
}

// The scale, when its ratio is editable: a click picks the bar under the point (its lens) and
// begins the drag at the current ratio's pixel.
HandleHit DetectGaugeScale(ProjectorGenerator& gen, const HandlePointer& p, const GaugeLayout& gauge) {
  HandleHit hit;
  if (!gauge.valid || !gauge.ratio_editable || !Inside(gauge.panel_box, p.x, p.y)) return hit;
  hit.id = kHandleGauge;
  if (!p.click) return hit;
  const GaugeBand* bar = GaugeBarAt(gauge, p.x, p.y);
  const GaugeBand picked = bar ? *bar : GaugeBand{};
  // The mode first, then the drag's start, then the pick: setting the mode clears the drag's
  // flags, and the pick may change the ratio from which the start pixel is taken below.
  SetProjectorAimMode(&gen, p.op, kHandleGauge);
  BeginGaugeDrag(&gen, p.bd, p.x, p.y);
  if (bar && picked.lens_id > 0) PickGaugeBar(&gen, p.op, p.bc, picked);
  double start = 0, end = 0;
  GaugeAxis(gauge, &start, &end);
  const double pixel = ScaleValueToPixel(gauge, p.bc->GetFloat(kProjThrowRatio));
  // The ratio may have changed with the pick, so the marker's old pixel no longer fits. A vertical
  // scale starts at the larger pixel, and clamp needs its limits in order, hence min and max.
  gen.Drag().gauge_start_pixel = std::clamp(pixel, std::min(start, end), std::max(start, end));
  hit.refresh = true;
  return hit;
}

// The first point handle under the pointer: at its HUD icon or its place in the own camera's
// view, else where it projects. Not the pad and the scale, nor the target and the width while
// their switch hides them, nor in the own camera's view the lens, the body centre and the midpoint.
Int32 PointHandleAt(ProjectorGenerator& gen, const HandlePointer& p, const HudHandleLayout& layout, bool own_camera) {
  const Matrix mg = p.op->GetMg();
  for (Int32 i = 0, n = gen.GetHandleCount(p.op); i < n; ++i) {
    if (i == kHandleShiftPad || i >= kHandleGauge) continue;
    if (own_camera && (i == kHandleLens || i == kHandleBodyCentre || i == kHandleMidpoint)) continue;
    if ((i == kHandleTarget || i == kHandleWidth) && !p.bc->GetBool(kProjDrawHandles)) continue;
    HandleInfo info;
    gen.GetHandle(p.op, i, info);
    if (info.type == kHandleConstraintInvalid) continue;
    HandleMark m;
    if (ProjectorHandleMark(gen, p.op, p.bd, layout, i, own_camera, &m)) {
      if (std::abs(p.x - m.x) <= m.reach && std::abs(p.y - m.y) <= m.reach) return i;
      // A handle with a screen mark is hit there or not at all; its projected position is not
      // tried as well.
      continue;
    }
    const Vector s = p.bd->WS(mg * info.position);
    if (std::isfinite(s.x) && std::isfinite(s.y) && p.bd->PointInRange(s, p.x, p.y)) return i;
  }
  return kHandleNone;
}

// The picture's rectangle on the HUD panel's lens-shift pad; its pixels per shift unit are kept
// for the drag.
Int32 DetectShiftPad(ProjectorGenerator& gen, const HandlePointer& p) {
  const LensShiftZone zone = gen.CurrentShiftZone();
  ShiftPadMapping pad;
  if (zone.scale == 0 || zone.polygon.empty() || !ProjectorShiftPad(gen, p.op, p.bd, &pad)) return kHandleNone;
  const double h = p.bc->GetFloat(kProjShiftH), v = p.bc->GetFloat(kProjShiftV);
  const double k = zone.aspect > 1e-6 ? zone.aspect : 1.0;
  const auto sx = [&](double u) { return std::round(u * pad.scale) + pad.offset_x; };
  const auto sy = [&](double u) { return std::round(-u * pad.scale) + pad.offset_y; };
  // The picture is one shift unit wide and k high around the current shift. With h = 0.1, a scale
  // of 100 and an offset of 400 it runs from pixel 360 to 460. The rounding comes before the
  // offset is added.
  const double left = sx(h - 0.5), right = sx(h + 0.5), top = sy(v + k / 2), bottom = sy(v - k / 2);
  if (!(p.x >= std::min(left, right) && p.x <= std::max(left, right) && p.y >= std::min(top, bottom) &&
        p.y <= std::max(top, bottom)))
    return kHandleNone;
  gen.Drag().pad_pixels_per_unit = pad.scale;
  if (p.click) SetProjectorAimMode(&gen, p.op, kHandleShiftPad);
  return kHandleShiftPad;
}

// The handle of the HUD toolbar's button under the pointer.
Int32 ToolbarButtonAt(const ProjectorGenerator& gen, const HandlePointer& p) {
  HudToolbar bar;
  if (!ProjectorToolbar(gen, p.op, p.bd, &bar)) return kHandleNone;
  for (Int32 k = 0; k < 5; ++k) {
    // first_icon_x is a centre: with 100, icons of 20 and a gap of 4, the third button is centred
    // at 148. A point in the gap between two buttons hits neither.
    const double cx = bar.first_icon_x + k * (bar.icon_size + bar.gap);
    if (std::abs(p.x - cx) <= bar.icon_size / 2 && std::abs(p.y - bar.icon_row_y) <= bar.icon_size / 2)
      return kToolbarHandles[k];
  }
  return kHandleNone;
}

// Without Ctrl, in this order: the scale, the point handles shown, the lens-shift pad, the
// toolbar and a body.
HandleHit DetectPlainHandle(ProjectorGenerator& gen, const HandlePointer& p, const GaugeLayout& gauge) {
  const BaseObject* camera = FindProjectorCamera(p.op->GetCache());
  const bool own_camera = camera && p.bd->GetSceneCamera(p.op->GetDocument()) == camera;
  const HudHandleLayout layout = LayoutHudHandles(&gen, p.op, p.bd, p.bc, own_camera, ProjectorHudProjectionFrame(gen));
  HandleHit hit = DetectGaugeScale(gen, p, gauge);
  // From here each test runs only while nothing has been found, so the first hit wins.
  if (hit.id < 0) hit.id = PointHandleAt(gen, p, layout, own_camera);
  // A click on the scale also comes here: its mode is set once more, and the refresh it asked
  // for is replaced by the click's answer.
  if (hit.id >= 0 && p.click) hit.refresh = gen.ClickHandle(p.op, p.bc, hit.id);
  // DetectShiftPad sets the aim mode for its own click, so ClickHandle is not called for the pad.
  if (hit.id < 0 && p.bc->GetBool(kProjDrawHud)) hit.id = DetectShiftPad(gen, p);
  // The toolbar is part of the HUD panel: without the panel it is not drawn and reacts to nothing.
  if (hit.id < 0 && p.bc->GetBool(kProjDrawHud) && p.bc->GetBool(kProjDrawHudToolbar)) {
    hit.id = ToolbarButtonAt(gen, p);
    if (hit.id >= 0 && p.click) hit.refresh = gen.ClickHandle(p.op, p.bc, hit.id);
  }
  if (hit.id < 0 && HitTestProjectorBody(gen, p.op, p.bd, p.x, p.y)) {
    hit.id = kHandleLens;
    if (p.click) SetProjectorAimMode(&gen, p.op, kHandleLens);
  }
  return hit;
}

}  // namespace

Int32 DetectProjectorHandle(ProjectorGenerator& gen, BaseObject* op, BaseDraw* bd, Int32 x, Int32 y, Int32 qualifier) {
  BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc || !bd) return kHandleNone;
  // An inactive projector draws nothing, so it answers no handle.
  if (!IsProjectorActive(op)) {
    gen.HoverHandle() = kHandleNone;
    return kHandleNone;
  }
  const HandlePointer pointer{op, bc, bd, x, y, (qualifier & kQualifierMouseHit) != 0};
  // One copy of the layout serves the whole detection, so the hit test and the start of the drag
  // agree even if a view draws in between.
  const GaugeLayout gauge = CurrentGaugeLayout(gen);
  const HandleHit hit =
      qualifier & kQualifierCtrl ? DetectCtrlHandle(gen, pointer, gauge) : DetectPlainHandle(gen, pointer, gauge);
  gen.HoverHandle() = hit.id;
  // A hover comes only between drags: a scale drag begun before is over, its range no longer frozen.
  if (!pointer.click && gen.Drag().gauge_begun) {
    gen.Drag().gauge_begun = false;
    talvo::PublishDrawnDrag(&gen);
  }
  if (pointer.click && hit.id >= 0) {
    // Comes after the detection because setting the aim mode there clears the started flags. After
    // a double click on the rotation handle it notes the reset angle 0 as the new start.
    BeginHandleDragAt(&gen, op, bd, hit.id, {double(x), double(y), 0});
    op->SetDirty(kDirtyData);
  }
  if (hit.refresh) EventAdd();
  return hit.id;
}

// Notes the press as the drag's start, so the pixels up to the first move count. The scale's
// handles have no case here: their drag begins in BeginGaugeDrag and counts from its first move.
void BeginHandleDragAt(ProjectorGenerator* gen, BaseObject* op, BaseDraw* bd, Int32 id, const Vector& mouse) {
  BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!gen || !bc || !bd || !std::isfinite(mouse.x) || !std::isfinite(mouse.y)) return;
  ProjectorDragState& d = gen->Drag();
  switch (id) {
    case kHandleWidth:
      d.width_started = true;
      d.width_mouse_x = mouse.x;
      break;
    case kHandleShiftPad:
      d.pad_started = true;
      d.pad_mouse_x = mouse.x;
      d.pad_mouse_y = mouse.y;
      d.pad_shift_h = bc->GetFloat(kProjShiftH);
      d.pad_shift_v = bc->GetFloat(kProjShiftV);
      gen->StateCache().SetSeedShift({d.pad_shift_h, d.pad_shift_v});
      break;
    case kHandleBanking:
      d.rotation_started = true;
      d.rotation_mouse_x = mouse.x;
      d.rotation_start = ProjectorRotation(*bc);
      break;
    case kHandleLens:
    case kHandleTarget:
    case kHandleMidpoint:
      // Outside a follow mode these two handles are not view drags, so no start is noted for them.
      if (id != kHandleLens && !gen->Aim().has_follow) break;
      BeginViewDrag(*gen, op, bd, id);
      ViewDragFirstPoint(d, bd, ViewDragPoint(d, bd, mouse), mouse);
      break;
    default:
      break;
  }
}

// After the projector's state has changed, moves the origin so that the projection holds its
// earlier aim with the new lens exit point and direction. It needs a loaded state and acts when
// ChooseAxisHold answers MoveBody; otherwise the remembered values stay as they were.
void ReaimAfterBuildChange(ProjectorGenerator* gen, BaseObject* op, const ProjectorState* state) {
  BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!gen || !bc || !state || !state->loaded) return;
  const bool aim_lock = bc->GetBool(kProjAimLock);
  common_drave::AxisHoldGuards guards;
  guards.automatic_switch = true;
  guards.build_changed = false;
  guards.previous_build = gen->BuildMemory().has_axis_hold;
  guards.previous_base_placed = gen->BuildMemory().has_held_point;
  guards.proj_base_mode = bc->GetInt32(kProjStoreTarget) == 1;
  guards.from_database = bc->GetInt32(kProjSource) == 0;
  guards.target_handle_armed = gen->Aim().has_follow && gen->Aim().mode != kAimModeMidpoint;
  guards.free_from_target = aim_lock;
  guards.base_pivot_valid = true;
  if (common_drave::ChooseAxisHold(guards) != int(common_drave::AxisHoldMode::MoveBody)) return;

  Vector direction = DatabaseProjectionDirection(*state);
  // A direction without length cannot be normalised; -z is taken, which is forward in the body's
  // frame.
  direction = Dot(direction, direction) < 1e-20 ? Vector{0, 0, -1} : NormalizeVector(direction);
  const Vector exit = DatabaseLensExitPoint(*state);
  const Matrix mg = op->GetMg();
  Matrix rotation = mg;
  // The remembered frame is to be turned, not moved, so the position is taken out of the matrix.
  rotation.off = Vector{};
  std::optional<Vector> target;
  if (gen->Aim().has_target && !aim_lock) target = gen->Aim().target;
  const AimIterationCm solved =
      SolveAimIterationCm(rotation * gen->BuildMemory().aim_frame, gen->BuildMemory().axis_hold_direction,
                          gen->BuildMemory().axis_hold_point, gen->BuildMemory().held_point, direction, exit, target,
                          ReadHeldUpState(bc), ProjectorRotation(*bc));
  // The origin keeps its place relative to the lens point.
  const Vector origin = mg.off + (solved.lens_point - ProjectorLensPoint(*gen, op));
  // Updated after the origin has been computed, because ProjectorLensPoint reads the follow point:
  // set earlier, it would make the difference zero. A lens point going from x = 10 to 12 takes an
  // origin at 30 to 32.
  if (gen->Aim().has_follow) gen->Aim().follow = solved.lens_point;
  if (SquaredLength(origin - mg.off) > 1e-6) {
    SetWorldPosition(op, origin);
    gen->BuildMemory().last_position = origin;
    gen->BuildMemory().has_last_position = true;
    gen->BuildMemory().skip_next_move = true;
  }
  // Replaced after the solver has used the old point and direction, so they serve as the starting
  // values for the next change.
  gen->BuildMemory().axis_hold_point = exit;
  gen->BuildMemory().axis_hold_direction = direction;
  gen->BuildMemory().has_axis_hold = true;
  gen->BuildMemory().held_point = solved.base_point;
}

}  // namespace talvo
