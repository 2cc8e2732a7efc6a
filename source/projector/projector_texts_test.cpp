/*
 * Checks the texts and gadget values by writing parameters into a projector's container, running a
 * fill function and reading the results back from the same container. Most tests go through
 * FillCalcBlock, so the optics are solved first and the calculation, datasheet and stack texts
 * follow from that result. Input and output share the container, and a request such as the pixel
 * size can sit in a parameter that other modes overwrite, so tests set their inputs again before
 * each build. The tests at the end need the sample database and are built only when
 * TALVO_SAMPLE_DATABASE is defined.
 */
#include "projector/projector_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/calc_block_data.h"
#include "core/tr_scale_data.h"
#include "database/shared_database.h"
#include "projector_state_fixture.h"

using namespace talvo;
using namespace cinema;

namespace {

std::string Text(const BaseContainer* bc, Int32 id) { return bc->GetString(id).GetUtf8(); }

// The cases fix the order of precedence: a custom frame wins even when a database frame is flagged
// too, then the database frame's own limits, and the model's limit counts only without a frame.
TEST(FrameStackLimitText, EachFrameKind) {
  struct Case {
    bool database_frame, custom_frame;
    int32_t table, ceiling, model_max;
    const char* text;
  };
  // In a database frame 0 drops that half of the sentence: table 4 with ceiling 0 names the table
  // only, table 0 with ceiling 2 the hung limit only. -1 in both means not published. Without a
  // frame, a model maximum of 1 reads as no stack limit given, while 3 is quoted.
  const Case cases[] = {
      {true, true, 4, 2, 3, " A custom frame has no stack limit."},
      {false, true, -1, -1, 0, " A custom frame has no stack limit."},
      {true, false, 4, 0, 3, " The frame takes 4 on a table."},
      {true, false, 4, 2, 3, " The frame takes 4 on a table, 2 hung."},
      {true, false, 0, 2, 3, " The frame takes 2 hung."},
      {true, false, -1, -1, 3, " The frame's stack limit is not published."},
      {false, false, -1, -1, 3, " Model max 3 without frame."},
      {false, false, -1, -1, 1, " The datasheet gives no stack limit."},
  };
  for (const Case& c : cases) {
    ProjectorFrameConfig config;
    config.database_frame = c.database_frame;
    config.custom_frame = c.custom_frame;
    config.frame_max_table = c.table;
    config.frame_max_ceiling = c.ceiling;
    config.model_max = c.model_max;
    EXPECT_EQ(FrameStackLimitText(config), c.text);
  }
}

TEST(FormatImageRatio, SixteenTenAndMissing) {
  // With no ratio given the pixel matrix decides: 1920 x 1200 reduces to 8:5, which is written
  // 16:10.
  EXPECT_EQ(FormatImageRatio(0, 0, 1920, 1200), "16:10");
  // A given ratio wins over the matrix, even where the two disagree.
  EXPECT_EQ(FormatImageRatio(16, 9, 1920, 1200), "16:9");
  EXPECT_EQ(FormatImageRatio(0, 0, 0, 0), "-");
}

class ProjectorTextsTest : public ProjectorObjectTest {
 protected:
  // Both ends of the id range are included, so the result has eight entries, and index 0 is the
  // line of the first machine.
  std::vector<std::string> ShiftLines() const {
    std::vector<std::string> lines;
    for (Int32 id = kProjStackShiftFirst; id <= kProjStackShiftLast; ++id) lines.push_back(Text(bc_, id));
    return lines;
  }

};

// A new object is custom: lumens 5003, body height pitch or the typed pitch 7004.
TEST_F(ProjectorTextsTest, StackSentencesOfACustomRig) {
  struct Case {
    bool stacking;
    int32_t rows, columns;
    // The pitch is typed in centimetres and 0 means none typed: 45 reads as 0.45 m, 0 falls back
    // to the body height of 0.40 m.
    double pitch, lumens;
    const char* stack;
    const char* light;
  };
  // With stacking off the 2 rows are ignored. One row of three names no vertical pitch, and one
  // column names no width. The typed 45 changes the vertical spacing only; the 0.80 m across
  // stays. Light is rows x columns x lumens: 2 x 3 x 4000 = 24000 lm.
  const Case cases[] = {
      {false, 2, 1, 0, 5000, "Stacking off -- one machine.", "5000 lm on screen (rated output)."},
      {true, 1, 3, 0, 5000, "3 machines side by side, 0.80 m across. The datasheet gives no stack limit.",
       "3 x 5000 lm = 15000 lm on screen. Black level adds up too."},
      {true, 2, 3, 45, 4000,
       "2 piled up x 3 side by side, 0.45 m apart (typed below) and 0.80 m across. The datasheet gives no stack "
       "limit.",
       "6 x 4000 lm = 24000 lm on screen. Black level adds up too."},
      {true, 3, 1, 0, 0, "3 machines piled up, 0.40 m apart (body height). The datasheet gives no stack limit.",
       "This model's output is not published."},
  };
  // One object serves all cases, so each case writes all five inputs and nothing carries over from
  // the case before.
  for (const Case& c : cases) {
    bc_->SetBool(kProjStacking, c.stacking);
    bc_->SetInt32(kProjStackRows, c.rows);
    bc_->SetInt32(kProjStackColumns, c.columns);
    bc_->SetFloat(kProjStackPitch, c.pitch);
    bc_->SetFloat(kProjCustomLumens, c.lumens);
    FillCalcBlock(op_, nullptr, false);
    const std::string stack = Text(bc_, kProjStackText);
    // Only the start of the sentence is compared, since more text may follow it; the whole
    // sentence is printed on failure.
    EXPECT_EQ(stack.substr(0, std::string(c.stack).size()), c.stack) << stack;
    EXPECT_EQ(Text(bc_, kProjStackLightText), c.light);
    EXPECT_EQ(Text(bc_, kProjStackWeightText), "Weight and power draw are not published for this model.");
  }
}

// There are eight line slots. Beyond eight machines the last slot is given up for a summary, so 3
// x 3 = 9 shows seven machines and counts 9 - 7 = 2 more.
TEST_F(ProjectorTextsTest, NineUnitsListSevenLinesAndTheRestEightListAll) {
  bc_->SetBool(kProjStacking, true);
  bc_->SetInt32(kProjStackRows, 3);
  bc_->SetInt32(kProjStackColumns, 3);
  FillCalcBlock(op_, nullptr, false);
  std::vector<std::string> lines = ShiftLines();
  // The first 16 characters are the machine's label padded with blanks, which keeps the shift
  // figures out of the comparison.
  EXPECT_EQ(lines[0].substr(0, 16), "row 1, col 1    ");
  // Machines run row by row: index 6 in three columns is 6 / 3 = 2 full rows with remainder 0, so
  // row 3, column 1.
  EXPECT_EQ(lines[6].substr(0, 16), "row 3, col 1    ");
  EXPECT_EQ(lines[7], "... and 2 more machines -- see the report for the whole rig.");

  // 2 x 4 = 8 is the boundary: every machine has a slot, and the last slot must hold row 2, column
  // 4 and not the summary.
  bc_->SetInt32(kProjStackRows, 2);
  bc_->SetInt32(kProjStackColumns, 4);
  FillCalcBlock(op_, nullptr, false);
  lines = ShiftLines();
  EXPECT_EQ(lines[7].substr(0, 16), "row 2, col 4    ");
  for (const std::string& line : lines) EXPECT_NE(line.find(" H "), std::string::npos) << line;

  // The eight lines of the build before are still in the container, so this also proves that
  // switching stacking off blanks the lines it no longer needs.
  bc_->SetBool(kProjStacking, false);
  FillCalcBlock(op_, nullptr, false);
  lines = ShiftLines();
  EXPECT_EQ(lines[0], "One machine: the shift on the Optics tab is the whole of it.");
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i], "");
}

