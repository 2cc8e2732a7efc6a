// Modal dialogs of the host. Headless, they are answered at once and recorded.
#pragma once

#include "cinema/types.h"

namespace cinema {

// Style value of the message dialog that the module's notices and failure texts use.
inline constexpr Int32 kMessageDialogStyleDefault = 48;

// The host's modal message dialog; text and style are recorded (the text is also printed to
// the console).
CINEMA_API void MessageDialog(const String& text, Int32 style = kMessageDialogStyleDefault);

// The text of the host's status bar (recorded; an empty text clears the bar).
CINEMA_API void StatusSetText(const String& text);

}  // namespace cinema
