// The current state of the mouse and the keyboard, as polled by plug-ins (for example to wait
// until the user lets go of the left button).
#pragma once

#include "cinema/types.h"

namespace cinema {

// Keyboard qualifiers held down.
enum : Int32 {
  kQualifierShift = 1,
  kQualifierCtrl = 2,
};

struct InputState {
  bool left_button = false;  // the left mouse button is down
  Int32 qualifiers = 0;      // sum of the kQualifier values held
  Int32 x = 0, y = 0;        // pointer position, screen pixels
  friend bool operator==(const InputState&, const InputState&) = default;
};

// The state at this moment. Headless, it is what testing::SetInputState last set (nothing
// held at the origin after a reset).
CINEMA_API InputState GetInputState();

}  // namespace cinema
