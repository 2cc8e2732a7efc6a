// The lux probe: the illuminance the document's projectors cast on one point, the list of the
// projectors that light it, the occlusion test by rays against the scene's polygon objects,
// and the cross and reading panel drawn at the point. Host centimetres, Y up.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cinema/clip_map.h"
#include "cinema/document.h"
#include "cinema/ray_collider.h"
#include "cinema/view.h"
#include "optics/light/projector_light_source.h"

namespace talvo {

struct LuxReading {
  cinema::String name;      // the projector's name at the measurement
  double lux = 0;
  double distance = 0;      // from the projector's light source, cm
  double pixel_size = 0;    // mm per projector pixel at the point; 0 when not available
  friend bool operator==(const LuxReading&, const LuxReading&) = default;
};

struct ProbeHit {
  bool hit = false;
  cinema::Vector point;  // world
  double distance = 0;   // from the ray's origin
};

// The segment between two host points that the occlusion test casts, as host values: it
// starts 0.1 % of the distance after from and stops 0.1 % before to.
struct LuxSegment {
  bool valid = false;
  cinema::Vector origin;
  cinema::Vector direction;
  double length = 0;            // the distance between the points
  double max_hit_distance = 0;  // hits nearer than this block
};
LuxSegment LuxOcclusionSegment(const cinema::Vector& from, const cinema::Vector& to);
bool LuxOcclusionSegmentBlocks(const cinema::Vector& from, const cinema::Vector& to, double hit_distance);

// The slide face of a gate: the selection of the object's first polygon selection tag named
// "diapo"; null when it has none.
const cinema::BaseSelect* FindGateSelection(const cinema::BaseObject* op);

class LuxProbeState {
 public:
  LuxProbeState();
  ~LuxProbeState();
  LuxProbeState(const LuxProbeState&) = delete;
  LuxProbeState& operator=(const LuxProbeState&) = delete;

  // The nearest shown polygon surface under the view pixel.
  ProbeHit PickAtCursor(cinema::BaseDocument* doc, cinema::BaseDraw* bd, cinema::Float x, cinema::Float y);
  // Whether scene geometry cuts the segment from the light source at from to the point at to;
  // skip never occludes, emitter's own geometry only where it is a gate.
  bool SegmentBlocked(cinema::BaseDocument* doc, const cinema::Vector& from, const cinema::Vector& to,
                      const cinema::BaseObject* skip, const cinema::BaseObject* emitter);
  ProbeHit RayHit(cinema::BaseDocument* doc, const cinema::Vector& origin, const cinema::Vector& direction,
                  bool occlusion, const cinema::BaseObject* skip);
  // The walk over first and its siblings (caches standing for their generators); keeps in hit
  // the nearest accepted intersection.
  void WalkOccluders(const cinema::BaseObject* first, bool parent_hidden, bool occlusion,
                     const cinema::BaseObject* skip, const cinema::BaseObject* emitter, bool owned_by_emitter,
                     const cinema::Vector& origin, const cinema::Vector& direction, ProbeHit* hit);
  // The cached collider of a polygon object, initialised with it; null when it cannot be had.
  // Colliders stay while their objects are in the document (a walk over the whole document
  // frees those of objects it no longer tests); a walk looks up only the objects whose boxes
  // its ray meets within the distance that counts.
  cinema::GeRayCollider* ColliderFor(const cinema::BaseObject* op);
  // Keeps one list of the document's occluders, with their matrices and boxes, for every walk
  // from the document's first object while it lives: one measurement or one coverage pass, in
  // which the document does not change. Without one, each walk lists them anew.
  class OccluderPass {
   public:
    explicit OccluderPass(LuxProbeState& state) : state_(state) { ++state_.passes_; }
    ~OccluderPass() {
      if (--state_.passes_ == 0) state_.listed_ = nullptr;
    }
    OccluderPass(const OccluderPass&) = delete;
    OccluderPass& operator=(const OccluderPass&) = delete;

   private:
    LuxProbeState& state_;
  };
  void ResetColliders();
  void ResetCache();

  void SetShowFlags(bool lux, bool distance, bool pixel_size);
  bool BuildReadingTexts();
  void DrawReadingPanel(cinema::BaseDraw* bd, const cinema::Vector& point, const cinema::BaseObject* anchor);

  double GetTotal() const { return total_; }
  const std::vector<LuxReading>& GetReadings() const { return readings_; }
  const std::vector<cinema::String>& GetDisplayLines() const { return lines_; }
  bool TextsDirty() const { return texts_dirty_; }
  cinema::Int32 GetPanelWidth() const { return panel_width_; }
  cinema::Int32 GetPanelHeight() const { return panel_height_; }
  std::size_t GetColliderCount() const { return colliders_.size(); }

