/*
 * Keeps a projector's stored optics in agreement by reading the object's container, having the
 * common_drave solvers work out limits or new values, and writing the results back. Much of the
 * work splits on IsCustom: a custom projector takes its limits from its own parameters, a database
 * one from a ProjectorState. RefreshOpticsAfterEdit runs the steps in order, and the lens choice
 * comes first because it can replace the state that the later steps read. Some solver calls take
 * metres and others centimetres, so check the unit at each call before changing it.
 */
#include "projector/projector_optics.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/host_units.h"
#include "database/shared_database.h"
#include "geometry/procedural_casing.h"
#include "optics/shift/image_circle_limits.h"
#include "optics/shift/lens_shift_limits.h"
#include "optics/lens/optics_solve.h"
#include "optics/lens/throw_ratio_gauge.h"
#include "optics/lens/throw_rules.h"
#include "projector/projector_execution.h"
#include "projector/projector_prefs.h"
#include "projector/projector_texts.h"
#include "projector/viewport/projector_handles.h"

namespace talvo {

using namespace cinema;

namespace {

// Source 0 is the database; a nonzero value, negative ones included, counts as custom.
bool IsCustom(const BaseContainer& bc) { return bc.GetInt32(kProjSource) != 0; }

// The given state, else (database projector) one loaded into `fresh`; null for a custom one.
const ProjectorState* StateOrFresh(const BaseContainer& bc, const ProjectorState* state, ProjectorState* fresh) {
  // Tested before the given state, so a state passed along with a custom projector is dropped, not
  // used.
  if (IsCustom(bc)) return nullptr;
  if (state) return state;
  // The load may leave `fresh` unloaded, so a non-null result does not mean usable data; Loaded()
  // checks both.
  LoadProjectorState(&bc, fresh);
  return fresh;
}

bool Loaded(const ProjectorState* state) { return state && state->loaded; }

// The zone's scale becomes the circle's matrix width; an empty outline gives a circle without
// points.
common_drave::ImageCircle ImageCircleOfZone(const LensShiftZone& zone) {
  common_drave::ImageCircle circle;
  for (const auto& [x, y] : zone.polygon) circle.points.push_back({x, y});
  circle.matrix_width = zone.scale;
  circle.aspect = zone.aspect;
  return circle;
}

}  // namespace

bool TrEditableOnAttributeScale(common_drave::OpticsMode mode) {
  return common_drave::TrEditable(mode, 1);
}

void NormalizeCustomThrowRange(BaseContainer* bc) {
  if (!bc) return;
  double lo = bc->GetFloat(kProjCustomRatioMin);
  double hi = bc->GetFloat(kProjCustomRatioMax);
  // The negated tests also catch a NaN end. Defaults come before the sort: a minimum of 3 with a
  // maximum of 0 first becomes 3 and 1.5, then 1.5 to 3.
  if (!(lo > 0)) lo = 0.01;
  if (!(hi > 0)) hi = 1.5;
  if (lo > hi) std::swap(lo, hi);
  bc->SetFloat(kProjCustomRatioMin, lo);
  bc->SetFloat(kProjCustomRatioMax, hi);
  bc->SetFloat(kProjThrowRatio, common_drave::ClampBetween(bc->GetFloat(kProjThrowRatio), lo, hi));
}

// The minimum wins here and the ends are not exchanged: 4 and 3 end as 4 to 4, which also forces
// the ratio to 4.
void ClampTypedCustomThrowRange(BaseContainer* bc) {
  if (!bc) return;
  double lo = std::max(bc->GetFloat(kProjCustomRatioMin), 0.01);
  double hi = bc->GetFloat(kProjCustomRatioMax);
  common_drave::ClampRangeMin(lo, hi);
  bc->SetFloat(kProjCustomRatioMin, lo);
  bc->SetFloat(kProjCustomRatioMax, hi);
  bc->SetFloat(kProjThrowRatio, common_drave::ClampBetween(bc->GetFloat(kProjThrowRatio), lo, hi));
}

void RefreshProjectorOptics(BaseObject* op, const ProjectorState* state) {
  BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc) return;
  // Runs before the parameters are read, so the code below works on the values it leaves behind.
  MigrateLegacyShiftParams(bc);
  if (IsCustom(*bc)) {
    NormalizeCustomThrowRange(bc);
    // The solver works in metres, so the sizes are converted on the way in and back on the way
    // out. The depth is a fixed value, not a parameter.
    common_drave::BodyPreset body;
    body.width = bc->GetFloat(kProjBodyWidth) / kCmPerM;
    body.height = bc->GetFloat(kProjBodyHeight) / kCmPerM;
    body.depth = 1.1;
    body.lens_offset_x = bc->GetFloat(kProjLensMountX) / kCmPerM;
    body.lens_offset_y = bc->GetFloat(kProjLensMountY) / kCmPerM;
    const int32_t type = bc->GetInt32(kProjLensType);
    double diameter = bc->GetFloat(kProjLensDiameter) / kCmPerM;
    double l1 = bc->GetFloat(kProjLensL1) / kCmPerM;
    double l2 = bc->GetFloat(kProjLensL2) / kCmPerM;
    // Adjusts the mount offsets, the diameter and both lengths in place; the lines below only copy
    // the results back.
    common_drave::ConstrainLensMount(body, type, diameter, l1, l2);
    bc->SetFloat(kProjLensDiameter, diameter * kCmPerM);
    bc->SetFloat(kProjLensMountX, body.lens_offset_x * kCmPerM);
    bc->SetFloat(kProjLensMountY, body.lens_offset_y * kCmPerM);
    // Each length is written back only for its own lens type, so the value stored for the other
    // type survives.
    if (type == 1) bc->SetFloat(kProjLensL1, l1 * kCmPerM);
    if (type == 2) bc->SetFloat(kProjLensL2, l2 * kCmPerM);
    double h = bc->GetFloat(kProjShiftH), v = bc->GetFloat(kProjShiftV);
    // Holds h and v together, against the travel read from the container as it stands after the
    // writes above.
    common_drave::HoldCustomShiftInZone(ReadCustomMatrixRecord(bc), h, v);
    bc->SetFloat(kProjShiftH, h);
    bc->SetFloat(kProjShiftV, v);
    return;
  }
  // Has to outlive each use of `state`, which may point to it.
  ProjectorState fresh;
  state = StateOrFresh(*bc, state, &fresh);
  // Without a loaded state and a relation there are no limits to apply, so ratio and shift keep
  // their stored values.
  if (!Loaded(state) || !state->relation_found) return;
  // Only a locked lens pulls the ratio into its window. With an unlocked one the ratio stands, and
  // ReselectProjectorLens looks for a lens that suits it.
  if (bc->GetBool(kProjLensLock)) {
    const double width = bc->GetFloat(kProjImageWidth) > 0 ? bc->GetFloat(kProjImageWidth) : 5.0;
    double lo = 0, hi = 0;
    GetProjectorLensRange(bc, state, width, &lo, &hi);
    double ratio = bc->GetFloat(kProjThrowRatio);
    // A zero, negative or NaN ratio starts from the short end of the window.
    if (!(ratio > 0)) ratio = lo;
    // The lower end is applied last and so wins if the ends ever cross: ratio 2 with lo 1.5 and hi
    // 1.2 gives 1.5.
    bc->SetFloat(kProjThrowRatio, std::max(std::min(ratio, hi), lo));
  }
  const double h = bc->GetFloat(kProjShiftH), v = bc->GetFloat(kProjShiftV);
  bc->SetFloat(kProjShiftH, std::max(std::min(h, state->shift_h_max), state->shift_h_min));
  bc->SetFloat(kProjShiftV, std::max(std::min(v, state->shift_v_max), state->shift_v_min));
}

