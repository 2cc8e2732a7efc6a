// The bookkeeping of a handle or pad drag of one projector instance, and the part of it that
// drawing reads.
#pragma once

#include "cinema/object.h"

namespace talvo {

// What drawing reads of the drag: written on the main thread, read by drawing on any thread,
// so a copy is handed over under the state cache's lock.
struct DrawnDragState {
  bool gauge_begun = false;
  double gauge_range_min = 0, gauge_range_max = 0;
  bool lens_shift_drag = false;
};

// The bookkeeping of an interaction, kept in the generator instance only (never stored).
struct ProjectorDragState {
  // Width drag (handle 3).
  double width_start = 0, width_distance = 0, width_mouse_x = 0;
  bool width_started = false;
  // Pad drag (handle 4, and the scene hook's pad drag).
  double pad_mouse_x = 0, pad_mouse_y = 0, pad_shift_h = 0, pad_shift_v = 0;
  bool pad_started = false;
  double pad_pixels_per_unit = 1;
  bool lens_shift_drag = false;
  // Rotation drag (handle 5).
  double rotation_mouse_x = 0, rotation_start = 0;
  bool rotation_started = false;
  // View drags (handles 0, 2, 6).
  bool view_started = false, view_first_point = false, duplicate = false;
  cinema::Vector start_position, start_target, start_follow, reference_point, first_world, first_mouse;
  // Axis constraint (handles 0 and 6): the world axis and its screen direction per unit.
  bool has_axis = false;
  cinema::Vector axis, axis_screen;
  // Handle 2 seen through the projector's own camera: the camera plane per pixel.
  bool camera_plane = false;
  cinema::Vector plane_target, plane_right, plane_up;
  // Double-click memory of the banking handle and its toolbar button.
  cinema::UInt32 click_time = 0;
  bool click_armed = false;
  // From the host's drag start to its end: Shift held at the start, and a viewport redraw
  // asked for meanwhile.
  bool shift_held = false;
  bool redraw_requested = false;
  // A distance edit moved the object along its beam: the next change of 2003 re-chooses the lens.
  bool placement_moved = false;
  // Throw-ratio scale drag (handles 7 to 9): begun on the press, started at the first move.
  bool gauge_begun = false, gauge_started = false, gauge_moved = false;
  double gauge_mouse_x = 0, gauge_mouse_y = 0;
  double gauge_view_width = 1, gauge_view_height = 1;
  double gauge_panel_dx = 0, gauge_panel_dy = 0;  // the panel's offset from the view's left, top
  double gauge_thickness = 4, gauge_length = 1;   // the preferences at the press
  double gauge_range_min = 0, gauge_range_max = 0;  // frozen while the drag lasts
  double gauge_start_pixel = 0;

  // The fields that drawing reads.
  DrawnDragState Drawn() const;
};

}  // namespace talvo
