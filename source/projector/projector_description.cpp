/*
 * Builds the projector's attribute description and answers the host's reads, writes and enabling
 * questions for its parameters. DescribeProjector hides and names entries from the object's
 * container and the resolved state, then fills the menus from the shared database.
 * GetProjectorParameter and SetProjectorParameter stand between the shown and the stored values:
 * card entries live in the slide material's shader, shifts are stored in other units than shown,
 * and distance or width edits become requests to the optics. Ids they do not treat go to the
 * ObjectData base. Writers mark the object dirty only after a real change.
 */
#include "projector/projector_description.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <cmath>
#include <string>
#include <vector>

#include "cinema/node_data.h"
#include "cinema/threads.h"
#include "core/host_units.h"
#include "core/plugin_ids.h"
#include "core/tr_scale_data.h"
#include "database/shared_database.h"
#include "lenses/projector_lenses.h"
#include "optics/shift/lens_shift_limits.h"
#include "optics/lens/lens_throw_window.h"
#include "optics/shift/stack_layout.h"
#include "optics/lens/throw_rules.h"
#include "projector/projector_params.h"
#include "projector/projector_generator.h"
#include "projector/projector_optics.h"
#include "projector/materials/projector_slide.h"
#include "projector/projector_state.h"
#include "projectordatabase/catalog_queries.h"
#include "projectordatabase/frame_accessory_choices.h"

