/*
 * Checks the reader, the writer and the field conversions of custom projector presets against
 * tables of small documents and against random records. Text goes through
 * ParseCustomProjectorPreset, which yields either a message or a record in which absent members
 * keep their defaults, and CustomProjectorPresetToJson turns a record back into text. A second
 * path copies a preset into CustomProjectorFields and back, with shifts held doubled and bad
 * values repaired instead of refused. RandomValidPreset feeds the round trips on both paths, so it
 * has to stay within values that neither path alters; the field test redraws the shifts for that
 * reason.
 */
#include "geometry/custom_projector_preset.h"

#include <clocale>
#include <cmath>
#include <functional>
#include <ostream>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "geometry/preset_test_util.h"

namespace common_drave {

// Readable failure output: the record as its preset text.
void PrintTo(const CustomProjectorPreset& preset, std::ostream* os) {
  *os << CustomProjectorPresetToJson(preset);
}

namespace {

using preset_testing::AcceptedCase;
using preset_testing::RefusedCase;

// A custom projector document with the given members after "format".
std::string Doc(const std::string& members = "") {
  // The members are raw JSON text, not values, so a case can pass on spellings a JSON writer would
  // not produce, such as a bare nan, a repeated key or 1e999.
  return preset_testing::PresetDoc("talvo.customprojector", members);
}

// Nested arrays `depth` levels deep.
std::string Nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Each case expects one exact message. Documents with two faults pin the order of the checks:
// version comes before units, a section of the wrong type is reported before a bad value inside
// another section, and the values then follow the order matrix, lumens, shift and throwRatio
// before frame. Moving a check in the reader changes which message a user sees and fails here.
TEST(CustomProjectorPresetReader, RefusesWithTheFirstFailureMessage) {
  // One message covers both broken JSON and valid JSON with another root, such as an array. The
  // case with 100000 unclosed brackets also needs the parser to return a refusal at that depth
  // instead of running out of call stack.
  const std::string not_object = "not a JSON object";
  // The sibling format gets its own message, so this test has to come before the general "format"
  // check, which would otherwise answer for that document too.
  const std::string procedural =
      "this is a procedural 3D preset for the database (a body or a lens alone), not a custom "
      "projector preset";
  const std::string format = "\"format\" must be \"talvo.customprojector\"";
  // Only an integer literal counts, so 1.0, "1" and true are all refused with this text. Integers
  // above 1 get the "newer" message, which prints the number in full: 4294967297 is 2^32 + 1 and
  // would pass as version 1 if it were cut to 32 bits before the comparison.
  const std::string version = "\"version\" must be an integer";
  const std::string units = "\"units\" must be \"m\" (lengths are metres)";
  // The type is matched as text with its case, so "Straight" fails, and a number fails even though
  // the record stores the type as an integer.
  const std::string lens_type = "lens.type must be \"straight\", \"bent90\" or \"bent180\"";
  // This single message answers for a wrong type as well as for a negative value, whereas the
  // lengths have separate messages for the two.
  const std::string lumens = "\"lumens\" must be a number >= 0";
  // The ratio is compared after defaults are filled in. A document with only min 2 is refused
  // because max keeps its default of 1.5.
  const std::string order = "throwRatio.max must be >= throwRatio.min";
  // Numbers do not stand in for the flag: 1 is refused, not read as true.
  const std::string frame_flag = "frame.enabled must be true or false";
  // The matrix rows test the range on the full number, before it is narrowed to the record's 32
  // bits. 4294968216 is 2^32 + 920, and narrowing first would turn it into an acceptable width of
  // 920. A literal with a fraction, 1920.0, fails earlier as not being a whole number of pixels.
  const std::vector<RefusedCase> cases = {
      {"empty text", "", not_object},
      {"array", "[]", not_object},
      {"trailing characters", Doc() + " x", not_object},
      {"comment", "/* c */ " + Doc(), not_object},
      {"bare inf", Doc(R"("lumens": inf)"), not_object},
      {"bare nan", Doc(R"("lumens": nan)"), not_object},
      {"overflowing number", Doc(R"("lumens": 1e999)"), not_object},
      {"invalid UTF-8", Doc("\"name\": \"\xff\""), not_object},
      {"unclosed deep nesting", "{\"x\": " + std::string(100000, '['), not_object},
      {"procedural preset", R"({"format": "talvo.procedural3d", "kind": "lens"})", procedural},
      {"no format", "{}", format},
      {"format not a string", R"({"format": 1})", format},
      {"other format", R"({"format": "talvo.customProjector"})", format},
      {"version with a fraction", Doc(R"("version": 1.0)"), version},
      {"version as text", Doc(R"("version": "1")"), version},
      {"version 2", Doc(R"("version": 2)"), "preset version 2 is newer than this build understands (1)"},
      {"version beyond 32 bits", Doc(R"("version": 4294967297)"),
       "preset version 4294967297 is newer than this build understands (1)"},
      {"largest unsigned version", Doc(R"("version": 18446744073709551615)"),
       "preset version 18446744073709551615 is newer than this build understands (1)"},
      {"bad version hides bad units", Doc(R"("units": "cm", "version": true)"), version},
      {"units cm", Doc(R"("units": "cm")"), units},
      {"units not a string", Doc(R"("units": 1)"), units},
      {"lens an array", Doc(R"("lens": [])"), "\"lens\" must be an object"},
      {"sections before keys", Doc(R"("body": {"width": 0}, "shift": 3)"), "\"shift\" must be an object"},
      {"frame checked first", Doc(R"("body": 1, "frame": "yes")"), "\"frame\" must be an object"},
      {"opticalCentre before body", Doc(R"("body": 1, "opticalCentre": true)"),
       "\"opticalCentre\" must be an object"},
      {"throwRatio last", Doc(R"("throwRatio": [])"), "\"throwRatio\" must be an object"},
      {"body width 0", Doc(R"("body": {"width": 0})"), "body.width must be > 0.000000"},
      {"body depth negative", Doc(R"("body": {"depth": -1})"), "body.depth must be > 0.000000"},
      {"body height as text", Doc(R"("body": {"height": "0.4"})"), "body.height must be a finite number"},
      {"body width deeply nested", Doc(R"("body": {"width": )" + Nested(100000) + "}"),
       "body.width must be a finite number"},
      {"mount offset as text", Doc(R"("lensMount": {"offsetX": "a"})"),
       "lensMount.offsetX must be a finite number"},
      {"lens type unknown", Doc(R"("lens": {"type": "zoom"})"), lens_type},
      {"lens type a number", Doc(R"("lens": {"type": 1})"), lens_type},
      {"lens type wrong case", Doc(R"("lens": {"type": "Straight"})"), lens_type},
      {"lens diameter as text", Doc(R"("lens": {"diameter": "0.1"})"),
       "lens.diameter must be a finite number"},
      {"lens diameter 0", Doc(R"("lens": {"diameter": 0})"), "lens.diameter must be > 0.000000"},
      {"lens l2 negative", Doc(R"("lens": {"l2": -0.1})"), "lens.l2 must be >= 0.000000"},
      {"lens rotation a boolean", Doc(R"("lens": {"rotationDeg": true})"),
       "lens.rotationDeg must be a finite number"},
      {"matrix width 1920.0", Doc(R"("matrix": {"width": 1920.0})"),
       "matrix.width must be a whole number of pixels"},
      {"matrix height as text", Doc(R"("matrix": {"height": "1080"})"),
       "matrix.height must be a whole number of pixels"},
      {"matrix width 0", Doc(R"("matrix": {"width": 0})"), "matrix.width must be between 1 and 1000000"},
      {"matrix width -5", Doc(R"("matrix": {"width": -5})"), "matrix.width must be between 1 and 1000000"},
      {"matrix width 1000001", Doc(R"("matrix": {"width": 1000001})"),
       "matrix.width must be between 1 and 1000000"},
      {"matrix width 2^32 + 920", Doc(R"("matrix": {"width": 4294968216})"),
       "matrix.width must be between 1 and 1000000"},
      {"matrix height beyond 64 bits", Doc(R"("matrix": {"height": 18446744073709551615})"),
       "matrix.height must be between 1 and 1000000"},
      {"matrix height most negative", Doc(R"("matrix": {"height": -9223372036854775808})"),
       "matrix.height must be between 1 and 1000000"},
      {"lumens as text", Doc(R"("lumens": "5000")"), lumens},
      {"lumens -1", Doc(R"("lumens": -1)"), lumens},
      {"lumens an object", Doc(R"("lumens": {})"), lumens},
      {"matrix before lumens", Doc(R"("lumens": -1, "matrix": {"width": 0})"),
       "matrix.width must be between 1 and 1000000"},
      {"lumens before shift", Doc(R"("shift": {"up": -1}, "lumens": -1)"), lumens},
      {"shift left negative", Doc(R"("shift": {"left": -0.5})"), "shift.left must be >= 0.000000"},
      {"optical centre as text", Doc(R"("opticalCentre": {"x": "0"})"),
       "opticalCentre.x must be a finite number"},
      {"throw ratio min 0", Doc(R"("throwRatio": {"min": 0})"), "throwRatio.min must be > 0.000000"},
      {"throw ratio reversed", Doc(R"("throwRatio": {"min": 2, "max": 1.5})"), order},
      {"throw ratio min above default max", Doc(R"("throwRatio": {"min": 2})"), order},
      {"frame enabled 1", Doc(R"("frame": {"enabled": 1})"), frame_flag},
      {"frame tube 0", Doc(R"("frame": {"tubeDiameter": 0})"), "frame.tubeDiameter must be > 0.000000"},
      {"throw ratio before frame", Doc(R"("frame": {"enabled": 1}, "throwRatio": {"min": 0})"),
       "throwRatio.min must be > 0.000000"},
  };
  preset_testing::ExpectRefused(cases, ParseCustomProjectorPreset);
}

// Each case pairs a document with the change it makes to the default preset. A field the reader
// alters without being asked therefore shows up as a difference, not just a wrong value in the
// field under test.
TEST(CustomProjectorPresetReader, AcceptsDocumentsAndKeepsDefaults) {
  // For documents that must leave the default record as it is.
  const auto same = [](CustomProjectorPreset&) {};
  // A null member counts as absent, which matters most for the frame: null leaves it disabled,
  // while an empty object enables it. Versions of 1 or below are accepted, down to the smallest
  // 64-bit integer. Rotations are folded into 0 up to but not including 360, so -90 becomes 270
  // and 400 becomes 40. The tiny negative angle is the edge of that rule: -1e-300 + 360 rounds to
  // exactly 360, which still has to end up as 0.
  const std::vector<AcceptedCase<CustomProjectorPreset>> cases = {
      {"only format", Doc(), same},
      {"blanks around", "  \n" + Doc() + "\n\t", same},
      {"version 1", Doc(R"("version": 1)"), same},
      {"version 0", Doc(R"("version": 0)"), same},
      {"version -3", Doc(R"("version": -3)"), same},
      {"version far below", Doc(R"("version": -9223372036854775808)"), same},
      {"nulls everywhere", Doc(R"("version": null, "units": null, "name": null, "lens": null,
                                  "body": {"width": null}, "lumens": null, "frame": null)"),
       same},
      {"units m", Doc(R"("units": "m")"), same},
      {"name not a string", Doc(R"("name": 5)"), same},
      {"UTF-8 name", Doc(R"("name": "Salle été \u20ac")"),
       [](auto& p) { p.name = "Salle été \xe2\x82\xac"; }},
      {"unknown keys and deep nesting ignored",
       Doc(R"("extra": )" + Nested(100000) + R"(, "body": {"colour": "red"})"), same},
      {"integers for lengths", Doc(R"("body": {"width": 2, "height": 1, "depth": 3})"),
       [](auto& p) {
         // Lengths may be written without a fraction, unlike pixel counts, which may not be
         // written with one.
         p.body_width = 2;
         p.body_height = 1;
         p.body_depth = 3;
       }},
      {"last of a repeated key", Doc(R"("body": {"width": 1, "width": 2.5})"),
       [](auto& p) { p.body_width = 2.5; }},
      {"lens l2 0", Doc(R"("lens": {"l2": 0})"), [](auto& p) { p.lens_l2 = 0; }},
      {"lens types", Doc(R"("lens": {"type": "bent180"})"), [](auto& p) { p.lens_type = 2; }},
      {"rotation -90", Doc(R"("lens": {"rotationDeg": -90})"), [](auto& p) { p.lens_rotation_deg = 270; }},
      {"rotation 720", Doc(R"("lens": {"rotationDeg": 720})"), [](auto& p) { p.lens_rotation_deg = 0; }},
      {"rotation 400", Doc(R"("lens": {"rotationDeg": 400})"), [](auto& p) { p.lens_rotation_deg = 40; }},
      {"rotation tiny negative", Doc(R"("lens": {"rotationDeg": -1e-300})"),
       [](auto& p) { p.lens_rotation_deg = 0; }},
      {"matrix 1000000 by 1", Doc(R"("matrix": {"width": 1000000, "height": 1})"),
       [](auto& p) {
         // These are both ends of the accepted pixel range, 1 to 1000000; the refusal table holds
         // 0 and 1000001 just outside it.
         p.matrix_width = 1000000;
         p.matrix_height = 1;
       }},
      {"lumens 0", Doc(R"("lumens": 0)"), [](auto& p) { p.lumens = 0; }},
      {"negative mount and centre", Doc(R"("lensMount": {"offsetY": -0.05}, "opticalCentre": {"x": -1e300})"),
       [](auto& p) {
         // Offsets and the optical centre are positions, not sizes, so any finite number passes,
         // negative or huge.
         p.lens_mount_offset_y = -0.05;
         p.optical_centre_x = -1e300;
       }},
      {"equal throw ratios", Doc(R"("throwRatio": {"min": 1.2, "max": 1.2})"),
       [](auto& p) { p.throw_ratio_min = p.throw_ratio_max = 1.2; }},
      {"shift 0", Doc(R"("shift": {"down": 0})"), [](auto& p) { p.shift_down = 0; }},
      {"empty frame enables it", Doc(R"("frame": {})"), [](auto& p) { p.frame_enabled = true; }},
      {"frame enabled false", Doc(R"("frame": {"enabled": false, "width": 2})"),
       [](auto& p) { p.frame_width = 2; }},
      {"frame enabled null", Doc(R"("frame": {"enabled": null})"), [](auto& p) { p.frame_enabled = true; }},
  };
  // The defaults are handed over as the starting point to which each case's change applies.
  preset_testing::ExpectAccepted(cases, MakeCustomProjectorPreset(), ParseCustomProjectorPreset);
}

// Within each section the numbers differ from one another, so two members swapped in the reader
// cannot cancel out and go unnoticed.
TEST(CustomProjectorPresetReader, ReadsEveryField) {
  const std::string text = Doc(R"(
    "version": 1, "units": "m", "name": "Hall A",
    "body": {"width": 0.5, "height": 0.25, "depth": 0.75},
    "lensMount": {"offsetX": 0.1, "offsetY": -0.02},
    "lens": {"type": "bent90", "diameter": 0.12, "l1": 0.3, "l2": 0.4, "l3": 0.5, "rotationDeg": 45},
    "matrix": {"width": 3840, "height": 2160},
    "lumens": 12000.5,
    "shift": {"up": 0.5, "down": 0.1, "left": 0.2, "right": 0.3},
    "opticalCentre": {"x": 0.01, "y": 0.02},
    "throwRatio": {"min": 1.1, "max": 2.2},
    "frame": {"width": 0.6, "height": 0.3, "depth": 0.9, "tubeDiameter": 0.04})");
  // A new field in the preset text needs a value in the document above and a line here, or this
  // test no longer covers the whole record.
  CustomProjectorPreset expected;
  expected.name = "Hall A";
  expected.body_width = 0.5;
  expected.body_height = 0.25;
  expected.body_depth = 0.75;
  expected.lens_mount_offset_x = 0.1;
  expected.lens_mount_offset_y = -0.02;
  // The record numbers the lens types 0 for straight, 1 for bent90 and 2 for bent180.
  expected.lens_type = 1;
  expected.lens_diameter = 0.12;
  expected.lens_l1 = 0.3;
  expected.lens_l2 = 0.4;
  expected.lens_l3 = 0.5;
  expected.lens_rotation_deg = 45;
  expected.matrix_width = 3840;
  expected.matrix_height = 2160;
  expected.lumens = 12000.5;
  expected.shift_up = 0.5;
  expected.shift_down = 0.1;
  expected.shift_left = 0.2;
  expected.shift_right = 0.3;
  expected.optical_centre_x = 0.01;
  expected.optical_centre_y = 0.02;
  expected.throw_ratio_min = 1.1;
  expected.throw_ratio_max = 2.2;
  // The document's frame has no "enabled" member; the presence of the object alone switches the
  // frame on.
  expected.frame_enabled = true;
  expected.frame_width = 0.6;
  expected.frame_height = 0.3;
  expected.frame_depth = 0.9;
  expected.frame_tube_diameter = 0.04;
  const Result<CustomProjectorPreset> out = ParseCustomProjectorPreset(text);
  // The assertion ends the test on a refusal, so value() is reached only when there is a preset to
  // compare.
  ASSERT_TRUE(out);
  EXPECT_EQ(out.value(), expected);
}

// Recognition needs a well-formed JSON object with the right "format" and looks no further. The
// second document would be refused by the reader for its version and its body, yet it is still
// recognised, whereas a stray comma after the object makes the text unreadable and the answer
// false.
TEST(CustomProjectorPresetReader, RecognisesPresetsByFormatOnly) {
  EXPECT_TRUE(IsCustomProjectorPreset(Doc()));
  EXPECT_TRUE(IsCustomProjectorPreset(Doc(R"("version": 9, "body": 3)")));
  EXPECT_FALSE(IsCustomProjectorPreset(R"({"format": "talvo.procedural3d"})"));
  EXPECT_FALSE(IsCustomProjectorPreset(R"(["talvo.customprojector"])"));
  EXPECT_FALSE(IsCustomProjectorPreset(Doc() + ","));
  EXPECT_FALSE(IsCustomProjectorPreset(""));
}

// Under a German locale the C library writes and expects a decimal comma. Number handling built on
// it would misread 0.5 and write 0,8, which is no longer the same JSON.
TEST(CustomProjectorPresetReader, NumbersIgnoreTheLocale) {
  // A null locale argument only asks for the current setting and changes nothing.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // The name is copied because a later setlocale call may overwrite the buffer behind the returned
  // pointer.
  const std::string saved = previous != nullptr ? previous : "C";
  // When the locale is not installed the call fails and leaves the current one in force, so
  // skipping here needs no restore.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no German locale";
  // All work that depends on the locale is finished before the first assertion. ASSERT_TRUE
  // returns from the test on failure, and an earlier one would leave the German locale active for
  // the tests that follow.
  const Result<CustomProjectorPreset> read = ParseCustomProjectorPreset(Doc(R"("body": {"width": 0.5})"));
  const Result<CustomProjectorPreset> refused = ParseCustomProjectorPreset(Doc(R"("body": {"width": -0.5})"));
  const std::string text = CustomProjectorPresetToJson(MakeCustomProjectorPreset());
  std::setlocale(LC_ALL, saved.c_str());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->body_width, 0.5);
  EXPECT_FALSE(refused);
  // The limit inside the message is a formatted number too, so it must keep its decimal point.
  EXPECT_EQ(refused.message(), "body.width must be > 0.000000");
  EXPECT_NE(text.find("\"width\": 0.8"), std::string::npos) << text;
}

// Comparing the whole text fixes key order, indentation and number style at once, so any change to
// the written layout fails here.
TEST(CustomProjectorPresetWriter, WritesTheDefaultPresetWithSortedKeys) {
  // Doubles keep a fraction (5000.0) while pixel counts and the version do not, and the reader
  // depends on it, since it refuses 1920.0 as a width and 1.0 as a version. The disabled frame is
  // written with "enabled": false because a frame object without that member reads back as
  // enabled. Its default size is 1.2 times the body: 0.8 gives 0.96, 0.4 gives 0.48 and 1.1 gives
  // 1.32.
  const std::string expected = R"({
  "body": {
    "depth": 1.1,
    "height": 0.4,
    "width": 0.8
  },
  "format": "talvo.customprojector",
  "frame": {
    "depth": 1.32,
    "enabled": false,
    "height": 0.48,
    "tubeDiameter": 0.03,
    "width": 0.96
  },
  "lens": {
    "diameter": 0.16,
    "l1": 0.15,
    "l2": 0.2,
    "l3": 0.15,
    "rotationDeg": 0.0,
    "type": "straight"
  },
  "lensMount": {
    "offsetX": 0.0,
    "offsetY": 0.0
  },
  "lumens": 5000.0,
  "matrix": {
    "height": 1080,
    "width": 1920
  },
  "name": "Custom Projector",
  "opticalCentre": {
    "x": 0.0,
    "y": 0.0
  },
  "shift": {
    "down": 0.25,
    "left": 0.25,
    "right": 0.25,
    "up": 0.25
  },
  "throwRatio": {
    "max": 1.5,
    "min": 0.8
  },
  "units": "m",
  "version": 1
})";
  EXPECT_EQ(CustomProjectorPresetToJson(MakeCustomProjectorPreset()), expected);
}