std::shared_ptr<const ProjectorState> RefreshOpticsAfterEdit(ProjectorGenerator* gen, BaseObject* op,
                                                             const OpticsEdit& edit) {
  // Must precede the state lookup: a changed lens invalidates the generator's state, and one
  // fetched earlier would still describe the old lens.
  if (edit.reselect_lens) ReselectProjectorLens(gen, op, edit.reaim);
  std::shared_ptr<const ProjectorState> state;
  if (gen && edit.source == OpticsEdit::StateSource::kResolve) {
    state = gen->ResolveState(op ? op->GetDataInstance() : nullptr);
  } else if (gen && edit.source == OpticsEdit::StateSource::kCurrent) {
    state = gen->CurrentState();
  }
  // A borrowed pointer. The local `state` keeps a resolved or current one alive through the calls
  // below; a given one has to be kept alive by the caller.
  const ProjectorState* used = edit.source == OpticsEdit::StateSource::kGiven ? edit.given : state.get();
  if (edit.recentre_rig) RecentreStackRig(op);
  if (edit.refresh_optics) RefreshProjectorOptics(op, used);
  if (edit.fill_calculation) FillCalcBlock(op, used, edit.drag);
  return state;
}

bool ListProjectorLenses(const BaseContainer* bc, double width, int32_t matrix_columns, int32_t matrix_rows,
                         std::vector<common_drave::LensThrowWindow>* windows) {
  if (!bc || !windows) return false;
  return ListProjectorLenses(bc, LensRelationsOfModel(bc->GetInt32(kProjModel)), width, matrix_columns, matrix_rows,
                             windows);
}

