/*
 * Turns mouse input in the viewport into changes of a projector's lens shift, position and aim,
 * and answers queries on its image, picking and name. Two modal loops, DragLensShiftHandle and
 * RunProjectorHandleDrag, own the undo step and the redraws, and hand each mouse step to smaller
 * functions that dialogs can call as well. Values that last live in the object's parameter
 * container, while the state of a running drag sits in the generator's Drag() between its begin,
 * move and end. An edit therefore writes the container first, then refreshes the optics where
 * needed, and marks the object dirty last.
 */
#include "projector/projector_interaction.h"

#include <algorithm>
#include <cmath>

#include "cinema/document.h"
#include "cinema/input.h"
#include "cinema/memory.h"
#include "cinema/threads.h"
#include "cinema/view.h"
#include "cinema/view_drawing.h"
#include "core/plugin_ids.h"
#include "formatting/auto_name.h"
#include "optics/lens/throw_rules.h"
#include "projector/projector_aim.h"
#include "projector/projector_generator.h"
#include "projector/projector_optics.h"
#include "projector/materials/projector_slide.h"
#include "projector/projector_texts.h"
#include "projector/viewport/projector_handles.h"

namespace talvo {

using namespace cinema;

namespace {

// The projector's generator and container; false for anything else.
bool Projector(const BaseObject* op, ProjectorGenerator** gen, BaseContainer** bc = nullptr) {
  // The outputs are optional and stay untouched on failure. The const_cast lets the const
  // accessors share this check, so the container they receive is writable and they must only read
  // from it.
  if (!op || op->GetType() != kProjectorGeneratorId) return false;
  auto* g = op->GetNodeData<ProjectorGenerator>();
  auto* data = const_cast<BaseObject*>(op)->GetDataInstance();
  if (!g || !data) return false;
  if (gen) *gen = g;
  if (bc) *bc = data;
  return true;
}

bool Finite(double v) { return std::isfinite(v); }

// ProjectorShiftPad fills the mapping, so it has to run before the tests on its fields. Callers
// divide by the scale, which is why one below 1e-9 in size counts as no pad.
bool PadMapping(BaseObject* op, BaseDraw* bd, ShiftPadMapping* pad) {
  ProjectorGenerator* gen = nullptr;
  return bd && Projector(op, &gen) && ProjectorShiftPad(*gen, op, bd, pad) && std::abs(pad->scale) >= 1e-9 &&
         Finite(pad->scale) && Finite(pad->offset_x) && Finite(pad->offset_y);
}

}  // namespace

// After a 150 ms update the next is due max(600, 400) = 600 ms after that one began. The unsigned
// difference stays right when the millisecond timer wraps around.
bool FullUpdateThrottle::Due(UInt32 now) const {
  return last_duration <= 100 || now - last_begin >= std::max<UInt32>(4 * last_duration, 400);
}

void FullUpdateThrottle::Done(UInt32 began, UInt32 ended) {
  last_begin = began;
  last_duration = ended - began;
}

// Screen y grows downwards and image y upwards, hence the swapped subtraction. With scale 100 and
// offset (300, 200), the screen point (325, 190) gives the image point (0.25, 0.1). Either output
// may be null.
bool MapScreenToProjectorImage(BaseObject* op, BaseDraw* bd, double x, double y, double* image_x, double* image_y) {
  ShiftPadMapping pad;
  if (!PadMapping(op, bd, &pad) || !Finite(x) || !Finite(y)) return false;
  if (image_x) *image_x = (x - pad.offset_x) / pad.scale;
  if (image_y) *image_y = (pad.offset_y - y) / pad.scale;
  return true;
}

double GetProjectorDragScale(BaseObject* op, BaseDraw* bd) {
  ShiftPadMapping pad;
  ProjectorGenerator* gen = nullptr;
  BaseContainer* bc = nullptr;
  if (!PadMapping(op, bd, &pad) || !Projector(op, &gen, &bc)) return 1;
  // The polygons are brought up to date from the container before the generator is asked for the
  // gain; SetLensShiftFromImagePoint keeps the same order before it limits a shift.
  gen->RefreshStackUnitPolygons(bc);
  return ShiftDragGain(*gen, pad.scale);
}

bool GetProjectorLensShift(const BaseObject* op, double* h, double* v) {
  BaseContainer* bc = nullptr;
  if (!Projector(op, nullptr, &bc)) return false;
  if (h) *h = bc->GetFloat(kProjShiftH);
  if (v) *v = bc->GetFloat(kProjShiftV);
  return true;
}

// A request that is not finite is dropped, so the stored shift stays as it was. The values written
// are those ShiftFromImagePoint returns and can differ from the request; a caller that needs the
// result reads it back with GetProjectorLensShift.
void SetLensShiftFromImagePoint(BaseObject* op, double h, double v, bool mark_changed) {
  ProjectorGenerator* gen = nullptr;
  BaseContainer* bc = nullptr;
  if (!Projector(op, &gen, &bc) || !Finite(h) || !Finite(v)) return;
  gen->RefreshStackUnitPolygons(bc);
  const common_drave::Point2D shift = gen->ShiftFromImagePoint(h, v);
  bc->SetFloat(kProjShiftH, shift.x);
  bc->SetFloat(kProjShiftV, shift.y);
  // The build that follows fills the calculation.
  RefreshOpticsAfterEdit(gen, op, {.source = OpticsEdit::StateSource::kCurrent, .fill_calculation = false});
  // Without this mark the new shift is already stored and the optics refreshed, but the object is
  // not reported as changed. The pad drag uses that for the steps between two full updates.
  if (mark_changed) op->SetDirty(kDirtyData);
}

// Records the shift at the start of the drag and gives it to the state cache as the seed. The drag
// flag set here stays on until DragLensShiftHandle clears it and publishes the drag state again.
void BeginLensShiftDrag(BaseObject* op) {
  ProjectorGenerator* gen = nullptr;
  BaseContainer* bc = nullptr;
  if (!Projector(op, &gen, &bc)) return;
  gen->Drag().lens_shift_drag = true;
  PublishDrawnDrag(gen);
  gen->Drag().pad_shift_h = bc->GetFloat(kProjShiftH);
  gen->Drag().pad_shift_v = bc->GetFloat(kProjShiftV);
  gen->StateCache().SetSeedShift({gen->Drag().pad_shift_h, gen->Drag().pad_shift_v});
}

// Zero is written directly, without the limiting of SetLensShiftFromImagePoint, and no undo step
// is opened here.
bool ResetProjectorLensShift(BaseObject* op) {
  BaseContainer* bc = nullptr;
  if (!Projector(op, nullptr, &bc)) return false;
  bc->SetFloat(kProjShiftH, 0.0);
  bc->SetFloat(kProjShiftV, 0.0);
  op->SetDirty(kDirtyData);
  return true;
}

bool DragLensShiftHandle(BaseDocument* doc, BaseDraw* bd, EditorWindow* win, const BaseContainer& msg, BaseObject* op,
                         bool* moved) {
  if (moved) *moved = false;
  ProjectorGenerator* gen = nullptr;
  if (!doc || !win || !Projector(op, &gen)) return false;
  double x = msg.GetFloat(kInputX), y = msg.GetFloat(kInputY);
  double start_x = 0, start_y = 0, h = 0, v = 0;
  // The last check that can refuse the drag comes before StartUndo, so a false return leaves no
  // undo step open. h and v keep the starting shift for the whole drag.
  if (!MapScreenToProjectorImage(op, bd, x, y, &start_x, &start_y) || !GetProjectorLensShift(op, &h, &v)) return false;
  const double mouse_x = x, mouse_y = y;

  doc->StartUndo();
  // The object is recorded before the drag state and the shift change, so that DoUndo brings back
  // the values from before the press.
  doc->AddUndo(kUndoChange, op);
  BeginLensShiftDrag(op);
  // Read once, so the same mouse distance means the same change of shift throughout the drag.
  const double gain = GetProjectorDragScale(op, bd);
  win->MouseDragStart(kKeyMouseLeft, x, y, kMouseDragFlagsDefault);
  // A last duration of 0 makes the first step a full update.
  FullUpdateThrottle throttle{GeGetTimer(), 0};
  bool any = false;
  Float dx = 0, dy = 0;
  Int32 result;
  while ((result = win->MouseDrag(&dx, &dy, nullptr)) == kMouseDragContinue) {
    if (dx == 0 && dy == 0) continue;
    x += dx;
    y += dy;
    double nx = 0, ny = 0, sx = 0, sy = 0;
    // The press point is mapped again along with the current one, so both use the same pad mapping
    // even if a redraw has moved or scaled the pad.
    if (!MapScreenToProjectorImage(op, bd, x, y, &nx, &ny) ||
        !MapScreenToProjectorImage(op, bd, mouse_x, mouse_y, &sx, &sy))
      continue;
    const UInt32 began = GeGetTimer();
    const bool full = throttle.Due(began);
    // Each step starts from the initial shift instead of adding to the last one, so motion beyond
    // the allowed zone does not accumulate and moving the mouse back brings the shift back. With
    // scale 100, gain 1 and h = 0.02, a mouse 5 pixels to the right requests 0.02 + 0.05 = 0.07.
    SetLensShiftFromImagePoint(op, h + (nx - sx) * gain, v + (ny - sy) * gain, full);
    DrawViews(kDrawViewsDrag);
    // Taken after the redraw, so the measured duration covers both the update and DrawViews. Steps
    // that were not full leave the throttle as it is.
    if (full) throttle.Done(began, GeGetTimer());
    any = true;
  }
  win->MouseDragEnd();
  doc->EndUndo();
  gen->Drag().lens_shift_drag = false;
  PublishDrawnDrag(gen);
  // The last step may have been a throttled one, so the stored shift is applied once more with the
  // object marked changed.
  if (result != kMouseDragEscape && any) {
    double ch = 0, cv = 0;
    GetProjectorLensShift(op, &ch, &cv);
    SetLensShiftFromImagePoint(op, ch, cv, true);
    if (moved) *moved = true;
  } else {
    // The step was closed by EndUndo above, so this takes back exactly this drag.
    doc->DoUndo();
  }
  EventAdd();
  return true;
}

BaseObject* FindProjectorAtShiftPad(BaseDocument* doc, BaseDraw* bd, Int32 x, Int32 y) {
  if (!doc || !bd) return nullptr;
  std::vector<BaseObject*> projectors;
  CollectShiftPadProjectors(doc->GetFirstObject(), &projectors);
  for (BaseObject* op : projectors) {
    ProjectorGenerator* gen = nullptr;
    if (Projector(op, &gen) && gen->DetectHandle(op, bd, x, y, 0) == kHandleShiftPad) return op;
  }
  return nullptr;
}

// Only the frontmost picked object counts; a projector hidden behind another object is not found.
BaseObject* PickProjectorAtCursor(BaseDocument* doc, BaseDraw* bd, Int32 x, Int32 y) {
  if (!doc || !bd) return nullptr;
  const std::vector<BaseObject*> picked = PickObjects(doc, bd, x, y);
  ProjectorGenerator* gen = nullptr;
  if (picked.empty() || !Projector(picked.front(), &gen)) return nullptr;
  BaseObject* op = picked.front();
  if (HitTestProjectorBody(*gen, op, bd, x, y)) return op;
  const Vector s = bd->WS(op->GetMg().off);
  const double ex = s.x - x, ey = s.y - y;
  // 22500 is 150 squared, which saves the root: offsets of 90 and 120 pixels give 8100 + 14400 and
  // just pass. The depth test rejects an origin behind the camera, whose screen position means
  // nothing.
  return bd->WC(op->GetMg().off).z > 0 && ex * ex + ey * ey <= 22500 ? op : nullptr;
}

// Projects a short arrow for each axis and measures the mouse against its screen direction; the
// arrow's projected length cancels out. The negated comparisons also reject NaN. The axis is
// written only when one is found.
bool PickDragAxis(const BaseObject* op, BaseDraw* bd, double x, double y, Vector* axis) {
  if (!op || !bd || !Finite(x) || !Finite(y)) return false;
  const Matrix mg = op->GetMg();
  const double depth = bd->WC(mg.off).z;
  if (!(depth > 0)) return false;
  const double length = std::max(0.05 * depth, 0.001);
  const Vector candidates[6] = {NormalizeVector(mg.v1), NormalizeVector(mg.v2), NormalizeVector(mg.v3),
                                {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const Vector origin = bd->WS(mg.off);
  bool found = false;
  double best = 0;
  for (const Vector& a : candidates) {
    const Vector tip = bd->WS(mg.off + a * length);
    const double ux = tip.x - origin.x, uy = tip.y - origin.y, l = std::hypot(ux, uy);
    // An axis pointing straight along the view has no direction on the screen and would divide by
    // zero.
    if (!(l >= 1e-6)) continue;
    const double px = x - origin.x, py = y - origin.y;
    // The dot product gives the distance along the arrow, the cross product the distance beside
    // it. For an arrow to the right, (10, 0), and a mouse at (60, -5) from the origin, along is 60
    // and off is 5, so the axis qualifies.
    const double along = (px * ux + py * uy) / l, off = std::abs(px * uy - py * ux) / l;
    if (along < 22 || along > 150 || off > 9) continue;
    // On a tie the later candidate wins, so a world axis replaces an object axis that coincides
    // with it.
    if (!found || off <= best) {
      found = true;
      best = off;
      if (axis) *axis = a;
    }
  }
  return found;
}

bool BeginProjectorHandleDrag(BaseObject* op, bool ctrl, BaseDraw* bd, double x, double y) {
  ProjectorGenerator* gen = nullptr;
  if (!bd || !Projector(op, &gen)) return false;
  if (gen->Aim().mode == kAimModeMidpoint && gen->Aim().has_follow) {
    gen->Drag().view_started = false;
  } else {
    SetProjectorAimMode(gen, op, kHandleLens);
  }
  gen->Drag().duplicate = ctrl;
  gen->Drag().has_axis = PickDragAxis(op, bd, x, y, &gen->Drag().axis);
  // Chosen after the mode switch above, which can change the answer. DragProjectorHandle repeats
  // the same test, so the mode must not change during a drag or the moves would go to another
  // handle.
  const Int32 id = gen->Aim().mode == kAimModeMidpoint && gen->Aim().has_follow ? kHandleMidpoint : kHandleLens;
  BeginHandleDragAt(gen, op, bd, id, {x, y, 0});
  op->SetDirty(kDirtyData);
  return true;
}

bool DragProjectorHandle(BaseObject* op, BaseDraw* bd, double x, double y, bool shift) {
  ProjectorGenerator* gen = nullptr;
  if (!bd || !Projector(op, &gen) || !Finite(x) || !Finite(y)) return false;
  const Int32 id = gen->Aim().mode == kAimModeMidpoint && gen->Aim().has_follow ? kHandleMidpoint : kHandleLens;
  return gen->MoveHandle(op, nullptr, {x, y, 0}, id, shift ? kQualifierShift : 0, bd);
}

bool RunProjectorHandleDrag(BaseDocument* doc, BaseDraw* bd, EditorWindow* win, const BaseContainer& msg,
                            BaseObject* op, bool ctrl) {
  if (!doc || !bd || !win || !Projector(op, nullptr)) return false;
  double x = msg.GetFloat(kInputX), y = msg.GetFloat(kInputY);
  doc->StartUndo();
  doc->AddUndo(kUndoChange, op);
  // Beginning the drag can already switch the aim mode, so the undo step is opened before it, and
  // a failed start is closed and taken back.
  if (!BeginProjectorHandleDrag(op, ctrl, bd, x, y)) {
    doc->EndUndo();
    doc->DoUndo();
    return false;
  }
  win->MouseDragStart(kKeyMouseLeft, x, y, kMouseDragFlagsDefault);
  bool moved = false;
  Float dx = 0, dy = 0;
  Int32 result;
  while ((result = win->MouseDrag(&dx, &dy, nullptr)) == kMouseDragContinue) {
    if (dx == 0 && dy == 0) continue;
    // Shift is read at every step and can be pressed or released during the drag, while ctrl is
    // fixed at the press.
    const bool shift = GetInputState().qualifiers & kQualifierShift;
    x += dx;
    y += dy;
    DragProjectorHandle(op, bd, x, y, shift);
    moved = true;
    DrawViews(kDrawViewsDrag);
  }
  win->MouseDragEnd();
  doc->EndUndo();
  const bool escaped = result == kMouseDragEscape;
  // The undo comes before the end message, so the object handles that message in its restored
  // state.
  if (escaped || !moved) doc->DoUndo();
  op->Message(kMsgHandleDragEnd);
  // Deselecting gets an undo step of its own, since the step of the motionless drag has just been
  // taken back.
  if (!moved && ctrl && !escaped) {
    doc->StartUndo();
    doc->AddUndo(kUndoBits, op);
    op->DelBit(kBitActive);
    doc->EndUndo();
  }
  EventAdd();
  return true;
}

void SetProjectorAimModeFollowTarget(BaseObject* op) {
  ProjectorGenerator* gen = nullptr;
  if (Projector(op, &gen)) SetProjectorAimMode(gen, op, kHandleTarget);
}

void SetProjectorAimModeFollowScreen(BaseObject* op) {
  ProjectorGenerator* gen = nullptr;
  if (Projector(op, &gen)) SetProjectorAimMode(gen, op, kHandleMidpoint);
}

bool SetProjectorScreenWidth(BaseObject* op, double width) {
  ProjectorGenerator* gen = nullptr;
  BaseContainer* bc = nullptr;
  if (!Projector(op, &gen, &bc) || !Finite(width)) return false;
  if (!gen->ApplyScreenWidthAtTargetDistance(bc, width, op)) return false;
  // A custom projector's refreshes read no state, the stale one of the instance neither.
  RefreshOpticsAfterEdit(gen, op, {.source = OpticsEdit::StateSource::kCurrent});
  op->SetDirty(kDirtyData);
  return true;
}

bool GetProjectorScreenPoint(const BaseObject* op, Vector* point) {
  ProjectorGenerator* gen = nullptr;
  BaseContainer* bc = nullptr;
  if (!Projector(op, &gen, &bc) || !point) return false;
  if (gen->Aim().has_target) {
    *point = gen->Aim().target;
    return true;
  }
  const Matrix mg = op->GetMg();
  // The distance is added in the object's own space along its Z axis, then transformed back to
  // world space. With an identity matrix, the lens at the origin and d = 100, the point is (0, 0,
  // 100).
  const double d = ProjectorNominalThrowDistance(*bc);
  *point = mg * (Inverse(mg) * ProjectorLensPoint(*gen, op) + Vector{0, 0, d});
  return true;
}

void AddProjectorProtectionTag(BaseObject* op) {
  if (!Projector(op, nullptr)) return;
  // An existing tag keeps its other settings, so calling this again neither adds a second tag nor
  // resets the first.
  if (op->GetTag(kTagProtection)) {
    SetRotationLock(op, false);
    return;
  }
  BaseTag* tag = op->MakeTag(kTagProtection);
  if (!tag) return;
  BaseContainer* bc = tag->GetDataInstance();
  bc->SetInt32(1000, 0);
  bc->SetInt32(1002, 0);
  bc->SetInt32(1001, 1);
  tag->SetNBit(63, true);
}

void ApplyProjectorAutoName(BaseObject* op, bool only_if_named) {
  BaseContainer* bc = nullptr;
  if (!Projector(op, nullptr, &bc) || bc->GetInt32(kProjSource) != 0) return;
  const String stored = bc->GetString(kProjAutoName);
  if (only_if_named && !stored.IsPopulated()) return;
  // The model fills the upper 32 bits and the lens the lower: model 3 and lens 7 give 3 * 2^32 + 7
  // = 12884901895. The casts to unsigned keep a negative lens from spilling its sign into the
  // model's half.
  const Int64 key = Int64((uint64_t(uint32_t(bc->GetInt32(kProjModel))) << 32) | uint32_t(bc->GetInt32(kProjLens)));
  if (stored.IsPopulated() && bc->GetInt64(kProjAutoNameKey) == key) return;
  const ProjectorLabel label = ProjectorLabelParts(bc);
  const common_drave::AutoRenameResult renamed = common_drave::RenameWithAutoName(
      op->GetName().GetUtf8(), stored.GetUtf8(), common_drave::AutoName{label.head, label.model, label.lens});
  // An invalid result leaves the remembered text and key alone, so the next call tries again.
  if (!renamed.valid) return;
  if (!(op->GetName() == String(renamed.name))) op->SetName(String(renamed.name));
  // Remembered even when the name did not change, because the next call needs this text to find
  // the automatic part and the key to return early.
  bc->SetString(kProjAutoName, String(renamed.remember));
  bc->SetInt64(kProjAutoNameKey, key);
}

std::pair<std::string, std::string> GetProjectorModelLabel(const BaseObject* op) {
  const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc || bc->GetInt32(kProjSource) != 0) return {};
  const ProjectorLabel label = ProjectorLabelParts(bc);
  return {label.model, label.lens};
}

// The C string is a copy owned by this function and is freed once its bytes are in the result. A
// failed conversion gives an empty string.
std::string MaxonStringToStdString(const String& s) {
  char* copy = s.GetCStringCopy(StringEncoding::Utf8);
  if (!copy) return {};
  std::string out(copy);
  DeleteMem(copy);
  return out;
}

}  // namespace talvo
