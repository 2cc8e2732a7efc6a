// The Calculation Block and the Throw Ratio Scale of a projector, used through played input as a
// designer uses them: what reaches the projector, compared with the library's optics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema/dialogs.h"
#include "cinema/resource.h"
#include "module_fixture.h"
#include "formatting/number_format.h"
#include "optics/lens/throw_rules.h"
#include "projector/projector_params.h"
#include "projector_state_fixture.h"
#include "projector/projector_texts.h"
#include "ui/am_gadget_calc_block.h"
#include "ui/am_gadget_panel.h"
#include "ui/am_gadget_tr_scale.h"
#include "ui/typed_decimal.h"

namespace {

using namespace cinema;
using talvo::CalcBlockData;
using talvo::TrScaleData;
using T = InputEventType;

using BlockPanel = GadgetPanel<CalcBlockGui, CalcBlockData>;
using ScalePanel = GadgetPanel<TrScaleGui, TrScaleData>;

// Played input, built step by step 20 ms apart.
class Input {
 public:
  // Coordinates are those of the dialog, so a test converts area pixels with ScreenX and ScreenY
  // first. Returning the builder lets steps be chained in the order they will be played.
  Input& Move(Float x, Float y) { return Add(Mouse(T::MouseMove, x, y)); }
  Input& Press(Float x, Float y, Int32 q = 0) {
    InputEvent e = Mouse(T::MouseDown, x, y);
    e.qualifiers = q;
    return Add(e);
  }
  Input& Release(Float x, Float y) { return Add(Mouse(T::MouseUp, x, y)); }
  Input& Click(Float x, Float y) { return Press(x, y).Release(x, y); }
  // Four events in a row: down, up, the double-click event and its release, 80 ms in all. The
  // double click is an event type of its own, so two plain Clicks in quick succession remain two
  // single clicks in the timeline.
  Input& DoubleClick(Float x, Float y) {
    Click(x, y);
    Add(Mouse(T::DoubleClick, x, y));
    return Release(x, y);
  }
  Input& Key(Int32 code, const std::string& text = "", Int32 q = 0) {
    InputEvent e;
    e.type = T::KeyDown;
    e.qualifiers = q;
    e.key = code;
    e.text = text;
    return Add(e);
  }
  Input& Type(const std::string& s) {
    // The cast to unsigned char keeps the key code of a byte above 127 from turning negative where
    // char is signed.
    for (char c : s) Key(Int32(static_cast<unsigned char>(c)), std::string(1, c));
    return *this;
  }
  // The pointer rests at (x, y) long enough for the areas' timers to notice it.
  Input& Rest(Float x, Float y) { return Move(x, y).Wait(100).Move(x, y).Wait(100).Move(x, y); }
  // Adds no event, it just moves the time on. The next event then comes ms + 20 after the previous
  // one, so Wait(40).Move(...) puts a move 60 ms later.
  Input& Wait(UInt32 ms) {
    time_ += ms;
    return *this;
  }
  // The clipboard text travels in the timeline as an event, so it has to be added before the paste
  // key that reads it.
  Input& Clipboard(const std::string& text) {
    InputEvent e;
    e.type = T::Clipboard;
    e.text = text;
    return Add(e);
  }
  // Plays what has been gathered and empties the list, so the next batch does not repeat it. The
  // time is kept: a later batch continues with rising time stamps, which timers and blinking
  // depend on.
  void PlayInto(GeDialog* dlg) {
    PlayDialogInput(dlg, timeline_);
    timeline_.events.clear();
  }

