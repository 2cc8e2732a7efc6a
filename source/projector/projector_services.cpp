/*
 * Answers what other code asks about a projector object and runs the passes that keep its slide
 * material and test card in step with its settings. For light, QueryProjectorLight filters the
 * object and asks its generator, ProjectorLightInfoOf computes such an info from parameters, model
 * state and last build, and MakeProjectorLightSource turns it into the calculation library's
 * source. The report merges the computed stack layout with the positions found in the generated
 * hierarchy. Lengths are centimetres here and are divided by 100 on the way into the library. No
 * function keeps state between calls.
 */
#include "projector/projector_services.h"

#include <algorithm>
#include <cmath>

#include "cinema/threads.h"
#include "core/plugin_ids.h"
#include "optics/shift/image_circle_limits.h"
#include "optics/shift/lens_shift_limits.h"
#include "optics/lens/lens_throw_window.h"
#include "optics/shift/stack_layout.h"
#include "optics/lens/throw_rules.h"
#include "projector/conditional_setters.h"
#include "projector/drave_axes.h"
#include "projector/projector_aim.h"
#include "projector/projector_description.h"
#include "projector/projector_generator.h"
#include "projector/projector_hierarchy.h"
#include "projector/materials/projector_materials.h"
#include "projector/projector_messages.h"
#include "projector/projector_optics.h"
#include "projector/projector_params.h"
#include "projector/materials/projector_pbr_materials.h"
#include "projector/projector_prefs.h"
#include "projector/materials/projector_slide.h"
#include "projector/projector_state.h"
#include "projector/projector_switches.h"

