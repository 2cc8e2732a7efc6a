/*
 * Keeps render settings, names, materials and map cameras in step with the projectors of the
 * active document. On the main thread Execute does this work directly; on another thread it only
 * compares hashes with the stored ones and queues main-thread jobs, with one atomic flag per kind
 * of job so that a second request is dropped while the first waits. The projector links are shared
 * between threads under a small spin lock, and through them a generated camera is traced back to
 * its projector. The functions at the end find a document's hook and compute the object and scene
 * hashes.
 */
#include "scenehook/projector_scenehook.h"

#include <algorithm>
#include <system_error>

#include <thread>

#include "cinema/memory.h"
#include "cinema/plugins.h"
#include "cinema/render.h"
#include "cinema/threads.h"
#include "cinema/view.h"
#include "core/background_threads.h"
#include "core/plugin_folder.h"
#include "core/plugin_ids.h"
#include "database/shared_database.h"
#include "lighting/luma_map_overlay.h"
#include "manager/projector_manager_rows.h"
#include "projector/installed_calls.h"
#include "projector/projector_interaction.h"
#include "projector/projector_params.h"
#include "projector/projector_prefs.h"
#include "projector/projector_services.h"
#include "projector/projector_switches.h"
#include "projectordatabase/catalog_queries.h"
#include "projectordatabase/database_registry.h"
#include "projectormanager/hash_combine.h"
#include "scenehook/projector_material_prune.h"