 private:
  // Takes the event by value because the time stamp is written into the copy. Every step passes
  // through here, which is what keeps the times strictly rising.
  Input& Add(InputEvent e) {
    time_ += 20;
    e.time = time_;
    timeline_.events.push_back(e);
    return *this;
  }
  static InputEvent Mouse(T type, Float x, Float y) {
    InputEvent e;
    e.type = type;
    e.x = x;
    e.y = y;
    return e;
  }
  // The time moves on before an event is stamped, so the first one carries 1020.
  UInt32 time_ = 1000;
  InputTimeline timeline_;
};

// The picture of a gadget's window, saved under the name; the value box's frame is there in the
// accent colour of the outline.
void SavePicture(GeDialog* dlg, const std::string& name) {
  // The caller owns the picture and frees it below. A null picture ends just this helper, as
  // ASSERT returns from the function it stands in; the calling test runs on with the failure
  // recorded.
  BaseBitmap* picture = DrawDialog(dlg);
  ASSERT_NE(picture, nullptr);
  std::filesystem::create_directories(TALVO_TEST_PICTURES_DIR);
  // EXPECT rather than ASSERT, so that a failed save still reaches the Free below.
  EXPECT_TRUE(picture->Save(Filename(std::filesystem::path(TALVO_TEST_PICTURES_DIR) / name)));
  BaseBitmap::Free(picture);
}

// Common ground of both gadgets' tests: one projector with its figures filled in, a clock under
// the test's control and an input builder. The derived fixtures add the panel, which can be shown
// once this SetUp has prepared the projector.
class GadgetInputTest : public ProjectorObjectTest {
 protected:
  void SetUp() override {
    ProjectorObjectTest::SetUp();
    ASSERT_TRUE(GeResource().Init(Filename(TALVO_PLUGIN_DIR)));  // the projector's page
    // With a clock that starts at 0 and does not follow real time, blinking and hover checks give
    // the same result on a slow machine.
    cinema::testing::UseFakeClock(0);
    // A custom projector, 6.25 m wide at 4 m (ratio 0.8), refreshed twice as the host does, so
    // that its requests hold its present figures.
    talvo::FillCalcBlock(op_, nullptr, false);
    talvo::FillCalcBlock(op_, nullptr, false);
  }
  // Reads the projector's own container, not the gadget's copy, so a check through it proves that
  // the input arrived there.
  double Param(Int32 id) const { return bc_->GetFloat(id); }
  // A second projector beside the first, at another throw ratio.
  BaseObject* SecondProjector() {
    BaseObject* op = BaseObject::Alloc(talvo::kProjectorGeneratorId);
    doc_->InsertObject(op, nullptr, nullptr);
    // A ratio other than the first projector's 0.8 is what makes a selection of the two mixed.
    op->GetDataInstance()->SetFloat(talvo::kProjThrowRatio, 1.2);
    talvo::FillCalcBlock(op, nullptr, false);
    talvo::FillCalcBlock(op, nullptr, false);
    return op;
  }
  // Kept for the whole test, so its time runs on across all batches played into the panel.
  Input input;
};

// Shows the block for the one projector and turns places inside the area into dialog coordinates.
// The places are worked out from the area's present width and label width, so the tests hold at
// other layout sizes.
class CalcBlockInput : public GadgetInputTest {
 protected:
  void SetUp() override {
    GadgetInputTest::SetUp();
    panel = std::make_unique<BlockPanel>(std::vector<BaseObject*>{op_}, talvo::kProjCalcBlock, talvo::kCalcBlockDataId);
    ASSERT_TRUE(panel->Show());
  }
  void TearDown() override {
    panel.reset();  // before the host lets go of the registrations
    GadgetInputTest::TearDown();
  }
  CalcBlockArea& Area() { return panel->gui().area; }
  // The tabs share the width right of the label in four equal parts, and the result is the middle
  // of tab i. With a width of 300 and a label of 100 a tab is 50 wide, so tab 2 is hit at 100 + 2
  // * 50 + 25 = 225.
  Float TabX(Int32 i) const {
    const Int32 L = panel->gui().area.labelWidth, F = (W() - L) / 4;
    return panel->ScreenX(L + i * F + F / 2);
  }
  // Here r counts from the left edge of the value box: a small r hits the left arrow, one just
  // short of the box's width the right arrow.
  Float BoxX(Int32 r) const { return panel->ScreenX(panel->gui().area.ValueBoxX() + r); }
  // Half way between the box's left edge and the area's right edge, well away from the two arrows,
  // so a press there starts a drag or an edit and not a step.
  Float BoxMiddle() const { return BoxX((W() - panel->gui().area.ValueBoxX()) / 2); }
  Int32 W() const { return panel->gui().area.GetWidth(); }
  Float Y(Int32 y) const { return panel->ScreenY(y); }
  // Held by pointer so that a test can put a panel for another selection in its place.
  std::unique_ptr<BlockPanel> panel;
};

TEST_F(CalcBlockInput, ATypedWidthBecomesTheProjectorsWidthAtItsDistance) {
  // The block starts in mode 2, so the mode 1 found after the click must come from the tab.
  ASSERT_EQ(bc_->GetInt32(talvo::kProjOpticsMode), 2);
  const double distance = Param(talvo::kProjDistance);
  // y 12 lies in the row of tabs and y 40 in the row of the value box. The tab comes first because
  // it decides which figure the box edits.
  input.Click(TabX(0), Y(12)).DoubleClick(BoxMiddle(), Y(40)).PlayInto(panel->Dialog());
  EXPECT_EQ(bc_->GetInt32(talvo::kProjOpticsMode), 1);
  ASSERT_FALSE(panel->reports().empty());
  EXPECT_FALSE(panel->reports()[0].Contains(kActionDragging));  // a tab change carries no drag entry
  ASSERT_TRUE(Area().editor.editing);
  // The edit starts from the text the block itself makes of its held data, whatever unit and
  // decimals that uses.
  EXPECT_EQ(Area().editor.text, CalcBlockEditText(panel->Held()));
  EXPECT_EQ(Area().editor.anchor, 0);  // all selected
  EXPECT_EQ(Area().editor.caret, Int32(Area().editor.text.size()));

  // The comma counts as the decimal separator. The typed figure is in metres and the parameter in
  // centimetres, so 4.5 becomes 450. The whole text was selected, so the first key replaces it.
  input.Type("4,5").Key(kKeyEnter).PlayInto(panel->Dialog());
  EXPECT_FALSE(Area().editor.editing);
  EXPECT_NEAR(Param(talvo::kProjRequestedWidth), 450, 1e-9);
  EXPECT_NEAR(Param(talvo::kProjImageWidth), 450, 1e-9);
  // The distance stays; the ratio is the one the library gives for that width there.
  EXPECT_NEAR(Param(talvo::kProjDistance), distance, 1e-9);
  // The expected ratio comes straight from the library, not from the gadget, so a gadget that
  // computed optics differently would be caught.
  const common_drave::TargetOpticsResult want =
      common_drave::OpticsFromTarget(common_drave::OpticsMode::SW, distance, 450, 0.8, 100);
  EXPECT_NEAR(Param(talvo::kProjThrowRatio), want.ratio, 1e-12);
  // The block's own copy must follow too, or the next edit would start from stale figures.
  EXPECT_EQ(panel->Held().width_wanted, 450);
  EXPECT_FALSE(panel->reports().back().GetBool(kActionDragging));
}

TEST_F(CalcBlockInput, ATypedPixelSizeGivesTheWidthTheBlockPromised) {
  const double width = Param(talvo::kProjImageWidth);
  input.Click(TabX(2), Y(12)).PlayInto(panel->Dialog());
  ASSERT_EQ(bc_->GetInt32(talvo::kProjOpticsMode), 3);
  EXPECT_NEAR(Param(talvo::kProjImageWidth), width, 1e-9);  // a tab alone changes no figure
  // A copy, taken after the tab change and before the typing, because the promise has to be
  // computed from the figures the user saw at that moment.
  const CalcBlockData before = panel->Held();
  // Asks the library what width a request of 2.0 leads to from those figures. The projector must
  // later arrive at the same width by its own calculation.
  const common_drave::HonourRequestResult promised =
      common_drave::HonourRequest(common_drave::OpticsMode::Pixel, before.width, before.distance, before.pixel_size, before.illuminance,
                                  before.width_wanted, 2.0, before.illuminance_requested, 100);
  input.DoubleClick(BoxMiddle(), Y(40)).Type("2").Key(kKeyEnter).PlayInto(panel->Dialog());
  EXPECT_DOUBLE_EQ(Param(talvo::kProjPixelSize), 2.0);
  // The tolerance is wider here than for values that are merely stored, as this width is the
  // result of two separate calculations.
  EXPECT_NEAR(Param(talvo::kProjImageWidth), promised.width, 1e-6);
  EXPECT_NEAR(panel->Held().pixel_size, 2.0, 1e-9);
}

TEST_F(CalcBlockInput, DraggingThePixelSizeTwoHundredPixelsAddsOneMillimetre) {
  input.Click(TabX(2), Y(12)).PlayInto(panel->Dialog());
  // Read after the tab click, so the drag is measured from the request the box shows in this mode.
  const double start = panel->Held().pixel_size_requested;
  const std::size_t before = panel->reports().size();
  const Float x = BoxMiddle();
  // A drag of 200 pixels adds 1.0, or 0.005 per pixel. The pointer also drifts down from 40 to 60,
  // leaving the box's row: the vertical way must not count and the drag must not break off.
  input.Press(x, Y(40)).Move(x + 50, Y(40)).Move(x + 120, Y(44)).Move(x + 200, Y(60)).Release(x + 200, Y(60));
  input.PlayInto(panel->Dialog());
  // The press alone reports nothing here; the three moves and the release give the four reports.
  ASSERT_EQ(panel->reports().size(), before + 4);  // three steps in the drag, one final change
  // The loop stops one short of the end, since the last report is the final change and must not be
  // marked as part of a drag.
  for (std::size_t i = before; i + 1 < panel->reports().size(); ++i) EXPECT_TRUE(panel->reports()[i].GetBool(kActionDragging));
  EXPECT_FALSE(panel->reports().back().GetBool(kActionDragging));
  EXPECT_NEAR(Param(talvo::kProjPixelSize), start + 1.0, 1e-9);
}

TEST_F(CalcBlockInput, TheArrowsStepTheRequest) {
  input.Click(TabX(3), Y(12)).PlayInto(panel->Dialog());
  const double lux = panel->Held().illuminance_requested;
  // Two presses near the left edge lower the request by 10 each. From 500 that gives 480; from 15
  // it gives 5 and then the floor of 0.1, which is why the expected value goes through max.
  input.Click(BoxX(5), Y(40)).Click(BoxX(5), Y(40)).PlayInto(panel->Dialog());
  EXPECT_NEAR(Param(talvo::kProjIlluminance), std::max(lux - 20, 0.1), 1e-9);
  // Three pixels inside the right edge lies the other arrow, which raises the request by 10 from
  // where the first two clicks left it.
  input.Click(BoxX(W() - Area().ValueBoxX() - 3), Y(40)).PlayInto(panel->Dialog());
  EXPECT_NEAR(Param(talvo::kProjIlluminance), std::max(lux - 20, 0.1) + 10, 1e-9);
}

TEST_F(CalcBlockInput, BadTextsChangeNothingAndLowRequestsAreRaisedToTheFloor) {
  input.Click(TabX(3), Y(12)).PlayInto(panel->Dialog());
  const double lux = Param(talvo::kProjIlluminance);
  // Counted after the tab click, as a change of tab sends a report of its own.
  const std::size_t reports = panel->reports().size();
  struct Case {
    const char* what;
    std::string typed;
  };
  // A lone minus, a lone comma, a second separator refused, digits beyond any double.
  for (const Case& c : {Case{"a lone minus", "-"}, Case{"a lone comma", ","}, Case{"letters around a minus", "x-y"},
                        Case{"beyond a double", std::string(400, '9')}}) {
    // Every case opens a fresh edit. Enter closes it even when the text is refused, so no
    // half-typed value is carried into the next case.
    input.DoubleClick(BoxMiddle(), Y(40)).Type(c.typed).Key(kKeyEnter).PlayInto(panel->Dialog());
    EXPECT_FALSE(Area().editor.editing) << c.what;
    EXPECT_EQ(Param(talvo::kProjIlluminance), lux) << c.what;
    // An unchanged parameter is not enough: a report with the old value would still be a change to
    // the host, so the count must stand still too.
    EXPECT_EQ(panel->reports().size(), reports) << c.what;
  }
  // Escape drops the edit.
  input.DoubleClick(BoxMiddle(), Y(40)).Type("900").Key(kKeyEscape).PlayInto(panel->Dialog());
  EXPECT_EQ(Param(talvo::kProjIlluminance), lux);
  // A minus and 3: below the floor, raised to 0.1 lux.
  input.DoubleClick(BoxMiddle(), Y(40)).Type("-3").Key(kKeyEnter).PlayInto(panel->Dialog());
  // Unlike the lone minus, -3 is a number. It is therefore accepted as a request and then limited,
  // where the texts above were dropped.
  EXPECT_DOUBLE_EQ(Param(talvo::kProjIlluminance), 0.1);
}

TEST_F(CalcBlockInput, ClickingElsewhereCommitsTheEditAndCaretDragsSelect) {
  input.Click(TabX(0), Y(12)).DoubleClick(BoxMiddle(), Y(40)).Type("512").PlayInto(panel->Dialog());
  ASSERT_EQ(Area().editor.text, "512");
  // A press in the box places the caret; dragging selects from there.
  panel->Dialog()->Update();
  const std::vector<Int32> stops = Area().editor.caretX;
  // One stop before each character and one after the last: three characters give four.
  ASSERT_EQ(stops.size(), 4u);
  // Stop 1 lies between the 5 and the 1, stop 3 behind the 2, so the drag selects 12.
  input.Press(panel->ScreenX(stops[1]), Y(40)).Move(panel->ScreenX(stops[3]), Y(40)).Release(panel->ScreenX(stops[3]), Y(40));
  input.PlayInto(panel->Dialog());
  EXPECT_EQ(Area().editor.anchor, 1);
  EXPECT_EQ(Area().editor.caret, 3);
  // The key replaces the selected 12, which turns 512 into 50.
  input.Type("0").PlayInto(panel->Dialog());
  EXPECT_EQ(Area().editor.text, "50");
  input.Click(panel->ScreenX(20), Y(100)).PlayInto(panel->Dialog());  // a result row
  EXPECT_FALSE(Area().editor.editing);
  EXPECT_NEAR(Param(talvo::kProjRequestedWidth), 5000, 1e-9);  // 50 m, typed in metres
}

TEST_F(CalcBlockInput, TheValueBoxShowsTheDragCursorWhileThePointerRestsOnIt) {
  // A single move would not do: the hover state is noticed by a timer, so the pointer is seen at
  // the same place several times over more than 200 ms.
  input.Rest(BoxMiddle(), Y(40)).PlayInto(panel->Dialog());
  EXPECT_TRUE(Area().hover);
  // 16 is the cursor the area asks for where a drag can begin; 0 leaves the choice to the host.
  EXPECT_EQ(panel->Dialog()->GetCursor(), 16);
  // The draw list holds the last drawing, so the dialog is updated before the arrows are looked
  // for in it.
  panel->Dialog()->Update();
  const std::vector<std::string> texts = Area().GetDrawList().Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "<"), texts.end());  // the arrows show
  EXPECT_NE(std::find(texts.begin(), texts.end(), ">"), texts.end());
  input.Rest(TabX(1), Y(12)).PlayInto(panel->Dialog());
  EXPECT_FALSE(Area().hover);
  EXPECT_EQ(panel->Dialog()->GetCursor(), 0);
  // While an edit runs the box shows the text cursor of the host.
  input.DoubleClick(BoxMiddle(), Y(40)).Rest(BoxMiddle(), Y(41)).PlayInto(panel->Dialog());
  EXPECT_TRUE(Area().editor.editing);
  EXPECT_EQ(panel->Dialog()->GetCursor(), 0);
}