namespace talvo {

using namespace cinema;

namespace {

// Checks the node data as well as the type, so callers may dereference GetNodeData after a true
// result.
bool IsProjector(const BaseObject* op) {
  return op && op->GetType() == kProjectorGeneratorId && op->GetNodeData<cinema::ProjectorGenerator>();
}

// A state can exist without a model behind it; its model values count only once loaded is set.
bool HoldsModel(const ProjectorState* state) { return state && state->loaded; }

// Degrees in (-180, 180].
double WrappedDegrees(double radians) {
  // fmod keeps the sign and leaves a value between -360 and 360, so one correction is enough: 270
  // becomes -90, and -180 becomes 180 because the lower bound is excluded.
  double v = std::fmod(radians * 180.0 / M_PI, 360.0);
  if (v > 180.0) v -= 360.0;
  if (v <= -180.0) v += 360.0;
  return v;
}

// With stacking off the counts are ignored and the answer is 1; with it on, a count below 1 is
// taken as 1, so 2 by 0 gives 2 machines.
Int32 MachineCount(const ProjectorFrameConfig& config) {
  return config.enabled ? std::max(config.first_count, 1) * std::max(config.second_count, 1) : 1;
}

// The cameras with a stack unit number, parents first.
void CollectNumberedCameras(BaseObject* first, std::vector<std::pair<Int32, BaseObject*>>* list) {
  for (BaseObject* op = first; op; op = op->GetNext()) {
    if (op->GetType() == kObjectCamera && op->GetDataInstance()->GetInt32(kProjStackUnitId) > 0)
      list->emplace_back(op->GetDataInstance()->GetInt32(kProjStackUnitId), op);
    // Descends below every object, not just cameras, so a numbered camera nested in a group is
    // found too.
    CollectNumberedCameras(op->GetDown(), list);
  }
}

}  // namespace

BaseObject* FindProjectorCamera(BaseObject* first) {
  for (BaseObject* op = first; op; op = op->GetNext()) {
    if (op->GetName() == String("ProjectorCamera")) return op;
    // Children come before the next sibling, so a camera nested under an earlier object wins over
    // one that stands later on the same level.
    if (BaseObject* found = FindProjectorCamera(op->GetDown())) return found;
  }
  return nullptr;
}

bool ViewportLightBudgetEnabled() { return GetProjectorPref1050(); }

bool ProjectorLightCutByBudget(const BaseObject* op) {
  // Tested before the object is looked at: with the budget off nothing counts as cut, not even a
  // null object.
  if (!ViewportLightBudgetEnabled()) return false;
  const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  return !(bc && bc->GetBool(kProjKeepsViewportLight));
}

void RefreshProjectorLinkedMaterial(BaseObject* op) {
  if (!op || op->GetType() != kProjectorGeneratorId || !GeIsMainThread()) return;
  BaseDocument* doc = op->GetDocument();
  const BaseContainer* bc = op->GetDataInstance();
  if (!doc || !bc) return;
  auto* material = dynamic_cast<BaseMaterial*>(bc->GetLink(kProjSlideMaterial, doc));
  if (!material) return;
  const bool cut = ProjectorLightCutByBudget(op);
  const double brightness = ProjectorBrightness(*bc);
  // Done on every call, also when the shader turns out to fit, so a changed brightness or budget
  // is still passed on. The shader test below then reads the slot that belongs to this mode.
  SetSlideMaterialMode(material, cut, brightness);
  const bool slide = bc->GetBool(kManagerSlide, true);
  const Vector colour = bc->GetVector(kManagerColour, kDefaultManagerColour);
  const Filename file = bc->GetFilename(kProjSlideFile);
  const BaseContainer* mat = material->GetDataInstance();
  const auto* shader = dynamic_cast<const BaseShader*>(
      mat->GetLink(cut ? kSlideLitTexture : kSlideLightTexture, doc));
  // An empty slot, or a link to something other than a shader, skips the test and goes straight to
  // the update.
  if (shader) {
    const BaseContainer* sc = shader->GetDataInstance();
    // Three pictures are possible: slide on without a file needs the test pattern, slide on with a
    // file needs a bitmap shader of that same file, and slide off needs a colour shader of exactly
    // the manager's colour.
    const bool right =
        (slide && !file.IsPopulated() && shader->GetType() == kTestPatternShaderId) ||
        (slide && file.IsPopulated() && shader->GetType() == kShaderBitmap && sc->GetFilename(kSlideImageFile) == file) ||
        (!slide && shader->GetType() == kShaderColor && sc->GetVector(kSlideColourValue) == colour);
    // Leaving here keeps the other settings of a fitting shader as they are; an update could
    // overwrite them.
    if (right) return;
  }
  UpdateSlideMaterial(op, material);
}

bool QueryProjectorLight(const BaseObject* op, ProjectorLightInfo* info) {
  if (!op || !info || !op->GetDeformMode() || !ProjectorEmits(op) || !IsProjector(op)) return false;
  return op->GetNodeData<cinema::ProjectorGenerator>()->GetProjectorLightInfo(op, info);
}

common_drave::ProjectorLightSource MakeProjectorLightSource(const ProjectorLightInfo& info, const std::string& name) {
  // Position and axes go through the axis conversion, lengths become metres (an image 300 cm wide
  // is passed as 3.0), while aspect, throw ratio and shifts are ratios and pass unscaled.
  const Matrix& m = info.matrix;
  return common_drave::ProjectorLightSourceFromCone(
      name, ToDravePoint(m.off), ToDraveDir(m.v1), ToDraveDir(m.v2), ToDraveDir(m.v3), info.image_width / 100.0,
      info.aspect, info.throw_ratio, info.screen_distance / 100.0, {info.shift_x, info.shift_y}, info.lumens,
      info.aperture_width / 100.0);
}

bool IlluminanceAtPointCm(const ProjectorLightInfo& info, const Vector& point, double* lux, double* distance) {
  double l = 0, d = 0;
  // A degenerate frame lights nothing.
  const bool inside = MakeProjectorLightSource(info, "").IlluminanceAndDistanceAt(ToDravePoint(point), l, d);
  // Clears both results so that a miss reports 0 whatever the library left in them.
  if (!inside) l = d = 0;
  if (lux) *lux = l;
  // The library answers in metres; callers get centimetres. Either output pointer may be null.
  if (distance) *distance = d * 100.0;
  return inside;
}

double ProjectorLensLossPercent(const ProjectorState* state, double throw_ratio) {
  if (!HoldsModel(state) || !GetProjectorPref1170()) return 0;
  return common_drave::LensLightLossPercent(state->loss_wide, state->loss_tele, state->throw_ratio_min,
                                            state->throw_ratio_max, throw_ratio);
}

bool BuildProjectorReportSummary(BaseObject* op, ProjectorStackSummary* summary) {
  if (!summary) return false;
  *summary = ProjectorStackSummary{};
  // The summary has been reset by now, so a false return below leaves defaults and not the units
  // of an earlier projector.
  const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc || op->GetType() != kProjectorGeneratorId) return false;
  ProjectorState fresh;
  ReadProjectorDbSummary(bc, &fresh);
  // The shared pointer has to stay in scope for the whole function, because state below may point
  // into it.
  const std::shared_ptr<const ProjectorState> resolved = GetDatabaseProjectorState(op);
  // The resolved state is preferred, then the summary read from the container; with neither
  // holding a model, state is null and the helpers get no model.
  const ProjectorState* state = HoldsModel(resolved.get()) ? resolved.get() : HoldsModel(&fresh) ? &fresh : nullptr;
  const ProjectorFrameConfig config = ReadProjectorFrameConfig(bc, state);
  const common_drave::ImageCircle circle = ProjectorImageCircle(bc, state);
  // The floor of 0.001 cm keeps a zero or negative width out of the layout calculations.
  const double width = std::max(bc->GetFloat(kProjImageWidth), 0.001);
  const Int32 res_h = bc->GetInt32(kProjOpticsResolutionW), res_v = bc->GetInt32(kProjOpticsResolutionH);
  const common_drave::StackGeometry geometry = StackGeometryOf(config);
  // A stored verdict wins; the fit is computed from the geometry only when the container has none.
  const bool fits = bc->Contains(kProjRigFitsCircle) ? bc->GetBool(kProjRigFitsCircle)
                                                      : geometry.FitsImageCircle(width / 100.0, circle);
  // A rig of 1 by 1 is not reported as stacked even with stacking switched on.
  summary->stacked = config.enabled && std::max(config.first_count, 1) * std::max(config.second_count, 1) > 1;
  summary->rows = config.first_count;
  summary->columns = config.second_count;
  summary->row_pitch = config.first_spacing;
  summary->column_pitch = config.second_spacing;
  summary->fits_image_circle = fits;
  summary->image_circle_usable = circle.IsUsable();
  const Matrix mg = op->GetMg();
  const Vector hpb = MatrixToHPB(mg);
  summary->heading = WrappedDegrees(hpb.x);
  summary->pitch = WrappedDegrees(hpb.y);
  summary->bank = WrappedDegrees(hpb.z);
  const double h = bc->GetFloat(kProjShiftH), v = bc->GetFloat(kProjShiftV);
  summary->shift_x = common_drave::ShiftDisplayValue(h, true, res_h, res_v);
  summary->shift_y = common_drave::ShiftDisplayValue(v, false, res_h, res_v);