TEST(CustomProjectorPresetWriter, KeepsUtf8AndNeverFailsOnABadName) {
  CustomProjectorPreset preset;
  preset.name = "Projecteur \xc3\xa9t\xc3\xa9";
  EXPECT_NE(CustomProjectorPresetToJson(preset).find("\"name\": \"Projecteur \xc3\xa9t\xc3\xa9\""),
            std::string::npos);

  // The bytes ff and fe occur nowhere in valid UTF-8. The reader refuses text containing them, so
  // a writer that copied them through would produce a preset that cannot be loaded again.
  preset.name = "bad \xff\xfe name";
  std::string text;
  ASSERT_NO_THROW(text = CustomProjectorPresetToJson(preset));
  const Result<CustomProjectorPreset> back = ParseCustomProjectorPreset(text);
  ASSERT_TRUE(back);
  // Each bad byte becomes one replacement character, U+FFFD, encoded as ef bf bd. Two bad bytes
  // therefore give two of them, and the rest of the name is kept.
  EXPECT_EQ(back->name, "bad \xef\xbf\xbd\xef\xbf\xbd name");
}

// Draws a preset that the reader accepts and returns unchanged. The order of the draws is part of
// the result: adding or moving one changes the presets that the fixed seeds below lead to.
CustomProjectorPreset RandomValidPreset(std::mt19937_64& rng) {
  using namespace preset_testing;
  CustomProjectorPreset p;
  FillRandomBodyAndLens(p, rng);
  // The remainder lies in 0 to 999999, so adding 1 covers exactly the accepted range of 1 to
  // 1000000.
  p.matrix_width = static_cast<int32_t>(1 + rng() % 1000000);
  p.matrix_height = static_cast<int32_t>(1 + rng() % 1000000);
  p.lumens = RandomNonNegative(rng);
  p.shift_up = RandomNonNegative(rng);
  p.shift_down = RandomNonNegative(rng);
  p.shift_left = RandomNonNegative(rng);
  p.shift_right = RandomNonNegative(rng);
  p.throw_ratio_min = RandomPositive(rng);
  // About one preset in four has equal ratios, the boundary the reader still accepts. Otherwise a
  // positive amount is added to min, which keeps max from falling below it.
  p.throw_ratio_max = rng() % 4 == 0 ? p.throw_ratio_min : p.throw_ratio_min + RandomPositive(rng);
  // Two large finite numbers can add up to infinity, which JSON has no number for; falling back to
  // min keeps the pair valid.
  if (!std::isfinite(p.throw_ratio_max)) p.throw_ratio_max = p.throw_ratio_min;
  p.optical_centre_x = RandomFinite(rng);
  p.optical_centre_y = RandomFinite(rng);
  p.frame_enabled = rng() % 2 == 0;
  p.frame_width = RandomPositive(rng);
  p.frame_height = RandomPositive(rng);
  p.frame_depth = RandomPositive(rng);
  p.frame_tube_diameter = RandomPositive(rng);
  return p;
}