namespace talvo {

using namespace cinema;

namespace {

// Used when the container has no mask, so that nothing is hidden by it.
constexpr Int32 kAllMaskBits = 0x7fffffff;
constexpr Int32 kLockIconOn = 300000219;
constexpr Int32 kLockIconOff = 300000218;

struct MaskBit {
  Int32 id;
  Int32 bit;
};
// A group carries the bits of all its fields, so it stays while one of them does: 0x70 is 0x10,
// 0x20 and 0x40 together, and 0x380 is 0x80, 0x100 and 0x200.
constexpr MaskBit kCustomFieldBits[] = {
    {kProjBodyWidth, 0x10},        {kProjBodyHeight, 0x20},     {kProjBodyDepth, 0x40},
    {kProjCustomMatrixW, 0x80},    {kProjCustomMatrixH, 0x100}, {kProjCustomLumens, 0x200},
    {kProjLensType, 0x400},        {kProjLensDiameter, 0x800},  {kProjLensL1, 0x1000},
    {kProjLensMountX, 0x2000},     {kProjLensMountY, 0x4000},   {kProjShiftUp, 0x8000},
    {kProjShiftDown, 0x10000},     {kProjShiftLeft, 0x20000},   {kProjShiftRight, 0x40000},
    {kProjCustomRatioMin, 0x80000}, {kProjCustomRatioMax, 0x100000}, {kProjBodyGroup, 0x70},
    {kProjPictureGroup, 0x380},
};

// DescribeProjector hides this whole list for a database projector; a custom field missing here
// would show there too.
constexpr Int32 kCustomOnlyEntries[] = {
    kProjBodyGroup,     kProjBodyWidth,      kProjBodyHeight,     kProjBodyDepth,      kProjPictureGroup,
    kProjCustomMatrixW, kProjCustomMatrixH,  kProjCustomLumens,   kProjLensGroup,      kProjLensType,
    kProjLensDiameter,  kProjLensL1,         kProjLensMountX,     kProjLensMountY,     kProjOpticalCentreX,
    kProjOpticalCentreY, kProjShiftUp,       kProjShiftDown,      kProjShiftLeft,      kProjShiftRight,
    kProjFormerShiftGroup, kProjLensL2,      kProjLensL3,         kProjLensRotation,   kProjCustomRatioMin,
    kProjCustomRatioMax, kProjSavePreset,    kProjLoadPreset,     kProjPresetSeparator, kProjPresetNote,
};

// The card switches counted with the overlays, as the projector mirrors them.

bool BoolOr(const BaseContainer& bc, Int32 id, bool fallback) {
  // GetBool alone cannot tell a missing entry from a stored false; only the missing one takes the
  // fallback.
  return bc.Contains(id) ? bc.GetBool(id) : fallback;
}

// The keys are the values the parameter stores and the texts are what the menu shows. The given
// list replaces the entry's former menu; an id the description lacks is passed over.
void SetCycle(Description* d, Int32 id, const std::vector<std::pair<Int32, std::string>>& entries) {
  BaseContainer* settings = d->GetSettingsWritable(id);
  if (!settings) return;
  BaseContainer list;
  for (const auto& [key, text] : entries) list.SetString(key, String(text));
  settings->SetContainer(kDescCycle, list);
}

// Part of the description that applies to the custom fields.
void HideCustomFields(Description* d, const BaseContainer& bc, Int32 mask) {
  const Int32 type = bc.GetInt32(kProjLensType);
  const auto hide = [d](Int32 id, bool c) { SetDescriptionHidden(d, id, c); };
  hide(kProjLensL2, !(type != 0 && bc.GetBool(kProjShowL2)));
  hide(kProjLensL3, !(type == 2 && bc.GetBool(kProjShowL3)));
  hide(kProjLensRotation, !(type != 0 && bc.GetBool(kProjShowRotation)));
  hide(kProjOpticalCentreX, !bc.GetBool(kProjShowCentreX));
  hide(kProjOpticalCentreY, !bc.GetBool(kProjShowCentreY));
  hide(kProjFormerShiftGroup, true);
  SetDescriptionName(d, kProjLensL1, type != 0 ? "L1" : "Protrusion");
  const Int32 shown = mask | 3;
  // This loop only hides. A field hidden above for its lens type or switch stays hidden even when
  // its mask bit is set.
  for (const MaskBit& m : kCustomFieldBits) {
    if (!(shown & m.bit)) hide(m.id, true);
  }
  const bool l2 = BoolOr(bc, kProjShowL2, true), l3 = BoolOr(bc, kProjShowL3, true);
  const bool rot = BoolOr(bc, kProjShowRotation, true);
  // 0x1ffc00 joins the bits 0x400 to 0x100000 of the lens, mount, shift and ratio fields. The
  // group goes only when none of them is shown and no optional field needs it.
  const bool lens_group = (shown & 0x1ffc00) != 0 || bc.GetBool(kProjShowCentreX) || bc.GetBool(kProjShowCentreY) ||
                          (type != 0 && (l2 || rot || (type == 2 && l3)));
  hide(kProjLensGroup, !lens_group);
}

void FillDatabaseLists(Description* d, const BaseContainer& bc, ProjectorGenerator* gen,
                       const common_drave::ProjectorDatabase& db) {
  std::vector<std::pair<Int32, std::string>> brands;
  for (const common_drave::LookupRow* b : common_drave::BrandsWithProjectors(db)) brands.emplace_back(b->Id, b->Label);
  SetCycle(d, kProjBrandFilter, brands);
  std::vector<std::pair<Int32, std::string>> models;
  for (const common_drave::CatalogEntry& e : common_drave::ProjectorCycle(db, bc.GetInt32(kProjBrandFilter)))
    models.emplace_back(e.Id, e.Name);
  SetCycle(d, kProjModel, models);

  const int32_t model = bc.GetInt32(kProjModel);
  const int32_t lens = bc.GetInt32(kProjLens);
  const bool locked = bc.GetBool(kProjLensLock);
  // Resolving gives the lens and matrix really in use, which the container alone does not tell
  // while the lens is automatic. The result may be null or not loaded, so each use below has a
  // fallback.
  std::shared_ptr<const ProjectorState> state = gen ? gen->ResolveState(&bc) : nullptr;
  const bool loaded = state && state->loaded;
  std::vector<std::pair<Int32, std::string>> lenses{{0, "(auto)"}};
  if (model >= 1) {
    std::vector<int32_t> ids;
    std::vector<const common_drave::LensRow*> rows = common_drave::SortedLensesOfProjector(db, model, false);
    for (const common_drave::LensRow* r : rows) ids.push_back(r->IdLens);
    std::vector<common_drave::LensThrowWindow> windows;
    const double ratio = bc.GetFloat(kProjThrowRatio);
    // With a locked lens or no usable ratio the windows stay empty, and the menu choice is made
    // without them.
    if (!locked && ratio > 0.001) {
      // Before a state is loaded 1920 x 1080 stands in; a loaded matrix is held to at least 1 in
      // each direction.
      const int32_t columns = loaded ? std::max(state->matrix_width, 1) : 1920;
      const int32_t rows_px = loaded ? std::max(state->matrix_height, 1) : 1080;
      ListProjectorLenses(&bc, std::max(bc.GetFloat(kProjImageWidth), 0.001), columns, rows_px, &windows);
    }
    for (int32_t id : common_drave::LensesOfferedInMenu(ids, windows, ratio, lens, locked)) {
      // An offered id without a row in the database still gets an entry, with a plain text.
      const common_drave::LensRow* row = db.FindLens(id);
      lenses.emplace_back(id, row ? common_drave::LensDisplayLabel(*row) : std::string("Lens"));
    }
  }
  SetCycle(d, kProjLens, lenses);

  // With the lens on automatic the stored id is 0, so the choices are listed for the lens the
  // state settled on.
  const int32_t choice_lens = loaded ? state->lens_id : lens;
  std::vector<std::pair<Int32, std::string>> frames{{0, "No frame"}, {1, "Custom frame"}};
  for (const common_drave::FrameAccessoryChoice& c : common_drave::ListAccessoryChoices(db, model, choice_lens, true))
    frames.emplace_back(c.ChoiceCode, c.DisplayLabel);
  SetCycle(d, kProjFrameChoice, frames);
  std::vector<std::pair<Int32, std::string>> accessories{{0, "No accessory"}};
  for (const common_drave::FrameAccessoryChoice& c :
       common_drave::ListAccessoryChoices(db, model, choice_lens, false))
    accessories.emplace_back(c.ChoiceCode, c.DisplayLabel);
  SetCycle(d, kProjAccessoryChoice, accessories);
  if (accessories.size() == 1 && bc.GetInt32(kProjAccessoryChoice) == 0)
    SetDescriptionHidden(d, kProjAccessoryChoice, true);
}

// Whether the vertical pitch 7004 is offered (the pitch would come from it or the body).
bool PitchEntryHidden(const BaseContainer& bc, const ProjectorState* state) {
  // True means hidden. A custom frame at least 1 high decides by itself; for a database projector
  // a positive height in the loaded state does.
  const int32_t frame = GetProjectorFrameChoice(&bc);
  if (frame == 1 && bc.GetFloat(kProjFrameHeight) >= 1) return true;
  if (bc.GetInt32(kProjSource) == 0 && state && state->loaded) {
    // The state's frame height counts only if that state was resolved for the frame now chosen,
    // not for an earlier choice.
    if (common_drave::FrameChoiceMatches(frame, state->frame_resolved ? state->frame_id : 0) &&
        state->frame_stack_height > 0)
      return true;
    if (state->stack_height_without_frame > 0) return true;
  }
  return false;
}

}  // namespace

void SetDescriptionName(Description* description, Int32 id, const std::string& text) {
  BaseContainer* settings = description ? description->GetSettingsWritable(id) : nullptr;
  if (!settings) return;
  settings->SetString(kDescName, String(text));
  settings->SetString(kDescShortName, String(text));
}

void SetDescriptionHidden(Description* description, Int32 id, bool hidden) {
  BaseContainer* settings = description ? description->GetSettingsWritable(id) : nullptr;
  if (settings) settings->SetBool(kDescHide, hidden);
}

// Walks only the material's own shader list, not shaders nested in others, and returns the first
// match. A null material gives null.
BaseShader* FindTestPatternShader(const BaseMaterial* material) {
  for (BaseShader* s = material ? material->GetFirstShader() : nullptr; s; s = s->GetNext())
    if (s->GetType() == kTestPatternShaderId) return s;
  return nullptr;
}

const BaseContainer* KeptTestCardDefaults() {
  // Read on first use, thread-safe, and kept for the process (never written again); tried
  // again while the shader cannot be made yet (its plug-in not registered).
  static std::mutex mutex;
  static BaseContainer defaults;
  static std::atomic<bool> read{false};
  // The acquire pairs with the release below: a thread that sees true also sees the filled
  // container, and later calls need no lock.
  if (read.load(std::memory_order_acquire)) return &defaults;
  std::lock_guard lock(mutex);
  // Asked again under the lock, because another thread may have filled the container while this
  // one waited.
  if (!read.load(std::memory_order_relaxed)) {
    if (BaseShader* shader = BaseShader::Alloc(kTestPatternShaderId)) {
      defaults = *shader->GetDataInstance();
      BaseShader::Free(shader);
      read.store(true, std::memory_order_release);
    }
  }
  return read.load(std::memory_order_relaxed) ? &defaults : nullptr;
}

BaseContainer GetTestCardDefaults() {
  const BaseContainer* defaults = KeptTestCardDefaults();
  return defaults ? *defaults : BaseContainer();
}

namespace {

BaseMaterial* SlideMaterial(const BaseObject& op) {
  const BaseDocument* doc = op.GetDocument();
  const BaseContainer* bc = op.GetDataInstance();
  // Null without a document, without a link, or when the linked object is not a material.
  return doc && bc ? dynamic_cast<BaseMaterial*>(bc->GetLink(kProjSlideMaterial, doc)) : nullptr;
}

}  // namespace

BaseContainer TestCardValues(const BaseObject& op) {
  // Returned as a copy, so changing the result does not reach the shader.
  if (const BaseShader* shader = FindTestPatternShader(SlideMaterial(op))) return *shader->GetDataInstance();
  return GetTestCardDefaults();
}

void CountDrawnOverlays(const BaseObject& op, int* count, int* total) {
  const BaseContainer& bc = *op.GetDataInstance();
  int n = 0;
  for (Int32 id : {kProjDrawCone, kProjDrawScreen, kProjDrawHud, kProjDrawLensWindow, kProjDrawHandles,
                   kProjDrawGizmo, kProjDrawHudToolbar})
    n += bc.GetBool(id) ? 1 : 0;
  n += BoolOr(bc, kProjSlide, true) ? 1 : 0;
  const BaseContainer card = TestCardValues(op);
  // A card id of the projector is the shader's own id plus a fixed offset, which is taken off
  // before asking the shader's values.
  for (Int32 id : kProjectorCardSwitches) n += card.GetBool(id - kProjCardOffset) ? 1 : 0;
  if (count) *count = n;
  // A fixed number that has to follow the lists counted above: seven draw flags and the slide make
  // 8, leaving 8 for the card switches.
  if (total) *total = 16;
}

// Factor from the stored shift to the shown one; reading multiplies by it and writing divides.
// Horizontally it is 2, so 0.25 shows as 0.5. Vertically it is 2 * w / h: a 1920 x 1200 matrix
// gives 3.2, and 0.25 shows as 0.8. Without a usable matrix size the vertical shift is shown as
// stored.
double ShiftDisplayFactor(const BaseContainer& bc, bool horizontal) {
  if (horizontal) return 2.0;
  const bool custom = bc.GetInt32(kProjSource) == 1;
  const double w = custom ? CustomMatrixSide(bc, kProjCustomMatrixW) : bc.GetInt32(kProjOpticsResolutionW);
  const double h = custom ? CustomMatrixSide(bc, kProjCustomMatrixH) : bc.GetInt32(kProjOpticsResolutionH);
  return w > 0 && h > 0 ? 2.0 * w / h : 1.0;
}

bool ApplyCalcBlockThrowRatio(BaseObject* op, BaseContainer* bc, const CalcBlockData& value) {
  if (!op || !bc) return false;
  // The gadget carries the wanted throw distance (cm); there is no ratio field.
  const auto* stored = static_cast<const CalcBlockData*>(bc->GetCustomDataType(kProjCalcBlock, kCalcBlockDataId));
  // The block is sent whole for an edit of any of its fields, so a distance equal to the stored
  // one is no request. With nothing stored yet the distance is always passed on.
  if (stored && std::abs(stored->distance - value.distance) <= 1e-6) return false;
  return ApplyWantedThrowDistance(op, bc, value.distance);
}

bool ApplyWantedThrowDistance(BaseObject* op, BaseContainer* bc, double wanted) {
  if (!op || !bc || !std::isfinite(wanted)) return false;
  ProjectorGenerator* gen = op->GetNodeData<ProjectorGenerator>();
  // With the aim locked or no target there is nothing to move towards, so only the stored distance
  // changes. Otherwise the target stays and the projector moves along the line from lens to
  // target.
  if (bc->GetBool(kProjAimLock) || !gen || !gen->Aim().has_target) {
    const common_drave::DistanceEditResult r =
        common_drave::AxisOrLensMoveForDistance(wanted, SceneDistance(*bc, kProjDistance), false, kCmPerM);
    if (!r.changed) return false;
    bc->SetFloat(kProjDistance, r.distance);
    return true;
  }
  // From here on the object itself is moved, which is left to the main thread; elsewhere the
  // request is refused before anything has changed.
  if (!GeIsMainThread()) return false;
  // Done before the matrix and the aim are read, so that the figures below belong to the new mode.
  if (gen->Aim().has_follow) SetProjectorAimMode(gen, op, kHandleLens);
  const Matrix mg = op->GetMg();
  // The aim's lens offset is negated and carried through the object's matrix to get the lens in
  // world space; the distance counts from there and not from the object's origin.
  const Vector lens = mg * (-gen->Aim().lens_offset);
  const Vector d = gen->Aim().target - lens;
  const double length = std::sqrt(Dot(d, d));
  const common_drave::DistanceEditResult r = common_drave::AxisOrLensMoveForDistance(wanted, length, true, kCmPerM);
  if (!r.changed) return false;
  // The fraction applies to the vector from lens to target: with 500 between them, 0.2 moves the
  // projector 100 closer and leaves 400.
  const Vector move = d * r.axis_fraction;
  const Vector world = mg.off + move;
  const BaseObject* parent = op->GetUp();
  // The relative position is in the parent's space, so the world position goes through the
  // parent's inverse first.
  op->SetRelPos(parent ? Inverse(parent->GetMg()) * world : world);
  // The held point takes the same step, which keeps its place relative to the projector.
  if (gen->BuildMemory().has_held_point) gen->BuildMemory().held_point = gen->BuildMemory().held_point + move;
  // The build memory is brought in line with the move made here, so that position checks do not
  // start from the old place.
  gen->BuildMemory().last_position = world;
  gen->BuildMemory().has_last_position = true;
  gen->BuildMemory().skip_next_move = true;
  // Called only after the move, since the distance to the target depends on where the object now
  // stands.
  ApplyTargetDistance(op, bc);
  StoreAimContainer(op, bc);
  gen->Drag().placement_moved = true;
  return true;
}

// Fails only when there is no description or it cannot be loaded. A node without data still gets
// the plain loaded description.
bool DescribeProjector(const ProjectorGenerator& gen, const GeListNode* node, Description* description, Int32& flags) {
  if (!description) return false;
  if (!description->LoadDescription(kProjectorGeneratorId)) return false;
  const auto* op = dynamic_cast<const BaseObject*>(static_cast<const BaseList2D*>(node));
  const BaseContainer* data = op ? op->GetDataInstance() : nullptr;
  if (data) {
    const BaseContainer& bc = *data;
    Description* d = description;
    const auto hide = [d](Int32 id, bool c) { SetDescriptionHidden(d, id, c); };
    const bool custom = bc.GetInt32(kProjSource) == 1;
    const bool no_model = !custom && bc.GetInt32(kProjModel) <= 0;
    const bool no_db_model = custom || no_model;
    const bool locked = bc.GetBool(kProjLensLock);
    const Int32 mask = bc.Contains(kProjVisibilityMask) ? bc.GetInt32(kProjVisibilityMask) : kAllMaskBits;
    // The lists and the resolved state refresh the instance's cache.
    auto* self = const_cast<ProjectorGenerator*>(&gen);

    int count = 0, total = 0;
    CountDrawnOverlays(*op, &count, &total);
    SetDescriptionName(d, kProjOverlayCount, std::to_string(count) + " of " + std::to_string(total) + " drawn");
    SetDescriptionName(d, kProjOverlayToggle, count > 0 ? "Hide all" : "Show all");

    for (Int32 id : {kProjSource, kProjBrandFilter, kProjModel, kProjVisibilityMask}) hide(id, true);
    hide(kProjLens, no_db_model);
    hide(kProjLensNote, no_db_model);
    // The cover and the locked note exclude each other: a database model shows the cover while
    // unlocked and the note while locked, and without such a model both are hidden.
    if (no_db_model || locked) {
      hide(kProjLensCover, true);
      hide(kProjLensLockedNote, no_db_model || !locked);
    } else {
      hide(kProjLensCover, false);
      hide(kProjLensLockedNote, true);
    }
    hide(kProjLensLock, no_db_model);
    hide(kProjModelGroup, no_db_model);
    hide(kProjSpecGroup, no_db_model);
    hide(kProjHiddenNote, true);
    hide(kProjStoreTarget, true);
    hide(kProjCustomNote, !custom);
    if (!custom)
      for (Int32 id : kCustomOnlyEntries) hide(id, true);

    hide(kProjOpticsGroup, no_model);
    hide(kProjImageGroup, no_model);
    hide(kProjDisplayGroup, !((custom || !no_model) && (mask & 0x4)));
    hide(kProjCalcGroup, false);
    hide(kProjTrScaleGroup, no_model);
    // Replaces the setting made for this group further up; the last call for an id decides, so the
    // order matters.
    hide(kProjSpecGroup, custom || no_model || !BoolOr(bc, kProjShowSpec, true));
    hide(kProjUseFormulas, custom || no_model || !locked);

    std::shared_ptr<const ProjectorState> state;
    // Stays null for a custom projector or no model, which hides the quad-pixel entries and leaves
    // the pitch to the custom frame alone.
    if (!no_db_model) state = self->ResolveState(&bc);
    const bool quad = state && state->loaded && state->quad_pixel_drive;
    for (Int32 id : {kProjQuadPixelNote, kProjQuadPixelSeparator, kProjQuadPixel}) hide(id, !quad);
    hide(kProjRotation, no_model || bc.GetBool(kProjAimLock));

    hide(kProjStackPitch, PitchEntryHidden(bc, state.get()));
    // The custom frame's fields, like its note, only with the custom frame (of a custom or a
    // database projector): without it they change nothing.
    const bool custom_frame = GetProjectorFrameChoice(&bc) == 1;
    hide(kProjCustomFrameNote, !custom_frame);
    for (Int32 id : {kProjFrameWidth, kProjFrameHeight, kProjFrameDepth, kProjFrameTube}) hide(id, !custom_frame);
    hide(kProjFrameChoice, true);
    hide(kProjAccessoryChoice, true);
    // A stack shift line appears only while its text is not empty.
    for (Int32 id = kProjStackShiftFirst; id <= kProjStackShiftLast; ++id) hide(id, bc.GetString(id).GetUtf8().empty());

    if (custom) HideCustomFields(d, bc, mask);

    if (BaseContainer* lock = d->GetSettingsWritable(kProjLensLock)) {
      lock->SetInt32(kDescCustomGuiSettings, kLockIconOn);
      lock->SetInt32(kDescCustomGuiSettings + 1, kLockIconOff);
    }

    if (!custom) {
      // The pointer is held for the whole call, so the database outlives the rows read from it.
      // Without a database the menus stay as the loaded description has them.
      if (const std::shared_ptr<const common_drave::ProjectorDatabase> db = GetSharedProjectorDatabase())
        FillDatabaseLists(d, bc, self, *db);
    }

    BaseContainer group = GetCustomDataTypeDefault(kDescTypeGroup);
    group.SetInt32(kDescColumns, 1);
    group.SetBool(kDescScaleH, true);
    group.SetInt32(kDescAnimate, kDescAnimateOff);
    group.SetString(kDescName, String(""));
    // The inner group has to be entered before the scale, which names it as its parent.
    d->SetEntry(DescID(kProjTrScaleInnerGroup), group, DescID(kProjTrScaleGroup));
    BaseContainer scale = GetCustomDataTypeDefault(kTrScaleDataId);
    scale.SetInt32(kDescCustomGui, kTrScaleGuiId);
    scale.SetBool(kDescScaleH, true);
    scale.SetInt32(kDescAnimate, kDescAnimateOff);
    scale.SetBool(kDescHide, false);
    scale.SetString(kDescName, String("Throw Ratio Scale"));
    d->SetEntry(DescID(kProjTrScale), scale, DescID(kProjTrScaleInnerGroup));
  }
  flags |= kDescFlagsDescLoaded;
  return true;
}

bool ProjectorEntryEnabled(const ProjectorGenerator& gen, const GeListNode* node, const DescID& id, const GeData& value,
                           Int32 flags, const BaseContainer* item_description) {
  const auto* op = dynamic_cast<const BaseObject*>(static_cast<const BaseList2D*>(node));
  const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  const Int32 i = id.GetFirstId();
  // The slide file needs only the slide switched on. The card entries also need the slide file to
  // be empty; the two ids excepted here go on to the general rules.
  if (i == kProjSlideFile || (i >= kProjCardFirst && i <= kProjCardLast && i != 41901 && i != 41910)) {
    if (!bc) return true;
    if (!BoolOr(*bc, kProjSlide, true)) return false;
    return i == kProjSlideFile || bc->GetFilename(kProjSlideFile).GetString().GetUtf8().empty();
  }
  // The stack's fields take values only while stacking is on; without data they are disabled.
  for (Int32 stack : {kProjStackRows, kProjStackColumns, kProjStackPitch, kProjStackGap, kProjStackCones,
                      kProjStackLights})
    if (i == stack) return bc && bc->GetBool(kProjStacking);
  if (bc) {
    if (i == kProjLens) return bc->GetInt32(kProjModel) >= 1;
    if (i == kProjDrawGizmo) return !bc->GetBool(kProjAimLock);
    // The ratio can be typed only in the mode that takes it as input.
    if (i == kProjThrowRatio) return ProjectorOpticsMode(*bc) == common_drave::OpticsMode::L;
    // Of the image sizes only the mode's input takes a value; the evaluation writes the others.
    if (i >= kProjImageWidth && i <= kProjIlluminance) return i == ActiveImageSizeId(*bc);
  }
  return gen.ObjectData::GetDEnabling(node, id, value, flags, item_description);
}

bool GetProjectorParameter(const ProjectorGenerator& gen, const GeListNode* node, const DescID& id, GeData& value,
                           Int32& flags) {
  const auto* op = dynamic_cast<const BaseObject*>(static_cast<const BaseList2D*>(node));
  const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc) return gen.ObjectData::GetDParameter(node, id, value, flags);
  const Int32 i = id.GetFirstId();
  if (i >= kProjCardFirst && i <= kProjCardLast) {
    // Kept in a local because the pointer below refers into it; the value is copied out before it
    // goes.
    const BaseContainer values = TestCardValues(*op);
    const GeData* card = values.GetData(i - kProjCardOffset);
    value = card ? *card : GeData();
  } else if (i == kProjSlide) {
    value = GeData(Int32(BoolOr(*bc, kProjSlide, true) ? 1 : 0));
  } else if (i == kProjBrightness) {
    value = GeData(ProjectorBrightness(*bc));
  } else if (i == kProjShiftH || i == kProjLegacyShiftH || i == kProjShiftV || i == kProjLegacyShiftV) {
    // The former shift ids answer with the same stored shifts as the present ones.
    const bool horizontal = i == kProjShiftH || i == kProjLegacyShiftH;
    const double stored = bc->GetFloat(horizontal ? kProjShiftH : kProjShiftV);
    // Rounding to four decimals keeps the noise of the multiplication out of the field.
    value = GeData(common_drave::RoundToStep(stored * ShiftDisplayFactor(*bc, horizontal), 0.0001));
  } else {
    return gen.ObjectData::GetDParameter(node, id, value, flags);
  }
  // Tells the host that the value was supplied here and need not be read from the container.
  flags |= kDescFlagsGetParamGot;
  return true;
}

