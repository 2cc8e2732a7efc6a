// The custom projector's flat fields and nested preset JSON, and the lot of the objects'
// defaults when the objects it reads cannot be made.
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lens/lens_generator.h"
#include "module_fixture.h"
#include "parity/calc_parity_lots.h"
#include "parity/probes/projector_probe_lots.h"
#include "projector/builders/projector_custom_fields_json.h"
#include "projector/projector_params.h"

namespace {

using nlohmann::json;

// One row of the round trip. The JSON value and the parameter value are listed separately, so the
// scaling is checked against written-out numbers, such as 1.25 against 125, and not against the
// converter's own factor.
struct FlatKey {
  const char* key;
  int32_t id;
  double json_value;
  double param_value;  // what the parameter holds after the write
  // Picks GetInt32 or GetFloat for the check, and so has to agree with the kind the converter
  // gives the key.
  bool integer;
};

// Every key tied to a parameter, with a value that differs from the projector's default.
constexpr FlatKey kFlatKeys[] = {
    {"body_width", talvo::kProjBodyWidth, 1.25, 125, false},
    {"body_height", talvo::kProjBodyHeight, 0.5, 50, false},
    {"body_depth", talvo::kProjBodyDepth, 0.75, 75, false},
    {"lens_offset_x", talvo::kProjLensMountX, 0.1, 10, false},
    {"lens_offset_y", talvo::kProjLensMountY, -0.05, -5, false},
    {"lens_type", talvo::kProjLensType, 2, 2, true},
    {"lens_diameter", talvo::kProjLensDiameter, 0.125, 12.5, false},
    {"lens_l1", talvo::kProjLensL1, 0.25, 25, false},
    {"lens_l2", talvo::kProjLensL2, 0.375, 37.5, false},
    {"lens_l3", talvo::kProjLensL3, 0.5, 50, false},
    {"lens_rotation_deg", talvo::kProjLensRotation, 90, 90, false},
    {"matrix_h", talvo::kProjCustomMatrixW, 3840, 3840, true},
    {"matrix_v", talvo::kProjCustomMatrixH, 2160, 2160, true},
    {"lumens", talvo::kProjCustomLumens, 8000, 8000, false},
    {"throw_ratio_min", talvo::kProjCustomRatioMin, 0.5, 0.5, false},
    {"throw_ratio_max", talvo::kProjCustomRatioMax, 2.5, 2.5, false},
    {"shift_up", talvo::kProjShiftUp, 0.75, 0.75, false},
    {"shift_down", talvo::kProjShiftDown, 0.25, 0.25, false},
    {"shift_left", talvo::kProjShiftLeft, 0.125, 0.125, false},
    {"shift_right", talvo::kProjShiftRight, 0.375, 0.375, false},
    {"center_lens_x", talvo::kProjOpticalCentreX, 0.0625, 0.0625, false},
    {"center_lens_y", talvo::kProjOpticalCentreY, -0.0625, -0.0625, false},
    {"frame_width", talvo::kProjFrameWidth, 1.5, 150, false},
    {"frame_height", talvo::kProjFrameHeight, 0.75, 75, false},
    {"frame_depth", talvo::kProjFrameDepth, 1.25, 125, false},
    {"frame_tube_diameter", talvo::kProjFrameTube, 0.04, 4, false},
};

// Adds nothing to the module fixture; the tests that need a container create their own.
class CustomFieldsJsonTest : public ModuleTest {};

// Takes each key through both directions: JSON to parameter, then parameter back to JSON.
TEST_F(CustomFieldsJsonTest, EveryKeyReachesItsParameterAndReadsBack) {
  for (const FlatKey& k : kFlatKeys) {
    SCOPED_TRACE(k.key);
    // A new container for each key, so a value left by an earlier row cannot hide a key that was
    // written to the wrong id.
    cinema::BaseContainer bc;
    // The value is a double for integer keys too, so 3840.0 also covers the conversion to int32_t.
    talvo::ApplyCustomFieldsJson(&bc, {{k.key, k.json_value}});
    if (k.integer) {
      EXPECT_EQ(bc.GetInt32(k.id), static_cast<int32_t>(k.param_value));
    } else {
      EXPECT_DOUBLE_EQ(bc.GetFloat(k.id), k.param_value);
    }
    // The other parameters are unset here, so this also shows that the export copes with a nearly
    // empty container. A key that is absent makes at() throw.
    EXPECT_DOUBLE_EQ(talvo::CustomFieldsToJson(bc).at(k.key).get<double>(), k.json_value);
  }
}

// Covers the four keys that have no row in the converter's table.
TEST_F(CustomFieldsJsonTest, FrameSwitchIsTheFrameChoiceAndReadOnlyKeysAreSkipped) {
  cinema::BaseContainer bc;
  talvo::ApplyCustomFieldsJson(&bc, {{"frame_enabled", true}, {"lens_segments", 3}, {"name_plate", false}});
  EXPECT_EQ(bc.GetInt32(talvo::kProjFrameChoice), 1);
  // The segment count given above must not land in the projector's container under the lens's own
  // id.
  EXPECT_FALSE(bc.Contains(talvo::kLensSegments));
  json out = talvo::CustomFieldsToJson(bc);
  // 26 table keys, the two segment counts, name_plate and frame_enabled make 30.
  EXPECT_EQ(out.size(), 30u);
  EXPECT_EQ(out["frame_enabled"], true);
  // Still true although false was passed in above, since the input value is skipped.
  EXPECT_EQ(out["name_plate"], true);
  // No Lens Generator is registered: the segment counts are 0.
  EXPECT_EQ(out["lens_segments"], 0);
  EXPECT_EQ(out["lens_bend_segments"], 0);
  // Switching off stores 0 over the earlier 1 in the same container.
  talvo::ApplyCustomFieldsJson(&bc, {{"frame_enabled", false}});
  EXPECT_EQ(bc.GetInt32(talvo::kProjFrameChoice), 0);
  EXPECT_EQ(talvo::CustomFieldsToJson(bc)["frame_enabled"], false);
}

// Pins down the partial write: sorted, the keys run body_width, lumen, matrix_h, so the first is
// stored, the second raises and the third is never reached.
TEST_F(CustomFieldsJsonTest, UnknownKeyFailsAfterTheKeysBeforeItInKeyOrder) {
  cinema::BaseContainer bc;
  EXPECT_THROW(
      {
        try {
          // The key lumen lacks the final s of the real lumens, so it also shows that near matches
          // are not accepted.
          talvo::ApplyCustomFieldsJson(&bc, {{"body_width", 2.0}, {"lumen", 1.0}, {"matrix_h", 640}});
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "no Custom field lumen");
          // Rethrown so that the outer EXPECT_THROW still sees the exception once its text has
          // been checked.
          throw;
        }
      },
      std::runtime_error);
  EXPECT_DOUBLE_EQ(bc.GetFloat(talvo::kProjBodyWidth), 200);
  EXPECT_FALSE(bc.Contains(talvo::kProjCustomMatrixW));
}