TEST_F(ProjectorTextsTest, ACustomProjectorShowsItsOwnWindowAndNoSpecification) {
  bc_->SetFloat(kProjCustomRatioMin, 1.2);
  bc_->SetFloat(kProjCustomRatioMax, 1.8);
  // 1.5 lies inside the 1.2 to 1.8 window, so the solver can meet it exactly and the ratio checked
  // below is the requested one.
  bc_->SetFloat(kProjThrowRatio, 1.5);
  FillCalcBlock(op_, nullptr, false);
  EXPECT_EQ(Text(bc_, kProjLensWindowText), "N/A (Custom)");
  EXPECT_EQ(Text(bc_, kProjWindowText), "1.200 - 1.800");
  EXPECT_EQ(Text(bc_, kProjSpecBrand), "-");
  EXPECT_EQ(Text(bc_, kProjSpecAperture), "-");
  // The data comes back as a general type and the cast is valid only because the id matches the
  // class; the pointer is checked before it is used.
  const auto* block = static_cast<const CalcBlockData*>(bc_->GetCustomDataType(kProjCalcBlock, kCalcBlockDataId));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->mode, 2);
  EXPECT_DOUBLE_EQ(block->width, bc_->GetFloat(kProjImageWidth));
  EXPECT_DOUBLE_EQ(block->distance, bc_->GetFloat(kProjDistance));
  EXPECT_NEAR(bc_->GetFloat(kProjDistance) / bc_->GetFloat(kProjImageWidth), 1.5, 1e-9);
  const auto* scale = static_cast<const TrScaleData*>(bc_->GetCustomDataType(kProjTrScale, kTrScaleDataId));
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(scale->editable, 1);  // mode 2
  EXPECT_NEAR(scale->ratio, 1.5, 1e-9);
  EXPECT_EQ(scale->lens_name, "");
}

