#include "projector/projector_generator.h"

#include <cmath>

#include "cinema/hyperfile.h"
#include "cinema/memory.h"
#include "cinema/plugins.h"
#include "cinema/threads.h"
#include "core/command_icons.h"
#include "core/plugin_ids.h"
#include "optics/axis_hold.h"
#include "optics/throw_rules.h"
#include "projector/drave_axes.h"
#include "projector/projector_aim.h"
#include "projector/projector_hierarchy.h"
#include "projector/projector_materials.h"
#include "projector/projector_optics.h"
#include "projector/projector_pbr_materials.h"
#include "projector/projector_redshift_light.h"
#include "projector/projector_state.h"
#include "projector/projector_texts.h"
#include "projector/viewport/projector_drawing.h"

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

bool RegisterProjectorGenerator() {
  return RegisterObjectPlugin(kProjectorGeneratorId, "Custom Projector", kObjectGenerator | kObjectCallAddExecution,
                              ProjectorGenerator::Alloc, "projector", GetCommandIcon(kIconGenerator).get(), 1);
}

}  // namespace talvo

namespace cinema {

using namespace talvo;

NodeData* ProjectorGenerator::Alloc(GeListNode*) { return NewObjClear<ProjectorGenerator>(); }

ProjectorGenerator::~ProjectorGenerator() {
  if (casing_timer) CancelTimer(casing_timer);
}

bool ProjectorGenerator::Init(GeListNode* node, bool) {
  auto* op = static_cast<BaseList2D*>(node);
  auto* op_object = dynamic_cast<BaseObject*>(op);
  BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc) return false;
  bc->SetInt32(kProjSource, 1);
  bc->SetInt32(kProjStoreTarget, 1);
  bc->SetInt32(kProjOpticsMode, 2);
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
  bc->SetInt32(kProjOpticsMode, 2);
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
  UpdateInfoSheetParam(op_object);
  FillStackTexts(op_object);
  if (!bc->Contains(kProjShowSpec)) bc->SetBool(kProjShowSpec, true);
  for (Int32 id : {kProjShowL2, kProjShowL3, kProjShowRotation, kProjShowCentreX, kProjShowCentreY})
    if (!bc->Contains(id)) bc->SetBool(id, false);
  if (!bc->Contains(kProjVisibilityMask)) bc->SetInt32(kProjVisibilityMask, 7);
  op->SetDirty(kDirtyDescription);
  return true;
}

bool ProjectorGenerator::Write(const GeListNode*, HyperFile* file) const {
  if (!file) return true;
  file->WriteInt32(aim.mode);
  file->WriteVector(aim.target);
  file->WriteBool(aim.has_target);
  file->WriteVector(aim.follow);
  file->WriteBool(aim.has_follow);
  file->WriteVector(aim.lens_offset);
  return true;
}

bool ProjectorGenerator::Read(GeListNode*, HyperFile* file, Int32 level) {
  if (!file || level <= 0) return true;
  file->ReadInt32(&aim.mode);
  file->ReadVector(&aim.target);
  file->ReadBool(&aim.has_target);
  file->ReadVector(&aim.follow);
  file->ReadBool(&aim.has_follow);
  file->ReadVector(&aim.lens_offset);
  first_build_done = true;
  has_restored_origin = false;
  return true;
}

bool ProjectorGenerator::CopyTo(NodeData* dest, const GeListNode*, GeListNode*, Int32, AliasTrans*) const {
  auto* d = dynamic_cast<ProjectorGenerator*>(dest);
  if (!d) return false;
  d->aim = aim;
  d->axis_hold_point = axis_hold_point;
  d->axis_hold_direction = axis_hold_direction;
  d->has_axis_hold = has_axis_hold;
  d->held_point = held_point;
  d->has_held_point = has_held_point;
  d->pending_lens_id = pending_lens_id;
  d->skip_next_move = skip_next_move;
  d->first_build_done = first_build_done;
  d->has_restored_origin = has_restored_origin;
  d->restored_origin = restored_origin;
  d->has_last_position = false;
  d->has_aim_orientation = false;
  return true;
}

bool ProjectorGenerator::AddToExecution(BaseObject* op, PriorityList* list) {
  if (!op || !list) return false;
  list->Add(op, 1000, 0);
  list->Add(op, 4999, 0);
  list->Add(op, 5001, 0);
  return true;
}

void ProjectorGenerator::RememberBuildMatrix(const Matrix& mg) {
  last_build_matrix = mg;
  last_build_valid = true;
}

