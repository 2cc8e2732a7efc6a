/*
 * Pins down the JSON readers and writers by exact value and exact error text. Refusals go through
 * ErrorOf, which turns an exception into its message so that it can be compared as a string. The
 * remaining tests cover plain reads, printed forms, a write and read round trip, and the limits of
 * the 32-bit and finite readers.
 */
#include "parity/parity_json.h"

#include <limits>
#include <random>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace common_drave {
namespace {

using nlohmann::json;

// A read that does not throw yields "(no error)", which differs from the expected texts and so
// fails the comparison with a readable message.
std::string ErrorOf(const std::function<void()>& read) {
  try {
    read();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(ParityJson, ReadersRaiseTheirTexts) {
  struct Case {
    const char* text;
    std::function<void(const json&)> read;
    std::string error;
  };
  // These wrappers drop the results, so readers with different return types fit the one signature
  // in Case.
  const auto point = [](const json& v) { DravePointFromJson(v); };
  const auto matrix = [](const json& v) { Matrix4x4FromJson(v); };
  const auto number = [](const json& v) { NumberFromJson(v); };
  const Case cases[] = {
      {"[1, 2]", point, "[x, y, z] expected, got [1,2]"},
      {"[1, 2, 3, 4]", point, "[x, y, z] expected, got [1,2,3,4]"},
      {R"([1, "2", 3])", point, "number expected, got \"2\""},
      {R"(["a", "b", null])", point, "number expected, got null"},  // the last element first
      {R"({"x": 1, "y": 2, "z": 3})", point, R"([x, y, z] expected, got {"x":1,"y":2,"z":3})"},
      {"[[1,0,0],[0,1,0],[0,0,1],[0,0,0]]", matrix, "4 rows of 4 expected, got [[1,0,0],[0,1,0],[0,0,1],[0,0,0]]"},
      {"[[1,0,0,0],[0,1,0,0],[0,0,1,0]]", matrix, "4 rows of 4 expected, got [[1,0,0,0],[0,1,0,0],[0,0,1,0]]"},
      {"[[1,0,0,0],[0,1,0,0],[0,0,1,0],[0,0,true,1]]", matrix, "number expected, got true"},
      {"true", number, "number expected, got true"},
      {"[1]", number, "number expected, got [1]"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf([&] { c.read(json::parse(c.text)); }), c.error) << c.text;
}

TEST(ParityJson, ReadsNumbersPointsAndTransforms) {
  // The largest 64-bit unsigned value has no exact double; both sides round to the same neighbour,
  // 18446744073709551616.
  EXPECT_EQ(NumberFromJson(json(18446744073709551615u)), 18446744073709551615.0);
  EXPECT_EQ(NumberFromJson(json(-4)), -4.0);
  const Vector3D p = DravePointFromJson(json::parse("[1, 2.5, -3]"));
  EXPECT_EQ(p.x, 1.0);
  EXPECT_EQ(p.y, 2.5);
  EXPECT_EQ(p.z, -3.0);
  // Sixteen different values make a swap of row and column visible: m(0, 3) is 4 while m(3, 0) is
  // 13.
  const Matrix4x4 m = Matrix4x4FromJson(json::parse("[[1,2,3,4],[5,6,7,8],[9,10,11,12],[13,14,15,16]]"));
  EXPECT_EQ(m(0, 3), 4.0);
  EXPECT_EQ(m(3, 0), 13.0);
  EXPECT_EQ(m(2, 1), 10.0);
}

TEST(ParityJson, WritesFloatingForms) {
  EXPECT_EQ(CompactJson(Matrix4x4ToJson(Matrix4x4::Identity())),
            "[[1.0,0.0,0.0,0.0],[0.0,1.0,0.0,0.0],[0.0,0.0,1.0,0.0],[0.0,0.0,0.0,1.0]]");
  // The 1 is held as a double and so prints as 1.0, and negative zero keeps its sign.
  EXPECT_EQ(CompactJson(DravePointToJson({1, 2.5, -0.0})), "[1.0,2.5,-0.0]");
  EXPECT_EQ(CompactJson(json(std::numeric_limits<double>::infinity())), "null");
}

TEST(ParityJson, WrittenFormsReadBackEqual) {
  // The fixed seed makes a failure repeatable.
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(-1e6, 1e6);
  for (int i = 0; i < 500; ++i) {
    Matrix4x4 m;
    for (double& e : m.m) e = u(rng);
    // Exact equality is a fair demand here: the library prints a double with enough digits to read
    // the same value back.
    const Matrix4x4 back = Matrix4x4FromJson(json::parse(CompactJson(Matrix4x4ToJson(m))));
    EXPECT_EQ(back.m, m.m);
    const Vector3D v{u(rng), u(rng), u(rng)};
    const Vector3D w = DravePointFromJson(json::parse(CompactJson(DravePointToJson(v))));
    EXPECT_TRUE(w.x == v.x && w.y == v.y && w.z == v.z);
  }
}

TEST(ParityJson, Int32ReadsAreRangeChecked) {
  // Fractions are cut toward zero, not rounded down, which is why -2.9 gives -2 and not -3.
  EXPECT_EQ(Int32FromJson(json(2.9), "k"), 2);
  EXPECT_EQ(Int32FromJson(json(-2.9), "k"), -2);
  EXPECT_EQ(Int32FromJson(json(true), "k"), 1);
  EXPECT_EQ(Int32FromJson(json(2147483647u), "k"), 2147483647);
  EXPECT_EQ(Int32FromJson(json(-2147483648.5), "k"), INT32_MIN);
  // The values reach each numeric branch of the reader: one past the upper limit as unsigned, one
  // below the lower limit as signed, a huge double, and an unsigned value too large for int64_t.
  for (const json& v : {json(2147483648u), json(-2147483649LL), json(1e300), json(18446744073709551615u)})
    EXPECT_EQ(ErrorOf([&] { Int32FromJson(v, "cover_count"); }), "\"cover_count\" is outside the 32-bit integer range")
        << v.dump();
  EXPECT_EQ(ErrorOf([] { Int32FromJson(json("3"), "k"); }), "[json.exception.type_error.302] type must be number, but is string");
}

TEST(ParityJson, FiniteReadsRefuseInfinitiesAndNonNumbers) {
  EXPECT_EQ(FiniteFromJson(json(2.5), "k"), 2.5);
  EXPECT_EQ(FiniteFromJson(json(-3), "k"), -3.0);
  EXPECT_EQ(FiniteMember(json{{"sw_m", 4u}}, "sw_m"), 4.0);
  // Built directly as JSON values, because JSON text has no notation for infinity or NaN.
  for (double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()})
    EXPECT_EQ(ErrorOf([&] { FiniteFromJson(json(v), "sw_m"); }), "\"sw_m\" is not a finite number") << v;
  EXPECT_EQ(ErrorOf([] { FiniteFromJson(json(true), "k"); }), "[json.exception.type_error.302] type must be number, but is boolean");
  EXPECT_EQ(ErrorOf([] { FiniteFromJson(json("3"), "k"); }), "[json.exception.type_error.302] type must be number, but is string");
  // A missing key fails in the checked lookup, before the finite test is reached.
  EXPECT_EQ(ErrorOf([] { FiniteMember(json::object(), "lux"); }), "[json.exception.out_of_range.403] key 'lux' not found");
}

}  // namespace
}  // namespace common_drave
