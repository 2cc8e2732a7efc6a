#include "lens/lens_generator.h"


#include "cinema/memory.h"
#include "cinema/plugins.h"
#include "core/host_units.h"
#include "core/plugin_ids.h"
#include "core/polygon_meshes.h"
#include "geometry/procedural_casing.h"
#include "geometry/procedural_lens_mesh.h"
#include "geometry/procedural_preset_format.h"

namespace talvo {

const std::vector<ParamRow>& LensGeneratorParamTable() {
  static const std::vector<ParamRow> rows = {
      {kLensType, cinema::Int32(cinema::DataType::Int32)},
      {kLensDiameter, cinema::Int32(cinema::DataType::Float)},
      {kLensLength1, cinema::Int32(cinema::DataType::Float)},
      {kLensLength2, cinema::Int32(cinema::DataType::Float)},
      {kLensLength3, cinema::Int32(cinema::DataType::Float)},
      {kLensSegments, cinema::Int32(cinema::DataType::Int32)},
      {kLensBendSegments, cinema::Int32(cinema::DataType::Int32)},
  };
  return rows;
}

bool RegisterLensGeneratorObject() {
  return cinema::RegisterObjectPlugin(kLensGeneratorId, "Lens Generator",
                                      cinema::kPluginHideInMenus | cinema::kObjectGenerator,
                                      cinema::LensGenerator::Alloc, "lens_generator", nullptr, 0);
}

}  // namespace talvo

namespace cinema {

using namespace talvo;

NodeData* LensGenerator::Alloc(GeListNode*) { return NewObjClear<LensGenerator>(); }

bool LensGenerator::Init(GeListNode* node, bool) {
  BaseContainer* bc = node ? static_cast<BaseList2D*>(node)->GetDataInstance() : nullptr;
  if (!bc) return false;
  const common_drave::LensGeneratorParameters d = common_drave::ProceduralLensDefaults();
  bc->SetInt32(kLensType, d.lens_type == 1 || d.lens_type == 2 ? d.lens_type : 0);
  bc->SetFloat(kLensDiameter, RoundedCentimetres(d.diameter));
  bc->SetFloat(kLensLength1, RoundedCentimetres(d.l1));
  bc->SetFloat(kLensLength2, RoundedCentimetres(d.l2));
  bc->SetFloat(kLensLength3, RoundedCentimetres(d.l3));
  bc->SetInt32(kLensSegments, d.segments);
  bc->SetInt32(kLensBendSegments, d.second_segments);
  return true;
}

BaseObject* LensGenerator::GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) {
  const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc) return nullptr;
  if (!op->CheckCache(hh) && !op->IsDirty(kDirtyData)) return op->GetCache();
  common_drave::LensShape shape;
  shape.type = bc->GetInt32(kLensType);
  shape.diameter = bc->GetFloat(kLensDiameter) / 100;
  shape.l1 = bc->GetFloat(kLensLength1) / 100;
  shape.l2 = bc->GetFloat(kLensLength2) / 100;
  shape.l3 = bc->GetFloat(kLensLength3) / 100;
  const common_drave::Result<common_drave::LensMesh> built =
      common_drave::BuildProceduralLensMesh(shape, bc->GetInt32(kLensSegments), bc->GetInt32(kLensBendSegments));
  if (!built) return nullptr;
  const common_drave::LensMesh& lens = built.value();
  PolygonObject* mesh = MeshToPolygonObject(lens.mesh, 100);
  if (!mesh) return nullptr;
  if (BaseTag* phong = mesh->MakeTag(kTagPhong)) {
    phong->GetDataInstance()->SetBool(kPhongAngleLimit, true);
    phong->GetDataInstance()->SetFloat(kPhongAngle, lens.smooth_angle_deg * 0.017453292519943295);
  }
  if (lens.glass_first_face >= 0) {
    if (auto* glass = static_cast<SelectionTag*>(mesh->MakeTag(kTagPolygonSelection))) {
      glass->SetName("Glass");
      glass->GetBaseSelect()->SelectRange(lens.glass_first_face, mesh->GetPolygonCount() - 1);
    }
  }
  mesh->Message(kMsgUpdate);
  return mesh;
}

bool LensGenerator::Message(GeListNode* node, Int32 type, void* data) {
  auto* op = static_cast<BaseList2D*>(node);
  const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (type == kMsgDescriptionPostSetParameter && bc) {
    const double diameter = bc->GetFloat(kLensDiameter) / 100;
    const double read_l1 = bc->GetFloat(kLensLength1) / 100;
    const double read_l2 = bc->GetFloat(kLensLength2) / 100;
    double l1 = read_l1, l2 = read_l2;
    common_drave::ConstrainProceduralLens(bc->GetInt32(kLensType), diameter, l1, l2);
    if (l1 != read_l1) op->SetParameter(DescID(kLensLength1), GeData(l1 * 100));
    if (l2 != read_l2) op->SetParameter(DescID(kLensLength2), GeData(l2 * 100));
  }
  return ObjectData::Message(node, type, data);
}

}  // namespace cinema
