// Modal dialogs of the host. Headless, they are answered at once and recorded.
#pragma once

#include "cinema/types.h"

namespace cinema {

// Style value of the message dialog that the module's notices and failure texts use.
inline constexpr Int32 kMessageDialogStyleDefault = 48;

// The host's modal message dialog; text and style are recorded (the text is also printed to
// the console).
CINEMA_API void MessageDialog(const String& text, Int32 style = kMessageDialogStyleDefault);

// Shows the text in the host's status bar (recorded headless).
CINEMA_API void StatusSetText(const String& text);

}  // namespace cinema