  const BaseObject* root = op->GetCache();
  const Matrix r = root ? root->GetMl() : Matrix{};
  // With a hierarchy the anchor is the generated root's origin in world space. Without one the
  // stored lens point is used as it stands, not multiplied by the object's matrix.
  const Vector anchor = root ? mg * r.off : bc->GetVector(kProjLensPoint);
  struct CacheUnit {
    Int32 row, column;
    Vector position;
  };
  std::vector<CacheUnit> cache_units;
  // Only direct children of the root that carry a row number are units; their positions are
  // relative to the root.
  for (const BaseObject* c = root ? root->GetDown() : nullptr; c; c = c->GetNext())
    if (c->GetDataInstance()->Contains(kProjUnitRow))
      cache_units.push_back({c->GetDataInstance()->GetInt32(kProjUnitRow),
                             c->GetDataInstance()->GetInt32(kProjUnitColumn), c->GetRelPos()});
  // The computed layout decides which units are listed; the hierarchy can only replace their
  // positions.
  for (const common_drave::StackUnitShift& u :
       common_drave::StackUnitShifts(geometry, width / 100.0, h, v, circle, fits)) {
    StackUnitSummary unit;
    unit.row = u.row;
    unit.column = u.col;
    const common_drave::Point2D offset = common_drave::StackUnitOffset(geometry, u.row, u.col);
    // The layout works in metres, so 0.5 becomes 50 cm.
    unit.offset_x = offset.x * 100.0;
    unit.offset_y = offset.y * 100.0;
    // Only directions are transformed, because the anchor already contains the translation.
    Vector world = anchor + TransformDirection(mg, TransformDirection(r, Vector{unit.offset_x, unit.offset_y, 0}));
    // A unit that was built is reported where it stands: its relative position goes through the
    // root's matrix, then the projector's.
    for (const CacheUnit& c : cache_units)
      if (c.row == u.row && c.column == u.col) world = mg * (r * c.position);
    unit.world_x = world.x;
    unit.world_y = world.y;
    unit.world_z = world.z;
    unit.shift_x = common_drave::ShiftDisplayValue(u.shift_h, true, res_h, res_v);
    unit.shift_y = common_drave::ShiftDisplayValue(u.shift_v, false, res_h, res_v);
    // The tolerance keeps rounding residue from flagging a unit whose shift is within range.
    unit.out_of_range_x = std::abs(u.resid_h) > 1e-9;
    unit.out_of_range_y = std::abs(u.resid_v) > 1e-9;
    unit.out_of_range = unit.out_of_range_x || unit.out_of_range_y;
    // This call takes the width in centimetres, unlike the layout calls above, which take metres.
    unit.miss_distance = common_drave::StackUnitMissDistance(u, width);
    // Units have no rotation of their own in the report; they repeat the projector's.
    unit.heading = summary->heading;
    unit.pitch = summary->pitch;
    unit.bank = summary->bank;
    summary->units.push_back(unit);
  }
  return true;
}

