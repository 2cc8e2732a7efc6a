/*
 * Turns a handful of stored parameters into a polygon lens for the host application and keeps
 * those parameters consistent. Init fills the object's container with defaults. A parameter change
 * reaches Message, which may write corrected lengths back, and GetVirtualObjects then reads the
 * container to produce the geometry. Centimetres in the container become metres for the builder
 * library. Built meshes sit in a small store per thread, shared by the lens objects evaluated on
 * that thread, so no lock is needed.
 */
#include "lens/lens_generator.h"

#include <array>
#include <cstring>
#include <memory>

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
  // Filled on the first call and kept for the life of the program, so the returned reference stays
  // valid.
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

namespace {

// The lens meshes a thread built last, by the bits of their inputs: the lenses of a show's
// projectors of one model and lens are the same mesh, built once per thread.
struct LensMeshKey {
  common_drave::LensShape shape;
  int32_t radial = 0;
  int32_t bend = 0;

  bool operator==(const LensMeshKey& o) const {
    // Comparing bits lets a NaN match itself and keeps 0.0 apart from -0.0, unlike ==.
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    return shape.type == o.shape.type && same(shape.diameter, o.shape.diameter) && same(shape.l1, o.shape.l1) &&
           same(shape.l2, o.shape.l2) && same(shape.l3, o.shape.l3) && radial == o.radial && bend == o.bend;
  }
};

// An empty slot has a null mesh.
struct KeptLensMesh {
  LensMeshKey key;
  std::shared_ptr<const common_drave::LensMesh> mesh;
};

}  // namespace

std::shared_ptr<const common_drave::LensMesh> KeptProceduralLensMesh(const common_drave::LensShape& shape,
                                                                     int32_t radial_segments, int32_t bend_segments) {
  constexpr std::size_t kKept = 8;
  thread_local std::array<KeptLensMesh, kKept> kept;
  thread_local std::size_t next = 0;
  const LensMeshKey key{shape, radial_segments, bend_segments};
  // The mesh test comes first because an empty slot still holds a default key, which could equal
  // the one asked for.
  for (const KeptLensMesh& k : kept)
    if (k.mesh && k.key == key) return k.mesh;
  common_drave::Result<common_drave::LensMesh> built =
      common_drave::BuildProceduralLensMesh(shape, radial_segments, bend_segments);
  // A failed build returns before the store is touched, so it evicts nothing and the same inputs
  // are tried again next time.
  if (!built) return nullptr;
  auto mesh = std::make_shared<const common_drave::LensMesh>(std::move(built).value());
  // Slots are overwritten in turn, and a hit does not renew its slot: the ninth build replaces the
  // first even if that was just used. Callers still holding the replaced mesh keep it alive
  // through their shared pointer.
  kept[next] = {key, mesh};
  next = (next + 1) % kKept;
  return mesh;
}

}  // namespace talvo

namespace cinema {

using namespace talvo;

NodeData* LensGenerator::Alloc(GeListNode*) { return NewObjClear<LensGenerator>(); }

bool LensGenerator::Init(GeListNode* node, bool) {
  BaseContainer* bc = node ? static_cast<BaseList2D*>(node)->GetDataInstance() : nullptr;
  if (!bc) return false;
  const common_drave::LensGeneratorParameters d = common_drave::ProceduralLensDefaults();
  // Any default type other than 1 or 2 is stored as 0, the straight lens.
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
  // The existing cache is returned only when both checks report no change; otherwise the object is
  // built again below.
  if (!op->CheckCache(hh) && !op->IsDirty(kDirtyData)) return op->GetCache();
  common_drave::LensShape shape;
  shape.type = bc->GetInt32(kLensType);
  // Centimetres to metres: a stored 12 becomes 0.12.
  shape.diameter = bc->GetFloat(kLensDiameter) / 100;
  shape.l1 = bc->GetFloat(kLensLength1) / 100;
  shape.l2 = bc->GetFloat(kLensLength2) / 100;
  shape.l3 = bc->GetFloat(kLensLength3) / 100;
  const std::shared_ptr<const common_drave::LensMesh> built =
      KeptProceduralLensMesh(shape, bc->GetInt32(kLensSegments), bc->GetInt32(kLensBendSegments));
  if (!built) return nullptr;
  const common_drave::LensMesh& lens = *built;
  PolygonObject* mesh = MeshToPolygonObject(lens.mesh, 100);
  if (!mesh) return nullptr;
  if (BaseTag* phong = mesh->MakeTag(kTagPhong)) {
    phong->GetDataInstance()->SetBool(kPhongAngleLimit, true);
    // The builder gives degrees and the tag takes radians: 30 becomes about 0.524.
    phong->GetDataInstance()->SetFloat(kPhongAngle, lens.smooth_angle_deg * 0.017453292519943295);
  }
  // A negative index means the mesh has no glass faces to select.
  if (lens.glass_first_face >= 0) {
    if (auto* glass = static_cast<SelectionTag*>(mesh->MakeTag(kTagPolygonSelection))) {
      glass->SetName("Glass");
      // The glass must be the last run of faces, since the selection goes through to the final
      // polygon: from face 96 of 120 it covers 96 to 119.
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
    // Adjusts l1 and l2 in place, hence the separate copies of the values read; length 3 takes no
    // part.
    common_drave::ConstrainProceduralLens(bc->GetInt32(kLensType), diameter, l1, l2);
    // Only a length that was changed is written back, in centimetres again, so a shape that
    // already fits sets no parameter.
    if (l1 != read_l1) op->SetParameter(DescID(kLensLength1), GeData(l1 * 100));
    if (l2 != read_l2) op->SetParameter(DescID(kLensLength2), GeData(l2 * 100));
  }
  return ObjectData::Message(node, type, data);
}

}  // namespace cinema
