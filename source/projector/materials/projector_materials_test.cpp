/*
 * Checks the tint suffix of material names over a table that covers the white threshold, rounding,
 * clamping at both ends and a NaN channel.
 */
#include "projector/materials/projector_materials.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace cinema;
using namespace talvo;

namespace {

TEST(MaterialNameWithTint, WhiteKeepsTheNameOtherTintsAppendTheirHexColour) {
  struct Case {
    Vector tint;
    const char* name;
  } cases[] = {
      {{1, 1, 1}, "Body"},
      {{0.9995, 1, 1}, "Body"},            // counts as white
      {{2, 1.5, 1}, "Body"},               // above white too
      {{0.5, 1, 1}, "Body #80FFFF"},
      {{0.998, 1, 1}, "Body #FEFFFF"},     // just below white
      {{0, 0.1, 0.2}, "Body #001A33"},
      {{-0.3, 1.7, 0.5}, "Body #00FF80"},  // clamped channels
      {{NAN, 1, 1}, "Body #00FFFF"},
  };
  // 0.998 x 255 = 254.49 rounds to 254, hexadecimal FE, while 0.9995 passes the 0.999 threshold
  // and adds no suffix.
  for (const Case& c : cases)
    EXPECT_EQ(MaterialNameWithTint(String("Body"), c.tint).GetUtf8(), c.name) << c.tint.x << " " << c.tint.y;
}

}  // namespace
