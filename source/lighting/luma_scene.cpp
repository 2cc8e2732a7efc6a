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
// One map per claim: a map's cost varies by far more than the claims' overhead.
constexpr Int32 kMapGranularity = 1;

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

// A tree of the occluders' boxes: each node bounds a run of order, split at the middle of its
// centres' longest side until four or fewer remain. A node's box is widened by far more than
// the rounding of the beam's plane tests, so a node that a beam surely misses holds only
// boxes that the beam's own test would reject: the beams find the same occluders as by
// testing every box, without testing every box.
class OccluderTree {
 public:
  explicit OccluderTree(const std::vector<const GeometryEntry*>& occluders) : occluders_(occluders) {
    order_.resize(occluders.size());
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = uint32_t(i);
    if (!order_.empty()) Build(0, uint32_t(order_.size()));
  }

  // The occluders whose boxes the beam may touch (MayTouchBox), in no fixed order.
  template <typename Visit>
  void Collect(const common_drave::LumaBeam& beam, Visit&& visit) const {
    if (nodes_.empty()) return;
    uint32_t stack[64];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
      const Node& node = nodes_[stack[--top]];
      if (!beam.MayTouchBox(node.lo, node.hi)) continue;
      if (node.left == 0) {
        for (uint32_t k = node.begin; k < node.end; ++k) {
          const GeometryEntry* o = occluders_[order_[k]];
          if (beam.MayTouchBox(o->boxMin, o->boxMax)) visit(o);
        }
        continue;
      }
      stack[top++] = node.left;
      stack[top++] = node.left + 1;
    }
  }

 private:
  struct Node {
    Vector3D lo, hi;
    uint32_t begin = 0, end = 0, left = 0;  // left: first of two children, 0 for a leaf
  };

  void Build(uint32_t begin, uint32_t end) {
    struct Job {
      uint32_t node, begin, end, depth;
    };
    nodes_.push_back({});
    std::vector<Job> jobs{{0, begin, end, 0}};
    while (!jobs.empty()) {
      const Job job = jobs.back();
      jobs.pop_back();
      Vector3D lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300}, clo = lo, chi = hi;
      for (uint32_t k = job.begin; k < job.end; ++k) {
        const GeometryEntry* o = occluders_[order_[k]];
        lo = {std::min(lo.x, o->boxMin.x), std::min(lo.y, o->boxMin.y), std::min(lo.z, o->boxMin.z)};
        hi = {std::max(hi.x, o->boxMax.x), std::max(hi.y, o->boxMax.y), std::max(hi.z, o->boxMax.z)};
        const Vector3D c = (o->boxMin + o->boxMax) * 0.5;
        clo = {std::min(clo.x, c.x), std::min(clo.y, c.y), std::min(clo.z, c.z)};
        chi = {std::max(chi.x, c.x), std::max(chi.y, c.y), std::max(chi.z, c.z)};
      }
      // Widened by a millionth of its size and a micrometre: the beam tests round at 1e-16.
      const double size = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z, std::abs(lo.x), std::abs(lo.y),
                                    std::abs(lo.z), std::abs(hi.x), std::abs(hi.y), std::abs(hi.z)});
      const double widen = 1e-6 * size + 1e-6;
      Node& node = nodes_[job.node];
      node.lo = lo - Vector3D{widen, widen, widen};
      node.hi = hi + Vector3D{widen, widen, widen};
      node.begin = job.begin;
      node.end = job.end;
      // The stack of a search holds at most one node per level and two at the last.
      if (job.end - job.begin <= 4 || job.depth >= 60) continue;
      const Vector3D span = chi - clo;
      const int axis = span.x >= span.y && span.x >= span.z ? 0 : span.y >= span.z ? 1 : 2;
      const auto centre = [&](uint32_t i) {
        const GeometryEntry* o = occluders_[i];
        return axis == 0   ? o->boxMin.x + o->boxMax.x
               : axis == 1 ? o->boxMin.y + o->boxMax.y
                           : o->boxMin.z + o->boxMax.z;
      };
      const uint32_t mid = job.begin + (job.end - job.begin) / 2;
      std::nth_element(order_.begin() + job.begin, order_.begin() + mid, order_.begin() + job.end,
                       [&](uint32_t a, uint32_t b) { return centre(a) < centre(b); });
      const uint32_t left = uint32_t(nodes_.size());
      nodes_[job.node].left = left;
      nodes_.push_back({});
      nodes_.push_back({});
      jobs.push_back({left, job.begin, mid, job.depth + 1});
      jobs.push_back({left + 1, mid, job.end, job.depth + 1});
    }
  }

  const std::vector<const GeometryEntry*>& occluders_;
  std::vector<uint32_t> order_;
  std::vector<Node> nodes_;
};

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
    const OccluderTree tree(occluders);
    const auto task = [&](Int32 k) {
      const std::size_t i = rebuild[std::size_t(k)];
      const common_drave::LumaBeam& beam = beams.beams[i];
      const BaseObject* projector = i < projectorObjects.size() ? projectorObjects[i] : nullptr;
      DepthMapEntry& entry = *entries[i];
      thread_local common_drave::BeamDepthMap whole;
      common_drave::BeamDepthMap& drawn = keepLitCellsOnly ? whole : entry.map;
      if (!drawn.Reset(resolution)) {
        entry.map = common_drave::BeamDepthMap{};
        entry.hash = 0;  // no cells: shadows nothing now, rebuilt at the next update
        return;
      }
      // Nearest bodies first, so that those they hide are skipped whole; a cell keeps the
      // nearest depth drawn into it whatever the order, so the map is the same.
      common_drave::DepthMapBuilder builder(drawn, beam);
      std::vector<std::pair<double, const GeometryEntry*>> inBeam;
      tree.Collect(beam, [&](const GeometryEntry* occluder) {
        if (!(projector && occluder->owner == projector))
          inBeam.emplace_back(builder.NearDepth(occluder->boxMin, occluder->boxMax), occluder);
      });
      std::sort(inBeam.begin(), inBeam.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (const auto& [near, occluder] : inBeam)
        if (builder.MayShow(occluder->boxMin, occluder->boxMax))
          builder.Draw(occluder->triangles.data(), occluder->triangles.size(), -1);
      if (keepLitCellsOnly && !entry.map.KeepLitCells(whole, beam)) {
        entry.map = common_drave::BeamDepthMap{};
        entry.hash = 0;  // as above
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