// In modes 3 and 4 the parameter is the user's input, so a build must not replace it by the solved
// value. In the other modes the same parameter is a result.
TEST_F(ProjectorTextsTest, ModesThreeAndFourKeepTheUsersValue) {
  struct Case {
    int32_t mode;
    bool keeps_pixel, keeps_lux;
  };
  for (const Case& c : {Case{1, false, false}, Case{2, false, false}, Case{3, true, false}, Case{4, false, true}}) {
    bc_->SetInt32(kProjOpticsMode, c.mode);
    // Both parameters get marker values before each build. 7.25 and 12345 are exactly
    // representable, so a plain comparison tells a kept value from a calculated one.
    bc_->SetFloat(kProjPixelSize, 7.25);
    bc_->SetFloat(kProjIlluminance, 12345.0);
    FillCalcBlock(op_, nullptr, false);
    // The comparison works both ways: a lost request fails, and so does a marker that survives in
    // a mode where the value should have been calculated.
    EXPECT_EQ(bc_->GetFloat(kProjPixelSize) == 7.25, c.keeps_pixel) << c.mode;
    EXPECT_EQ(bc_->GetFloat(kProjIlluminance) == 12345.0, c.keeps_lux) << c.mode;
  }
}

TEST_F(ProjectorTextsTest, WithoutPublishedLumensNoIlluminanceIsShown) {
  // 0 lm: the light sentence says the output is not published, so no former illuminance may
  // stand beside it; in mode 4 the request stays in 2005, but the text is not the image's.
  bc_->SetFloat(kProjCustomLumens, 0.0);
  using common_drave::OpticsMode;
  for (OpticsMode mode : {OpticsMode::SW, OpticsMode::L, OpticsMode::Pixel, OpticsMode::Lux}) {
    SCOPED_TRACE(static_cast<int>(mode));
    bc_->SetInt32(kProjOpticsMode, common_drave::OpticsModeParameter(mode));
    // Stands for an illuminance left from an earlier build, which has to be cleared to 0 unless it
    // is the request itself.
    bc_->SetFloat(kProjIlluminance, 555.6);
    FillCalcBlock(op_, nullptr, false);
    EXPECT_EQ(bc_->GetString(kProjStackLightText).GetUtf8(), "This model's output is not published.");
    EXPECT_EQ(bc_->GetFloat(kProjIlluminance), mode == OpticsMode::Lux ? 555.6 : 0.0);
    EXPECT_EQ(bc_->GetString(kProjIlluminanceText).GetUtf8(), "-");
  }
}

