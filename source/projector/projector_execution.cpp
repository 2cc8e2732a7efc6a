#include "projector/projector_execution.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "cinema/threads.h"
#include "core/plugin_ids.h"
#include "optics/projection_gate.h"
#include "optics/shift/stack_layout.h"
#include "projector/projector_params.h"
#include "projector/installed_calls.h"
#include "projector/projector_generator.h"
#include "projector/projector_jobs.h"
#include "projector/projector_optics.h"
#include "projector/materials/projector_pbr_materials.h"
#include "projector/projector_prefs.h"
#include "projector/projector_services.h"
#include "projector/projector_state.h"
#include "projector/projector_switches.h"
#include "projector/projector_texts.h"
#include "projector/stacking_notices.h"
#include "projector/viewport/projector_drawing.h"

namespace talvo {

using namespace cinema;
using cinema::ProjectorGenerator;

namespace {

constexpr uint64_t kHashBasis = 0x14650fb0739d0383ull;
constexpr uint64_t kHashPrime = 0x100000001b3ull;

constexpr double kClearanceMin = 2.0, kClearanceMax = 25.0;  // cm
// A stored clearance up to this many times the need is kept.
constexpr double kClearanceBand = 1.15 * 1.15 * 1.01;

// Object types that never count toward the scene bounds (floor, sky, environment and the
// like).
bool IsEnvironmentType(Int32 type) { return (type >= 5104 && type <= 5106) || type == 5121 || type == 5122; }

// An object's own box (centre and half extents in its space) with what it was read from: its
// data (points, cube size) and its caches. A new cache moves the cache counter, and so does a
// generator inside the cache building anew.
struct KeptBox {
  UInt64 guid = 0;
  const BaseObject* object = nullptr;
  Int32 type = 0;
  UInt32 data = 0;
  UInt32 cache_changes = 0;
  const BaseObject* cache = nullptr;
  const BaseObject* deform_cache = nullptr;
  Vector mp, rad;
};

// The scene bounds shared by every projector, for one document at a time. Each pass takes them
// anew once (the first projector after the generators), from the boxes kept per object: an
// object whose box inputs did not change is not measured again, and its matrix and visibility
// are read at every pass.
struct BoundsCache {
  std::mutex mutex;
  bool has_entry = false;
  bool stale = true;
  UInt64 document = 0;
  Vector min, max;
  bool valid = false;
  // In the order of the walk; an object that is not where it was (one entered before it) is
  // measured again.
  std::vector<KeptBox> boxes;
  std::size_t walked = 0;
};

BoundsCache& SharedBounds() {
  static BoundsCache cache;
  return cache;
}

void PlaceAtWorldPosition(BaseObject* op, const Vector& p) { op->SetRelPos(Inverse(op->GetUpMg()) * p); }

void RestoreSavedPosition(ProjectorGenerator* gen, BaseObject* op) {
  gen->BuildMemory().restore_pending = false;
  const BaseContainer saved = op->GetDataInstance()->GetContainer(kProjAimContainer);
  const Vector origin = saved.GetVector(kAimOrigin);
  if (!(origin == Vector{})) {
    PlaceAtWorldPosition(op, origin);
    gen->BuildMemory().last_position = origin;
    gen->BuildMemory().has_last_position = true;
    return;
  }
  const bool restored = !(gen->BuildMemory().restored_origin == Vector{});
  if (restored) PlaceAtWorldPosition(op, gen->BuildMemory().restored_origin);
  gen->BuildMemory().last_position = restored ? gen->BuildMemory().restored_origin : op->GetMg().off;
  gen->BuildMemory().has_last_position = true;
}

// A rig with neither offset has never been centred: what it shows now is its starting point.
bool RigNeverCentred(const BaseContainer& bc) {
  return !bc.Contains(kProjRigAnchorOffset) && !bc.Contains(kProjStackAnchorRow);
}

// Whether RecentreStackRig's last answer, nothing to move, still holds: neither the data nor the
// state changed since. Only the execution pass asks; an edit recentres afresh.
bool RecentreAnswerHolds(ProjectorGenerator* gen, const BaseObject* op) {
  const ProjectorBuildMemory& memory = gen->BuildMemory();
  return memory.recentre_idle && memory.first_build_done && memory.recentre_data_dirty == op->GetDirty(kDirtyData) &&
         memory.recentre_state == gen->CurrentState();
}

void SetNodeBit(BaseList2D* node, bool on) {
  if (node && node->GetNBit(kProjectorNodeBit) != on) node->SetNBit(kProjectorNodeBit, on);
}

// The projector's own part of both signatures: its data, its name and whether its state loaded.
template <typename Fold>
void FoldProjectorInputs(const BaseObject* op, const Fold& fold) {
  fold(op ? op->GetDirty(kDirtyData) : 0);
  fold(op ? op->GetName().GetHashCode() : String().GetHashCode());
  bool loaded = false;
  if (const ProjectorGenerator* gen = op ? op->GetNodeData<ProjectorGenerator>() : nullptr)
    loaded = gen->StateCache().HoldsLoadedState();
  fold(loaded ? 1 : 2);
}

}  // namespace

uint64_t ExecuteStateHash(const BaseObject* op, const BaseDocument* doc) {
  uint64_t h = kHashBasis;
  const auto fold = [&h](uint64_t v) { h = (h ^ v) * kHashPrime; };
  fold(doc ? doc->GetGUID() : 0);
  fold(doc ? doc->GetDirty() : 0);
  FoldProjectorInputs(op, fold);
  return h;
}

uint64_t MaterialInputsSignature(const BaseObject* op, const BaseDocument* doc) {
  uint64_t h = kHashBasis;
  const auto fold = [&h](uint64_t v) { h = (h ^ v) * kHashPrime; };
  fold(doc ? doc->GetGUID() : 0);
  fold(doc ? doc->GetMaterialListChanges() : 0);
  fold(doc ? doc->GetHDirty(kHDirtyMaterials) : 0);
  FoldProjectorInputs(op, fold);
  const BaseContainer* data = op ? op->GetDataInstance() : nullptr;
  for (const Int32 id : {kProjSlideMaterial, kProjLensMaterial}) {
    const BaseList2D* mat = data && doc ? data->GetLink(id, doc) : nullptr;
    fold(mat ? mat->GetGUID() : 0);
    fold(mat ? mat->GetDirty(kDirtyData) : 0);
    if (const auto* m = dynamic_cast<const BaseMaterial*>(mat))
      for (const BaseShader* sh = m->GetFirstShader(); sh; sh = sh->GetNext()) fold(sh->GetDirty(kDirtyData));
  }
  return h;
}

namespace {

// Merges the world box of an object's own box (mp, rad) under its matrix into the bounds.
void MergeWorldBox(const BaseObject* op, const Vector& mp, const Vector& rad, Vector* min, Vector* max,
                   bool* valid) {
  const Matrix mg = op->GetMg();
  const Vector centre = mg * mp;
  const Vector half{std::abs(mg.v1.x) * rad.x + std::abs(mg.v2.x) * rad.y + std::abs(mg.v3.x) * rad.z,
                    std::abs(mg.v1.y) * rad.x + std::abs(mg.v2.y) * rad.y + std::abs(mg.v3.y) * rad.z,
                    std::abs(mg.v1.z) * rad.x + std::abs(mg.v2.z) * rad.y + std::abs(mg.v3.z) * rad.z};
  const Vector lo = centre - half, hi = centre + half;
  if (!*valid) {
    *min = lo;
    *max = hi;
    *valid = true;
  } else {
    *min = {std::min(min->x, lo.x), std::min(min->y, lo.y), std::min(min->z, lo.z)};
    *max = {std::max(max->x, hi.x), std::max(max->y, hi.y), std::max(max->z, hi.z)};
  }
}

bool Counts(const BaseObject* op, const Vector& rad) {
  return op->GetEditorMode() != kModeOff && !IsEnvironmentType(op->GetType()) && rad.x + rad.y + rad.z > 0;
}

// ComputeSceneBounds over the boxes kept in the cache: an object is measured again only when its
// box inputs changed.
void KeptSceneBounds(BoundsCache& cache, const BaseObject* first) {
  for (const BaseObject* op = first; op; op = op->GetNext()) {
    if (cache.walked == cache.boxes.size()) cache.boxes.emplace_back();
    KeptBox& box = cache.boxes[cache.walked++];
    const UInt64 guid = op->GetGUID();
    const UInt32 data = op->GetDirty(kDirtyData), cache_changes = op->GetDirty(kDirtyCache);
    if (box.guid != guid || box.object != op || box.type != op->GetType() || box.data != data ||
        box.cache_changes != cache_changes || box.cache != op->GetCache() || box.deform_cache != op->GetDeformCache()) {
      box.guid = guid;
      box.object = op;
      box.type = op->GetType();
      box.data = data;
      box.cache_changes = cache_changes;
      box.cache = op->GetCache();
      box.deform_cache = op->GetDeformCache();
      box.rad = op->GetRad();
      box.mp = op->GetMp();
    }
    if (Counts(op, box.rad)) MergeWorldBox(op, box.mp, box.rad, &cache.min, &cache.max, &cache.valid);
    KeptSceneBounds(cache, op->GetDown());
  }
}

}  // namespace

void ComputeSceneBounds(const BaseObject* first, Vector* min, Vector* max, bool* valid) {
  if (!min || !max || !valid) return;
  for (const BaseObject* op = first; op; op = op->GetNext()) {
    const Vector rad = op->GetRad();
    if (Counts(op, rad)) MergeWorldBox(op, op->GetMp(), rad, min, max, valid);
    ComputeSceneBounds(op->GetDown(), min, max, valid);
  }
}

void MarkSceneBoundsStale() {
  BoundsCache& cache = SharedBounds();
  std::lock_guard lock(cache.mutex);
  cache.stale = true;
}

double LightReachInBounds(const BaseObject* first, const Vector& min, const Vector& max) {
  double reach = 0;
  const Vector centre = (min + max) * 0.5, half = (max - min) * 0.5;
  for (const BaseObject* op = first; op; op = op->GetNext()) {
    if (op->GetType() == kObjectLight) {
      const Matrix mg = op->GetMg();
      const double len = Length(mg.v3);
      const Vector z = len > 0 ? mg.v3 * (1.0 / len) : Vector{};
      reach = std::max(reach, Dot(centre - mg.off, z) + half.x * std::abs(z.x) + half.y * std::abs(z.y) +
                                  half.z * std::abs(z.z));
    }
    reach = std::max(reach, LightReachInBounds(op->GetDown(), min, max));
  }
  return reach;
}

void UpdateCameraClearance(BaseObject* op, BaseDocument* doc) {
  BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc || !doc) return;
  Vector min, max;
  bool valid = false;
  {
    BoundsCache& cache = SharedBounds();
    std::lock_guard lock(cache.mutex);
    if (!cache.has_entry || cache.stale || cache.document != doc->GetGUID()) {
      if (cache.document != doc->GetGUID()) cache.boxes.clear();
      cache.valid = false;
      cache.walked = 0;
      KeptSceneBounds(cache, doc->GetFirstObject());
      // Objects no longer in the scene give up their boxes.
      cache.boxes.resize(cache.walked);
      cache.has_entry = true;
      cache.stale = false;
      cache.document = doc->GetGUID();
    }
    min = cache.min;
    max = cache.max;
    valid = cache.valid;
  }
  if (!valid) return;
  const double reach = LightReachInBounds(op->GetCache(), min, max);
  if (!(reach > 0)) return;
  const double need = common_drave::ShadowGateClearanceFor(reach * 0.01) * 100.0;
  const double current = ClampOrLow(bc->GetFloat(kProjCameraClearance), kClearanceMin, kClearanceMax);
  const bool equal = std::abs(need - current) < 1e-6;
  if (bc->Contains(kProjCameraClearance) && ((need <= current && current <= need * kClearanceBand) || equal)) return;
  bc->SetFloat(kProjCameraClearance, need);
  if (equal) return;
  op->SetDirty(kDirtyData);
  QueueProjectorRefresh();
}

