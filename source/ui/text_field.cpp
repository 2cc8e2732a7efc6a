/*
 * Edits a line of UTF-8 text by byte offsets while moving over whole characters.
 * TextFieldHandleKey first brings the caret and anchor into range, then moves them or changes the
 * text. Its changes to the text go through ReplaceSelection, which works on whatever lies between
 * the two ends, in either order.
 */
#include "ui/text_field.h"

#include <algorithm>

#include "cinema/input.h"
#include "mire/utf8.h"

namespace cinema {

namespace {

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Capped at the largest Int32, so the cast cannot turn negative.
Int32 Length(const TextField& f) { return Int32(std::min<std::size_t>(f.text.size(), 0x7FFFFFFF)); }

// Caret and anchor kept inside the text, whatever an owner left in them.
void ClampEnds(TextField& f) {
  f.caret = std::clamp(f.caret, 0, Length(f));
  f.anchor = std::clamp(f.anchor, 0, Length(f));
}

// s itself when it is UTF-8; else s with every ill-formed byte as U+FFFD.
std::string WellFormed(const std::string& s) {
  if (String::IsUtf8(s)) return s;
  return common_drave::mire::WellFormedUtf8(s);
}

bool DeleteSelection(TextField& f) {
  if (f.caret == f.anchor) return false;
  f.ReplaceSelection(std::string());
  return true;
}

}  // namespace

void TextField::ReplaceSelection(const std::string& s) {
  ClampEnds(*this);
  const Int32 start = std::min(caret, anchor), end = std::max(caret, anchor);
  const std::string inserted = WellFormed(s);
  text.replace(std::size_t(start), std::size_t(end - start), inserted);
  caret = anchor = Int32(std::min<std::size_t>(std::size_t(start) + inserted.size(), text.size()));
}

Int32 TextField::PrevCharBoundary(Int32 p) const {
  const Int32 length = Length(*this);
  // In "€a" p = 2 starts at byte 1, a continuation byte, and steps to 0. For p past the end the
  // loop does not run, so p = 9 in an 8-byte text gives 8.
  Int32 n = p - 1;
  while (n > 0 && n < length && IsContinuation(text[std::size_t(n)])) --n;
  return std::max(n, 0);
}

Int32 TextField::NextCharBoundary(Int32 p) const {
  const Int32 length = Length(*this);
  Int32 n = p + 1;
  while (n > 0 && n < length && IsContinuation(text[std::size_t(n)])) ++n;
  return std::min(n, length);
}

namespace {

// A C0 control, DEL or a C1 control (U+0080 to U+009F) anywhere in the text.
bool HasControlCharacter(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return true;
    // In UTF-8 the C1 controls are 0xC2 followed by 0x80 to 0x9F; a no-break space, 0xC2 0xA0,
    // passes.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F)
      return true;
  }
  return false;
}

}  // namespace

bool TextFieldHandleKey(TextField& f, Int32 key, Int32 qualifier, const std::string& typed) {
  if (!f.active) return false;
  ClampEnds(f);
  const bool shift = (qualifier & kQualifierShift) != 0;
  const bool selection = f.caret != f.anchor;
  const Int32 length = Length(f);
  switch (key) {
    case kKeyBackspace:
      if (!DeleteSelection(f) && f.caret > 0) {
        // Turns the character before the caret into a selection: in "aé" the caret at 3 puts the
        // other end at 1, so bytes 1 and 2 go together.
        f.anchor = f.PrevCharBoundary(f.caret);
        std::swap(f.caret, f.anchor);
        f.ReplaceSelection(std::string());
      }
      return true;
    case kKeyDelete:
      if (!DeleteSelection(f) && f.caret < length) {
        f.anchor = f.NextCharBoundary(f.caret);
        f.ReplaceSelection(std::string());
      }
      return true;
    case kKeyLeft:
      if (selection && !shift) {
        f.caret = f.anchor = std::min(f.caret, f.anchor);
      } else {
        f.caret = std::clamp(f.PrevCharBoundary(f.caret), 0, length);
        if (!shift) f.anchor = f.caret;
      }
      return true;
    case kKeyRight:
      if (selection && !shift) {
        f.caret = f.anchor = std::max(f.caret, f.anchor);
      } else {
        f.caret = std::clamp(f.NextCharBoundary(f.caret), 0, length);
        if (!shift) f.anchor = f.caret;
      }
      return true;
    case kKeyHome:
      f.caret = 0;
      if (!shift) f.anchor = 0;
      return true;
    case kKeyEnd:
      f.caret = length;
      if (!shift) f.anchor = f.caret;
      return true;
    default:
      break;
  }
  // Tested before the typed text, so a Ctrl key that also carries text, such as Ctrl+V with "v",
  // inserts nothing and is left to the owner. The movement and deletion keys have already returned
  // by here, with or without Ctrl.
  if (qualifier & kQualifierCtrl) {
    if (key != 'A' && key != 'a') return false;
    f.anchor = 0;
    f.caret = length;
    return true;
  }
  if (typed.empty() || HasControlCharacter(typed)) return false;
  f.ReplaceSelection(typed);
  return true;
}

}  // namespace cinema