TEST_F(ProjectorTextsTest, TheBlockShowsTheScenesPixelSizeAndIlluminanceBesideTheRequest) {
  // A lens window of 1.2 to 1.8 at a measured distance of 5 m: requests far out of it cannot be
  // met, so the scene differs from the request.
  bc_->SetFloat(kProjCustomRatioMin, 1.2);
  bc_->SetFloat(kProjCustomRatioMax, 1.8);
  // Distances are in centimetres. At 500 cm the window allows widths from 500 / 1.8 = 278 cm to
  // 500 / 1.2 = 417 cm.
  bc_->SetFloat(kProjRequestedDistance, 500);
  bc_->SetInt32(kProjOpticsMode, 1);
  FillCalcBlock(op_, nullptr, false);
  // The first build, in mode 1, gives values that this window can reach; the requests below are
  // scaled from them.
  const double scene_pixel = bc_->GetFloat(kProjPixelSize), scene_lux = bc_->GetFloat(kProjIlluminance);
  ASSERT_GT(scene_pixel, 0);
  ASSERT_GT(scene_lux, 0);
  const double columns = bc_->GetInt32(kProjOpticsResolutionW), lumens = bc_->GetFloat(kProjCustomLumens);
  ASSERT_GT(columns, 0);
  ASSERT_GT(lumens, 0);
  struct Case {
    common_drave::OpticsMode mode;
    double pixel, lux;  // what the parameters hold before the build
  };
  using common_drave::OpticsMode;
  // The allowed widths differ by a factor of 1.5, so the pixel size can vary by 1.5 and the
  // illuminance by 1.5 squared = 2.25. A factor of 100 is out of reach in both directions, which
  // tests both ends of the window.
  for (const Case& c : {Case{OpticsMode::Pixel, scene_pixel * 100, scene_lux},
                        Case{OpticsMode::Pixel, scene_pixel / 100, scene_lux},
                        Case{OpticsMode::Lux, scene_pixel, scene_lux * 100},
                        Case{OpticsMode::Lux, scene_pixel, scene_lux / 100}}) {
    SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(c.mode) << " pixel " << c.pixel << " lux "
                                      << c.lux);
    bc_->SetInt32(kProjOpticsMode, common_drave::OpticsModeParameter(c.mode));
    bc_->SetFloat(kProjPixelSize, c.pixel);
    bc_->SetFloat(kProjIlluminance, c.lux);
    FillCalcBlock(op_, nullptr, false);
    const auto* block = static_cast<const CalcBlockData*>(bc_->GetCustomDataType(kProjCalcBlock, kCalcBlockDataId));
    ASSERT_NE(block, nullptr);
    // The scene's values follow from the image the block shows: width / pixels, lumens / area.
    EXPECT_NEAR(block->pixel_size, block->width * 10 / columns, 1e-9);
    // Width and height are in centimetres, and 1e-4 turns their product into square metres.
    EXPECT_NEAR(block->illuminance, lumens / (block->width * block->height * 1e-4), 1e-6);
    // The small margin allows for rounding, because an unreachable request leaves the ratio right
    // at an end of the window.
    EXPECT_GE(block->distance / block->width, 1.2 - 1e-9);
    EXPECT_LE(block->distance / block->width, 1.8 + 1e-9);
    // The request stays in the parameter and is the block's request.
    if (c.mode == OpticsMode::Pixel) {
      EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjPixelSize), c.pixel);
      EXPECT_NEAR(block->pixel_size_requested, c.pixel, 1e-9);
    } else {
      EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjIlluminance), c.lux);
      EXPECT_NEAR(block->illuminance_requested, c.lux, 1e-6);
    }
  }
}

