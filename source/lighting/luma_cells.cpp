#include "lighting/luma_cells.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <iterator>

#include "cinema/console.h"
#include "cinema/threads.h"

namespace talvo {

using common_drave::kLumaHashBasis;
using common_drave::kLumaHashPrime;
using common_drave::LumaHashDouble;
using common_drave::LumaHashWord;
using common_drave::Vector3D;

namespace {

constexpr cinema::Int32 kTaskGranularity = 16;

double Milliseconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

void RunTasks(cinema::Int32 count, const std::function<void(cinema::Int32)>& task,
              cinema::Int32 granularity = kTaskGranularity) {
  if (count > 0 && !cinema::ParallelFor(count, granularity, task))
    for (cinema::Int32 i = 0; i < count; ++i) task(i);
}

// A polygon's patch while the map's polygons are gathered, with its own candidate beams.
struct PatchDraft {
  LumaPatch patch;
  std::vector<int32_t> candidates;
  int32_t sizeClass = 0;  // the area in steps of 1/64 of a doubling, so that near-equal areas tie
  int64_t order = 0;  // receivers, then polygons, in order
  Vector3D areaNormal;  // along the winding normal, as long as the area
  double extent = 0.0;
};

// Steps 2 to 6 of a patch over the corners p (host world), n their winding normal: the lift to
// the side of most candidate beams and the grid of about the cell size. False when the corners
// span no patch.
bool MakeDraft(const std::array<Vector3D, 4>& p, const std::vector<int32_t>& candidates,
               const common_drave::LumaBeamSet& beams, double cellSize, PatchDraft& draft) {
  const Vector3D n = (p[1] - p[0]).Cross(p[2] - p[0]);
  const double nLength = n.Length();
  if (!(nLength >= 1e-12)) return false;
  const double maxU = std::max((p[1] - p[0]).Length(), (p[2] - p[3]).Length());
  const double maxV = std::max((p[2] - p[1]).Length(), (p[3] - p[0]).Length());
  const double extent = std::max(maxU, maxV);
  if (!(extent >= 1e-9) || !std::isfinite(extent)) return false;
  draft.patch.corners = p;
  // The lift points to the side of most of the beams that may reach it, where the surface is
  // lit: on the far side the polygon itself would shadow its samples.
  int32_t side = 0;
  const Vector3D centre = LumaToLibraryMetres((p[0] + p[1] + p[2] + p[3]) * 0.25), normal = LumaToLibraryMetres(n);
  for (int32_t b : candidates) side += (beams.beams[std::size_t(b)].apex - centre).Dot(normal) < 0 ? -1 : 1;
  draft.patch.lift = n * ((side < 0 ? -1.0 : 1.0) * std::max(0.002, 0.002 * extent) / nLength);
  draft.patch.nu = draft.patch.nv = 1;
  if (!candidates.empty()) {
    draft.patch.nu = std::clamp<int32_t>(int32_t(std::min(1e6, std::ceil(maxU / cellSize))), 1, kLumaMaxCellsPerSide);
    draft.patch.nv = std::clamp<int32_t>(int32_t(std::min(1e6, std::ceil(maxV / cellSize))), 1, kLumaMaxCellsPerSide);
  }
  draft.candidates = candidates;
  draft.areaNormal = (p[2] - p[0]).Cross(p[3] - p[1]) * 0.5;
  if (draft.areaNormal.Dot(n) <= 0) draft.areaNormal = n * 0.5;  // a twisted quad: its first triangle
  const double area = draft.areaNormal.Length();
  draft.sizeClass = int32_t(std::lround(std::clamp(std::log2(area), -1e6, 1e6) * 64));
  draft.extent = extent;
  return true;
}

// Larger first; among equal sizes a scrambled order, so that the polygons kept of an even
// mesh spread over all of it.
uint64_t Scrambled(int64_t order) { return uint64_t(order) * 0x9e3779b97f4a7c15ull; }
bool Larger(const PatchDraft& a, const PatchDraft& b) {
  return a.sizeClass != b.sizeClass ? a.sizeClass > b.sizeClass : Scrambled(a.order) < Scrambled(b.order);
}

int64_t GridPoints(const LumaPatch& p) { return int64_t(p.nu + 1) * (p.nv + 1); }

// Every patch takes at least 2 x 2 grid points, so no more patches than this fit the budget.
constexpr std::size_t kMaxPatches = std::size_t(kLumaPatchPointBudget / 4);

// Keeps the kMaxPatches largest drafts: the last resort when merging cannot go coarser.
void KeepLargest(std::vector<PatchDraft>& drafts) {
  if (drafts.size() <= kMaxPatches) return;
  std::nth_element(drafts.begin(), drafts.begin() + kMaxPatches, drafts.end(), Larger);
  drafts.resize(kMaxPatches);
}

// Patches left after merging, which leaves room for the polygons still to come.
constexpr std::size_t kMergedPatches = kMaxPatches / 2;

// Polygons merged into one coarser patch: those of one facing (main axis and sign of the
// normal) whose centres fall into one cube of the bin size. The patch is the plane through
// their centre with their mean normal, over the rectangle that holds their corners seen along
// the main axis, so that the merged patches cover every polygon they took.
struct MergedPatch {
  Vector3D areaNormal, weightedCentre, lo, hi;
  double weight = 0.0;
  int32_t facing = 0;
  std::vector<int32_t> candidates;  // ascending
  uint64_t receiverHash = 0;  // of the first polygon taken
  int32_t polygonIndex = 0;
  int64_t order = 0;

