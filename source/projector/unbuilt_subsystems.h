// Calls from the projector object into subsystems of the module that are not built yet: the
// projector configuration dialog. Each entry stays empty until its subsystem exists (the call
// then does nothing); when it is built, the caller calls it directly and its entry goes.
// Tests may install recorders.
#pragma once

#include <functional>

#include "cinema/object.h"

namespace talvo {

struct UnbuiltSubsystems {
  // The configuration dialog (not built): opens it for the object; with no object the dialog
  // takes the current projector as its target. Opens asynchronously unless already open.
  std::function<void(cinema::BaseObject*)> open_projector_quick_config;
};

// The process's entries (main thread, before any document).
UnbuiltSubsystems& GetUnbuiltSubsystems();

}  // namespace talvo