namespace cinema {

using common_drave::HashCombine;
using common_drave::kHashCombineSeed;
using talvo::HashObjectGuid;
using talvo::kManagerMuted;
using talvo::kManagerSolo;

namespace {

constexpr Int32 kSceneHookPriority = 3000;
// Render settings the projector camera takes over, saved under the hook's id.
constexpr Int32 kRenderFollowedIds[] = {6002, 5008, 5009, 6006, 6008};
// This id and the two below also stand in the list above. An id that the sync overwrites but the
// list lacks would not be saved, and so not restored when the projector camera is left.
constexpr Int32 kRenderFilmAspect = 6006;
constexpr Int32 kRenderPixelAspect = 6008;
constexpr Int32 kRenderSettingsMode = 6002;

// Set while a slide refresh is queued; process-wide.
std::atomic<bool> g_slide_refresh_queued{false};

// Compares addresses only and never reads through doc, so a queued job may ask about a document
// that has been closed since.
bool IsOpenDocument(const BaseDocument* doc) {
  for (BaseDocument* d : ListDocuments())
    if (d == doc) return true;
  return false;
}

std::vector<BaseObject*> CollectProjectors(BaseDocument* doc) {
  std::vector<BaseObject*> out;
  if (doc) talvo::CollectProjectorsUnder(doc->GetFirstObject(), out);
  return out;
}

void RunSlideRefreshJob() {
  // Cleared before the work, so that a rename arriving during the refresh can queue another job.
  // The job takes the document that is active when it runs, not the one that was active when it
  // was queued.
  g_slide_refresh_queued.store(false);
  BaseDocument* doc = GetActiveDocument();
  if (!doc) return;
  for (BaseObject* op : CollectProjectors(doc)) talvo::RefreshProjectorSlideMaterial(op);
  EventAdd();
}

// What ApplyPrefsToPluginMadeObjects reads: the document, its hierarchy and preferences 1000
// and 1001.
UInt64 PrefsHash(BaseDocument* doc) {
  UInt64 h = HashCombine(kHashCombineSeed, static_cast<const void*>(doc));
  h = HashCombine(h, UInt64(doc->GetHDirty(kHDirtyHierarchy)));
  h = HashCombine(h, talvo::GetProjectorPref(1000));
  return HashCombine(h, talvo::GetProjectorPref(1001));
}

// What the pass over the plug-in's marked materials reads: the document, its objects, materials and
// hierarchy, and which shared database is loaded (held only to read its address).
UInt64 DatabaseHash(BaseDocument* doc) {
  const void* db = talvo::GetSharedProjectorDatabase().get();
  UInt64 h = HashCombine(kHashCombineSeed, static_cast<const void*>(doc));
  h = HashCombine(h, UInt64(doc->GetHDirty(kHDirtyObjects | kHDirtyMaterials | kHDirtyHierarchy)));
  return HashCombine(h, db);
}

// The projector whose native resolution the render settings follow, with that resolution.
struct RenderTarget {
  BaseObject* projector = nullptr;
  Int32 width = 0;
  Int32 height = 0;
};

// Without an active view, or when its camera belongs to no projector, the result is a null
// projector with size 0 x 0. SyncRenderDataToProjectorCamera takes that as the sign to give the
// user's settings back.
RenderTarget FindRenderTarget(ProjectorSceneHook* hook, BaseDocument* doc) {
  RenderTarget t;
  BaseDraw* bd = doc->GetActiveBaseDraw();
  t.projector = hook->FindProjectorOfCamera(bd ? bd->GetSceneCamera(doc) : nullptr, doc);
  if (const BaseContainer* bc = t.projector ? t.projector->GetDataInstance() : nullptr) {
    t.width = bc->GetInt32(talvo::kProjOpticsResolutionW, 0);
    t.height = bc->GetInt32(talvo::kProjOpticsResolutionH, 0);
  }
  return t;
}

}  // namespace

NodeData* ProjectorSceneHook::Alloc(GeListNode*) { return NewObjClear<ProjectorSceneHook>(); }

bool ProjectorSceneHook::AddToExecution(BaseSceneHook* node, PriorityList* list) {
  if (list && node) list->Add(node, kSceneHookPriority, 0);
  return true;
}

bool ProjectorSceneHook::Draw(BaseSceneHook*, BaseDocument* doc, BaseDraw* bd, BaseDrawHelp*, BaseThread*,
                              Int32 flags) {
  // Other views and other draw passes leave the overlay untouched.
  if (doc && bd && bd == doc->GetActiveBaseDraw() && (flags & kDrawFlagsDrawPass))
    UpdateLumaMapOverlay(luma_overlay_, doc, bd);
  return true;
}

ExecutionResult ProjectorSceneHook::Execute(BaseSceneHook*, BaseDocument* doc, Int32, Int32) {
  // Only the active document is served; executions of other documents leave the stored hashes as
  // they are.
  if (!doc || doc != GetActiveDocument()) return ExecutionResult::Ok;
  const talvo::DatabaseLookupScope lookups;
  if (GeIsMainThread()) {
    RunMainThreadPass(doc);
    return ExecutionResult::Ok;
  }
  // Off the main thread nothing is written: a difference queues the main-thread pass.
  if (ChangeSignature(doc, CollectProjectors(doc)) != applied_signature_.load())
    QueueJob(doc, catch_up_queued_, &ProjectorSceneHook::RunCatchUpJob);
  if (talvo::ComputeSceneStateHash(doc) != scene_state_hash_.load())
    QueueJob(doc, redraw_queued_, &ProjectorSceneHook::RunRedrawJob);
  return ExecutionResult::Ok;
}

void ProjectorSceneHook::RunMainThreadPass(BaseDocument* doc) {
  // The order matters: TrackProjectorChanges refills tracked_projectors_ and may rename objects,
  // so the signature is taken after it. Taken earlier, it would describe the state before this
  // pass, and the next evaluation thread could ask for the same work again.
  SyncRenderDataToProjectorCamera(doc);
  // A solo rewrite dirties projectors whose materials the next pass refreshes: an
  // evaluation thread must then ask for that pass.
  const bool muted_rewritten = TrackProjectorChanges(doc);
  applied_signature_.store(muted_rewritten ? 0 : ChangeSignature(doc, tracked_projectors_));
  if (PrefsHash(doc) != prefs_hash_) {
    talvo::ApplyPrefsToPluginMadeObjects(doc);
    // Hashed again after the call, because applying the preferences may itself change the
    // hierarchy count that the hash contains.
    prefs_hash_ = PrefsHash(doc);
  }
  // The hash is likewise taken anew after a successful sync, since removing materials changes the
  // document. When the sync answers false, 0 is stored, so the next pass finds a difference and
  // tries again.
  if (const UInt64 h = DatabaseHash(doc); h != database_hash_)
    database_hash_ = talvo::SyncMarkedFrameAccessoryObjects(doc) ? DatabaseHash(doc) : 0;
  // With the light budget on, the map camera job is queued on every pass. With it off, the job is
  // queued only until it has cleaned this document and set last_mode_ to 0.
  if (talvo::ViewportLightBudgetEnabled() || cleaned_document_ != doc || last_mode_ != 0) QueueMapCameraJob(doc);
}

// A queued job holds its hook and document; the hook lives as long as its document, so a
// job whose document was closed (or no longer has this hook) runs nothing of the freed hook.
// A job that runs always releases its flag, so the hook can queue again when the document
// becomes active later.
void ProjectorSceneHook::QueueJob(BaseDocument* doc, std::atomic<bool>& queued,
                                  void (ProjectorSceneHook::*run)(BaseDocument*)) {
  // exchange tests and sets the flag in one step, so of two threads asking at once just one
  // enqueues. If the enqueue fails, the flag is released below, or this kind of job could never be
  // queued again.
  if (queued.exchange(true)) return;
  const auto job = [this, doc, run] {
    if (IsOpenDocument(doc) && talvo::GetProjectorSceneHook(doc) == this) (this->*run)(doc);
  };
  if (!EnqueueMainThreadJob(job)) queued.store(false);
}

void ProjectorSceneHook::RunCatchUpJob(BaseDocument* doc) {
  // Released before the pass, so that a change noticed while the pass runs can queue the next one.
  // It is also released when the document is no longer active, although nothing else is done then.
  catch_up_queued_.store(false);
  const talvo::DatabaseLookupScope lookups;
  if (doc == GetActiveDocument()) RunMainThreadPass(doc);
}

void ProjectorSceneHook::RunRedrawJob(BaseDocument* doc) {
  redraw_queued_.store(false);
  if (doc != GetActiveDocument()) return;
  StopAllThreads();
  DrawViews(kDrawViewsActiveOnlyNoThread);
}

void ProjectorSceneHook::QueueMapCameraJob(BaseDocument* doc) {
  QueueJob(doc, map_camera_queued_, &ProjectorSceneHook::RunMapCameraJob);
}

void ProjectorSceneHook::RunMapCameraJob(BaseDocument* doc) {
  map_camera_queued_.store(false);
  if (doc != GetActiveDocument()) return;
  const talvo::DatabaseLookupScope lookups;
  const bool on = talvo::ViewportLightBudgetEnabled();
  const Int32 mode = on ? 1 : 0;
  bool changed = false;
  // A negative last_mode_ means no mode has been applied yet, so there is no switch to react to.
  // On a real switch the projectors are marked dirty and their linked materials refreshed.
  if (last_mode_ >= 0 && last_mode_ != mode) {
    for (BaseObject* op : CollectProjectors(doc)) {
      op->SetDirty(kDirtyData);
      talvo::RefreshProjectorLinkedMaterial(op);
    }
    EventAdd();
    changed = true;
  }
  last_mode_ = mode;
  if (on) {
    // Forgets the cleaned document, so that switching the budget off later cleans this one again.
    cleaned_document_ = nullptr;
    if (talvo::SyncMapCamerasAndProjectionTags(this, doc)) changed = true;
  } else {
    Int32 removed = 0;
    talvo::RemoveMapCamerasAndTags(doc->GetFirstObject(), removed);
    for (BaseObject* op : CollectProjectors(doc)) talvo::RefreshProjectorLinkedMaterial(op);
    // Drops all that was remembered about the removed cameras, so that the next switch to on
    // starts with a full rebuild instead of relying on objects that are gone.
    map_state_.Clear();
    selected_projectors_.clear();
    full_rebuild_ = true;
    last_processed_document_ = nullptr;
    cleaned_document_ = doc;
    if (removed > 0) EventAdd();
  }
  if (changed) {
    // After a change 0 is stored, so that the next evaluation off the main thread sees a
    // difference and queues a redraw. Without a change the current hash is stored, and no redraw
    // is asked for until the scene differs.
    scene_state_hash_.exchange(0);
    EventAdd();
  } else {
    scene_state_hash_.exchange(talvo::ComputeSceneStateHash(doc));
  }
}

// Covers what the render sync and the projector tracking react to: the camera's projector with its
// resolution, and each projector's identity, data count, name, solo and muted state. An input
// added to either step has to be hashed here too, or evaluation threads will not notice it.
UInt64 ProjectorSceneHook::ChangeSignature(BaseDocument* doc, const std::vector<BaseObject*>& projectors) {
  UInt64 h = kHashCombineSeed;
  const RenderTarget target = FindRenderTarget(this, doc);
  h = HashCombine(h, static_cast<const void*>(target.projector));
  // Packs both sizes into one value, width in the upper half: 1920 x 1200 becomes 1920 * 2^32 +
  // 1200. The cast to UInt32 keeps a negative height from spilling into the width's bits.
  h = HashCombine(h, UInt64(UInt32(target.width)) << 32 | UInt32(target.height));
  for (BaseObject* op : projectors) {
    h = HashCombine(h, HashObjectGuid(op));
    h = HashCombine(h, UInt64(op->GetDirty(kDirtyData)));
    h = HashCombine(h, op->GetName().GetHashCode());
    const BaseContainer* bc = op->GetDataInstance();
    h = HashCombine(h, bc && bc->GetBool(kManagerSolo, false));
    h = HashCombine(h, bc && bc->GetBool(kManagerMuted, false));
  }
  return h;
}

void ProjectorSceneHook::SyncRenderDataToProjectorCamera(BaseDocument* doc) {
  const RenderTarget t = FindRenderTarget(this, doc);
  // Settings are written only when the projector or its resolution changes, so what the user edits
  // in between is not overwritten on each pass.
  if (t.projector == render_sync_projector_ && t.width == render_sync_width_ && t.height == render_sync_height_)
    return;
  auto store = [&] {
    render_sync_projector_ = t.projector;
    render_sync_width_ = t.width;
    render_sync_height_ = t.height;
  };
  BaseContainer rd = GetActiveRenderSettings(doc);
  const BaseContainer* saved = rd.GetContainerInstance(talvo::kSceneHookId);
  if (!t.projector) {
    if (!saved) return store();
    // A copy is needed because saved points into rd, which the loop is about to edit. An id
    // missing from the copy was not set before the takeover, so it is removed rather than left at
    // the projector's value.
    const BaseContainer user = *saved;
    for (Int32 id : kRenderFollowedIds) {
      if (const GeData* v = user.GetData(id)) rd.SetData(id, *v);
      else rd.RemoveData(id);
    }
    rd.RemoveData(talvo::kSceneHookId);
    SetActiveRenderSettings(doc, rd);
    store();
    EventAdd();
    return;
  }
  bool changed = false;
  if (t.width > 0 && t.height > 0) {
    // Saved only at the first takeover. Going straight from one projector camera to another finds
    // the container present and keeps the user's own values, not those of the first projector.
    if (!saved) {
      BaseContainer user(talvo::kSceneHookId);
      for (Int32 id : kRenderFollowedIds)
        if (const GeData* v = rd.GetData(id)) user.SetData(id, *v);
      rd.SetContainer(talvo::kSceneHookId, user);
      changed = true;
    }
    auto set_int = [&](Int32 id, Int32 v) {
      // An id that is absent is written even if reading it would give the wanted value, so the
      // setting ends up stored explicitly.
      if (rd.Contains(id) && rd.GetInt32(id) == v) return;
      rd.SetInt32(id, v);
      changed = true;
    };
    auto set_float = [&](Int32 id, Float v) {
      if (rd.Contains(id) && rd.GetFloat(id) == v) return;
      rd.SetFloat(id, v);
      changed = true;
    };
    set_int(kRenderSettingsMode, 0);
    set_int(kRenderSettingsXResolution, t.width);
    set_int(kRenderSettingsYResolution, t.height);
    // 1920 x 1200 gives 1.6. The check above rules out a height of zero.
    set_float(kRenderFilmAspect, Float(t.width) / Float(t.height));
    set_float(kRenderPixelAspect, 1.0);
    if (changed) SetActiveRenderSettings(doc, rd);
  }
  store();
  if (changed) EventAdd();
}

bool ProjectorSceneHook::TrackProjectorChanges(BaseDocument* doc) {
  tracked_projectors_ = CollectProjectors(doc);
  if (tracked_projectors_.empty()) {
    dirty_counts_.clear();
    names_.clear();
    return false;
  }
  bool renamed = false;
  for (BaseObject* op : tracked_projectors_) {
    // Comes first, so that the dirty count and the name read below already include an automatic
    // rename.
    talvo::ApplyProjectorAutoName(op, true);
    const UInt64 key = HashObjectGuid(op);
    const UInt32 dirty = op->GetDirty(kDirtyData);
    auto d = dirty_counts_.find(key);
    // A projector seen for the first time counts as changed and has its linked material refreshed.
    if (d == dirty_counts_.end() || d->second != dirty) {
      talvo::RefreshProjectorLinkedMaterial(op);
      ++work_.material_refreshes[op];
      dirty_counts_[key] = dirty;
    }
    const String name = op->GetName();
    auto n = names_.find(key);
    if (n == names_.end() || !(n->second == name)) {
      names_[key] = name;
      renamed = true;
    }
  }
  // One new or changed name refreshes the slide materials of all tracked projectors, not just of
  // the renamed one.
  if (renamed) {
    if (GeIsMainThread()) {
      for (BaseObject* op : tracked_projectors_) {
        talvo::RefreshProjectorSlideMaterial(op);
        ++work_.slide_refreshes[op];
      }
    } else if (!g_slide_refresh_queued.exchange(true)) {
      if (!EnqueueMainThreadJob(RunSlideRefreshJob)) g_slide_refresh_queued.store(false);
    }
  }
  // Entries of deleted projectors are not removed one by one; the maps are emptied once they
  // outgrow the limit. With 2 projectors that is 24, so the 25th entry clears the map. The cost is
  // that the next pass treats every projector as new and refreshes it once more.
  const size_t limit = 4 * tracked_projectors_.size() + 16;
  if (dirty_counts_.size() > limit) dirty_counts_.clear();
  if (names_.size() > limit) names_.clear();
  if (!talvo::ReconcileSolo(tracked_projectors_)) return false;
  EventAdd();
  return true;
}

void ProjectorSceneHook::LockLinks() {
  UInt32 expected = 0;
  while (!link_lock_.compare_exchange_weak(expected, 1, std::memory_order_acquire)) {
    // A failed exchange writes the value it found into expected. Without the reset, the next try
    // would compare with 1 and succeed while another thread holds the lock.
    expected = 0;
    std::this_thread::yield();
  }
}

// The release store pairs with the acquire in LockLinks, so the next holder sees the finished
// changes to the links. The lock is not recursive: a thread that takes it twice waits forever.
void ProjectorSceneHook::UnlockLinks() { link_lock_.store(0, std::memory_order_release); }

void ProjectorSceneHook::LinkProjector(BaseObject* op) {
  if (!op) return;
  const UInt64 key = HashObjectGuid(op);
  LockLinks();
  // Creates the entry at the first call and replaces its link at later ones, so a projector that
  // registers repeatedly keeps a single entry.
  links_[key].SetLink(op);
  UnlockLinks();
}

BaseObject* ProjectorSceneHook::FindProjectorOfCamera(BaseObject* camera, const BaseDocument* doc) {
  if (!camera) return nullptr;
  // A projector used as the camera itself is its own answer and needs no search. Otherwise the
  // camera is looked for in the cache of each linked projector; links that no longer resolve are
  // passed over.
  if (camera->GetType() == talvo::kProjectorGeneratorId) return camera;
  BaseObject* found = nullptr;
  LockLinks();
  for (const auto& [key, link] : links_) {
    auto* op = dynamic_cast<BaseObject*>(link.GetLink(doc));
    if (op && op->GetType() == talvo::kProjectorGeneratorId && talvo::FindProjectorCamera(op->GetCache()) == camera) {
      found = op;
      break;
    }
  }
  UnlockLinks();
  return found;
}

}  // namespace cinema

