/*
 * Gives projectors map cameras that copy their stack's cameras, and puts camera-projection texture
 * tags on the objects those cameras see. SyncMapCamerasAndProjectionTags runs a pass: it builds
 * the entries, attaches materials, refreshes the receivers, updates each camera's record of what
 * lies in its cone, and lets RunTagPass add and remove tags. MapCameraState carries records
 * between passes, and their hashes and change counters pick out what needs work, so an unchanged
 * scene ends before the tag pass. The order matters, because each step reads what the one before
 * it stored. Tags made here carry a mark, and only marked texture tags are edited or removed.
 */
#include "scenehook/map_cameras.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "core/plugin_ids.h"
#include "optics/projector_camera.h"
#include "projector/projector_params.h"
#include "projector/projector_services.h"
#include "projector/projector_switches.h"
#include "projectormanager/hash_combine.h"
#include "scenehook/projector_scenehook.h"
#include "scenehook/viewport_light_budget.h"

namespace talvo {

using namespace cinema;
using common_drave::HashCombine;
using common_drave::kHashCombineSeed;

namespace {

constexpr Int32 kMapMark = kProjectorGeneratorId;  // 1067157 = 1 on what this pass made
// Node bits set beside the container mark. A map camera lacking either one is marked again, which
// counts as a change.
constexpr Int32 kMapBitA = 78;
constexpr Int32 kMapBitB = 63;
enum : Int32 {
  kCameraFocal = 500,
  kCameraAperture = 1006,
  kCameraFilmOffsetX = 1118,
  kCameraFilmOffsetY = 1119,
  kTexProjection = 1004,
  kTexMaterial = 1010,
  kTexCamera = 1017,
  kTexAspect = 1018,
};
// Copied from source to map camera. MapCameraEntryOf computes the cull window from the same four,
// so camera and cone agree.
constexpr Int32 kCameraParameters[] = {kCameraAperture, kCameraFocal, kCameraFilmOffsetX, kCameraFilmOffsetY};
constexpr Int32 kTexCameraProjection = 8;

bool Marked(const BaseList2D* node) {
  const BaseContainer* bc = node->GetDataInstance();
  return bc && bc->GetInt32(kMapMark) == 1;
}

bool IsMarkedTextureTag(const BaseTag* tag) { return tag->GetType() == kTagTexture && Marked(tag); }

uint64_t HashMatrix(uint64_t h, const Matrix& m) {
  for (const Vector& v : {m.off, m.v1, m.v2, m.v3}) {
    h = HashCombine(h, v.x);
    h = HashCombine(h, v.y);
    h = HashCombine(h, v.z);
  }
  return h;
}

// A zero vector comes back as it is, which avoids a division by zero.
Vector Normalised(const Vector& v) {
  const Float l = Length(v);
  return l > 0 ? v * (1.0 / l) : v;
}

// Stands for one entry on one receiver. The index is a position in s.entries, so a key has meaning
// only within a single tag pass.
uint64_t TagKey(size_t i, const BaseObject* op) {
  return (uint64_t(i) ^ uint64_t(reinterpret_cast<uintptr_t>(op))) * 0x100000001B3ull - 0x61C8864680B583EBull;
}

// Rejects a box only if all eight corners lie behind the same plane. A box close to an edge of the
// cone may pass without touching it, but one that reaches into the cone is not rejected.
bool InsidePlanes(const MapCameraEntry& e, const std::array<Vector, 8>& corners) {
  for (const auto& p : e.planes) {
    bool any = false;
    for (const Vector& c : corners)
      if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] >= 0) {
        any = true;
        break;
      }
    if (!any) return false;
  }
  return true;
}

// Widens a box by an object's bounding box in world space.
struct BoxAccumulator {
  // Counts only objects that have an extent; ComputeReceiverCorners picks its result by it.
  int count = 0;
  // Starts inverted, so the first point sets both ends.
  Vector min{1e300, 1e300, 1e300}, max{-1e300, -1e300, -1e300};
  // The first object's box with its rotation kept, tighter than min and max when it is the only
  // one.
  std::array<Vector, 8> first{};