TEST_F(CalcBlockInput, TheCaretBlinksAndLosingTheFocusCommits) {
  // End drops the selection and puts the caret behind the text, so the 5 is appended instead of
  // replacing everything.
  input.Click(TabX(0), Y(12)).DoubleClick(BoxMiddle(), Y(40)).Key(kKeyEnd).Type("5").PlayInto(panel->Dialog());
  ASSERT_TRUE(Area().editor.editing);
  const std::string typed = Area().editor.text;
  ASSERT_TRUE(Area().editor.caretVisible);
  // Eight steps of 40 + 20 ms make 480 ms. The moves stay at y 100, off the value box, and carry
  // no press, so they let time pass without ending the edit.
  for (int tick = 0; tick < 8; ++tick) input.Wait(40).Move(panel->ScreenX(20 + tick), Y(100));  // 60 ms apart
  input.PlayInto(panel->Dialog());
  EXPECT_FALSE(Area().editor.caretVisible);  // 480 ms on
  EXPECT_TRUE(Area().editor.hadFocus);
  panel->Dialog()->SetFocus(nullptr);  // the user went to another gadget
  // Nothing is pressed after the focus is gone. The 120 ms up to this move give the area time to
  // notice the loss and commit by itself.
  input.Wait(100).Move(panel->ScreenX(22), Y(100)).PlayInto(panel->Dialog());
  EXPECT_FALSE(Area().editor.editing);
  double metres = 0;
  // The typed text depends on the starting width, so the expected value is parsed from it with the
  // gadget's own rules and then turned from metres into centimetres.
  ASSERT_TRUE(ParseTypedDecimal(typed, &metres));
  EXPECT_NEAR(Param(talvo::kProjRequestedWidth), metres * 100, 1e-9);
}