bool ListProjectorLenses(const BaseContainer* bc, const std::vector<common_drave::RelationRow>& relations,
                         double width, int32_t matrix_columns, int32_t matrix_rows,
                         std::vector<common_drave::LensThrowWindow>* windows) {
  if (!bc || !windows) return false;
  // Cleared before the model and database checks, so a failure there leaves an empty list and not
  // the lenses of an earlier call.
  windows->clear();
  const int32_t model = bc->GetInt32(kProjModel);
  if (model <= 0) return false;
  // Relations already at hand need no database. Empty ones fail only when there is no database;
  // with one, the call goes on and returns true.
  if (relations.empty() && !GetSharedProjectorDatabase()) return false;
  *windows = common_drave::CollectLensThrowWindows(relations, model, ProjectorOpticsMode(*bc), width / kCmPerM,
                                                   SceneDistance(*bc, kProjDistance) / kCmPerM, matrix_columns,
                                                   matrix_rows);
  return true;
}

bool GetProjectorLensRange(const BaseContainer* bc, const ProjectorState* state, double width, double* minimum,
                           double* maximum) {
  if (!bc) return false;
  // A custom projector's range comes from its container, so the state is withheld from the input.
  // The 1.0 takes the place of the lumens factor, which has no bearing on a throw range.
  const bool custom = IsCustom(*bc);
  return GetProjectorLensRange(
      bc, BuildProjectorOpticsInput(bc, !custom && state != nullptr, custom ? nullptr : state, 1.0), width, minimum,
      maximum);
}

bool GetProjectorLensRange(const BaseContainer* bc, const ProjectorOpticsInput& input, double width, double* minimum,
                           double* maximum) {
  if (!bc) return false;
  // Width and distance go in as centimetres, unlike in ListProjectorLenses, which converts them to
  // metres. Either output pointer may be null.
  const common_drave::ThrowRatioRange r = common_drave::ResolveOpticsRange(
      input, ProjectorOpticsMode(*bc), width, SceneDistance(*bc, kProjDistance));
  if (minimum) *minimum = r.tr_min;
  if (maximum) *maximum = r.tr_max;
  return r.trusted;
}

double ProjectorNominalThrowDistance(const BaseContainer& bc) {
  return common_drave::NominalThrowDistance(std::max(bc.GetFloat(kProjImageWidth), 0.001),
                                            std::max(bc.GetFloat(kProjThrowRatio), 0.001), kCmPerM);
}