void CollectStackMapCameras(BaseObject* root, std::vector<std::pair<Int32, BaseObject*>>* list) {
  if (!list) return;
  list->clear();
  BaseObject* camera = FindProjectorCamera(root);
  // Numbered cameras alone are not enough: without the projector camera the list stays empty.
  if (!camera) return;
  CollectNumberedCameras(root, list);
  // The number 0 marks the fallback and cannot clash, since collected numbers are above 0.
  if (list->empty()) list->emplace_back(0, camera);
}

Int32 CountStackUnitsInCache(const BaseObject* op) {
  const BaseObject* root = op ? op->GetCache() : nullptr;
  if (!root) return 1;
  Int32 n = 0;
  for (const BaseObject* c = root->GetDown(); c; c = c->GetNext())
    if (c->GetType() == kObjectNull && c->GetDataInstance()->Contains(kProjUnitRow)) ++n;
  // A built hierarchy without numbered nulls is a single machine, as is an unbuilt one.
  return std::max(n, 1);
}

void RefreshProjectorObject(BaseObject* op) {
  if (!IsProjector(op)) return;
  PushCardSettings(op->GetNodeData<cinema::ProjectorGenerator>(), op, nullptr);
  if (BaseDocument* doc = op->GetDocument()) MakeProjectorMaterials(op, doc);
}

void ApplyPrefsToPluginMadeObjects(BaseDocument* doc) {
  if (!doc || !GeIsMainThread()) return;
  const double a = GetProjectorPref(1000), b = GetProjectorPref(1001);
  for (BaseMaterial* m = doc->GetFirstMaterial(); m; m = m->GetNext()) {
    const Int32 marker = m->GetDataInstance()->GetInt32(kMatProjectorMarker);
    bool changed = false;
    if (marker == 1) {
      // The |= operator does not short-circuit, so all three setters run even after the first
      // reports a change.
      changed |= SetFloatIfChanged(m, kMatLuminanceValue, 0.0);
      changed |= SetIntIfChanged(m, kMatTexturedFlag, 1);
      changed |= SetFloatIfChanged(m, kMatTexturedLuminance, a);
    } else if (marker == 2) {
      changed |= SetFloatIfChanged(m, kMatLuminanceValue, b);
    }
    // Unchanged materials get no message, so repeating the pass does not trigger updates.
    if (changed) m->Message(kMsgUpdate);
  }
}

void MarkAllProjectorsChanged(BaseDocument* doc) {
  if (doc && GeIsMainThread()) MarkProjectorsDirty(doc->GetFirstObject());
}

void PushAllTestCards(BaseDocument* doc) {
  if (doc && GeIsMainThread()) PushCardSettingsInHierarchy(doc->GetFirstObject());
}

