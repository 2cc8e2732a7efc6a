#include "lighting/luma_scene.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "cinema/threads.h"
#include "core/plugin_ids.h"
#include "lighting/lux_probe.h"
#include "projector/projector_switches.h"

namespace talvo {

using namespace cinema;
using common_drave::kLumaHashPrime;
using common_drave::LumaHashDouble;
using common_drave::LumaHashWord;
using common_drave::Vector3D;

namespace {

constexpr uint64_t kGeometryHashBasis = 0x14650fb0739d0383ull;
constexpr Int32 kDirtyGeometry = kDirtyMatrix | kDirtyData | kDirtyCache;  // 22
constexpr Int32 kMapGranularity = 16;

bool Hidden(const BaseObject* op, bool parentHidden) {
  switch (op->GetEditorMode()) {
    case kModeUndef: return parentHidden;
    case kModeOff: return true;
    default: return false;
  }
}

uint64_t Address(const void* p) { return uint64_t(reinterpret_cast<uintptr_t>(p)); }

uint64_t HashMatrix(uint64_t h, const Matrix& m) {
  for (const Vector& v : {m.off, m.v1, m.v2, m.v3}) h = LumaHashDouble(LumaHashDouble(LumaHashDouble(h, v.x), v.y), v.z);
  return h;
}

// Host world (cm, Y up) to library metres (Z up).
Vector3D ToLibraryMetres(const Vector& p) { return {0.01 * p.x, 0.01 * p.z, 0.01 * p.y}; }

bool Meets(const DirtyBox& box, const common_drave::LumaBeam& beam) { return beam.MayTouchBox(box.min, box.max); }

}  // namespace

void LumaScene::Process(BaseObject* op, const BaseObject* owner, bool insideProjector,
                        std::vector<LumaReceiver>* receivers, uint64_t& sceneHash) {
  const PolygonObject* poly = static_cast<const PolygonObject*>(op);
  const Int32 polygonCount = poly->GetPolygonCount(), pointCount = poly->GetPointCount();
  const CPolygon* polygons = poly->GetPolygonR();
  const Vector* points = poly->GetPointR();
  if (polygonCount <= 0 || !polygons || !points) return;
  const Matrix mg = op->GetMg();
  const BaseSelect* slide = FindGateSelection(op);
  const BaseObject* geometryOwner = insideProjector && !slide ? owner : nullptr;
  const uint64_t slideWord = slide ? 1 : 2;

  uint64_t change = common_drave::kLumaHashBasis;
  for (uint64_t w : {Address(op), uint64_t(op->GetDirty(kDirtyGeometry)), uint64_t(polygonCount),
                     uint64_t(pointCount), Address(geometryOwner), slideWord})
    change = LumaHashWord(change, w);
  change = HashMatrix(change, mg);
  // The content hash samples at most 31 points; other point edits show in the change counter.
  uint64_t geometry = kGeometryHashBasis;
  for (uint64_t w : {uint64_t(polygonCount), uint64_t(pointCount), Address(geometryOwner), slideWord})
    geometry = LumaHashWord(geometry, w);
  geometry = HashMatrix(geometry, mg);
  const Int32 step = std::max<Int32>(1, pointCount / 16);
  for (Int32 i = 0; i < pointCount; i += step)
    geometry = LumaHashDouble(LumaHashDouble(LumaHashDouble(geometry, points[i].x), points[i].y), points[i].z);
  const uint64_t objectHash = (change ^ geometry) * kLumaHashPrime;
  sceneHash = (objectHash ^ sceneHash) * kLumaHashPrime;

  GeometryEntry& entry = geometryCache[op];
  if (entry.hash != objectHash || entry.triangles.empty()) {
    if (!entry.triangles.empty()) removedBoxes.push_back({entry.geometryHash, entry.boxMin, entry.boxMax});
    entry.geometryHash = geometry;
    entry.hash = objectHash;
    entry.owner = geometryOwner;
    entry.triangles.clear();
    entry.boxMin = {1e300, 1e300, 1e300};
    entry.boxMax = {-1e300, -1e300, -1e300};
    try {
      entry.triangles.reserve(2 * std::size_t(polygonCount));
      const auto corner = [&](Int32 i) {
        const Vector3D p = ToLibraryMetres(mg * points[i]);
        entry.boxMin = {std::min(entry.boxMin.x, p.x), std::min(entry.boxMin.y, p.y), std::min(entry.boxMin.z, p.z)};
        entry.boxMax = {std::max(entry.boxMax.x, p.x), std::max(entry.boxMax.y, p.y), std::max(entry.boxMax.z, p.z)};
        return p;
      };
      for (Int32 k = 0; k < polygonCount; ++k) {
        if (slide && slide->IsSelected(k)) continue;
        const CPolygon& q = polygons[k];
        const auto valid = [&](Int32 i) { return i >= 0 && i < pointCount; };
        if (!valid(q.a) || !valid(q.b) || !valid(q.c) || !valid(q.d)) continue;
        const Vector3D a = corner(q.a), b = corner(q.b), c = corner(q.c);
        entry.triangles.push_back({{a, b, c}, -1});
        if (q.d != q.c) entry.triangles.push_back({{a, c, corner(q.d)}, -1});
      }
    } catch (const std::bad_alloc&) {
      // No room for the triangles: the object neither shadows nor counts as changed; the next
      // gathering tries again (an entry without triangles is always rebuilt).
      entry.triangles = {};
    }
    if (!entry.triangles.empty()) addedBoxes.push_back({entry.geometryHash, entry.boxMin, entry.boxMax});
  }
  entry.visited = true;
  if (!insideProjector && receivers) receivers->push_back({op, mg, geometry});
}

void LumaScene::Walk(BaseObject* first, bool parentHidden, const BaseObject* owner, bool insideProjector,
                     std::vector<LumaReceiver>* receivers, uint64_t& sceneHash) {
  for (BaseObject* op = first; op; op = op->GetNext()) {
    if (op->GetType() == kSondeId) continue;
    const bool isProjector = op->GetType() == kProjectorGeneratorId;
    const BaseObject* o = isProjector ? op : owner;
    const bool inside = insideProjector || isProjector;
    const bool hidden = Hidden(op, parentHidden);
    if (BaseObject* cache = op->GetDeformCache() ? op->GetDeformCache() : op->GetCache()) {
      if (!hidden) Walk(cache, false, o, inside, receivers, sceneHash);
    } else if (!hidden && !op->GetBit(kBitControlObject) && op->GetType() == kObjectPolygon) {
      Process(op, o, inside, receivers, sceneHash);
    }
    Walk(op->GetDown(), hidden, o, inside, receivers, sceneHash);
  }
}

void LumaScene::GatherGeometry(BaseDocument* doc, std::vector<LumaReceiver>* receivers, uint64_t& sceneHash) {
  if (receivers) receivers->clear();
  for (auto& [object, entry] : geometryCache) entry.visited = false;
  if (doc) Walk(doc->GetFirstObject(), false, nullptr, false, receivers, sceneHash);
  for (auto it = geometryCache.begin(); it != geometryCache.end();) {
    if (it->second.visited) {
      ++it;
      continue;
    }
    if (!it->second.triangles.empty())
      removedBoxes.push_back({it->second.geometryHash, it->second.boxMin, it->second.boxMax});
    it = geometryCache.erase(it);
  }
  // Geometry that came back unchanged (a generator rebuilt the same cache) cancels out.
  std::vector<bool> paired(removedBoxes.size(), false);
  for (const ChangedBox& added : addedBoxes) {
    bool cancelled = false;
    for (std::size_t r = 0; r < removedBoxes.size() && !cancelled; ++r) {
      if (paired[r] || removedBoxes[r].geometryHash != added.geometryHash) continue;
      paired[r] = cancelled = true;
    }
    if (!cancelled) dirtyBoxes.push_back({added.min, added.max});
  }
  for (std::size_t r = 0; r < removedBoxes.size(); ++r)
    if (!paired[r]) dirtyBoxes.push_back({removedBoxes[r].min, removedBoxes[r].max});
  removedBoxes.clear();
  addedBoxes.clear();
}

void LumaScene::UpdateDepthMaps(common_drave::LumaBeamSet& beams, int32_t resolution) {
  const std::size_t n = beams.beams.size();
  beams.depthMaps.assign(n, nullptr);
  depthMapSerials.assign(n, 0);
  for (auto& [key, entry] : depthMapCache) entry.used = false;
  std::vector<std::size_t> rebuild;
  std::vector<DepthMapEntry*> entries(n, nullptr);
  for (std::size_t i = 0; i < n; ++i) {
    const BaseObject* key = i < projectorObjects.size() ? projectorObjects[i] : nullptr;
    DepthMapEntry& entry = depthMapCache[key];
    // A projector listed twice (or a second beam without one) would share the first one's
    // map and have it written by two rebuilds at once: such a beam gets no map.
    if (entry.used) continue;
    entry.used = true;
    entries[i] = &entry;
    beams.depthMaps[i] = &entry.map;
    const common_drave::LumaBeam& beam = beams.beams[i];
    const uint64_t h = (beam.Hash() ^ uint64_t(int64_t(resolution))) * kLumaHashPrime;
    const bool touched =
        std::any_of(dirtyBoxes.begin(), dirtyBoxes.end(), [&](const DirtyBox& b) { return Meets(b, beam); });
    if (forceRebuild || h != entry.hash || resolution != entry.map.resolution || touched) {
      entry.hash = h;
      entry.serial = serialCounter++;
      rebuild.push_back(i);
    }
    depthMapSerials[i] = entry.serial;
  }
  std::erase_if(depthMapCache, [](const auto& item) { return !item.second.used; });

  if (!rebuild.empty()) {
    std::vector<const GeometryEntry*> occluders;
    for (const auto& [object, entry] : geometryCache)
      if (!entry.triangles.empty()) occluders.push_back(&entry);
    const auto task = [&](Int32 k) {
      const std::size_t i = rebuild[std::size_t(k)];
      const common_drave::LumaBeam& beam = beams.beams[i];
      const BaseObject* projector = i < projectorObjects.size() ? projectorObjects[i] : nullptr;
      DepthMapEntry& entry = *entries[i];
      if (!entry.map.Reset(resolution)) {
        entry.hash = 0;  // no cells: shadows nothing now, rebuilt at the next update
        return;
      }
      for (const GeometryEntry* occluder : occluders) {
        if (projector && occluder->owner == projector) continue;
        if (!beam.MayTouchBox(occluder->boxMin, occluder->boxMax)) continue;
        entry.map.RasteriseTriangles(beam, occluder->triangles.data(), occluder->triangles.size(), -1);
      }
    };
    const Int32 count = Int32(rebuild.size());
    if (!ParallelFor(count, kMapGranularity, task))
      for (Int32 k = 0; k < count; ++k) task(k);
  }
  mapsRebuilt = int32_t(rebuild.size());
  dirtyBoxes.clear();
  forceRebuild = false;
}

void LumaScene::Reset() {
  removedBoxes.clear();
  addedBoxes.clear();
  geometryCache.clear();
  depthMapCache.clear();
  projectorObjects.clear();
  depthMapSerials.clear();
  dirtyBoxes.clear();
  mapsRebuilt = 0;
  forceRebuild = true;
}

void LumaScene::AddDirtyBox(const Vector3D& min, const Vector3D& max) { dirtyBoxes.push_back({min, max}); }

ConeLightSource LightSourceFromProjectorCone(const ProjectorLightInfo& info) {
  ConeLightSource out;
  out.source = MakeProjectorLightSource(info, "");
  if (const std::optional<common_drave::Matrix4x4> inverse = out.source.cone_world.Inverse()) {
    out.inverse = *inverse;
    out.invertible = true;
  }
  return out;
}

void CollectLumaBeams(BaseObject* first, common_drave::LumaBeamSet& beams, std::vector<BaseObject*>& projectors) {
  std::vector<BaseObject*> found;
  CollectProjectorsUnder(first, found);
  for (BaseObject* op : found) {
    ProjectorLightInfo info;
    if (!QueryProjectorLight(op, &info)) continue;
    beams.beams.push_back(common_drave::MakeLumaBeam(LightSourceFromProjectorCone(info).source));
    projectors.push_back(op);
  }
}

}  // namespace talvo