bool ReselectProjectorLens(ProjectorGenerator* gen, BaseObject* op, bool reaim) {
  BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc || IsCustom(*bc) || bc->GetBool(kProjLensLock)) return false;
  const double ratio = bc->GetFloat(kProjThrowRatio);
  // The negated comparison turns away a NaN ratio as well.
  if (!(ratio > 0.001) || bc->GetInt32(kProjModel) <= 0) return false;
  // Matrix size assumed until the generator has a loaded state to take it from.
  int32_t columns = 1920, rows = 1080;
  if (gen) {
    const std::shared_ptr<const ProjectorState> state = gen->CurrentState();
    if (state && state->loaded) columns = state->matrix_width, rows = state->matrix_height;
  }
  // Zero or negative sizes become 1, so the window calculation gets positive counts.
  columns = columns < 2 ? 1 : columns;
  rows = rows < 2 ? 1 : rows;
  std::vector<common_drave::LensThrowWindow> windows;
  if (!ListProjectorLenses(bc, std::max(bc->GetFloat(kProjImageWidth), 0.001), columns, rows, &windows)) return false;
  const int32_t before = bc->GetInt32(kProjLens);
  const common_drave::LensChoice choice = common_drave::ChooseLensForThrowRatio(windows, ratio, before);
  // Written before the early return below, so the count is brought up to date even when the lens
  // stays the same.
  bc->SetString(kProjLensCover, std::to_string(choice.match_count));
  if (choice.switched) bc->SetInt32(kProjLens, choice.lens_id);
  // Compares the stored ids, so choosing the same lens again counts as no change and rebuilds
  // nothing. Without a generator only the parameters change.
  if (bc->GetInt32(kProjLens) == before) return false;
  if (gen) TakeProjectorLens(gen, op, bc->GetInt32(kProjLens), reaim);
  return true;
}

void TakeProjectorLens(ProjectorGenerator* gen, BaseObject* op, Int32 lens, bool reaim) {
  BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!gen || !bc) return;
  bc->SetInt32(kProjLens, lens);
  // The pending id and the invalidation both have to come before ResolveState, which could
  // otherwise hand back the state of the previous lens. Re-aiming comes last because it needs the
  // new state.
  gen->BuildMemory().pending_lens_id = lens;
  gen->InvalidateState();
  const std::shared_ptr<const ProjectorState> state = gen->ResolveState(bc);
  if (reaim) ReaimAfterBuildChange(gen, op, state.get());
}

void ApplyGaugeThrowRatio(ProjectorGenerator* gen, BaseObject* op, double ratio) {
  // A refused ratio triggers no refresh. The edit's defaults have the state resolved anew, after
  // the lens choice.
  if (SetGaugeThrowRatio(op, ratio)) RefreshOpticsAfterEdit(gen, op, {.reselect_lens = true, .reaim = true});
}

bool SetGaugeThrowRatio(BaseObject* op, double ratio) {
  BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc) return false;
  const double current = bc->GetFloat(kProjThrowRatio);
  if (!common_drave::GaugeTrChangeApplies(ProjectorOpticsMode(*bc), ratio, current)) return false;
  // In L mode only the ratio is written and the width stays. In the other accepted mode the
  // distance is held and the width solved from it.
  if (ProjectorOpticsMode(*bc) != common_drave::OpticsMode::L) {
    const double width = std::max(bc->GetFloat(kProjImageWidth), 0.001);
    // With the aim locked, 0 is passed and the distance follows from the width and the old ratio,
    // which is why `current` has to be read before the new ratio is stored.
    const double measured = bc->GetBool(kProjAimLock) ? 0.0 : SceneDistance(*bc, kProjRequestedDistance);
    const double distance = common_drave::ScreenDistance(measured, width, std::max(current, 0.001),
                                                                common_drave::UnitTolerances(kCmPerM).lengthEpsilon);
    // Solved as L whatever the object's own mode is, because here distance and ratio are the
    // inputs and the width is the result.
    const common_drave::TargetOpticsResult r =
        common_drave::OpticsFromTarget(common_drave::OpticsMode::L, distance, width, ratio, kCmPerM);
    if (r.valid && r.width > 0.001) {
      // Requested and actual width get the same value, so the request does not keep the old size.
      bc->SetFloat(kProjRequestedWidth, r.width);
      bc->SetFloat(kProjImageWidth, r.width);
    }
  }
  bc->SetFloat(kProjThrowRatio, ratio);
  return true;
}

void ResyncOpticsToTarget(BaseObject* op, const ProjectorState* state, double distance) {
  ApplyLensSelection(op ? op->GetDataInstance() : nullptr, state, distance);
}