void RefreshProjectorSlideMaterial(BaseObject* op) {
  if (!IsProjector(op) || !GeIsMainThread()) return;
  BaseDocument* doc = op->GetDocument();
  const BaseContainer* bc = op->GetDataInstance();
  if (!doc || !bc) return;
  const BaseShader* shader =
      FindTestPatternShader(dynamic_cast<BaseMaterial*>(bc->GetLink(kProjSlideMaterial, doc)));
  if (!shader) return;
  const BaseContainer* sc = shader->GetDataInstance();
  // The card carries the projector's name, so a rename shows up as a mismatch and causes a push.
  if (sc->GetInt32(kCardLayoutVersion) < kCardLayoutCurrent || !(sc->GetString(kCardName) == op->GetName()))
    PushCardSettings(op->GetNodeData<cinema::ProjectorGenerator>(), op, nullptr);
}

bool ProjectorLightInfoOf(const ProjectorGenerator& gen, const BaseObject* op, talvo::ProjectorLightInfo* info) {
  const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  // Both false returns come before info is written, so the caller's values survive them.
  if (!bc || !info) return false;
  const bool custom = bc->GetInt32(kProjSource) == 1;
  if (!custom && !ProjectorHasLens(bc)) return false;
  const double width = std::max(bc->GetFloat(kProjImageWidth), 0.001);
  const double ratio = std::max(bc->GetFloat(kProjThrowRatio), 0.001);
  const std::shared_ptr<const ProjectorState> current = gen.CurrentState();
  const ProjectorState* state = HoldsModel(current.get()) ? current.get() : nullptr;

  // Used for a database projector whose model is not loaded; it gives an aspect of 0.5625.
  double w = 1920, hgt = 1080;
  if (custom) {
    w = CustomMatrixSide(*bc, kProjCustomMatrixW);
    hgt = CustomMatrixSide(*bc, kProjCustomMatrixH);
  } else if (state) {
    w = std::max(state->matrix_width, 1);
    hgt = state->matrix_height;
  }
  ProjectorLightInfo out;
  out.image_width = width;
  out.throw_ratio = ratio;
  // Raising the height to at least 1 keeps the aspect above zero.
  out.aspect = std::max(hgt, 1.0) / w;
  out.shift_x = bc->GetFloat(kProjScreenOffsetX) + bc->GetFloat(kProjShiftH);
  out.shift_y = bc->GetFloat(kProjScreenOffsetY) + bc->GetFloat(kProjShiftV);

  double lumens = custom ? bc->GetFloat(kProjCustomLumens) : state ? state->lumens
                                                                   : std::max(bc->GetFloat(kProjCustomLumens), 0.0);
  // The light of all machines is summed: 5000 lumens in a 2 by 3 rig make 30000.
  lumens *= MachineCount(ReadProjectorFrameConfig(bc, state));
  if (!custom) {
    if (lumens <= 0) {
      lumens = 0;
    } else if (const double loss = ProjectorLensLossPercent(state, ratio); loss > 0) {
      // The cap at 100 percent keeps the output from turning negative; a loss of 25 percent leaves
      // 7500 of 10000 lumens.
      lumens *= 1.0 - std::min(loss, 100.0) / 100.0;
    }
  }
  out.lumens = lumens;
  out.aperture_width =
      common_drave::LensApertureWidth(custom, bc->GetFloat(kProjLensDiameter) / 100.0,
                                      state && state->has_lens_extent, state ? state->lens_diameter / 100.0 : 0.0) *
      100.0;

  const Matrix mg = op->GetMg();
  // The aim frame of the last build is relative to the object, so the object's matrix brings it
  // into the world.
  Matrix frame = mg * FacingFrame(gen.BuildMemory().aim_frame);
  const bool follow = IsFollowAimMode(gen.Aim().mode) && gen.Aim().has_follow;
  // When following, the held point is already in world space; otherwise the negated lens offset is
  // a point in object space and needs the matrix.
  frame.off = follow ? gen.Aim().follow : mg * -gen.Aim().lens_offset;
  out.matrix = frame;
  const double typed = gen.Aim().has_target ? Length(gen.Aim().target - frame.off) : 0.0;
  // A distance to the target below 0.001 cm, or 0 for no target, gives way to width times throw
  // ratio: 400 cm at ratio 2 gives 800 cm. The outer floor keeps the result above zero.
  out.screen_distance = std::max(common_drave::ScreenDistance(typed, width, ratio, 0.001), 0.001);
  *info = out;
  return true;
}

}  // namespace talvo
