/*
 * Pins the behaviour of the stack layout routines through tables of inputs and expected results,
 * with a few single checks and one randomised test. The rig tests start from a shared baseline
 * input and change a few fields, so an expected value can be traced to the fields that were set.
 * Geometry cases build the rig shape directly and follow it from unit offsets through shift
 * offsets to corner probes and the centring shift. No state passes between tests.
 */
#include "optics/shift/stack_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace common_drave {
namespace {

// A NaN compares false with any number, so cases using it show where a length or figure that fails
// its range test ends up.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();

// The code 1000 is a boundary: id 0 encodes to it, but it decodes to 0, which is also the result
// for codes that hold no database frame. The round trip therefore holds from id 1 upwards and not
// for 0.
TEST(FrameChoiceCode, EncodesAndDecodes) {
  struct Case {
    FrameChoice choice;
    std::int32_t id;
  };
  // Decoding: only values above 1000 carry a database frame.
  for (const Case& c : {Case{1000, 0}, Case{1001, 1}, Case{1007, 7}, Case{1, 0}, Case{0, 0},
                        Case{-1, 0}, Case{999, 0}, Case{kIntMax, kIntMax - 1000}}) {
    EXPECT_EQ(FrameIdFromFrameChoice(c.choice), c.id) << c.choice;
  }
  EXPECT_EQ(FrameChoiceFromFrameId(7), 1007);
  EXPECT_EQ(FrameChoiceFromFrameId(0), 1000);
  // Steps of 37 sample the ids 1, 38, 75 and so on up to 4996.
  for (std::int32_t id = 1; id < 5000; id += 37) {
    EXPECT_EQ(FrameIdFromFrameChoice(FrameChoiceFromFrameId(id)), id);
    EXPECT_TRUE(FrameChoiceMatches(FrameChoiceFromFrameId(id), id));
  }
  // Both sides come to id 0 here, yet the answer must be false, because id 0 is no frame to match.
  EXPECT_FALSE(FrameChoiceMatches(1000, 0));
  EXPECT_FALSE(FrameChoiceMatches(1007, 8));
}

// Choice 1 gives CUSTOM whatever the database fields hold. A database choice gives DB when a
// database is present and the decoded id equals the loaded frame's id: 1005 with id 5 passes, 1005
// with id 6 gives NONE.
TEST(FrameChoiceCode, FrameKind) {
  struct Case {
    FrameChoice choice;
    std::int32_t db_frame_id;
    bool has_database;
    StackFrameKind kind;
  };
  for (const Case& c : {Case{1, 0, false, StackFrameKind::CUSTOM}, Case{1, 5, true, StackFrameKind::CUSTOM},
                        Case{1005, 5, true, StackFrameKind::DB}, Case{1005, 5, false, StackFrameKind::NONE},
                        Case{1005, 6, true, StackFrameKind::NONE}, Case{1000, 0, true, StackFrameKind::NONE},
                        Case{0, 5, true, StackFrameKind::NONE}, Case{-1, 5, true, StackFrameKind::NONE}}) {
    EXPECT_EQ(StackFrameKindFor(c.choice, c.db_frame_id, c.has_database), c.kind)
        << c.choice << " " << c.db_frame_id << " " << c.has_database;
  }
}

// Baseline of two rows and one column with no frame, datasheet pitch or typed pitch. Left
// unchanged it resolves to a pitch of 0.3 from the body height and a cross pitch of 0.5 from the
// body width. The frame choice stays 0, so the frame kind field is not consulted.
StackInput DatabaseInput() {
  StackInput in;
  in.enabled = true;
  in.units = 2;
  in.units_cross = 1;
  in.has_database = true;
  in.body_h_m = 0.3;
  in.body_w_m = 0.5;
  return in;
}

// The cases fix an order of precedence for the pitch: a frame's own height or pitch, then the
// datasheet, then the typed value, then the body height. The cross pitch is settled apart from
// that, from the wider of body and frame plus the extra gap.
TEST(ResolveStack, PitchSources) {
  struct Case {
    const char* name;
    StackInput in;
    double pitch;
    PitchSource source;
    double cross_pitch;
  };
  std::vector<Case> cases;
  {
    StackInput in = DatabaseInput();
    cases.push_back({"body height", in, 0.3, PitchSource::BODY_HEIGHT, 0.5});
  }
  {
    StackInput in = DatabaseInput();
    in.typed_pitch_m = 0.42;
    cases.push_back({"typed pitch", in, 0.42, PitchSource::TYPED, 0.5});
  }
  {
    StackInput in = DatabaseInput();
    in.typed_pitch_m = 0.005;  // below the minimum size: the body height stays
    cases.push_back({"typed below minimum", in, 0.3, PitchSource::BODY_HEIGHT, 0.5});
  }
  {
    StackInput in = DatabaseInput();
    in.datasheet_pitch_m = 0.35;
    in.typed_pitch_m = 0.42;
    cases.push_back({"datasheet wins over typed", in, 0.35, PitchSource::DATASHEET, 0.5});
  }
  {
    StackInput in = DatabaseInput();
    in.is_custom = true;  // not a database projector: the datasheet is ignored
    in.datasheet_pitch_m = 0.35;
    cases.push_back({"custom ignores datasheet", in, 0.3, PitchSource::BODY_HEIGHT, 0.5});
  }
  {
    StackInput in = DatabaseInput();
    in.frame_choice = 1;
    // The pitch becomes 0.01 although the body is 0.3 high, so a custom frame's height is used as
    // given and not raised to the body height.
    in.custom_frame_h_m = 0.01;  // equals the minimum size: taken
    in.custom_frame_w_m = 0.8;
    in.datasheet_pitch_m = 0.35;
    cases.push_back({"custom frame at minimum", in, 0.01, PitchSource::CUSTOM_FRAME, 0.8});
  }
  {
    StackInput in = DatabaseInput();
    in.frame_choice = 1;
    // Without a height the frame supplies no pitch and the body height takes over. The frame width
    // of 0.2 does not narrow the cross pitch below the body's 0.5.
    in.custom_frame_h_m = 0.0;
    in.custom_frame_w_m = 0.2;  // narrower than the body
    cases.push_back({"custom frame without height", in, 0.3, PitchSource::BODY_HEIGHT, 0.5});
  }
  {
    StackInput in = DatabaseInput();
    in.frame_choice = 1009;
    in.db_frame_id = 9;
    // The frame brings a pitch but no model sizes, hence the cross pitch stays at the body width.
    in.db_frame_pitch_m = 0.4;
    in.datasheet_pitch_m = 0.35;
    cases.push_back({"frame pitch wins over datasheet", in, 0.4, PitchSource::FRAME, 0.5});
  }
  {
    StackInput in = DatabaseInput();
    in.frame_choice = 1009;
    in.db_frame_id = 9;
    in.db_frame_has_mesh = true;
    // The pitch is the larger of 0.3 and 0.55, and the source still reads BODY_HEIGHT, since a
    // model's size extends the body figure and is not a stated frame pitch.
    in.db_frame_h_m = 0.55;
    in.db_frame_w_m = 0.7;
    cases.push_back({"frame model widens body pitch", in, 0.55, PitchSource::BODY_HEIGHT, 0.7});
  }
  {
    StackInput in = DatabaseInput();
    in.body_h_m = 0.001;
    in.frame_choice = 1009;
    in.db_frame_id = 9;
    in.db_frame_has_mesh = true;
    in.db_frame_h_m = 0.01;  // equals the minimum size: not taken
    cases.push_back({"frame model at minimum", in, 0.01, PitchSource::BODY_HEIGHT, 0.5});
  }
  {
    StackInput in = DatabaseInput();
    in.frame_choice = 1009;
    in.db_frame_id = 9;
    in.db_frame_has_mesh = false;  // sizes of a frame without model do not count
    in.db_frame_h_m = 0.9;
    in.db_frame_w_m = 0.9;
    cases.push_back({"frame sizes without model", in, 0.3, PitchSource::BODY_HEIGHT, 0.5});
  }
  {
    StackInput in = DatabaseInput();
    // The frame id is left at 0, so the FRAME result can come from the kind field alone.
    in.frame_choice = -1;
    in.frame_kind = StackFrameKind::DB;  // no stored choice: the kind field decides
    in.db_frame_pitch_m = 0.4;
    cases.push_back({"negative choice takes kind", in, 0.4, PitchSource::FRAME, 0.5});
  }
  {
    StackInput in = DatabaseInput();
    // Unusable body sizes, NaN or negative, end at the minimum size of 0.01. The NaN typed pitch
    // is not chosen as a source and the NaN gap adds nothing.
    in.body_h_m = kNaN;
    in.body_w_m = -2.0;
    in.typed_pitch_m = kNaN;
    in.extra_gap_cross_m = kNaN;
    cases.push_back({"not-a-number lengths", in, 0.01, PitchSource::BODY_HEIGHT, 0.01});
  }
  {
    StackInput in = DatabaseInput();
    // The gap widens the columns, 0.5 + 0.05 = 0.55, and leaves the row pitch alone.
    in.extra_gap_cross_m = 0.05;
    cases.push_back({"extra gap", in, 0.3, PitchSource::BODY_HEIGHT, 0.55});
  }
  for (const Case& c : cases) {
    const StackLayout s = ResolveStack(c.in, 0.01);
    EXPECT_DOUBLE_EQ(s.pitch, c.pitch) << c.name;
    EXPECT_EQ(s.pitch_source, c.source) << c.name;
    EXPECT_DOUBLE_EQ(s.cross_pitch, c.cross_pitch) << c.name;
    // This also catches a NaN leaking into either side, because the comparison would then be
    // false.
    EXPECT_GE(s.cross_pitch, s.cross_pitch_min_m) << c.name;
  }
}

// Without a frame the machine limit is the datasheet's 3. Once a database frame applies, that
// limit reads 0 and the frame's own table and ceiling limits are reported in its place.
TEST(ResolveStack, FrameFieldsAndCounts) {
  StackInput in = DatabaseInput();
  in.datasheet_max = 3;
  StackLayout s = ResolveStack(in, 0.01);
  EXPECT_EQ(s.model_max, 3);
  EXPECT_FALSE(s.has_frame);

  in.frame_choice = 1009;
  in.db_frame_id = 9;
  in.db_frame_max_table = 4;
  in.db_frame_max_ceiling = 2;
  s = ResolveStack(in, 0.01);
  EXPECT_TRUE(s.has_frame);
  EXPECT_FALSE(s.frame_is_custom);
  EXPECT_EQ(s.model_max, 0);
  EXPECT_EQ(s.frame_max_table, 4);
  EXPECT_EQ(s.frame_max_ceiling, 2);

  // A database frame on a custom projector is no frame.
  in.is_custom = true;
  // The choice 1009 and the frame id still match, so the custom projector flag is what removes the
  // frame and returns its limit to -1.
  s = ResolveStack(in, 0.01);
  EXPECT_FALSE(s.has_frame);
  EXPECT_EQ(s.frame_max_table, -1);

  in = DatabaseInput();
  // Three rows by two columns make six machines, hence a lumens factor of 6.
  in.units = 3;
  in.units_cross = 2;
  EXPECT_DOUBLE_EQ(ResolveStack(in, 0.01).lumens_factor, 6.0);
  // Zero and negative counts are raised to 1, which keeps the factor at 1 and not at zero or
  // below.
  in.units = 0;
  in.units_cross = -4;
  s = ResolveStack(in, 0.01);
  EXPECT_EQ(s.units, 1);
  EXPECT_EQ(s.units_cross, 1);
  EXPECT_DOUBLE_EQ(s.lumens_factor, 1.0);
}

// With stacking off the counts and the factor fall to 1 and both cross pitches to 0, despite the
// gap of 0.2. The pitch, its source and the machine limits are still resolved from the input.
TEST(ResolveStack, SwitchedOffKeepsLimitsOnly) {
  StackInput in = DatabaseInput();
  in.enabled = false;
  in.units = 4;
  in.units_cross = 3;
  in.datasheet_max = 5;
  in.datasheet_pitch_m = 0.35;
  in.extra_gap_cross_m = 0.2;
  StackLayout s = ResolveStack(in, 0.01);
  EXPECT_FALSE(s.enabled);
  EXPECT_EQ(s.units, 1);
  EXPECT_EQ(s.units_cross, 1);
  EXPECT_DOUBLE_EQ(s.lumens_factor, 1.0);
  EXPECT_DOUBLE_EQ(s.cross_pitch, 0.0);
  EXPECT_DOUBLE_EQ(s.cross_pitch_min_m, 0.0);
  EXPECT_EQ(s.model_max, 5);
  EXPECT_DOUBLE_EQ(s.pitch, 0.35);
  EXPECT_EQ(s.pitch_source, PitchSource::DATASHEET);

  // The datasheet pitch of 0.35 is still set, so 0.45 shows that the frame keeps its precedence
  // while the stack is off.
  in.frame_choice = 1009;
  in.db_frame_id = 9;
  in.db_frame_pitch_m = 0.45;
  in.db_frame_max_table = 6;
  s = ResolveStack(in, 0.01);
  EXPECT_DOUBLE_EQ(s.pitch, 0.45);
  EXPECT_EQ(s.pitch_source, PitchSource::FRAME);
  EXPECT_EQ(s.frame_max_table, 6);
  EXPECT_EQ(s.units, 1);
}

TEST(MachineCount, HugeCountsDoNotOverflow) {
  StackInput in = DatabaseInput();
  in.units = kIntMax;
  in.units_cross = kIntMax;
  const StackLayout s = ResolveStack(in, 0.01);
  // The cast comes before the multiplication so that the product is formed in 64 bits. It is about
  // 4.6e18, below the int64 limit of about 9.2e18, whereas an int32 product would overflow.
  const std::int64_t expected = static_cast<std::int64_t>(kIntMax) * kIntMax;
  EXPECT_EQ(MachineCount(s), expected);
  EXPECT_DOUBLE_EQ(s.lumens_factor, static_cast<double>(expected));
  EXPECT_GT(s.lumens_factor, 0.0);

  StackGeometry g{true, 3, 2, 0.3, 0.5};
  EXPECT_EQ(MachineCount(g), 6);
  // A column count of 0 is taken as 1, giving 3 x 1 machines. With one row as well, nothing is
  // stacked and the count is 1.
  g.units_cross = 0;
  EXPECT_EQ(MachineCount(g), 3);
  g.units = 1;
  EXPECT_FALSE(IsStacked(g));
  EXPECT_EQ(MachineCount(g), 1);
  g = {false, 4, 4, 0.3, 0.5};
  EXPECT_EQ(MachineCount(g), 1);
}

// Losses are clamped to the range 0 to 100 percent: 150 leaves no light on the screen and -5
// counts as no loss.
TEST(RigLoad, Figures) {
  RigLoadFigures r = RigLoad(10000.0, 20.0, 800.0, 150.0, 3);
  EXPECT_EQ(r.machines, 3);
  EXPECT_DOUBLE_EQ(r.loss_percent, 100.0);
  EXPECT_DOUBLE_EQ(r.rig_lumens, 30000.0);
  EXPECT_DOUBLE_EQ(r.on_screen_lumens, 0.0);
  EXPECT_DOUBLE_EQ(r.weight_kg, 60.0);
  EXPECT_DOUBLE_EQ(r.power_w, 2400.0);
  EXPECT_TRUE(r.load_published);

  // Two machines at 10000 with a loss of 20 percent give 20000 x 0.8 = 16000. A weight and power
  // of zero count as not published.
  r = RigLoad(10000.0, 0.0, 0.0, 20.0, 2);
  EXPECT_DOUBLE_EQ(r.on_screen_lumens, 16000.0);
  EXPECT_FALSE(r.load_published);
  EXPECT_DOUBLE_EQ(r.weight_kg, 0.0);

  // A machine count of 0 is taken as 1. Power alone is enough for the load to be published,
  // although the weight is unusable.
  r = RigLoad(-1.0, -1.0, 500.0, 0.0, 0);
  EXPECT_EQ(r.machines, 1);
  EXPECT_FALSE(r.lumens_published);
  EXPECT_DOUBLE_EQ(r.rig_lumens, 0.0);
  EXPECT_DOUBLE_EQ(r.on_screen_lumens, 0.0);
  EXPECT_FALSE(r.has_weight);
  EXPECT_TRUE(r.has_power);
  EXPECT_TRUE(r.load_published);

  r = RigLoad(5000.0, 0.0, 0.0, -5.0, 1);
  EXPECT_DOUBLE_EQ(r.loss_percent, 0.0);
  EXPECT_DOUBLE_EQ(r.on_screen_lumens, 5000.0);

  r = RigLoad(kNaN, kNaN, kNaN, kNaN, 2);
  EXPECT_FALSE(r.lumens_published);
  EXPECT_FALSE(r.load_published);
  EXPECT_DOUBLE_EQ(r.loss_percent, 0.0);
}

TEST(StackShiftMode, Flags) {
  EXPECT_TRUE(RigNodeEmits(false, 1.0));
  EXPECT_FALSE(RigNodeEmits(true, 1.0));
  EXPECT_FALSE(RigNodeEmits(false, 0.0));
  struct Case {
    bool stacked;
    double ratio;
    bool option;
    bool single;
    bool per_unit;
  };
  // Per-unit parts need a stacked rig, the option and a positive throw ratio. The option on an
  // unstacked projector falls back to single, and a ratio of zero or less yields neither flag.
  for (const Case& c : {Case{true, 1.5, true, false, true}, Case{true, 1.5, false, true, false},
                        Case{false, 1.5, true, true, false}, Case{false, 0.0, true, false, false},
                        Case{true, -1.0, false, false, false}}) {
    const StackShiftFlags f = StackShiftMode(c.stacked, c.ratio, c.option);
    EXPECT_EQ(f.single, c.single);
    EXPECT_EQ(f.per_unit, c.per_unit);
  }
}

// The legacy middle anchor counts whole units: 4 rows give 2 x 0.3 = 0.6 and 3 rows give 1 x 0.3.
// Top gives (3 - 1) x 0.3 = 0.6. Even column counts add half a cross pitch, 0.25, and odd ones add
// nothing. The unknown anchor 7 gets the height of the bottom one.
TEST(StackOrigins, AnchorsAndLegacy) {
  struct Case {
    StackGeometry g;
    StackAnchor anchor;
    Point2D legacy;
  };
  for (const Case& c : {
           Case{{true, 4, 1, 0.3, 0.5}, StackAnchor::MIDDLE, {0.0, 0.6}},
           Case{{true, 3, 1, 0.3, 0.5}, StackAnchor::MIDDLE, {0.0, 0.3}},
           Case{{true, 3, 1, 0.3, 0.5}, StackAnchor::TOP, {0.0, 0.6}},
           Case{{true, 3, 1, 0.3, 0.5}, StackAnchor::BOTTOM, {0.0, 0.0}},
           Case{{true, 1, 4, 0.3, 0.5}, StackAnchor::BOTTOM, {0.25, 0.0}},
           Case{{true, 1, 3, 0.3, 0.5}, StackAnchor::BOTTOM, {0.0, 0.0}},
           Case{{true, 2, 2, 0.3, 0.5}, static_cast<StackAnchor>(7), {0.25, 0.0}},
           Case{{false, 4, 4, 0.3, 0.5}, StackAnchor::TOP, {0.0, 0.0}},
       }) {
    const Point2D o = StackLegacyAppliedOrigin(c.g, c.anchor);
    EXPECT_NEAR(o.x, c.legacy.x, 1e-12);
    EXPECT_NEAR(o.y, c.legacy.y, 1e-12);
  }
  // Here the height is (3 - 1) / 2 x 0.3 = 0.3, and two columns cause no sideways offset, unlike
  // the legacy origin.
  EXPECT_EQ(StackOriginFromAnchor({true, 3, 2, 0.3, 0.5}), (Point2D{0.0, 0.3}));
  EXPECT_EQ(StackOriginFromAnchor({false, 3, 2, 0.3, 0.5}), (Point2D{}));
  EXPECT_EQ(StackOriginFromAnchor({true, 1, 1, 0.3, 0.5}), (Point2D{}));
}

TEST(StackUnits, OffsetsAndProbes) {
  const StackGeometry g{true, 2, 3, 0.4, 0.6};
  // Row 0 of 2 lies half a pitch below the centre, -0.5 x 0.4 = -0.2, and column 0 of 3 a whole
  // cross pitch to the left, -0.6.
  EXPECT_EQ(StackUnitOffset(g, 0, 0), (Point2D{-0.6, -0.2}));
  EXPECT_EQ(StackUnitOffset(g, 1, 2), (Point2D{0.6, 0.2}));
  // The offset (0.6, 0.2) is divided by the picture width of 2 and its vertical part changes sign,
  // giving (0.3, -0.1).
  EXPECT_EQ(StackUnitShiftOffset(g, 2.0, 1, 2), (Point2D{0.3, -0.1}));
  // A picture width this small is not divided by, and the shift offset is zero.
  EXPECT_EQ(StackUnitShiftOffset(g, 1e-6, 1, 2), (Point2D{}));

  // The leftover point shows that the call replaces the contents of the vector and does not append
  // to them.
  std::vector<Point2D> probes{{9, 9}};
  RigProbeOffsets({true, 2, 2, 1.0, 1.0}, 1.0, probes);
  ASSERT_EQ(probes.size(), 4u);
  EXPECT_EQ(probes[0], (Point2D{-0.5, 0.5}));   // row 0, column 0
  EXPECT_EQ(probes[1], (Point2D{0.5, 0.5}));    // row 0, column 1
  EXPECT_EQ(probes[2], (Point2D{-0.5, -0.5}));  // row 1, column 0
  EXPECT_EQ(probes[3], (Point2D{0.5, -0.5}));   // row 1, column 1

  // With one row there are two probes, for columns 0 and 2. The middle column is no corner and is
  // left out.
  RigProbeOffsets({true, 1, 3, 1.0, 1.0}, 1.0, probes);
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[0], (Point2D{-1.0, 0.0}));
  EXPECT_EQ(probes[1], (Point2D{1.0, 0.0}));

