/*
 * Computes the light that projectors cast on a point, casts rays at the scene's polygon objects to
 * find shadows or the surface under the cursor, and draws the result in the view. A measurement
 * gathers the light sources, opens an occluder pass and lets the illuminance library ask, source
 * by source, whether the segment to the point is blocked. Each ray goes from world boxes to
 * colliders, so a collider is built only for an object whose box the ray meets. Boxes, colliders
 * and the kept list are keyed by object pointers, so UseDocument has to run before a walk over
 * another document. Changed readings only mark the texts dirty; the panel rebuilds them at its
 * next draw.
 */
#include "lighting/lux_probe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "cinema/bitmap.h"
#include "cinema/console.h"
#include "optics/light/occlusion_segment.h"
#include "optics/light/projector_light_source.h"
#include "projector/projector_params.h"
#include "projector/projector_services.h"
#include "projector/projector_switches.h"

namespace talvo {

using namespace cinema;

namespace {

constexpr double kMinimumSegment = 1e-6;
constexpr Float kRayLength = 1e20;

// Host centimetres become metres and the Y and Z axes change places: host (100, 200, 300) gives
// (1, 3, 2). ToHost undoes exactly this.
common_drave::Vector3D ToLibrary(const Vector& p) { return {p.x / 100.0, p.z / 100.0, p.y / 100.0}; }
Vector ToHost(const common_drave::Vector3D& p) { return {100.0 * p.x, 100.0 * p.z, 100.0 * p.y}; }
// Copies the components with no change of unit or axes, because the occlusion segments are built
// straight from host coordinates.
Vector ToHostVector(const common_drave::Vector3D& p) { return {p.x, p.y, p.z}; }
bool Finite(const Vector& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// An object's own on or off setting wins over its parents; only the remaining modes inherit. A
// child set to on therefore shows under a hidden parent.
bool Hidden(const BaseObject* op, bool parent_hidden) {
  switch (op->GetEditorMode()) {
    case kModeOff: return true;
    case kModeOn: return false;
    default: return parent_hidden;
  }
}

// The hit takes the point when it has none yet or the point is nearer.
void Offer(ProbeHit* hit, const Vector& point, const Vector& origin) {
  // The comparison is strict, so of two equally distant points the one offered first stays. The
  // order in which objects are tested thus decides ties.
  const double d = Length(point - origin);
  if (!hit->hit || d < hit->distance) *hit = {true, point, d};
}

// The world box of a box in an object's space, widened by a little more than the float
// rounding of the tracer's hit points.
void WorldBox(const Matrix& mg, const Vector& lo, const Vector& hi, Vector* world_lo, Vector* world_hi) {
  // The bits of k pick the corner: k = 5 (binary 101) takes hi.x, lo.y and hi.z. All eight are
  // needed because a rotation can make any of them the extreme one.
  for (int k = 0; k < 8; ++k) {
    const Vector p = mg * Vector{(k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z};
    *world_lo = k ? Vector{std::min(world_lo->x, p.x), std::min(world_lo->y, p.y), std::min(world_lo->z, p.z)} : p;
    *world_hi = k ? Vector{std::max(world_hi->x, p.x), std::max(world_hi->y, p.y), std::max(world_hi->z, p.z)} : p;
  }
  const Float size = std::max({std::abs(world_lo->x), std::abs(world_lo->y), std::abs(world_lo->z),
                               std::abs(world_hi->x), std::abs(world_hi->y), std::abs(world_hi->z)});
  // The margin grows with the largest coordinate, as float rounding does: at 1000 cm it is 0.1 +
  // 0.001 = 0.101 cm.
  const Float pad = 1e-4 * size + 1e-3;
  *world_lo = *world_lo - Vector{pad, pad, pad};
  *world_hi = *world_hi + Vector{pad, pad, pad};
}

// Whether the ray from origin along the unit direction meets the box within reach.
bool SegmentMeetsBox(const Vector& origin, const Vector& direction, Float reach, const Vector& lo, const Vector& hi) {
  // The interval of the ray still inside the box on the axes seen so far. Starting at 0 rejects
  // boxes behind the origin, and ending at reach rejects those too far off: for a box from x = 10
  // to 20, a ray from 0 along +X with reach 5 gets t0 = 10 and t1 = 5, a miss.
  Float t0 = 0, t1 = reach;
  const Float o[3] = {origin.x, origin.y, origin.z}, d[3] = {direction.x, direction.y, direction.z};
  const Float l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
  for (int a = 0; a < 3; ++a) {
    // A ray parallel to this pair of faces never crosses them, so the origin must already lie
    // between them; this also avoids dividing by zero.
    if (std::abs(d[a]) < 1e-300) {
      if (o[a] < l[a] || o[a] > h[a]) return false;
      continue;
    }
    Float near = (l[a] - o[a]) / d[a], far = (h[a] - o[a]) / d[a];
    if (near > far) std::swap(near, far);
    t0 = std::max(t0, near);
    t1 = std::min(t1, far);
    if (!(t0 <= t1)) return false;
  }
  return true;
}

std::string Part(const char* format, double value) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

// The points go in as host values, so the lengths that come back are centimetres and can be
// compared directly with hit distances.
LuxSegment LuxOcclusionSegment(const Vector& from, const Vector& to) {
  const common_drave::OcclusionSegment s =
      common_drave::MakeOcclusionSegment({from.x, from.y, from.z}, {to.x, to.y, to.z}, kMinimumSegment);
  return {s.valid, ToHostVector(s.start), ToHostVector(s.direction), s.distance, s.length};
}

bool LuxOcclusionSegmentBlocks(const Vector& from, const Vector& to, double hit_distance) {
  const common_drave::OcclusionSegment s =
      common_drave::MakeOcclusionSegment({from.x, from.y, from.z}, {to.x, to.y, to.z}, kMinimumSegment);
  return common_drave::OcclusionSegmentHitsBefore(s, hit_distance);
}

// A null object simply has no tags to go through and gives null. The name must match exactly.
const BaseSelect* FindGateSelection(const BaseObject* op) {
  for (const BaseTag* tag = op ? op->GetFirstTag() : nullptr; tag; tag = tag->GetNext())
    if (tag->GetType() == kTagPolygonSelection && tag->GetName().GetUtf8() == "diapo")
      return static_cast<const SelectionTag*>(tag)->GetBaseSelect();
  return nullptr;
}

LuxProbeState::LuxProbeState() {
  colliders_.rehash(8);
  colliders_.max_load_factor(1.0f);
}

// The colliders are freed by their map's deleter, but clip_map_ is a raw pointer owned by this
// object and has to be released by hand.
LuxProbeState::~LuxProbeState() {
  ResetColliders();
  GeClipMap::Free(clip_map_);
}

// Clearing listed_ makes the next walk within a pass list the objects again, so a kept list never
// outlives the caches it was made with.
void LuxProbeState::ResetColliders() {
  colliders_.clear();
  boxes_.clear();
  listed_ = nullptr;
}

// The projectors already named on the console stay remembered, so a reset does not repeat their
// messages.
void LuxProbeState::ResetCache() {
  ResetColliders();
  owner_ = nullptr;
  readings_.clear();
  total_ = 0;
  texts_dirty_ = true;
}

void LuxProbeState::UseDocument(BaseDocument* doc) {
  if (doc == owner_) return;
  ResetColliders();
  owner_ = doc;
}

// The map owns the collider and callers only borrow it. Init runs on every request, also for a
// cached collider. When the allocation fails the slot stays empty, and the next request tries
// again.
GeRayCollider* LuxProbeState::ColliderFor(const BaseObject* op) {
  if (!op || op->GetType() != kObjectPolygon) return nullptr;
  auto& slot = colliders_[op];
  if (!slot) slot.reset(GeRayCollider::Alloc());
  if (!slot || !slot->Init(static_cast<const PolygonObject*>(op), false)) return nullptr;
  return slot.get();
}

// PrepareList must raise listing_ and zero listed_boxes_ before the boxes are asked for. A new
// entry starts with listing 0, so it counts as not yet met.
const LuxProbeState::LocalBox& LuxProbeState::LocalBoxOf(const PolygonObject* op) {
  LocalBox& box = boxes_[op];
  // Counts an object once per listing, even if the listing comes to it twice; ForgetUnlisted
  // compares this count with the cache sizes.
  if (box.listing != listing_) ++listed_boxes_;
  box.listing = listing_;
  const Vector* points = op->GetPointR();
  const Int32 count = op->GetPointCount();
  const UInt32 dirty = op->GetDirty(kDirtyData);
  // The pointer alone does not identify an object, since a new one may get the address of a freed
  // one; the GUID, point array, count and dirty value must match too.
  if (box.points == points && box.count == count && box.dirty == dirty && box.guid == op->GetGUID()) return box;
  box = LocalBox{points, count, dirty, op->GetGUID(), listing_, {}, {}, false};
  for (Int32 i = 0; i < count; ++i) {
    const Vector& p = points[i];
    // One non-finite point would spoil the whole box. If no finite point remains, any stays false
    // and the object is not listed as an occluder.
    if (!Finite(p)) continue;
    box.lo = box.any ? Vector{std::min(box.lo.x, p.x), std::min(box.lo.y, p.y), std::min(box.lo.z, p.z)} : p;
    box.hi = box.any ? Vector{std::max(box.hi.x, p.x), std::max(box.hi.y, p.y), std::max(box.hi.z, p.z)} : p;
    box.any = true;
  }
  return box;
}

// The colliders and boxes of objects the whole document's listing no longer met (removed,
// hidden) are freed after it, so the caches hold at most one entry per object of the
// document: a collider stays as long as its object is there to be tested.
void LuxProbeState::ForgetUnlisted() {
  // Nothing is swept when this listing met every cached box and there are no more colliders than
  // that. With 10 boxes of which 8 were met, the two old ones go.
  if (boxes_.size() == listed_boxes_ && colliders_.size() <= listed_boxes_) return;
  std::erase_if(boxes_, [&](const auto& entry) { return entry.second.listing != listing_; });
  // Must follow the sweep of boxes_, because a collider is kept only if its object still has a
  // box.
  std::erase_if(colliders_, [&](const auto& entry) {
    const auto box = boxes_.find(entry.first);
    return box == boxes_.end();
  });
}

// The objects the walk would test, in its order, each with the chain of objects above it.
void LuxProbeState::ListOccluders(const BaseObject* first, bool parent_hidden, std::vector<const BaseObject*>* path,
                                  std::vector<Occluder>* list, std::vector<const BaseObject*>* chains) {
  for (const BaseObject* op = first; op; op = op->GetNext()) {
    path->push_back(op);
    const bool hidden = Hidden(op, parent_hidden);
    // A generator or deformed object is represented by its cache, the deformed one first, and its
    // own polygons are not tested. The cache starts as not hidden, because this branch is only
    // entered for a shown object.
    if (const BaseObject* cache = op->GetDeformCache() ? op->GetDeformCache() : op->GetCache()) {
      if (!hidden) ListOccluders(cache, false, path, list, chains);
    } else if (!hidden && !op->GetBit(kBitControlObject) && op->GetType() == kObjectPolygon) {
      const LocalBox& box = LocalBoxOf(static_cast<const PolygonObject*>(op));
      if (box.any) {
        Occluder o;
        o.op = op;
        // The matrix, its inverse and the world box are fixed at this moment, so a kept list is
        // right only while no object moves or changes.
        o.mg = op->GetMg();
        o.inverse = Inverse(o.mg);
        o.slide = FindGateSelection(op);
        WorldBox(o.mg, box.lo, box.hi, &o.lo, &o.hi);
        // Copies the path from the top object down to this one into the shared array. With 5
        // entries there already and a path of 3, the range is 5 to 8, the end excluded.
        o.chain_begin = std::uint32_t(chains->size());
        chains->insert(chains->end(), path->begin(), path->end());
        o.chain_end = std::uint32_t(chains->size());
        list->push_back(o);
      }
    }
    // Children are visited even below a hidden object, since one of them may be set to on.
    ListOccluders(op->GetDown(), hidden, path, list, chains);
    path->pop_back();
  }
}

void LuxProbeState::TestOccluder(const Occluder& o, bool occlusion, bool owned, const Vector& origin,
                                 const Vector& direction, ProbeHit* hit) {
  GeRayCollider* collider = ColliderFor(o.op);
  if (!collider) return;
  const Vector local_origin = o.inverse * origin;
  // The inverse matrix may scale the direction, so it is brought back to unit length for the
  // collider. A length near zero or NaN, as from a collapsed matrix, ends the test without a hit.
  Vector local_direction = TransformDirection(o.inverse, direction);
  const Float length = Length(local_direction);
  if (!(length > 1e-9)) return;
  local_direction = local_direction * (1.0 / length);
  // The slide face matters only for shadows; a pick or a plain ray treats a gate like any other
  // object.
  const BaseSelect* slide = occlusion ? o.slide : nullptr;
  if (!collider->Intersect(local_origin, local_direction, kRayLength, !slide)) return;
  GeRayColResult r;
  if (slide) {
    // Every intersection is judged by its own face: when the nearest one does not count, one
    // farther along the ray still can.
    for (Int32 i = 0; i < collider->GetIntersectionCount(); ++i) {
      if (!collider->GetIntersection(i, &r)) continue;
      if (!common_drave::OccluderShadowsBeam(owned, true, slide->IsSelected(r.face_id))) continue;
      // The hit is taken back to world space before its distance is measured, so an object's scale
      // does not distort the comparison: at scale 2, a local distance of 5 counts as 10.
      Offer(hit, o.mg * r.hitpos, origin);
    }
  } else if (collider->GetNearestIntersection(&r)) {
    Offer(hit, o.mg * r.hitpos, origin);
  }
}

bool LuxProbeState::PrepareList(const BaseObject* first, bool parent_hidden, std::vector<Occluder>* local,
                                std::vector<const BaseObject*>* local_chains) {
  // A list made under a hidden parent would lack the objects that inherit this, so it is never
  // kept.
  const bool kept = passes_ > 0 && !parent_hidden;
  if (!kept || listed_ != first || !first) {
    std::vector<Occluder>* list = kept ? &occluders_ : local;
    std::vector<const BaseObject*>* chains = kept ? &chains_ : local_chains;
    list->clear();
    chains->clear();
    std::vector<const BaseObject*> path;
    ++listing_;
    listed_boxes_ = 0;
    ListOccluders(first, parent_hidden, &path, list, chains);
    if (kept) {
      listed_ = first;
      // The tree and the recent blockers hold indices into the old list, which would point at
      // other objects in the new one.
      tree_.clear();
      blockers_.clear();
    }
    // Only a listing from the document's first object visits the whole document. After a partial
    // walk, entries would look abandoned just because they were not reached.
    if (owner_ && first == owner_->GetFirstObject() && !parent_hidden) ForgetUnlisted();
  }
  return kept;
}

void LuxProbeState::TestInWalk(const Occluder& o, const std::vector<const BaseObject*>& chains, bool occlusion,
                               const BaseObject* skip, const BaseObject* emitter, bool owned_by_emitter,
                               const Vector& origin, const Vector& direction, ProbeHit* hit) {
  const auto chain_begin = chains.begin() + o.chain_begin, chain_end = chains.begin() + o.chain_end;
  // The chain includes the objects above, so skipping a parent also skips everything under it,
  // including geometry in its caches.
  if (skip && std::find(chain_begin, chain_end, skip) != chain_end) return;
  const bool owned = owned_by_emitter || (emitter && std::find(chain_begin, chain_end, emitter) != chain_end);
  // Decided before the collider is looked up, so an object that cannot shadow the beam costs no
  // collider.
  if (occlusion && !common_drave::OccluderShadowsBeam(owned, o.slide != nullptr, false)) return;
  TestOccluder(o, occlusion, owned, origin, direction, hit);
}

void LuxProbeState::Walk(const BaseObject* first, bool parent_hidden, bool occlusion, const BaseObject* skip,
                         const BaseObject* emitter, bool owned_by_emitter, const Vector& origin,
                         const Vector& direction, Float reach, ProbeHit* hit) {
  std::vector<Occluder> local;
  std::vector<const BaseObject*> local_chains;
  const bool kept = PrepareList(first, parent_hidden, &local, &local_chains);
  const std::vector<Occluder>& list = kept ? occluders_ : local;
  const std::vector<const BaseObject*>& chains = kept ? chains_ : local_chains;
  const auto test = [&](const Occluder& o) {
    TestInWalk(o, chains, occlusion, skip, emitter, owned_by_emitter, origin, direction, hit);
  };
  // Only what the ray can reach within its length is looked at: the rest keeps no collider.
  // A kept list is searched through its box tree, the objects met taken in the walk's order.
  if (kept) {
    if (tree_.empty() && !list.empty()) BuildOccluderTree();
    met_.clear();
    CollectMet(origin, direction, reach);
    // The tree gives the objects in its own order. Sorting the indices restores the list's order,
    // so ties end as they do in a walk without a tree.
    std::sort(met_.begin(), met_.end());
    for (std::uint32_t i : met_) test(list[i]);
    return;
  }
  for (const Occluder& o : list)
    if (SegmentMeetsBox(origin, direction, reach, o.lo, o.hi)) test(o);
}

// A tree of boxes over the kept occluders: each node bounds a run of tree_order_, split at the
// middle of its longest side until four or fewer remain.
void LuxProbeState::BuildOccluderTree() {
  // Needs at least one occluder, since the root's box starts from the first entry; the callers
  // check for that.
  tree_order_.resize(occluders_.size());
  for (std::uint32_t i = 0; i < tree_order_.size(); ++i) tree_order_[i] = i;
  // The sum of both ends is twice the centre, which is enough for ordering.
  const auto centre = [&](std::uint32_t i, int axis) {
    const Occluder& o = occluders_[i];
    return axis == 0 ? o.lo.x + o.hi.x : axis == 1 ? o.lo.y + o.hi.y : o.lo.z + o.hi.z;
  };
  struct Job {
    std::uint32_t node, begin, end;
  };
  tree_.push_back({});
  std::vector<Job> jobs{{0, 0, std::uint32_t(tree_order_.size())}};
  while (!jobs.empty()) {
    const Job job = jobs.back();
    jobs.pop_back();
    // The node is filled in locally and stored at the end, because adding children can move the
    // array and leave a reference into tree_ dangling.
    TreeNode node;
    node.lo = occluders_[tree_order_[job.begin]].lo;
    node.hi = occluders_[tree_order_[job.begin]].hi;
    for (std::uint32_t k = job.begin; k < job.end; ++k) {
      const Occluder& o = occluders_[tree_order_[k]];
      node.lo = {std::min(node.lo.x, o.lo.x), std::min(node.lo.y, o.lo.y), std::min(node.lo.z, o.lo.z)};
      node.hi = {std::max(node.hi.x, o.hi.x), std::max(node.hi.y, o.hi.y), std::max(node.hi.z, o.hi.z)};
    }
    node.begin = job.begin;
    node.end = job.end;
    if (job.end - job.begin > 4) {
      const Vector size = node.hi - node.lo;
      const int axis = size.x >= size.y && size.x >= size.z ? 0 : size.y >= size.z ? 1 : 2;
      // Splits by number, not by position: 9 entries become 4 and 5, and the 5 are split again
      // into 2 and 3. Objects that share one centre therefore still get divided.
      const std::uint32_t middle = job.begin + (job.end - job.begin) / 2;
      // Only the division around the middle matters, so a full sort is not needed.
      std::nth_element(tree_order_.begin() + job.begin, tree_order_.begin() + middle, tree_order_.begin() + job.end,
                       [&](std::uint32_t a, std::uint32_t b) { return centre(a, axis) < centre(b, axis); });
      // The children are added as a pair, so one index finds both. The root holds index 0, which
      // leaves 0 free to mark a leaf.
      node.left = std::uint32_t(tree_.size());
      tree_.push_back({});
      tree_.push_back({});
      jobs.push_back({node.left, job.begin, middle});
      jobs.push_back({node.left + 1, middle, job.end});
    }
    tree_[job.node] = node;
  }
}

// Returning false keeps the search going to its end. The caller has to empty met_ first.
void LuxProbeState::CollectMet(const Vector& origin, const Vector& direction, Float reach) {
  FindMet(origin, direction, reach, [&](std::uint32_t i) {
    met_.push_back(i);
    return false;
  });
}

template <class Visit>
bool LuxProbeState::FindMet(const Vector& origin, const Vector& direction, Float reach, Visit visit) {
  if (tree_.empty()) return false;  // an empty list has no tree
  std::uint32_t stack[64];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const TreeNode& node = tree_[stack[--top]];
    if (!SegmentMeetsBox(origin, direction, reach, node.lo, node.hi)) continue;
    // When the stack has no room for two more children, the node's whole run is scanned as if it
    // were a leaf. This is slower but misses nothing, since a node's run holds all the entries
    // below it.
    if (node.left == 0 || top + 2 > 64) {
      for (std::uint32_t k = node.begin; k < node.end; ++k) {
        const Occluder& o = occluders_[tree_order_[k]];
        // The node's box covers several objects, so each one's own box is still checked before
        // visit is called.
        if (SegmentMeetsBox(origin, direction, reach, o.lo, o.hi) && visit(tree_order_[k])) return true;
      }
      continue;
    }
    stack[top++] = node.left;
    stack[top++] = node.left + 1;
  }
  return false;
}

void LuxProbeState::WalkOccluders(const BaseObject* first, bool parent_hidden, bool occlusion, const BaseObject* skip,
                                  const BaseObject* emitter, bool owned_by_emitter, const Vector& origin,
                                  const Vector& direction, ProbeHit* hit) {
  Walk(first, parent_hidden, occlusion, skip, emitter, owned_by_emitter, origin, direction, kRayLength, hit);
}

ProbeHit LuxProbeState::RayHit(BaseDocument* doc, const Vector& origin, const Vector& direction, bool occlusion,
                               const BaseObject* skip) {
  ProbeHit hit;
  if (!doc || !Finite(origin) || !Finite(direction)) return hit;
  UseDocument(doc);
  WalkOccluders(doc->GetFirstObject(), false, occlusion, skip, nullptr, false, origin, direction, &hit);
  return hit;
}

ProbeHit LuxProbeState::PickAtCursor(BaseDocument* doc, BaseDraw* bd, Float x, Float y) {
  ProbeHit hit;
  if (!doc || !bd || !std::isfinite(x) || !std::isfinite(y)) return hit;
  Vector origin = bd->SW({x, y, 0});
  const Vector far = bd->SW({x, y, 1000});
  Vector direction = far - origin;
  const Float length = Length(direction);
  // Written so that a NaN length is turned away as well as one too short to give a direction.
  if (!(length >= 1e-9) || !Finite(origin)) return hit;
  direction = direction * (1.0 / length);
  // Without perspective the start is moved back 1,000,000 units along the ray, so that surfaces
  // behind the view's zero depth can be picked. The hit's distance is then measured from that
  // moved start.
  if (bd->GetProjection() != kProjectionPerspective) origin = origin - direction * 1000000.0;
  UseDocument(doc);
  WalkOccluders(doc->GetFirstObject(), false, false, nullptr, nullptr, false, origin, direction, &hit);
  return hit;
}

bool LuxProbeState::SegmentBlocked(BaseDocument* doc, const Vector& from, const Vector& to, const BaseObject* skip,
                                   const BaseObject* emitter) {
  if (!doc) return false;
  const LuxSegment s = LuxOcclusionSegment(from, to);
  // A segment that is not valid counts as not blocked, so a point at the light source itself is
  // not shadowed.
  if (!s.valid) return false;
  UseDocument(doc);
  // The walk's nearest hit lies within the segment exactly when some object's own nearest one
  // does, so the first object found to cut it answers; those that last cut the emitter's
  // segments are tried first.
  std::vector<Occluder> local;
  std::vector<const BaseObject*> local_chains;
  const bool kept = PrepareList(doc->GetFirstObject(), false, &local, &local_chains);
  const std::vector<Occluder>& list = kept ? occluders_ : local;
  const std::vector<const BaseObject*>& chains = kept ? chains_ : local_chains;
  const Float reach = s.max_hit_distance;
  const auto cuts = [&](std::uint32_t i) {
    // Each object starts with an empty hit, so the answer depends on that object alone and not on
    // the order of testing.
    ProbeHit hit;
    TestInWalk(list[i], chains, true, skip, emitter, false, s.origin, s.direction, &hit);
    return hit.hit && hit.distance < reach;
  };
  if (!kept) {
    for (std::uint32_t i = 0; i < list.size(); ++i)
      if (SegmentMeetsBox(s.origin, s.direction, reach, list[i].lo, list[i].hi) && cuts(i)) return true;
    return false;
  }
  if (tree_.empty() && !list.empty()) BuildOccluderTree();
  // Creates the entry on first use, with slots that lie past the end of the list. A null emitter
  // has an entry of its own.
  Blockers& recent = blockers_[emitter];
  for (std::size_t r = 0; r < recent.size(); ++r) {
    const std::uint32_t i = recent[r];
    // The index check comes first because empty slots hold the largest 32-bit value. The box test
    // then spares the collider when this ray does not come near the object.
    if (i >= list.size() || !SegmentMeetsBox(s.origin, s.direction, reach, list[i].lo, list[i].hi) || !cuts(i))
      continue;
    // Moves the entry that answered to the front and keeps the others in order: with r = 2, [7, 3,
    // 9, 1] becomes [9, 7, 3, 1].
    std::rotate(recent.begin(), recent.begin() + std::ptrdiff_t(r), recent.begin() + std::ptrdiff_t(r) + 1);
    return true;
  }
  // Objects whose colliders exist are tried before those that would need one built.
  const auto cut_by = [&](std::uint32_t i) {
    // The recent ones were tried above without success, so they are not tested a second time.
    if (std::find(recent.begin(), recent.end(), i) != recent.end() || !cuts(i)) return false;
    // Brings the oldest entry to the front, where it is overwritten: adding 5 to [7, 3, 9, 1]
    // gives [5, 7, 3, 9].
    std::rotate(recent.begin(), recent.end() - 1, recent.end());
    recent[0] = i;
    return true;
  };
  met_.clear();
  if (FindMet(s.origin, s.direction, reach, [&](std::uint32_t i) {
        // Any order will do here, since only a yes or no is wanted. Objects without a collider are
        // put aside in met_ and tested only if none of the others cuts the segment.
        if (colliders_.contains(list[i].op)) return cut_by(i);
        met_.push_back(i);
        return false;
      }))
    return true;
  return std::any_of(met_.begin(), met_.end(), cut_by);
}

// Both lists grow together, so sources[i] always belongs to objects[i]; the probe relies on this
// to name projectors and to find the emitter.
void CollectProjectorLightSources(BaseDocument* doc, std::vector<common_drave::ProjectorLightSource>* sources,
                                  std::vector<BaseObject*>* objects,
                                  const std::function<void(const BaseObject*)>& singular) {
  for (BaseObject* op : ListProjectorsInDocument(doc)) {
    ProjectorLightInfo info;
    if (!op->GetDeformMode() || !QueryProjectorLight(op, &info)) continue;
    common_drave::ProjectorLightSource source = MakeProjectorLightSource(info, "");
    if (!source.cone_world.Inverse()) {
      if (singular) singular(op);
      continue;
    }
    sources->push_back(std::move(source));
    objects->push_back(op);
  }
}

void ProbeLuxAtPoint(LuxProbeState& state, BaseDocument* doc, const Vector& point, bool occlusion,
                     const BaseObject* skip) {
  if (!doc) return;
  state.UseDocument(doc);
  std::vector<common_drave::ProjectorLightSource> sources;
  std::vector<BaseObject*> objects;
  CollectProjectorLightSources(doc, &sources, &objects, [&](const BaseObject* op) {
    // A projector whose frame cannot be inverted lights nothing; said once per projector.
    if (state.reported_singular_.insert(op->GetGUID()).second)
      ApplicationOutput("[Projector] lux probe: @ skipped, its light frame is singular", op->GetName().GetUtf8());
  });
  // Read in the order of objects, so a contribution's source index picks the matching resolution
  // too.
  std::vector<Int32> columns;
  for (const BaseObject* op : objects) columns.push_back(op->GetDataInstance()->GetInt32(kProjOpticsResolutionW));

  std::vector<LuxReading> readings;
  double total = 0;
  // Lets all the shadow tests of this measurement share one list of occluders. It ends with the
  // function, also when an exception is thrown.
  const LuxProbeState::OccluderPass pass(state);
  // For a non-finite point nothing is measured, and the empty result below replaces any earlier
  // readings.
  if (Finite(point)) {
    const common_drave::Vector3D at = ToLibrary(point);
    common_drave::IlluminanceOcclusionTest test;
    // Without occlusion the test stays an empty function, and the scene is not listed at all.
    if (occlusion)
      test = [&](std::size_t i, const common_drave::ProjectorLightSource& source, const common_drave::Vector3D&) {
        const BaseObject* emitter = i < objects.size() ? objects[i] : nullptr;
        return state.SegmentBlocked(doc, ToHost(source.cone_world.Position()), point, skip, emitter);
      };
    try {
      const common_drave::IlluminanceResult result = common_drave::GatherIlluminanceAtPoint(sources, at, test);
      total = result.total;
      for (const common_drave::IlluminanceContribution& c : result.contributions) {
        const std::size_t i = std::size_t(c.source_index);
        // The library works in metres while readings hold centimetres: a distance of 2.5 is stored
        // as 250.
        readings.push_back({objects[i]->GetName(), c.lux, c.distance * 100.0,
                            common_drave::PixelSizeMmAtPoint(sources[i], at, columns[i])});
      }
    } catch (const std::exception&) {
      readings.clear();  // the readings could not be held (memory)
      total = 0;
    }
  }
  // An unchanged result leaves the texts clean, so repeated measurements at one spot do not cause
  // them to be laid out again.
  if (readings == state.readings_ && total == state.total_) return;
  state.readings_ = std::move(readings);
  state.total_ = total;
  state.texts_dirty_ = true;
}

void LuxProbeState::SetShowFlags(bool lux, bool distance, bool pixel_size) {
  if (lux == show_lux_ && distance == show_distance_ && pixel_size == show_pixel_size_) return;
  show_lux_ = lux;
  show_distance_ = distance;
  show_pixel_size_ = pixel_size;
  texts_dirty_ = true;
}

bool LuxProbeState::BuildReadingTexts() {
  std::vector<String> lines;
  if (readings_.empty()) {
    lines.push_back("No projector lights this point");
  } else {
    // With a single projector the total would only repeat its line.
    if (show_lux_ && readings_.size() >= 2) {
      char buffer[160];
      std::snprintf(buffer, sizeof buffer, "Total: %.1f lux (%d projectors)", total_, int(readings_.size()));
      lines.push_back(buffer);
    }
    for (const LuxReading& r : readings_) {
      std::string line;
      // Puts the separator only between parts, as in "120.0 lux | 2.50 m", whichever of them are
      // shown.
      auto add = [&](const std::string& part) { line += (line.empty() ? "" : " | ") + part; };
      if (show_lux_) add(Part("%.1f lux", r.lux));
      if (show_distance_) add(Part("%.2f m", r.distance / 100.0));
      if (show_pixel_size_ && r.pixel_size > 0) add(Part("%.2f mm/px", r.pixel_size));
      // With all three values switched off no reading gives a line, and the panel is then not
      // drawn.
      if (!line.empty()) lines.push_back(line);
    }
  }
  if (!clip_map_) clip_map_ = GeClipMap::Alloc();
  // A 1 by 1 bitmap is enough, because it only serves to measure text and is never drawn.
  if (!clip_map_ || clip_map_->Init(1, 1, 32) != kImageOk) return false;
  clip_map_->BeginDraw();
  line_height_ = std::max<Int32>(clip_map_->GetTextHeight(), 10);
  line_step_ = line_height_ + 2;
  Int32 widest = 0;
  for (const String& l : lines) widest = std::max(widest, clip_map_->GetTextWidth(l));
  clip_map_->EndDraw();
  panel_width_ = widest + 18;
  // There is one step less than there are lines: three lines of height 12 with step 14 need 2 * 14
  // + 12 + 12 = 52 pixels.
  panel_height_ = (Int32(lines.size()) - 1) * line_step_ + line_height_ + 12;
  lines_ = std::move(lines);
  return true;
}

void DrawProbeCross(BaseDraw* bd, const Vector& point) {
  if (!bd || !Finite(point)) return;
  bd->SetDrawMatrix(nullptr, Matrix{});
  bd->SetPen({1, 1, 0});
  // Turns 8 pixels into world units at the point's depth, so the cross keeps its size on screen at
  // any distance.
  const Float half = 8 * bd->WorldPixelSize(bd->WS(point).z);
  bd->DrawLine(point - Vector{half, 0, 0}, point + Vector{half, 0, 0});
  bd->DrawLine(point - Vector{0, half, 0}, point + Vector{0, half, 0});
  bd->DrawLine(point - Vector{0, 0, half}, point + Vector{0, 0, half});
}

void LuxProbeState::DrawReadingPanel(BaseDraw* bd, const Vector& point, const BaseObject* anchor) {
  if (!bd || !Finite(point)) return;
  if (texts_dirty_) {
    // Cleared before building, so a failed build is not repeated at every draw but waits until the
    // readings or flags change.
    texts_dirty_ = false;
    has_texts_ = BuildReadingTexts();
  }
  if (!has_texts_ || lines_.empty()) return;
  Int32 fl, ft, fr, fb;
  bd->GetFrame(&fl, &ft, &fr, &fb);
  const Vector s = bd->WS(point);
  Float ax = s.x, ay = s.y;
  // With an anchor the panel is placed from the lower left of the object's projected box instead
  // of the point, which keeps it off the object where possible.
  if (anchor) {
    const Matrix mg = anchor->GetMg();
    const Vector mp = anchor->GetMp(), rad = anchor->GetRad();
    Float min_x = s.x, max_y = s.y;
    for (int k = 0; k < 8; ++k) {
      const Vector corner{mp.x + ((k & 1) ? rad.x : -rad.x), mp.y + ((k & 2) ? rad.y : -rad.y),
                          mp.z + ((k & 4) ? rad.z : -rad.z)};
      const Vector c = bd->WS(mg * corner);
      min_x = std::min(min_x, c.x);
      max_y = std::max(max_y, c.y);
    }
    // A large object may push the panel at most 140 pixels from the point: with s.x = 500 and
    // min_x = 200, ax becomes 360.
    ax = std::max(min_x, s.x - 140);
    ay = std::min(max_y, s.y + 140);
  }
  const Float x0 = ax - 30 - panel_width_, y0 = ay + 30;
  // The inner max keeps the upper limit from falling below the lower one, which clamp requires. A
  // panel wider than the frame starts at the frame's left edge.
  const Float left = std::clamp<Float>(x0, fl, std::max<Float>(fl, fr - panel_width_));
  const Float top = std::clamp<Float>(y0, ft, std::max<Float>(ft, fb - panel_height_));
  const Float right = left + panel_width_, bottom = top + panel_height_;

  bd->SetScreenMatrix();
  const Float r = std::min<Float>({panel_height_ / 2.0, panel_width_ / 2.0, 6.0});
  std::vector<Vector> outline;
  if (r > 0) {
    const Vector centres[4] = {{left + r, top + r, 0}, {right - r, top + r, 0}, {right - r, bottom - r, 0},
                               {left + r, bottom - r, 0}};
    // Each corner turns a quarter circle in five points of 22.5 degrees. As Y runs downwards, the
    // top left corner goes from 180 (left) to 270 (top), and the four in turn form one closed
    // outline of 20 points.
    const double starts[4] = {180, 270, 0, 90};
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 5; ++k) {
        const double a = (starts[c] + k * 22.5) * 3.14159265358979323846 / 180.0;
        outline.push_back(centres[c] + Vector{r * std::cos(a), r * std::sin(a), 0});
      }
  } else {
    outline = {{left, top, 0}, {right, top, 0}, {right, bottom, 0}, {left, bottom, 0}};
  }
  const std::vector<Vector> black(outline.size(), Vector{0, 0, 0});
  bd->SetTransparency(-60);
  bd->DrawPolygon(outline.data(), black.data(), Int32(outline.size()));
  // Set back before the leader line and the text, so that only the background is see-through.
  bd->SetTransparency(0);
  bd->SetPen({0.55, 0.55, 0.55});
  bd->DrawLine2D({right - 6, top, 0}, {s.x, s.y, 0});
  bd->SetPen({1, 1, 1});
  // The view's text is placed by its top edge: each line starts 6 pixels in from the panel's
  // corner, one line step below the one before, so the margins above and below are equal.
  for (std::size_t j = 0; j < lines_.size(); ++j)
    bd->DrawText(lines_[j], Int32(left) + 6, Int32(top) + 6 + Int32(j) * line_step_);
}

}  // namespace talvo
