#include "projector/projector_generator.h"

#include <cfenv>
#include <clocale>
#include <cmath>
#include <string>

#include "cinema/hyperfile.h"
#include "cinema/memory.h"
#include "cinema/plugins.h"
#include "cinema/threads.h"
#include "core/command_icons.h"
#include "core/plugin_ids.h"
#include "database/shared_database.h"
#include "optics/axis_hold.h"
#include "optics/lens/throw_rules.h"
#include "projector/drave_axes.h"
#include "projector/projector_aim.h"
#include "projector/projector_description.h"
#include "projector/projector_execution.h"
#include "projector/projector_hierarchy.h"
#include "projector/materials/projector_materials.h"
#include "projector/projector_messages.h"
#include "projector/projector_optics.h"
#include "projector/materials/projector_pbr_materials.h"
#include "projector/materials/projector_redshift_light.h"
#include "projector/projector_services.h"
#include "projector/projector_state.h"
#include "projector/projector_texts.h"
#include "projector/viewport/projector_drawing.h"
#include "projector/viewport/projector_handles.h"

namespace talvo {

using namespace cinema;

void WriteCustomFieldsToParams(BaseContainer* bc, const common_drave::CustomProjectorFields& f, bool rounding) {
  if (!bc) return;
  const auto cm = [rounding](double metres) {
    const double v = metres * 100.0;
    return rounding ? std::round(v * 1e6) / 1e6 : v;
  };
  bc->SetInt32(kProjCustomMatrixW, f.matrix_width);
  bc->SetInt32(kProjCustomMatrixH, f.matrix_height);
  bc->SetFloat(kProjCustomLumens, f.lumens);
  bc->SetFloat(kProjCustomRatioMin, f.throw_ratio_min);
  bc->SetFloat(kProjCustomRatioMax, f.throw_ratio_max);
  bc->SetFloat(kProjBodyWidth, cm(f.body_width));
  bc->SetFloat(kProjBodyHeight, cm(f.body_height));
  bc->SetFloat(kProjBodyDepth, cm(f.body_depth));
  bc->SetInt32(kProjLensType, f.lens_type == 1 || f.lens_type == 2 ? f.lens_type : 0);
  bc->SetFloat(kProjLensDiameter, cm(f.lens_diameter));
  bc->SetFloat(kProjLensL1, cm(f.lens_l1));
  bc->SetFloat(kProjLensMountX, cm(f.lens_mount_x));
  bc->SetFloat(kProjLensMountY, cm(f.lens_mount_y));
  bc->SetFloat(kProjShiftUp, f.shift_up);
  bc->SetFloat(kProjShiftDown, f.shift_down);
  bc->SetFloat(kProjShiftLeft, f.shift_left);
  bc->SetFloat(kProjShiftRight, f.shift_right);
  bc->SetFloat(kProjOpticalCentreX, f.optical_centre_x);
  bc->SetFloat(kProjOpticalCentreY, f.optical_centre_y);
  bc->SetFloat(kProjLensL2, cm(f.lens_l2));
  bc->SetFloat(kProjLensL3, cm(f.lens_l3));
  bc->SetFloat(kProjLensRotation, f.lens_rotation_deg);
  bc->SetFloat(kProjFrameWidth, cm(f.frame_width));
  bc->SetFloat(kProjFrameHeight, cm(f.frame_height));
  bc->SetFloat(kProjFrameDepth, cm(f.frame_depth));
  bc->SetFloat(kProjFrameTube, cm(f.frame_tube_diameter));
}

namespace {

// The projector's defaults, the same for every projector; a parameter set more than once
// keeps its last value.
const BaseContainer& ProjectorDefaults() {
  static const BaseContainer defaults = [] {
    BaseContainer c;
    BaseContainer* bc = &c;
    bc->SetInt32(kProjSource, 1);
    bc->SetInt32(kProjStoreTarget, 1);
    bc->SetInt32(kProjOpticsMode, common_drave::OpticsModeParameter(common_drave::OpticsMode::L));
    bc->SetBool(kProjStacking, false);
    bc->SetInt32(kProjFrameChoice, 0);
    bc->SetInt32(kProjAccessoryChoice, 0);
    bc->SetInt32(kProjStackRows, 2);
    bc->SetInt32(kProjStackColumns, 1);
    bc->SetFloat(kProjStackPitch, 0.0);
    bc->SetFloat(kProjStackGap, 0.0);
    bc->SetBool(kProjStackCones, true);
    bc->SetBool(kProjStackLights, true);
    const common_drave::CustomProjectorFields fields = common_drave::InitCustomProjectorFields();
    talvo::WriteCustomFieldsToParams(bc, fields, true);
    bc->SetInt32(kProjOpticsMode, common_drave::OpticsModeParameter(common_drave::OpticsMode::L));
    bc->SetFloat(kProjThrowRatio, fields.throw_ratio_min);
    bc->SetFloat(kProjImageWidth, 500.0);
    bc->SetFloat(kProjRequestedWidth, 500.0);
    bc->SetFloat(kProjDistance, 500.0);
    bc->SetFloat(kProjPixelSize, 0.0);
    bc->SetFloat(kProjIlluminance, 0.0);
    bc->SetFloat(kProjShiftH, 0.0);
    bc->SetFloat(kProjShiftV, 0.0);
    bc->SetBool(kProjLensLock, false);
    bc->SetBool(kProjUseFormulas, true);
    bc->SetBool(kProjQuadPixel, false);
    bc->SetString(kProjLensCover, "0");
    for (Int32 id : {kProjDrawCone, kProjDrawHandles, kProjDrawHud, kProjDrawHudToolbar, kProjDrawLensWindow})
      bc->SetBool(id, true);
    bc->SetBool(kProjDrawScreen, false);
    bc->SetBool(kProjDrawUnselected, false);
    bc->SetBool(kProjDrawGizmo, true);
    bc->SetVector(kProjColour, Vector{90.0 / 255.0, 90.0 / 255.0, 90.0 / 255.0});
    bc->SetBool(kProjSlide, true);
    bc->SetFilename(kProjSlideFile, Filename());
    bc->SetFloat(kProjBrightness, 1.0);
    bc->SetFloat(kProjRotation, 0.0);
    bc->SetBool(kProjAimLock, false);
    bc->SetBool(kProjLegacyFrame, false);
    for (Int32 id : {kProjResolutionText, kProjLumensText, kProjWindowText, kProjLensWindowText, kProjWidthText,
                     kProjDistanceText, kProjPixelSizeText, kProjIlluminanceText})
      bc->SetString(id, "-");
    return c;
  }();
  return defaults;
}

}  // namespace

bool RegisterProjectorGenerator() {
  return RegisterObjectPlugin(kProjectorGeneratorId, "Custom Projector", kObjectGenerator | kObjectCallAddExecution,
                              ProjectorGenerator::Alloc, "projector", GetCommandIcon(kIconGenerator).get(), 1);
}

}  // namespace talvo

