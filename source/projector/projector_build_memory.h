// What the builds and execution passes of one projector instance remember between them. Main
// thread only, unless a field says otherwise.
#pragma once

#include <cstdint>
#include <memory>

#include "cinema/object.h"
#include "cinema/threads.h"
#include "projectordatabase/frame_accessory_choices.h"

namespace talvo {

struct ProjectorState;

struct ProjectorBuildMemory {
  bool first_build_done = false;
  bool lock_released = false;
  cinema::Vector restored_origin;
  bool has_restored_origin = false;
  cinema::Vector last_position;
  bool has_last_position = false;
  bool skip_next_move = false;
  cinema::Matrix aim_orientation;
  bool has_aim_orientation = false;
  cinema::Matrix last_build_matrix;
  bool last_build_valid = false;
  int32_t render_key[2] = {0, 0};
  cinema::Matrix aim_frame;
  cinema::Vector axis_hold_point;
  cinema::Vector axis_hold_direction{0, 0, -1};
  bool has_axis_hold = false;
  cinema::Vector held_point;
  bool has_held_point = false;
  int32_t pending_lens_id = 0;
  bool view_drag_shift = false;
  // The state the current cache was built from; its model parts may be taken into the next one.
  std::shared_ptr<const ProjectorState> built_state;

  // Execution pass: materials made since the flag was cleared, the hash they were made for,
  // and the saved position still to be restored after the first build.
  bool materials_done = false;
  uint64_t last_execute_hash = 0;
  // MaterialInputsSignature when the materials were last ensured.
  uint64_t last_material_inputs = 0;
  bool restore_pending = false;
  // RecentreStackRig's last answer of nothing to move, with the data changes and the state it
  // read: while both stay, the answer stays.
  bool recentre_idle = false;
  uint32_t recentre_data_dirty = 0;
  std::shared_ptr<const ProjectorState> recentre_state;

  // Change tracking and timers (host millisecond timer values).
  uint32_t last_change_time = 0;   // last change that needs a casing refresh, 0 none
  uint32_t casing_timer_time = 0;  // when the pending casing timer was armed, 0 none
  cinema::TimerHandle casing_timer = 0;
  // The model and lens last drawn, to notice a lens change that collides with mounted choices.
  common_drave::LensClashWatch lens_clash_watch;

  // Records the matrix of a build.
  void RememberBuildMatrix(const cinema::Matrix& mg);
};

}  // namespace talvo
