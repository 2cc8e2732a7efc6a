/*
 * Turns an open document into plain records that the report can keep. BuildSceneData lists the
 * projectors, has MakeProjectorInfo fill one record for each, then builds the camera choices, the
 * last of them from the finished records. MakeProjectorInfo gathers its facts from the parameter
 * container, the projector database, the stack summary and the light, and some later steps
 * overwrite or reuse what earlier ones set. The records hold copied texts and numbers, with no
 * pointers to the document or the database.
 */
#include "report/scene/report_scene_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "core/calc_block_data.h"
#include "core/plugin_ids.h"
#include "projector/projector_params.h"
#include "projector/projector_services.h"
#include "projector/projector_switches.h"
#include "projectordatabase/database_service.h"
#include "projectordatabase/projector_database.h"
#include "scenehook/projector_scenehook.h"

namespace talvo {

using cinema::BaseContainer;
using cinema::BaseObject;
using cinema::RbProjectorInfo;
using cinema::RbVec3;

namespace {

std::string LabelOrRef(const std::string& label, const std::string& ref) { return label.empty() ? ref : label; }

RbVec3 ToVec3(const cinema::Vector& v) { return {v.x, v.y, v.z}; }

// The illuminance the image gets, as the Calculation Block holds it: in the illuminance mode
// 2005 keeps the designer's request instead. 2005 without a block.
double ImageLux(const BaseContainer& bc) {
  const auto* block = static_cast<const CalcBlockData*>(bc.GetCustomDataType(kProjCalcBlock, kCalcBlockDataId));
  return block ? block->illuminance : bc.GetFloat(kProjIlluminance);
}

void CopySummary(const ProjectorStackSummary& s, RbProjectorInfo* info) {
  info->rigRows = std::max<int32_t>(1, s.rows);
  info->rigColumns = std::max<int32_t>(1, s.columns);
  info->rigShiftH = s.shift_x;
  info->rigShiftV = s.shift_y;
  info->rigFitsImageCircle = s.fits_image_circle;
  info->imageCircleKnown = s.image_circle_usable;
  // Clearing first makes the numbering restart: index is the size of the list before the push, so
  // the units get 0, 1, 2 in the summary's order.
  info->units.clear();
  info->units.reserve(s.units.size());
  for (const StackUnitSummary& u : s.units) {
    cinema::RbRigUnit unit;
    unit.index = static_cast<int32_t>(info->units.size());
    unit.row = u.row;
    unit.column = u.column;
    unit.offsetH = u.offset_x;
    unit.offsetV = u.offset_y;
    unit.position = {u.world_x, u.world_y, u.world_z};
    unit.shiftH = u.shift_x;
    unit.shiftV = u.shift_y;
    unit.outOfRange = u.out_of_range;
    unit.missDistance = u.miss_distance;
    unit.rotation = {u.heading, u.pitch, u.bank};
    unit.overshootH = u.out_of_range_x;
    unit.overshootV = u.out_of_range_y;
    info->units.push_back(unit);
  }
}

}  // namespace

std::string Hex16(uint64_t value) {
  // Sixteen digits plus the terminating null. The zero padding keeps the length fixed, so 197
  // gives 00000000000000c5.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

double WrapDegrees180(double degrees) {
  // fmod keeps the sign and leaves a value between -360 and 360, so adding or taking one turn is
  // enough. 270 becomes -90, and -180 becomes 180 because the lower bound is excluded.
  double d = std::fmod(degrees, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d <= -180.0) d += 360.0;
  return d;
}

void CollectCameras(BaseObject* first, std::vector<BaseObject*>* list) {
  if (!list) return;
  for (BaseObject* op = first; op; op = op->GetNext()) {
    if (op->GetType() == cinema::kObjectCamera) list->push_back(op);
    CollectCameras(op->GetDown(), list);
  }
}

RbProjectorInfo MakeProjectorInfo(BaseObject* op, int32_t index, const common_drave::ProjectorDatabase* db) {
  RbProjectorInfo info;
  // The id follows the place in the list, so index 0 gives P1 and a new order gives new ids; the
  // key below is made from the object itself.
  info.id = "P" + std::to_string(index + 1);
  // Without an object the record has just its id, and without a container also the name and key;
  // the rest stays at the defaults.
  if (!op) return info;
  info.name = StringToStdString(op->GetName());
  info.key = "proj:" + Hex16(HashObjectGuid(op));
  const BaseContainer* bc = op->GetDataInstance();
  if (!bc) return info;

  info.custom = bc->GetInt32(kProjSource) != 0;
  if (info.custom) {
    info.model = "Custom projector";
    info.lumens = bc->GetFloat(kProjCustomLumens);
    info.resolutionWidth = CustomMatrixSide(*bc, kProjCustomMatrixW);
    info.resolutionHeight = CustomMatrixSide(*bc, kProjCustomMatrixH);
  } else if (db) {
    if (const common_drave::ProjectorRow* model = db->FindProjector(bc->GetInt32(kProjModel))) {
      if (const common_drave::LookupRow* brand = db->FindBrand(model->IdBrand)) info.brand = brand->Label;
      info.model = LabelOrRef(model->Label, model->Ref);
      // ISO lumens win over ANSI. A known model with neither gives 0, while -1 remains for a model
      // that was not found.
      info.lumens = model->LumensNormalISO > 0 ? model->LumensNormalISO : std::max(model->LumensNormalANSI, 0.0);
      info.power = model->PowerNormal220;
      info.resolutionWidth = model->MatrixH;
      info.resolutionHeight = model->MatrixV;
      if (const common_drave::LensRow* lens = db->FindLens(bc->GetInt32(kProjLens)))
        info.lens = LabelOrRef(lens->Label, lens->Ref);
    }
  }
  const int32_t optics_w = bc->GetInt32(kProjOpticsResolutionW);
  const int32_t optics_h = bc->GetInt32(kProjOpticsResolutionH);
  // Both sides must be set, otherwise a width from one source would be paired with a height from
  // another. This has to come before the image height below, which uses the resolution's
  // proportions.
  if (optics_w > 0 && optics_h > 0) {
    info.resolutionWidth = optics_w;
    info.resolutionHeight = optics_h;
  }

  ProjectorStackSummary summary;
  if (BuildProjectorReportSummary(op, &summary)) CopySummary(summary, &info);

  info.imageWidth = bc->GetFloat(kProjImageWidth);
  info.imageHeight = bc->GetFloat(kProjImageHeight);
  // Without a stored height the matrix proportions give one: 1200 * 400 / 1920 = 250 cm. The image
  // width is a double, so nothing is cut to whole numbers.
  if (info.imageHeight <= 0 && info.resolutionWidth > 0)
    info.imageHeight = info.resolutionHeight * info.imageWidth / info.resolutionWidth;
  if (info.imageWidth > 0) {
    info.throwRatioMin = bc->GetFloat(kProjDistanceAtMinRatio) / info.imageWidth;
    info.throwRatioMax = bc->GetFloat(kProjDistanceAtMaxRatio) / info.imageWidth;
  }
  info.distance = bc->GetFloat(kProjDistance);
  info.lux = ImageLux(*bc);

  cinema::Vector aim{0, 0, 0};
  ProjectorLightInfo light;
  // An emitting projector takes its place and direction from its light. If it does not emit or the
  // query fails, the stored lens point serves, or the object's own position when that point is
  // exactly zero, and there is an aim only with a target in force.
  if (ProjectorEmits(op) && QueryProjectorLight(op, &light)) {
    info.position = ToVec3(light.matrix.off);
    aim = -light.matrix.v3;
  } else {
    cinema::Vector lens_point = bc->GetVector(kProjLensPoint);
    if (lens_point.x == 0 && lens_point.y == 0 && lens_point.z == 0) lens_point = op->GetMg().off;
    info.position = ToVec3(lens_point);
    if (bc->GetBool(kProjTargetInForce)) aim = bc->GetVector(kProjLastTarget) - lens_point;
  }
  const double aim_length = cinema::Length(aim);
  // A vector this short has no usable direction and would mean dividing by nearly zero, so hasAim
  // stays false. Y is up, so an aim of (0, 100, -100) gives asin(0.7071) = 45 degrees. The clamp
  // keeps a rounding error from leaving the range of asin.
  if (aim_length > 1e-6) {
    info.hasAim = true;
    info.tilt = std::asin(std::clamp(aim.y / aim_length, -1.0, 1.0)) * 180.0 / M_PI;
  }

  const cinema::Vector hpb = cinema::MatrixToHPB(op->GetMg());
  constexpr double kDegrees = 57.29577951308232;
  info.rotation = {WrapDegrees180(hpb.x * kDegrees), WrapDegrees180(hpb.y * kDegrees), WrapDegrees180(hpb.z * kDegrees)};

  info.group = StringToStdString(bc->GetString(kManagerGroup));
  info.emits = ProjectorEmits(op);
  info.active = IsProjectorActive(op);
  return info;
}

std::unique_ptr<cinema::RbSceneData> BuildSceneData(cinema::BaseDocument* doc) {
  auto data = std::make_unique<cinema::RbSceneData>();
  if (!doc) return data;
  data->documentName = StringToStdString(doc->GetDocumentName());
  // The shared pointer is held until the function returns, so the raw pointer given to
  // MakeProjectorInfo stays valid throughout the loop.
  const std::shared_ptr<const common_drave::ProjectorDatabase> db = GetSharedProjectorDatabase();
  const std::filesystem::path db_path = PathFromWide(GetProjectorDatabasePath());
  if (!db_path.empty()) data->databaseLabel = common_drave::ReadInstalledDatabaseVersion(db_path);

  const std::vector<BaseObject*> projectors = ListProjectorsInDocument(doc);
  data->projectors.reserve(projectors.size());
  for (size_t i = 0; i < projectors.size(); ++i)
    data->projectors.push_back(MakeProjectorInfo(projectors[i], static_cast<int32_t>(i), db.get()));

  // The two fixed choices come first, then the scene's cameras, then one choice per projector.
  // Only the projector choices carry a resolution; the others are given 0 x 0.
  data->cameras.push_back({"top", "Camera: top view", "Top view", 0, 0});
  data->cameras.push_back({"view", "Camera: current viewport", "Viewport", 0, 0});
  std::vector<BaseObject*> cameras;
  CollectCameras(doc->GetFirstObject(), &cameras);
  for (BaseObject* cam : cameras) {
    const std::string name = StringToStdString(cam->GetName());
    data->cameras.push_back({"cam:" + Hex16(cam->GetGUID()), "Camera: " + name, name, 0, 0});
  }
  for (const RbProjectorInfo& p : data->projectors)
    data->cameras.push_back({p.key, "Camera: from " + p.id + " \u00b7 " + p.name, "From " + p.id,
                             p.resolutionWidth, p.resolutionHeight});
  return data;
}

}  // namespace talvo
