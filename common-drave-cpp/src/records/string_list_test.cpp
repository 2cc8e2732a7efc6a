/*
 * Checks that list membership needs an equal whole string: case, a prefix, an empty text and a
 * trailing NUL make a difference.
 */
#include "records/string_list.h"

#include <gtest/gtest.h>

namespace common_drave {
namespace {

TEST(StringListContainsTest, ComparesWholeStringsByteForByte) {
  const std::vector<std::string> list{"Stage", "", "B\xC3\xBChne"};
  struct Case {
    std::string text;
    bool found;
  } cases[] = {{"Stage", true}, {"stage", false}, {"Stag", false}, {"", true},
               {"B\xC3\xBChne", true}, {std::string("Stage\0", 6), false}};
  // The empty text is found only because the list holds one.
  for (const Case& c : cases) EXPECT_EQ(StringListContains(list, c.text), c.found) << c.text;
  EXPECT_FALSE(StringListContains({}, ""));
}

}  // namespace
}  // namespace common_drave