namespace cinema {

using namespace talvo;

NodeData* ProjectorGenerator::Alloc(GeListNode*) { return NewObjClear<ProjectorGenerator>(); }

ProjectorGenerator::~ProjectorGenerator() {
  if (memory_.casing_timer) CancelTimer(memory_.casing_timer);
}

namespace {

void WriteInitialParameters(BaseObject* op, BaseContainer* bc) {
  // Merged in order, so that into an empty container each default is appended rather than
  // inserted among the others.
  bc->MergeContainer(ProjectorDefaults());
  UpdateInfoSheetParam(op);
  FillStackTexts(op);
  if (!bc->Contains(kProjShowSpec)) bc->SetBool(kProjShowSpec, true);
  for (Int32 id : {kProjShowL2, kProjShowL3, kProjShowRotation, kProjShowCentreX, kProjShowCentreY})
    if (!bc->Contains(id)) bc->SetBool(id, false);
  if (!bc->Contains(kProjVisibilityMask)) bc->SetInt32(kProjVisibilityMask, 7);
}

// What the steps above write into a new projector's empty container, but the Info Sheet
// value (a registered type, which a test's host may not have): only its place is kept. The defaults are a custom
// projector's, whose texts read no database and no preference, only the container and the
// decimal point and rounding mode their numbers are written with: kept per thread for those.
struct KeptInitialParameters {
  bool made = false;
  std::string point;
  int rounding = 0;
  BaseContainer bc;
};

}  // namespace

bool ProjectorGenerator::Init(GeListNode* node, bool) {
  auto* op = static_cast<BaseList2D*>(node);
  auto* op_object = dynamic_cast<BaseObject*>(op);
  BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc) return false;
  if (!op_object || !bc->IsEmpty() || ProjectorDefaults().GetInt32(kProjSource) == 0) {
    WriteInitialParameters(op_object, bc);
  } else {
    thread_local KeptInitialParameters kept;
    const char* point = std::localeconv()->decimal_point;
    const int rounding = std::fegetround();
    if (kept.made && kept.point == point && kept.rounding == rounding) {
      bc->MergeContainer(kept.bc);
      WriteInfoSheetValue(bc);
    } else {
      WriteInitialParameters(op_object, bc);
      kept.made = false;
      kept.bc = *bc;
      kept.bc.SetData(kProjInfoSheet, GeData());  // its place only: written for each
      kept.point = point;
      kept.rounding = rounding;
      kept.made = true;
    }
  }
  op->SetDirty(kDirtyDescription);
  return true;
}

bool ProjectorGenerator::Write(const GeListNode*, HyperFile* file) const {
  if (!file) return true;
  file->WriteInt32(aim_.mode);
  file->WriteVector(aim_.target);
  file->WriteBool(aim_.has_target);
  file->WriteVector(aim_.follow);
  file->WriteBool(aim_.has_follow);
  file->WriteVector(aim_.lens_offset);
  return true;
}

bool ProjectorGenerator::Read(GeListNode*, HyperFile* file, Int32 level) {
  if (!file || level <= 0) return true;
  file->ReadInt32(&aim_.mode);
  file->ReadVector(&aim_.target);
  file->ReadBool(&aim_.has_target);
  file->ReadVector(&aim_.follow);
  file->ReadBool(&aim_.has_follow);
  file->ReadVector(&aim_.lens_offset);
  memory_.first_build_done = true;
  memory_.has_restored_origin = false;
  return true;
}

