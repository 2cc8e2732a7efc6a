/*
 * Checks the procedural preset reader and writer from both ends. Two tables cover reading: one
 * pairs faulty texts with the exact message expected, the other pairs accepted texts with the
 * edits that turn a default record into the expected one. The writer is compared with literal
 * JSON, then run on thousands of random records that must survive writing and reading. Small
 * helpers build the documents, so that a row shows little more than the members it is about.
 */
#include "geometry/procedural_preset_format.h"

#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/custom_projector_preset.h"
#include "geometry/preset_test_util.h"

namespace common_drave {

// Readable failure output: every field, both halves.
void PrintTo(const ProceduralPreset& p, std::ostream* os) {
  *os << "{kind " << p.kind << ", name \"" << p.name << "\", body " << p.body_width << " x "
      << p.body_height << " x " << p.body_depth << ", mount " << p.lens_mount_offset_x << ", "
      << p.lens_mount_offset_y << ", lens type " << p.lens_type << ", diameter " << p.lens_diameter
      << ", l " << p.lens_l1 << ", " << p.lens_l2 << ", " << p.lens_l3 << ", rotation "
      << p.lens_rotation_deg << "}";
}

namespace {

using preset_testing::AcceptedCase;
using preset_testing::RefusedCase;

// A procedural document with the given members after "format".
std::string Doc(const std::string& members = "") {
  // The format is already right here, so rows that test a wrong or missing format write their
  // whole JSON text by hand.
  return preset_testing::PresetDoc("talvo.procedural3d", members);
}

// The separating comma is added only when members follow. Body() is therefore still valid JSON and
// fails for its missing "body", not as a syntax error.
std::string Body(const std::string& members = "") {
  return Doc(R"("kind": "projector")" + (members.empty() ? "" : ", " + members));
}

// Same comma rule as Body. It fixes only the kind; a row that should be accepted must bring its
// own "lens" object.
std::string Lens(const std::string& members = "") {
  return Doc(R"("kind": "lens")" + (members.empty() ? "" : ", " + members));
}

// Several rows hold more than one mistake to pin the order of the checks. With "units" set to "mm"
// and "version" to an array, for instance, the version message must win, so reordering the checks
// in the reader breaks this test.
TEST(ProceduralPresetReader, RefusesWithTheFirstFailureMessage) {
  const std::string not_object = "not a JSON object";
  const std::string format = "\"format\" must be \"talvo.procedural3d\"";
  const std::string version = "\"version\" must be an integer";
  const std::string units = "\"units\" must be \"m\" (lengths are metres)";
  const std::string kind = "\"kind\" must be \"projector\" or \"lens\"";
  const std::string needs_body = "a projector preset needs a \"body\" object";
  const std::string needs_lens = "a lens preset needs a \"lens\" object";
  const std::string lens_type = "lens.type must be \"straight\", \"bent90\" or \"bent180\"";
  // A number too large for a double, such as 1e999, fails the parse itself and so gives the
  // general message, not one about the width. Version 4294967297 is 2^32 + 1: cut to 32 bits it
  // would become 1 and pass, so the row shows that the full value is compared.
  const std::vector<RefusedCase> cases = {
      {"empty text", "", not_object},
      {"number", "42", not_object},
      {"trailing characters", Body(R"("body": {})") + "}", not_object},
      {"overflowing number", Body(R"("body": {"width": 1e999})"), not_object},
      {"bare nan", Body(R"("body": {"width": nan})"), not_object},
      {"bare infinity", Body(R"("body": {"width": -Infinity})"), not_object},
      {"unclosed deep nesting", Doc(R"("x": )" + std::string(200000, '{')), not_object},
      {"no format", R"({"kind": "lens", "lens": {}})", format},
      {"custom projector preset", R"({"format": "talvo.customprojector"})", format},
      {"format null", R"({"format": null})", format},
      {"version 1.5", Lens(R"("version": 1.5, "lens": {})"), version},
      {"version 2", Lens(R"("version": 2, "lens": {})"),
       "preset version 2 is newer than this build understands (1)"},
      {"version beyond 32 bits", Lens(R"("version": 4294967297, "lens": {})"),
       "preset version 4294967297 is newer than this build understands (1)"},
      {"version before units", Doc(R"("units": "mm", "version": [])"), version},
      {"units before kind", Doc(R"("units": "mm")"), units},
      {"no kind", Doc(R"("body": {})"), kind},
      {"kind not a string", Doc(R"("kind": 0, "body": {})"), kind},
      {"kind Lens", Doc(R"("kind": "Lens", "lens": {})"), kind},
      {"no body", Body(), needs_body},
      {"body null", Body(R"("body": null)"), needs_body},
      {"body an array", Body(R"("body": [])"), needs_body},
      {"body of a lens preset is not read", Lens(R"("body": {})"), needs_lens},
      {"lens null", Lens(R"("lens": null)"), needs_lens},
      {"lens a string", Lens(R"("lens": "bent90")"), needs_lens},
      {"body width as text", Body(R"("body": {"width": "0.8"})"), "body.width must be a number"},
      {"body height a boolean", Body(R"("body": {"height": false})"), "body.height must be a number"},
      {"body depth deeply nested",
       Body(R"("body": {"depth": )" + std::string(100000, '[') + std::string(100000, ']') + "}"),
       "body.depth must be a number"},
      {"body width 0", Body(R"("body": {"width": 0})"), "body.width must be > 0.000000"},
      {"body before mount", Body(R"("body": {"depth": -1}, "lensMount": {"offsetX": "a"})"),
       "body.depth must be > 0.000000"},
      {"mount offset as text", Body(R"("body": {}, "lensMount": {"offsetX": "a"})"),
       "lensMount.offsetX must be a finite number"},
      {"mount offset an object", Body(R"("body": {}, "lensMount": {"offsetY": {}})"),
       "lensMount.offsetY must be a finite number"},
      {"lens type unknown", Lens(R"("lens": {"type": "fisheye"})"), lens_type},
      {"lens type a number", Lens(R"("lens": {"type": 2})"), lens_type},
      {"lens type before diameter", Lens(R"("lens": {"diameter": 0, "type": true})"), lens_type},
      {"lens diameter 0", Lens(R"("lens": {"diameter": 0})"), "lens.diameter must be > 0.000000"},
      {"lens diameter as text", Lens(R"("lens": {"diameter": "big"})"), "lens.diameter must be a number"},
      {"lens l1 negative", Lens(R"("lens": {"l1": -0.01})"), "lens.l1 must be >= 0.000000"},
      {"lens l3 an array", Lens(R"("lens": {"l3": [1]})"), "lens.l3 must be a number"},
      {"lens rotation as text", Lens(R"("lens": {"rotationDeg": "90"})"),
       "lens.rotationDeg must be a finite number"},
  };
  preset_testing::ExpectRefused(cases, ParseProceduralPreset);
}

// Each row's function edits a default record into the expected one, so whatever it leaves alone
// must still be at its default after reading.
TEST(ProceduralPresetReader, ReadsBodiesAndLenses) {
  // Kind 0 is already the default; rows using this expect an otherwise untouched record, which
  // also shows that ignored members leave no trace.
  const auto body = [](ProceduralPreset& p) { p.kind = 0; };
  const auto lens = [](ProceduralPreset& p) { p.kind = 1; };
  const std::vector<AcceptedCase<ProceduralPreset>> cases = {
      {"empty body", Body(R"("body": {})"), body},
      {"negative version, units m", Body(R"("version": -7, "units": "m", "body": {})"), body},
      {"null version and units", Body(R"("version": null, "units": null, "body": {})"), body},
      {"name", Body(R"("name": "Casing \u00e9", "body": {})"),
       [](auto& p) {
         p.name = "Casing \xc3\xa9";
       }},
      {"name not a string", Body(R"("name": ["x"], "body": {})"), body},
      {"body sizes", Body(R"("body": {"width": 2, "height": 0.5, "depth": 1e-9})"),
       [](auto& p) {
         p.body_width = 2;
         p.body_height = 0.5;
         // The lower bound is exclusive at 0 with no margin, so even a billionth of a metre is
         // accepted.
         p.body_depth = 1e-9;
       }},
      {"null body keys keep defaults", Body(R"("body": {"width": null})"), body},
      {"mount a number is ignored", Body(R"("body": {}, "lensMount": 5)"), body},
      {"mount offsets", Body(R"("body": {}, "lensMount": {"offsetX": -0.1, "offsetY": 0.2})"),
       [](auto& p) {
         p.lens_mount_offset_x = -0.1;
         p.lens_mount_offset_y = 0.2;
       }},
      {"lens section of a body is ignored", Body(R"("body": {}, "lens": {"diameter": -1})"), body},
      {"empty lens", Lens(R"("lens": {})"), lens},
      {"lens fields",
       Lens(R"("lens": {"type": "bent90", "diameter": 0.3, "l1": 0, "l2": 0.4, "l3": 0.5, "rotationDeg": 30})"),
       [](auto& p) {
         p.kind = 1;
         p.lens_type = 1;
         p.lens_diameter = 0.3;
         // Zero is allowed for l1, whose bound is >= 0, whereas a diameter of 0 is refused in the
         // table above.
         p.lens_l1 = 0;
         p.lens_l2 = 0.4;
         p.lens_l3 = 0.5;
         p.lens_rotation_deg = 30;
       }},
      {"rotation -450", Lens(R"("lens": {"rotationDeg": -450})"),
       [](auto& p) {
         p.kind = 1;
         // Rotations are wrapped into 0 up to but not including 360: -450 + 2 * 360 = 270. The
         // next row's 360 wraps to 0, the default, so it needs no edit beyond the kind.
         p.lens_rotation_deg = 270;
       }},
      {"rotation 360", Lens(R"("lens": {"rotationDeg": 360})"), lens},
      {"body and mount of a lens are ignored",
       Lens(R"("lens": {}, "body": {"width": -1}, "lensMount": {"offsetX": "x"})"), lens},
      {"last of a repeated key", Lens(R"("lens": {"type": "bent90", "type": "bent180"})"),
       [](auto& p) {
         p.kind = 1;
         // With "type" given twice, the later "bent180" replaces "bent90".
         p.lens_type = 2;
       }},
  };
  preset_testing::ExpectAccepted(cases, ProceduralPreset{}, ParseProceduralPreset);
}

TEST(ProceduralPresetReader, RecognisesPresetsByFormatOnly) {
  // Neither this text nor the next would parse as a preset, one lacking a kind and the other
  // having an unknown one, yet both are recognised because the format alone decides.
  EXPECT_TRUE(IsProceduralPreset(Doc()));
  EXPECT_TRUE(IsProceduralPreset(Doc(R"("kind": "box")")));
  EXPECT_FALSE(IsProceduralPreset(R"({"format": "talvo.customprojector"})"));
  // A preset wrapped in an array is valid JSON but not an object at the top level.
  EXPECT_FALSE(IsProceduralPreset("[" + Doc() + "]"));
  EXPECT_FALSE(IsProceduralPreset("{"));
}

// The comparison is with the whole text, so it pins indentation, key order and number form, such
// as 0.0 keeping its fraction, as well as the values.
TEST(ProceduralPresetWriter, WritesEachKindWithSortedKeys) {
  ProceduralPreset lens;
  lens.kind = 1;
  lens.name = "Lens A";
  lens.lens_type = 2;
  EXPECT_EQ(ProceduralPresetToJson(lens), R"({
  "format": "talvo.procedural3d",
  "kind": "lens",
  "lens": {
    "diameter": 0.1,
    "l1": 0.05,
    "l2": 0.2,
    "l3": 0.15,
    "rotationDeg": 0.0,
    "type": "bent180"
  },
  "name": "Lens A",
  "units": "m",
  "version": 1
})");