// Solves the optics for the given distance and stores the result. The stored lens id is not
// touched.
void ApplyLensSelection(BaseContainer* bc, const ProjectorState* state, double distance) {
  if (!bc) return;
  ProjectorState fresh;
  state = StateOrFresh(*bc, state, &fresh);
  // Read for its lumens factor: this solve can return an illuminance, so light output counts here,
  // while the ratio and range queries pass 1.0.
  const ProjectorFrameConfig config = ReadProjectorFrameConfig(bc, Loaded(state) ? state : nullptr);
  const ProjectorOpticsInput input =
      BuildProjectorOpticsInput(bc, state != nullptr, state, config.lumens_factor);
  const ProjectorOpticsRequest request = BuildProjectorOpticsRequest(bc, 0);
  const common_drave::DistanceOpticsResult r = common_drave::OpticsForNewDistance(input, request, distance);
  // An invalid solve leaves the whole set as it was, so width, ratio and distance never end up
  // from different solves.
  if (!r.valid) return;
  bc->SetFloat(kProjImageWidth, r.width);
  bc->SetFloat(kProjThrowRatio, r.ratio);
  bc->SetFloat(kProjDistance, r.distance_l);
  // Pixel size and illuminance are replaced only where the solver marks them as results; otherwise
  // the stored values stand.
  if (r.sets_pixel_size) bc->SetFloat(kProjPixelSize, r.pixel_size);
  if (r.sets_lux) bc->SetFloat(kProjIlluminance, r.lux);
}

void ResyncOpticsToStoredTarget(ProjectorGenerator* gen, BaseObject* op, const ProjectorState* state) {
  BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  // A non-null bc implies a non-null op, which the GetMg() call below relies on.
  if (!gen || !bc || bc->GetBool(kProjAimLock) || !gen->Aim().has_target ||
      ProjectorOpticsMode(*bc) == common_drave::OpticsMode::L)
    return;
  const Vector lens = gen->Aim().has_follow ? gen->Aim().follow : op->GetMg() * (-gen->Aim().lens_offset);
  const Vector d = gen->Aim().target - lens;
  const double distance = std::sqrt(Dot(d, d));
  // A target practically on the lens gives no usable distance, so the optics are then left alone.
  if (distance >= 0.001) ResyncOpticsToTarget(op, state, distance);
}

bool ThrowRatioToReselectLens(BaseObject* op, const ProjectorState* state, double* ratio) {
  return ThrowRatioToReselectLens(op ? op->GetDataInstance() : nullptr, state, ratio);
}

// Only answers a question: the container is not changed, and `*ratio` is written only on a valid
// result. For a custom projector the state is null and the input is built without one.
bool ThrowRatioToReselectLens(const BaseContainer* bc, const ProjectorState* state, double* ratio) {
  if (!bc) return false;
  ProjectorState fresh;
  state = StateOrFresh(*bc, state, &fresh);
  const ProjectorOpticsRequest request = BuildProjectorOpticsRequest(bc, 0);
  const common_drave::RatioFromDistanceResult r = common_drave::RatioFromDistanceAndWidth(
      BuildProjectorOpticsInput(bc, state != nullptr, state, 1.0), request, request.scene_distance);
  if (r.valid && ratio) *ratio = r.ratio;
  return r.valid;
}

void LockedLensCoverCount(BaseObject* op, const ProjectorState* state) {
  DescribeLensForThrow(op ? op->GetDataInstance() : nullptr, state);
}

void DescribeLensForThrow(BaseContainer* bc, const ProjectorState* state) {
  if (!bc) return;
  // Unlike ApplyLensSelection, this loads no state of its own; a null state goes on as null.
  const ProjectorOpticsInput input = BuildProjectorOpticsInput(bc, state != nullptr, state, 1.0);
  const int32_t inside =
      input.RatioInsideLens(ProjectorOpticsMode(*bc), bc->GetFloat(kProjImageWidth),
                            SceneDistance(*bc, kProjDistance), bc->GetFloat(kProjThrowRatio));
  // A negative answer means that the question does not apply, as for a custom projector, and the
  // stored text then stays.
  if (inside >= 0) bc->SetString(kProjLensCover, std::to_string(inside));
}

double LensLossPercentAtThrowRatio(const ProjectorState& state, double ratio) {
  if (!state.loaded || !GetProjectorPref1170()) return 0.0;
  // The wide loss belongs to the smallest ratio and the tele loss to the largest, so the two pairs
  // must keep the same order.
  return common_drave::LensLightLossPercent(state.loss_wide, state.loss_tele, state.throw_ratio_min,
                                            state.throw_ratio_max, ratio);
}

