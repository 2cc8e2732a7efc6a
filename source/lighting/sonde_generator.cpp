/*
 * Builds the Sonde's small mesh and draws the light reading at its position in the viewport. Init
 * writes the switches, Message adds missing ones when a document loads, GetVirtualObjects turns
 * the mesh switch into geometry, and Draw reads the others. Draw must fill probe_ before it sets
 * the show flags and draws the panel, and probe_ keeps that reading afterwards for GetProbe.
 */
#include "lighting/sonde_generator.h"

#include "cinema/document.h"
#include "cinema/memory.h"
#include "cinema/plugins.h"
#include "cinema/view.h"
#include "core/command_icons.h"
#include "core/plugin_ids.h"
#include "geometry/sonde_mesh.h"
#include "projector/projector_messages.h"

namespace talvo {

bool RegisterSondeGenerator() {
  return cinema::RegisterObjectPlugin(kSondeId, "Sonde", cinema::kPluginHideInMenus | cinema::kObjectGenerator,
                                      cinema::SondeGenerator::Alloc, "osonde",
                                      GetCommandIcon(kIconSonde).get(), 0);
}

}  // namespace talvo

namespace cinema {

using namespace talvo;

namespace {

constexpr double kSondeRadius = 15;  // cm
constexpr double kSondePhongAngle = 0.6981317007977318;  // 40 degrees

// Makes a tag of the type at the front of the object's tags and sets its values; left out
// when it cannot be allocated.
template <class Fill>
void AddFrontTag(BaseObject* op, Int32 type, Fill&& fill) {
  if (BaseTag* tag = op->MakeTag(type, nullptr)) fill(*tag->GetDataInstance());
}

}  // namespace

NodeData* SondeGenerator::Alloc(GeListNode*) { return NewObjClear<SondeGenerator>(); }

bool SondeGenerator::Init(GeListNode* node, bool) {
  BaseContainer* bc = node ? static_cast<BaseObject*>(node)->GetDataInstance() : nullptr;
  if (!bc) return false;
  bc->SetBool(kSondeShowMesh, true);
  bc->SetBool(kSondeAlwaysShowReading, false);
  bc->SetBool(kSondeShowLux, true);
  bc->SetBool(kSondeShowDistance, true);
  bc->SetBool(kSondeShowPixelSize, true);
  bc->SetBool(kSondeOcclusion, true);
  return true;
}

bool SondeGenerator::Message(GeListNode* node, Int32 type, void* data) {
  if (type == kMsgDocumentEvent && data && node) {
    const Int32 code = static_cast<const DocumentEventRecord*>(data)->type;
    BaseContainer* bc = static_cast<BaseObject*>(node)->GetDataInstance();
    // Only an absent switch is written, so a stored false survives loading.
    if (bc && (code == kDocumentEventLoaded || code == kDocumentEventReady))
      for (Int32 id : {kSondeShowLux, kSondeShowDistance, kSondeShowPixelSize})
        if (!bc->Contains(id)) bc->SetBool(id, true);
  }
  return ObjectData::Message(node, type, data);
}

Int32 SondeGenerator::Draw(BaseObject* op, Int32 pass, BaseDraw* bd, BaseDrawHelp* bh) {
  if (pass != kDrawPassObject || !op || !bd || !bh) return ObjectData::Draw(op, pass, bd, bh);
  const BaseContainer* bc = op->GetDataInstance();
  BaseDocument* doc = bh->GetDocument();
  if (bc && doc && (bc->GetBool(kSondeAlwaysShowReading) || op->GetBit(kBitActive)) &&
      doc->GetActiveBaseDraw() == bd) {
    const Vector position = op->GetMg().off;
    // The Sonde itself is passed along so that its own mesh, which surrounds the position, casts
    // no shadow on it. A missing occlusion value counts as off here, while missing show switches
    // count as on.
    ProbeLuxAtPoint(probe_, doc, position, bc->GetBool(kSondeOcclusion, false), op);
    probe_.SetShowFlags(bc->GetBool(kSondeShowLux, true), bc->GetBool(kSondeShowDistance, true),
                        bc->GetBool(kSondeShowPixelSize, true));
    DrawProbeCross(bd, position);
    probe_.DrawReadingPanel(bd, position, op);
  }
  return ObjectData::Draw(op, pass, bd, bh);
}

BaseObject* SondeGenerator::GetVirtualObjects(BaseObject* op, const HierarchyHelp*) {
  const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc) return nullptr;
  // Hiding the mesh still yields an object, an empty null; nullptr is kept for missing data or a
  // failed allocation.
  if (!bc->GetBool(kSondeShowMesh, true)) return BaseObject::Alloc(kObjectNull);
  const common_drave::PolyMesh mesh = common_drave::BuildSondeMesh(kSondeRadius, false);
  PolygonObject* poly = PolygonObject::Alloc(Int32(mesh.points.size()), Int32(mesh.faces.size()));
  if (!poly) return nullptr;
  Vector* points = poly->GetPointW();
  for (std::size_t i = 0; i < mesh.points.size(); ++i) {
    const auto& p = mesh.points[i];
    // Turns the mesh's z axis into the host's y axis: (1, 2, 3) becomes (-2, 3, -1). The mapping
    // is a pure rotation, so the faces keep their winding.
    points[i] = {-p.y, p.z, -p.x};
  }
  CPolygon* polys = poly->GetPolygonW();
  for (std::size_t i = 0; i < mesh.faces.size(); ++i) {
    const std::vector<int32_t>& f = mesh.faces[i];
    if (f.size() < 3) continue;
    // A triangle repeats its third corner, so 0, 1, 2 is stored as 0, 1, 2, 2. A face with fewer
    // than three corners leaves its slot as allocated.
    polys[i] = {f[0], f[1], f[2], f.size() > 3 ? f[3] : f[2]};
  }
  AddFrontTag(poly, kTagPhong, [](BaseContainer& t) {
    t.SetInt32(kPhongAngleLimit, 1);
    t.SetFloat(kPhongAngle, kSondePhongAngle);
  });
  AddFrontTag(poly, 5637, [](BaseContainer& t) {
    t.SetInt32(1000, 0);
    t.SetInt32(1001, 0);
    t.SetInt32(1002, 0);
  });
  AddFrontTag(poly, kTagDisplay, [](BaseContainer& t) {
    t.SetInt32(1007, 1);
    t.SetInt32(1000, 4);
    t.SetInt32(1013, 1);
  });
  // The points were written directly, so the object has to be told to refresh what it derives from
  // them, such as its bounds.
  poly->Message(kMsgUpdate);
  return poly;
}

}  // namespace cinema
