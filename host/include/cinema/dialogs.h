// Modal dialogs of the host. Headless, they are answered at once and recorded.
#pragma once

#include <vector>

#include "cinema/container.h"
#include "cinema/types.h"

namespace cinema {

// Style value of the message dialog that the module's notices and failure texts use.
inline constexpr Int32 kMessageDialogStyleDefault = 48;

// The host's modal message dialog; text and style are recorded (the text is also printed to
// the console).
CINEMA_API void MessageDialog(const String& text, Int32 style = kMessageDialogStyleDefault);

// Shows the text in the host's status bar (recorded headless).
CINEMA_API void StatusSetText(const String& text);
// The status bar's busy indicator, on until StatusClear.
CINEMA_API void StatusSetSpin();
// Empties the status bar: no text, no busy indicator.
CINEMA_API void StatusClear();

// Opens the file with the system's associated application (recorded headless, nothing runs);
// false when the file does not exist.
CINEMA_API bool GeExecuteFile(const Filename& path);

// The yes/no question: true for yes. Headless it takes the next scripted answer
// (testing::ScriptQuestion); without one it is answered no.
CINEMA_API bool QuestionDialog(const String& text);

// The rename dialog on the text: true with the new text, false when cancelled (the text is
// left alone). Headless: the next scripted answer; without one, cancelled.
CINEMA_API bool RenameDialog(String* text);

// The colour chooser on a colour (0..1 a channel): true with the chosen colour, false when
// cancelled. Headless: the next scripted answer; without one, cancelled.
CINEMA_API bool ColorDialog(Vector* colour);

// A popup menu: entries with an id and a label, or separators.
struct PopupMenuEntry {
  Int32 id = 0;  // 0 for a separator
  String label;
  friend bool operator==(const PopupMenuEntry&, const PopupMenuEntry&) = default;
};
struct PopupMenu {
  std::vector<PopupMenuEntry> entries;
  void Add(Int32 id, const String& label) { entries.push_back({id, label}); }
  void AddSeparator() { entries.push_back({0, String()}); }
};
// Shows the menu at the screen position: the id of the chosen entry, 0 when dismissed.
// Headless: the next scripted answer (an id that is not an entry counts as dismissed);
// without one, dismissed.
CINEMA_API Int32 ShowPopupMenu(const PopupMenu& menu, Int32 x, Int32 y, Int32 flags);
// Position of ShowPopupMenu: where the mouse is.
inline constexpr Int32 kPopupAtMouse = 2147483647;
// The menu a container describes: its string entries in identifier order, each an entry with
// that identifier and label (a label ending in "&c&" is shown ticked).
CINEMA_API PopupMenu PopupMenuFromContainer(const BaseContainer& menu);

// The clipboard's text; false when it holds no text.
CINEMA_API bool GetStringFromClipboard(String* text);
CINEMA_API void CopyStringToClipboard(const String& text);

}  // namespace cinema