bool SetProjectorParameter(ProjectorGenerator& gen, GeListNode* node, const DescID& id, const GeData& value,
                           Int32& flags) {
  auto* op = dynamic_cast<BaseObject*>(static_cast<BaseList2D*>(node));
  BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  const Int32 i = id.GetFirstId();
  if (i >= kProjCardFirst && i <= kProjCardLast) {
    // Written into the slide material's Test Pattern shader. A missing material is made (main
    // thread only) by pushing the card settings, which links it, and then looked up again.
    BaseMaterial* material = op ? SlideMaterial(*op) : nullptr;
    if (op && !material && GeIsMainThread()) {
      PushCardSettings(&gen, op, nullptr);
      material = SlideMaterial(*op);
    }
    // A null material gives a null shader, so the material is known to exist inside this branch.
    if (BaseShader* shader = FindTestPatternShader(material)) {
      shader->SetParameter(DescID(i - kProjCardOffset), value);
      shader->Message(kMsgUpdate);
      material->Message(kMsgUpdate);
    }
  } else if (i == kProjCardPush) {
    // Stored as the host would store it, then the card settings are pushed again.
    if (!bc) return gen.ObjectData::SetDParameter(node, id, value, flags);
    bc->SetData(i, value);
    PushCardSettings(&gen, op, nullptr);
  } else if (i == kProjCalcBlock) {
    const CalcBlockData* block =
        value.GetType() == kCalcBlockDataId ? static_cast<const CalcBlockData*>(value.GetCustomDataType(kCalcBlockDataId))
                                            : nullptr;
    if (bc && block) {
      // The new mode is stored first because the switch below reads it back from the container.
      // The description is marked too, as the mode decides which fields can be edited.
      if (block->mode != bc->GetInt32(kProjOpticsMode)) {
        bc->SetInt32(kProjOpticsMode, block->mode);
        op->SetDirty(kDirtyDescription | kDirtyData);
      }
      bool changed = false;
      switch (ProjectorOpticsMode(*bc)) {
        case common_drave::OpticsMode::L: changed = ApplyCalcBlockThrowRatio(op, bc, *block); break;
        case common_drave::OpticsMode::Pixel: {
          // Clamped before the comparison, so repeating a request beyond the limit does not count
          // as a change.
          const double v = common_drave::ClampByKind(ProjectorOpticsMode(*bc), block->pixel_size_requested, kCmPerM);
          changed = v != bc->GetFloat(kProjPixelSize);
          if (changed) bc->SetFloat(kProjPixelSize, v);
          break;
        }
        case common_drave::OpticsMode::Lux: {
          const double v = common_drave::ClampByKind(ProjectorOpticsMode(*bc), block->illuminance_requested, kCmPerM);
          changed = v != bc->GetFloat(kProjIlluminance);
          if (changed) bc->SetFloat(kProjIlluminance, v);
          break;
        }
        default: {
          const double w = std::max(block->width_wanted, 0.0);
          const double requested = bc->GetFloat(kProjRequestedWidth);
          // A width asked for earlier counts before the evaluated one: with 400 requested and 380
          // evaluated, a block asking for 400 changes nothing.
          const double current = requested > 0.001 ? requested : bc->GetFloat(kProjImageWidth);
          changed = std::abs(w - current) > 1e-6 && gen.ApplyScreenWidthAtTargetDistance(bc, w, op);
          break;
        }
      }
      if (changed) op->SetDirty(kDirtyData);
    }
  } else if (bc && (i == kProjImageWidth || i == kProjDistance) && i == ActiveImageSizeId(*bc)) {
    // The width typed in the screen-width mode and the distance typed in the throw-ratio mode
    // are the requests the Calculation Block takes, so the evaluation honours them instead of
    // writing the former figure back.
    const double typed = value.GetFloat();
    if (i == kProjDistance) {
      if (ApplyWantedThrowDistance(op, bc, typed)) op->SetDirty(kDirtyData);
    } else {
      // Negative entries become 0, so -5 asks for a width of 0.
      const double w = std::max(typed, 0.0);
      const double requested = bc->GetFloat(kProjRequestedWidth);
      const double current = requested > 0.001 ? requested : bc->GetFloat(kProjImageWidth);
      if (std::abs(w - current) > 1e-6) {
        // An infinite width passes the comparison and is refused here, before the flag is set. A
        // value that is no number fails the comparison and leaves the width alone.
        if (!std::isfinite(w) || !gen.ApplyScreenWidthAtTargetDistance(bc, w, op)) return false;  // no width to honour
        op->SetDirty(kDirtyData);
      }
    }
  } else if (i == kProjTrScale) {
    const TrScaleData* next =
        value.GetType() == kTrScaleDataId ? static_cast<const TrScaleData*>(value.GetCustomDataType(kTrScaleDataId))
                                          : nullptr;
    const auto* stored = bc ? static_cast<const TrScaleData*>(bc->GetCustomDataType(kProjTrScale, kTrScaleDataId))
                            : nullptr;
    // The stored data decides whether the scale may be edited; the incoming data is asked only
    // when nothing is stored.
    const TrScaleData* flag_source = stored ? stored : next;
    if (bc && next && flag_source && flag_source->editable) {
      // Only the ratio is taken over, held to at least 0.001 so that it cannot become zero or
      // negative.
      const double ratio = std::max(next->ratio, 0.001);
      if (std::abs(ratio - bc->GetFloat(kProjThrowRatio)) > 1e-9) {
        bc->SetFloat(kProjThrowRatio, ratio);
        op->SetDirty(kDirtyData);
      }
    }
  } else if (i == kProjShiftH || i == kProjLegacyShiftH || i == kProjShiftV || i == kProjLegacyShiftV) {
    if (!bc) return gen.ObjectData::SetDParameter(node, id, value, flags);
    const bool horizontal = i == kProjShiftH || i == kProjLegacyShiftH;
    // The order counts: former shift entries are moved over first, then the state and the stack's
    // polygons are renewed, since the shift zone asked below must fit the present settings.
    MigrateLegacyShiftParams(bc);
    gen.ResolveState(bc);
    gen.RefreshStackUnitPolygons(bc);
    const double factor = ShiftDisplayFactor(*bc, horizontal);
    double v = value.GetFloat();
    if (!std::isfinite(v)) {  // a shift that is no number leaves both shifts as they are
      flags |= kDescFlagsSetParamSet;
      return true;
    }
    // Back from the shown to the stored shift: with a factor of 3.2, a typed 0.8 is stored as
    // 0.25. The test avoids a division by almost zero.
    if (factor > 1e-9) v /= factor;
    if (bc->GetInt32(kProjSource) == 1)
      v = common_drave::ClampShiftAxis(ReadCustomMatrixRecord(bc), horizontal, v);
    // A zone scale of 0 means there is no zone to keep to, so only the typed axis is written. With
    // a zone both axes are stored, as fitting one of them can change the other.
    if (gen.CurrentShiftZone().scale == 0) {
      bc->SetFloat(horizontal ? kProjShiftH : kProjShiftV, v);
    } else {
      const common_drave::Point2D p =
          gen.ShiftAxisFromDrag(horizontal, bc->GetFloat(kProjShiftH), bc->GetFloat(kProjShiftV), v);
      bc->SetFloat(kProjShiftH, p.x);
      bc->SetFloat(kProjShiftV, p.y);
    }
  } else {
    return gen.ObjectData::SetDParameter(node, id, value, flags);
  }
  flags |= kDescFlagsSetParamSet;
  return true;
}

}  // namespace talvo
