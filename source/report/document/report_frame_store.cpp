/*
 * Keeps rendered pictures, waiting frames and finish times, all keyed by block id, so that frames
 * can be rendered one at a time between other work. QueueBlock adds a block's frames, and each
 * RenderNext call takes entries from the front until one can be rendered. The queue holds only ids
 * and indices, so block and geometry are looked up afresh in the report passed in, which may have
 * changed since queueing. The editor and export states are derived from the queue and the
 * pictures, not stored.
 */
#include "report/document/report_frame_store.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "report/document/report_frame_layouts.h"
#include "report/scene/report_frame_renderer.h"

namespace talvo {
namespace {

constexpr double kPixelsPerPoint = 2.5;
constexpr double kLongestSide = 2400;
constexpr int32_t kShortestSide = 16;
constexpr double kViewportTimeLimit = 120;

// The result points into the report and is valid only until its sections or blocks are changed.
const RbBlock* FindBlock(const RbReport& report, int32_t block_id) {
  for (const RbSection& section : report.sections)
    for (const RbBlock& block : section.blocks)
      if (block.id == block_id) return &block;
  return nullptr;
}

std::string LocalHourMinute() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
  return text;
}

}  // namespace

// Both sides shrink by one factor, so the cap keeps the aspect: 1200 x 600 points become 3000 x
// 1500 pixels, then 2400 x 1200.
std::pair<int32_t, int32_t> FramePictureSize(double width_points, double height_points) {
  double w = double(std::lround(width_points * kPixelsPerPoint));
  double h = double(std::lround(height_points * kPixelsPerPoint));
  const double larger = std::max(w, h);
  if (larger > kLongestSide) {
    const double s = kLongestSide / larger;
    w = double(std::lround(w * s));
    h = double(std::lround(h * s));
  }
  // The floor comes last and works on each side alone, so a thin strip loses its aspect: 3000 x 10
  // points scale to 2400 x 8 and end as 2400 x 16.
  return {std::max(int32_t(w), kShortestSide), std::max(int32_t(h), kShortestSide)};
}

const cinema::BaseBitmap* RbFrameStore::GetPicture(int32_t block_id, int32_t frame_index) const {
  const auto found = pictures_.find({block_id, frame_index});
  return found == pictures_.end() ? nullptr : found->second.get();
}

void RbFrameStore::Unqueue(int32_t block_id) {
  std::erase_if(queue_, [block_id](const FrameKey& key) { return key.first == block_id; });
}

bool RbFrameStore::IsQueued(const FrameKey& key) const {
  return std::find(queue_.begin(), queue_.end(), key) != queue_.end();
}

// Removing the old entries first keeps a frame from being queued twice. A block with no frames
// just loses its entries.
void RbFrameStore::QueueBlock(const RbBlock& block, const cinema::RbSceneData& scene) {
  Unqueue(block.id);
  const int32_t n = BlockFrameCount(block, scene);
  for (int32_t i = 0; i < n; ++i) queue_.emplace_back(block.id, i);
}

int64_t RbFrameStore::QueuedCount(int32_t block_id) const {
  return std::count_if(queue_.begin(), queue_.end(), [block_id](const FrameKey& key) { return key.first == block_id; });
}

bool RbFrameStore::RenderNext(const cinema::BaseDocument* doc, const RbReport& report,
                              const cinema::RbSceneData& scene, std::string& failure) {
  while (!queue_.empty()) {
    const FrameKey key = queue_.front();
    // The entry leaves the queue before any check, so a skipped or failed frame is not tried again
    // and the loop ends.
    queue_.erase(queue_.begin());
    const RbBlock* block = FindBlock(report, key.first);
    if (block == nullptr || (block->kind != RbBlockKind::RenderFrames && block->kind != RbBlockKind::AllVpsView))
      continue;
    const std::vector<RbRect> rects = FrameRectsInPoints(*block, scene);
    // The layout or the projectors may have changed since queueing, leaving fewer frames than were
    // queued.
    if (key.second < 0 || size_t(key.second) >= rects.size()) continue;
    const auto [w, h] = FramePictureSize(rects[size_t(key.second)].w, rects[size_t(key.second)].h);

    const std::string camera = FrameCameraKey(*block, scene, key.second);
    const bool projector = IsProjectorKey(camera);
    const bool solo = projector && FrameIsSolo(*block, scene, key.second);
    const bool pattern = projector && FrameShowsTestPattern(*block, scene, key.second);
    std::vector<std::string> projectors;
    // Solo narrows the list to the frame's own projector; otherwise every projector of the scene
    // is in it. For a camera that is no projector it stays empty.
    if (projector && solo) projectors = {camera};
    else if (projector)
      for (const cinema::RbProjectorInfo& p : scene.projectors) projectors.push_back(p.key);
    const std::vector<std::string> none;
    const bool viewport = block->quality == RbRenderQuality::Viewport;
    // The list is passed either as the test pattern projectors or as the last argument, never as
    // both. Only viewport quality gets a time limit.
    cinema::BaseBitmap* bitmap =
        RenderReportFrame(doc, camera, w, h, static_cast<cinema::Int32>(block->quality), pattern ? projectors : none,
                          failure, viewport ? kViewportTimeLimit : 0, -1, solo ? camera : std::string(),
                          pattern ? none : projectors);
    // The store takes ownership here and frees the picture it replaces, so pointers from an
    // earlier GetPicture for this frame end. A null result leaves the old picture alone.
    if (bitmap != nullptr) pictures_[key] = Picture(bitmap);
    // The current entry is already out of the queue, so a count of 0 means it was the block's
    // last. A failed render counts as done too.
    if (QueuedCount(key.first) == 0) finish_times_[key.first] = LocalHourMinute();
    // True means a render was attempted, not that it succeeded.
    return true;
  }
  return false;
}

std::string RbFrameStore::FinishTime(int32_t block_id) const {
  const auto found = finish_times_.find(block_id);
  return found == finish_times_.end() ? std::string() : found->second;
}

void RbFrameStore::DropBlock(int32_t block_id) {
  Unqueue(block_id);
  std::erase_if(pictures_, [block_id](const auto& entry) { return entry.first.first == block_id; });
  finish_times_.erase(block_id);
}

// The other frames keep their indices and the block its finish time. A frame that is neither
// stored nor queued changes nothing.
void RbFrameStore::DropFrame(int32_t block_id, int32_t frame_index) {
  const FrameKey key{block_id, frame_index};
  std::erase(queue_, key);
  pictures_.erase(key);
}

void RbFrameStore::ClearAll() {
  pictures_.clear();
  queue_.clear();
  finish_times_.clear();
}

// The queue is asked first because a frame queued again still has its older picture, which the
// export goes on using.
cinema::RbFrameState RbFrameStore::EditorFrameState(int32_t block_id, int32_t frame_index) const {
  if (IsQueued({block_id, frame_index})) return cinema::RbFrameState::Queued;
  return ExportFrameState(block_id, frame_index);
}

cinema::RbFrameState RbFrameStore::ExportFrameState(int32_t block_id, int32_t frame_index) const {
  return GetPicture(block_id, frame_index) ? cinema::RbFrameState::Rendered : cinema::RbFrameState::None;
}

}  // namespace talvo