  Vector3D Centre() const { return weightedCentre * (1.0 / weight); }
  void Take(const MergedPatch& other) {
    areaNormal += other.areaNormal;
    weightedCentre += other.weightedCentre;
    weight += other.weight;
    lo = {std::min(lo.x, other.lo.x), std::min(lo.y, other.lo.y), std::min(lo.z, other.lo.z)};
    hi = {std::max(hi.x, other.hi.x), std::max(hi.y, other.hi.y), std::max(hi.z, other.hi.z)};
    if (other.candidates != candidates) {
      std::vector<int32_t> both;
      std::set_union(candidates.begin(), candidates.end(), other.candidates.begin(), other.candidates.end(),
                     std::back_inserter(both));
      candidates.swap(both);
    }
    if (other.order < order) receiverHash = other.receiverHash, polygonIndex = other.polygonIndex, order = other.order;
  }
};

double Axis(const Vector3D& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
double& Axis(Vector3D& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

MergedPatch MergedFromDraft(const PatchDraft& d) {
  MergedPatch m;
  m.areaNormal = d.areaNormal;
  const Vector3D a{std::abs(d.areaNormal.x), std::abs(d.areaNormal.y), std::abs(d.areaNormal.z)};
  const int axis = a.x >= a.y && a.x >= a.z ? 0 : a.y >= a.z ? 1 : 2;
  m.facing = axis * 2 + (Axis(d.areaNormal, axis) < 0 ? 1 : 0);
  const std::array<Vector3D, 4>& p = d.patch.corners;
  m.weight = std::max(d.areaNormal.Length(), 1e-300);
  m.weightedCentre = (p[0] + p[1] + p[2] + p[3]) * (0.25 * m.weight);
  m.lo = m.hi = p[0];
  for (const Vector3D& c : p) {
    m.lo = {std::min(m.lo.x, c.x), std::min(m.lo.y, c.y), std::min(m.lo.z, c.z)};
    m.hi = {std::max(m.hi.x, c.x), std::max(m.hi.y, c.y), std::max(m.hi.z, c.z)};
  }
  m.candidates = d.candidates;
  m.receiverHash = d.patch.receiverHash;
  m.polygonIndex = d.patch.polygonIndex;
  m.order = d.order;
  return m;
}

// The draft of the merged patch; false when its rectangle spans no patch.
bool DraftFromMerged(const MergedPatch& m, const common_drave::LumaBeamSet& beams, double cellSize,
                     PatchDraft& draft) {
  const int axis = m.facing / 2, i = (axis + 1) % 3, j = (axis + 2) % 3;
  const Vector3D centre = m.Centre();
  const double na = Axis(m.areaNormal, axis);
  if (!(std::abs(na) > 0)) return false;
  const auto onPlane = [&](double x, double y) {
    Vector3D q = centre;
    Axis(q, i) = x;
    Axis(q, j) = y;
    Axis(q, axis) = Axis(centre, axis) - (Axis(m.areaNormal, i) * (x - Axis(centre, i)) +
                                          Axis(m.areaNormal, j) * (y - Axis(centre, j))) / na;
    return q;
  };
  const double x0 = Axis(m.lo, i), x1 = Axis(m.hi, i), y0 = Axis(m.lo, j), y1 = Axis(m.hi, j);
  std::array<Vector3D, 4> p = {onPlane(x0, y0), onPlane(x1, y0), onPlane(x1, y1), onPlane(x0, y1)};
  if ((p[1] - p[0]).Cross(p[2] - p[0]).Dot(m.areaNormal) < 0) std::swap(p[1], p[3]);  // wind as the polygons
  if (!MakeDraft(p, m.candidates, beams, cellSize, draft)) return false;
  draft.patch.receiverHash = m.receiverHash;
  draft.patch.polygonIndex = m.polygonIndex;
  draft.order = m.order;
  return true;
}

// Merges polygons into coarser patches once there are more than the grid budget can take:
// the bin size starts at the cell size (or where the area asks for a larger one) and doubles
// until few enough patches remain. Polygons as large as a bin keep their own patch.
class PatchMerger {
 public:
  bool merging() const { return binSize_ > 0; }
  std::size_t size() const { return bins_.size(); }
  // Whether the draft fits a bin, where it is then merged.
  bool Take(const PatchDraft& d) {
    if (!merging() || !(d.extent < binSize_)) return false;
    Add(MergedFromDraft(d));
    return true;
  }
  void Coarsen(std::vector<PatchDraft>& drafts, double cellSize) {
    if (!merging()) {
      double area = 0.0;
      for (const PatchDraft& d : drafts) area += d.areaNormal.Length();
      binSize_ = std::max(cellSize, std::sqrt(area / double(kMergedPatches)));
    } else {
      binSize_ *= 2;
    }
    for (;;) {
      std::vector<MergedPatch> old;
      old.reserve(bins_.size());
      for (auto& [key, m] : bins_) old.push_back(std::move(m));
      bins_.clear();
      for (MergedPatch& m : old) Add(std::move(m));
      std::size_t kept = 0;
      for (PatchDraft& d : drafts)
        if (!Take(d)) drafts[kept++] = std::move(d);
      drafts.resize(kept);
      if (drafts.size() + bins_.size() <= kMergedPatches || !(binSize_ < 1e300)) break;
      binSize_ *= 2;
    }
  }
  // The merged patches, appended to the drafts.
  void Finish(std::vector<PatchDraft>& drafts, const common_drave::LumaBeamSet& beams, double cellSize) {
    for (const auto& [key, m] : bins_) {
      PatchDraft d;
      if (DraftFromMerged(m, beams, cellSize, d)) drafts.push_back(std::move(d));
    }
    bins_.clear();
  }

 private:
  void Add(MergedPatch m) {
    const Vector3D c = m.Centre();
    const auto cell = [&](double v) { return uint64_t(int64_t(std::clamp(std::floor(v / binSize_), -1e15, 1e15))); };
    uint64_t key = LumaHashWord(kLumaHashBasis, uint64_t(m.facing));
    key = LumaHashWord(LumaHashWord(LumaHashWord(key, cell(c.x)), cell(c.y)), cell(c.z));
    auto [it, added] = bins_.try_emplace(key);
    if (added)
      it->second = std::move(m);
    else
      it->second.Take(m);
  }

  double binSize_ = 0.0;
  std::unordered_map<uint64_t, MergedPatch> bins_;
};

struct TiledPatch {
  std::vector<LumaPatch> tiles;
  std::vector<int32_t> candidates;
};

// The scene's depth maps brought up to date and handed to the beams; with occlusion off the
// beams get none and the scene rebuilds them all once it is back on.
void PrepareDepthMaps(bool occlusion, std::size_t beamCount, common_drave::LumaBeamSet& beams, LumaScene& scene) {
  if (occlusion) {
    scene.UpdateDepthMaps(beams, kLumaDepthMapResolution);
  } else {
    scene.dirtyBoxes.clear();
    scene.depthMapSerials.clear();
    scene.forceRebuild = true;
    beams.depthMaps.assign(beamCount, nullptr);
  }
}

// A beam's key changes with the beam, its projector and, with occlusion, its depth map.
std::vector<uint64_t> BeamKeys(const common_drave::LumaBeamSet& beams, const LumaScene& scene, bool occlusion) {
  const std::size_t beamCount = beams.beams.size();
  std::vector<uint64_t> keys(beamCount);
  for (std::size_t i = 0; i < beamCount; ++i) {
    const uint64_t projector =
        i < scene.projectorObjects.size() ? uint64_t(reinterpret_cast<uintptr_t>(scene.projectorObjects[i])) : 0;
    const uint64_t serial = occlusion && i < scene.depthMapSerials.size() ? scene.depthMapSerials[i] : 0;
    keys[i] = ((beams.beams[i].Hash() ^ projector) * kLumaHashPrime ^ serial) * kLumaHashPrime;
  }
  return keys;
}

// The part of every tile's hash that the settings give.
uint64_t SettingsHash(const LumaMapSettings& settings) {
  uint64_t h = LumaHashWord(kLumaHashBasis, uint64_t(int64_t(settings.edgeRefinement)));
  h = LumaHashWord(h, settings.showUnlit ? 1 : 2);
  return LumaHashDouble(h, settings.cellSize);
}

// The longer of the quad's two pairs of opposite sides; 0 when its first triangle spans no area.
double QuadExtent(const std::array<Vector3D, 4>& p) {
  const Vector3D n = (p[1] - p[0]).Cross(p[2] - p[0]);
  if (!(n.Length() >= 1e-12)) return 0.0;
  const double maxU = std::max((p[1] - p[0]).Length(), (p[2] - p[3]).Length());
  const double maxV = std::max((p[2] - p[1]).Length(), (p[3] - p[0]).Length());
  return std::max(maxU, maxV);
}

// The beams whose reach touches the box of the corners p (library metres), widened by a margin
// that grows with the extent.
void CollectTouchingBeams(const std::array<Vector3D, 4>& p, double extent, const common_drave::LumaBeamSet& beams,
                          std::vector<int32_t>& touching) {
  Vector3D lo = LumaToLibraryMetres(p[0]), hi = lo;
  for (const Vector3D& corner : p) {
    const Vector3D e = LumaToLibraryMetres(corner);
    lo = {std::min(lo.x, e.x), std::min(lo.y, e.y), std::min(lo.z, e.z)};
    hi = {std::max(hi.x, e.x), std::max(hi.y, e.y), std::max(hi.z, e.z)};
  }
  const double margin = 0.0001 * extent + 0.0001;
  common_drave::CollectBeamsTouchingBox(beams.beams, lo - Vector3D{margin, margin, margin},
                                        hi + Vector3D{margin, margin, margin}, touching);
}

// Patches: one per polygon that a beam may reach (or every polygon when unlit ones show), in
// the receivers' order. More polygons than can take even one cell each within the grid budget
// merge into coarser patches, which also bounds the memory of a receiver with millions of them.
class PatchDrafter {
 public:
  PatchDrafter(const common_drave::LumaBeamSet& beams, double cellSize, bool showUnlit)
      : beams_(beams), cellSize_(cellSize), showUnlit_(showUnlit) {}

  void AddReceiver(const LumaReceiver& receiver) {
    const auto* poly = static_cast<const cinema::PolygonObject*>(receiver.object);
    if (!poly) return;
    const cinema::Int32 pointCount = poly->GetPointCount(), polygonCount = poly->GetPolygonCount();
    const cinema::Vector* points = poly->GetPointR();
    const cinema::CPolygon* polygons = poly->GetPolygonR();
    if (!points || !polygons) return;
    const auto world = [&](cinema::Int32 k) {
      const cinema::Vector p = receiver.globalMatrix * points[k];
      return Vector3D{p.x, p.y, p.z};
    };
    const auto valid = [&](cinema::Int32 k) { return k >= 0 && k < pointCount; };
    for (cinema::Int32 i = 0; i < polygonCount; ++i, ++order_) {
      const cinema::CPolygon& q = polygons[i];
      if (!valid(q.a) || !valid(q.b) || !valid(q.c) || !valid(q.d)) continue;
      AddPolygon({world(q.a), world(q.b), world(q.c), world(q.d)}, receiver.geometryHash, i);
    }
  }

  // The drafts, merged ones after the others; partial when polygons were merged or left out.
  std::vector<PatchDraft> Finish(bool& partial) {
    if (merger_.merging()) {
      merger_.Finish(drafts_, beams_, cellSize_);
      partial = true;
    }
    if (drafts_.size() > kMaxPatches) {  // only when the bins could not grow any further
      KeepLargest(drafts_);
      partial = true;
    }
    return std::move(drafts_);
  }

 private:
  void AddPolygon(const std::array<Vector3D, 4>& p, uint64_t receiverHash, cinema::Int32 polygonIndex) {
    const double extent = QuadExtent(p);
    if (!(extent >= 1e-9)) return;
    CollectTouchingBeams(p, extent, beams_, touching_);
    if (touching_.empty() && !showUnlit_) return;
    PatchDraft draft;
    if (!MakeDraft(p, touching_, beams_, cellSize_, draft)) return;
    draft.patch.receiverHash = receiverHash;
    draft.patch.polygonIndex = polygonIndex;
    draft.order = order_;
    if (!merger_.Take(draft)) drafts_.push_back(std::move(draft));
    if (drafts_.size() + merger_.size() > kMaxPatches) merger_.Coarsen(drafts_, cellSize_);
  }

  const common_drave::LumaBeamSet& beams_;
  const double cellSize_;
  const bool showUnlit_;
  std::vector<PatchDraft> drafts_;
  PatchMerger merger_;
  std::vector<int32_t> touching_;
  int64_t order_ = 0;
};

// Grid budget: every grid shrinks alike. True when they had to shrink.
bool ShrinkGridsToBudget(std::vector<PatchDraft>& drafts) {
  int64_t estimate = 0;
  for (const PatchDraft& d : drafts) estimate += GridPoints(d.patch);
  if (estimate <= kLumaPatchPointBudget) return false;
  const double s = std::sqrt(double(kLumaPatchPointBudget) / double(estimate));
  for (PatchDraft& d : drafts) {
    d.patch.nu = std::max(1, int32_t(d.patch.nu * s));
    d.patch.nv = std::max(1, int32_t(d.patch.nv * s));
  }
  return true;
}

// Tiling of one patch: at most kLumaTileColumns x kLumaTileRows cells per tile, with the
// patch's candidates that may reach the tile; tiles no beam reaches only when unlit ones show.
void TilePatch(const PatchDraft& d, const common_drave::LumaBeamSet& beams, bool showUnlit, TiledPatch& out) {
  const LumaPatch& patch = d.patch;
  for (int32_t vFrom = 0; vFrom < patch.nv; vFrom += kLumaTileRows) {
    for (int32_t uFrom = 0; uFrom < patch.nu; uFrom += kLumaTileColumns) {
      LumaPatch tile = patch;
      tile.vFrom = vFrom, tile.vTo = std::min(vFrom + kLumaTileRows, patch.nv);
      tile.uFrom = uFrom, tile.uTo = std::min(uFrom + kLumaTileColumns, patch.nu);
      const double u0 = double(tile.uFrom) / patch.nu, u1 = double(tile.uTo) / patch.nu;
      const double v0 = double(tile.vFrom) / patch.nv, v1 = double(tile.vTo) / patch.nv;
      // The tile's corners lifted to either side: a beam from behind is measured below it.
      Vector3D around[8] = {patch.PointAt(u0, v0), patch.PointAt(u1, v0), patch.PointAt(u1, v1), patch.PointAt(u0, v1)};
      for (int k = 0; k < 4; ++k) {
        around[k + 4] = LumaToLibraryMetres(around[k] - patch.lift * 2);
        around[k] = LumaToLibraryMetres(around[k]);
      }
      tile.candidateStart = int32_t(out.candidates.size());
      for (int32_t b : d.candidates)
        if (beams.beams[std::size_t(b)].MayTouchPolygon(around, 8)) out.candidates.push_back(b);
      tile.candidateCount = int32_t(out.candidates.size()) - tile.candidateStart;
      if (tile.candidateCount == 0 && !showUnlit) continue;
      tile.key = (patch.receiverHash * 1000003ull + uint64_t(int64_t(patch.polygonIndex))) * 1048583ull +
                 uint64_t(vFrom) * 1024ull + uint64_t(uFrom);
      out.tiles.push_back(tile);
    }
  }
}

// Every patch tiled in the host's parallel loop.
std::vector<TiledPatch> TilePatches(const std::vector<PatchDraft>& drafts, const common_drave::LumaBeamSet& beams,
                                    bool showUnlit) {
  std::vector<TiledPatch> tiled(drafts.size());
  RunTasks(cinema::Int32(drafts.size()), [&](cinema::Int32 index) {
    TilePatch(drafts[std::size_t(index)], beams, showUnlit, tiled[std::size_t(index)]);
  });
  return tiled;
}

// A tile's hash: the settings', its corners, grid and span, and the keys of its candidates.
uint64_t TileHash(const LumaPatch& tile, uint64_t settingsHash, const std::vector<int32_t>& candidates,
                  const std::vector<uint64_t>& beamKeys) {
  uint64_t h = settingsHash;
  for (const Vector3D& c : tile.corners) h = LumaHashDouble(LumaHashDouble(LumaHashDouble(h, c.x), c.y), c.z);
  h = LumaHashWord(h, uint64_t(uint32_t(tile.nu)) << 32 | uint32_t(tile.nv));
  h = LumaHashWord(h, uint64_t(uint32_t(tile.vFrom)) << 32 | uint32_t(tile.vTo));
  h = LumaHashWord(h, uint64_t(uint32_t(tile.uFrom)) << 32 | uint32_t(tile.uTo));
  for (int32_t k = 0; k < tile.candidateCount; ++k)
    h = LumaHashWord(h, beamKeys[std::size_t(candidates[std::size_t(tile.candidateStart + k)])]);
  return h;
}

// The patches' tiles in order, their candidates in one list, each tile with its hash.
void CollectTiles(std::vector<TiledPatch>& tiled, uint64_t settingsHash, const std::vector<uint64_t>& beamKeys,
                  std::vector<LumaPatch>& tiles, std::vector<int32_t>& candidates) {
  for (TiledPatch& t : tiled) {
    const int32_t offset = int32_t(candidates.size());
    candidates.insert(candidates.end(), t.candidates.begin(), t.candidates.end());
    for (LumaPatch& tile : t.tiles) {
      tile.candidateStart += offset;
      tile.hash = TileHash(tile, settingsHash, candidates, beamKeys);
      tiles.push_back(tile);
    }
  }
}

// Where each tile's result comes from: the cache entry of an unchanged tile (then marked
// reused), else its slot among the measured.
struct TileResults {
  std::vector<LumaTileResult> measured;
  std::vector<LumaTileResult*> results;
  std::vector<std::size_t> measureList;
  int64_t newPoints = 0, newCells = 0, reusedPoints = 0, reusedCells = 0;
};

TileResults ReuseUnchangedTiles(std::vector<LumaPatch>& tiles, std::unordered_map<uint64_t, LumaTileResult>& cache) {
  TileResults r;
  r.measured.resize(tiles.size());
  r.results.resize(tiles.size());
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    LumaPatch& tile = tiles[i];
    const auto it = cache.find(tile.key);
    if (it != cache.end() && it->second.hash == tile.hash && it->second.receiverHash == tile.receiverHash &&
        it->second.polygonIndex == tile.polygonIndex) {
      tile.reused = true;
      r.results[i] = &it->second;
      r.reusedPoints += it->second.measuredPoints;
      r.reusedCells += it->second.cellCount;
    } else {
      r.results[i] = &r.measured[i];
      r.measureList.push_back(i);
      r.newPoints += int64_t(tile.vTo - tile.vFrom + 1) * (tile.uTo - tile.uFrom + 1);
      r.newCells += int64_t(tile.vTo - tile.vFrom) * (tile.uTo - tile.uFrom);
    }
  }
  return r;
}

// The changed tiles measured in the host's parallel loop, within what the budgets leave after
// the base grids of all tiles.
void MeasureChangedTiles(TileResults& r, const std::vector<LumaPatch>& tiles, const LumaMapSettings& settings,
                         const common_drave::LumaBeamSet& beams, const std::vector<int32_t>& candidates) {
  LumaRefineBudgets budgets;
  budgets.points = std::max<int64_t>(0, kLumaPointBudget - r.newPoints - r.reusedPoints);
  budgets.cells = std::max<int64_t>(0, kLumaCellBudget - r.newCells - r.reusedCells);
  const LumaTileInputs inputs{&beams, &candidates, &budgets, settings.edgeRefinement, settings.showUnlit};
  const std::size_t perTask = std::clamp<std::size_t>(r.measureList.size() / 512, 1, 16);
  const std::size_t taskCount = (r.measureList.size() + perTask - 1) / perTask;
  RunTasks(cinema::Int32(taskCount), [&](cinema::Int32 task) {
    const std::size_t end = std::min(r.measureList.size(), (std::size_t(task) + 1) * perTask);
    for (std::size_t k = std::size_t(task) * perTask; k < end; ++k)
      r.measured[r.measureList[k]] = MeasureLumaTile(tiles[r.measureList[k]], inputs);
  }, 1);  // one task per claim: a tile's cost grows with the beams that reach it
}

// The tiles' cells in order, copied in the host's parallel loop into storage (the previous
// cells): a map of the same size is overwritten in place rather than cleared and filled again.
// Partial when a tile's was; returns the measured points.
int64_t CopyCells(const std::vector<LumaTileResult*>& results, std::vector<LumaCell>& storage, bool& partial) {
  std::vector<std::size_t> offsets(results.size() + 1, 0);
  int64_t samples = 0;
  for (std::size_t i = 0; i < results.size(); ++i) {
    offsets[i + 1] = offsets[i] + results[i]->cells.size();
    partial = partial || results[i]->partial;
    samples += results[i]->measuredPoints;
  }
  if (storage.capacity() < offsets.back()) storage.clear();  // nothing old to move on growing
  storage.resize(offsets.back());
  RunTasks(cinema::Int32(results.size()), [&](cinema::Int32 i) {
    const std::vector<LumaCell>& from = results[std::size_t(i)]->cells;
    std::copy(from.begin(), from.end(), storage.begin() + std::ptrdiff_t(offsets[std::size_t(i)]));
  });
  return samples;
}

// The next build's tile cache. Coincident receivers give tiles of one key, which may share one
// old entry: the first moves it, and only once every tile's cells are out.
std::unordered_map<uint64_t, LumaTileResult> NextTileCache(const std::vector<LumaPatch>& tiles,
                                                            const std::vector<LumaTileResult*>& results) {
  std::unordered_map<uint64_t, LumaTileResult> cache;
  cache.reserve(results.size());
  for (std::size_t i = 0; i < results.size(); ++i) cache.try_emplace(tiles[i].key, std::move(*results[i]));
  return cache;
}

}  // namespace

void LumaCellMap::Reset() {
  cells.clear();
  tiles.clear();
  tileCache.clear();
  partial = false;
}

void LumaCellMap::BuildLumaMapCells(cinema::BaseDocument* /*doc*/, const LumaMapSettings& settings,
                                    const std::vector<LumaReceiver>& receivers, common_drave::LumaBeamSet& beams,
                                    LumaScene& scene) {
  // The previous cells' storage takes the new cells (see CopyCells); cells stays empty until then.
  std::vector<LumaCell> storage;
  storage.swap(cells);
  tiles.clear();
  partial = false;
  auto clock = std::chrono::steady_clock::now();

  const std::size_t beamCount = beams.beams.size();
  PrepareDepthMaps(settings.occlusion, beamCount, beams, scene);
  counters = {};
  counters.mapsMilliseconds = Milliseconds(clock);
  counters.mapsRebuilt = settings.occlusion ? scene.mapsRebuilt : 0;
  counters.beams = int64_t(beamCount);
  counters.receivers = int64_t(receivers.size());
  clock = std::chrono::steady_clock::now();
  if (beamCount == 0 || receivers.empty()) {
    tileCache.clear();
    counters.sampleMilliseconds = Milliseconds(clock);
    return;
  }

  // The polygons' patches, their grids within the budget, in polygon order.
  const std::vector<uint64_t> beamKeys = BeamKeys(beams, scene, settings.occlusion);
  PatchDrafter drafter(beams, std::max(kLumaMinCellSize, settings.cellSize), settings.showUnlit);
  for (const LumaReceiver& receiver : receivers) drafter.AddReceiver(receiver);
  std::vector<PatchDraft> drafts = drafter.Finish(partial);
  if (ShrinkGridsToBudget(drafts)) partial = true;
  std::sort(drafts.begin(), drafts.end(), [](const PatchDraft& a, const PatchDraft& b) { return a.order < b.order; });

  // Their tiles; unchanged ones reused, the others measured.
  std::vector<TiledPatch> tiled = TilePatches(drafts, beams, settings.showUnlit);
  std::vector<int32_t> candidates;
  CollectTiles(tiled, SettingsHash(settings), beamKeys, tiles, candidates);
  tiled = {};
  drafts = {};
  TileResults results = ReuseUnchangedTiles(tiles, tileCache);
  MeasureChangedTiles(results, tiles, settings, beams, candidates);

  // The cells, and the cache for the next build.
  const int64_t samples = CopyCells(results.results, storage, partial);
  cells.swap(storage);
  tileCache = NextTileCache(tiles, results.results);

  counters.cells = int64_t(cells.size());
  counters.samples = samples;
  counters.tasks = int64_t(tiles.size());
  counters.measured = int64_t(results.measureList.size());
  counters.sampleMilliseconds = Milliseconds(clock);
  if (partial && !budgetNoticeShown) {
    cinema::ApplicationOutput(
        "@",
        "[LumaMap] overlay budget reached: the map is coarser than asked. Raise \"Detail (cell size)\", lower "
        "\"Edge Refinement\", or hide geometry. (The rendered map is per-pixel and unaffected.)");
    budgetNoticeShown = true;
  }
}

}  // namespace talvo