void ProjectorGenerator::CheckDirty(BaseObject* op, const BaseDocument*) {
  if (!op || !last_build_valid) return;
  const Matrix mg = op->GetMg();
  const Vector d_off = mg.off - last_build_matrix.off;
  const Vector d_x = mg.v1 - last_build_matrix.v1;
  const Vector d_z = mg.v3 - last_build_matrix.v3;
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

}  // namespace

void ProjectorGenerator::SetProjectorRotation(BaseObject* op, const Matrix& rotation) {
  SetRotationUnlocked(op, MatrixToHPB(rotation));
  aim_orientation = WithoutOffset(op->GetMg());
  has_aim_orientation = true;
}

Int32 ProjectorGenerator::Draw(BaseObject* op, Int32 pass, BaseDraw* bd, BaseDrawHelp* bh) {
  const Int32 result = DrawProjector(this, op, pass, bd, bh);
  return result == kDrawProjectorDefault ? ObjectData::Draw(op, pass, bd, bh) : result;
}

BaseObject* ProjectorGenerator::GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) {
  BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc) return nullptr;
  const talvo::RenderKey key = talvo::ComputeRenderKey(op, hh);
  const bool key_changed = key[0] != render_key[0] || key[1] != render_key[1];
  render_key[0] = key[0];
  render_key[1] = key[1];
  const bool rebuild = op->CheckCache(hh) || op->IsDirty(kDirtyData) ||
                       (last_build_valid && MatricesDiffer(op->GetMg(), last_build_matrix)) || key_changed;
  if (!rebuild) return op->GetCache();

  const bool aim_lock = bc->GetBool(kProjAimLock);
  const double roll = bc->GetFloat(kProjRotation);

  // First build of this instance: the saved aim state.
  if (!first_build_done) {
    first_build_done = true;
    if (bc->GetInt32(kProjStoreTarget) != 1) bc->SetInt32(kProjStoreTarget, 1);
    const BaseContainer saved = bc->GetContainer(kProjAimContainer);
    const Vector origin = saved.GetVector(kAimOrigin), target = saved.GetVector(kAimTarget);
    const Vector follow = saved.GetVector(kAimFollow);
    if (!(origin == Vector{})) {
      aim.mode = saved.GetInt32(kAimMode);
      restored_origin = origin;
      has_restored_origin = true;
      // The execution pass puts the object back there; without a saved origin there is
      // nothing to restore, and a move made before that pass keeps carrying the aim.
      restore_pending = true;
    }
    if (!(target == Vector{})) {
      aim.target = target;
      aim.has_target = true;
    }
    if (!(follow == Vector{})) {
      aim.follow = follow;
      aim.has_follow = true;
      const double d = talvo::ProjectorNominalThrowDistance(*bc);
      aim.lens_offset = Vector{0, 0, d * (aim.mode == 6 ? 0.5 : 1.0)};
    }
    last_position = op->GetMg().off;
    has_last_position = true;
  }

  // The object's own motion carries the aim as the interaction mode says.
  const Vector position = op->GetMg().off;
  if (has_last_position) {
    const Vector delta = position - last_position;
    if (skip_next_move && Dot(delta, delta) > 1e-8) {
      skip_next_move = false;
    } else {
      skip_next_move = false;
      last_position = position;
      if (Dot(delta, delta) > 1e-8 && !aim_lock) {
        if (aim.mode == 2 && aim.has_target && aim.has_follow) {
          aim.target = aim.target + delta;
          const Vector s = aim.follow - aim.target;
          if (Dot(s, s) > 1e-6) {
            const Matrix m = AimMatrix(s, {0, 1, 0});
            SetProjectorRotation(op, op->GetUp() ? Inverse(op->GetUpMg()) * m : m);
          }
          ApplyTargetDistance(op, bc);
          ReselectProjectorLens(this, op);
        } else if ((aim.mode == 0 || aim.mode == 1) && aim.has_target) {
          if (view_drag_shift) aim.target = aim.target + delta;
          ApplyTargetDistance(op, bc);
          ReselectProjectorLens(this, op);
        } else if (aim.mode == 6 && aim.has_target && aim.has_follow) {
          aim.target = aim.target + delta;
          aim.follow = aim.follow + delta;
        }
      }
    }
  } else {
    last_position = position;
    has_last_position = true;
  }

  // The protection tag's rotation lock is released once, on the main thread only.
  if (!lock_released && GeIsMainThread()) {
    lock_released = true;
    SetRotationLock(op, false);
  }

  // Manual rotations turn the target about the object.
  if (aim_lock || !aim.has_target) {
    has_aim_orientation = false;
  } else {
    const Matrix r = WithoutOffset(op->GetMg());
    if (!has_aim_orientation) {
      aim_orientation = r;
      has_aim_orientation = true;
    } else if (MatricesDiffer(r, aim_orientation)) {
      const Matrix d = r * Inverse(aim_orientation);
      aim_orientation = r;
      aim.target = position + TransformDirection(d, aim.target - position);
      if (aim.has_follow) aim.follow = position + TransformDirection(d, aim.follow - position);
    }
  }

  const std::shared_ptr<const ProjectorState> state = ResolveState(bc);
  UpdateTargetDistance(op, aim_lock);
  // The optics and the calculation block follow the parameters before anything is built.
  if (aim.mode != 2) RefreshProjectorOptics(op, state.get());
  FillCalcBlock(op, state.get(), aim.mode == 2);
  // Materials are made on the main thread; a build elsewhere that misses one asks for it.
  const bool main_thread = GeIsMainThread();
  if (main_thread) EnsureProjectorMaterials(op, op->GetDocument());
  TakeMaterialMissing();

  // A fresh projector aims along its local +Z at the throw distance.
  const double width = bc->GetFloat(kProjImageWidth), ratio = bc->GetFloat(kProjThrowRatio);
  if (!aim_lock && !aim.has_target && width > 0.001 && ratio > 0.001) {
    const Vector o = aim.lens_offset;
    aim.target = op->GetMg() * Vector{-o.x, -o.y, ratio * width - o.z};
    aim.has_target = true;
    UpdateTargetDistance(op, aim_lock);
  }

  // Keep the object facing its aim point.
  if (!aim_lock && aim.has_target && !(aim.mode == 6 && aim.has_follow)) {
    const Vector d = (aim.has_follow ? aim.follow : aim.target) - op->GetMg().off;
    const Vector z = NormalizeVector(op->GetMg().v3);
    if (Dot(d, d) > 1e-6 && Dot(z, NormalizeVector(d)) < 0.99999) {
      const Vector up = aim.has_follow ? Vector{0, 1, 0} : ResolveHeldAimUp(bc, d, false);
      const Matrix m = AimMatrix(d, up);
      SetProjectorRotation(op, op->GetUp() ? Inverse(op->GetUpMg()) * m : m);
    }
  }

  Vector direction{0, 0, -1}, exit_point;
  bool exit_valid = false;
  BaseObject* const earlier_tree = op->GetCache();
  BaseObject* earlier = state && state == built_state ? earlier_tree : nullptr;
  BaseObject* root = BuildProjectorHierarchy(op, state.get(), &direction, &exit_point, &exit_valid, earlier);

  const Matrix mg = op->GetMg();
  if (root) {
    if (Dot(direction, direction) < 1e-20) direction = {0, 0, -1};
    direction = NormalizeVector(direction);
    const common_drave::BeamFrame body_frame = common_drave::BodyBeamFrame(ToDraveDir(direction));
    const Matrix inv = Inverse(mg);
    const Vector lens_point = aim.has_follow ? inv * aim.follow : -aim.lens_offset;
    Vector aim_dir{0, 0, 1}, up = TransformDirection(inv, {0, 1, 0});
    if (aim_lock) {
      up = {0, 1, 0};
    } else if (aim.has_target) {
      const Vector t = inv * aim.target - lens_point;
      if (Length(t) > 0.001) {
        aim_dir = t * (1.0 / Length(t));
        up = TransformDirection(inv, ResolveHeldAimUp(bc, TransformDirection(mg, aim_dir), true));
      }
    }
    if (Dot(up, up) < 1e-12) up = {0, 1, 0};
    const Matrix m_aim = AimMatrixWithRoll(aim_dir, up, aim_lock ? 0.0 : roll);
    const Matrix rel = MatrixFromDraveAxes(
        common_drave::BeamFrameRelativeToBody(BeamFrameFromHostMatrix(m_aim), ToDraveDir(direction)));
    root->SetRelRot(MatrixToHPB(rel));
    aim_frame = m_aim;
    bc->SetVector(kProjLensPoint, mg * lens_point);
    if (!aim_lock && aim.has_target) {
      bc->SetVector(kProjLastTarget, aim.target);
      bc->SetBool(kProjTargetInForce, true);
    } else {
      bc->SetBool(kProjTargetInForce, false);
    }
    const Matrix body_host = HostBeamMatrix(body_frame);
    for (BaseObject* child = root->GetDown(); child; child = child->GetNext()) {
      if (child->GetType() == kOpenBoxId) child->SetRelRot(MatrixToHPB(body_host));
      if (child->GetType() == kObjectNull && child->GetDataInstance()->Contains(kProjUnitRow))
        for (BaseObject* box = child->GetDown(); box; box = box->GetNext())
          if (box->GetType() == kOpenBoxId) {
            box->SetRelRot(MatrixToHPB(body_host));
            break;
          }
    }
    if (aim_lock || !aim.has_follow) {
      if (Dot(aim.lens_offset, aim.lens_offset) > 1e-6) root->SetRelPos(root->GetRelPos() - aim.lens_offset);
    } else {
      root->SetRelPos(lens_point);
    }
    // A changed build (model, lens) slides the held lens point along the new beam axis.
    const Vector key_point = exit_valid ? exit_point : Vector{};
    const common_drave::AxisHoldBuildKey current{ToDravePoint(key_point), ToDraveDir(direction)};
    const common_drave::AxisHoldBuildKey previous{ToDravePoint(axis_hold_point), ToDraveDir(axis_hold_direction)};
    common_drave::AxisHoldGuards guards;
    guards.automatic_switch = pending_lens_id == bc->GetInt32(kProjLens);
    pending_lens_id = 0;
    guards.build_changed = has_axis_hold && common_drave::BuildKeyChanged(previous, current, 1e-6, 1e-10);
    guards.previous_build = has_axis_hold;
    guards.previous_base_placed = has_held_point;
    guards.proj_base_mode = bc->GetInt32(kProjStoreTarget) == 1;
    guards.from_database = bc->GetInt32(kProjSource) == 0;
    guards.target_handle_armed = aim.has_follow && aim.mode != 6;
    guards.free_from_target = aim_lock;
    guards.base_pivot_valid = exit_valid;
    if (common_drave::ChooseAxisHold(guards) == int(common_drave::AxisHoldMode::SlideLensAnchor)) {
      const common_drave::AxisSlide slide = common_drave::ProjectPointOnBeamAxis(
          BeamFrameFromHostMatrix(WithoutOffset(mg) * m_aim), previous, current, ToDravePoint(aim.follow));
      if (slide.valid) {
        aim.follow = FromDravePoint(slide.point);
        bc->SetVector(kProjLensPoint, aim.follow);
        root->SetRelPos(inv * aim.follow);
      }
    }
    axis_hold_point = key_point;
    axis_hold_direction = direction;
    has_axis_hold = true;
    held_point = mg * (root->GetMl() * axis_hold_point);
    has_held_point = exit_valid;
  }
  RememberBuildMatrix(mg);
  if (root) {
    const bool rendering = hh && (hh->GetBuildFlags() & (2 | 4));
    const talvo::GoboRequest context = talvo::MakeRenderContext(op, key);
    FinishProjectorTree(op, root, earlier_tree, direction, state.get(), rendering, key[0] ? &context : nullptr);
  }
  // A tree that misses a material is not taken over by the next build, which dresses anew.
  const bool missing = TakeMaterialMissing();
  if (missing && !main_thread) QueueEnsureProjectorMaterials(op);
  built_state = root && !missing ? state : nullptr;
  return root;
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
  if (!gen || !gen->aim.has_target) return false;
  *lens = gen->aim.has_follow ? gen->aim.follow : op->GetMg() * -gen->aim.lens_offset;
  *target = gen->aim.target;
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
  const int32_t lens_mode = data->GetInt32(kProjOpticsMode);
  const int32_t mode = lens_mode == 2 ? 1 : lens_mode == 3 ? 2 : lens_mode == 4 ? 3 : 0;
  const common_drave::TargetOpticsResult r = common_drave::OpticsFromTarget(
      mode, d, data->GetFloat(kProjImageWidth), data->GetFloat(kProjThrowRatio), 100);
  if (!r.valid) return;
  data->SetFloat(kProjRequestedDistance, d);
  if (mode == 1) {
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
  aim.SetVector(kAimOrigin, gen->aim.has_follow ? gen->aim.follow : op->GetMg().off);
  if (gen->aim.has_target) aim.SetVector(kAimTarget, gen->aim.target);
  aim.SetInt32(kAimMode, gen->aim.mode);
  if (gen->aim.has_follow) {
    aim.SetVector(kAimFollow, gen->aim.follow);
  } else {
    aim.RemoveData(kAimFollow);
  }
  bc->SetContainer(kProjAimContainer, aim);
}

}  // namespace talvo