bool ProjectorGenerator::CopyTo(NodeData* dest, const GeListNode*, GeListNode*, Int32, AliasTrans*) const {
  auto* d = dynamic_cast<ProjectorGenerator*>(dest);
  if (!d) return false;
  d->Aim() = aim_;
  d->BuildMemory().axis_hold_point = memory_.axis_hold_point;
  d->BuildMemory().axis_hold_direction = memory_.axis_hold_direction;
  d->BuildMemory().has_axis_hold = memory_.has_axis_hold;
  d->BuildMemory().held_point = memory_.held_point;
  d->BuildMemory().has_held_point = memory_.has_held_point;
  d->BuildMemory().pending_lens_id = memory_.pending_lens_id;
  d->BuildMemory().skip_next_move = memory_.skip_next_move;
  d->BuildMemory().first_build_done = memory_.first_build_done;
  d->BuildMemory().has_restored_origin = memory_.has_restored_origin;
  d->BuildMemory().restored_origin = memory_.restored_origin;
  d->BuildMemory().has_last_position = false;
  d->BuildMemory().has_aim_orientation = false;
  return true;
}

bool ProjectorGenerator::AddToExecution(BaseObject* op, PriorityList* list) {
  if (!op || !list) return false;
  list->Add(op, 1000, 0);
  list->Add(op, 4999, 0);
  list->Add(op, 5001, 0);
  return true;
}

void ProjectorGenerator::RememberBuildMatrix(const Matrix& mg) { memory_.RememberBuildMatrix(mg); }

bool ProjectorGenerator::Message(GeListNode* node, Int32 type, void* data) {
  return HandleProjectorMessage(this, node, type, data);
}

ExecutionResult ProjectorGenerator::Execute(BaseObject* op, BaseDocument* doc, Int32 priority, Int32) {
  const DatabaseLookupScope lookups;
  ExecuteProjector(this, op, doc, priority);
  return ExecutionResult::Ok;
}

Int32 ProjectorGenerator::DetectHandle(BaseObject* op, BaseDraw* bd, Int32 x, Int32 y, Int32 qualifier) {
  return DetectProjectorHandle(*this, op, bd, x, y, qualifier);
}

bool ProjectorGenerator::MoveHandle(BaseObject* op, BaseObject* original, const Vector& mouse_pos, Int32 hit_id,
                                    Int32 qualifier, BaseDraw* bd) {
  return MoveProjectorHandle(*this, op, original, mouse_pos, hit_id, qualifier, bd);
}

Int32 ProjectorGenerator::GetHandleCount(const BaseObject* op) const { return op ? kProjectorHandleCount : 0; }

void ProjectorGenerator::GetHandle(BaseObject* op, Int32 i, HandleInfo& info) {
  GetProjectorHandle(*this, op, i, info);
}

void ProjectorGenerator::SetHandle(BaseObject* op, Int32 i, Vector p, const HandleInfo& info) {
  SetProjectorHandle(*this, op, i, p, info);
}

bool ProjectorGenerator::ClickHandle(BaseObject* op, BaseContainer* bc, Int32 id) {
  return ClickProjectorHandle(*this, op, bc, id);
}

bool ProjectorGenerator::GetDDescription(const GeListNode* node, Description* description, Int32& flags) const {
  return DescribeProjector(*this, node, description, flags);
}

bool ProjectorGenerator::GetDEnabling(const GeListNode* node, const DescID& id, const GeData& value, Int32 flags,
                                      const BaseContainer* item_description) const {
  return ProjectorEntryEnabled(*this, node, id, value, flags, item_description);
}

bool ProjectorGenerator::GetDParameter(const GeListNode* node, const DescID& id, GeData& value, Int32& flags) const {
  return GetProjectorParameter(*this, node, id, value, flags);
}

bool ProjectorGenerator::SetDParameter(GeListNode* node, const DescID& id, const GeData& value, Int32& flags) {
  return SetProjectorParameter(*this, node, id, value, flags);
}

bool ProjectorGenerator::GetProjectorLightInfo(const BaseObject* op, ProjectorLightInfo* info) const {
  return ProjectorLightInfoOf(*this, op, info);
}

std::shared_ptr<const ProjectorState> ProjectorGenerator::ResolveState(const BaseContainer* bc) {
  return cache_.Resolve(bc);
}

std::shared_ptr<const ProjectorState> ProjectorGenerator::CurrentState() const { return cache_.Current(); }

LensShiftZone ProjectorGenerator::CurrentShiftZone() const { return cache_.ShiftZone(); }

void ProjectorGenerator::InvalidateState() { cache_.Invalidate(); }

void ProjectorGenerator::ForceStateRefresh() { cache_.ForceRefresh(); }

void ProjectorGenerator::RefreshShiftZoneFromState() { cache_.RefreshShiftZoneFromState(); }

void ProjectorGenerator::RefreshCustomShiftZone(const BaseContainer* bc) { cache_.RefreshCustomShiftZone(bc); }