common_drave::ImageCircle ProjectorImageCircle(const BaseContainer* bc, const ProjectorState* state) {
  if (bc && IsCustom(*bc)) return common_drave::CustomImageCircle(ReadCustomMatrixRecord(bc));
  return ImageCircleOfZone(ReadLensShiftZone(bc, state));
}

double ShiftDragGain(const ProjectorGenerator& gen, double pixels_per_raw_unit) {
  const LensShiftZone zone = gen.CurrentShiftZone();
  // The scale becomes the circle's matrix width, so 0 is turned away together with an empty
  // outline.
  if (zone.polygon.empty() || zone.scale == 0) return 1.0;
  const std::vector<common_drave::Point2D> probes = gen.CurrentStackUnitPolygons();
  return common_drave::ShiftDragGain(ImageCircleOfZone(zone), probes, pixels_per_raw_unit, 10, 0.02);
}

common_drave::Point2D StackOriginFromAnchor(const ProjectorFrameConfig& config) {
  // The metre pitches are replaced because the offset comes out in the unit of the pitches.
  common_drave::StackGeometry g = StackGeometryOf(config);
  g.pitch = config.first_spacing;  // in centimetres, as the offset
  g.cross_pitch = config.second_spacing;
  return common_drave::StackOriginFromAnchor(g);
}

common_drave::StackGeometry StackGeometryOf(const ProjectorFrameConfig& config) {
  // The first direction fills units and pitch, the second the cross fields; swapping them would
  // turn the rig on its side.
  common_drave::StackGeometry g;
  g.enabled = config.enabled;
  g.units = config.first_count;
  g.units_cross = config.second_count;
  g.pitch = config.first_spacing / kCmPerM;
  g.cross_pitch = config.second_spacing / kCmPerM;
  return g;
}

bool ClampStackGap(BaseObject* op, const ProjectorState* state, const ProjectorFrameConfig& config, double width) {
  return ClampStackGap(op ? op->GetDataInstance() : nullptr, state, config, width);
}

bool ClampStackGap(BaseContainer* bc, const ProjectorState* state, const ProjectorFrameConfig& config,
                   double width) {
  if (!bc) return false;
  // The held flag is an input of the clamp as well as a result, so it is read before it can be
  // overwritten.
  const bool was_held = bc->GetBool(kProjGapHeld);
  const double stored = bc->GetFloat(kProjStackGap) / kCmPerM;
  const common_drave::StackGapResult r =
      common_drave::ClampStackGap(StackGeometryOf(config), config.minimum_second_spacing / kCmPerM, stored, was_held,
                                  width / kCmPerM, ProjectorImageCircle(bc, state));
  // Stored ahead of the gap test because the flag can change while the gap does not; the function
  // then still returns false.
  if (r.held != was_held) bc->SetBool(kProjGapHeld, r.held);
  // The tolerance, in metres, keeps rounding from the unit conversion from being reported as a
  // changed gap.
  if (std::abs(r.gap_m - stored) <= 1e-11) return false;
  bc->SetFloat(kProjStackGap, r.gap_m * kCmPerM);
  return true;
}

void ClampStoredShift(BaseObject* op, const ProjectorState* state, const ProjectorFrameConfig& config, double width) {
  ClampStoredShift(op ? op->GetDataInstance() : nullptr, state, config, width);
}

void ClampStoredShift(BaseContainer* bc, const ProjectorState* state, const ProjectorFrameConfig& config,
                      double width) {
  if (!bc) return;
  const double h = bc->GetFloat(kProjShiftH), v = bc->GetFloat(kProjShiftV);
  // Tests the whole stack against the circle's outline, whereas RefreshProjectorOptics limits a
  // database shift on each axis separately.
  const common_drave::StoredShiftResult r = common_drave::ClampStoredShift(
      h, v, StackGeometryOf(config), width / kCmPerM, ProjectorImageCircle(bc, state), IsCustom(*bc));
  // Written on any difference, a NaN included.
  if (!(r.h == h)) bc->SetFloat(kProjShiftH, r.h);
  if (!(r.v == v)) bc->SetFloat(kProjShiftV, r.v);
  // Written on each call, even when the shift was already within its limits.
  bc->SetBool(kProjRigFitsCircle, r.rig_fits);
}

}  // namespace talvo