// Requires exact equality after writing and reading, so the writer has to print enough digits for
// each double to be recovered bit for bit.
TEST(CustomProjectorPresetWriter, WrittenPresetsReadBackEqual) {
  // The fixed seed makes a failure repeatable, and the failing text is printed with it.
  std::mt19937_64 rng(20240611);
  for (int i = 0; i < 3000; ++i) {
    const CustomProjectorPreset preset = RandomValidPreset(rng);
    const std::string text = CustomProjectorPresetToJson(preset);
    const Result<CustomProjectorPreset> back = ParseCustomProjectorPreset(text);
    ASSERT_TRUE(back) << back.message() << "\n" << text;
    ASSERT_EQ(back.value(), preset) << text;
    EXPECT_TRUE(IsCustomProjectorPreset(text));
    // The key order is checked on every hundredth preset, 30 out of 3000, as it depends on the
    // layout much more than on the values.
    if (i % 100 == 0) preset_testing::ExpectKeysSortedAtEveryLevel(text);
  }
}

// The fields hold twice the preset's shift, so 0.1 becomes 0.2 and the default 0.25 becomes 0.5.
TEST(CustomProjectorFields, DefaultsAndCopyFromPreset) {
  // Fresh fields are not the same as a converted default preset: their upward shift is 1.0 instead
  // of 0.5 and their frame width 0.36 instead of 0.96. Code that needs the preset's defaults has
  // to go through PresetToCustomFields.
  const CustomProjectorFields init = InitCustomProjectorFields();
  EXPECT_EQ(init.shift_up, 1.0);
  EXPECT_EQ(init.shift_down, 1.0);
  EXPECT_EQ(init.shift_left, 0.5);
  EXPECT_EQ(init.shift_right, 0.5);
  EXPECT_EQ(init.frame_width, 0.36);
  EXPECT_EQ(init.frame_height, 0.24);
  EXPECT_EQ(init.frame_depth, 0.06);
  EXPECT_EQ(init.lens_segments, 24);

  CustomProjectorPreset preset;
  preset.shift_up = 0.1;
  preset.shift_right = 0.4;
  preset.lens_type = 2;
  preset.frame_enabled = true;
  const CustomProjectorFields fields = PresetToCustomFields(preset);
  EXPECT_EQ(fields.shift_up, 0.2);
  EXPECT_EQ(fields.shift_down, 0.5);
  EXPECT_EQ(fields.shift_right, 0.8);
  EXPECT_EQ(fields.lens_type, 2);
  EXPECT_TRUE(fields.frame_enabled);
  EXPECT_EQ(fields.frame_width, 0.96);
  // The preset text has no members for these last three, so the conversion itself has to supply
  // their values.
  EXPECT_EQ(fields.lens_segments, 24);
  EXPECT_EQ(fields.lens_second_segments, 1);
  EXPECT_EQ(fields.lens_flag, 1);
}