  void Add(const BaseObject* o) {
    const Vector r = o->GetRad();
    // Skips objects without extent on any axis; a flat one, with a single radius at zero, still
    // counts.
    if (!(r.x > 0 || r.y > 0 || r.z > 0)) return;
    const Vector m = o->GetMp();
    const Matrix mg = o->GetMg();
    std::array<Vector, 8> pts;
    // Bits 0, 1 and 2 of k choose the side on x, y and z: k = 5 gives +x, -y, +z.
    for (int k = 0; k < 8; ++k)
      pts[k] = mg * (m + Vector((k & 1 ? 1 : -1) * r.x, (k & 2 ? 1 : -1) * r.y, (k & 4 ? 1 : -1) * r.z));
    if (count == 0) first = pts;
    for (const Vector& p : pts) {
      min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
      max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
    ++count;
  }
  // Takes the deform cache before the cache, and the object itself only when it has neither and is
  // no control object. Children are walked in each case.
  void Walk(const BaseObject* o) {
    for (; o; o = o->GetNext()) {
      if (const BaseObject* d = o->GetDeformCache()) Walk(d);
      else if (const BaseObject* c = o->GetCache()) Walk(c);
      else if (!o->GetBit(kBitControlObject)) Add(o);
      Walk(o->GetDown());
    }
  }
};

// Projectors are skipped with everything below them, so their map cameras never enter the lists. A
// generator is a receiver itself and its children are not visited. Other objects go into
// sceneObjects only, where a full tag pass can still clear marked tags from them.
void CollectSceneObjectsAndReceivers(BaseObject* op, MapCameraState& s) {
  for (; op; op = op->GetNext()) {
    if (op->GetType() == kProjectorGeneratorId) continue;
    s.sceneObjects.push_back(op);
    // Bit 0x4 must be set and bit 0x80 clear: 0x4 passes, 0x84 does not.
    const bool generator = (op->GetInfo() & 0x84) == 0x4;
    if (op->GetType() == kObjectPolygon || generator) s.receivers.push_back(op);
    if (!generator) CollectSceneObjectsAndReceivers(op->GetDown(), s);
  }
}

void SyncMapCamera(BaseObject* map, BaseObject* source, bool& changed) {
  if (!Marked(map) || !map->GetNBit(kMapBitA) || !map->GetNBit(kMapBitB)) {
    MarkMapObject(map);
    changed = true;
  }
  const Matrix a = map->GetMg(), b = source->GetMg();
  // The tolerances keep rounding from counting as a move; each reported change leads to EventAdd,
  // so noise would keep asking for updates.
  if (Length(a.off - b.off) > 1e-4 || Length(a.v3 - b.v3) > 1e-7 || Length(a.v1 - b.v1) > 1e-7) {
    map->SetMg(b);
    changed = true;
  }
  BaseContainer* m = map->GetDataInstance();
  const BaseContainer* s = source->GetDataInstance();
  for (Int32 id : kCameraParameters) {
    const Float v = s->GetFloat(id);
    // Contains is needed because a missing parameter reads as 0 and would pass for a stored 0.
    if (m->GetFloat(id) == v && m->Contains(id)) continue;
    m->SetFloat(id, v);
    changed = true;
  }
}

// Matches existing map cameras to the wanted units by the unit id in their container, frees the
// rest and creates what is missing. Children of units 0, 1 and 1 with units 0 and 2 wanted: unit 0
// is kept, both of unit 1 are freed, unit 2 is made.
void SyncMapCamerasOfProjector(BaseObject* projector, const std::vector<std::pair<Int32, BaseObject*>>& wanted,
                               std::vector<std::pair<BaseObject*, BaseObject*>>& out, bool& changed) {
  out.clear();
  std::map<Int32, BaseObject*> by_unit;
  for (BaseObject* child = projector->GetDown(); child;) {
    BaseObject* next = child->GetNext();
    // The name is accepted as well, so a camera that lost its mark is reused, and SyncMapCamera
    // marks it again.
    if (child->GetType() == kObjectCamera && (Marked(child) || child->GetName() == String("VT_MapCamera"))) {
      const Int32 unit = child->GetDataInstance()->GetInt32(kProjStackUnitId);
      const bool wanted_unit =
          std::any_of(wanted.begin(), wanted.end(), [&](const auto& w) { return w.first == unit; });
      // The first camera of a unit wins; a later one with the same unit is freed as a duplicate.
      if (wanted_unit && !by_unit.count(unit)) {
        by_unit[unit] = child;
      } else {
        child->Remove();
        BaseObject::Free(child);
        changed = true;
      }
    }
    child = next;
  }
  for (const auto& [unit, source] : wanted) {
    BaseObject* map = by_unit.count(unit) ? by_unit[unit] : nullptr;
    if (!map) {
      map = BaseObject::Alloc(kObjectCamera);
      // A failed allocation leaves this unit without a pair, and so without an entry, in this
      // pass.
      if (!map) continue;
      map->SetName(unit == 0 ? "VT_MapCamera" : "VT_MapCamera_Unit");
      map->GetDataInstance()->SetInt32(kProjStackUnitId, unit);
      // Inserted before SyncMapCamera, which works with global matrices, and those depend on the
      // parent.
      projector->GetDocument()->InsertObject(map, projector, nullptr);
      changed = true;
    }
    SyncMapCamera(map, source, changed);
    out.emplace_back(map, source);
  }
}

BaseTag* MakeTemplateTag(const MapCameraEntry& e) {
  BaseTag* tag = BaseTag::Alloc(kTagTexture);
  if (!tag) return nullptr;
  BaseContainer* bc = tag->GetDataInstance();
  bc->SetInt32(kTexProjection, kTexCameraProjection);
  bc->SetInt32(1005, 1);
  bc->SetInt32(1007, 0);
  bc->SetInt32(1009, 1);
  bc->SetLink(kTexMaterial, e.material);
  bc->SetLink(kTexCamera, e.mapCamera);
  bc->SetFloat(kTexAspect, e.aspect);
  bc->SetFloat(1020, 1.0);
  // Marked here because the tag pass inserts the clones without marking them itself.
  MarkMapObject(tag);
  return tag;
}

// Brings the marked tags of the visited objects in line with the entries; true when it wrote.
bool RunTagPass(MapCameraState& s, BaseDocument* doc, bool full) {
  bool changed = false;
  std::unordered_map<const BaseObject*, size_t> entry_of;
  // A tag is matched to its entry through the map camera it links to. A tag whose camera is gone
  // finds no entry and is removed.
  for (size_t i = 0; i < s.entries.size(); ++i) entry_of[s.entries[i].mapCamera] = i;
  s.dirtyReceiverList.assign(s.dirtyReceivers.begin(), s.dirtyReceivers.end());
  // A full pass also visits objects that are not receivers, so marked tags left on them are found;
  // otherwise only dirty receivers are visited.
  const std::vector<BaseObject*>& visit = full ? s.sceneObjects : s.dirtyReceiverList;
  std::unordered_set<BaseObject*> receivers(s.receivers.begin(), s.receivers.end());
  std::unordered_set<uint64_t> kept;
  std::vector<BaseTag*> doomed;
  for (BaseObject* op : visit) {
    for (BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext()) {
      if (!IsMarkedTextureTag(tag)) continue;
      BaseContainer* bc = tag->GetDataInstance();
      const BaseList2D* camera = bc->GetLink(kTexCamera, doc);
      auto it = camera ? entry_of.find(static_cast<const BaseObject*>(camera)) : entry_of.end();
      bool survives = it != entry_of.end() && receivers.count(op);
      if (survives) {
        const MapCameraEntry& e = s.entries[it->second];
        // A receiver in leaving keeps its tag until the camera has settled. The insert comes last,
        // so only a tag that passed the other tests claims the pair, and a second tag for the same
        // pair fails here and is removed.
        survives = e.mapped && e.record && (e.record->inside.count(op) || e.record->leaving.count(op)) &&
                   kept.insert(TagKey(it->second, op)).second;
        if (survives) {
          if (std::abs(bc->GetFloat(kTexAspect) - e.aspect) >= 1e-9) {
            bc->SetFloat(kTexAspect, e.aspect);
            changed = true;
          }
          // Without a slide material an existing tag keeps the one it has, and no new tags are
          // made for the entry.
          if (e.material && bc->GetLink(kTexMaterial, doc) != e.material) {
            bc->SetLink(kTexMaterial, e.material);
            changed = true;
          }
        }
      }
      // Only noted here, since freeing the tag now would break the step to its next one.
      if (!survives) doomed.push_back(tag);
    }
  }
  for (BaseTag* tag : doomed) {
    tag->Remove();
    BaseTag::Free(tag);
    changed = true;
  }
  for (BaseObject* op : visit) {
    if (!receivers.count(op)) continue;
    // New tags go after the last one; found once per receiver, not once per tag added.
    BaseTag* last = nullptr;
    bool found_last = false;
    for (size_t i = 0; i < s.entries.size(); ++i) {
      MapCameraEntry& e = s.entries[i];
      // New tags need the receiver inside the cone; being in leaving is not enough.
      if (!e.mapped || !e.record || !e.material || !e.record->inside.count(op) || kept.count(TagKey(i, op))) continue;
      // Made on first use, so an entry that needs no new tag costs no allocation.
      if (!e.templateTag && !(e.templateTag = MakeTemplateTag(e))) continue;
      BaseTag* tag = e.templateTag->GetClone();
      if (!tag) continue;
      if (!found_last) {
        last = op->GetFirstTag();
        while (last && last->GetNext()) last = last->GetNext();
        found_last = true;
      }
      op->InsertTag(tag, last);
      // Moving last along keeps several new tags in the order of the entries.
      last = tag;
      kept.insert(TagKey(i, op));
      changed = true;
    }
  }
  // The templates were never inserted into an object, so they must be freed here.
  for (MapCameraEntry& e : s.entries) BaseTag::Free(e.templateTag);
  // The edits above can raise a receiver's change counters. Taking the hash again keeps this
  // pass's own work from looking like a change in the next one.
  for (BaseObject* op : visit)
    if (auto r = s.receiverRecords.find(op); r != s.receiverRecords.end()) r->second.stateHash = ComputeReceiverStateHash(op);
  return changed;
}

}  // namespace

