/*
 * Copies the drag fields that drawing reads, in DrawnDragState's declaration order.
 */
#include "projector/projector_drag_state.h"

namespace talvo {

DrawnDragState ProjectorDragState::Drawn() const {
  return {gauge_begun, gauge_range_min, gauge_range_max, lens_shift_drag};
}

}  // namespace talvo
