// Shortening a text to a width: the halving search over the character starts gives exactly the
// text that removing one character at a time from the end gives, for any UTF-8 text and width.
#include "ui/drawn_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "cinema/dialog.h"
#include "cinema_testing.h"

namespace cinema {
namespace {

class OneArea : public GeDialog {
 public:
  bool CreateLayout() override {
    AddUserArea(1, 0, 200, 20);
    return AttachUserArea(area, 1);
  }
  GeUserArea area;
};

// The shortening measured again after each character removed from the end.
std::string ElideByRemovingCharacters(GeUserArea* area, const std::string& text, Int32 maxWidth) {
  if (maxWidth >= MeasureTextWidth(area, text)) return text;
  std::string copy = text;
  while (!copy.empty() && MeasureTextWidth(area, copy + "...") > maxWidth) {
    std::size_t n = copy.size() - 1;
    while (n > 0 && (static_cast<unsigned char>(copy[n]) & 0xC0) == 0x80) --n;
    copy.erase(n);
  }
  return copy + "...";
}

TEST(DrawnTextTest, ElisionMatchesRemovingOneCharacterAtATime) {
  OneArea dialog;
  ASSERT_TRUE(dialog.Open(kDialogAsync, 1));
  GeUserArea* a = &dialog.area;
  // One-, two-, three- and four-byte characters, narrow, wide and spaces.
  const std::string pieces[] = {"i", "W", " ", "n", ".", "\xC3\xA9", "\xCE\xA9", "\xE2\x82\xAC",
                                "\xE6\x97\xA5", "\xF0\x9F\x8E\xA5", "m", "1"};
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int length = std::uniform_int_distribution<int>(0, 40)(random);
    for (int i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];
    const Int32 full = MeasureTextWidth(a, text);
    const Int32 width = std::uniform_int_distribution<Int32>(-5, full + 5)(random);
    ASSERT_EQ(ElideTextToWidth(a, text, width), ElideByRemovingCharacters(a, text, width))
        << "text " << text << " width " << width;
  }
}

}  // namespace
}  // namespace cinema