  RigProbeOffsets({true, 1, 1, 1.0, 1.0}, 1.0, probes);
  EXPECT_TRUE(probes.empty());
  RigProbeOffsets({true, 2, 2, 1.0, 1.0}, 1e-6, probes);
  EXPECT_TRUE(probes.empty());

  // Huge counts give four corner probes and no overflow.
  RigProbeOffsets({true, kIntMax, kIntMax, 1.0, 1.0}, 1.0, probes);
  ASSERT_EQ(probes.size(), 4u);
  // The last column index is kIntMax - 1 and the centre lies at half of that, so the offset is the
  // other half.
  EXPECT_DOUBLE_EQ(probes[3].x, (kIntMax - 1) / 2.0);

  EXPECT_EQ(RigCentringShift({}), (Point2D{}));
  // The points centre on (2, 3), and the shift that brings them back to the origin is the negative
  // of that.
  const std::vector<Point2D> lopsided{{1, 2}, {3, 4}};
  EXPECT_EQ(RigCentringShift(lopsided), (Point2D{-2, -3}));
}

// The corner probes of any symmetric rig centre on the origin, and each
// probe is the shift offset of a corner unit.
TEST(StackUnits, RandomRigsProbesAreCornersAroundTheCentre) {
  // The fixed seed repeats the generator's sequence from run to run, though the distributions may
  // map it to different values under another standard library.
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> count(1, 9);
  std::uniform_real_distribution<double> length(0.0, 3.0);
  for (int i = 0; i < 500; ++i) {
    const StackGeometry g{true, count(rng), count(rng), length(rng), length(rng)};
    // Keeping the width at 0.1 or more stays clear of the tiny widths for which no probes are
    // produced.
    const double d = 0.1 + length(rng);
    std::vector<Point2D> probes;
    RigProbeOffsets(g, d, probes);
    if (!IsStacked(g)) {
      EXPECT_TRUE(probes.empty());
      continue;
    }
    // A direction with more than one unit contributes two ends, so a full grid has four corners
    // and a single row or column has two.
    const std::size_t expected = (g.units > 1 ? 2u : 1u) * (g.units_cross > 1 ? 2u : 1u);
    ASSERT_EQ(probes.size(), expected);
    const Point2D c = RigCentringShift(probes);
    EXPECT_NEAR(c.x, 0.0, 1e-12);
    EXPECT_NEAR(c.y, 0.0, 1e-12);
    // Rows are the outer loop of the probes, which makes the last one the top row's last column.
    // Exact equality is asked for, not closeness.
    const Point2D last = StackUnitShiftOffset(g, d, g.units - 1, g.units_cross - 1);
    EXPECT_EQ(probes.back(), last);
    // Moving the rig and moving it back restores the shift.
    const Point2D move{length(rng) - 1.5, length(rng) - 1.5};
    const Point2D s = ShiftAfterRigMove(0.1, -0.2, move, d);
    const Point2D back = ShiftAfterRigMove(s.x, s.y, {-move.x, -move.y}, d);
    EXPECT_NEAR(back.x, 0.1, 1e-12);
    EXPECT_NEAR(back.y, -0.2, 1e-12);
  }
}