TEST_F(CalcBlockInput, APictureOfTheBlockWhileTyping) {
  input.Click(TabX(0), Y(12)).DoubleClick(BoxMiddle(), Y(40)).Type("4,5").PlayInto(panel->Dialog());
  SavePicture(panel->Dialog(), "calc_block_typing.png");
  const std::vector<std::string> texts = Area().GetDrawList().Texts();
  // The comma is drawn as it was typed; the text is not put into another number format while the
  // edit runs.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "4,5"), texts.end());
}

TEST_F(CalcBlockInput, AMixedSelectionTakesNoInput) {
  BaseObject* other = SecondProjector();
  // The new panel is built before the assignment destroys the old one, so for a moment both exist.
  panel = std::make_unique<BlockPanel>(std::vector<BaseObject*>{op_, other}, talvo::kProjCalcBlock,
                                       talvo::kCalcBlockDataId);
  ASSERT_TRUE(panel->Show());
  ASSERT_TRUE(panel->gui().mixed);
  const Int32 mode = bc_->GetInt32(talvo::kProjOpticsMode);
  // On a single projector this input would change the mode and set a width of 3 m, so it would
  // show if any part of it got through.
  input.Click(TabX(0), Y(12)).DoubleClick(BoxMiddle(), Y(40)).Type("3").Key(kKeyEnter).PlayInto(panel->Dialog());
  EXPECT_EQ(bc_->GetInt32(talvo::kProjOpticsMode), mode);
  EXPECT_TRUE(panel->reports().empty());
  EXPECT_FALSE(Area().editor.editing);
  // The whole list is compared, so the message must be the one text drawn: no tabs, figures or
  // arrows beside it.
  EXPECT_EQ(Area().GetDrawList().Texts(), std::vector<std::string>{"Selection differs"});
}