void MarkMapObject(BaseList2D* node) {
  if (!node) return;
  if (BaseContainer* bc = node->GetDataInstance()) bc->SetInt32(kMapMark, 1);
  if (!node->GetNBit(kMapBitA)) node->SetNBit(kMapBitA, true);
  if (!node->GetNBit(kMapBitB)) node->SetNBit(kMapBitB, true);
}

// Each plane has its inner side where n·c + d >= 0. For c = p + u*x + v*y + w*z, the normal x -
// x0*z gives u - x0*w before normalising, so with x0 = -0.5 and w = 10 u may go down to -5. This
// relies on x, y and z being perpendicular unit vectors.
std::array<std::array<double, 4>, 5> BuildFrustumPlanes(const Vector& p, const Vector& x, const Vector& y,
                                                        const Vector& z, double x0, double x1, double y0, double y1) {
  const Vector normals[5] = {z, x - x0 * z, -x + x1 * z, y - y0 * z, -y + y1 * z};
  std::array<std::array<double, 4>, 5> planes{};
  for (int i = 0; i < 5; ++i) {
    const Vector n = Normalised(normals[i]);
    // The first plane is pushed 1e-6 along z, so the apex itself is outside; the other four pass
    // through p.
    planes[i] = {n.x, n.y, n.z, -Dot(n, p) - (i == 0 ? 1e-6 : 0.0)};
  }
  return planes;
}