void ProjectorGenerator::RefreshStackUnitPolygons(const BaseContainer* bc) { cache_.RefreshStackUnitPolygons(bc); }

std::vector<common_drave::Point2D> ProjectorGenerator::CurrentStackUnitPolygons() const {
  return cache_.StackUnitPolygons();
}

common_drave::Point2D ProjectorGenerator::ShiftFromImagePoint(double h, double v) const {
  return cache_.ShiftFromImagePoint(h, v);
}

common_drave::Point2D ProjectorGenerator::ShiftAxisFromDrag(bool horizontal, double h, double v, double value) const {
  return cache_.ShiftAxisFromDrag(horizontal, h, v, value);
}

bool ProjectorGenerator::ApplyScreenWidthAtTargetDistance(BaseContainer* bc, double requested_width,
                                                          const BaseObject* op) {
  return talvo::ApplyScreenWidthAtTargetDistance(*this, bc, requested_width, op);
}

NameBandBitmap ProjectorGenerator::GetNameBandBitmap(const String& text, Int32 width, Int32 height, Int32 inset) {
  return viewport_bitmaps_.NameBand(text.GetUtf8(), width, height, inset);
}

const BaseBitmap* ProjectorGenerator::GetPanelTileBitmap() { return viewport_bitmaps_.PanelTile(); }

void ProjectorGenerator::CheckDirty(BaseObject* op, const BaseDocument*) {
  if (!op || !memory_.last_build_valid) return;
  const Matrix mg = op->GetMg();
  const Vector d_off = mg.off - memory_.last_build_matrix.off;
  const Vector d_x = mg.v1 - memory_.last_build_matrix.v1;
  const Vector d_z = mg.v3 - memory_.last_build_matrix.v3;
  if (Dot(d_off, d_off) > 1e-8 || Dot(d_x, d_x) > 1e-10 || Dot(d_z, d_z) > 1e-10) op->SetDirty(kDirtyData);
}

