// The state of one rendered frame of a report block, as the page flow draws it.
#pragma once
#include <cstdint>
#include <functional>

namespace cinema {

enum class RbFrameState : int32_t { None = 0, Queued = 1, Rendered = 2 };

}  // namespace cinema

namespace talvo {

// (block id, frame index) to the frame's state; may be empty.
using RbFrameStateSource = std::function<cinema::RbFrameState(int block_id, int frame_index)>;

}  // namespace talvo