// Tries the cached geometry first, then the object's own box. If neither has an extent, the
// object's origin fills all eight corners and the cone test becomes a point test.
std::array<Vector, 8> ComputeReceiverCorners(BaseObject* op) {
  BoxAccumulator box;
  if (const BaseObject* start = op->GetDeformCache() ? op->GetDeformCache() : op->GetCache()) box.Walk(start);
  if (box.count == 0) box.Add(op);
  if (box.count == 0) {
    std::array<Vector, 8> at;
    at.fill(op->GetMg().off);
    return at;
  }
  // A single part keeps its rotated box; several are merged into one aligned to the world axes.
  if (box.count == 1) return box.first;
  std::array<Vector, 8> corners;
  for (int k = 0; k < 8; ++k)
    corners[k] = {k & 1 ? box.max.x : box.min.x, k & 2 ? box.max.y : box.min.y, k & 4 ? box.max.z : box.min.z};
  return corners;
}

// Built from the matrix and change counters, not from points, so it is cheap enough to take for
// every receiver in each pass. While it stays equal, the stored corners are used again.
uint64_t ComputeReceiverStateHash(const BaseObject* op) {
  uint64_t h = HashMatrix(kHashCombineSeed, op->GetMg());
  h = HashCombine(h, uint64_t(op->GetDirty(kDirtyMatrix | kDirtyData | kDirtyCache)));
  if (const BaseObject* d = op->GetDeformCache()) h = HashCombine(h, uint64_t(d->GetDirty(kDirtyData | kDirtyCache)));
  return h;
}