namespace {

bool MatricesDiffer(const Matrix& a, const Matrix& b) {
  const auto sq = [](Vector v) { return Dot(v, v); };
  return sq(a.off - b.off) > 1e-8 || sq(a.v1 - b.v1) > 1e-10 || sq(a.v2 - b.v2) > 1e-10 || sq(a.v3 - b.v3) > 1e-10;
}

Matrix WithoutOffset(Matrix m) {
  m.off = Vector{};
  return m;
}

// A rotation given in world space, in the frame of the object's parent.
Matrix InParentFrame(const BaseObject* op, const Matrix& world_rotation) {
  return op->GetUp() ? Inverse(op->GetUpMg()) * world_rotation : world_rotation;
}

// What the steps of one build share: the object, its parameters and the host's context, the
// render key of this evaluation, the aim lock (2014) and the banking angle (2013).
struct BuildPass {
  BaseObject* op = nullptr;
  BaseContainer* bc = nullptr;
  const HierarchyHelp* hh = nullptr;
  talvo::RenderKey key{};
  bool aim_lock = false;
  double roll = 0;
};

// The tree the hierarchy builder made, and what it says of the beam: the body's projection
// direction and the lens exit point in the root's frame (when known).
struct BuiltTree {
  BaseObject* root = nullptr;
  BaseObject* earlier = nullptr;  // the previous cache, whose projector camera the tree takes over
  Vector direction{0, 0, -1};
  Vector exit_point;
  bool exit_valid = false;
};

// The aim in the object's own frame: the lens point and the aim frame turned onto the target.
struct LocalAim {
  Vector lens_point;
  Matrix frame;
};

// Stores the render key of this evaluation; whether it differs from the last one.
bool StoreRenderKey(ProjectorGenerator& gen, const talvo::RenderKey& key) {
  const bool changed = key[0] != gen.BuildMemory().render_key[0] || key[1] != gen.BuildMemory().render_key[1];
  gen.BuildMemory().render_key[0] = key[0];
  gen.BuildMemory().render_key[1] = key[1];
  return changed;
}

// The host asks for a new cache, the data changed, the object moved since the last build or
// the render key changed.
bool NeedsRebuild(const ProjectorGenerator& gen, BaseObject* op, const HierarchyHelp* hh, bool key_changed) {
  return op->CheckCache(hh) || op->IsDirty(kDirtyData) ||
         (gen.BuildMemory().last_build_valid && MatricesDiffer(op->GetMg(), gen.BuildMemory().last_build_matrix)) ||
         key_changed;
}

// The first build of this instance takes over the saved aim state.
void RestoreSavedAimOnce(ProjectorGenerator& gen, BaseObject* op, BaseContainer* bc) {
  if (gen.BuildMemory().first_build_done) return;
  gen.BuildMemory().first_build_done = true;
  if (bc->GetInt32(kProjStoreTarget) != 1) bc->SetInt32(kProjStoreTarget, 1);
  const BaseContainer saved = bc->GetContainer(kProjAimContainer);
  const Vector origin = saved.GetVector(kAimOrigin), target = saved.GetVector(kAimTarget);
  const Vector follow = saved.GetVector(kAimFollow);
  ProjectorInteractionState& aim = gen.Aim();
  if (!(origin == Vector{})) {
    aim.mode = saved.GetInt32(kAimMode);
    gen.BuildMemory().restored_origin = origin;
    gen.BuildMemory().has_restored_origin = true;
    // The execution pass puts the object back there; without a saved origin there is
    // nothing to restore, and a move made before that pass keeps carrying the aim.
    gen.BuildMemory().restore_pending = true;
  }
  if (!(target == Vector{})) {
    aim.target = target;
    aim.has_target = true;
  }
  if (!(follow == Vector{})) {
    aim.follow = follow;
    aim.has_follow = true;
    const double d = talvo::ProjectorNominalThrowDistance(*bc);
    aim.lens_offset = Vector{0, 0, d * (aim.mode == kAimModeMidpoint ? 0.5 : 1.0)};
  }
  gen.BuildMemory().last_position = op->GetMg().off;
  gen.BuildMemory().has_last_position = true;
}

// The object's own motion carries the aim as the interaction mode says; a move the handles
// made themselves (skip next move) is only taken note of.
void CarryAimWithMotion(ProjectorGenerator& gen, const BuildPass& pass, const Vector& position) {
  if (!gen.BuildMemory().has_last_position) {
    gen.BuildMemory().last_position = position;
    gen.BuildMemory().has_last_position = true;
    return;
  }
  const Vector delta = position - gen.BuildMemory().last_position;
  if (gen.BuildMemory().skip_next_move && Dot(delta, delta) > 1e-8) {
    gen.BuildMemory().skip_next_move = false;
    return;
  }
  gen.BuildMemory().skip_next_move = false;
  gen.BuildMemory().last_position = position;
  if (!(Dot(delta, delta) > 1e-8) || pass.aim_lock) return;
  ProjectorInteractionState& aim = gen.Aim();
  if (aim.mode == kAimModeTarget && aim.has_target && aim.has_follow) {
    aim.target = aim.target + delta;
    const Vector s = aim.follow - aim.target;
    if (Dot(s, s) > 1e-6) gen.SetProjectorRotation(pass.op, InParentFrame(pass.op, AimMatrix(s, {0, 1, 0})));
    ApplyTargetDistance(pass.op, pass.bc);
    ReselectProjectorLens(&gen, pass.op);
  } else if ((aim.mode == kAimModeLens || aim.mode == kAimModeBodyCentre) && aim.has_target) {
    if (gen.BuildMemory().view_drag_shift) aim.target = aim.target + delta;
    ApplyTargetDistance(pass.op, pass.bc);
    ReselectProjectorLens(&gen, pass.op);
  } else if (aim.mode == kAimModeMidpoint && aim.has_target && aim.has_follow) {
    aim.target = aim.target + delta;
    aim.follow = aim.follow + delta;
  }
}

// The protection tag's rotation lock is released once, on the main thread only.
void ReleaseRotationLockOnce(ProjectorGenerator& gen, BaseObject* op) {
  if (gen.BuildMemory().lock_released || !GeIsMainThread()) return;
  gen.BuildMemory().lock_released = true;
  SetRotationLock(op, false);
}

// Manual rotations turn the target (and the follow point) about the object.
void TurnAimWithManualRotation(ProjectorGenerator& gen, const BuildPass& pass, const Vector& position) {
  ProjectorInteractionState& aim = gen.Aim();
  if (pass.aim_lock || !aim.has_target) {
    gen.BuildMemory().has_aim_orientation = false;
    return;
  }
  const Matrix r = WithoutOffset(pass.op->GetMg());
  if (!gen.BuildMemory().has_aim_orientation) {
    gen.BuildMemory().aim_orientation = r;
    gen.BuildMemory().has_aim_orientation = true;
  } else if (MatricesDiffer(r, gen.BuildMemory().aim_orientation)) {
    const Matrix d = r * Inverse(gen.BuildMemory().aim_orientation);
    gen.BuildMemory().aim_orientation = r;
    aim.target = position + TransformDirection(d, aim.target - position);
    if (aim.has_follow) aim.follow = position + TransformDirection(d, aim.follow - position);
  }
}

// The optics follow the parameters (not in the target mode, where the drag holds them) and the
// calculation block shows them.
void RefreshOpticsAndCalculation(ProjectorGenerator& gen, BaseObject* op, const ProjectorState* state) {
  const bool target_mode = gen.Aim().mode == kAimModeTarget;
  RefreshOpticsAfterEdit(&gen, op,
                         {.source = OpticsEdit::StateSource::kGiven, .given = state, .refresh_optics = !target_mode,
                          .drag = target_mode});
}

// Materials are made on the main thread; a build elsewhere that misses one asks for it after
// the build. Clears the missing-material note; whether this is the main thread.
bool PrepareMaterials(BaseObject* op) {
  const bool main_thread = GeIsMainThread();
  if (main_thread) MakeProjectorMaterials(op, op->GetDocument());
  TakeMaterialMissing();
  return main_thread;
}

// A fresh projector aims along its local +Z at the throw distance.
void PlaceDefaultTarget(ProjectorGenerator& gen, const BuildPass& pass) {
  ProjectorInteractionState& aim = gen.Aim();
  const double width = pass.bc->GetFloat(kProjImageWidth), ratio = pass.bc->GetFloat(kProjThrowRatio);
  if (pass.aim_lock || aim.has_target || !(width > 0.001 && ratio > 0.001)) return;
  const Vector o = aim.lens_offset;
  aim.target = pass.op->GetMg() * Vector{-o.x, -o.y, ratio * width - o.z};
  aim.has_target = true;
  UpdateTargetDistance(pass.op, pass.aim_lock);
}

// Keeps the object facing its aim point (the follow point, else the target).
void FaceAimPoint(ProjectorGenerator& gen, const BuildPass& pass) {
  const ProjectorInteractionState& aim = gen.Aim();
  if (pass.aim_lock || !aim.has_target || (aim.mode == kAimModeMidpoint && aim.has_follow)) return;
  const Vector d = (aim.has_follow ? aim.follow : aim.target) - pass.op->GetMg().off;
  const Vector z = NormalizeVector(pass.op->GetMg().v3);
  if (!(Dot(d, d) > 1e-6 && Dot(z, NormalizeVector(d)) < 0.99999)) return;
  const Vector up = aim.has_follow ? Vector{0, 1, 0} : ResolveHeldAimUp(pass.bc, d, false);
  gen.SetProjectorRotation(pass.op, InParentFrame(pass.op, AimMatrix(d, up)));
}

// The new tree; the model parts of the previous cache are taken over when it was built from
// the same state.
BuiltTree BuildTree(ProjectorGenerator& gen, BaseObject* op, const std::shared_ptr<const ProjectorState>& state) {
  BuiltTree tree;
  tree.earlier = op->GetCache();
  BaseObject* reusable = state && state == gen.BuildMemory().built_state ? tree.earlier : nullptr;
  tree.root = BuildProjectorHierarchy(op, state.get(), &tree.direction, &tree.exit_point, &tree.exit_valid, reusable);
  return tree;
}

// The projection direction as a unit vector; (0, 0, -1) when it vanishes.
void NormaliseBeamDirection(BuiltTree& tree) {
  if (Dot(tree.direction, tree.direction) < 1e-20) tree.direction = {0, 0, -1};
  tree.direction = NormalizeVector(tree.direction);
}

// The lens point (the follow point, else the negated lens offset) and the aim frame towards
// the target in the object's frame: straight ahead with the aim lock on or without a target,
// banked by 2013 unless locked.
LocalAim AimInObjectFrame(const ProjectorGenerator& gen, const BuildPass& pass, const Matrix& mg) {
  const ProjectorInteractionState& aim = gen.Aim();
  const Matrix inv = Inverse(mg);
  const Vector lens_point = aim.has_follow ? inv * aim.follow : -aim.lens_offset;
  Vector aim_dir{0, 0, 1}, up = TransformDirection(inv, {0, 1, 0});
  if (pass.aim_lock) {
    up = {0, 1, 0};
  } else if (aim.has_target) {
    const Vector t = inv * aim.target - lens_point;
    if (Length(t) > 0.001) {
      aim_dir = t * (1.0 / Length(t));
      up = TransformDirection(inv, ResolveHeldAimUp(pass.bc, TransformDirection(mg, aim_dir), true));
    }
  }
  if (Dot(up, up) < 1e-12) up = {0, 1, 0};
  return {lens_point, AimMatrixWithRoll(aim_dir, up, pass.aim_lock ? 0.0 : pass.roll)};
}

// Turns the root so that the body's beam runs along the aim frame, which is kept.
void TurnRootOntoBeam(ProjectorGenerator& gen, const BuiltTree& tree, const LocalAim& local) {
  const Matrix rel = MatrixFromDraveAxes(
      common_drave::BeamFrameRelativeToBody(BeamFrameFromHostMatrix(local.frame), ToDraveDir(tree.direction)));
  tree.root->SetRelRot(MatrixToHPB(rel));
  gen.BuildMemory().aim_frame = local.frame;
}

// The lens point in world space (60016) and the target in force (60017, 60018) for the other
// parts to read.
void WriteAimResults(const ProjectorGenerator& gen, const BuildPass& pass, const Matrix& mg, const LocalAim& local) {
  pass.bc->SetVector(kProjLensPoint, mg * local.lens_point);
  if (!pass.aim_lock && gen.Aim().has_target) {
    pass.bc->SetVector(kProjLastTarget, gen.Aim().target);
    pass.bc->SetBool(kProjTargetInForce, true);
  } else {
    pass.bc->SetBool(kProjTargetInForce, false);
  }
}

// The projection boxes at the root and the first one of every stack unit take the body's frame.
void TurnProjectionBoxes(const BuiltTree& tree) {
  const Matrix body_host = HostBeamMatrix(common_drave::BodyBeamFrame(ToDraveDir(tree.direction)));
  for (BaseObject* child = tree.root->GetDown(); child; child = child->GetNext()) {
    if (child->GetType() == kOpenBoxId) child->SetRelRot(MatrixToHPB(body_host));
    if (child->GetType() == kObjectNull && child->GetDataInstance()->Contains(kProjUnitRow))
      for (BaseObject* box = child->GetDown(); box; box = box->GetNext())
        if (box->GetType() == kOpenBoxId) {
          box->SetRelRot(MatrixToHPB(body_host));
          break;
        }
  }
}

// The root goes to the lens point: moved by the negated lens offset, or onto the follow point.
void PlaceRootAtLens(const ProjectorGenerator& gen, const BuildPass& pass, const BuiltTree& tree,
                     const LocalAim& local) {
  const ProjectorInteractionState& aim = gen.Aim();
  if (pass.aim_lock || !aim.has_follow) {
    if (Dot(aim.lens_offset, aim.lens_offset) > 1e-6) tree.root->SetRelPos(tree.root->GetRelPos() - aim.lens_offset);
  } else {
    tree.root->SetRelPos(local.lens_point);
  }
}

// The axis-hold key of the tree: its lens exit point (zero when unknown) and beam direction.
common_drave::AxisHoldBuildKey TreeAxisHoldKey(const BuiltTree& tree) {
  const Vector key_point = tree.exit_valid ? tree.exit_point : Vector{};
  return {ToDravePoint(key_point), ToDraveDir(tree.direction)};
}

// A changed build (model, lens) slides the held lens point along the new beam axis.
void SlideHeldLensAlongBeam(ProjectorGenerator& gen, const BuildPass& pass, const BuiltTree& tree, const Matrix& mg,
                            const LocalAim& local) {
  ProjectorInteractionState& aim = gen.Aim();
  const common_drave::AxisHoldBuildKey current = TreeAxisHoldKey(tree);
  const common_drave::AxisHoldBuildKey previous{ToDravePoint(gen.BuildMemory().axis_hold_point),
                                                ToDraveDir(gen.BuildMemory().axis_hold_direction)};
  common_drave::AxisHoldGuards guards;
  guards.automatic_switch = gen.BuildMemory().pending_lens_id == pass.bc->GetInt32(kProjLens);
  gen.BuildMemory().pending_lens_id = 0;
  guards.build_changed =
      gen.BuildMemory().has_axis_hold && common_drave::BuildKeyChanged(previous, current, 1e-6, 1e-10);
  guards.previous_build = gen.BuildMemory().has_axis_hold;
  guards.previous_base_placed = gen.BuildMemory().has_held_point;
  guards.proj_base_mode = pass.bc->GetInt32(kProjStoreTarget) == 1;
  guards.from_database = pass.bc->GetInt32(kProjSource) == 0;
  guards.target_handle_armed = aim.has_follow && aim.mode != kAimModeMidpoint;
  guards.free_from_target = pass.aim_lock;
  guards.base_pivot_valid = tree.exit_valid;
  if (common_drave::ChooseAxisHold(guards) != int(common_drave::AxisHoldMode::SlideLensAnchor)) return;
  const common_drave::AxisSlide slide = common_drave::ProjectPointOnBeamAxis(
      BeamFrameFromHostMatrix(WithoutOffset(mg) * local.frame), previous, current, ToDravePoint(aim.follow));
  if (!slide.valid) return;
  aim.follow = FromDravePoint(slide.point);
  pass.bc->SetVector(kProjLensPoint, aim.follow);
  tree.root->SetRelPos(Inverse(mg) * aim.follow);
}

// Keeps the tree's axis-hold key and the world position of its lens exit (the held point).
void RememberAxisHold(ProjectorGenerator& gen, const BuiltTree& tree, const Matrix& mg) {
  gen.BuildMemory().axis_hold_point = tree.exit_valid ? tree.exit_point : Vector{};
  gen.BuildMemory().axis_hold_direction = tree.direction;
  gen.BuildMemory().has_axis_hold = true;
  gen.BuildMemory().held_point = mg * (tree.root->GetMl() * gen.BuildMemory().axis_hold_point);
  gen.BuildMemory().has_held_point = tree.exit_valid;
}

// The projector camera, the stack map cameras, the lights and boxes of the tree.
void FinishTree(const BuildPass& pass, const BuiltTree& tree, const ProjectorState* state) {
  const bool rendering = pass.hh && (pass.hh->GetBuildFlags() & (2 | 4));
  const talvo::GoboRequest context = talvo::MakeRenderContext(pass.op, pass.key);
  FinishProjectorTree(pass.op, tree.root, tree.earlier, tree.direction, state, rendering,
                      pass.key[0] ? &context : nullptr);
}

}  // namespace