// Separates the two inputs that count as nothing to do from those of a wrong type.
TEST_F(CustomFieldsJsonTest, NullAndEmptyArrayWriteNothingOtherValuesAreRefused) {
  cinema::BaseContainer bc;
  talvo::ApplyCustomFieldsJson(&bc, nullptr);
  talvo::ApplyCustomFieldsJson(&bc, json::array());
  EXPECT_EQ(bc, cinema::BaseContainer());
  // The array with one element matters here: only an empty array passes quietly, a filled one is
  // refused like a number or a string.
  for (const json& bad : {json(4), json("x"), json::array({1}), json(true)})
    EXPECT_THROW(talvo::ApplyCustomFieldsJson(&bc, bad), json::type_error) << bad.dump();
}

TEST_F(CustomFieldsJsonTest, PresetRecordKeepsItsFieldsButNotTheOpticalCentre) {
  common_drave::CustomProjectorPreset p;
  p.name = "Beamer";
  // Set to a value that the text search at the end can look for.
  p.optical_centre_x = 0.3;
  p.lens_mount_offset_y = 0.02;
  p.frame_tube_diameter = 0.05;
  const json out = talvo::CustomPresetRecordToJson(p);
  // Ten plain values, name included, and the three nested objects body, lens and frame.
  EXPECT_EQ(out.size(), 13u);
  EXPECT_EQ(out["name"], "Beamer");
  EXPECT_EQ(out["body"]["lens_offset_y"], 0.02);
  EXPECT_EQ(out["frame"]["tube_diameter"], 0.05);
  EXPECT_EQ(out["frame"]["enabled"], false);
  // Searches the whole text, so the value would be found under any key. It relies on no other
  // field printing a number that contains 0.3; keep that in mind when changing the values above.
  EXPECT_EQ(out.dump().find("0.3"), std::string::npos);
}

// Without the plug-ins registered, each case names what it could not make.
TEST_F(CustomFieldsJsonTest, CasesNameTheObjectThatCannotBeMade) {
  // The two DefaultCustomTextY rows show the order of the checks: index 5 is refused for its
  // number, while index 1 gets as far as the test card and fails there. The unknown case name ends
  // in the projector error, so the projector is needed before the name is found to be unknown.
  const struct {
    const char* function;
    json input;
    const char* error;
  } kCases[] = {
      {"ProceduralLensDefaults", json::object(), "cannot allocate object 1068748"},
      {"FrameObjectDefaults", json::object(), "cannot allocate object 1067521"},
      {"kDefImageX", json::object(), "cannot allocate the test card"},
      {"DefaultCustomTextY", {{"i", 1}}, "cannot allocate the test card"},
      {"DefaultCustomTextY", {{"i", 5}}, "no custom text 5"},
      {"CustomProjectorDefaults", json::object(), "cannot allocate a projector"},
      {"NoSuchCase", json::object(), "cannot allocate a projector"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.function);
    try {
      talvo::HandleCaseSetL15(c.function, c.input);
      // Reached only if the call returned normally. It records a failure without stopping, so the
      // remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
  // Cases that need no object answer all the same.
  EXPECT_EQ(talvo::HandleCaseSetL15("SafeFileStem", {{"name", "a/b"}}), json({{"text", "a_b"}}));
}

}  // namespace
