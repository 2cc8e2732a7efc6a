/*
 * Runs keys through TextFieldHandleKey on fresh fields and checks the text, both selection ends
 * and whether the key was taken. A table covers short key sequences, and separate tests cover
 * inactive fields, the boundary functions, a long text, ill-formed pasted bytes and control
 * characters. Expected offsets count bytes, not characters, so the multi-byte samples show whether
 * an edit or a step splits a character.
 */
#include "ui/text_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cinema/dialogs.h"
#include "cinema/input.h"
#include "cinema_testing.h"

namespace cinema {
namespace {

// One key: code, qualifier bits, typed text.
struct Key {
  Int32 code = 0;
  Int32 qualifier = 0;
  std::string typed{};
};
// The code is the text's first byte, taken as unsigned so that a byte from 0x80 up does not become
// negative: "€" gives 0xE2. The field inserts the typed string, not the code, so s must hold at
// least one byte.
Key Type(const std::string& s) { return {Int32(static_cast<unsigned char>(s[0])), 0, s}; }
const Key kBack{kKeyBackspace}, kDel{kKeyDelete}, kLeft{kKeyLeft}, kRight{kKeyRight}, kHome{kKeyHome}, kEnd{kKeyEnd};
const Key kShiftLeft{kKeyLeft, kQualifierShift}, kShiftRight{kKeyRight, kQualifierShift};
const Key kShiftHome{kKeyHome, kQualifierShift}, kShiftEnd{kKeyEnd, kQualifierShift};
const Key kCtrlA{'A', kQualifierCtrl}, kCtrlLowerA{'a', kQualifierCtrl};

// "é" is two bytes, "€" three, "😀" four.
const std::string kE = "\xC3\xA9", kEuro = "\xE2\x82\xAC", kSmile = "\xF0\x9F\x98\x80";

// A starting field, the keys to apply in order and the state expected after the last one.
// last_handled is compared with the return value of the last key only; the results of earlier keys
// show in the text and the two ends.
struct Case {
  const char* what;
  std::string text;
  Int32 caret, anchor;
  std::vector<Key> keys;
  std::string want_text;
  Int32 want_caret, want_anchor;
  bool last_handled = true;
};

TEST(TextField, KeySequencesEditOnCharacterBoundaries) {
  // In the first row "x" moves the caret from 1 to 2 and the three bytes of "€" move it to 5. In
  // the row with ends 40 and -3, clamping to 3 and 0 selects all of "abc", so one Backspace
  // empties it.
  const std::vector<Case> cases = {
      {"typing inserts at the caret", "ab", 1, 1, {Type("x"), Type(kEuro)}, "ax" + kEuro + "b", 5, 5},
      {"backspace deletes a two-byte character whole", "a" + kE, 3, 3, {kBack}, "a", 1, 1},
      {"backspace at the start does nothing", "ab", 0, 0, {kBack}, "ab", 0, 0},
      {"delete before a two-byte character deletes it whole", kE + "b", 0, 0, {kDel}, "b", 0, 0},
      {"delete at the end does nothing", "ab", 2, 2, {kDel}, "ab", 2, 2},
      {"delete before a four-byte character", "a" + kSmile + "b", 1, 1, {kDel}, "ab", 1, 1},
      {"left after a three-byte character lands before it", "a" + kEuro, 4, 4, {kLeft}, "a" + kEuro, 1, 1},
      {"right steps over a four-byte character", kSmile + "z", 0, 0, {kRight}, kSmile + "z", 4, 4},
      {"left at the start and right at the end stay", "ab", 0, 0, {kLeft, kEnd, kRight}, "ab", 2, 2},
      {"shift+right twice selects two characters", kE + kEuro + "c", 0, 0, {kShiftRight, kShiftRight},
       kE + kEuro + "c", 5, 0},
      {"right without shift collapses to the selection's end", kE + kEuro + "c", 0, 0,
       {kShiftRight, kShiftRight, kRight}, kE + kEuro + "c", 5, 5},
      {"left without shift collapses to the selection's start", "abcd", 3, 1, {kLeft}, "abcd", 1, 1},
      {"shift+left extends from the caret", "abcd", 3, 1, {kShiftLeft}, "abcd", 2, 1},
      {"home and end move both ends", "abc", 1, 1, {kEnd}, "abc", 3, 3},
      {"shift+home selects to the start", "abc", 2, 2, {kShiftHome}, "abc", 0, 2},
      {"shift+end selects to the end", "abc", 1, 1, {kShiftEnd}, "abc", 3, 1},
      {"home without shift", "abc", 2, 1, {kHome}, "abc", 0, 0},
      {"backspace deletes the selection", "abcd", 1, 3, {kBack}, "ad", 1, 1},
      {"delete deletes the selection", "abcd", 3, 1, {kDel}, "ad", 1, 1},
      {"typing over a selection replaces it", "abcd", 3, 1, {Type(kEuro)}, "a" + kEuro + "d", 4, 4},
      {"ctrl+A selects all", kE + "xy", 1, 1, {kCtrlA}, kE + "xy", 4, 0},
      {"ctrl+a selects all too, then typing replaces everything", "name", 2, 2, {kCtrlLowerA, Type("N")}, "N", 1, 1},
      {"ctrl+B is not taken", "ab", 1, 1, {{'B', kQualifierCtrl, "b"}}, "ab", 1, 1, false},
      {"ctrl+C, ctrl+X and ctrl+V are left to the owner", "abc", 0, 3,
       {{'C', kQualifierCtrl}, {'X', kQualifierCtrl}, {'V', kQualifierCtrl, "v"}}, "abc", 0, 3, false},
      {"enter and escape are the owner's", "ab", 1, 1, {{kKeyEnter, 0, "\r"}, {kKeyEscape}}, "ab", 1, 1, false},
      {"a tab is refused", "ab", 1, 1, {{'\t', 0, "\t"}}, "ab", 1, 1, false},
      {"a newline is refused", "ab", 1, 1, {{'\n', 0, "\nx"}}, "ab", 1, 1, false},
      {"a key without text is refused", "ab", 1, 1, {{0xFFFF, 0, ""}}, "ab", 1, 1, false},
      {"an empty name takes every key", "", 0, 0, {kBack, kDel, kLeft, kRight, kHome, kEnd}, "", 0, 0},
      {"an empty name takes typing", "", 0, 0, {Type(kSmile)}, kSmile, 4, 4},
      {"ends left beyond the text are brought back first", "abc", 40, -3, {kBack}, "", 0, 0},
      {"a caret left inside a character steps to a boundary", kEuro + "a", 2, 2, {kLeft}, kEuro + "a", 0, 0},
  };
  for (const Case& c : cases) {
    // Each row gets a new field, so no row depends on the one before it.
    TextField f{true, c.text, c.caret, c.anchor};
    bool handled = false;
    for (const Key& k : c.keys) handled = TextFieldHandleKey(f, k.code, k.qualifier, k.typed);
    EXPECT_EQ(f.text, c.want_text) << c.what;
    EXPECT_EQ(f.caret, c.want_caret) << c.what;
    EXPECT_EQ(f.anchor, c.want_anchor) << c.what;
    EXPECT_EQ(handled, c.last_handled) << c.what;
  }
}

TEST(TextField, AnInactiveFieldRefusesEveryKey) {
  for (const Key& k : {kBack, kDel, kLeft, kRight, kHome, kEnd, kCtrlA, Type("x")}) {
    // The ends differ, so any key that was wrongly applied would show: deletion or typing would
    // change the text, Left would move the anchor to 1, and Right, Home, End or Ctrl+A would move
    // the caret.
    TextField f{false, "ab" + kE, 1, 3};
    EXPECT_FALSE(TextFieldHandleKey(f, k.code, k.qualifier, k.typed));
    EXPECT_EQ(f.text, "ab" + kE);
    EXPECT_EQ(f.caret, 1);
    EXPECT_EQ(f.anchor, 3);
  }
}

TEST(TextField, BoundariesStepOverContinuationBytes) {
  const TextField f{true, "a" + kEuro + kSmile};  // bytes 0, 1..3, 4..7
  // The ends keep their default of 0, as the boundary functions read only the text and p.
  const std::vector<std::pair<Int32, Int32>> prev = {{0, 0}, {1, 0}, {2, 1}, {4, 1}, {8, 4}, {9, 8}};
  // Offset 2 lies inside "€" and goes back to its start at 1. Offset 9 is past the 8 bytes and
  // comes back to 8.
  for (auto [p, want] : prev) EXPECT_EQ(f.PrevCharBoundary(p), want) << p;
  // Offset 2 goes forward over the last byte of "€" to 4, and 8, the end, stays.
  const std::vector<std::pair<Int32, Int32>> next = {{0, 1}, {1, 4}, {2, 4}, {4, 8}, {8, 8}};
  for (auto [p, want] : next) EXPECT_EQ(f.NextCharBoundary(p), want) << p;
}

TEST(TextField, ALongNameIsWalkedAndEmptiedWithoutHarm) {
  std::string name;
  // Every third character is "€", 3,334 of them against 6,666 one-byte ones, so the name is 16,668
  // bytes long. Stepping by bytes would give that count instead of 10,000.
  for (int i = 0; i < 10000; ++i) name += (i % 3 == 0) ? kEuro : "n";  // 10,000 characters
  TextField f{true, name, 0, 0};
  ASSERT_TRUE(TextFieldHandleKey(f, kKeyEnd, 0, ""));
  EXPECT_EQ(f.caret, Int32(name.size()));
  // Left is also taken at the start of the text, so the loop has to stop on the caret and not on
  // the return value.
  int steps = 0;
  while (f.caret > 0 && TextFieldHandleKey(f, kKeyLeft, 0, "")) ++steps;
  EXPECT_EQ(steps, 10000);  // one step a character
  ASSERT_TRUE(TextFieldHandleKey(f, 'a', kQualifierCtrl, ""));
  ASSERT_TRUE(TextFieldHandleKey(f, 'Z', 0, "Z"));
  EXPECT_EQ(f.text, "Z");
  int deleted = 0;
  // The text is assigned directly, which leaves the ends where typing "Z" put them. Both are moved
  // to the new end so that Backspace starts from the last character with nothing selected.
  f.text = name;
  f.caret = f.anchor = Int32(name.size());
  while (!f.text.empty() && TextFieldHandleKey(f, kKeyBackspace, 0, "")) ++deleted;
  EXPECT_EQ(deleted, 10000);
  EXPECT_EQ(f.caret, 0);
}

// An owner that pastes the clipboard's bytes as typed text: a paste of bytes that are not
// UTF-8 keeps the text UTF-8, each bad byte showing as U+FFFD.
TEST(TextField, PastedBytesThatAreNotUtf8AreInsertedAsReplacementCharacters) {
  testing::ResetHost();
  // U+FFFD in UTF-8, three bytes long, so a replaced byte makes the text longer and moves the
  // caret by three.
  const std::string kBad = "\xEF\xBF\xBD";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ok " + kE, "ok " + kE},
      {"\xFF", kBad},
      {"a\x80z", "a" + kBad + "z"},
      {"\xC3", kBad},                      // a truncated two-byte character
      {"\xE2\x82", kBad + kBad},           // a truncated three-byte character
      {"\xED\xA0\x80", kBad + kBad + kBad},  // a surrogate
      {"\xC0\xAF", kBad + kBad},           // an overlong slash
  };
  for (const auto& [clip, want] : cases) {
    testing::SetClipboard(clip);
    String pasted;
    ASSERT_TRUE(GetStringFromClipboard(&pasted));
    // The caret sits between the brackets, so the checks also show that the bytes around the paste
    // survive.
    TextField f{true, "[]", 1, 1};
    // No qualifier is passed, because with Ctrl the same key would be refused and its text not
    // inserted.
    EXPECT_TRUE(TextFieldHandleKey(f, 'V', 0, pasted.GetUtf8()));
    EXPECT_EQ(f.text, "[" + want + "]");
    EXPECT_TRUE(String::IsUtf8(f.text));
    // For "a\x80z" the inserted text is 1 + 3 + 1 = 5 bytes, which puts the caret at 6.
    EXPECT_EQ(f.caret, Int32(1 + want.size()));
    // Every character is then stepped over whole: "[" and the pasted characters.
    int steps = 0;
    while (f.caret > 0 && TextFieldHandleKey(f, kKeyLeft, 0, "")) ++steps;
    // Starts at 1 for the "[" and adds one for each byte that is not a continuation byte. "a\x80z"
    // becomes three characters, so four steps are expected.
    int characters = 1;
    for (unsigned char b : want) characters += (b & 0xC0) != 0x80;
    EXPECT_EQ(steps, characters) << clip;
  }
  testing::ResetHost();
}

// Typed or pasted text with a control character anywhere is refused whole.
TEST(TextField, ControlCharactersAnywhereInTypedTextAreRefused) {
  // The last string is given its length, since otherwise it would end at the zero byte and hold
  // just "a". "\xC2\x85" is a C1 control written as two bytes.
  for (const std::string& typed : {std::string("Front\nRear\a"), std::string("ab\tc"), std::string("x\x7F"),
                                  std::string("x\xC2\x85y"), std::string("name\r"), std::string("a\0b", 3)}) {
    TextField f;
    f.active = true;
    f.text = "P";
    f.caret = f.anchor = 1;
    EXPECT_FALSE(TextFieldHandleKey(f, 0, 0, typed)) << typed;
    EXPECT_EQ(f.text, "P");
  }
  TextField f;
  f.active = true;
  // "é" and the no-break space are accepted: the latter shares the lead byte 0xC2 with the C1
  // controls, but its second byte is above 0x9F. The literal is split before "1" because that
  // digit would otherwise be read as part of the hex escape.
  EXPECT_TRUE(TextFieldHandleKey(f, 0, 0, "Caf\xC3\xA9 \xC2\xA0" "1"));
  EXPECT_EQ(f.text, "Caf\xC3\xA9 \xC2\xA0" "1");
}

}  // namespace
}  // namespace cinema