 private:
  friend void ProbeLuxAtPoint(LuxProbeState& state, cinema::BaseDocument* doc, const cinema::Vector& point,
                              bool occlusion, const cinema::BaseObject* skip);
  struct FreeCollider {
    void operator()(cinema::GeRayCollider* c) const { cinema::GeRayCollider::Free(c); }
  };
  // A polygon object the walk tests, with everything about it that the walk's skip object and
  // emitter do not decide.
  struct Occluder {
    const cinema::BaseObject* op = nullptr;
    cinema::Matrix mg, inverse;
    cinema::Vector lo, hi;                     // world box, widened for the tracer's float rounding
    const cinema::BaseSelect* slide = nullptr;  // a gate's slide face
    std::uint32_t chain_begin = 0, chain_end = 0;  // in chains_: the object and every object the walk passed above it
  };
  // An object's box in its own space, kept while its polygon data stays the same.
  struct LocalBox {
    const cinema::Vector* points = nullptr;
    cinema::Int32 count = -1;
    cinema::UInt32 dirty = 0;
    cinema::UInt64 guid = 0;
    std::uint64_t listing = 0;  // the last listing that met the object
    cinema::Vector lo, hi;
    bool any = false;
  };
  void UseDocument(cinema::BaseDocument* doc);
  const LocalBox& LocalBoxOf(const cinema::PolygonObject* op);
  void ForgetUnlisted();
  void ListOccluders(const cinema::BaseObject* first, bool parent_hidden, std::vector<const cinema::BaseObject*>* path,
                     std::vector<Occluder>* list, std::vector<const cinema::BaseObject*>* chains);
  // The occluders a walk from first tests: the kept list within a pass (listed again when it
  // starts elsewhere), else listed anew into local; true for the kept one.
  bool PrepareList(const cinema::BaseObject* first, bool parent_hidden, std::vector<Occluder>* local,
                   std::vector<const cinema::BaseObject*>* local_chains);
  // One listed occluder as the walk tests it: the skip object's and the emitter's own parts decided.
  void TestInWalk(const Occluder& o, const std::vector<const cinema::BaseObject*>& chains, bool occlusion,
                  const cinema::BaseObject* skip, const cinema::BaseObject* emitter, bool owned_by_emitter,
                  const cinema::Vector& origin, const cinema::Vector& direction, ProbeHit* hit);
  // The walk from first: hits farther than reach along the ray may be left out.
  void Walk(const cinema::BaseObject* first, bool parent_hidden, bool occlusion, const cinema::BaseObject* skip,
            const cinema::BaseObject* emitter, bool owned_by_emitter, const cinema::Vector& origin,
            const cinema::Vector& direction, cinema::Float reach, ProbeHit* hit);
  struct TreeNode {
    cinema::Vector lo, hi;
    std::uint32_t begin = 0, end = 0;  // the run of tree_order_ it bounds
    std::uint32_t left = 0;            // its two children, left and left + 1; 0 for a leaf
  };
  void BuildOccluderTree();
  // Appends to met_ the kept occluders whose boxes the ray meets within reach.
  void CollectMet(const cinema::Vector& origin, const cinema::Vector& direction, cinema::Float reach);
  // Calls visit with each kept occluder whose box the ray meets within reach, in the tree's
  // order, until it returns true; whether it did.
  template <class Visit>
  bool FindMet(const cinema::Vector& origin, const cinema::Vector& direction, cinema::Float reach, Visit visit);
  void TestOccluder(const Occluder& o, bool occlusion, bool owned, const cinema::Vector& origin,
                    const cinema::Vector& direction, ProbeHit* hit);

  const cinema::BaseDocument* owner_ = nullptr;
  double total_ = 0;
  std::vector<LuxReading> readings_;
  std::unordered_map<const cinema::BaseObject*, std::unique_ptr<cinema::GeRayCollider, FreeCollider>> colliders_;
  cinema::GeClipMap* clip_map_ = nullptr;
  std::vector<cinema::String> lines_;
  cinema::Int32 panel_width_ = 0, panel_height_ = 0;
  cinema::Int32 line_height_ = 12, line_step_ = 14;
  bool texts_dirty_ = true;
  bool show_lux_ = true, show_distance_ = true, show_pixel_size_ = false;
  bool has_texts_ = false;
  std::unordered_set<cinema::UInt64> reported_singular_;  // projectors already named on the console
  std::unordered_map<const cinema::BaseObject*, LocalBox> boxes_;
  std::uint64_t listing_ = 0;     // listings made
  std::size_t listed_boxes_ = 0;  // objects the last listing met
  int passes_ = 0;                              // open occluder passes
  const cinema::BaseObject* listed_ = nullptr;  // the first object the kept list starts from
  std::vector<Occluder> occluders_;
  std::vector<const cinema::BaseObject*> chains_;
  std::vector<TreeNode> tree_;  // over occluders_, built at the first walk of a kept list
  std::vector<std::uint32_t> tree_order_;
  std::vector<std::uint32_t> met_;
  // Per emitter, the kept occluders that last cut its segments, the latest first (past the end
  // of the list when none); emptied with the list.
  struct Blockers : std::array<std::uint32_t, 4> {
    Blockers() { fill(~std::uint32_t(0)); }
  };
  std::unordered_map<const cinema::BaseObject*, Blockers> blockers_;
};

// The light source of every enabled projector of the document that gives light, in hierarchy
// order, with its object; a projector whose light frame cannot be inverted goes to singular.
void CollectProjectorLightSources(cinema::BaseDocument* doc, std::vector<common_drave::ProjectorLightSource>* sources,
                                  std::vector<cinema::BaseObject*>* objects,
                                  const std::function<void(const cinema::BaseObject*)>& singular);

// Measures at the point (host cm) with or without the occlusion test; skip never occludes.
// Replaces the readings only when they changed. Never throws.
void ProbeLuxAtPoint(LuxProbeState& state, cinema::BaseDocument* doc, const cinema::Vector& point, bool occlusion,
                     const cinema::BaseObject* skip);

// The yellow cross at the point, 16 pixels across.
void DrawProbeCross(cinema::BaseDraw* bd, const cinema::Vector& point);

}  // namespace talvo