// Modes 3 and 4 hold the request in 2004 or 2005; the texts show the image. A new custom
// projector (1920 x 1080, 5000 lm, ratios 0.8 to 1.5) measured 600 cm from its screen: the
// requested 1 mm pixel (192 cm wide) or 2000 lux (sqrt(5000 / (2000 x 0.5625)) = 2.108 m wide)
// needs a ratio above 1.5, so the image stays 600 / 1.5 = 400 cm wide: 4000 mm / 1920 = 2.08 mm
// and 5000 lm / (4 m x 2.25 m) = 555.6 lux.
TEST_F(ProjectorTextsTest, TheTextsShowTheImageNotTheRequest) {
  struct Case {
    common_drave::OpticsMode mode;
    double pixel, lux;  // the parameters before the build
  };
  using common_drave::OpticsMode;
  for (const Case& c : {Case{OpticsMode::Pixel, 1.0, 0.0}, Case{OpticsMode::Lux, 0.0, 2000.0}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    bc_->SetInt32(kProjOpticsMode, common_drave::OpticsModeParameter(c.mode));
    bc_->SetFloat(kProjThrowRatio, 1.5);
    // The distance and the measured distance agree, so the image can be traced from 600 cm alone.
    bc_->SetFloat(kProjDistance, 600);
    bc_->SetFloat(kProjRequestedDistance, 600);
    bc_->SetFloat(kProjPixelSize, c.pixel);
    bc_->SetFloat(kProjIlluminance, c.lux);
    FillCalcBlock(op_, nullptr, false);
    EXPECT_NEAR(bc_->GetFloat(kProjImageWidth), 400, 1e-9);
    EXPECT_EQ(Text(bc_, kProjPixelSizeText), "2.08 mm");
    // The text rounds 555.6 to whole lux.
    EXPECT_EQ(Text(bc_, kProjIlluminanceText), "556 lux");
    // The request stays.
    const bool pixel = c.mode == OpticsMode::Pixel;
    EXPECT_EQ(bc_->GetFloat(pixel ? kProjPixelSize : kProjIlluminance), pixel ? 1.0 : 2000.0);
  }
}

// Nothing is compared: the test passes when the calls return without a crash. The bare nullptr as
// database picks the raw pointer overload, as that conversion ranks above building a shared_ptr.
TEST_F(ProjectorTextsTest, WithoutAContainerNothingHappens) {
  FillCalcBlock(nullptr, nullptr, false);
  FillStackTexts(nullptr);
  BuildProjectorSpecTexts(nullptr, nullptr);
  ClearSpecTexts(nullptr);
}

// Source 0 selects the database, where model 4242 is unknown. The texts then name the bare ids,
// while the datasheet shows "-".
TEST_F(ProjectorTextsTest, AnUnknownDatabaseModelUsesTheFallbackTexts) {
  bc_->SetInt32(kProjSource, 0);
  bc_->SetInt32(kProjModel, 4242);
  bc_->SetInt32(kProjLens, 7);
  FillCalcBlock(op_, nullptr, false);
  EXPECT_EQ(Text(bc_, kProjLensWindowText), "-");
  EXPECT_EQ(Text(bc_, kProjWindowText), "Projector #4242 / Lens #7");
  // Only the marker is searched for, so the fallback figures in front of it can change without
  // breaking the test.
  EXPECT_NE(Text(bc_, kProjResolutionText).find(" (DB fallback)"), std::string::npos);
  EXPECT_NE(Text(bc_, kProjLumensText).find("lumens (DB fallback)"), std::string::npos);
  EXPECT_EQ(Text(bc_, kProjSpecModel), "-");
}

}  // namespace

#if defined(TALVO_SAMPLE_DATABASE)