bool RecentreStackRig(BaseObject* op) {
  ProjectorGenerator* gen = op ? op->GetNodeData<ProjectorGenerator>() : nullptr;
  BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!gen || !bc || !gen->BuildMemory().first_build_done) return false;
  ProjectorBuildMemory& memory = gen->BuildMemory();
  std::shared_ptr<const ProjectorState> state = gen->CurrentState();
  const UInt32 data_dirty = op->GetDirty(kDirtyData);
  memory.recentre_idle = false;
  const ProjectorFrameConfig config = ReadProjectorFrameConfig(bc, state && state->loaded ? state.get() : nullptr);
  const common_drave::Point2D centre = StackOriginFromAnchor(config);
  const Vector origin{centre.x, centre.y, 0};
  const Vector diff = origin - GetProjectorLensOffset(bc, config);
  const auto idle = [&] {
    memory.recentre_idle = true;
    memory.recentre_data_dirty = data_dirty;
    memory.recentre_state = std::move(state);
    return false;
  };
  if (Dot(diff, diff) < 1e-10 || RigNeverCentred(*bc)) {
    // Written once: with the offset stored, the same data answers the same.
    if (!bc->Contains(kProjRigAnchorOffset)) bc->SetVector(kProjRigAnchorOffset, origin);
    return idle();
  }
  const BaseObject* root = op->GetCache();
  if (!root) return false;
  const double width = bc->GetFloat(kProjImageWidth) > 0.001 ? bc->GetFloat(kProjImageWidth) : 0.001;
  const common_drave::Point2D shift = common_drave::ShiftAfterRigMove(
      bc->GetFloat(kProjShiftH), bc->GetFloat(kProjShiftV), {diff.x, diff.y}, width);
  bc->SetFloat(kProjShiftH, shift.x);
  bc->SetFloat(kProjShiftV, shift.y);
  bc->SetVector(kProjRigAnchorOffset, origin);
  // The root's world axes carry the offset (unit axes for an unscaled root).
  const Matrix rmg = root->GetMg();
  MoveProjectorBy(op, rmg.v1 * diff.x + rmg.v2 * diff.y);
  op->SetDirty(kDirtyData);
  return true;
}

