/*
 * Measures how projector beams cover the visible polygon geometry of a document, and hashes the
 * same inputs into a signature that can be compared cheaply. Two gathering passes, light sources
 * first and receivers second, fold what they find into one running hash. The signature function
 * stops there, while the coverage function also copies the receivers into library meshes and has
 * the library sample them, sending each occlusion question back to the probe state. Both start
 * from the same constant and gather in the same order, which matters because the hash depends on
 * order.
 */
#include "lighting/scene_beam_coverage.h"

#include <bit>

#include "core/plugin_ids.h"

namespace talvo {

using namespace cinema;

namespace {

constexpr uint64_t kFnvPrime = 0x100000001b3ULL;
constexpr int32_t kTotalSamples = 6000;
constexpr int32_t kPieceSampleCap = 400;
constexpr int32_t kTestBudget = 30000;

void Fold(uint64_t* h, uint64_t word) { *h = (*h ^ word) * kFnvPrime; }
// Hashes the bit pattern, so any change of representation counts, even 0.0 against -0.0.
void Fold(uint64_t* h, double value) { Fold(h, std::bit_cast<uint64_t>(value)); }
void Fold(uint64_t* h, const common_drave::Vector3D& p) {
  Fold(h, p.x);
  Fold(h, p.y);
  Fold(h, p.z);
}

// Centimetres with Y up become metres with Z up: {100, 200, 300} turns into {1, 3, 2}. ToHost is
// the inverse, so the two must change together.
common_drave::Vector3D ToLibrary(const Vector& p) { return {p.x / 100.0, p.z / 100.0, p.y / 100.0}; }
Vector ToHost(const common_drave::Vector3D& p) { return {100.0 * p.x, 100.0 * p.z, 100.0 * p.y}; }

// An explicit mode beats the parent's state, so a child switched on stays visible under a hidden
// parent.
bool Hidden(const BaseObject* op, bool parent_hidden) {
  switch (op->GetEditorMode()) {
    case kModeOff: return true;
    case kModeOn: return false;
    default: return parent_hidden;
  }
}

void FoldSource(uint64_t* h, const BaseObject* op, const common_drave::ProjectorLightSource& s) {
  Fold(h, op->GetGUID());
  const common_drave::Matrix4x4& frame = s.cone_world;
  // The origin plus one point along each of two axes pins down position and aim, so turning a
  // projector in place still changes the hash.
  Fold(h, frame.Position());
  Fold(h, frame.TransformPoint({0.0, 0.0, -1.0}));
  Fold(h, frame.TransformPoint({1.0, 0.0, 0.0}));
  for (const double v : {s.screen_width, s.aspect, s.screen_distance, s.nominal_distance, s.lens_shift_h,
                         s.lens_shift_v, s.aperture_width}) {
    Fold(h, v);
  }
}

// World points in metres, Z up; each quadrangle as two triangles.
common_drave::ReceiverMesh ReceiverMeshOf(const BaseObject* op) {
  const auto* poly = static_cast<const PolygonObject*>(op);
  common_drave::ReceiverMesh mesh;
  const Vector* points = poly->GetPointR();
  const CPolygon* polygons = poly->GetPolygonR();
  if (!points || !polygons || poly->GetPointCount() == 0) return mesh;
  const Matrix mg = op->GetMg();
  mesh.points.reserve(static_cast<std::size_t>(poly->GetPointCount()));
  for (Int32 i = 0; i < poly->GetPointCount(); ++i) mesh.points.push_back(ToLibrary(mg * points[i]));
  for (Int32 i = 0; i < poly->GetPolygonCount(); ++i) {
    const CPolygon& p = polygons[i];
    mesh.triangles.push_back({p.a, p.b, p.c});
    // A triangle repeats its third index: {0, 1, 2, 2} adds one triangle, {0, 1, 2, 3} adds 0-1-2
    // and 0-2-3.
    if (p.c != p.d) mesh.triangles.push_back({p.a, p.c, p.d});
  }
  return mesh;
}

}  // namespace

void GatherSceneLightSources(BaseDocument* doc, std::vector<common_drave::ProjectorLightSource>* sources,
                             std::vector<BaseObject*>* projectors, uint64_t* signature) {
  std::vector<common_drave::ProjectorLightSource> found;
  std::vector<BaseObject*> objects;
  CollectProjectorLightSources(doc, &found, &objects, {});
  // Needs objects[i] to be the projector of found[i], and must run before the moves below empty
  // both vectors. The signature pointer is required; the two outputs may be null.
  for (std::size_t i = 0; i < found.size(); ++i) FoldSource(signature, objects[i], found[i]);
  if (sources) *sources = std::move(found);
  if (projectors) *projectors = std::move(objects);
}

void GatherReceiverObjects(const BaseObject* first, bool parent_hidden, std::vector<const BaseObject*>* receivers,
                           uint64_t* signature) {
  for (const BaseObject* op = first; op; op = op->GetNext()) {
    const Int32 type = op->GetType();
    // Skips the whole subtree, caches and children included, but goes on with the siblings.
    if (type == kProjectorGeneratorId || type == kSondeId) continue;
    const bool hidden = Hidden(op, parent_hidden);
    if (const BaseObject* cache = op->GetDeformCache() ? op->GetDeformCache() : op->GetCache()) {
      // The cache replaces the object itself as receiver, and its visibility starts afresh because
      // the owner is already known to be visible.
      if (!hidden) GatherReceiverObjects(cache, false, receivers, signature);
    } else if (!hidden && type == kObjectPolygon && !op->GetBit(kBitControlObject) && !FindGateSelection(op) &&
               static_cast<const PolygonObject*>(op)->GetPolygonCount() > 0) {
      Fold(signature, op->GetGUID());
      // The dirty count stands in for the geometry, so no points are read for the signature.
      Fold(signature, static_cast<uint64_t>(op->GetDirty(kDirtyMatrix | kDirtyData | kDirtyCache)));
      if (receivers) receivers->push_back(op);
    }
    // Descends even below a hidden object, since a child may be switched on explicitly.
    GatherReceiverObjects(op->GetDown(), hidden, receivers, signature);
  }
}

uint64_t SceneBeamSignature(BaseDocument* doc) {
  uint64_t signature = kBeamSignatureStart;
  if (!doc) return signature;
  GatherSceneLightSources(doc, nullptr, nullptr, &signature);
  GatherReceiverObjects(doc->GetFirstObject(), false, nullptr, &signature);
  return signature;
}

common_drave::BeamCoverageResult ComputeSceneBeamCoverage(LuxProbeState& state, BaseDocument* doc) {
  if (!doc) return {};
  uint64_t signature = kBeamSignatureStart;
  std::vector<common_drave::ProjectorLightSource> sources;
  std::vector<BaseObject*> projectors;
  GatherSceneLightSources(doc, &sources, &projectors, &signature);
  if (sources.empty()) return {};
  std::vector<const BaseObject*> objects;
  GatherReceiverObjects(doc->GetFirstObject(), false, &objects, &signature);
  std::vector<common_drave::ReceiverMesh> receivers;
  receivers.reserve(objects.size());
  for (const BaseObject* op : objects) {
    common_drave::ReceiverMesh mesh = ReceiverMeshOf(op);
    if (!mesh.points.empty()) receivers.push_back(std::move(mesh));
  }
  const common_drave::IlluminanceOcclusionTest occluded =
      [&](std::size_t i, const common_drave::ProjectorLightSource& source, const common_drave::Vector3D& point) {
        // Passing the emitter keeps a projector's own parts from shadowing its beam.
        const BaseObject* emitter = i < projectors.size() ? projectors[i] : nullptr;
        return state.SegmentBlocked(doc, ToHost(source.cone_world.Position()), ToHost(point), nullptr, emitter);
      };
  // Must stay alive during the call below, so that its many segment tests share one kept occluder
  // list.
  const LuxProbeState::OccluderPass pass(state);
  return common_drave::ComputeBeamCoverage(sources, receivers, occluded, kTotalSamples, kPieceSampleCap, kTestBudget);
}

}  // namespace talvo