// Where the caret stands in a long typed text: its drawn part must stay inside the box.
struct CaretCase {
  const char* what;
  std::vector<std::pair<Int32, Int32>> keys;  // key, qualifier
};
// The cases build on one another within one edit. The first plays no keys, as typing has left the
// caret at the end; the third puts the anchor behind the third character and the caret back at the
// end. Another order would test other caret places.
const CaretCase kLongTextCaretCases[] = {
    {"caret at the end", {}},
    {"caret at the start", {{kKeyHome, 0}}},
    {"caret three in, the rest selected",
     {{kKeyHome, 0}, {kKeyRight, 0}, {kKeyRight, 0}, {kKeyRight, 0}, {kKeyEnd, kQualifierShift}}}};

// A typed value stops at kTypedDecimalMaxLength characters, and wherever the caret goes what
// is drawn of it stays inside the value box, the row's label left alone.
TEST_F(CalcBlockInput, ALongTypedValueStaysInsideTheBox) {
  input.Click(TabX(3), Y(12)).DoubleClick(BoxMiddle(), Y(40)).Type(std::string(400, '9')).PlayInto(panel->Dialog());
  ASSERT_TRUE(Area().editor.editing);
  EXPECT_EQ(Area().editor.text, std::string(kTypedDecimalMaxLength, '9'));
  const Int32 left = Area().ValueBoxX() + 2, right = W() - 3;  // the box's filled field
  for (const CaretCase& c : kLongTextCaretCases) {
    SCOPED_TRACE(c.what);
    for (const auto& [key, q] : c.keys) input.Key(key, "", q);
    input.PlayInto(panel->Dialog());
    panel->Dialog()->Update();
    // Widths are measured with the font set last, so the bold font of the value has to be set
    // before the runs are measured.
    Area().DrawSetFont(kFontBold);
    std::string drawn;
    for (const AreaTextOp& t : Area().GetDrawList().All<AreaTextOp>()) {
      // Rows are told apart by height: the value's row lies between 29 and 50, and what starts
      // left of the box in it is the label.
      if (t.y < 29 || t.y > 50 || t.x < Area().ValueBoxX()) continue;  // the label, the other rows
      EXPECT_GE(t.x, left) << t.text;
      EXPECT_LE(t.x + Area().DrawGetTextWidth(t.text), right) << t.text;
      // A selection can split the value into several runs, so the longest one made of nines alone
      // is kept.
      if (t.text.find_first_not_of('9') == std::string::npos && t.text.size() > drawn.size()) drawn = t.text;
    }
    EXPECT_GT(drawn.size(), 3u) << "the part in sight is drawn";
    for (const AreaLineOp& l : Area().GetDrawList().All<AreaLineOp>())
      if (l.y1 >= 29 && l.y1 <= 50) {
        EXPECT_TRUE(l.x1 >= left && l.x1 <= right) << "the caret at " << l.x1;
      }
  }
  // The last case ended with Shift+End, so the caret stands behind the final character.
  EXPECT_EQ(Area().editor.caret, Int32(kTypedDecimalMaxLength));
}

class TrScaleInput : public GadgetInputTest {
 protected:
  void SetUp() override {
    GadgetInputTest::SetUp();
    // Shown for the same single projector, whose mode leaves the ratio open to the scale; the
    // check below guards that, since the drags would otherwise do nothing.
    panel = std::make_unique<ScalePanel>(std::vector<BaseObject*>{op_}, talvo::kProjTrScale, talvo::kTrScaleDataId);
    ASSERT_TRUE(panel->Show());
    ASSERT_EQ(panel->Held().editable, 1);  // the distance mode lets the scale set the ratio
  }
  void TearDown() override {
    panel.reset();
    GadgetInputTest::TearDown();
  }
  TrScaleArea& Area() { return panel->gui().area; }
  Float X(Int32 x) const { return panel->ScreenX(x); }
  Float Y(Int32 y) const { return panel->ScreenY(y); }
  // The middle of the value box, which spans from W - 86 to W - 11. At a width of 300 that is 214
  // to 289, hit at 252.
  Float BoxX() const { return X(W() - 48); }
  Int32 W() const { return panel->gui().area.GetWidth(); }
  // The ratio the scale should send for a pointer at x, in pixels of the area and not of the
  // screen. It uses the axis cached at the time of the call, so a test asks for it before the
  // input that may change the cache.
  double RatioAt(Int32 x) const {
    const TrScaleData& d = panel->gui().cached;
    return common_drave::FloorThrowRatioInput(TrScaleXToRatio(MakeTrScaleAxis(d, W()), d, x));
  }
  std::unique_ptr<ScalePanel> panel;
};