// One damaged input and its outcome: `set` spoils fields converted from the default preset, and
// `expect` states how the repaired preset differs from that default.
struct RepairCase {
  const char* what;
  std::function<void(CustomProjectorFields&)> set;
  std::function<void(CustomProjectorPreset&)> expect;  // applied to the default preset
};

// Converting back never refuses. A shift up to 10 counts as a doubled fraction and is halved, so
// 0.6 gives 0.3 and 10 gives 5, while 50 counts as a percentage: 50 / 100 / 2 = 0.25. Negative or
// NaN shifts become 0, and matrix sides of 0 become 1.
TEST(CustomProjectorFields, CopyToPresetRepairsValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Some repairs depend on others. The ratio min is settled first, 0 becoming the default 0.8, and
  // max is then raised to it from 0.5. A bad lens diameter returns to its default of 0.16, but bad
  // section lengths become 0. Rotation is the exception: -30 stays -30 here, whereas the reader
  // would fold it to 330.
  const std::vector<RepairCase> cases = {
      {"shift as a percentage", [](auto& f) { f.shift_up = 50; }, [](auto& p) { p.shift_up = 0.25; }},
      {"shift 0.6", [](auto& f) { f.shift_down = 0.6; }, [](auto& p) { p.shift_down = 0.3; }},
      {"shift 10 is a fraction", [](auto& f) { f.shift_left = 10; }, [](auto& p) { p.shift_left = 5; }},
      {"shift negative", [](auto& f) { f.shift_right = -1; }, [](auto& p) { p.shift_right = 0; }},
      {"shift not a number", [=](auto& f) { f.shift_up = nan; }, [](auto& p) { p.shift_up = 0; }},
      {"matrix 0 by 0", [](auto& f) { f.matrix_width = f.matrix_height = 0; },
       [](auto& p) { p.matrix_width = p.matrix_height = 1; }},
      {"frame width from the body",
       [](auto& f) {
         // A frame size that is not above 0 is derived from the body, 1.2 * 2 = 2.4, and not from
         // the frame's own default of 0.96.
         f.frame_width = 0;
         f.body_width = 2;
       },
       [](auto& p) {
         p.frame_width = 2.4;
         p.body_width = 2;
       }},
      {"frame sizes from the repaired body",
       [=](auto& f) {
         // The body has to be repaired before the frame: its NaN height first becomes 0.4, and
         // only then can the frame height be taken from it. In the other order NaN would reach the
         // frame.
         f.body_height = nan;
         f.frame_height = -1;
         f.frame_depth = nan;
       },
       [](auto& p) {
         // Written as products so that the expected values are rounded in the same way as computed
         // ones.
         p.frame_height = 1.2 * 0.4;
         p.frame_depth = 1.2 * 1.1;
       }},
      {"body sizes not above 0", [=](auto& f) { f.body_width = 0; f.body_depth = -2; f.body_height = nan; },
       [](auto&) {}},
      {"lens type 5", [](auto& f) { f.lens_type = 5; }, [](auto& p) { p.lens_type = 0; }},
      {"lens type bent90", [](auto& f) { f.lens_type = 1; }, [](auto& p) { p.lens_type = 1; }},
      {"lens sizes", [=](auto& f) { f.lens_diameter = -1; f.lens_l1 = nan; f.lens_l2 = 0; f.lens_l3 = -3; },
       [](auto& p) { p.lens_diameter = 0.16; p.lens_l1 = p.lens_l2 = p.lens_l3 = 0; }},
      {"rotation copied as is", [](auto& f) { f.lens_rotation_deg = -30; },
       [](auto& p) { p.lens_rotation_deg = -30; }},
      {"lumens negative", [](auto& f) { f.lumens = -5; }, [](auto& p) { p.lumens = 0; }},
      {"throw ratio min 0", [](auto& f) { f.throw_ratio_min = 0; f.throw_ratio_max = 0.5; },
       [](auto& p) { p.throw_ratio_min = p.throw_ratio_max = 0.8; }},
      {"throw ratio max not a number", [=](auto& f) { f.throw_ratio_min = 2; f.throw_ratio_max = nan; },
       [](auto& p) { p.throw_ratio_min = p.throw_ratio_max = 2; }},
      {"optical centre not finite", [=](auto& f) { f.optical_centre_x = inf; f.optical_centre_y = nan; },
       [](auto&) {}},
      {"tube 0", [](auto& f) { f.frame_tube_diameter = 0; }, [](auto& p) { p.frame_tube_diameter = 0.03; }},
      {"frame flag", [](auto& f) { f.frame_enabled = true; }, [](auto& p) { p.frame_enabled = true; }},
  };
  // The starting fields come from the default preset, not from InitCustomProjectorFields, so
  // fields a case leaves alone convert back to the defaults it is compared with.
  const CustomProjectorFields base = PresetToCustomFields(MakeCustomProjectorPreset());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy per case keeps one case's damage out of the next.
    CustomProjectorFields fields = base;
    c.set(fields);
    CustomProjectorPreset expected = MakeCustomProjectorPreset();
    expected.name = "Rig 7";
    c.expect(expected);
    // The name is passed separately and has to arrive unchanged in the preset.
    EXPECT_EQ(CustomFieldsToPreset(fields, "Rig 7"), expected);
  }
}

