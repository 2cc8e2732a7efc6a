// Modal dialogs of the host. Headless, they are answered at once and recorded.
#pragma once

#include "cinema/types.h"

namespace cinema {

// The host's modal message dialog; the text is recorded (and printed to the console).
CINEMA_API void MessageDialog(const String& text);

}  // namespace cinema