TEST_F(ProjectorStateTest, TheSpecificationTextsOfADatabaseProjector) {
  BaseObject* op = NewProjector(3, 3);
  BaseContainer* bc = op->GetDataInstance();
  // The raw pointer picks the overload that keeps no texts; passing the shared_ptr further down
  // picks the one that reuses them.
  BuildProjectorSpecTexts(bc, GetSharedProjectorDatabase().get());
  const std::pair<Int32, const char*> texts[] = {
      {kProjSpecBrand, "Aurora Lumen"},
      {kProjSpecModel, "Nova Pro 12"},
      {kProjSpecRef, "AL-NP12"},
      {kProjSpecChip, "DLP three-chip"},
      {kProjSpecLamp, "RGB laser"},
      {kProjSpecResolution, "3840 x 2160 -> 7680 x 4320 (XPR)"},
      {kProjSpecRatio, "16:9"},
      {kProjSpecQuadPixel, "Yes"},
      {kProjSpecChipSize, "1.38\" diag / -1.00\""},
      {kProjSpecRefresh, "120 Hz"},
      {kProjSpecContrast, "20000:1"},
      {kProjSpecLumens, "12000 / 11640 lm"},
      {kProjSpecLumensEco, "8400 / 8148 lm"},
      {kProjSpecSize, "0.620 x 0.270 x 0.720 m"},
      {kProjSpecWeight, "39.0 kg"},
      {kProjSpecChassisColour, "Black"},
      {kProjSpecLensMounting, "Interchangeable"},
      {kProjSpecPower, "1020 / 714 / 1632 W"},
      {kProjSpecInclination, "360\xC2\xB0 / 360\xC2\xB0"},
      {kProjSpecStackMax, "3"},
      {kProjSpecLensRef, "AL-L03"},
      {kProjSpecLensName, "Aurora Zoom 1.20-1.50"},
      {kProjSpecLensType, "Zoom"},
      {kProjSpecAperture, "F1.8 - F2.2"},
  };
  for (const auto& [id, text] : texts) EXPECT_EQ(Text(bc, id), text) << id;
  // The quad-pixel text does not follow the switch.
  bc->SetBool(kProjQuadPixel, true);
  BuildProjectorSpecTexts(bc, GetSharedProjectorDatabase().get());
  EXPECT_EQ(Text(bc, kProjSpecResolution), "3840 x 2160 -> 7680 x 4320 (XPR)");
  // The texts kept for the last projector follow its lens and the database.
  bc->SetBool(kProjQuadPixel, false);
  BuildProjectorSpecTexts(bc, GetSharedProjectorDatabase());
  EXPECT_EQ(Text(bc, kProjSpecLensRef), "AL-L03");
  const int32_t other = GetSharedProjectorDatabase()->LensesOfProjector(3).front()->IdLens;
  // If the first lens were lens 3 again, the change of lens would prove nothing.
  ASSERT_NE(other, 3);
  bc->SetInt32(kProjLens, other);
  BuildProjectorSpecTexts(bc, GetSharedProjectorDatabase());
  EXPECT_EQ(Text(bc, kProjSpecLensRef), GetSharedProjectorDatabase()->FindLens(other)->Ref);
  // Back and forth between kept texts: each answer is that of its own lens.
  for (int round = 0; round < 2; ++round) {
    // Each build follows one with the other lens, so texts reused without comparing the lens would
    // show the wrong reference here.
    bc->SetInt32(kProjLens, 3);
    BuildProjectorSpecTexts(bc, GetSharedProjectorDatabase());
    EXPECT_EQ(Text(bc, kProjSpecLensRef), "AL-L03") << round;
    EXPECT_EQ(Text(bc, kProjSpecLensName), "Aurora Zoom 1.20-1.50") << round;
    bc->SetInt32(kProjLens, other);
    BuildProjectorSpecTexts(bc, GetSharedProjectorDatabase());
    EXPECT_EQ(Text(bc, kProjSpecLensRef), GetSharedProjectorDatabase()->FindLens(other)->Ref) << round;
  }
  // An empty shared_ptr is spelled out to reach the reusing overload, which must not answer with
  // the texts it kept from the build before.
  BuildProjectorSpecTexts(bc, std::shared_ptr<const common_drave::ProjectorDatabase>());
  EXPECT_EQ(Text(bc, kProjSpecLensRef), "-");
  bc->SetInt32(kProjLens, 3);
  // No database, a custom source: every text is "-".
  BuildProjectorSpecTexts(bc, nullptr);
  for (const auto& [id, text] : texts) EXPECT_EQ(Text(bc, id), "-") << id;
}