  // The lens half stays out of the expected text, just as body and mount are absent from the lens
  // text above.
  ProceduralPreset body;
  body.kind = 5;  // any kind but 1 is a body
  body.name = "Body";
  EXPECT_EQ(ProceduralPresetToJson(body), R"({
  "body": {
    "depth": 1.1,
    "height": 0.4,
    "width": 0.8
  },
  "format": "talvo.procedural3d",
  "kind": "projector",
  "lensMount": {
    "offsetX": 0.0,
    "offsetY": 0.0
  },
  "name": "Body",
  "units": "m",
  "version": 1
})");
}

// A name can hold bytes that are not valid UTF-8, and writing it must neither throw nor give a
// text the reader refuses.
TEST(ProceduralPresetWriter, NeverFailsOnABadName) {
  ProceduralPreset preset;
  preset.name = "\xc3";  // a lead byte without its continuation
  std::string text;
  ASSERT_NO_THROW(text = ProceduralPresetToJson(preset));
  const Result<ProceduralPreset> back = ParseProceduralPreset(text);
  ASSERT_TRUE(back);
  // These three bytes are U+FFFD in UTF-8, so the name changes on this round trip; the random test
  // below needs names that survive unchanged.
  EXPECT_EQ(back->name, "\xef\xbf\xbd");
}

