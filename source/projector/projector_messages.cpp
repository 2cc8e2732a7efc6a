/*
 * Turns the host's messages to a projector object into changes of its parameters, aim and optics.
 * HandleProjectorMessage sorts the messages; a parameter edit then runs through a table of
 * reactions, one optics refresh and the follow-ups that depend on its result, while buttons and
 * the resync message have their own paths. These steps share the object's container and the
 * generator's aim, drag and build records. A resolved state reflects the container at the time it
 * was resolved, so code that changes its inputs invalidates and resolves it again before passing
 * it on.
 */
#include "projector/projector_messages.h"

#include <algorithm>
#include <cmath>

#include "cinema/description.h"
#include "cinema/input.h"
#include "cinema/threads.h"
#include "core/plugin_ids.h"
#include "database/shared_database.h"
#include "mire/card_layout.h"
#include "optics/aiming_frames.h"
#include "optics/shift/stack_layout.h"
#include "optics/lens/throw_rules.h"
#include "projector/drave_axes.h"
#include "projector/installed_calls.h"
#include "projector/projector_aim.h"
#include "projector/builders/projector_casing.h"
#include "projector/projector_description.h"
#include "projector/projector_execution.h"
#include "projector/projector_generator.h"
#include "projector/projector_interaction.h"
#include "projector/projector_jobs.h"
#include "projector/projector_optics.h"
#include "projector/projector_prefs.h"
#include "projector/builders/projector_presets.h"
#include "projector/projector_services.h"
#include "projector/materials/projector_slide.h"
#include "projector/projector_state.h"
#include "projector/projector_texts.h"
#include "projector/stacking_notices.h"
#include "projector/viewport/projector_handles.h"
#include "projectordatabase/catalog_queries.h"