void MoveProjectorBy(BaseObject* op, const Vector& offset) {
  ProjectorGenerator* gen = op ? op->GetNodeData<ProjectorGenerator>() : nullptr;
  if (!gen || Dot(offset, offset) < 1e-12) return;
  const Vector position = op->GetMg().off + offset;
  PlaceAtWorldPosition(op, position);
  if (IsFollowAimMode(gen->Aim().mode) && gen->Aim().has_follow) gen->Aim().follow = gen->Aim().follow + offset;
  if (gen->Aim().has_target) gen->Aim().target = gen->Aim().target + offset;
  if (gen->BuildMemory().has_held_point) gen->BuildMemory().held_point = gen->BuildMemory().held_point + offset;
  gen->BuildMemory().last_position = position;
  gen->BuildMemory().has_last_position = true;
  gen->BuildMemory().skip_next_move = true;
  StoreAimContainer(op, op->GetDataInstance());
}

void ExecuteProjector(ProjectorGenerator* gen, BaseObject* op, BaseDocument* doc, Int32 priority) {
  if (!gen) return;
  switch (priority) {
    case kProjectorExecuteFirst:
      if (!op || !doc) return;
      if (GeIsMainThread()) {
        const uint64_t hash = ExecuteStateHash(op, doc);
        if (gen->BuildMemory().materials_done && hash == gen->BuildMemory().last_execute_hash) return;
        // The document changed elsewhere: what the materials are made of did not.
        const uint64_t inputs = MaterialInputsSignature(op, doc);
        if (!gen->BuildMemory().materials_done || inputs != gen->BuildMemory().last_material_inputs)
          MakeProjectorMaterials(op, doc);
        gen->BuildMemory().last_execute_hash = hash;
        gen->BuildMemory().last_material_inputs = inputs;
      } else if (!gen->BuildMemory().materials_done) {
        QueueProjectorRefresh();
      }
      return;
    case kProjectorExecuteBeforeGenerators:
      // A new pass: the generators may build anew, so the scene bounds are taken again after them.
      MarkSceneBoundsStale();
      ProjectorSceneHookLinker()(op);
      if (!op || !op->GetDataInstance()) return;
      if (gen->BuildMemory().restore_pending) {
        RestoreSavedPosition(gen, op);
      } else if (!RecentreAnswerHolds(gen, op) && RecentreStackRig(op)) {
        RefreshOpticsAfterEdit(gen, op, {});
      }
      return;
    case kProjectorExecuteAfterGenerators: {
      if (!op) return;
      BaseObject* root = op->GetCache();
      SetNodeBit(FindProjectorCamera(root), true);
      MarkGeneratedLights(root);
      UpdateCameraClearance(op, doc);
      SetNodeBit(root, !IsProjectorActive(op));
      if (GetProjectorPref1050()) SyncFollowingCameras(op);
      return;
    }
    default:
      return;
  }
}

}  // namespace talvo
