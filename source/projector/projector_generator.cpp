#include "projector/projector_generator.h"

#include <cmath>

#include "cinema/hyperfile.h"
#include "cinema/memory.h"
#include "main/plugin_ids.h"
#include "projector/projector_state.h"
#include "projector/projector_texts.h"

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

}  // namespace cinema

namespace talvo {

using cinema::ProjectorGenerator;

std::unique_ptr<ProjectorGenerator, void (*)(ProjectorGenerator*)> NewProjectorGenerator() {
  return {cinema::NewObjClear<ProjectorGenerator>(), [](ProjectorGenerator* p) { cinema::DeleteObj(p); }};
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
