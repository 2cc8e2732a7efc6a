/*
 * Runs a table of accepted and refused texts through ParseTypedDecimal and checks both the result
 * and the value left behind.
 */
#include "ui/typed_decimal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cinema {
namespace {

TEST(TypedDecimal, ReadsDigitsWithOnePointOrComma) {
  struct Case {
    std::string text;
    bool ok;
    double want;
  };
  const std::vector<Case> cases = {
      {"1,5", true, 1.5},  {"1.25", true, 1.25}, {".5", true, 0.5}, {"5.", true, 5},    {"-3", true, -3},
      {"007", true, 7},    {"", false, 0},       {"-", false, 0},   {".", false, 0},    {",", false, 0},
      {"-,", false, 0},    {"1.2.3", false, 0},  {"1e5", false, 0}, {"inf", false, 0},  {"nan", false, 0},
      {std::string(400, '9'), false, 0},  // too large for a double
  };
  for (const Case& c : cases) {
    // No case wants -42, so finding it afterwards shows that a refused text wrote nothing to the
    // caller's variable.
    double v = -42;
    EXPECT_EQ(ParseTypedDecimal(c.text, &v), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(v, c.ok ? c.want : -42) << c.text;
  }
}

}  // namespace
}  // namespace cinema