TEST_F(TrScaleInput, DraggingAlongTheAxisSetsTheRatioAndTheWidthFollowsAtTheDistance) {
  const double distance = Param(talvo::kProjDistance);
  const double want = RatioAt(200);
  // Ends at x 200 but at y 70, off the axis: once the drag has begun, just the horizontal place
  // counts.
  input.Press(X(60), Y(40)).Move(X(120), Y(38)).Move(X(200), Y(70)).Release(X(200), Y(70)).PlayInto(panel->Dialog());
  // In contrast to the block's value box, the press reports at once, as a place on the axis
  // already stands for a ratio.
  ASSERT_EQ(panel->reports().size(), 4u);  // the press, two moves and the final value
  for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(panel->reports()[i].GetBool(kActionDragging)) << i;
  EXPECT_FALSE(panel->reports()[3].GetBool(kActionDragging));
  EXPECT_NEAR(Param(talvo::kProjThrowRatio), want, 1e-12);
  EXPECT_NEAR(Param(talvo::kProjDistance), distance, 1e-9);
  // The width is passed as 0, so the expected width rests on the kept distance and the dragged
  // ratio.
  const common_drave::TargetOpticsResult optics =
      common_drave::OpticsFromTarget(common_drave::OpticsMode::L, distance, 0, want, 100);
  EXPECT_NEAR(Param(talvo::kProjImageWidth), optics.width, 1e-9);
  EXPECT_NEAR(panel->Held().ratio, want, 1e-12);
  // Past the end of the axis the ratio stops at the end.
  input.Press(X(150), Y(40)).Move(X(W() + 90), Y(40)).Release(X(W() + 90), Y(40)).PlayInto(panel->Dialog());
  EXPECT_DOUBLE_EQ(Param(talvo::kProjThrowRatio), panel->gui().cached.scale_max);
}

TEST_F(TrScaleInput, ATypedRatioIsSetAndOneOutsideTheAxisIsClampedIntoIt) {
  input.Click(BoxX(), Y(11)).PlayInto(panel->Dialog());
  ASSERT_TRUE(Area().field.active);
  // The box opens with three decimals, so the ratio 0.8 reads 0.800.
  EXPECT_EQ(Area().field.text, "0.800");
  // Ctrl+A selects the text and must not type an a; the first character then replaces the
  // selection, and the comma serves as the decimal separator.
  input.Key('a', "a", kQualifierCtrl).Type("1,25").Key(kKeyEnter).PlayInto(panel->Dialog());
  EXPECT_FALSE(Area().field.active);
  EXPECT_DOUBLE_EQ(Param(talvo::kProjThrowRatio), 1.25);
  EXPECT_FALSE(panel->reports().back().GetBool(kActionDragging));
  input.DoubleClick(BoxX(), Y(11)).Type("9").Key(kKeyEnter).PlayInto(panel->Dialog());
  EXPECT_DOUBLE_EQ(Param(talvo::kProjThrowRatio), panel->gui().cached.scale_max);  // 1.5
}

TEST_F(TrScaleInput, TextsThatAreNoUsableRatioChangeNothing) {
  const double ratio = Param(talvo::kProjThrowRatio);
  struct Case {
    const char* what;
    std::string typed;
  };
  // The box starts with the whole text selected, so the first key replaces it.
  for (const Case& c : {Case{"zero", "0"}, Case{"a lone point", "."}, Case{"letters and signs", "x-+e"},
                        Case{"beyond a double", std::string(400, '7')}}) {
    // As in the block, Enter ends the edit whether or not the text is usable, so the next case
    // starts from a closed field.
    input.DoubleClick(BoxX(), Y(11)).Type(c.typed).Key(kKeyEnter).PlayInto(panel->Dialog());
    EXPECT_FALSE(Area().field.active) << c.what;
    EXPECT_EQ(Param(talvo::kProjThrowRatio), ratio) << c.what;
    EXPECT_TRUE(panel->reports().empty()) << c.what;
  }
  // An edit left as it began sends nothing either; Escape drops one.
  input.Click(BoxX(), Y(11)).Key(kKeyEnter).PlayInto(panel->Dialog());
  input.DoubleClick(BoxX(), Y(11)).Type("1.1").Key(kKeyEscape).PlayInto(panel->Dialog());
  EXPECT_TRUE(panel->reports().empty());
  EXPECT_EQ(Param(talvo::kProjThrowRatio), ratio);
}

