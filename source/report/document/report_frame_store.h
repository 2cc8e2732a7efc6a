// The pictures rendered for the report's render blocks, the queue of frames waiting to be
// rendered (one per call of RenderNext), and each block's finish time. User-interface thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema/document.h"
#include "report/document/report_document.h"
#include "report/document/report_frame_state.h"

namespace talvo {

// (block id, frame index), ordered by block id, then frame index.
using FrameKey = std::pair<int32_t, int32_t>;

// Pixels of a frame of w x h points: 2.5 a point, the longer side at most 2400, each side at
// least 16.
std::pair<int32_t, int32_t> FramePictureSize(double width_points, double height_points);

class RbFrameStore {
 public:
  // Borrowed until the store next changes; null when none is stored.
  const cinema::BaseBitmap* GetPicture(int32_t block_id, int32_t frame_index) const;
  // Moves the block's frames to the end of the queue, frame 0 first; stored pictures stay.
  void QueueBlock(const RbBlock& block, const cinema::RbSceneData& scene);
  int64_t QueuedCount(int32_t block_id) const;
  // Renders the first queued frame that still exists in the report; false when none is left.
  // A failed render leaves its text in failure and any earlier picture in place.
  bool RenderNext(const cinema::BaseDocument* doc, const RbReport& report, const cinema::RbSceneData& scene,
                  std::string& failure);
  // "hh:mm" of the moment the block's last queued frame was done; empty when none.
  std::string FinishTime(int32_t block_id) const;
  void DropBlock(int32_t block_id);
  // Forgets one frame's picture and takes it out of the queue.
  void DropFrame(int32_t block_id, int32_t frame_index);
  bool QueueEmpty() const { return queue_.empty(); }
  void ClearAll();

  // The editor's state of a frame: Queued first, then Rendered, else None.
  cinema::RbFrameState EditorFrameState(int32_t block_id, int32_t frame_index) const;
  // The export's state: Rendered whenever a picture is stored.
  cinema::RbFrameState ExportFrameState(int32_t block_id, int32_t frame_index) const;

 private:
  struct BitmapRelease {
    void operator()(cinema::BaseBitmap* bitmap) const { cinema::BaseBitmap::Free(bitmap); }
  };
  using Picture = std::unique_ptr<cinema::BaseBitmap, BitmapRelease>;

  void Unqueue(int32_t block_id);
  bool IsQueued(const FrameKey& key) const;

  std::map<FrameKey, Picture> pictures_;
  std::vector<FrameKey> queue_;
  std::map<int32_t, std::string> finish_times_;
};

}  // namespace talvo