namespace talvo {

using namespace cinema;

bool RegisterProjectorSceneHook() {
  // The installed functions look up the hook through the document at each call, so they can be
  // handed over before any hook exists.
  ProjectorSceneHookLinker().Install(RegisterProjectorWithSceneHook);
  LinkedProjectorsSource().Install(LinkedProjectors);
  return RegisterSceneHookPlugin(kSceneHookId, "Projector Interaction", 0, ProjectorSceneHook::Alloc, 3000, 1);
}

// FNV-1a over the eight bytes of the GUID, taken lowest byte first by shifting, so the result does
// not depend on the machine's byte order. A null object gives 0.
uint64_t HashObjectGuid(const BaseObject* op) {
  if (!op) return 0;
  const UInt64 guid = op->GetGUID();
  unsigned char bytes[sizeof guid];
  for (size_t i = 0; i < sizeof guid; ++i) bytes[i] = static_cast<unsigned char>(guid >> (8 * i));
  uint64_t h = 0xCBF29CE484222325ull;
  for (unsigned char b : bytes) h = (h ^ b) * 0x100000001B3ull;
  return h;
}

ProjectorSceneHook* GetProjectorSceneHook(BaseDocument* doc) {
  BaseSceneHook* node = doc ? doc->FindSceneHook(kSceneHookId) : nullptr;
  return node ? node->GetNodeData<ProjectorSceneHook>() : nullptr;
}

void RegisterProjectorWithSceneHook(BaseObject* op) {
  if (!op) return;
  // An object outside a document, or in one without this hook, is silently not linked.
  if (ProjectorSceneHook* hook = GetProjectorSceneHook(op->GetDocument())) hook->LinkProjector(op);
}

std::vector<BaseObject*> LinkedProjectors(BaseDocument* doc) {
  std::vector<BaseObject*> projectors;
  ProjectorSceneHook* hook = GetProjectorSceneHook(doc);
  if (!hook) return projectors;
  // The lock is held for the whole walk, so nothing in the loop may call LinkProjector or
  // FindProjectorOfCamera, which take it as well.
  hook->LockLinks();
  for (const auto& [key, link] : hook->Links())
    if (auto* op = dynamic_cast<BaseObject*>(link.GetLink(doc))) projectors.push_back(op);
  hook->UnlockLinks();
  return projectors;
}

// Depends on the light budget switch, one preference, and each projector's address, selection and
// dirty count. Without a document only the two settings count.
uint64_t ComputeSceneStateHash(BaseDocument* doc) {
  uint64_t h = kHashCombineSeed;
  h = HashCombine(h, ViewportLightBudgetEnabled());
  h = HashCombine(h, uint64_t(uint32_t(GetProjectorPref1051())));
  std::vector<BaseObject*> projectors;
  if (doc) CollectProjectorsUnder(doc->GetFirstObject(), projectors);
  for (BaseObject* op : projectors) {
    h = HashCombine(h, static_cast<const void*>(op));
    h = HashCombine(h, op->GetBit(kBitActive));
    h = HashCombine(h, uint64_t(op->GetDirty(kDirtyMatrix | kDirtyData | kDirtyCache)));
  }
  return h;
}

}  // namespace talvo
