// Calls from the projector object into the projector configuration dialog, filled in by its
// command's registration. An empty entry makes the call do nothing. Tests may install
// recorders.
#pragma once

#include <functional>

#include "cinema/object.h"

namespace talvo {

struct UnbuiltSubsystems {
  // The configuration dialog, installed by the configuration command's registration: opens it
  // for the object; with no object the dialog takes the current projector as its target.
  // Opens asynchronously unless already open.
  std::function<void(cinema::BaseObject*)> open_projector_quick_config;
};

// The process's entries (main thread, before any document).
UnbuiltSubsystems& GetUnbuiltSubsystems();

}  // namespace talvo
