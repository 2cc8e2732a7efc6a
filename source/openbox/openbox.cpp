/*
 * Registers a generator object, hidden in menus, that builds a box mesh from its parameters. Init
 * stores the starting values, and GetVirtualObjects later reads the container, has
 * BuildProjectionGate compute the geometry and turns the result into a polygon object. The face
 * that carries the slide is marked by a named polygon selection, so other code can find it without
 * knowing its index.
 */
#include "openbox/openbox.h"

#include "cinema/description.h"
#include "cinema/memory.h"
#include "cinema/plugins.h"
#include "core/plugin_ids.h"
#include "core/polygon_meshes.h"
#include "geometry/projection_gate_mesh.h"

namespace talvo {

const std::vector<ParamRow>& OpenBoxParamTable() {
  constexpr cinema::Int32 kFloat = cinema::Int32(cinema::DataType::Float);
  constexpr cinema::Int32 kVector = cinema::Int32(cinema::DataType::Vector);
  // Built once and kept for the life of the process, so the returned reference stays valid.
  static const std::vector<ParamRow> rows = {
      {kOpenBoxWidth, kFloat},   {kOpenBoxHeight, kFloat},  {kOpenBoxDepth, kFloat},
      {kOpenBoxOffsetX, kFloat}, {kOpenBoxOffsetY, kFloat}, {kOpenBoxShowSlide, cinema::kDescTypeBool},
      {kOpenBoxCorner1, kVector}, {kOpenBoxCorner1 + 1, kVector}, {kOpenBoxCorner1 + 2, kVector},
      {kOpenBoxCorner4, kVector}, {kOpenBoxScale, kFloat},
  };
  return rows;
}

bool RegisterOpenBoxObject() {
  return cinema::RegisterObjectPlugin(kOpenBoxId, "OpenBox", cinema::kPluginHideInMenus | cinema::kObjectGenerator,
                                      cinema::OpenBox::Alloc, "oopenbox", nullptr, 0);
}

}  // namespace talvo

namespace cinema {

using namespace talvo;

NodeData* OpenBox::Alloc(GeListNode*) { return NewObjClear<OpenBox>(); }

bool OpenBox::Init(GeListNode* node, bool) {
  BaseContainer* bc = node ? static_cast<BaseList2D*>(node)->GetDataInstance() : nullptr;
  // The collar corners and scale are not stored here; until something sets them, GetVirtualObjects
  // works with their fallbacks.
  if (!bc) return false;
  bc->SetFloat(kOpenBoxWidth, 100.0);
  bc->SetFloat(kOpenBoxHeight, 100.0);
  bc->SetFloat(kOpenBoxDepth, 100.0);
  bc->SetFloat(kOpenBoxOffsetX, 0.0);
  bc->SetFloat(kOpenBoxOffsetY, 0.0);
  bc->SetBool(kOpenBoxShowSlide, true);
  return true;
}

BaseObject* OpenBox::GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) {
  const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc) return nullptr;
  // The cached mesh is reused only if the host accepts the cache and the parameters have not
  // changed.
  if (!op->CheckCache(hh) && !op->IsDirty(kDirtyData)) return op->GetCache();
  common_drave::ProjectionGateParams gate;
  gate.width = bc->GetFloat(kOpenBoxWidth);
  gate.height = bc->GetFloat(kOpenBoxHeight);
  gate.depth = bc->GetFloat(kOpenBoxDepth);
  gate.offset_right = bc->GetFloat(kOpenBoxOffsetX);
  gate.offset_up = bc->GetFloat(kOpenBoxOffsetY);
  gate.show_slide = bc->GetBool(kOpenBoxShowSlide);
  gate.collar = true;
  for (Int32 i = 0; i < 4; ++i) {
    const Vector q = bc->GetVector(kOpenBoxCorner1 + i);
    // Reorders the axes for the gate builder and flips one sign: (1, 2, 3) becomes (2, 3, -1).
    gate.cone_corners[std::size_t(i)] = {q.y, q.z, -q.x};
  }
  gate.collar_scale = bc->GetFloat(kOpenBoxScale, 1.0);
  const common_drave::ProjectionGateMesh box = common_drave::BuildProjectionGate(gate);
  if (box.mesh.polygons.empty()) return nullptr;
  PolygonObject* mesh = MeshToPolygonObject(box.mesh, 1);
  if (!mesh) return nullptr;
  // A negative index means that no slide face was built. If the tag cannot be made, the mesh is
  // still returned, without the selection.
  if (box.slide_face >= 0) {
    if (auto* slide = static_cast<SelectionTag*>(mesh->MakeTag(kTagPolygonSelection, mesh->GetTag(kTagUvw)))) {
      slide->SetName(kOpenBoxSlideSelection);
      slide->GetBaseSelect()->Select(box.slide_face);
    }
  }
  // Tells the object that its geometry has changed, once points and tags are in place. The host
  // takes over the returned mesh.
  mesh->Message(kMsgUpdate);
  return mesh;
}

}  // namespace cinema
