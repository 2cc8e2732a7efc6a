/*
 * Checks the calculation block from two sides: its free functions and editor are called directly,
 * and its area is painted in a small dialog and judged by the recorded drawing operations.
 * Filled() supplies one block of distinct figures that the file, text and drawing tests share, so
 * a field read from the wrong place shows as a wrong number. Tests that need a host reset it
 * first, and the drawing fixture does so before each test. A drawing test sets the value, opens
 * the dialog, paints, and then reads the area's draw list while that dialog is still alive.
 */
#include "ui/am_gadget_calc_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "cinema/dialog.h"
#include "cinema/hyperfile.h"
#include "cinema/input.h"
#include "cinema_testing.h"
#include "optics/lens/throw_rules.h"
#include "ui/am_gadgets.h"

namespace cinema {
namespace {

using talvo::CalcBlockData;

// Compares unequal to everything, itself included, so an expected result can't be NaN; it serves
// only as input.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Height and the unknown kind -1 take the distance floor: 0.5 and 0.02 both become 1. The ceiling
// is 1e18 in the displayed unit, which for lengths held in centimetres and shown in metres is
// 1e20.
TEST(CalcBlockRules, RequestsAreRaisedToTheFloorOfTheirKind) {
  struct Case {
    Int32 kind;
    double value, want;
  };
  const std::vector<Case> cases = {
      {kCalcBlockWidth, 0.001, 0.01},       {kCalcBlockWidth, 250, 250},        {kCalcBlockDistance, 0.5, 1},
      {kCalcBlockPixelSize, -2, 0.001},     {kCalcBlockPixelSize, 1.5, 1.5},    {kCalcBlockIlluminance, 0.05, 0.1},
      {kCalcBlockIlluminance, -30, 0.1},    {kCalcBlockHeight, 0.5, 1},         {-1, 0.02, 1},
      // Thirty typed digits, an infinity or no number: the field's ceiling or the floor.
      {kCalcBlockDistance, 1.2e31, 1e20},   {kCalcBlockWidth, HUGE_VAL, 1e20},  {kCalcBlockPixelSize, 1e30, 1e18},
      {kCalcBlockIlluminance, 1e25, 1e18},  {kCalcBlockIlluminance, kNaN, 0.1}, {kCalcBlockWidth, kNaN, 0.01},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(FloorCalcBlockInput(c.kind, c.value), c.want) << c.kind << " " << c.value;
}

// Lengths are in centimetres, pixel sizes in millimetres and illuminance in lux. Each scene figure
// differs from its request (width 412 against 500, pixel size 2.15 against 3), so a test can tell
// which of the two was used.
CalcBlockData Filled() {
  CalcBlockData d;
  d.mode = 3;
  d.width = 412;
  d.distance_needed = 700;
  d.pixel_size = 2.15;
  d.illuminance = 380;
  d.width_wanted = 500;
  d.pixel_size_requested = 3;
  d.illuminance_requested = 200;
  d.distance = 650;
  d.height = 232;
  return d;
}

TEST(CalcBlockRules, CompareOrdersByModeThenTheFirstDifferentFigure) {
  // Through the data type's registered class, as the host compares values.
  testing::ResetHost();
  // The comparison below goes through the registered data type, so registration has to succeed
  // first, and after the host reset; the assertion stops the test otherwise.
  ASSERT_TRUE(talvo::RegisterAmGadgets());
  CalcBlockData a, b;
  EXPECT_EQ(CompareCustomData(a, b), 0);
  struct Case {
    const char* what;
    void (*change_a)(CalcBlockData&);
    void (*change_b)(CalcBlockData&);
    Int32 want;
  };
  // Each row changes one field on each side of two default blocks. In the second, a's mode 4
  // outranks b's width of 900, giving 1 although a's width is the smaller. In the fourth,
  // distance_needed comes before height, so 5 against the default settles it before 1e9 is looked
  // at. Two NaN distances give 1, not 0, whichever block comes first.
  const std::vector<Case> cases = {
      {"a's mode smaller", [](CalcBlockData& d) { d.mode = 1; }, [](CalcBlockData& d) { d.mode = 3; }, -1},
      {"a's mode greater, figures aside", [](CalcBlockData& d) { d.mode = 4; },
       [](CalcBlockData& d) { d.width = 900; }, 1},
      {"b's first figure greater", [](CalcBlockData&) {}, [](CalcBlockData& d) { d.width = 1; }, -1},
      {"the first difference decides", [](CalcBlockData& d) { d.distance_needed = 5; },
       [](CalcBlockData& d) { d.height = 1e9; }, 1},
      {"the last figure", [](CalcBlockData&) {}, [](CalcBlockData& d) { d.height = 2; }, -1},
      {"a NaN never equals", [](CalcBlockData& d) { d.distance = kNaN; }, [](CalcBlockData& d) { d.distance = kNaN; }, 1},
  };
  for (const Case& c : cases) {
    // Fresh blocks for each case, so that no change carries over into the next one.
    CalcBlockData x, y;
    c.change_a(x);
    c.change_b(y);
    EXPECT_EQ(CompareCustomData(x, y), c.want) << c.what;
  }
}

TEST(CalcBlockRules, TheSceneFileKeepsTheModeAndTheFirstFourFigures) {
  HyperFile file;
  ASSERT_TRUE(Filled().Write(file));
  // The mode and four figures make five values. The count is asserted because the next check
  // indexes the list.
  ASSERT_EQ(file.Values().size(), 5u);
  EXPECT_EQ(file.Values()[0].data.GetType(), Int32(DataType::Int32));
  CalcBlockData read;
  ASSERT_TRUE(read.Read(file, 0));
  EXPECT_EQ(read.mode, 3);
  EXPECT_EQ(read.width, 412);
  // The stored distance is distance_needed; the separate field distance is not written and comes
  // back as 0 below.
  EXPECT_EQ(read.distance_needed, 700);
  EXPECT_EQ(read.pixel_size, 2.15);
  EXPECT_EQ(read.illuminance, 380);
  // The requests, distance and height wait for the projector to refill them.
  EXPECT_EQ(read.width_wanted, 0);
  EXPECT_EQ(read.distance, 0);
  EXPECT_EQ(read.height, 0);
}

TEST(CalcBlockRules, ShortAndDamagedReads) {
  {  // a file cut after the width: the fields read so far stay, the rest keep their values
    HyperFile file({{GeData(Int32(2))}, {GeData(150.0)}});
    CalcBlockData d = Filled();
    EXPECT_FALSE(d.Read(file, 0));
    EXPECT_EQ(d.mode, 2);
    EXPECT_EQ(d.width, 150);
    // 700 is what Filled() put there: a failed read neither clears the block nor rolls back the
    // mode and width already taken, so a caller must check the result before using the block.
    EXPECT_EQ(d.distance_needed, 700);
  }
  {  // a value of the wrong type fails the read
    // The mode comes first and is stored as an Int32, so a floating-point value in its place is
    // refused.
    HyperFile file({{GeData(1.0)}});
    CalcBlockData d;
    EXPECT_FALSE(d.Read(file, 0));
  }
  {  // a file that refuses writes fails the write
    HyperFile file;
    Int32 none = 0;
    // Reading from the empty file fails, and that failure is what leaves the file refusing the
    // write that follows.
    ASSERT_FALSE(file.ReadInt32(&none));
    EXPECT_FALSE(Filled().Write(file));
  }
}

TEST(CalcBlockRules, RowOrderPutsTheInputFirstAndTheHeightAfterTheWidth) {
  using R = std::array<Int32, 5>;
  // Short names keep the expected orders readable as rows. Each order holds every kind once: an
  // input moved to the top is not repeated at its usual place, and the height moves along with the
  // width.
  const Int32 W = kCalcBlockWidth, H = kCalcBlockHeight, L = kCalcBlockDistance, P = kCalcBlockPixelSize,
              E = kCalcBlockIlluminance;
  using common_drave::OpticsMode;
  EXPECT_EQ(CalcBlockRowKinds(OpticsMode::SW), (R{W, H, L, P, E}));
  EXPECT_EQ(CalcBlockRowKinds(OpticsMode::L), (R{L, W, H, P, E}));
  EXPECT_EQ(CalcBlockRowKinds(OpticsMode::Pixel), (R{P, L, W, H, E}));
  EXPECT_EQ(CalcBlockRowKinds(OpticsMode::Lux), (R{E, L, W, H, P}));
  CalcBlockData d;
  // Stored modes run from 1 to 4, so 0 falls back to the width mode.
  d.mode = 0;
  EXPECT_EQ(CalcBlockShownMode(d), OpticsMode::SW);
}

TEST(CalcBlockRules, ValueAndEditTexts) {
  // Widths and heights arrive in centimetres and are shown in metres, so 412 becomes 4.12.
  EXPECT_EQ(FormatCalcBlockValue(kCalcBlockWidth, 412), "4.12 m");
  EXPECT_EQ(FormatCalcBlockValue(kCalcBlockHeight, 232.5), "2.33 m");
  EXPECT_EQ(FormatCalcBlockValue(kCalcBlockPixelSize, 2.154), "2.15 mm");
  EXPECT_EQ(FormatCalcBlockValue(kCalcBlockIlluminance, 379.6), "380 lux");
  // Only the first four characters are compared, because the later digits of so large a number are
  // those of the nearest double and not plain zeros.
  EXPECT_EQ(FormatCalcBlockValue(kCalcBlockWidth, 1e300).substr(0, 4), "1000");  // no truncation
  CalcBlockData d = Filled();
  // The edit text carries no unit and has its own precision: a pixel size gets three decimals here
  // but two in the display. Mode 1 gives width_wanted, 500 cm as 5.00; mode 2 has no separate
  // request field and gives distance, 650 cm as 6.50.
  const std::vector<std::pair<Int32, std::string>> edits = {{1, "5.00"}, {2, "6.50"}, {3, "3.000"}, {4, "200"}};
  for (const auto& [mode, text] : edits) {
    d.mode = mode;
    EXPECT_EQ(CalcBlockEditText(d), text) << mode;
  }
}

// Keys as the host sends them: code, qualifiers, typed text.
struct Key {
  Int32 code = 0;
  Int32 qualifier = 0;
  std::string typed{};
};
// A printable key carries its character both as the code and as the typed text.
Key Char(char c) { return {Int32(c), 0, std::string(1, c)}; }

TEST(CalcBlockRules, TheEditorTakesDigitsOneSeparatorAndALeadingMinus) {
  struct Case {
    const char* what;
    std::string start;
    // The selection lies between caret and anchor, in either order; equal values mean that nothing
    // is selected.
    Int32 caret, anchor;
    std::vector<Key> keys;
    std::string want;
    Int32 want_caret, want_anchor;
  };
  const Key back{kKeyBackspace}, del{kKeyDelete}, left{kKeyLeft}, right{kKeyRight}, home{kKeyHome}, end{kKeyEnd};
  const Key shift_home{kKeyHome, kQualifierShift}, ctrl_a{'a', kQualifierCtrl}, ctrl_upper_a{'A', kQualifierCtrl};
  // In the first row the 1 replaces the whole of 4.12, old separator included, which is why the
  // comma is then accepted, and it stays a comma. With 1234, caret 1 and anchor 3, delete removes
  // the 2 and 3 and leaves both positions at 1. Ctrl+A puts the anchor at 0 and the caret at the
  // end, while shift+home moves the caret alone.
  const std::vector<Case> cases = {
      {"typing replaces the whole selection", "4.12", 4, 0, {Char('1'), Char(','), Char('5')}, "1,5", 3, 3},
      {"a second separator is refused", "1.5", 3, 3, {Char('.'), Char(',')}, "1.5", 3, 3},
      {"a minus only at the start", "35", 1, 1, {Char('-')}, "35", 1, 1},
      {"a minus at the start", "35", 0, 0, {Char('-'), Char('-')}, "-35", 1, 1},
      {"letters and spaces are ignored", "7", 1, 1, {Char('x'), Char(' '), {0, 0, ""}}, "7", 1, 1},
      {"backspace deletes the byte before the caret", "123", 2, 2, {back}, "13", 1, 1},
      {"backspace at the start", "12", 0, 0, {back}, "12", 0, 0},
      {"delete deletes the byte after the caret", "123", 1, 1, {del}, "13", 1, 1},
      {"delete at the end", "12", 2, 2, {del}, "12", 2, 2},
      {"delete takes the selection", "1234", 1, 3, {del}, "14", 1, 1},
      {"arrows clamp and drop the selection", "12", 0, 2, {left, left, right, right, right}, "12", 2, 2},
      {"shift keeps the anchor", "123", 2, 2, {shift_home}, "123", 0, 2},
      {"home and end", "123", 1, 1, {end, home}, "123", 0, 0},
      {"ctrl+a selects all, either case", "123", 1, 1, {ctrl_a}, "123", 3, 0},
      {"ctrl+A", "123", 3, 3, {ctrl_upper_a, Char('9')}, "9", 1, 1},
  };
  for (const Case& c : cases) {
    CalcBlockEditor e;
    e.Begin(kCalcBlockWidth, c.start);
    // Set after Begin, so that the case's positions replace the selection the editor starts with.
    e.caret = c.caret;
    e.anchor = c.anchor;
    // A refused character also counts as Handled; only the text and the positions tell that it was
    // ignored.
    for (const Key& k : c.keys) EXPECT_EQ(CalcBlockEditKey(e, k.code, k.qualifier, k.typed), CalcBlockKey::Handled);
    EXPECT_EQ(e.text, c.want) << c.what;
    EXPECT_EQ(e.caret, c.want_caret) << c.what;
    EXPECT_EQ(e.anchor, c.want_anchor) << c.what;
  }
  CalcBlockEditor e;
  e.Begin(kCalcBlockWidth, "1");
  // The key function reports what the key asks for, and acting on Commit or Cancel is left to its
  // caller.
  EXPECT_EQ(CalcBlockEditKey(e, kKeyEnter, 0, ""), CalcBlockKey::Commit);
  EXPECT_EQ(CalcBlockEditKey(e, kKeyEscape, 0, ""), CalcBlockKey::Cancel);
}

// The block at a given width in a dialog of its own, its area painted on demand.
class BlockDialog : public GeDialog {
 public:
  explicit BlockDialog(Int32 width) : width_(width) {}
  bool CreateLayout() override {
    // Without a border the area gets the full requested width, which the pixel checks below rely
    // on.
    GroupBorderSpace(0, 0, 0, 0);
    AddUserArea(1000, kLayoutFillWidth | kLayoutFillHeight, width_, 192);
    return AttachUserArea(area, 1000);
  }
  // Its owner stays null here. That is enough for painting, but input that changes the value goes
  // through the owner and would need one.
  CalcBlockArea area;

 private:
  Int32 width_;
};

class CalcBlockDrawing : public ::testing::Test {
 protected:
  void SetUp() override { testing::ResetHost(); }
  // The texts drawn at or below y (the result rows start at 72), in order.
  static std::vector<AreaTextOp> TextsFrom(const AreaDrawList& list, Int32 y) {
    // Draw order is kept, so the result rows come out as triples of label, scene figure and figure
    // to honour; starting at 72 leaves out the tabs and the value box.
    std::vector<AreaTextOp> out;
    for (const AreaTextOp& t : list.All<AreaTextOp>())
      if (t.y >= y) out.push_back(t);
    return out;
  }
  // Returns a reference into the dialog's area, so the dialog must outlive its use. The opening is
  // checked with EXPECT because gtest's fatal assertions can't be used in a function that returns
  // a value.
  const AreaDrawList& Paint(BlockDialog& dlg, const CalcBlockData& d, bool mixed = false) {
    dlg.area.SetValue(d, mixed);
    EXPECT_TRUE(dlg.Open(kDialogAsync, 1, 0, 0));
    dlg.area.Paint();
    return dlg.area.GetDrawList();
  }
};

TEST_F(CalcBlockDrawing, TheSecondColumnShowsTheLibrarysAnswerToTheRequest) {
  BlockDialog dlg(380);
  const CalcBlockData d = Filled();  // mode 3: pixel size
  const AreaDrawList& list = Paint(dlg, d);
  // The expected second column is taken from the library itself, so the test checks that the block
  // passes the right figures and shows each answer in the right row, without repeating the optics.
  const common_drave::HonourRequestResult r =
      common_drave::HonourRequest(common_drave::OpticsMode::Pixel, d.width, d.distance, d.pixel_size, d.illuminance, d.width_wanted,
                                  d.pixel_size_requested, d.illuminance_requested, 100);
  const std::vector<std::string> want = {
      // label, from scene, to honour it; rows of mode 3
      "Pixel size",     FormatCalcBlockValue(2, d.pixel_size),  FormatCalcBlockValue(2, r.pixel_size),
      "Distance from target", FormatCalcBlockValue(1, d.distance), FormatCalcBlockValue(1, r.distance),
      "Screen width",   FormatCalcBlockValue(0, d.width),       FormatCalcBlockValue(0, r.width),
      "Screen height",  FormatCalcBlockValue(4, d.height),      "-",
      "Illuminance",    FormatCalcBlockValue(3, d.illuminance), FormatCalcBlockValue(3, r.lux),
  };
  std::vector<std::string> got;
  for (const AreaTextOp& t : TextsFrom(list, 72)) got.push_back(t.text);
  EXPECT_EQ(got, want);
  // A fixed figure beside the computed ones: 412 x 3 / 2.15 is about 574.9 cm, shown as 5.75 m.
  EXPECT_EQ(FormatCalcBlockValue(0, r.width), "5.75 m");  // 3 mm over 2.15 mm: 4.12 m x 1.395
  // The value box shows the request of the input, right-aligned 8 pixels from the edge.
  const auto texts = list.All<AreaTextOp>();
  // The first match is taken, so the value box must be drawn before any result row with the same
  // text; the bold font checked below confirms which one was found.
  const auto box = std::find_if(texts.begin(), texts.end(), [](const AreaTextOp& t) { return t.text == "3.00 mm"; });
  ASSERT_NE(box, texts.end());
  EXPECT_EQ(box->font, kFontBold);
  EXPECT_EQ(box->x + dlg.area.DrawGetTextWidth(box->text), 380 - 8);
}

TEST_F(CalcBlockDrawing, DistanceModeAndTheHeightRowHaveNothingToHonour) {
  BlockDialog dlg(380);
  CalcBlockData d = Filled();
  d.mode = 2;
  const AreaDrawList& list = Paint(dlg, d);
  const std::vector<AreaTextOp> rows = TextsFrom(list, 72);
  // Five rows of three texts; the assertion guards the indexing, which reaches 14.
  ASSERT_EQ(rows.size(), 15u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(rows[3 * i + 2].text, "-") << i;
    EXPECT_EQ(rows[3 * i + 2].font, kFontStandard);
  }
  EXPECT_EQ(rows[0].text, "Distance from target");
  // A dash is centred in its column.
  const Int32 L = dlg.area.labelWidth, G2 = (380 - L) / 2;
  // The second column starts at L + G2 and runs to the right edge, so it takes the odd pixel when
  // the halving leaves one. With L = 101, G2 is 139 and the column is 140 wide.
  EXPECT_EQ(rows[2].x, L + G2 + (380 - L - G2 - dlg.area.DrawGetTextWidth("-")) / 2);
}

TEST_F(CalcBlockDrawing, TheLabelColumnAndTabsFollowTheWidth) {
  // A narrow, a usual and a wide block; at 150 the label column has only the range 40 to 75 to fit
  // in.
  for (const Int32 width : {150, 380, 900}) {
    BlockDialog dlg(width);
    const AreaDrawList& list = Paint(dlg, Filled());
    const Int32 L = dlg.area.labelWidth;
    EXPECT_GE(L, 40);
    EXPECT_LE(L, width / 2);
    // Four tab frames across L..width, the selected one (mode 3) in the accent.
    const Int32 F = (width - L) / 4;
    const auto rects = list.All<AreaRectOp>();
    for (Int32 i = 0; i < 4; ++i) {
      // The last tab takes what the division by four leaves over. With width 150 and L = 61, F is
      // 22 and the last tab is 23 wide, ending exactly at the right edge.
      const Int32 x0 = L + i * F, G = i < 3 ? F : width - 3 * F - L;
      const auto fill = std::find_if(rects.begin(), rects.end(), [&](const AreaRectOp& r) {
        // The fill lies two pixels inside its frame on either side: the tab's last pixel is x0 + G
        // - 1, and the fill ends two before it.
        return r.x1 == x0 + 2 && r.y1 == 3 && r.x2 == x0 + G - 3 && r.y2 == 22;
      });
      EXPECT_NE(fill, rects.end()) << width << " tab " << i;
    }
  }
}

TEST_F(CalcBlockDrawing, AMixedValueShowsOnlyThatTheSelectionDiffers) {
  BlockDialog dlg(380);
  const AreaDrawList& list = Paint(dlg, Filled(), true);
  // The whole list is compared, so tab names, the value box and result rows must all be absent;
  // the figures of one projector would mislead when several differ.
  EXPECT_EQ(list.Texts(), std::vector<std::string>{"Selection differs"});
  EXPECT_EQ(list.All<AreaTextOp>()[0].x, 8);
}

TEST_F(CalcBlockDrawing, AModeWithoutATabIsShownAsTheWidthMode) {
  BlockDialog dlg(380);
  CalcBlockData d = Filled();
  d.mode = 77;
  const AreaDrawList& list = Paint(dlg, d);
  const std::vector<AreaTextOp> rows = TextsFrom(list, 72);
  ASSERT_FALSE(rows.empty());
  // The first row is the input of the shown mode, so its label reveals which mode the stored 77
  // was drawn as.
  EXPECT_EQ(rows[0].text, "Screen width");
}

}  // namespace
}  // namespace cinema