// Adds to count without resetting it. Siblings are handled by the loop and children by recursion,
// except below a removed camera.
void RemoveMapCamerasAndTags(BaseObject* op, int32_t& count) {
  while (op) {
    // Read first, because op may be freed below.
    BaseObject* next = op->GetNext();
    if (op->GetType() == kObjectCamera && Marked(op)) {
      op->Remove();
      BaseObject::Free(op);
      ++count;
    } else {
      for (BaseTag* tag = op->GetFirstTag(); tag;) {
        BaseTag* next_tag = tag->GetNext();
        if (IsMarkedTextureTag(tag)) {
          tag->Remove();
          BaseTag::Free(tag);
          ++count;
        }
        tag = next_tag;
      }
      RemoveMapCamerasAndTags(op->GetDown(), count);
    }
    op = next;
  }
}

}  // namespace talvo

namespace talvo {

namespace {

// The entry of map camera map under the projector: its view cone (the camera's cull window
// at the projector's aspect) and the hash of both.
MapCameraEntry MapCameraEntryOf(BaseObject* projector, BaseObject* map, double aspect) {
  MapCameraEntry e;
  e.projector = projector;
  e.mapCamera = map;
  e.aspect = aspect;
  // An entry that is not mapped still gets a record, but its cone takes in no receiver, so its old
  // receivers go to leaving and lose their tags once reconciled.
  e.mapped = ProjectorEmits(projector) && ProjectorLightCutByBudget(projector);
  const BaseContainer* mc = map->GetDataInstance();
  // The inverted aspect is height over width, 0.5625 for 1920 x 1080.
  const common_drave::ImageWindow window = common_drave::CameraCullWindow(
      {mc->GetFloat(kCameraFocal), mc->GetFloat(kCameraAperture), mc->GetFloat(kCameraFilmOffsetX),
       -mc->GetFloat(kCameraFilmOffsetY)},
      1.0 / e.aspect, 0.02);
  e.x0 = window.x0;
  e.x1 = window.x1;
  e.y0 = window.y0;
  e.y1 = window.y1;
  const Matrix mg = map->GetMg();
  e.planes =
      BuildFrustumPlanes(mg.off, Normalised(mg.v1), Normalised(mg.v2), Normalised(mg.v3), e.x0, e.x1, e.y0, e.y1);
  // Stands for the view: while it is equal, UpdateCameraRecords tests only changed receivers. The
  // camera's address and the mapped flag are part of it, so switching a projector on or off forces
  // a full test.
  uint64_t eh = HashCombine(kHashCombineSeed, static_cast<const void*>(map));
  eh = HashCombine(eh, e.mapped);
  eh = HashMatrix(eh, mg);
  eh = HashCombine(eh, e.x1);
  eh = HashCombine(eh, e.y1);
  eh = HashCombine(eh, mc->GetFloat(kCameraFilmOffsetX));
  eh = HashCombine(eh, mc->GetFloat(kCameraFilmOffsetY));
  e.entryHash = eh;
  return e;
}

ProjectorEntriesRecord::Watched Watch(BaseObject* op) {
  return {op, op->GetDirty(kDirtyData), op->GetDirty(kDirtyMatrix)};
}

void WatchChildren(BaseObject* projector, std::vector<ProjectorEntriesRecord::Watched>* out) {
  out->clear();
  for (BaseObject* child = projector->GetDown(); child; child = child->GetNext()) out->push_back(Watch(child));
}

// Exact, unlike the comparison in SyncMapCamera: a needless mismatch here only makes the entries
// be built again.
bool MatricesEqual(const Matrix& a, const Matrix& b) {
  return a.off == b.off && a.v1 == b.v1 && a.v2 == b.v2 && a.v3 == b.v3;
}

// Whether the record still holds: the projector's data, matrix and cache, its children and the
// stack's cameras are as they were, and each map camera is still marked and mapped as it was.
bool RecordHolds(const ProjectorEntriesRecord& r, BaseObject* projector, double aspect,
                 std::vector<ProjectorEntriesRecord::Watched>& children) {
  // The guid is compared as well because a new object can get the address of a freed one.
  if (r.guid != projector->GetGUID() || r.cache != projector->GetCache() ||
      r.cacheChanges != projector->GetDirty(kDirtyCache) || r.data != projector->GetDirty(kDirtyData) ||
      r.aspect != aspect || !MatricesEqual(r.mg, projector->GetMg()))
    return false;
  WatchChildren(projector, &children);
  if (children != r.children) return false;
  // The sources were collected from the projector's cache, so their pointers are followed only
  // after the cache and its change counter have matched.
  for (const ProjectorEntriesRecord::Watched& w : r.sources)
    if (!(Watch(w.object) == w)) return false;
  const bool mapped = ProjectorEmits(projector) && ProjectorLightCutByBudget(projector);
  for (const MapCameraEntry& e : r.entries)
    if (e.mapped != mapped || !Marked(e.mapCamera) || !e.mapCamera->GetNBit(kMapBitA) ||
        !e.mapCamera->GetNBit(kMapBitB))
      return false;
  return true;
}

// The map cameras under every projector brought in line with its stack's cameras, one entry
// each. A projector whose record holds gives the entries it gave last.
void SyncEntries(const std::vector<BaseObject*>& projectors, MapCameraState& s, bool& changed) {
  s.entries.clear();
  std::vector<std::pair<Int32, BaseObject*>> wanted;
  std::vector<std::pair<BaseObject*, BaseObject*>> pairs;
  std::vector<ProjectorEntriesRecord::Watched> children;
  s.projectorRecords.resize(projectors.size());
  for (std::size_t i = 0; i < projectors.size(); ++i) {
    BaseObject* projector = projectors[i];
    const BaseContainer* pc = projector->GetDataInstance();
    const Int32 w = pc ? pc->GetInt32(kProjOpticsResolutionW) : 0;
    const Int32 h = pc ? pc->GetInt32(kProjOpticsResolutionH) : 0;
    // Falls back to 16:9 unless both sides are positive; 1920 x 1200 gives 1.6.
    const double aspect = w > 0 && h > 0 ? double(w) / double(h) : 16.0 / 9.0;
    ProjectorEntriesRecord& r = s.projectorRecords[i];
    if (r.projector == projector && RecordHolds(r, projector, aspect, children)) {
      // These copies carry no material, record or template yet, since those are set later on
      // s.entries and not on the record.
      s.entries.insert(s.entries.end(), r.entries.begin(), r.entries.end());
      continue;
    }
    r.entries.clear();
    r.sources.clear();
    CollectStackMapCameras(projector->GetCache(), &wanted);
    if (!wanted.empty()) {
      SyncMapCamerasOfProjector(projector, wanted, pairs, changed);
      for (const auto& [map, source] : pairs) {
        r.entries.push_back(MapCameraEntryOf(projector, map, aspect));
        r.sources.push_back(Watch(source));
      }
      s.entries.insert(s.entries.end(), r.entries.begin(), r.entries.end());
    }
    // Taken after the synchronisation, which moves and marks the map cameras.
    r.projector = projector;
    r.guid = projector->GetGUID();
    r.cache = projector->GetCache();
    r.cacheChanges = projector->GetDirty(kDirtyCache);
    r.data = projector->GetDirty(kDirtyData);
    r.mg = projector->GetMg();
    r.aspect = aspect;
    WatchChildren(projector, &r.children);
  }
}

// Each entry's slide material, and the hash of what its tags show.
void AttachSlideMaterials(MapCameraState& s, BaseDocument* doc) {
  for (MapCameraEntry& e : s.entries) {
    const BaseContainer* bc = e.projector->GetDataInstance();
    // The cast gives null for an empty link and for a link to something that is not a material.
    e.material = bc ? dynamic_cast<BaseMaterial*>(bc->GetLink(kProjSlideMaterial, doc)) : nullptr;
    uint64_t mh = HashCombine(kHashCombineSeed, static_cast<const void*>(e.material));
    mh = HashCombine(mh, static_cast<const void*>(e.mapCamera));
    // The aspect is included because the tag stores it. The material goes in by address, so
    // editing it does not touch the tags, which only link to it.
    e.materialHash = HashCombine(mh, e.aspect);
  }
}

// The scene's objects and receivers gathered afresh: a receiver whose state hash changed gets
// its corners again and is listed as changed, one gone loses its record. Returns the receivers.
std::unordered_set<BaseObject*> UpdateReceivers(BaseDocument* doc, MapCameraState& s) {
  s.dirtyReceivers.clear();
  s.sceneObjects.clear();
  s.receivers.clear();
  CollectSceneObjectsAndReceivers(doc->GetFirstObject(), s);
  std::unordered_set<BaseObject*> receivers(s.receivers.begin(), s.receivers.end());
  s.changedReceivers.clear();
  for (BaseObject* op : s.receivers) {
    const uint64_t h = ComputeReceiverStateHash(op);
    auto [it, made] = s.receiverRecords.try_emplace(op);
    // A new record is filled in whatever its hash, since made is tested first.
    if (!made && it->second.stateHash == h) continue;
    it->second.stateHash = h;
    it->second.corners = ComputeReceiverCorners(op);
    s.changedReceivers.push_back(op);
  }
  std::erase_if(s.receiverRecords, [&](const auto& r) { return !receivers.count(r.first); });
  return receivers;
}

// Whether the receiver lies in the view cone of a mapped entry.
bool SeesReceiver(const MapCameraEntry& e, MapCameraState& s, BaseObject* op) {
  // Relies on UpdateReceivers having run, as operator[] would add an empty record for an unknown
  // receiver.
  return e.mapped && InsidePlanes(e, s.receiverRecords[op].corners);
}

// A camera that kept its view: after a second stable pass the receivers that left it are
// reconciled; a changed receiver that came in or went out is dirty.
void FollowChangedReceivers(const MapCameraEntry& e, MapCameraRecord& r, MapCameraState& s) {
  // RemapCamera sets the counter to 0. The first pass with the same view makes it 1 and waits, the
  // second makes it 2 and releases the leaving receivers, so a camera in motion does not strip
  // tags on every pass.
  if (++r.stablePasses > 1 && !r.leaving.empty()) {
    s.dirtyReceivers.insert(r.leaving.begin(), r.leaving.end());
    r.leaving.clear();
  }
  for (BaseObject* op : s.changedReceivers) {
    const bool in = SeesReceiver(e, s, op);
    // A receiver that moved without crossing the cone's edge needs no tag work.
    if (in == (r.inside.count(op) > 0)) continue;
    if (in) r.inside.insert(op);
    else r.inside.erase(op);
    s.dirtyReceivers.insert(op);
  }
}

// A new camera or one whose view changed: every receiver tested again, those no longer inside
// leaving and those newly inside dirty.
void RemapCamera(const MapCameraEntry& e, MapCameraRecord& r, MapCameraState& s) {
  r.entryHash = e.entryHash;
  // The old set tells newcomers from receivers already tagged. With old {A, B} and a new view of
  // {B, C}, A goes to leaving, C becomes dirty and B is left alone.
  std::unordered_set<BaseObject*> old = std::move(r.inside);
  r.inside.clear();
  if (e.mapped)
    for (BaseObject* op : s.receivers)
      if (SeesReceiver(e, s, op)) r.inside.insert(op);
  r.stablePasses = 0;
  for (BaseObject* op : old)
    if (!r.inside.count(op)) r.leaving.insert(op);
  for (BaseObject* op : r.inside) {
    // A receiver that comes back before it was reconciled is no longer leaving.
    r.leaving.erase(op);
    if (!old.count(op)) s.dirtyReceivers.insert(op);
  }
}

// Every entry's record brought up to date (a changed material makes its receivers dirty); the
// records of cameras gone are dropped and their receivers dirty.
void UpdateCameraRecords(MapCameraState& s) {
  std::unordered_set<BaseObject*> seen;
  for (MapCameraEntry& e : s.entries) {
    seen.insert(e.mapCamera);
    auto [it, made] = s.cameraRecords.try_emplace(e.mapCamera);
    MapCameraRecord& r = it->second;
    // An unordered_map keeps its elements in place when it grows, and the loop below erases only
    // cameras without an entry, so the pointer holds through the tag pass.
    e.record = &r;
    if (made) r.materialHash = e.materialHash;
    // Uses the set from before the view update, which are the receivers that may carry tags with
    // the old material or aspect.
    if (!made && r.materialHash != e.materialHash) s.dirtyReceivers.insert(r.inside.begin(), r.inside.end());
    r.materialHash = e.materialHash;
    if (!made && r.entryHash == e.entryHash)
      FollowChangedReceivers(e, r, s);
    else
      RemapCamera(e, r, s);
  }
  for (auto it = s.cameraRecords.begin(); it != s.cameraRecords.end();) {
    if (seen.count(it->first)) {
      ++it;
      continue;
    }
    s.dirtyReceivers.insert(it->second.inside.begin(), it->second.inside.end());
    it = s.cameraRecords.erase(it);
  }
}

// Receivers that left the scene are no longer anyone's to reconcile.
void ForgetRemovedReceivers(MapCameraState& s, const std::unordered_set<BaseObject*>& receivers) {
  // The pointers are only looked up, not followed, because their objects may already be freed.
  // Afterwards the tag pass meets only objects collected in this pass.
  std::erase_if(s.dirtyReceivers, [&](BaseObject* op) { return !receivers.count(op); });
  for (auto& [camera, r] : s.cameraRecords) {
    std::erase_if(r.inside, [&](BaseObject* op) { return !receivers.count(op); });
    std::erase_if(r.leaving, [&](BaseObject* op) { return !receivers.count(op); });
  }
}

// Leaving receivers wait for a later pass, so the result stays true until they are settled.
bool AnyReceiverLeaving(const MapCameraState& s) {
  return std::any_of(s.cameraRecords.begin(), s.cameraRecords.end(),
                     [](const auto& r) { return !r.second.leaving.empty(); });
}

}  // namespace

bool SyncMapCamerasAndProjectionTags(ProjectorSceneHook* hook, BaseDocument* doc) {
  if (!hook || !doc) return false;
  MapCameraState& s = hook->map_state_;
  bool changed = false;
  hook->projector_list_.clear();
  CollectProjectorsUnder(doc->GetFirstObject(), hook->projector_list_);
  // Must run before SyncEntries, whose mapped flags ask ProjectorLightCutByBudget.
  ApplyViewportLightBudget(hook, doc, changed);
  SyncEntries(hook->projector_list_, s, changed);
  AttachSlideMaterials(s, doc);

  // Which receivers each map camera sees, and which of them need their tags reconciled.
  if (doc != hook->last_processed_document_) s.Clear();
  const std::unordered_set<BaseObject*> receivers = UpdateReceivers(doc, s);
  UpdateCameraRecords(s);
  ForgetRemovedReceivers(s, receivers);

  // Taken before last_processed_document_ is updated below, or a switch of document would not be
  // noticed.
  const bool full = doc != hook->last_processed_document_ || hook->full_rebuild_;
  hook->full_rebuild_ = false;
  // Leaving here needs no update of last_processed_document_, since a pass that is not full
  // already has the same document.
  if (!full && !changed && s.dirtyReceivers.empty()) return AnyReceiverLeaving(s);
  if (RunTagPass(s, doc, full)) changed = true;
  hook->last_processed_document_ = doc;
  if (changed) {
    EventAdd();
    return true;
  }
  return AnyReceiverLeaving(s);
}

}  // namespace talvo
