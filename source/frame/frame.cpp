/*
 * Provides a generator object that turns four lengths into a tube frame mesh. Init stores the
 * default lengths in the object's container, and GetVirtualObjects reads them back under the same
 * ids when the host asks for geometry. The container holds centimetres, while the mesh builder is
 * given a hundredth of each value and its result is scaled up again.
 */
#include "frame/frame.h"

#include <numbers>

#include "cinema/memory.h"
#include "cinema/plugins.h"
#include "core/host_units.h"
#include "core/plugin_ids.h"
#include "core/polygon_meshes.h"
#include "geometry/procedural_preset_format.h"
#include "geometry/tube_frame_mesh.h"

namespace talvo {

const std::vector<ParamRow>& FrameParamTable() {
  // Built on the first call and kept, so the returned reference stays valid for later callers.
  static const std::vector<ParamRow> rows = {
      {kFrameWidth, cinema::Int32(cinema::DataType::Float)},
      {kFrameHeight, cinema::Int32(cinema::DataType::Float)},
      {kFrameDepth, cinema::Int32(cinema::DataType::Float)},
      {kFrameTube, cinema::Int32(cinema::DataType::Float)},
  };
  return rows;
}

bool RegisterFrameObject() {
  return cinema::RegisterObjectPlugin(kFrameId, "Frame", cinema::kPluginHideInMenus | cinema::kObjectGenerator,
                                      cinema::Frame::Alloc, "frame", nullptr, 0);
}

}  // namespace talvo

namespace cinema {

using namespace talvo;

NodeData* Frame::Alloc(GeListNode*) { return NewObjClear<Frame>(); }

bool Frame::Init(GeListNode* node, bool) {
  BaseContainer* bc = node ? static_cast<BaseList2D*>(node)->GetDataInstance() : nullptr;
  if (!bc) return false;
  const common_drave::FrameObjectParameters d = common_drave::FrameObjectDefaults();
  bc->SetFloat(kFrameWidth, RoundedCentimetres(d.width));
  bc->SetFloat(kFrameHeight, RoundedCentimetres(d.height));
  bc->SetFloat(kFrameDepth, RoundedCentimetres(d.depth));
  bc->SetFloat(kFrameTube, RoundedCentimetres(d.tube_diameter));
  return true;
}

BaseObject* Frame::GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) {
  const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc) return nullptr;
  // The cached mesh is reused when the host finds the cache valid and no parameter has changed;
  // either condition failing leads to a rebuild.
  if (!op->CheckCache(hh) && !op->IsDirty(kDirtyData)) return op->GetCache();
  // A width of 250 goes in as 2.5, and the factor 100 given to MeshToPolygonObject below brings it
  // back to 250. The two factors must change together.
  const std::optional<common_drave::TubeFrameMesh> built =
      common_drave::BuildTubeFrameMesh(bc->GetFloat(kFrameWidth) / 100, bc->GetFloat(kFrameHeight) / 100,
                                       bc->GetFloat(kFrameDepth) / 100, bc->GetFloat(kFrameTube) / 100);
  if (!built) return nullptr;
  const common_drave::TubeFrameMesh& frame = *built;
  PolygonObject* mesh = MeshToPolygonObject(frame.mesh, 100);
  if (!mesh) return nullptr;
  // Shading is optional: if the tag can't be made, the mesh is still returned without it.
  if (BaseTag* phong = mesh->MakeTag(kTagPhong)) {
    BaseContainer* p = phong->GetDataInstance();
    p->SetBool(kPhongAngleLimit, true);
    // The builder gives degrees and the tag takes radians, so 30 becomes about 0.524.
    p->SetFloat(kPhongAngle, frame.smooth_angle_deg * std::numbers::pi / 180);
    p->SetBool(kPhongUseEdgeBreaks, true);
  }
  mesh->Message(kMsgUpdate);
  return mesh;
}

}  // namespace cinema
