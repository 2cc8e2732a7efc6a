#include "cinema/input.h"

#include "host_state.h"

namespace cinema {

InputState GetInputState() {
  std::lock_guard lock(internal::State().mutex);
  return internal::State().input;
}

}  // namespace cinema