void ProjectorGenerator::SetProjectorRotation(BaseObject* op, const Matrix& rotation) {
  SetRotationUnlocked(op, MatrixToHPB(rotation));
  memory_.aim_orientation = WithoutOffset(op->GetMg());
  memory_.has_aim_orientation = true;
}

Int32 ProjectorGenerator::Draw(BaseObject* op, Int32 pass, BaseDraw* bd, BaseDrawHelp* bh) {
  const Int32 result = DrawProjector(this, op, pass, bd, bh);
  return result == kDrawProjectorDefault ? ObjectData::Draw(op, pass, bd, bh) : result;
}

BaseObject* ProjectorGenerator::GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) {
  BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc) return nullptr;
  const DatabaseLookupScope lookups;
  BuildPass pass{op, bc, hh, talvo::ComputeRenderKey(op, hh)};
  const bool key_changed = StoreRenderKey(*this, pass.key);
  if (!NeedsRebuild(*this, op, hh, key_changed)) return op->GetCache();
  pass.aim_lock = bc->GetBool(kProjAimLock);
  pass.roll = ProjectorRotation(*bc);

  // Keep the aim_ in step with what happened to the object since the last build.
  RestoreSavedAimOnce(*this, op, bc);
  const Vector position = op->GetMg().off;
  CarryAimWithMotion(*this, pass, position);
  ReleaseRotationLockOnce(*this, op);
  TurnAimWithManualRotation(*this, pass, position);
  const std::shared_ptr<const ProjectorState> state = ResolveState(bc);
  UpdateTargetDistance(op, pass.aim_lock);
  RefreshOpticsAndCalculation(*this, op, state.get());
  const bool main_thread = PrepareMaterials(op);
  PlaceDefaultTarget(*this, pass);
  FaceAimPoint(*this, pass);

  // Build the tree and turn it onto the beam.
  BuiltTree tree = BuildTree(*this, op, state);
  const Matrix mg = op->GetMg();
  if (tree.root) {
    NormaliseBeamDirection(tree);
    const LocalAim local = AimInObjectFrame(*this, pass, mg);
    TurnRootOntoBeam(*this, tree, local);
    WriteAimResults(*this, pass, mg, local);
    TurnProjectionBoxes(tree);
    PlaceRootAtLens(*this, pass, tree, local);
    SlideHeldLensAlongBeam(*this, pass, tree, mg, local);
    RememberAxisHold(*this, tree, mg);
  }
  RememberBuildMatrix(mg);
  if (tree.root) FinishTree(pass, tree, state.get());

  // A tree that misses a material is not taken over by the next build, which dresses anew.
  const bool missing = TakeMaterialMissing();
  if (missing && !main_thread) QueueEnsureProjectorMaterials(op);
  memory_.built_state = tree.root && !missing ? state : nullptr;
  return tree.root;
}

}  // namespace cinema