TEST_F(ProjectorStateTest, TheCalculationTextsAndStackOfADatabaseProjector) {
  BaseObject* op = NewProjector(3, 3);
  BaseContainer* bc = op->GetDataInstance();
  FillCalcBlock(op, nullptr, false);
  EXPECT_EQ(Text(bc, kProjResolutionText), "3840 x 2160");
  EXPECT_EQ(Text(bc, kProjLumensText), "12000 lumens");
  EXPECT_EQ(Text(bc, kProjLensWindowText), Text(bc, kProjWindowText));
  EXPECT_EQ(Text(bc, kProjCalcStatus), "Feasible");
  EXPECT_EQ(Text(bc, kProjSpecModel), "Nova Pro 12");  // through the Info Sheet refresh
  EXPECT_EQ(Text(bc, kProjStackText), "Stacking off -- one machine. Model max 3 without frame.");
  EXPECT_EQ(Text(bc, kProjStackLightText), "12000 lm on screen (rated output).");
  EXPECT_EQ(Text(bc, kProjStackWeightText), "39 kg, 1020 W at 220 V for this machine.");
  const auto* scale = static_cast<const TrScaleData*>(bc->GetCustomDataType(kProjTrScale, kTrScaleDataId));
  ASSERT_NE(scale, nullptr);
  // The scale carries the lens reference, not the longer name shown in the datasheet.
  EXPECT_EQ(scale->lens_name, "AL-L03");
  EXPECT_GT(scale->band_count, 1);
  int active = 0;
  // kind is 1 for the active lens's band and 0 for the others, so the sum counts the active bands,
  // and exactly one is expected.
  for (int i = 0; i < scale->band_count; ++i) active += scale->bands[i].kind;
  EXPECT_EQ(active, 1);

  bc->SetBool(kProjStacking, true);
  bc->SetInt32(kProjStackRows, 2);
  bc->SetInt32(kProjStackColumns, 3);
  FillCalcBlock(op, nullptr, false);
  // rfind from position 0 can match only at the start, so this is a prefix test; 0u means the
  // sentence begins with this text.
  EXPECT_EQ(Text(bc, kProjStackText).rfind(
                "2 piled up x 3 side by side, 0.28 m apart (datasheet) and 0.62 m across. Model max 3 without frame.",
                0),
            0u);
  EXPECT_EQ(Text(bc, kProjStackLightText), "6 x 12000 lm = 72000 lm on screen. Black level adds up too.");
  // Totals cover the whole rig: 6 x 39 kg = 234 kg and 6 x 1020 W = 6120 W.
  EXPECT_EQ(Text(bc, kProjStackWeightText), "234 kg, 6120 W at 220 V in the frame.");
  // Column 2 of three stands on the middle of the rig, so it needs no horizontal shift, but row 1
  // of two is off the middle and needs a vertical one.
  EXPECT_EQ(Text(bc, kProjStackShiftFirst + 1), "row 1, col 2     H +0.00 %  V +11.94 %");
  // The first machine is off the middle in both directions, and its shift goes beyond what the
  // lens can do, so the line says where the image lands.
  EXPECT_NE(Text(bc, kProjStackShiftFirst).find("  lens runs out -- lands "), std::string::npos);
  // Six machines fill indexes 0 to 5, so index 6 is the first unused line and must be empty.
  EXPECT_EQ(Text(bc, kProjStackShiftFirst + 6), "");
}

#endif
