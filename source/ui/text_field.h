// A one-line UTF-8 text editor's state and key handling, embedded by drawn areas that edit a
// value in place. The owner draws it, handles Enter and Escape, filters what may be typed and
// decides what a commit means.
#pragma once

#include <string>

#include "cinema/types.h"

namespace cinema {

struct TextField {
  bool active = false;  // an edit is running; every key is refused while false
  std::string text;     // UTF-8
  Int32 caret = 0;      // byte offset into text
  Int32 anchor = 0;     // the other end of the selection (empty when equal to caret)

  // Replaces the selection by s (empty deletes it); caret and anchor land after the inserted
  // bytes. Bytes of s that are not well-formed UTF-8 are inserted as U+FFFD, so the text stays
  // UTF-8 whatever an owner pastes.
  void ReplaceSelection(const std::string& s);
  // The character boundary before p (stepping back over continuation bytes, not below 0) and
  // after p (stepping forward over them, not past the end).
  Int32 PrevCharBoundary(Int32 p) const;
  Int32 NextCharBoundary(Int32 p) const;
};

// Applies one key (host key code, qualifier bits Shift 1 and Ctrl 2, the text the key typed)
// to the field: Backspace, Delete, Left, Right, Home, End, Ctrl+A, or typed text. False when
// the field is not active or the key is not one of these (Enter, Escape, other Ctrl keys,
// typed text that is empty or holds a control character anywhere).
bool TextFieldHandleKey(TextField& field, Int32 key, Int32 qualifier, const std::string& typed);

}  // namespace cinema