// Starts from valid presets, so no repair should act, and any difference comes from the copying
// itself.
TEST(CustomProjectorFields, CopiesUndoEachOther) {
  std::mt19937_64 rng(77);
  for (int i = 0; i < 2000; ++i) {
    // The shifts are redrawn because a large one would not survive: 25 doubles to 50, is then
    // taken for a percentage and comes back as 0.25.
    CustomProjectorPreset preset = RandomValidPreset(rng);
    // Doubled shifts up to 10 stay fractions in the fields.
    for (double* shift : {&preset.shift_up, &preset.shift_down, &preset.shift_left, &preset.shift_right}) {
      *shift = std::uniform_real_distribution<double>(0.0, 5.0)(rng);
    }
    // Doubling and halving these shifts loses no bits in binary floating point, so equality can be
    // demanded without a tolerance.
    ASSERT_EQ(CustomFieldsToPreset(PresetToCustomFields(preset), preset.name), preset);
  }
}

// Characters that Windows forbids in file names, and control characters below 0x20, each become
// one underscore. Spaces are trimmed from both ends but dots only from the end, so ".hidden"
// survives. A name made of dots and spaces yields an empty stem, which the caller has to handle.
// The case with a NUL byte passes its length of 5, as the string would otherwise end at that byte.
TEST(CustomProjectorPresetHelpers, SafeFileStem) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a/b:c", "a_b_c"},
      {"<>:\"/\\|?*", "_________"},
      {"name. . ", "name"},
      {"  x", "x"},
      {" lead.", "lead"},
      {". . .", ""},
      {"...", ""},
      {"", ""},
      {".hidden", ".hidden"},
      {"tab\there", "tab_here"},
      {std::string("nul\0x", 5), "nul_x"},
      {"\x1f\x7f", "_\x7f"},
      {"Salle \xc3\xa9t\xc3\xa9", "Salle \xc3\xa9t\xc3\xa9"},
  };
  for (const auto& [name, stem] : cases) EXPECT_EQ(SafeFileStem(name), stem) << name;
}

// The aspect is height over width, 1080 / 1920 = 0.5625 and 1024 / 1280 = 0.8. A side that is not
// positive gives the 16:9 value instead of a division by zero or a negative aspect.
TEST(CustomProjectorPresetHelpers, ImageAspectAndLensTypeName) {
  EXPECT_EQ(ImageAspectOfMatrix(1920, 1080), 0.5625);
  EXPECT_EQ(ImageAspectOfMatrix(0, 1080), 0.5625);
  EXPECT_EQ(ImageAspectOfMatrix(1920, -1), 0.5625);
  EXPECT_EQ(ImageAspectOfMatrix(1280, 1024), 0.8);
  EXPECT_EQ(LensTypeName(0), "straight");
  EXPECT_EQ(LensTypeName(1), "bent90");
  EXPECT_EQ(LensTypeName(2), "bent180");
  // Numbers outside 0 to 2 fall back to the straight lens, the same choice the field conversion
  // makes for type 5.
  EXPECT_EQ(LensTypeName(3), "straight");
  EXPECT_EQ(LensTypeName(-1), "straight");
}

}  // namespace
}  // namespace common_drave