TEST(ProceduralPresetWriter, WrittenPresetsReadBackWithTheOtherHalfAtDefaults) {
  using namespace preset_testing;
  // The fixed seed gives the same sequence of records on each run, so a failing one can be
  // reproduced.
  std::mt19937_64 rng(31337);
  const ProceduralPreset defaults;
  for (int i = 0; i < 3000; ++i) {
    ProceduralPreset p;
    // Only 0 and 1 come back as written; any other kind would be read as 0 and break the
    // comparison.
    p.kind = static_cast<int32_t>(rng() % 2);
    FillRandomBodyAndLens(p, rng);

    // Starting from a copy means that the kind, the name and the written half must return
    // unchanged. Only the half that the writer leaves out is set back to defaults, so a new field
    // in either half needs a line in the matching branch below.
    ProceduralPreset expected = p;
    if (p.kind == 1) {
      expected.body_width = defaults.body_width;
      expected.body_height = defaults.body_height;
      expected.body_depth = defaults.body_depth;
      expected.lens_mount_offset_x = defaults.lens_mount_offset_x;
      expected.lens_mount_offset_y = defaults.lens_mount_offset_y;
    } else {
      expected.lens_type = defaults.lens_type;
      expected.lens_diameter = defaults.lens_diameter;
      expected.lens_l1 = defaults.lens_l1;
      expected.lens_l2 = defaults.lens_l2;
      expected.lens_l3 = defaults.lens_l3;
      expected.lens_rotation_deg = defaults.lens_rotation_deg;
    }
    const std::string text = ProceduralPresetToJson(p);
    const Result<ProceduralPreset> back = ParseProceduralPreset(text);
    ASSERT_TRUE(back) << back.message() << "\n" << text;
    // The doubles are compared exactly, without a tolerance, so the writer has to print enough
    // digits to restore each value bit for bit or at least to an equal number.
    ASSERT_EQ(back.value(), expected) << text;
    EXPECT_TRUE(IsProceduralPreset(text));
    // The two preset formats must exclude each other, or a text could be taken for both kinds of
    // document.
    EXPECT_FALSE(IsCustomProjectorPreset(text));
    // The key order is checked on every hundredth record only, which makes 30 of the 3000.
    if (i % 100 == 0) ExpectKeysSortedAtEveryLevel(text);
  }
}

// These literals repeat the defaults on purpose: changing one in the header fails here.
TEST(ProceduralObjectDefaults, LensGeneratorAndFrame) {
  const LensGeneratorParameters lens = ProceduralLensDefaults();
  EXPECT_EQ(lens.lens_type, 0);
  EXPECT_EQ(lens.diameter, 0.1);
  EXPECT_EQ(lens.l1, 0.2);  // not the preset's 0.05
  EXPECT_EQ(lens.l2, 0.2);
  EXPECT_EQ(lens.l3, 0.15);
  EXPECT_EQ(lens.rotation_deg, 0.0);
  EXPECT_EQ(lens.segments, 24);
  EXPECT_EQ(lens.second_segments, 1);
  // The values follow the field order: width, height, depth, tube diameter.
  EXPECT_EQ(FrameObjectDefaults(), (FrameObjectParameters{2.0, 2.0, 2.0, 0.09}));
}

}  // namespace
}  // namespace common_drave
