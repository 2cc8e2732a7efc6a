// The keyboard side of the editor's input: the keys of the field being edited, ending and
// cancelling the edit, and the caret blink.
#include <algorithm>
#include <string>

#include "cinema/dialogs.h"
#include "mire/utf8.h"
#include "report/editor/report_editor_controls.h"
#include "report/editor/report_editor_host.h"
#include "report/editor/report_editor_input.h"

namespace talvo {

namespace {

// A field id of 0 means that nothing is being edited; assigning {} to focused leaves it in that
// state.
bool Editing(const RbEditor& editor) { return editor.focused.field_id != 0; }

// UTF-8 continuation bytes have the form 10xxxxxx: of the two bytes C3 A9 of one character, A9
// matches and C3 does not.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The offset of the character before the offset (0 stays 0).
int32_t PreviousCharBoundary(std::string_view text, int32_t offset) {
  if (offset <= 0) return 0;
  // Goes back one byte, then on over continuation bytes to the lead byte. In the bytes 61 C3 A9,
  // offset 3 looks at A9 and stops at 1.
  int32_t i = offset - 1;
  while (i > 0 && IsContinuation(static_cast<unsigned char>(text[std::size_t(i)]))) --i;
  return i;
}

// Typed or pasted text as well-formed UTF-8, so the report's texts stay UTF-8 and every caret
// step lands on a character boundary.
std::string WellFormed(std::string_view typed) {
  if (cinema::String::IsUtf8(typed)) return std::string(typed);
  return common_drave::mire::WellFormedUtf8(typed);
}

// The keys of the field being edited other than Tab, Escape and the line-ending Enter; false
// when not handled.
bool EditKey(RbEditor& editor, std::string& text, int32_t key, bool shift, bool ctrl, std::string_view typed) {
  RbFocusedField& f = editor.focused;
  const int32_t n = int32_t(text.size());
  // The stored offsets may lie outside the text as it is now. erase and substr throw for a start
  // past the end, so both are brought into 0..n before any use.
  f.caret = std::clamp(f.caret, 0, n);
  f.anchor = std::clamp(f.anchor, 0, n);
  const int32_t c = f.caret;
  const int32_t lo = std::min(f.anchor, c), hi = std::max(f.anchor, c);
  const bool selection = lo < hi;
  // With Shift the anchor stays where it is and the selection stretches to the new caret; without
  // it both meet and the selection is gone.
  const auto move_to = [&](int32_t p) {
    f.caret = p;
    if (!shift) f.anchor = p;
  };
  // These keys are taken whatever Ctrl is, so Ctrl+Left moves like Left. Anything else falls
  // through to typed text or to the Ctrl shortcuts.
  switch (key) {
    case kRbKeyBackspace:
      if (selection) {
        DeleteSelection(editor);
      } else if (c > 0) {
        const int32_t from = PreviousCharBoundary(text, c);
        text.erase(std::size_t(from), std::size_t(c - from));
        f.caret = f.anchor = from;
      }
      return true;
    case kRbKeyEnter:  // in a multi-line field without Ctrl
      InsertTypedText(editor, "\n");
      return true;
    case kRbKeyDelete:
      if (selection) {
        DeleteSelection(editor);
      } else if (c < n) {
        text.erase(std::size_t(c), std::size_t(NextCharBoundary(text, c) - c));
      }
      return true;
    case kRbKeyUp:
    case kRbKeyDown:
      if (f.multi_line)
        MoveCaretLines(editor, key == kRbKeyUp ? -1 : 1, shift);
      else
        move_to(key == kRbKeyUp ? 0 : n);
      return true;
    case kRbKeyLeft:
      // Without Shift a selection collapses to its near edge and the caret takes no step: with
      // anchor 2 and caret 5, Left gives 2 and Right gives 5.
      move_to(shift || !selection ? PreviousCharBoundary(text, c) : lo);
      return true;
    case kRbKeyRight:
      move_to(shift || !selection ? NextCharBoundary(text, c) : hi);
      return true;
    case kRbKeyHome:
    case kRbKeyEnd: {
      const RbTextLine line = f.multi_line ? CaretLineBounds(editor) : RbTextLine{0, n};
      move_to(key == kRbKeyHome ? line.start : line.end);
      return true;
    }
    default: break;
  }
  if (!ctrl) {
    // A key that carries no text is left unhandled, so EditorKey returns false for it.
    if (typed.empty()) return false;
    InsertTypedText(editor, WellFormed(typed));
    return true;
  }
  switch (key) {
    case 'A':
    case 'a':
      f.anchor = 0;
      f.caret = n;
      return true;
    case 'C':
    case 'c':
    case 'X':
    case 'x':
      if (selection) {
        cinema::CopyStringToClipboard(cinema::String(std::string_view(text).substr(std::size_t(lo), std::size_t(hi - lo))));
        // The copy comes first because deleting the selection changes the text that lo and hi
        // refer to.
        if (key == 'X' || key == 'x') DeleteSelection(editor);
      }
      return true;
    case 'V':
    case 'v': {
      cinema::String pasted;
      if (cinema::GetStringFromClipboard(&pasted)) InsertTypedText(editor, WellFormed(pasted.GetUtf8()));
      return true;
    }
    default: return false;
  }
}

}  // namespace

std::string* FocusedFieldText(RbEditor& editor) {
  const RbFocusedField& f = editor.focused;
  return FieldText(editor, {f.field_id, f.field_section_id, f.field_block_id});
}

bool BlinkCaret(RbEditor& editor) {
  if (!Editing(editor)) return false;
  editor.caret_visible = !editor.caret_visible;
  return true;
}

bool EditorKey(RbEditor& editor, int32_t key, int32_t modifiers, std::string_view typed) {
  if (!Editing(editor)) return false;
  std::string* text = FocusedFieldText(editor);
  // The field's text can no longer be found, so the focus is dropped and the key goes unhandled.
  if (!text) {
    editor.focused = {};
    return false;
  }
  const bool shift = (modifiers & kRbShift) != 0, ctrl = (modifiers & kRbCtrl) != 0;
  if (key == kRbKeyTab || (key == kRbKeyEnter && (!editor.focused.multi_line || ctrl))) {
    EndFieldEditing(editor);
    return true;
  }
  if (key == kRbKeyEscape) {
    CancelFieldEditing(editor);
    return true;
  }
  // Kept to compare with afterwards: moving the caret, selecting or copying counts as handled but
  // must not tell the host of a change.
  const std::string before = *text;
  if (!EditKey(editor, *text, key, shift, ctrl, typed)) return false;
  editor.caret_visible = true;
  if (*text != before) if (editor.host) editor.host->Changed(-1);
  return true;
}

// Each key has already edited the report's own text, so there is nothing to store here.
void EndFieldEditing(RbEditor& editor) {
  if (Editing(editor)) editor.focused = {};
}

void CancelFieldEditing(RbEditor& editor) {
  if (!Editing(editor)) return;
  std::string* text = FocusedFieldText(editor);
  if (text && *text != editor.focused.starting_text) {
    *text = editor.focused.starting_text;
    if (editor.host) editor.host->Changed(-1);
  }
  // Cleared last, since both the lookup of the text and starting_text depend on focused.
  editor.focused = {};
}

}  // namespace talvo
