// The scene hook's registration, its links of the document's projectors and its scene-state hash.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cinema/document.h"
#include "cinema/node_data.h"
#include "database/shared_database.h"
#include "lighting/luma_map_overlay.h"
#include "scenehook/map_cameras.h"

namespace cinema {
class ProjectorSceneHook;
}
namespace talvo {
void ApplyViewportLightBudget(cinema::ProjectorSceneHook* hook, cinema::BaseDocument* doc, bool& changed);
bool SyncMapCamerasAndProjectionTags(cinema::ProjectorSceneHook* hook, cinema::BaseDocument* doc);
}

namespace cinema {

// The module's scene hook, one per document: at every execution of the active document it
// keeps the render settings, the projectors' materials, names and solo muting, and the
// camera mapping in step with the projectors. Scene writes happen on the main thread only;
// an execution on an evaluation thread detects differences and queues main-thread jobs.
class ProjectorSceneHook : public SceneHookData {
 public:
  using LinkMap = std::unordered_map<UInt64, BaseLink>;

  static NodeData* Alloc(GeListNode* node);

  ExecutionResult Execute(BaseSceneHook* node, BaseDocument* doc, Int32 priority, Int32 flags) override;
  bool AddToExecution(BaseSceneHook* node, PriorityList* list) override;
  // Viewport input: Ctrl-drags of the luma legend and the projector overlay panel, the
  // lens-shift pad drag with its double-click reset, and the handle drag of tool 200000088.
  bool MouseInput(BaseSceneHook* node, BaseDocument* doc, BaseDraw* bd, EditorWindow* win,
                  const BaseContainer& msg) override;
  bool GetCursorInfo(BaseSceneHook* node, BaseDocument* doc, BaseDraw* bd, Float x, Float y,
                     BaseContainer& bc) override;
  // The draw pass (flags bit 1) of the document's active view draws the luma map overlay.
  bool Draw(BaseSceneHook* node, BaseDocument* doc, BaseDraw* bd, BaseDrawHelp* bh, BaseThread* bt,
            Int32 flags) override;

  // Points the link of the object's identifier hash at it, adding one when new.
  void LinkProjector(BaseObject* op);
  // The projector whose camera this is (the camera itself when it is a projector); null when none.
  BaseObject* FindProjectorOfCamera(BaseObject* camera, const BaseDocument* doc);

  // The link lock: a compare-exchange from 0 to 1, spinning on contention.
  void LockLinks();
  void UnlockLinks();
  const LinkMap& Links() const { return links_; }

  // Main thread: the render settings follow the projector whose camera the active view
  // looks through, and get the user's values back when it looks elsewhere.
  void SyncRenderDataToProjectorCamera(BaseDocument* doc);
  // Main thread: materials refreshed for changed projectors, slides for renames, automatic
  // names, and solo muting; true when a muted switch was rewritten.
  bool TrackProjectorChanges(BaseDocument* doc);
  // Main-thread jobs that QueueJob queues, run only while the document is open with this hook.
  void RunMapCameraJob(BaseDocument* doc);
  void RunRedrawJob(BaseDocument* doc);
  void RunCatchUpJob(BaseDocument* doc);

  Int32 LastMode() const { return last_mode_; }

  // Observer for tests: the per-projector refreshes the change tracking ran, so a test can see
  // that unchanged projectors are not refreshed again. Keyed by object address; never read
  // by the hook itself.
  struct TrackedWork {
    std::unordered_map<const BaseObject*, int> material_refreshes;
    std::unordered_map<const BaseObject*, int> slide_refreshes;
  };
  TrackedWork& Work() { return work_; }

  LumaOverlayState& LumaOverlay() { return luma_overlay_; }

 private:
  void RunMainThreadPass(BaseDocument* doc);
  void QueueMapCameraJob(BaseDocument* doc);
  // Queues run(doc) on the main thread unless the flag says that it is queued.
  void QueueJob(BaseDocument* doc, std::atomic<bool>& queued, void (ProjectorSceneHook::*run)(BaseDocument*));
  // What the main-thread pass reads: the projectors' identifiers, data dirty counts, names,
  // solo and muted switches, and the projector the render settings would follow.
  UInt64 ChangeSignature(BaseDocument* doc, const std::vector<BaseObject*>& projectors);

  friend void talvo::ApplyViewportLightBudget(cinema::ProjectorSceneHook*, cinema::BaseDocument*, bool&);
  friend bool talvo::SyncMapCamerasAndProjectionTags(cinema::ProjectorSceneHook*, cinema::BaseDocument*);

  std::vector<BaseObject*> projector_list_;
  bool full_rebuild_ = true;
  BaseDocument* last_processed_document_ = nullptr;
  std::atomic<bool> map_camera_queued_{false};
  std::atomic<bool> redraw_queued_{false};
  std::atomic<bool> catch_up_queued_{false};
  std::atomic<UInt64> scene_state_hash_{0};
  std::atomic<UInt64> applied_signature_{0};
  BaseDocument* cleaned_document_ = nullptr;
  Int32 last_mode_ = -1;
  std::unordered_set<BaseObject*> selected_projectors_;
  bool notice_shown_ = false;
  talvo::MapCameraState map_state_;
  std::vector<BaseObject*> tracked_projectors_;
  std::unordered_map<UInt64, UInt32> dirty_counts_;
  std::unordered_map<UInt64, String> names_;
  std::atomic<UInt32> link_lock_{0};
  LinkMap links_;
  BaseObject* render_sync_projector_ = nullptr;
  Int32 render_sync_width_ = -1;
  Int32 render_sync_height_ = -1;
  UInt64 prefs_hash_ = 0;
  UInt64 database_hash_ = 0;
  TrackedWork work_;
  LumaOverlayState luma_overlay_;
  // The click memory of the double-click test: the projector whose pad was last clicked
  // without moving (compared, never dereferenced) and the host timer then.
  BaseObject* last_picked_projector_ = nullptr;
  UInt32 last_pick_time_ = 0;
};

}  // namespace cinema

namespace talvo {

bool RegisterProjectorSceneHook();

// FNV-1a 64 over the bytes of the object's unique identifier; 0 for a null object.
uint64_t HashObjectGuid(const cinema::BaseObject* op);
// From the projector's execution: links it with its document's scene hook.
void RegisterProjectorWithSceneHook(cinema::BaseObject* op);
// The projectors the document's scene hook links, in its link order; none without a hook.
std::vector<cinema::BaseObject*> LinkedProjectors(cinema::BaseDocument* doc);
// The document's scene hook; null without a document or hook. Walk its Links() only between
// LockLinks and UnlockLinks.
cinema::ProjectorSceneHook* GetProjectorSceneHook(cinema::BaseDocument* doc);
// The redraw detector: camera-mapping mode, light budget, and each projector's address,
// selection and dirty count for mask 22.
uint64_t ComputeSceneStateHash(cinema::BaseDocument* doc);

}  // namespace talvo