TEST(ShiftAfterRigMove, Cases) {
  // Horizontally 0.1 + 0.5 / 2 = 0.35, and vertically 0.2 - 0.25 / 2 = 0.075: raising the rig
  // lowers the vertical shift.
  const Point2D moved = ShiftAfterRigMove(0.1, 0.2, {0.5, 0.25}, 2.0);
  EXPECT_NEAR(moved.x, 0.35, 1e-15);
  EXPECT_NEAR(moved.y, 0.075, 1e-15);
  // A zero or negative picture width leaves the shift as it was.
  EXPECT_EQ(ShiftAfterRigMove(0.1, 0.2, {0.5, 0.25}, 0.0), (Point2D{0.1, 0.2}));
  EXPECT_EQ(ShiftAfterRigMove(0.1, 0.2, {0.5, 0.25}, -1.0), (Point2D{0.1, 0.2}));
}

TEST(RefitCustomFrame, ScalesEachAxis) {
  Triple frame{0.0, 60.0, 80.0};
  // The width goes from 1.2 x 50 = 60 to 120 as the body doubles, and the height from 60 to 30 as
  // the body halves.
  RefitCustomFrame({50.0, 30.0, 0.0}, {100.0, 15.0, 70.0}, frame, 1.0);
  EXPECT_DOUBLE_EQ(frame[0], 120.0);  // unset side: 1.2 x old body side, scaled
  EXPECT_DOUBLE_EQ(frame[1], 30.0);
  EXPECT_DOUBLE_EQ(frame[2], 80.0);   // old side 0: unchanged

  frame = {40.0, -1.0, 10.0};
  // The sides come to 40 x 0.5 / 50 = 0.4, to zero and to NaN, and all three end at the floor of
  // 1.
  RefitCustomFrame({50.0, 30.0, 20.0}, {0.5, 0.0, kNaN}, frame, 1.0);
  EXPECT_DOUBLE_EQ(frame[0], 1.0);  // never below the floor
  EXPECT_DOUBLE_EQ(frame[1], 1.0);
  EXPECT_DOUBLE_EQ(frame[2], 1.0);

  // Plain scaling has no floor and lets negative values through.
  EXPECT_EQ(ScaleTriple({1.0, -2.0, 3.0}, 0.5), (Triple{0.5, -1.0, 1.5}));
}

}  // namespace
}  // namespace common_drave