namespace talvo {

using namespace cinema;
using cinema::ProjectorGenerator;

namespace {

constexpr Int32 kIconColourMode = 1041670;
constexpr Int32 kIconColour = 1041671;

// Test-card settings reset by the display reset, in this order.
constexpr Int32 kCardResetList[] = {
    42030, 42102, 42020, 42031, 42033, 42103, 42104, 42105, 42021, 42100, 42101, 42106, 42107, 42010, 42011,
    42110, 42111, 42014, 42112, 42113, 42114, 42115, 42116, 42117, 42118, 42200, 42201, 42202, 42203, 42204,
    42205, 42210, 42211, 42212, 42213, 42214, 42215, 42220, 42221, 42222, 42223, 42224, 42225, 42250, 42252,
    42253, 42255, 42260, 42261, 42262, 42263, 42264, 42265, 42270, 42271, 42272, 42273, 42274, 42275};

// Test-card line settings, as mirrored parameters.
constexpr Int32 kCardLineWidth = 42021, kCardGridStep = 42100, kCardArrowHeight = 42101, kCardArrowBorder = 42106;

constexpr double kGrey = 90.0 / 255.0;

// Source 0 is the database; any other value counts as custom.
bool IsCustom(const BaseContainer& bc) { return bc.GetInt32(kProjSource) != 0; }

bool Contains(std::initializer_list<Int32> ids, Int32 id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

bool IsDisplaySwitch(Int32 id) {
  return std::find(std::begin(kProjectorDisplaySwitches), std::end(kProjectorDisplaySwitches), id) !=
         std::end(kProjectorDisplaySwitches);
}
bool IsCardSwitch(Int32 id) {
  return std::find(std::begin(kProjectorCardSwitches), std::end(kProjectorCardSwitches), id) !=
         std::end(kProjectorCardSwitches);
}

// Takes the matrix by value, so the caller's keeps its position.
Matrix WithoutOffset(Matrix m) {
  m.off = Vector{};
  return m;
}

// The configuration dialog for the object (none: the dialog picks its own target).
void OpenQuickConfig(BaseObject* op) {
  ProjectorQuickConfigOpener()(op);
}

BaseMaterial* LinkedSlideMaterial(BaseObject* op) {
  BaseDocument* doc = op->GetDocument();
  // The link needs a document to be resolved, and the cast gives null when it leads to something
  // other than a material. The object must have a container.
  return doc ? dynamic_cast<BaseMaterial*>(op->GetDataInstance()->GetLink(kProjSlideMaterial, doc)) : nullptr;
}

// The display buttons change the object and the test card of its slide: one undo step for both.
class DisplayUndo {
 public:
  // Records the object and the linked material as they are now, so it has to be constructed before
  // the first write. An object outside a document is changed without undo.
  explicit DisplayUndo(BaseObject* op) : doc_(op->GetDocument()) {
    if (!doc_) return;
    doc_->StartUndo();
    doc_->AddUndo(kUndoChange, op);
    if (BaseMaterial* material = LinkedSlideMaterial(op)) doc_->AddUndo(kUndoChange, material);
  }
  ~DisplayUndo() {
    if (doc_) doc_->EndUndo();
  }
  // A copy would end the same undo step a second time.
  DisplayUndo(const DisplayUndo&) = delete;
  DisplayUndo& operator=(const DisplayUndo&) = delete;

 private:
  BaseDocument* doc_;
};

void ToggleAllDisplays(BaseObject* op, BaseContainer* bc) {
  DisplayUndo undo(op);
  int on = 0;
  CountDrawnOverlays(*op, &on, nullptr);
  // One overlay still on is enough to switch everything off; only when none is on does the button
  // switch everything on. With a count of 3 the value is false, with 0 it is true.
  const bool value = on == 0;
  for (Int32 id : kProjectorDisplaySwitches) bc->SetBool(id, value);
  for (Int32 id : kProjectorCardSwitches) op->SetParameter(DescID(id), GeData(Int32(value ? 1 : 0)));
  op->SetDirty(kDirtyData | kDirtyDescription);
  EventAdd();
}

void ResetDisplay(ProjectorGenerator* gen, BaseObject* op, BaseContainer* bc) {
  DisplayUndo undo(op);
  const std::pair<Int32, bool> switches[] = {
      {kProjDrawCone, true},      {kProjDrawScreen, false},     {kProjDrawHud, true},
      {kProjDrawLensWindow, true}, {kProjDrawHandles, true},     {kProjDrawGizmo, true},
      {kProjDrawHudToolbar, true}, {kProjDrawUnselected, false}, {kProjSlide, true}};
  for (const auto& [id, on] : switches) bc->SetBool(id, on);
  bc->SetFilename(kProjSlideFile, Filename());
  bc->SetVector(kProjColour, Vector{kGrey, kGrey, kGrey});
  bc->SetInt32(kIconColourMode, 0);
  // The slide file and colour written above feed the materials, so they no longer count as done.
  gen->BuildMemory().materials_done = false;
  const BaseContainer defaults = GetTestCardDefaults();
  // The defaults are keyed without the card offset, so it is subtracted for the lookup while the
  // object is written under the full id. A setting that has no default keeps its value.
  for (Int32 id : kCardResetList)
    if (const GeData* value = defaults.GetData(id - kProjCardOffset)) op->SetParameter(DescID(id), *value);
  op->SetDirty(kDirtyData | kDirtyDescription);
  EventAdd();
}

// True means the button was handled here and the caller skips the default handling; an unknown id
// returns false and goes on to it.
bool HandleButton(ProjectorGenerator* gen, BaseObject* op, BaseContainer* bc, Int32 id) {
  switch (id) {
    case kProjOverlayToggle:
      ToggleAllDisplays(op, bc);
      return true;
    case kProjOverlayCommand:
      ResetDisplay(gen, op, bc);
      return true;
    case kProjConfigure:
      OpenQuickConfig(op);
      return true;
    case kProjSavePreset:
      SaveProjectorPreset(gen, op);
      return true;
    case kProjLoadPreset:
      LoadProjectorPreset(gen, op);
      return true;
    default:
      return false;
  }
}

// Brings the projector back in line after its container was changed from outside the normal edit
// path. The container in before holds the earlier values and may be null; the current values then
// stand in for them, so neither a model change nor a frame change is detected.
void Resync(ProjectorGenerator* gen, BaseObject* op, BaseContainer* bc, const BaseContainer* before) {
  const Int32 previous_model = before ? before->GetInt32(kProjModel) : bc->GetInt32(kProjModel);
  gen->InvalidateState();
  std::shared_ptr<const ProjectorState> state = gen->ResolveState(bc);
  const bool database = !IsCustom(*bc);
  // The new model brings its own lens and throw ratio, which makes the state resolved above
  // outdated. Passing false keeps the frame, accessory and quad-pixel choices that came with the
  // new container.
  if (database && bc->GetInt32(kProjModel) != previous_model && ResolveLensForModel(bc, false)) {
    gen->InvalidateState();
    state = gen->ResolveState(bc);
  }
  const Int32 previous_frame = before ? before->GetInt32(kProjFrameChoice) : GetProjectorFrameChoice(bc);
  const Int32 frame = GetProjectorFrameChoice(bc);
  // Fitted only on the switch to the custom frame, choice 1; doing it at each resync would
  // overwrite frame sizes the user has typed since.
  if (database && frame == 1 && frame != previous_frame) FitCustomFrameToBody(bc, state.get());
  RefreshOpticsAfterEdit(gen, op,
                         {.source = OpticsEdit::StateSource::kGiven, .given = state.get(), .recentre_rig = true});
  ApplyProjectorAutoName(op, false);
  PushCardSettings(gen, op, nullptr);
  op->SetDirty(kDirtyData | kDirtyCache | kDirtyDescription);
  op->Message(kMsgUpdate);
  EventAdd();
}

// Without a target, one is placed in front of the lens. With one, and the aim not locked, the
// projector takes over the distance to it. With the aim locked, an existing target is left alone
// and only the aim is stored.
void StoreTargetTrigger(ProjectorGenerator* gen, BaseObject* op, BaseContainer* bc) {
  if (!gen->Aim().has_target) {
    const Vector o = gen->Aim().lens_offset;
    // The lens sits at minus the offset in object space, so the target lies the nominal distance
    // ahead of it along Z. With offset (5, 0, -20) and distance 400 the lens is at (-5, 0, 20) and
    // the target at (-5, 0, 420).
    gen->Aim().target = op->GetMg() * Vector{-o.x, -o.y, ProjectorNominalThrowDistance(*bc) - o.z};
    gen->Aim().has_target = true;
  } else if (!bc->GetBool(kProjAimLock)) {
    ApplyTargetDistance(op, bc);
    ReselectProjectorLens(gen, op, true);
    // Resolved only now, because the reselection above may have changed the lens.
    const std::shared_ptr<const ProjectorState> state = gen->ResolveState(bc);
    ResyncOpticsToStoredTarget(gen, op, state.get());
  }
  StoreAimContainer(op, bc);
}

void RefreshIconColour(ProjectorGenerator* gen, BaseObject* op, BaseContainer* bc) {
  const Vector c = bc->GetVector(kProjColour, Vector{1, 1, 1});
  // The same white threshold as for the tint in material names: (1, 1, 0.9995) turns the icon
  // colour off, (1, 1, 0.5) turns it on. An unset colour reads as white.
  if (c.x >= 0.999 && c.y >= 0.999 && c.z >= 0.999) {
    bc->SetInt32(kIconColourMode, 0);
  } else {
    bc->SetInt32(kIconColourMode, 1);
    bc->SetVector(kIconColour, c);
  }
  PushCardSettings(gen, op, nullptr);
  gen->BuildMemory().materials_done = false;
  op->SetDirty(kDirtyData);
  EventAdd();
}

// An edit of one parameter as its reactions see it.
struct ParamEdit {
  ProjectorGenerator* gen;
  BaseObject* op;
  BaseContainer* bc;
  Int32 id;
  // Shared along the chain: later reactions and the refresh work from this pointer, so a reaction
  // that changes what the state depends on must replace it.
  std::shared_ptr<const ProjectorState> state;
  bool database;
  // The automatic lens choice applies: a database projector whose lens is not locked.
  bool reselect;
  // Only fetches the state. A reaction that has written new inputs calls InvalidateState first.
  void Resolve() { state = gen->ResolveState(bc); }
};

// A reaction before the refresh; true stops the edit there.
using ParamReaction = bool (*)(ParamEdit& e);

bool ReactFrameChoice(ParamEdit& e) {
  e.bc->SetBool(kProjLegacyFrame, false);
  // The fit writes the frame sizes, so it comes before the invalidation and the state resolved
  // below already contains them.
  if (e.bc->GetInt32(kProjFrameChoice) == 1) FitCustomFrameToBody(e.bc, e.state.get());
  e.gen->InvalidateState();
  e.Resolve();
  return false;
}

bool ReactAccessoryChoice(ParamEdit& e) {
  e.gen->InvalidateState();
  e.Resolve();
  return false;
}

bool EndInteraction(ParamEdit& e) {
  e.op->SetDirty(kDirtyData);
  // A width drag ends in lens mode; other modes are kept. The store follows so that it finds the
  // mode already settled.
  if (e.gen->Aim().mode == kAimModeWidth) e.gen->Aim().mode = kAimModeLens;
  StoreAimContainer(e.op, e.bc);
  return false;
}

bool ReactAimLock(ParamEdit& e) {
  // The container already holds the new switch value here, since the message arrives after the
  // parameter was set.
  ApplyAimSwitch(e.op, e.bc->GetBool(kProjAimLock));
  e.op->Message(kMsgUpdate);
  EventAdd();
  return false;
}

bool RefitFrameToBody(ParamEdit& e) {
  // The frame sizes shown to the user have changed only if the refit reports true.
  if (RefitCustomFrame(e.bc)) e.op->SetDirty(kDirtyDescription);
  return false;
}

// A casing input: the materials of a new source, the pending casing refresh of a custom
// projector, and the lens no wider than the body.
bool ReactCasingInput(ParamEdit& e) {
  if (e.id == kProjSource) e.gen->BuildMemory().materials_done = false;
  if (IsCustom(*e.bc)) {
    e.gen->BuildMemory().last_change_time = GeGetTimer();
    ScheduleCasingRefresh(e.op);
  }
  if (Contains({kProjBodyWidth, kProjBodyHeight, kProjLensDiameter}, e.id)) {
    // The lens may be as wide as the shorter side of the body front: with a body 40 wide and 15
    // high, a lens of 20 becomes 15. The floor of 0.001 keeps the diameter positive when a side is
    // zero. This also applies to database projectors.
    const double cap = std::max(std::min(e.bc->GetFloat(kProjBodyWidth), e.bc->GetFloat(kProjBodyHeight)), 0.001);
    if (e.bc->GetFloat(kProjLensDiameter) > cap) e.bc->SetFloat(kProjLensDiameter, cap);
  }
  return false;
}

// A window typed upside down is put in order, as the configuration dialog's is, so neither
// typed bound is lost.
bool OrderTypedRatioWindow(ParamEdit& e) {
  // With a maximum of 1.2, typing a minimum of 2.0 gives the window 1.2 to 2.0. The swap comes
  // before the clamp, which then gets the bounds in order.
  const double lo = e.bc->GetFloat(kProjCustomRatioMin), hi = e.bc->GetFloat(kProjCustomRatioMax);
  if (lo > hi) {
    e.bc->SetFloat(kProjCustomRatioMin, hi);
    e.bc->SetFloat(kProjCustomRatioMax, lo);
  }
  ClampTypedCustomThrowRange(e.bc);
  return false;
}

// Of the image sizes only the mode's input is an edit; the evaluation writes the others.
bool StopUnlessActiveImageSize(ParamEdit& e) { return e.id != ActiveImageSizeId(*e.bc); }

bool ReactModel(ParamEdit& e) {
  // Passing true also drops the choices made for the previous model, even when no lens relation is
  // found. The state is resolved afterwards from what remains.
  ResolveLensForModel(e.bc, true);
  e.gen->InvalidateState();
  e.Resolve();
  return false;
}

bool ReactQuadPixel(ParamEdit& e) {
  UpdatePixelSizeForQuadPixel(e.bc, e.state.get());
  ScaleCardLinesForQuadPixel(e.op, e.bc, e.state.get());
  return false;
}

bool ReactLens(ParamEdit& e) {
  e.gen->InvalidateState();
  e.Resolve();
  // The new lens is worked out against the stored target, and this needs the state resolved just
  // above.
  ResyncOpticsToStoredTarget(e.gen, e.op, e.state.get());
  return false;
}

bool ReactStoreTarget(ParamEdit& e) {
  StoreTargetTrigger(e.gen, e.op, e.bc);
  return false;
}

bool ReselectLensForEdit(ParamEdit& e) {
  // The flag was read after the edit was stored. Unlocking the lens therefore starts a reselection
  // at once, while locking it does nothing here.
  if (e.reselect) {
    ReselectProjectorLens(e.gen, e.op, true);
    e.Resolve();
  }
  return false;
}

// The reactions before the refresh, in this order; an id runs every row that lists it.
struct ParamReactionRow {
  std::initializer_list<Int32> ids;
  ParamReaction react;
};

// The row order matters where an id appears more than once. A body size refits the frame before
// the casing reacts, and an image width that is not the active input stops before it can reselect
// a lens.
const ParamReactionRow kParamReactions[] = {
    {{kProjFrameChoice}, ReactFrameChoice},
    {{kProjAccessoryChoice}, ReactAccessoryChoice},
    {{kProjEndInteraction, kProjEndInteraction2}, EndInteraction},
    {{kProjAimLock}, ReactAimLock},
    {{kProjBodyWidth, kProjBodyHeight, kProjBodyDepth}, RefitFrameToBody},
    {{kProjBodyWidth, kProjBodyHeight, kProjBodyDepth, kProjLensDiameter, kProjLensMountX, kProjLensMountY,
      kProjColour, kProjSource},
     ReactCasingInput},
    {{kProjCustomRatioMin, kProjCustomRatioMax}, OrderTypedRatioWindow},
    {{kProjImageWidth, kProjDistance, kProjPixelSize, kProjIlluminance}, StopUnlessActiveImageSize},
    {{kProjModel}, ReactModel},
    {{kProjQuadPixel}, ReactQuadPixel},
    {{kProjLens}, ReactLens},
    {{kProjStoreTarget}, ReactStoreTarget},
    {{kProjThrowRatio, kProjLensLock, kProjImageWidth}, ReselectLensForEdit},
};

// A drag that moved the placement ends in an edit of the distance, whose lens follows; a stack
// request is checked against what the frame holds.
void ReactPlacementOrStack(ParamEdit& e) {
  const bool moved = e.gen->Drag().placement_moved;
  // Cleared on each edit that gets this far, whatever its id, so a finished drag cannot affect a
  // later, unrelated distance edit.
  e.gen->Drag().placement_moved = false;
  if (moved && e.id == kProjDistance) {
    ReselectLensForEdit(e);
  } else if (Contains({kProjStackRows, kProjStacking, kProjStackColumns}, e.id)) {
    CheckStackRequest(e.gen, e.op, e.id, e.state.get());
  }
}

// A pixel size or illuminance whose ratio another lens covers takes that lens, which then
// needs its own calculation; else the ratio stays.
void ReselectLensForImageRequest(ParamEdit& e) {
  double ratio = 0;
  if (!ThrowRatioToReselectLens(e.op, e.state.get(), &ratio)) return;
  const double old_ratio = e.bc->GetFloat(kProjThrowRatio);
  // The wanted ratio stays in the container while the lens is chosen and is put back if the choice
  // fails, so a failed attempt leaves no trace in the ratio.
  e.bc->SetFloat(kProjThrowRatio, ratio);
  if (ReselectProjectorLens(e.gen, e.op, true)) {
    e.state = RefreshOpticsAfterEdit(e.gen, e.op, {.refresh_optics = false});
  } else {
    e.bc->SetFloat(kProjThrowRatio, old_ratio);
  }
}

// After the refresh: the notice of a narrowed gap, the lens of an image request, the cover
// count of the ratio inputs.
void ReactAfterRefresh(ParamEdit& e, double gap_before) {
  if (e.id == kProjStackGap) {
    const double gap = e.bc->GetFloat(kProjStackGap);
    // Compares the gap after the refresh with the one requested: a request of 10 that the refresh
    // reduces to 6 shows the notice with 6. The tolerance keeps rounding from raising it.
    if (gap < gap_before - 1e-6) ShowStackGapNotice(gap);
    return;
  }
  if (e.id == kProjPixelSize || e.id == kProjIlluminance) ReselectLensForImageRequest(e);
  if (Contains({kProjImageWidth, kProjThrowRatio, kProjUseFormulas, kProjLensLock, kProjLens}, e.id))
    LockedLensCoverCount(e.op, e.state.get());
}

// The name, the test card, the description and the materials that follow the edit.
void PushEditResults(ParamEdit& e, Int32 lens_before) {
  ProjectorGenerator* gen = e.gen;
  BaseObject* op = e.op;
  BaseContainer* bc = e.bc;
  const Int32 id = e.id;
  // The lens can change without being the edited parameter, for instance when a new throw ratio
  // makes the automatic choice pick another one. The name and the test card must follow then too.
  const bool lens_changed = bc->GetInt32(kProjLens) != lens_before;
  if (id == kProjModel || id == kProjLens || lens_changed) ApplyProjectorAutoName(op, false);
  if (Contains({kProjModel, kProjLens, kProjSource, kProjCustomMatrixW, kProjCustomMatrixH, kProjQuadPixel}, id) ||
      lens_changed)
    PushCardSettings(gen, op, nullptr);
  if (id == kProjSlideFile) {
    PushCardSettings(gen, op, nullptr);
    EventAdd();
  } else if (id == kProjUseFormulas && e.database) {
    op->SetDirty(kDirtyData | kDirtyDescription);
    EventAdd();
  }
  // These switches alter which entries the description shows or how, so only the description is
  // marked here.
  if (IsDisplaySwitch(id) || IsCardSwitch(id)) {
    op->SetDirty(kDirtyDescription);
    EventAdd();
  }
  if (id == kProjBrightness) {
    RefreshProjectorLinkedMaterial(op);
    EventAdd();
  } else if (id == kProjColour) {
    RefreshIconColour(gen, op, bc);
  }
}

// The reaction to a parameter the user set (the default handling follows in the caller): the
// rows of kParamReactions that list it, the placement and stack checks, one refresh, then what
// follows from its results.
void ParameterChanged(ProjectorGenerator* gen, BaseObject* op, BaseContainer* bc, Int32 id) {
  // An edit of the calculation block counts as an edit of the image size in force, so it passes
  // StopUnlessActiveImageSize and gets the same reactions.
  if (id == kProjCalcBlock) id = ActiveImageSizeId(*bc);
  if (id == kProjTrScale) id = kProjThrowRatio;
  // Taken after the user's value was stored, so a direct edit of the lens does not show up as a
  // difference. That is why PushEditResults also tests for the lens id.
  const Int32 lens_before = bc->GetInt32(kProjLens);
  const bool database = !IsCustom(*bc);
  ParamEdit e{gen, op, bc, id, gen->ResolveState(bc), database, database && !bc->GetBool(kProjLensLock)};
  // A reaction that returns true ends the whole edit: no refresh, no notices and no pushed
  // results.
  for (const ParamReactionRow& row : kParamReactions)
    if (Contains(row.ids, id) && row.react(e)) return;
  ReactPlacementOrStack(e);
  // Read before the refresh, which may narrow the gap; ReactAfterRefresh needs the requested value
  // for its comparison.
  const double gap_before = bc->GetFloat(kProjStackGap);
  RefreshOpticsAfterEdit(gen, op,
                         {.source = OpticsEdit::StateSource::kGiven, .given = e.state.get(), .recentre_rig = true});
  ReactAfterRefresh(e, gap_before);
  PushEditResults(e, lens_before);
}

}  // namespace

// Looks up the lens and throw ratio that belong to the model and returns true only if it has
// written both. A custom projector, a null database or a model without a relation returns false
// and leaves both untouched, but clear_choices takes effect in those cases as well. The caller has
// to invalidate the resolved state.
bool ResolveLensForModel(BaseContainer* bc, const common_drave::ProjectorDatabase* db, bool clear_choices) {
  if (!bc) return false;
  common_drave::LensThrowRatioPick pick;
  const bool asked = !IsCustom(*bc) && db;
  if (asked) pick = common_drave::ResolveLensThrowRatio(*db, bc->GetInt32(kProjModel), bc->GetInt32(kProjLens), 0);
  if (clear_choices) {
    // Choices up to 1000, such as the custom frame 1, survive a change of model; those above it go
    // back to 0.
    if (bc->GetInt32(kProjFrameChoice) > 1000) bc->SetInt32(kProjFrameChoice, 0);
    bc->SetInt32(kProjAccessoryChoice, 0);
    bc->SetBool(kProjQuadPixel, false);
  }
  if (!asked || !pick.RelationFound) return false;
  // The floor keeps the throw ratio above zero even if the database yields zero or less.
  bc->SetFloat(kProjThrowRatio, std::max(pick.ThrowRatio, 0.01));
  bc->SetInt32(kProjLens, pick.IdLens);
  return true;
}

bool ResolveLensForModel(BaseContainer* bc, bool clear_choices) {
  if (!bc) return false;
  // Holding the shared pointer here keeps the database alive while the overload works with the raw
  // pointer. A custom projector does not ask for the database at all.
  const std::shared_ptr<const common_drave::ProjectorDatabase> db =
      IsCustom(*bc) ? nullptr : GetSharedProjectorDatabase();
  return ResolveLensForModel(bc, db.get(), clear_choices);
}

// Makes the frame 1.2 times the body on each axis: a body of 50 x 20 x 40 gets a frame of 60 x 24
// x 48. The body of a loaded state is preferred; without one the custom sizes in the container are
// used.
void FitCustomFrameToBody(BaseContainer* bc, const ProjectorState* state) {
  if (!bc) return;
  const Vector custom = CustomBodySize(*bc);
  const Vector body = state && state->loaded ? state->body_size : custom;
  const common_drave::Triple frame = common_drave::ScaleTriple({body.x, body.y, body.z}, 1.2);
  bc->SetFloat(kProjFrameWidth, frame[0]);
  bc->SetFloat(kProjFrameHeight, frame[1]);
  bc->SetFloat(kProjFrameDepth, frame[2]);
  // Stores the custom body as the reference from which RefitCustomFrame measures the next change,
  // even if the frame was fitted to the state's body.
  bc->SetVector(kProjCasingBodyAtRefit, custom);
}

// Lets a custom frame follow a change of the custom body. Returns true only if it has written new
// frame sizes, so the caller knows when the description is out of date.
bool RefitCustomFrame(BaseContainer* bc) {
  if (!bc || !IsCustom(*bc) || GetProjectorFrameChoice(bc) != 1) return false;
  const Vector now = CustomBodySize(*bc);
  const Vector before = bc->GetVector(kProjCasingBodyAtRefit);
  // The reference moves on before the checks below, so a call that changes nothing still records
  // the current body.
  bc->SetVector(kProjCasingBodyAtRefit, now);
  // A reference that is not positive on all three axes means no usable body was recorded. From (0,
  // 0, 0) to (50, 20, 40) the call only records the body; widening it to 60 next then refits the
  // frame.
  if (!(before.x > 0 && before.y > 0 && before.z > 0) || Length(now - before) < 1e-6) return false;
  common_drave::Triple frame{bc->GetFloat(kProjFrameWidth), bc->GetFloat(kProjFrameHeight),
                             bc->GetFloat(kProjFrameDepth)};
  // Works on the frame in place, starting from its present sizes, so what the user typed is the
  // basis of the result.
  common_drave::RefitCustomFrame({before.x, before.y, before.z}, {now.x, now.y, now.z}, frame, 1.0);
  bc->SetFloat(kProjFrameWidth, frame[0]);
  bc->SetFloat(kProjFrameHeight, frame[1]);
  bc->SetFloat(kProjFrameDepth, frame[2]);
  return true;
}

// Expects the quad-pixel switch to hold its new value already. A missing or unloaded state counts
// as a projector without the quad-pixel drive.
void UpdatePixelSizeForQuadPixel(BaseContainer* bc, const ProjectorState* state) {
  if (!bc) return;
  const bool supported = state && state->loaded && state->quad_pixel_drive;
  const double before = bc->GetFloat(kProjPixelSize);
  const double after = common_drave::PixelSizeAfterQuadPixelToggle(
      before, bc->GetBool(kProjQuadPixel), supported, ProjectorOpticsMode(*bc));
  if (after != before) bc->SetFloat(kProjPixelSize, after);
}

// Adjusts the four line settings of the test card to the quad-pixel switch. They are read and
// written as parameters of the object, while the container supplies only the switch, which must
// already hold its new value.
void ScaleCardLinesForQuadPixel(BaseObject* op, BaseContainer* bc, const ProjectorState* state) {
  if (!op || !bc) return;
  const auto read = [op](Int32 id) {
    GeData v;
    op->GetParameter(DescID(id), v);
    return v;
  };
  common_drave::mire::CardLineSettings style;
  style.line_width = read(kCardLineWidth).GetFloat();
  style.grid_step = read(kCardGridStep).GetInt32();
  style.arrow_height = read(kCardArrowHeight).GetInt32();
  style.arrow_border = read(kCardArrowBorder).GetFloat();
  const common_drave::mire::CardLineSettings scaled = common_drave::mire::ScaleTextStyle(
      style, bc->GetBool(kProjQuadPixel), state && state->loaded && state->quad_pixel_drive);
  op->SetParameter(DescID(kCardLineWidth), GeData(scaled.line_width));
  op->SetParameter(DescID(kCardGridStep), GeData(Int32(scaled.grid_step)));
  op->SetParameter(DescID(kCardArrowHeight), GeData(Int32(scaled.arrow_height)));
  op->SetParameter(DescID(kCardArrowBorder), GeData(scaled.arrow_border));
}

// Does nothing for a null object or one without a projector generator.
void ReleaseAimPlacement(BaseObject* op) {
  ProjectorGenerator* gen = op ? op->GetNodeData<ProjectorGenerator>() : nullptr;
  if (gen) LeaveFollowMode(gen, op);
}

// Switches between two ways of aiming while keeping the beam where it points. On turns the object
// itself to face along the beam; off leaves the object as it is and places a target on the beam.
// Follow mode is left first in both cases, so the matrices read below are those of the released
// object.
void ApplyAimSwitch(BaseObject* op, bool on) {
  ProjectorGenerator* gen = op ? op->GetNodeData<ProjectorGenerator>() : nullptr;
  BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!gen || !bc) return;
  ReleaseAimPlacement(op);
  gen->Aim().mode = kAimModeLens;
  const Matrix rotation = WithoutOffset(op->GetMg());
  const Matrix beam = rotation * gen->BuildMemory().aim_frame;
  if (on) {
    // The object looks along its +Z: it takes the stored frame turned to face the same way,
    // so the picture stays where it is.
    gen->SetProjectorRotation(op, Inverse(WithoutOffset(op->GetUpMg())) * FacingFrame(beam));
  } else {
    Vector direction = TransformDirection(rotation, gen->BuildMemory().aim_frame.off - gen->BuildMemory().aim_frame.v3);
    // The test uses the squared length, so vectors shorter than 1e-6 fall back to global +Z;
    // normalising them would divide by nearly zero.
    direction = Dot(direction, direction) < 1e-12 ? Vector{0, 0, 1} : NormalizeVector(direction);
    // Starts at the lens, which lies at minus the offset in object space, and goes the nominal
    // throw distance along the unit direction.
    gen->Aim().target = op->GetMg() * -gen->Aim().lens_offset + direction * ProjectorNominalThrowDistance(*bc);
    gen->Aim().has_target = true;
    // Starts empty so that no up direction from earlier aiming carries over; it is stored only if
    // the resolver marks it valid.
    common_drave::AimUpState held;
    common_drave::ResolveAimUp(ToDraveDir(direction), held);
    if (held.valid) WriteHeldUpState(bc, held);
    // Keeps the picture's roll about the beam, which a target point alone cannot express.
    bc->SetFloat(kProjRotation, common_drave::BankAngleFromFrame(BeamFrameFromHostMatrix(beam), {0, 0, 1}));
  }
  op->SetDirty(kDirtyData);
  StoreAimContainer(op, bc);
}

// Covers the given object, its following siblings and everything below them. Null is accepted and
// ends the recursion.
void MarkProjectorsDirty(BaseObject* first) {
  for (BaseObject* op = first; op; op = op->GetNext()) {
    MarkProjectorsDirty(op->GetDown());
    if (op->GetType() == kProjectorGeneratorId) op->SetDirty(kDirtyData | kDirtyDescription);
  }
}

// Runs for each message to the node. The camera query, a recognised button and the resync return
// true without the default handling; the other cases do their work first and then pass the message
// on. Without a generator, or for a node that is not an object, only the default handling is left.
bool HandleProjectorMessage(ProjectorGenerator* gen, GeListNode* node, Int32 type, void* data) {
  auto* op = dynamic_cast<BaseObject*>(static_cast<BaseList2D*>(node));
  // The qualified name calls the base class directly, so an override in the generator is not
  // entered again.
  const auto default_handling = [&] { return gen ? gen->ObjectData::Message(node, type, data) : true; };
  BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!gen || !op) return default_handling();
  switch (type) {
    case kMsgProjectorCamera:
      // The answer goes back through the query itself. The search uses the object's cache, so it
      // depends on what was last built there.
      if (auto* query = static_cast<ProjectorCameraQuery*>(data)) query->camera = FindProjectorCamera(op->GetCache());
      return true;
    case kMsgDocumentInsert: {
      AddProjectorProtectionTag(op);
      PushCardSettings(gen, op, static_cast<BaseDocument*>(data));
      // The dialog is opened later, from the main thread. The job captures no object, so it stays
      // valid even if this projector has been deleted by then.
      if (bc && bc->GetInt32(kProjSource) == 1) EnqueueMainThreadJob([] { OpenQuickConfig(nullptr); });
      return default_handling();
    }
    case kMsgDocumentEvent: {
      const auto* record = static_cast<const DocumentEventRecord*>(data);
      if (record && (record->type == kDocumentEventLoaded || record->type == kDocumentEventReady)) {
        AddProjectorProtectionTag(op);
        MigrateLegacyShiftParams(bc);
        // Only the ready event pushes the card settings, and only when it names no object or this
        // one, so another object's event does not mark this projector as changed.
        if (record->type == kDocumentEventReady && (!record->object || record->object == op)) {
          PushCardSettings(gen, op, record->document);
          op->SetDirty(kDirtyData);
        }
      }
      return default_handling();
    }
    case kMsgHandleDragStart:
      // Records the starting width before the drag alters it.
      if (bc) NoteWidthDragStart(&gen->Drag(), *bc);
      gen->Drag().redraw_requested = false;
      gen->Drag().shift_held = (GetInputState().qualifiers & kQualifierShift) != 0;
      return default_handling();
    case kMsgHandleDragEnd: {
      gen->Drag().shift_held = false;
      if (gen->Drag().redraw_requested) {
        // Cleared before the redraw, so one request leads to a single redraw at the end of the
        // drag.
        gen->Drag().redraw_requested = false;
        PrefsDragRedraw();
      }
      // The mode to rest in after a drag: the target if the projector follows one, otherwise the
      // lens.
      const Int32 idle = gen->Aim().has_follow ? kAimModeTarget : kAimModeLens;
      // The range test relies on the gauge modes having consecutive values from kAimModeGauge to
      // kAimModeGaugeResize; a mode inserted between them is reset here as well.
      if (gen->Aim().mode >= kAimModeGauge && gen->Aim().mode <= kAimModeGaugeResize) gen->Aim().mode = idle;
      if (bc) {
        if (gen->Aim().mode == kAimModeWidth || gen->Aim().mode == kAimModeBanking) gen->Aim().mode = idle;
        op->SetDirty(kDirtyData);
        // Stored after the mode has been reset, so a finished drag's mode is not what gets saved.
        StoreAimContainer(op, bc);
      }
      return default_handling();
    }
    case kMsgDescriptionCommand: {
      const auto* command = static_cast<const DescriptionCommand*>(data);
      if (bc && command && HandleButton(gen, op, bc, command->id.GetFirstId())) return true;
      return default_handling();
    }
    case kMsgProjectorResync:
      if (!bc) return default_handling();
      // The message data is the container from before the change, or null if the sender has none.
      Resync(gen, op, bc, static_cast<const BaseContainer*>(data));
      return true;
    case kMsgDescriptionPostSetParameter: {
      const auto* record = static_cast<const DescriptionPostSetValue*>(data);
      // An edit that arrives without a parameter id is passed on as id 0 instead of being dropped.
      if (bc) ParameterChanged(gen, op, bc, record && record->descid ? record->descid->GetFirstId() : 0);
      return default_handling();
    }
    default:
      return default_handling();
  }
}

}  // namespace talvo