namespace talvo {

using cinema::ProjectorGenerator;

std::unique_ptr<ProjectorGenerator, void (*)(ProjectorGenerator*)> NewProjectorGenerator() {
  return {cinema::NewObjClear<ProjectorGenerator>(), [](ProjectorGenerator* p) { cinema::DeleteObj(p); }};
}

namespace {

// The lens point in world space and the target, when there is one.
bool LensToTarget(const BaseObject* op, Vector* lens, Vector* target) {
  const ProjectorGenerator* gen = op ? op->GetNodeData<ProjectorGenerator>() : nullptr;
  if (!gen || !gen->Aim().has_target) return false;
  *lens = gen->Aim().has_follow ? gen->Aim().follow : op->GetMg() * -gen->Aim().lens_offset;
  *target = gen->Aim().target;
  return true;
}

}  // namespace

void UpdateTargetDistance(BaseObject* op, bool locked) {
  Vector lens, target;
  if (locked || !LensToTarget(op, &lens, &target)) return;
  const double d = cinema::Length(target - lens);
  if (d > 0.001) op->GetDataInstance()->SetFloat(kProjRequestedDistance, d);
}

void ApplyTargetDistance(BaseObject* op, BaseContainer* data) {
  Vector lens, target;
  if (!data || !LensToTarget(op, &lens, &target)) return;
  const double d = cinema::Length(target - lens);
  if (d >= 0.001) ApplyThrowDistanceInput(data, d);
}

void ApplyThrowDistanceInput(BaseContainer* data, double d) {
  if (!data) return;
  const common_drave::OpticsMode mode = ProjectorOpticsMode(*data);
  const common_drave::TargetOpticsResult r = common_drave::OpticsFromTarget(
      mode, d, data->GetFloat(kProjImageWidth), data->GetFloat(kProjThrowRatio), 100);
  if (!r.valid) return;
  data->SetFloat(kProjRequestedDistance, d);
  if (mode == common_drave::OpticsMode::L) {
    data->SetFloat(kProjDistance, d);
    data->SetFloat(kProjImageWidth, r.width);
  } else {
    data->SetFloat(kProjThrowRatio, r.ratio);
  }
}

void StoreAimContainer(const BaseObject* op, BaseContainer* bc) {
  const ProjectorGenerator* gen = op ? op->GetNodeData<ProjectorGenerator>() : nullptr;
  if (!op || !bc || !gen) return;
  BaseContainer aim = bc->GetContainer(kProjAimContainer);
  aim.SetId(kProjAimContainer);
  aim.SetVector(kAimOrigin, gen->Aim().has_follow ? gen->Aim().follow : op->GetMg().off);
  if (gen->Aim().has_target) aim.SetVector(kAimTarget, gen->Aim().target);
  aim.SetInt32(kAimMode, gen->Aim().mode);
  if (gen->Aim().has_follow) {
    aim.SetVector(kAimFollow, gen->Aim().follow);
  } else {
    aim.RemoveData(kAimFollow);
  }
  bc->SetContainer(kProjAimContainer, aim);
}

}  // namespace talvo