// A typed ratio stops at kTypedDecimalMaxLength characters, and wherever the caret goes what is
// drawn of it stays inside the value box, clear of the title.
TEST_F(TrScaleInput, ALongTypedRatioStaysInsideTheBox) {
  input.DoubleClick(BoxX(), Y(11)).Type(std::string(400, '7')).PlayInto(panel->Dialog());
  ASSERT_TRUE(Area().field.active);
  EXPECT_EQ(Area().field.text, std::string(kTypedDecimalMaxLength, '7'));
  const Int32 left = W() - 86, right = W() - 11;  // the box
  for (const CaretCase& c : kLongTextCaretCases) {
    SCOPED_TRACE(c.what);
    for (const auto& [key, q] : c.keys) input.Key(key, "", q);
    input.PlayInto(panel->Dialog());
    panel->Dialog()->Update();
    Area().DrawSetFont(kFontBold);
    bool title = false;
    std::string drawn;
    for (const AreaTextOp& t : Area().GetDrawList().All<AreaTextOp>()) {
      // Texts lower down are the figures of the axis, which do not have to fit the box.
      if (t.y > 21) continue;  // below the box's row
      // The title shares the box's row but stands outside the box, so it is noted as present and
      // left out of the limits below.
      if (t.text == "Throw Ratio") {
        title = true;
        continue;
      }
      EXPECT_GE(t.x, left) << t.text;
      EXPECT_LE(t.x + Area().DrawGetTextWidth(t.text), right) << t.text;
      // Here the runs are joined, so a text split by the selection counts with all its visible
      // parts.
      drawn += t.text;
    }
    EXPECT_TRUE(title);
    EXPECT_GT(drawn.size(), 3u) << "the part in sight is drawn";
    // A caret is a vertical line in the box's row; comparing x1 with x2 leaves out horizontal
    // lines of the same row.
    for (const AreaLineOp& l : Area().GetDrawList().All<AreaLineOp>())
      if (l.y1 >= 2 && l.y1 <= 21 && l.x1 == l.x2) {
        EXPECT_TRUE(l.x1 >= left && l.x1 <= right) << "the caret at " << l.x1;
      }
  }
}

TEST_F(TrScaleInput, CutCopyAndPasteThroughTheClipboard) {
  input.DoubleClick(BoxX(), Y(11)).PlayInto(panel->Dialog());
  // The whole text selected: one run on the selection's colour, right-aligned in the box.
  panel->Dialog()->Update();
  // The field colour is asked for in the way the area does it, so the check holds under the host's
  // colours as well as with the fallback.
  const Vector field = am_gadgets::VtDrawnArea::HostColour(1001, Vector(0.03, 0.03, 0.04));
  const auto texts = Area().GetDrawList().All<AreaTextOp>();
  const auto run = std::find_if(texts.begin(), texts.end(), [](const AreaTextOp& t) { return t.text == "0.800"; });
  ASSERT_NE(run, texts.end());
  EXPECT_TRUE(run->has_background);
  // The selection is mixed with the field: 45 percent field and 55 percent of (0.498, 0.525,
  // 0.784). For the first part, 0.55 * 0.498 gives 0.2739.
  EXPECT_EQ(run->background, field * 0.45 + Vector(0.2739, 0.28875, 0.4312));
  Area().DrawSetFont(kFontBold);
  // The box begins at W - 86 and is 76 wide, and the text keeps 6 pixels from its right edge. At a
  // width of 300 the text ends at 284.
  EXPECT_EQ(run->x + Area().DrawGetTextWidth("0.800"), W() - 86 + 76 - 6);
  input.Key('c', "c", kQualifierCtrl).PlayInto(panel->Dialog());
  String clip;
  ASSERT_TRUE(GetStringFromClipboard(&clip));
  EXPECT_EQ(clip.GetUtf8(), "0.800");
  // A paste keeps the digits and the first separator of the clipboard.
  input.Clipboard("ab1c.2,5d").Key('v', "v", kQualifierCtrl).PlayInto(panel->Dialog());
  // The letters go, the point stays as the first separator and the comma after it is dropped: 1,
  // point, 2, 5. The text was still selected after the copy, so the paste replaces it.
  EXPECT_EQ(Area().field.text, "1.25");
  // Home and then Shift+End select the whole text, so the cut must empty the field and leave its
  // text in the clipboard.
  input.Key(kKeyHome).Key(kKeyEnd, "", kQualifierShift).Key('x', "x", kQualifierCtrl).PlayInto(panel->Dialog());
  EXPECT_EQ(Area().field.text, "");
  ASSERT_TRUE(GetStringFromClipboard(&clip));
  EXPECT_EQ(clip.GetUtf8(), "1.25");
  input.Clipboard("12345678901234567890").Key('v', "v", kQualifierCtrl).PlayInto(panel->Dialog());
  EXPECT_EQ(Area().field.text, "1234567890123456");  // at most 16 characters
}

TEST_F(TrScaleInput, TheAxisShowsTheDragCursorOnlyWhileTheRatioIsEditable) {
  input.Move(X(150), Y(40)).PlayInto(panel->Dialog());
  EXPECT_EQ(panel->Dialog()->GetCursor(), 16);
  input.Move(X(150), Y(12)).PlayInto(panel->Dialog());
  EXPECT_EQ(panel->Dialog()->GetCursor(), 0);
  // The pixel-size mode: the scale only shows the ratio.
  bc_->SetInt32(talvo::kProjOpticsMode, 3);
  // The mode was written straight into the container, past the gadget. The block's figures are
  // filled anew and the panel refreshed so that the scale learns it is no longer editable.
  talvo::FillCalcBlock(op_, nullptr, false);
  panel->Refresh();
  ASSERT_EQ(panel->gui().cached.editable, 0);
  const double ratio = Param(talvo::kProjThrowRatio);
  input.Move(X(150), Y(40)).Press(X(150), Y(40)).Move(X(250), Y(40)).Release(X(250), Y(40)).PlayInto(panel->Dialog());
  EXPECT_EQ(panel->Dialog()->GetCursor(), 0);
  EXPECT_TRUE(panel->reports().empty());
  EXPECT_EQ(Param(talvo::kProjThrowRatio), ratio);
  // The value box is closed to input as well, so a typed ratio cannot get round the locked axis.
  input.Click(BoxX(), Y(11)).PlayInto(panel->Dialog());
  EXPECT_FALSE(Area().field.active);
}

