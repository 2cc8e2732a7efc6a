/*
 * Traces which polygon surfaces the document's projectors light. It collects a light source for
 * each projector that is switched on and answers the light query, then walks the hierarchy for
 * visible polygon objects and turns them into triangle meshes. The beam library samples these and
 * calls back into the probe state for each shadow test. Host coordinates are converted on the way
 * out to the library and converted back inside that callback.
 */
#include "projector/scene_beam_coverage.h"

#include <exception>
#include <vector>

#include "main/plugin_ids.h"
#include "projector/projector_manager_command.h"
#include "projector/projector_services.h"

namespace talvo {

using namespace cinema;

namespace {

constexpr int32_t kTotalSamples = 6000;
constexpr int32_t kPieceSampleCap = 400;
constexpr int32_t kTestBudget = 30000;

// Centimetres become metres and the y and z axes swap: host (100, 200, 300) becomes (1, 3, 2), and
// ToHost turns that back into (100, 200, 300). The two must stay exact inverses, or shadow tests
// would run at other points than the ones sampled.
common_drave::Vector3D ToLibrary(const Vector& p) { return {p.x / 100.0, p.z / 100.0, p.y / 100.0}; }
Vector ToHost(const common_drave::Vector3D& p) { return {100.0 * p.x, 100.0 * p.z, 100.0 * p.y}; }

// An explicit mode on the object wins over its parent, so an object set to on stays visible under
// a hidden one; any other mode inherits.
bool Hidden(const BaseObject* op, bool parent_hidden) {
  switch (op->GetEditorMode()) {
    case kModeOff: return true;
    case kModeOn: return false;
    default: return parent_hidden;
  }
}

void GatherReceiverObjects(const BaseObject* first, bool parent_hidden, std::vector<const BaseObject*>* out) {
  for (const BaseObject* op = first; op; op = op->GetNext()) {
    // Skips the whole subtree, since the descent to the children is at the end of the loop body.
    if (op->GetType() == kProjectorGeneratorId || op->GetType() == kSondeId) continue;
    const bool hidden = Hidden(op, parent_hidden);
    if (const BaseObject* cache = op->GetDeformCache() ? op->GetDeformCache() : op->GetCache()) {
      // The cache root starts as not hidden because the visibility of its owner has just been
      // settled.
      if (!hidden) GatherReceiverObjects(cache, false, out);
    } else if (!hidden && op->GetType() == kObjectPolygon && !op->GetBit(kBitControlObject) &&
               !FindGateSelection(op) && static_cast<const PolygonObject*>(op)->GetPolygonCount() > 0) {
      out->push_back(op);
    }
    // Runs for hidden objects too, because a child may be switched on explicitly.
    GatherReceiverObjects(op->GetDown(), hidden, out);
  }
}

// The object must be a polygon object, which the gathering step ensures. Without point or polygon
// arrays the mesh stays empty and the caller drops it.
common_drave::ReceiverMesh ReceiverMeshOf(const BaseObject* op) {
  const auto* poly = static_cast<const PolygonObject*>(op);
  common_drave::ReceiverMesh mesh;
  const Vector* points = poly->GetPointR();
  const CPolygon* polygons = poly->GetPolygonR();
  if (!points || !polygons) return mesh;
  const Matrix mg = op->GetMg();
  for (Int32 i = 0; i < poly->GetPointCount(); ++i) mesh.points.push_back(ToLibrary(mg * points[i]));
  for (Int32 i = 0; i < poly->GetPolygonCount(); ++i) {
    const CPolygon& p = polygons[i];
    mesh.triangles.push_back({p.a, p.b, p.c});
    // A triangle is stored with c equal to d. A quad 0, 1, 2, 3 gives (0, 1, 2) and (0, 2, 3).
    if (p.c != p.d) mesh.triangles.push_back({p.a, p.c, p.d});
  }
  return mesh;
}

}  // namespace

common_drave::BeamCoverageResult ComputeSceneBeamCoverage(LuxProbeState& state, BaseDocument* doc) {
  if (!doc) return {};
  std::vector<common_drave::ProjectorLightSource> sources;
  // Parallel to the sources: both grow together, so the index handed to the occlusion test finds
  // the projector that emits the beam.
  std::vector<BaseObject*> emitters;
  for (BaseObject* op : ListProjectorsInDocument(doc)) {
    ProjectorLightInfo info;
    if (!op->GetDeformMode() || !QueryProjectorLight(op, &info)) continue;
    sources.push_back(MakeProjectorLightSource(info, ""));
    emitters.push_back(op);
  }
  if (sources.empty()) return {};
  std::vector<const BaseObject*> objects;
  GatherReceiverObjects(doc->GetFirstObject(), false, &objects);
  std::vector<common_drave::ReceiverMesh> receivers;
  for (const BaseObject* op : objects) {
    common_drave::ReceiverMesh mesh = ReceiverMeshOf(op);
    if (!mesh.points.empty()) receivers.push_back(std::move(mesh));
  }
  // Captures locals by reference, so the test must not outlive this call.
  const common_drave::IlluminanceOcclusionTest test =
      [&](std::size_t i, const common_drave::ProjectorLightSource& source, const common_drave::Vector3D& point) {
        const BaseObject* emitter = i < emitters.size() ? emitters[i] : nullptr;
        return state.SegmentBlocked(doc, ToHost(source.cone_world.Position()), ToHost(point), nullptr, emitter);
      };
  return common_drave::ComputeBeamCoverage(sources, receivers, test, kTotalSamples, kPieceSampleCap, kTestBudget);
}

}  // namespace talvo