TEST_F(TrScaleInput, LosingTheFocusCommitsTheTypedRatio) {
  // The wait and the move let the area see that it holds the focus while the edit runs; both are
  // checked before the focus is taken away.
  input.DoubleClick(BoxX(), Y(11)).Type("1.1").Wait(200).Move(X(20), Y(12)).PlayInto(panel->Dialog());
  ASSERT_TRUE(Area().field.active);
  ASSERT_TRUE(Area().hadFocus);
  panel->Dialog()->SetFocus(nullptr);
  input.Wait(100).Move(X(22), Y(12)).PlayInto(panel->Dialog());
  EXPECT_FALSE(Area().field.active);
  EXPECT_DOUBLE_EQ(Param(talvo::kProjThrowRatio), 1.1);
}

TEST_F(TrScaleInput, APictureOfTheScaleAfterADrag) {
  input.Press(X(60), Y(40)).Move(X(180), Y(40)).Release(X(180), Y(40)).PlayInto(panel->Dialog());
  SavePicture(panel->Dialog(), "tr_scale_drag.png");
  // The ratio is the second text drawn, so this index depends on the drawing order of the scale.
  EXPECT_EQ(Area().GetDrawList().Texts()[1],
            common_drave::FormatDecimal(Param(talvo::kProjThrowRatio), common_drave::kNumberStyleField, 0, false));
}

TEST_F(TrScaleInput, OnAMixedSelectionADragDoesNothingAndATypedRatioSetsThemAll) {
  BaseObject* other = SecondProjector();
  panel = std::make_unique<ScalePanel>(std::vector<BaseObject*>{op_, other}, talvo::kProjTrScale,
                                       talvo::kTrScaleDataId);
  ASSERT_TRUE(panel->Show());
  ASSERT_TRUE(panel->gui().mixed);
  // A drag is refused because the two projectors share no axis position to start from; a typed
  // ratio, played next, needs none.
  input.Press(X(60), Y(40)).Move(X(200), Y(40)).Release(X(200), Y(40)).PlayInto(panel->Dialog());
  EXPECT_TRUE(panel->reports().empty());
  input.Click(BoxX(), Y(11)).PlayInto(panel->Dialog());
  EXPECT_EQ(Area().field.text, "");  // no common ratio to start from
  input.Type("1.3").Key(kKeyEnter).PlayInto(panel->Dialog());
  // Both projectors now hold the same ratio, so the panel finds the selection uniform again
  // without being shown anew.
  EXPECT_FALSE(panel->gui().mixed);
  EXPECT_DOUBLE_EQ(Param(talvo::kProjThrowRatio), 1.3);
  EXPECT_DOUBLE_EQ(other->GetDataInstance()->GetFloat(talvo::kProjThrowRatio), 1.3);
}

#if defined(TALVO_SAMPLE_DATABASE)

// A database projector: one band per lens window of its model, the current lens outlined.
class DatabaseTrScaleInput : public ProjectorStateTest {};

TEST_F(DatabaseTrScaleInput, TheScaleShowsTheLensWindowsAndADragSetsTheRatio) {
  // This fixture does not share the SetUp of the other gadget tests, so the resource and the clock
  // are prepared here.
  ASSERT_TRUE(GeResource().Init(Filename(TALVO_PLUGIN_DIR)));
  cinema::testing::UseFakeClock(0);
  BaseObject* op = NewProjector(3, 3);
  talvo::FillCalcBlock(op, nullptr, false);
  talvo::FillCalcBlock(op, nullptr, false);
  ScalePanel panel({op}, talvo::kProjTrScale, talvo::kTrScaleDataId);
  ASSERT_TRUE(panel.Show());
  // A reference into the panel's cache, not a copy: its values can change once input has been
  // played.
  const TrScaleData& d = panel.gui().cached;
  ASSERT_GT(d.band_count, 1);
  TrScaleArea& area = panel.gui().area;
  area.Paint();
  Int32 bands = 0;
  // Bands are recognised by their place alone, as rectangles from y 35 to 45; moving them in the
  // drawing means changing these numbers.
  for (const AreaRectOp& r : area.GetDrawList().All<AreaRectOp>()) bands += r.y1 == 35 && r.y2 == 45 ? 1 : 0;
  EXPECT_EQ(bands, d.band_count);
  SavePicture(panel.Dialog(), "tr_scale_database_projector.png");
  ASSERT_EQ(d.editable, 1);
  {
    const Int32 x = area.GetWidth() / 3;
    // Worked out before the drag, while the cached axis is still the one the pointer will be
    // measured against.
    const double want = common_drave::FloorThrowRatioInput(TrScaleXToRatio(MakeTrScaleAxis(d, area.GetWidth()), d, x));
    Input input;
    input.Press(panel.ScreenX(x - 30), panel.ScreenY(40)).Move(panel.ScreenX(x), panel.ScreenY(40));
    input.Release(panel.ScreenX(x), panel.ScreenY(40)).PlayInto(panel.Dialog());
    // The scale asks for the ratio under the pointer; the projector takes it within what its
    // lenses allow.
    ASSERT_FALSE(panel.reports().empty());
    // The pointer leads into the last report's data, so it is used while the panel and its reports
    // live. The cast relies on the type id asked for.
    const auto* sent = static_cast<const TrScaleData*>(
        panel.reports().back().GetData(kActionValue)->GetCustomDataType(talvo::kTrScaleDataId));
    ASSERT_NE(sent, nullptr);
    // The sent ratio is compared, not the stored one, which the projector may have limited.
    EXPECT_NEAR(sent->ratio, want, 1e-12);
    EXPECT_NE(op->GetDataInstance()->GetFloat(talvo::kProjThrowRatio), 1.2);
  }
}

#endif

}  // namespace
