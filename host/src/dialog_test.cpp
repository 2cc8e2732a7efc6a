/*
 * Opens small dialogs on a simulated host, feeds them scripted input and checks the recorded
 * calls, the gadget rectangles and the pixels of the drawn picture. Helper areas and dialogs keep
 * what reaches them in public vectors and counters, so a test opens one, plays an InputTimeline or
 * calls the host directly, and then compares those records. Gadget rectangles are relative to the
 * dialog while input events carry screen positions, so tests add the dialog's origin unless it was
 * opened at 0, 0. Answers for menus and modal dialogs are queued before the call that takes them.
 * Clock, clipboard, screen and scripted answers are host state shared between tests, and the
 * fixture resets it around each one.
 */
#include "cinema/dialog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cinema/bitmap.h"
#include "cinema/clip_map.h"
#include "cinema/console.h"
#include "cinema/dialogs.h"
#include "cinema/document.h"
#include "cinema/threads.h"
#include "cinema_testing.h"

namespace cinema {
namespace {

// Gadget ids, which also serve as the values seen in Command and in the recorded command lists.
// Several dialogs below reuse kScroll and kPress, which does not clash because ids are looked up
// per dialog; their rows start at 200 to stay clear of this range.
enum : Int32 {
  kTitle = 100,
  kChoice = 101,
  kCount = 102,
  kShow = 103,
  kPress = 104,
  kArea = 105,
  kSide = 106,
  kScroll = 107,
};

// A user area with two texts (fonts 1 and 2), a frame, a half-transparent bitmap and a
// clipped rectangle; it records its input.
class SwatchArea : public GeUserArea {
 public:
  // Builds a 16 by 16 red icon whose columns 0 to 7 have alpha 128 and whose columns 8 to 15 are
  // opaque, so one bitmap lets a test check both blending and plain copying.
  SwatchArea() {
    BaseBitmap* b = BaseBitmap::Alloc();
    b->Init(16, 16, 32);
    for (Int32 y = 0; y < 16; ++y)
      for (Int32 x = 0; x < 16; ++x) {
        b->SetPixel(x, y, 255, 0, 0);
        b->SetAlphaPixel(x, y, x < 8 ? 128 : 255);
      }
    icon_ = b;
  }
  // The icon is a raw pointer owned by this area, allocated once in the constructor and released
  // here.
  ~SwatchArea() override { BaseBitmap::Free(icon_); }

  bool GetMinSize(Int32& w, Int32& h) override {
    // The layout test relies on both numbers: the height of 90 is what the area gets in the
    // dialog, while its width is stretched beyond 220 by the fill flag.
    w = 220, h = 90;
    return true;
  }
  void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override {
    DrawSetPen(Vector(0.1, 0.1, 0.3));
    // The corners are inclusive, hence the - 1: in an area 90 high the last row is 89.
    DrawRectangle(0, 0, GetWidth() - 1, GetHeight() - 1);
    DrawSetPen(Vector(1, 1, 1));
    DrawLine(0, GetHeight() - 1, GetWidth() - 1, GetHeight() - 1);
    DrawSetFont(kFontStandard);
    // Giving a second colour paints a background behind the text; the one-colour call further down
    // does not. The test tells the two texts apart by this flag.
    DrawSetTextCol(Vector(1, 1, 1), Vector(0.1, 0.1, 0.3));
    DrawText("Projector A", 8, 6);
    DrawSetFont(kFontBold);
    DrawSetTextCol(Vector(1, 0.8, 0.2));
    DrawText("Bold text", 8, 26);
    // The 16 pixel icon is stretched to 32, so its half-transparent half covers x 150 to 165 and
    // its opaque half 166 to 181. The pixel test samples x 152 and 175 to hit one of each.
    DrawBitmap(icon_, 150, 6, 32, 32, 0, 0, 16, 16, kBitmapDrawAlpha);
    SetClippingRegion(0, 60, 40, 10);
    DrawSetPen(Vector(0, 1, 0));
    DrawRectangle(0, 50, 200, 80);  // only (0, 60)-(39, 69) shows
    // Puts back unclipped drawing and is recorded as a clip operation of its own, which the draw
    // list test expects after the setting one.
    ClearClippingRegion();
  }
  bool InputEvent(const BaseContainer& msg) override {
    // Recorded before any handling, so a press is listed ahead of the drag it starts. The moves of
    // that drag are taken by the loop below and do not appear here.
    events.push_back(msg);
    Int32 x = Int32(msg.GetFloat(kInputX)), y = Int32(msg.GetFloat(kInputY));
    // The message carries screen positions, and the drag is started with area ones. Both values
    // are converted in place.
    Global2Local(&x, &y);
    // The channel check keeps wheel events, which also come from the mouse device, from starting a
    // drag.
    if (msg.GetInt32(kInputDevice) == kInputDeviceMouse && msg.GetInt32(kInputChannel) == kInputChannelLeft &&
        MouseDragStart(kKeyMouseLeft, x, y, kMouseDragFlagsDefault)) {
      // Each MouseDrag call yields the step since the previous one as old minus new position, so
      // the sums end up as start minus end of the drag.
      Float dx = 0, dy = 0;
      while (MouseDrag(&dx, &dy, nullptr) == kMouseDragContinue) sum_x += dx, sum_y += dy;
      MouseDragEnd();
      // Reports the finished drag to the dialog like a gadget click: an action message with this
      // area's id becomes a Command(kArea) call there. It is sent after MouseDragEnd, so the
      // command comes once the whole drag is done.
      BaseContainer click(kMessageAction);
      click.SetInt32(kActionId, GetId());
      SendParentMessage(click);
    }
    return true;
  }
  void Timer(const BaseContainer&) override { ++ticks; }

  std::vector<BaseContainer> events;
  Float sum_x = 0, sum_y = 0;
  Int32 ticks = 0;

 private:
  BaseBitmap* icon_ = nullptr;
};

class TestDialog : public GeDialog {
 public:
  // Two columns filled row by row: Name with the combo, Count with the number field, Show with
  // Press. Below them follow the scroll group with the area, a separator and the status text. Each
  // GroupBegin or ScrollGroupBegin needs its GroupEnd, or later gadgets would land inside that
  // group.
  bool CreateLayout() override {
    SetTitle("Test Dialog");
    GroupBegin(0, kLayoutFillWidth, 2, 0, "Settings", kGroupBorder);
    AddStaticText(kTitle, 0, 0, 0, "Name");
    AddComboBox(kChoice, kLayoutFillWidth);
    // The numbers 1 and 2 are the entries' own ids, and they are what GetInt32(kChoice) returns.
    AddChild(kChoice, 1, "First");
    AddChild(kChoice, 2, "Second");
    AddStaticText(0, 0, 0, 0, "Count");
    AddEditNumberArrows(kCount, 0);
    AddCheckbox(kShow, 0, 0, 0, "Show");
    AddButton(kPress, 0, 0, 0, "Press");
    GroupEnd();
    ScrollGroupBegin(kScroll, kLayoutFillWidth | kLayoutFillHeight, 0, 0, 0);
    AddUserArea(kArea, kLayoutFillWidth | kLayoutFillHeight);
    // The gadget must exist before an area can be tied to its id. The dialog works on this very
    // member, which is why tests can inspect dlg.area directly.
    AttachUserArea(area, kArea);
    GroupEnd();
    AddSeparatorH();
    AddStaticText(kSide, kLayoutFillWidth, 0, 0, "Ready");
    return true;
  }
  // Runs at each opening, not just the first, which the counter proves. Tests start from these
  // values: entry 2 chosen, 5 in a field limited to 0 to 10, and the box ticked.
  bool InitValues() override {
    ++inits;
    SetInt32(kChoice, 2);
    SetInt32(kCount, 5, 0, 10);
    SetBool(kShow, true);
    return true;
  }
  bool Command(Int32 id, const BaseContainer& msg) override {
    // Keeps the order of the commands as well as their ids, since several tests check which of two
    // gadgets ran first.
    commands.push_back(id);
    return true;
  }
  bool CoreMessage(Int32 id, const BaseContainer&) override {
    core.push_back(id);
    return true;
  }
  void Timer(const BaseContainer&) override { ++ticks; }

  SwatchArea area;
  Int32 inits = 0, ticks = 0;
  std::vector<Int32> commands, core;
};

// Resets the host on both sides of a test, so queued answers, a fake clock or a changed screen
// cannot leak into the next one. Dialogs that are locals of a test body are already destroyed when
// TearDown runs.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::ResetHost(); }
  void TearDown() override { testing::ResetHost(); }
};

// Packs the three channels into one value so that a single comparison covers them. The components
// are 0 to 255 here, unlike the 0 to 1 colours passed to the drawing calls.
Vector Pixel(const BaseBitmap* b, Int32 x, Int32 y) {
  Int32 r, g, bl;
  b->GetPixel(x, y, &r, &g, &bl);
  return Vector(r, g, bl);
}

TEST_F(DialogTest, OpensAtItsPlaceLaysOutItsGadgetsAndIsDrawnAsItLooks) {
  TestDialog dlg;
  // Asks for the position 40, 30 and a width of 360. The height of 0 leaves that size to the
  // layout, which the height check below confirms.
  ASSERT_TRUE(dlg.Open(kDialogAsync, 1234, 40, 30, 360, 0, 0));
  EXPECT_TRUE(dlg.IsOpen());
  EXPECT_EQ(dlg.GetTitle().GetUtf8(), "Test Dialog");
  EXPECT_EQ(dlg.GetX(), 40);
  EXPECT_EQ(dlg.GetY(), 30);
  EXPECT_EQ(dlg.GetWidth(), 360);  // the wished width, wider than the layout needs
  EXPECT_EQ(OpenDialogs(), std::vector<GeDialog*>{&dlg});
  EXPECT_EQ(dlg.inits, 1);

  GadgetRect title, choice, area, side;
  ASSERT_TRUE(dlg.GetGadgetRect(kTitle, &title));
  ASSERT_TRUE(dlg.GetGadgetRect(kChoice, &choice));
  ASSERT_TRUE(dlg.GetGadgetRect(kArea, &area));
  ASSERT_TRUE(dlg.GetGadgetRect(kSide, &side));
  EXPECT_LT(title.x + title.w, choice.x);                 // two columns
  // The combo's right edge is at 350: 6 pixels of dialog margin and 4 more inside the framed
  // group.
  EXPECT_EQ(choice.x + choice.w, 360 - 6 - 4);           // the combo fills the column to the frame
  EXPECT_EQ(area.w, 360 - 12);                            // the user area fills the dialog's width
  EXPECT_EQ(area.h, 90);                                   // and takes its minimum height
  EXPECT_EQ(dlg.area.GetWidth(), area.w);
  EXPECT_GT(side.y, area.y + area.h);
  // The height comes from the content: the bottom of the last gadget plus the same margin of 6 as
  // at the sides.
  EXPECT_EQ(dlg.GetHeight(), side.y + side.h + 6);

  // The area's picture as data.
  const AreaDrawList& list = dlg.area.GetDrawList();
  EXPECT_EQ(list.Texts(), (std::vector<std::string>{"Projector A", "Bold text"}));
  const auto texts = list.All<AreaTextOp>();
  EXPECT_EQ(texts[0].font, kFontStandard);
  EXPECT_TRUE(texts[0].has_background);
  EXPECT_EQ(texts[1].font, kFontBold);
  EXPECT_FALSE(texts[1].has_background);
  ASSERT_EQ(list.All<AreaBitmapOp>().size(), 1u);
  // The default-constructed operation stands for clearing the region, so the list reads as one set
  // followed by one clear.
  EXPECT_EQ(list.All<AreaClipOp>(), (std::vector<AreaClipOp>{{true, 0, 60, 40, 10}, {}}));

  // Draws the dialog into a new bitmap that the caller has to free.
  BaseBitmap* picture = DrawDialog(&dlg);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetBw(), dlg.GetWidth());
  EXPECT_EQ(picture->GetBh(), dlg.GetHeight());
  // The picture is also written to disk, and the folder has to exist before Save.
  std::filesystem::create_directories(TALVO_TEST_PICTURES_DIR);
  EXPECT_EQ(picture->Save(Filename(std::filesystem::path(TALVO_TEST_PICTURES_DIR) / "test_dialog.png")), kImageOk);

  // Shifts area coordinates to picture coordinates, so the positions below can be compared
  // directly with those in SwatchArea::DrawMsg.
  auto at = [&](Int32 x, Int32 y) { return Pixel(picture, area.x + x, area.y + y); };
  // The pen's 0.1 and 0.3 are 25.5 and 76.5 on the 0 to 255 scale and round up to 26 and 77.
  EXPECT_EQ(at(100, 45), Vector(26, 26, 77));  // the area's background
  // The bitmap: opaque red on its right half, half red over the background on its left.
  EXPECT_EQ(at(175, 20), Vector(255, 0, 0));
  const Vector half = at(152, 20);
  // Alpha 128 of 255 is slightly more than one half, so exact equality would fail. Red comes to
  // about 141 against the expected 140.5, well within the tolerance of 2.
  EXPECT_NEAR(half.x, (255 + 26) / 2.0, 2);
  EXPECT_NEAR(half.z, 77 / 2.0, 2);
  // The clipped rectangle shows only inside its region.
  EXPECT_EQ(at(10, 65), Vector(0, 255, 0));
  // Both points lie inside the rectangle as it was drawn, but y 55 is above the region that starts
  // at 60, and x 60 is right of its last column 39.
  EXPECT_EQ(at(10, 55), Vector(26, 26, 77));
  EXPECT_EQ(at(60, 65), Vector(26, 26, 77));
  // Glyphs of the first text: bright pixels within its measured box, none beyond it.
  const Int32 width = dlg.area.DrawGetTextWidth("Projector A");
  Int32 bright = 0, beyond = 0;
  for (Int32 y = 6; y < 6 + dlg.area.DrawGetFontHeight(); ++y)
    for (Int32 x = 0; x < 150; ++x)
      if (at(x, y).x > 200) (x >= 8 && x < 8 + width ? bright : beyond)++;
  // White text has red 255 and the background 26, so a threshold of 200 counts the solid parts of
  // glyphs and skips most of their soft edges. More than 20 such pixels show that something was
  // really drawn.
  EXPECT_GT(bright, 20);
  EXPECT_EQ(beyond, 0);
  BaseBitmap::Free(picture);

  EXPECT_TRUE(dlg.Close());
  EXPECT_FALSE(dlg.IsOpen());
  EXPECT_TRUE(OpenDialogs().empty());
  // A closed dialog has no picture, so nothing needs freeing here.
  EXPECT_EQ(DrawDialog(&dlg), nullptr);
  // Opening again keeps the layout and initialises the values again.
  ASSERT_TRUE(dlg.Open(kDialogAsync, 1234));
  // No position is passed this time, and the earlier 40, 30 is not remembered.
  EXPECT_EQ(dlg.GetX(), 0);
  EXPECT_EQ(dlg.inits, 2);
}

// Compares an area's text measuring with that of a clip map set to the same pixel size. If the two
// drifted apart, text placed by its measured width would no longer fit what is drawn.
TEST_F(DialogTest, TextMetricsAreThoseOfTheDrawnFont) {
  TestDialog dlg;
  ASSERT_TRUE(dlg.Open(kDialogAsync, 1));
  GeClipMap* map = GeClipMap::Alloc();
  // One pixel is enough because the map is used for measuring and not for drawing.
  map->Init(1, 1, 32);
  map->SetFontSize(kUserAreaFontPixels);
  // The last string has characters of more than one byte in UTF-8, so a width counted per byte
  // would show up as a difference.
  for (const char* text : {"0", "Projector A", "Größe 3 Ω"}) {
    dlg.area.DrawSetFont(kFontStandard);
    EXPECT_EQ(dlg.area.DrawGetTextWidth(text), map->GetTextWidth(text)) << text;
  }
  EXPECT_EQ(dlg.area.DrawGetFontHeight(), map->GetTextHeight());
  dlg.area.DrawSetFont(kFontStandard);
  const Int32 regular = dlg.area.DrawGetTextWidth("Projector A");
  dlg.area.DrawSetFont(kFontBold);
  // The same text must measure wider after switching to bold, which proves that the current font
  // takes part in the measurement.
  EXPECT_GT(dlg.area.DrawGetTextWidth("Projector A"), regular);
  EXPECT_EQ(dlg.area.DrawGetTextWidth(""), 0);
  GeClipMap::Free(map);
}

TEST_F(DialogTest, MeasuringAndDrawingTakeNoInjectedAllocationFailure) {
  TestDialog dlg;
  ASSERT_TRUE(dlg.Open(kDialogAsync, 1));
  testing::Failures f;
  // A countdown of 1 makes the very next counted allocation fail. If measuring, layout or drawing
  // used a counted allocation, it would consume the failure and the last check would receive a
  // bitmap.
  f.allocation_countdown = 1;
  testing::SetFailures(f);
  EXPECT_GT(dlg.area.DrawGetTextWidth("Lens"), 0);
  dlg.LayoutChanged(0);
  BaseBitmap* picture = DrawDialog(&dlg);
  EXPECT_NE(picture, nullptr);
  BaseBitmap::Free(picture);
  EXPECT_EQ(BaseBitmap::Alloc(), nullptr);  // the failure waits for the plug-in's own allocation
}

TEST_F(DialogTest, GadgetValuesAreKeptPerIdAndFailingReadsGiveTheDefault) {
  TestDialog dlg;
  ASSERT_TRUE(dlg.Open(kDialogAsync, 1));
  // The starting values differ from the results expected below, so a read that left its argument
  // untouched would be noticed.
  Int32 i = -1;
  Float f = -1;
  bool b = false;
  String s;
  EXPECT_TRUE(dlg.GetInt32(kChoice, i));
  EXPECT_EQ(i, 2);
  EXPECT_TRUE(dlg.SetInt32(kCount, 50, 0, 10));  // clamped to the field's range
  EXPECT_TRUE(dlg.GetInt32(kCount, i));
  EXPECT_EQ(i, 10);
  // The same gadget is read back as a real number although it was set as an integer before: a
  // number field keeps both kinds.
  EXPECT_TRUE(dlg.SetFloat(kCount, 2.5));
  EXPECT_TRUE(dlg.GetFloat(kCount, f));
  EXPECT_EQ(f, 2.5);
  EXPECT_TRUE(dlg.GetBool(kShow, b));
  EXPECT_TRUE(b);
  EXPECT_TRUE(dlg.SetString(kTitle, "Label"));
  EXPECT_TRUE(dlg.GetString(kTitle, s));
  EXPECT_EQ(s.GetUtf8(), "Label");
  // An id without a gadget, or a value of another kind: false and the default.
  EXPECT_FALSE(dlg.SetInt32(999, 1));
  EXPECT_FALSE(dlg.GetInt32(999, i));
  // The variable held 10 from the earlier read, so the 0 shows that a failed read overwrites its
  // argument with the default. The string and float reads below behave alike.
  EXPECT_EQ(i, 0);
  EXPECT_FALSE(dlg.GetString(kCount, s));
  EXPECT_EQ(s.GetUtf8(), "");
  EXPECT_FALSE(dlg.GetFloat(kShow, f));
  EXPECT_EQ(f, 0);
  // NaN is refused on writing, even though the gadget exists and takes real numbers.
  EXPECT_FALSE(dlg.SetFloat(kCount, std::nan("")));

  // Hidden gadgets take no room; combos are refilled.
  EXPECT_TRUE(dlg.HideElement(kSide, true));
  // The hiding is followed by a new layout, and after that the gadget has no rectangle to report.
  dlg.LayoutChanged(0);
  GadgetRect r;
  EXPECT_FALSE(dlg.GetGadgetRect(kSide, &r));
  EXPECT_TRUE(dlg.FreeChildren(kChoice));
  EXPECT_TRUE(dlg.AddChild(kChoice, 7, "Seventh"));
  // Just the new entry is listed, so FreeChildren removed the two added by CreateLayout.
  EXPECT_EQ(dlg.GetChildren(kChoice), (std::vector<std::pair<Int32, String>>{{7, "Seventh"}}));
  EXPECT_FALSE(dlg.AddChild(kCount, 1, "not a combo"));
}

TEST_F(DialogTest, ActionMessagesReachCommandAndChangesReachCoreMessage) {
  TestDialog dlg;
  ASSERT_TRUE(dlg.Open(kDialogAsync, 1));
  BaseContainer click(kMessageAction);
  click.SetInt32(kActionId, kArea);
  EXPECT_TRUE(dlg.area.SendParentMessage(click));
  // A message with a different id does not become a command even though it carries an action id.
  // That is why 55 is missing from the recorded commands.
  BaseContainer other(FourCC("fLAY"));
  other.SetInt32(kActionId, 55);
  dlg.area.SendParentMessage(other);
  EXPECT_EQ(dlg.commands, std::vector<Int32>{kArea});
  // The change message arrives before EventAdd returns, so no job pumping is needed before the
  // check.
  EventAdd();
  EXPECT_EQ(dlg.core, std::vector<Int32>{kCoreMessageChange});
  dlg.Close();
  EventAdd();
  EXPECT_EQ(dlg.core.size(), 1u);  // a closed dialog hears nothing
}

TEST_F(DialogTest, TimersOfTheDialogAndItsAreasTickOnTheClockUntilStopped) {
  // With a fake clock the tick counts are exact, since time moves only through AdvanceClock.
  testing::UseFakeClock(1000);
  TestDialog dlg;
  ASSERT_TRUE(dlg.Open(kDialogAsync, 1));
  dlg.SetTimer(140);
  dlg.area.SetTimer(500);
  for (int i = 0; i < 10; ++i) {
    testing::AdvanceClock(100);
    testing::PumpJobs();
  }
  // The next due time counts from the tick just taken, not from a fixed grid. Starting at 1000
  // with steps of 100, the 140 timer is due at 1140 and ticks at 1200, is then due at 1340 and
  // ticks at 1400, and so on to 2000: five ticks. The 500 timer ticks at 1500 and 2000.
  EXPECT_EQ(dlg.ticks, 5);
  EXPECT_EQ(dlg.area.ticks, 2);
  // An interval of 0 stops a timer. The area's timer is stopped by hand here, the dialog's by
  // closing.
  dlg.area.SetTimer(0);
  dlg.Close();  // closing stops the dialog's timer
  testing::AdvanceClock(2000);
  testing::PumpJobs();
  EXPECT_EQ(dlg.ticks, 5);
  EXPECT_EQ(dlg.area.ticks, 2);
}

TEST_F(DialogTest, ScriptedInputReachesGadgetsAndUserAreas) {
  TestDialog dlg;
  ASSERT_TRUE(dlg.Open(kDialogAsync, 1, 100, 50));
  GadgetRect area, press, show, choice;
  ASSERT_TRUE(dlg.GetGadgetRect(kArea, &area));
  ASSERT_TRUE(dlg.GetGadgetRect(kPress, &press));
  ASSERT_TRUE(dlg.GetGadgetRect(kShow, &show));
  ASSERT_TRUE(dlg.GetGadgetRect(kChoice, &choice));
  // The screen position of the point 20, 20 inside the area: dialog origin, gadget position, then
  // the offset. The test converts it back further down.
  const Float ax = 100 + area.x + 20, ay = 50 + area.y + 20;
  // Turns a gadget's dialog-relative rectangle into the screen position of its middle, using the
  // origin 100, 50 given to Open.
  auto centre = [](const GadgetRect& r, Float* x, Float* y) {
    *x = 100 + r.x + r.w / 2.0;
    *y = 50 + r.y + r.h / 2.0;
  };
  Float px, py, sx, sy, cx, cy;
  centre(press, &px, &py);
  centre(show, &sx, &sy);
  centre(choice, &cx, &cy);
  // Must be queued before the timeline plays, because the press on the combo opens a menu that
  // takes its answer at once.
  testing::ScriptPopupMenu(1);
  InputTimeline timeline;
  using T = InputEventType;
  timeline.events = {
      {0, T::MouseDown, px, py},
      {10, T::MouseUp, px, py},
      {20, T::MouseDown, sx, sy},
      {30, T::MouseDown, cx, cy},
      // A drag in the user area: three moves, the deltas as the host reports them.
      {40, T::MouseDown, ax, ay},
      {50, T::MouseMove, ax + 5, ay + 2},
      {60, T::MouseMove, ax + 12, ay - 4},
      {70, T::MouseMove, ax + 12, ay + 10},
      {80, T::MouseUp, ax + 12, ay + 10},
      {90, T::Wheel, ax, ay, kInputChannelLeft, 0, 0, "", -2},
      {100, T::KeyDown, 0, 0, kInputChannelLeft, kQualifierShift | kQualifierCtrl, 0x263A, "\xE2\x98\xBA"},
  };
  PlayDialogInput(&dlg, timeline);
  // The checkbox and the combo get a press without a release and still run their commands. The
  // area comes last because its action is sent when the drag ends.
  EXPECT_EQ(dlg.commands, (std::vector<Int32>{kPress, kShow, kChoice, kArea}));
  bool on = true;
  dlg.GetBool(kShow, on);
  EXPECT_FALSE(on);
  Int32 chosen = 0;
  dlg.GetInt32(kChoice, chosen);
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(testing::PopupMenuCalls().at(0).entries,
            (std::vector<std::pair<Int32, std::string>>{{1, "First"}, {2, "Second"}}));
  // The steps are -5, -7 and 0 across, and -2, +6 and -14 down. They add up to -12 and -10, the
  // start minus the end of the drag.
  EXPECT_EQ(dlg.area.sum_x, -12);  // previous minus new position, summed
  EXPECT_EQ(dlg.area.sum_y, -10);
  // The press gave the area the focus, which is how the key event, whose own position is 0, 0,
  // finds its way there.
  EXPECT_TRUE(dlg.area.HasFocus());
  ASSERT_EQ(dlg.area.events.size(), 3u);  // the press, the wheel and the key
  const BaseContainer& press_msg = dlg.area.events[0];
  Int32 lx = Int32(press_msg.GetFloat(kInputX)), ly = Int32(press_msg.GetFloat(kInputY));
  // The recorded message holds screen positions, so the conversion must bring back the offset of
  // 20, 20 used to build the press.
  ASSERT_TRUE(dlg.area.Global2Local(&lx, &ly));
  EXPECT_EQ(lx, 20);
  EXPECT_EQ(ly, 20);
  EXPECT_EQ(dlg.area.events[1].GetInt32(kInputChannel), kInputChannelWheel);
  EXPECT_EQ(dlg.area.events[1].GetFloat(kInputScroll), -2);
  const BaseContainer& key = dlg.area.events[2];
  EXPECT_EQ(key.GetInt32(kInputDevice), kInputDeviceKeyboard);
  // For a keyboard event the channel holds the key code, and the text holds the same character in
  // UTF-8: U+263A is the three bytes E2 98 BA.
  EXPECT_EQ(key.GetInt32(kInputChannel), 0x263A);
  EXPECT_EQ(key.GetString(kInputText).GetUtf8(), "\xE2\x98\xBA");
  EXPECT_EQ(key.GetInt32(kInputQualifier), kQualifierShift | kQualifierCtrl);
}

TEST_F(DialogTest, DisabledGadgetsTakeNoClicksAndKeysGoToTheActivatedArea) {
  TestDialog dlg;
  ASSERT_TRUE(dlg.Open(kDialogAsync, 1));
  GadgetRect press;
  ASSERT_TRUE(dlg.GetGadgetRect(kPress, &press));
  ASSERT_TRUE(dlg.Enable(kPress, false));
  EXPECT_FALSE(dlg.IsEnabled(kPress));
  EXPECT_EQ(dlg.GetFocus(), nullptr);
  ASSERT_TRUE(dlg.Activate(kArea));
  // The refused call must also leave the focus where it was, or the key below would not reach the
  // area.
  EXPECT_FALSE(dlg.Activate(kPress));  // only user areas take the focus
  using T = InputEventType;
  // The dialog was opened without a position and sits at 0, 0, so gadget rectangles can be used as
  // screen positions unchanged.
  PlayDialogInput(&dlg, InputTimeline{{{0, T::MouseDown, Float(press.x + 2), Float(press.y + 2)},
                                       {10, T::KeyDown, 0, 0, kInputChannelLeft, 0, 'x', "x"}}});
  EXPECT_TRUE(dlg.commands.empty());
  // One event means that the press on the disabled button was swallowed and was not handed to the
  // area that has the focus.
  ASSERT_EQ(dlg.area.events.size(), 1u);
  EXPECT_EQ(dlg.area.events[0].GetString(kInputText).GetUtf8(), "x");
}

TEST_F(DialogTest, AFlushedGroupIsFilledAgain) {
  TestDialog dlg;
  ASSERT_TRUE(dlg.Open(kDialogAsync, 1));
  // Empties the group and leaves it open for adding. Gadgets added from here go into it until
  // LayoutChanged closes it, after which adding fails again.
  ASSERT_TRUE(dlg.LayoutFlushGroup(kScroll));
  EXPECT_EQ(dlg.FindUserArea(kArea), nullptr);  // the area left with its gadget
  EXPECT_EQ(dlg.area.GetDialog(), nullptr);
  ASSERT_TRUE(dlg.AddStaticText(900, kLayoutFillWidth, 0, 0, "Refilled"));
  ASSERT_TRUE(dlg.LayoutChanged(kScroll));
  GadgetRect text, side;
  EXPECT_FALSE(dlg.GetGadgetRect(kArea, &text));
  ASSERT_TRUE(dlg.GetGadgetRect(900, &text));
  ASSERT_TRUE(dlg.GetGadgetRect(kSide, &side));
  // The new text stands above the status line, which shows it was put into the flushed group and
  // not appended at the end of the dialog.
  EXPECT_LT(text.y + text.h, side.y);
  EXPECT_FALSE(dlg.AddStaticText(901, 0, 0, 0, "outside any layout call"));
  EXPECT_FALSE(dlg.LayoutFlushGroup(kTitle));  // not a group
}

// A scroll group of a fixed height shows its gadgets that fit and none of those below them,
// which would otherwise be painted over the gadgets under the group.
class TallScrollDialog : public GeDialog {
 public:
  // Six rows in a group limited to 40 pixels cannot all fit, so the later ones get positions that
  // run past the button added after the group.
  bool CreateLayout() override {
    ScrollGroupBegin(kScroll, kLayoutFillWidth, 0, 0, 40);
    GroupBegin(0, kLayoutFillWidth, 1, 0, String(), 0);
    for (Int32 i = 0; i < 6; ++i) AddButton(200 + i, kLayoutFillWidth, 0, 0, "Row");
    GroupEnd();
    GroupEnd();
    AddButton(kPress, kLayoutFillWidth, 0, 0, "Below");
    return true;
  }
};

TEST_F(DialogTest, AScrollGroupDrawsOnlyWhatFitsInsideIt) {
  TallScrollDialog dlg;
  ASSERT_TRUE(dlg.Open(kDialogAsync, 1, 0, 0, 200, 0));
  GadgetRect scroll, first, hidden, below;
  ASSERT_TRUE(dlg.GetGadgetRect(kScroll, &scroll));
  ASSERT_TRUE(dlg.GetGadgetRect(200, &first));
  ASSERT_TRUE(dlg.GetGadgetRect(205, &hidden));
  ASSERT_TRUE(dlg.GetGadgetRect(kPress, &below));
  ASSERT_EQ(scroll.h, 40);
  ASSERT_LE(first.y + first.h, scroll.y + scroll.h);
  // A rectangle is reported where the layout put the gadget, even if the scroll group does not
  // show it. The drawing has to clip by itself.
  ASSERT_GT(hidden.y, below.y);  // laid out beyond the group, under the next button
  BaseBitmap* picture = DrawDialog(&dlg);
  ASSERT_NE(picture, nullptr);
  // The pixel at 1, 1 lies in the dialog's margin, so it gives the plain background without
  // relying on a fixed colour.
  const Vector background = Pixel(picture, 1, 1);
  EXPECT_NE(Pixel(picture, first.x + 2, first.y + 2), background);  // a button's face
  // Between the group and the button below: neither the rows beyond the group nor anything else.
  for (Int32 y = scroll.y + scroll.h; y < below.y; ++y) EXPECT_EQ(Pixel(picture, first.x + 2, y), background) << y;
  BaseBitmap::Free(picture);
}

// A scroll group of a fixed height with some rows of buttons.
class RowsScrollDialog : public GeDialog {
 public:
  // CreateLayout reads both numbers, so they are fixed at construction, before Open builds the
  // layout. The rows get the ids 200 to 200 + rows - 1.
  RowsScrollDialog(Int32 rows, Int32 height) : rows_(rows), height_(height) {}
  bool Command(Int32 id, const BaseContainer&) override {
    commands.push_back(id);
    return true;
  }
  std::vector<Int32> commands;
  bool CreateLayout() override {
    ScrollGroupBegin(kScroll, kLayoutFillWidth, 0, 0, height_);
    GroupBegin(0, kLayoutFillWidth, 1, 0, String(), 0);
    for (Int32 i = 0; i < rows_; ++i) AddButton(200 + i, kLayoutFillWidth, 0, 0, "Row");
    GroupEnd();
    GroupEnd();
    return true;
  }

 private:
  Int32 rows_, height_;
};

// Where a scroll group hides some of its content, a bar down its right edge says so: a thumb at
// the top whose length is the part in sight, standing out from its track; the rows leave the
// bar's room. A group whose content fits draws no bar and gives its rows the whole width.
TEST_F(DialogTest, AScrollGroupThatHidesContentDrawsAScrollBar) {
  // Two cases overflow by different amounts, so the thumb's length is checked against its
  // proportion and not against one constant. The third has room to spare and must show no bar.
  struct Case {
    Int32 rows, height;
    bool bar;
  } cases[] = {{6, 60, true}, {12, 60, true}, {2, 120, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rows << " rows in " << c.height << " pixels");
    RowsScrollDialog dlg(c.rows, c.height);
    ASSERT_TRUE(dlg.Open(kDialogAsync, 1, 0, 0, 200, 0));
    GadgetRect scroll, first, last;
    ASSERT_TRUE(dlg.GetGadgetRect(kScroll, &scroll));
    ASSERT_TRUE(dlg.GetGadgetRect(200, &first));
    ASSERT_TRUE(dlg.GetGadgetRect(200 + c.rows - 1, &last));
    ASSERT_EQ(scroll.h, c.height);
    // Full height of the rows, measured from the group's top and including what is out of sight.
    const Int32 content = last.y + last.h - scroll.y;
    ASSERT_EQ(content > scroll.h, c.bar);
    BaseBitmap* picture = DrawDialog(&dlg);
    ASSERT_NE(picture, nullptr);
    const Int32 x = scroll.x + scroll.w - 4;  // the bar's middle column
    // The lowest pixel of the bar belongs to the track, because an unscrolled thumb sits at the
    // top. It serves as the reference colour for counting the thumb's pixels.
    const Vector track = Pixel(picture, x, scroll.y + scroll.h - 1);
    Int32 thumb = 0;
    for (Int32 y = scroll.y; y < scroll.y + scroll.h; ++y)
      if (Pixel(picture, x, y) != track) ++thumb;
    if (c.bar) {
      EXPECT_LT(first.x + first.w, scroll.x + scroll.w - 8) << "the rows keep a gap before the bar";
      EXPECT_NE(Pixel(picture, x, scroll.y + 1), track) << "the thumb starts at the top";
      // The track is the group's height less 2, and the thumb takes the visible share of it. With
      // 290 pixels of content in a group of 60 that is 58 * 60 / 290 = 12.
      EXPECT_NEAR(thumb, double(scroll.h - 2) * scroll.h / content, 1.5) << "as long as the part in sight";
      const Vector t = Pixel(picture, x, scroll.y + 1);
      // Sums the differences of the three channels, so a thumb that differs from its track by a
      // few shades does not pass.
      EXPECT_GT(std::abs(t.x - track.x) + std::abs(t.y - track.y) + std::abs(t.z - track.z), 30)
          << "the thumb stands out from its track";
    } else {
      EXPECT_EQ(first.x + first.w, scroll.x + scroll.w) << "the rows take the whole width";
      // Without a bar the same column runs over the buttons, so it must show a button's face and
      // then the gap under it in a different colour.
      EXPECT_NE(Pixel(picture, x, scroll.y + first.h / 2), Pixel(picture, x, scroll.y + first.h + 2))
          << "a button's face and the gap below it, no bar over them";
    }
    BaseBitmap::Free(picture);
  }
}

// Wheel steps and the scroll bar move a scroll group's content; a press then reaches the row
// that lies under the pointer.
TEST_F(DialogTest, TheWheelAndTheScrollBarScrollAScrollGroup) {
  RowsScrollDialog dlg(12, 60);
  ASSERT_TRUE(dlg.Open(kDialogAsync, 1, 0, 0, 200, 0));
  GadgetRect scroll, first, last;
  ASSERT_TRUE(dlg.GetGadgetRect(kScroll, &scroll));
  ASSERT_TRUE(dlg.GetGadgetRect(200, &first));
  ASSERT_TRUE(dlg.GetGadgetRect(211, &last));
  // This is also the largest possible scroll offset, at which the last row ends exactly at the
  // group's bottom edge.
  const Int32 hidden = last.y + last.h - scroll.y - scroll.h;  // the content below the fold
  ASSERT_GT(hidden, 200);
  const Float inside_x = first.x + 10, inside_y = scroll.y + 5, bar_x = scroll.x + scroll.w - 4;
  using T = InputEventType;
  // Plays one wheel event over the rows and returns the new offset. The offset lives in the
  // dialog, so successive calls build on each other.
  auto wheel = [&](Int32 steps) {
    PlayDialogInput(&dlg, InputTimeline{{{0, T::Wheel, inside_x, inside_y, kInputChannelLeft, 0, 0, "", steps}}});
    return dlg.GetScrollOffset(kScroll);
  };
  EXPECT_EQ(wheel(-1), 36);  // one step down: 36 pixels
  GadgetRect moved;
  ASSERT_TRUE(dlg.GetGadgetRect(200, &moved));
  // Gadget rectangles move with the content, so later presses need freshly read ones.
  EXPECT_EQ(moved.y, first.y - 36);
  EXPECT_EQ(wheel(1), 0);
  EXPECT_EQ(wheel(-120), 108);  // a step of 120 counts as the most, 3 steps
  // Together with the step before, these ask for 6 * 108 = 648 pixels, and the offset stops at its
  // limit.
  for (int i = 0; i < 5; ++i) wheel(-3);
  EXPECT_EQ(dlg.GetScrollOffset(kScroll), hidden) << "no further than the last row";
  // Scrolling back starts from the limit itself. Had the surplus steps been stored, the first step
  // up would not move by the full 108.
  EXPECT_EQ(wheel(3), hidden - 108);
  for (int i = 0; i < 5; ++i) wheel(3);
  EXPECT_EQ(dlg.GetScrollOffset(kScroll), 0);

  // The track below the thumb pages down by the group's height, above it back up.
  auto press = [&](Float x, Float y) {
    PlayDialogInput(&dlg, InputTimeline{{{0, T::MouseDown, x, y}, {5, T::MouseUp, x, y}}});
  };
  // The thumb is at the top, so the lower end of the bar is free track. After this page it has
  // moved down, which makes the upper end free track for the next press.
  press(bar_x, scroll.y + scroll.h - 2);
  EXPECT_EQ(dlg.GetScrollOffset(kScroll), 60);
  press(bar_x, scroll.y + 1);
  EXPECT_EQ(dlg.GetScrollOffset(kScroll), 0);
  EXPECT_TRUE(dlg.commands.empty()) << "the bar is no row";

  // The thumb dragged over the whole track reaches the bottom; Escape puts it back.
  const Int32 track = scroll.h - 2;
  // The expected thumb length, kept between 12 pixels and the whole track so that it stays large
  // enough to grab even with very long content.
  const Int32 thumb = std::clamp(track * scroll.h / (hidden + scroll.h), 12, track);
  // Three pixels below the group's top is inside the thumb while the offset is 0, so a press there
  // starts a drag and does not page.
  const Float ty = scroll.y + 3;
  // The thumb can travel track - thumb pixels for the whole hidden height, so half of that travel
  // must give half of the offset. The tolerance of 1 allows for rounding.
  PlayDialogInput(&dlg, InputTimeline{{{0, T::MouseDown, bar_x, ty},
                                       {5, T::MouseMove, bar_x, ty + Float(track - thumb) / 2},
                                       {10, T::MouseUp, bar_x, ty + Float(track - thumb) / 2}}});
  EXPECT_NEAR(dlg.GetScrollOffset(kScroll), hidden / 2.0, 1);
  // Grabs the thumb where the last drag left it and pulls well past the end, so the offset has to
  // stop at its maximum.
  PlayDialogInput(&dlg, InputTimeline{{{0, T::MouseDown, bar_x, ty + Float(track - thumb) / 2},
                                       {5, T::MouseMove, bar_x, ty + track},
                                       {10, T::MouseUp, bar_x, ty + track}}});
  EXPECT_EQ(dlg.GetScrollOffset(kScroll), hidden);
  BaseBitmap* picture = DrawDialog(&dlg);
  ASSERT_NE(picture, nullptr);
  // The thumb is at the bottom now, so the reference colour of the track is taken from the top
  // end.
  const Vector bar_track = Pixel(picture, Int32(bar_x), scroll.y + 1);
  EXPECT_NE(Pixel(picture, Int32(bar_x), scroll.y + scroll.h - 2), bar_track) << "the thumb at the bottom";
  BaseBitmap::Free(picture);
  // The Escape comes while the button is still held, so it cancels the drag and returns to the
  // offset from before the press.
  PlayDialogInput(&dlg, InputTimeline{{{0, T::MouseDown, bar_x, Float(scroll.y + scroll.h - 3)},
                                       {5, T::MouseMove, bar_x, Float(scroll.y + 3)},
                                       {10, T::KeyDown, 0, 0, kInputChannelLeft, 0, kKeyEscape, ""}}});
  EXPECT_EQ(dlg.GetScrollOffset(kScroll), hidden);

  // Scrolled by one wheel step, a press reaches the first row wholly in sight; a row cut by
  // the group's top edge is not drawn and takes no press.
  dlg.SetScrollOffset(kScroll, 0);
  wheel(-1);
  Int32 row = -1;
  GadgetRect cut, shown;
  // Goes from the bottom row upwards and overwrites its result, so it ends with the topmost row
  // that starts inside the group. The test on cut.h relies on a new GadgetRect having a height of
  // 0.
  for (Int32 i = 11; i >= 0; --i) {
    GadgetRect r;
    ASSERT_TRUE(dlg.GetGadgetRect(200 + i, &r));
    if (r.y >= scroll.y) row = i, shown = r;
    if (r.y < scroll.y && r.y + r.h > scroll.y && cut.h == 0) cut = r;
  }
  // An offset of 36 pushes the top of row 200 out of the group, so the first fully visible row
  // must be a later one.
  ASSERT_GT(row, 0);
  press(inside_x, shown.y + shown.h / 2.0);
  EXPECT_EQ(dlg.commands, std::vector<Int32>{200 + row});
  // The group's edge may also fall into a gap between two rows; then there is no cut row to press.
  if (cut.h > 0) {
    press(inside_x, scroll.y + 1);
    EXPECT_EQ(dlg.commands, std::vector<Int32>{200 + row}) << "the cut row took a press";
  }
}

// A number field as typed into and clicked: the text replaced by what is typed, kept on Enter
// or a press elsewhere within the field's range, dropped when it is no number or on Escape; the
// arrows step it by its step. Each kept change runs Command(field); the keys reach no area.
TEST_F(DialogTest, NumberFieldsTakeTypedNumbersAndArrowClicks) {
  TestDialog dlg;
  ASSERT_TRUE(dlg.Open(kDialogAsync, 1));
  // The area gets the focus first, so keys that the field failed to take would end up in its event
  // list, which is checked to be empty later on.
  ASSERT_TRUE(dlg.Activate(kArea));
  GadgetRect count, press;
  ASSERT_TRUE(dlg.GetGadgetRect(kCount, &count));
  ASSERT_TRUE(dlg.GetGadgetRect(kPress, &press));
  using T = InputEventType;
  // Near the left end a press lands in the text part of the field. The right end holds the arrows,
  // with the upper one near the top edge and the lower one near the bottom.
  const Float tx = count.x + 8, ty = count.y + count.h / 2.0;
  const Float ax = count.x + count.w - 4, up = count.y + 3, down = count.y + count.h - 3;
  auto key = [](UInt32 t, Int32 code, const char* text = "") {
    return InputEvent{t, T::KeyDown, 0, 0, kInputChannelLeft, 0, code, text};
  };
  auto value = [&] {
    Int32 v = -1;
    dlg.GetInt32(kCount, v);
    return v;
  };
  PlayDialogInput(&dlg, InputTimeline{{{0, T::MouseDown, tx, ty}, {5, T::MouseUp, tx, ty}}});
  EXPECT_EQ(dlg.GetEditing(), kCount);
  // Editing opens with the current value as its text. The first typed character replaces it, so
  // typing 8 gives 8 and not 58.
  EXPECT_EQ(dlg.GetEditText().GetUtf8(), "5");
  PlayDialogInput(&dlg, InputTimeline{{key(10, '8', "8"), key(20, kKeyEnter)}});
  EXPECT_EQ(value(), 8);
  EXPECT_EQ(dlg.GetEditing(), 0);
  EXPECT_EQ(dlg.commands, std::vector<Int32>{kCount});
  // 12 is beyond the range 0 to 10: kept as 10 when the button is pressed, which then runs too.
  PlayDialogInput(&dlg, InputTimeline{{{30, T::MouseDown, tx, ty},
                                       key(40, '1', "1"),
                                       key(50, '2', "2"),
                                       {60, T::MouseDown, Float(press.x + 4), Float(press.y + 4)}}});
  EXPECT_EQ(value(), 10);
  // The first entry is from the 8 above. The press elsewhere then stores the field and runs its
  // command before the button's own, so a button handler reads the new value.
  EXPECT_EQ(dlg.commands, (std::vector<Int32>{kCount, kCount, kPress}));
  // The arrows: down to 9, up to 10, up again stays at the top of the range.
  dlg.commands.clear();
  PlayDialogInput(&dlg, InputTimeline{{{70, T::MouseDown, ax, down}}});
  EXPECT_EQ(value(), 9);
  PlayDialogInput(&dlg, InputTimeline{{{80, T::MouseDown, ax, up}, {90, T::MouseDown, ax, up}}});
  EXPECT_EQ(value(), 10);
  // Three arrow presses give three commands, including the last one, which left the value at 10.
  EXPECT_EQ(dlg.commands, (std::vector<Int32>{kCount, kCount, kCount}));
  // Not a number, and Escape: the value stays and nothing runs.
  dlg.commands.clear();
  // The first edit ends on text that is no number, the second is valid but abandoned with Escape.
  // Both must leave the 10 in place.
  PlayDialogInput(&dlg, InputTimeline{{{100, T::MouseDown, tx, ty}, key(110, 'x', "x"), key(120, kKeyEnter),
                                       {130, T::MouseDown, tx, ty}, key(140, kKeyBackspace), key(150, '3', "3"),
                                       key(160, kKeyEscape)}});
  EXPECT_EQ(value(), 10);
  EXPECT_TRUE(dlg.commands.empty());
  EXPECT_TRUE(dlg.area.events.empty()) << "the keys went to the field, not to the area";
  // A real field: a decimal comma, a step of 0.5.
  ASSERT_TRUE(dlg.SetFloat(kCount, 2.5, 0, 10, 0.5));
  PlayDialogInput(&dlg, InputTimeline{{{170, T::MouseDown, tx, ty}, key(180, '7', "7"), key(190, ',', ","),
                                       key(200, '2', "2"), key(210, '5', "5"), key(220, kKeyBackspace),
                                       key(230, '5', "5"), key(240, kKeyEnter)}});
  Float real = 0;
  ASSERT_TRUE(dlg.GetFloat(kCount, real));
  // The text grows to "7,25", loses its 5 to Backspace and gets it back, so the result covers the
  // comma and the deletion together.
  EXPECT_DOUBLE_EQ(real, 7.25);
  PlayDialogInput(&dlg, InputTimeline{{{250, T::MouseDown, ax, up}}});
  ASSERT_TRUE(dlg.GetFloat(kCount, real));
  EXPECT_DOUBLE_EQ(real, 7.75);  // 7.25 + 0.5
}

// Answers in the timeline are queued as it plays and taken by the dialogs that follow.
TEST_F(DialogTest, ATimelineAnswersTheMenusAndModalDialogsThatFollow) {
  TestDialog dlg;
  ASSERT_TRUE(dlg.Open(kDialogAsync, 1));
  GadgetRect choice;
  ASSERT_TRUE(dlg.GetGadgetRect(kChoice, &choice));
  const Float cx = choice.x + 5, cy = choice.y + choice.h / 2.0;
  // CX and CY are placeholders, since the combo's position is known only after the layout. They
  // are replaced by numbers before the text is parsed.
  const char* json = R"({"events": [
    {"t": 0, "type": "answer", "menu": 1},
    {"t": 10, "type": "press", "x": CX, "y": CY},
    {"t": 20, "type": "answer", "menu": 0},
    {"t": 30, "type": "press", "x": CX, "y": CY},
    {"t": 32, "type": "answer", "menu": "Second"},
    {"t": 34, "type": "press", "x": CX, "y": CY},
    {"t": 36, "type": "answer", "menu": "None"},
    {"t": 38, "type": "press", "x": CX, "y": CY},
    {"t": 40, "type": "answer", "rename": "Stage left"},
    {"t": 50, "type": "answer", "question": true},
    {"t": 60, "type": "answer", "file": "out/report.pdf"},
    {"t": 70, "type": "answer", "colour": [0, 1, 0]}]})";
  std::string text = json;
  // Each replacement puts in digits that cannot contain the placeholder, so the search ends once
  // none is left.
  for (const auto& [from, to] : {std::pair{"CX", cx}, std::pair{"CY", cy}})
    for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, 2, std::to_string(to));
  InputTimeline timeline;
  std::string error;
  ASSERT_TRUE(ReadInputTimeline(text, &timeline, &error)) << error;
  // With an own id of 0 this choice could be mistaken for a dismissal, which is also 0. The menu
  // therefore numbers its entries from 1, and None becomes entry 3 there while the combo's value
  // is 0.
  ASSERT_TRUE(dlg.AddChild(kChoice, 0, "None"));  // an entry whose own id is 0
  // Entry 1 by its number, a dismissal, "Second" and "None" by their labels.
  std::vector<Int32> chosen;
  dlg.commands.clear();
  // Plays one answer with the press that takes it: events 0 and 1 for the first menu, up to 6 and
  // 7 for the fourth. The value is read after each pair.
  for (std::size_t k = 0; k < 4; ++k) {
    PlayDialogInput(&dlg, InputTimeline{{timeline.events.begin() + std::ptrdiff_t(2 * k),
                                         timeline.events.begin() + std::ptrdiff_t(2 * k + 2)}});
    Int32 value = -1;
    dlg.GetInt32(kChoice, value);
    chosen.push_back(value);
  }
  // The field starts at 2 from InitValues. The answer 1 changes it, the dismissal keeps it at 1,
  // and the two labels give 2 and 0.
  EXPECT_EQ(chosen, (std::vector<Int32>{1, 1, 2, 0}));
  EXPECT_EQ(dlg.commands, (std::vector<Int32>{kChoice, kChoice, kChoice})) << "the dismissed menu ran nothing";
  ASSERT_EQ(testing::PopupMenuCalls().size(), 4u);
  EXPECT_EQ(testing::PopupMenuCalls()[3].entries,
            (std::vector<std::pair<Int32, std::string>>{{1, "First"}, {2, "Second"}, {3, "None"}}))
      << "the entries numbered from 1";
  // The remaining four events are answers without a press. They stay queued after playback and are
  // taken by the calls below.
  PlayDialogInput(&dlg, InputTimeline{{timeline.events.begin() + 8, timeline.events.end()}});
  String name("Group");
  EXPECT_TRUE(RenameDialog(&name));
  EXPECT_EQ(name.GetUtf8(), "Stage left");
  EXPECT_TRUE(QuestionDialog("Open it?"));
  Filename file;
  EXPECT_TRUE(file.FileSelect(FileSelectMode::Save, "Export PDF", "pdf"));
  EXPECT_EQ(file.GetString().GetUtf8(), "out/report.pdf");
  Vector colour;
  EXPECT_TRUE(ColorDialog(&colour));
  EXPECT_EQ(colour, Vector(0, 1, 0));
  EXPECT_FALSE(QuestionDialog("Again?")) << "each answer is taken once";
}

// The window's size (--size): the layout spreads over it, never below what it needs.
TEST_F(DialogTest, AWindowCanBeSizedButNotBelowItsLayout) {
  TestDialog dlg;
  ASSERT_TRUE(dlg.Open(kDialogAsync, 1));
  // The size the layout needs, taken before any resizing, which is also the lower limit checked at
  // the end.
  const Int32 w = dlg.GetWidth(), h = dlg.GetHeight();
  dlg.SetSize(w + 300, h + 200);
  EXPECT_EQ(dlg.GetWidth(), w + 300);
  EXPECT_EQ(dlg.GetHeight(), h + 200);
  GadgetRect side;
  ASSERT_TRUE(dlg.GetGadgetRect(kSide, &side));
  EXPECT_GT(side.w, 300) << "a filling gadget takes the new width";
  BaseBitmap* picture = DrawDialog(&dlg);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetBw(), w + 300);
  EXPECT_EQ(picture->GetBh(), h + 200);
  BaseBitmap::Free(picture);
  // A size below the layout's need is raised to it, so shrinking after the enlargement returns to
  // the first width and height.
  dlg.SetSize(10, 10);
  EXPECT_EQ(dlg.GetWidth(), w);
  EXPECT_EQ(dlg.GetHeight(), h);
}

TEST_F(DialogTest, ModalDialogsTakeTheirScriptedAnswersOrAreCancelled) {
  // Nothing scripted: no, cancelled, dismissed.
  String name("Group");
  Vector colour(0.5, 0.5, 0.5);
  PopupMenu menu;
  menu.Add(900100, "Rename...");
  menu.AddSeparator();
  menu.Add(900102, "Remove from group");
  EXPECT_FALSE(QuestionDialog("Apply?"));
  EXPECT_FALSE(RenameDialog(&name));
  EXPECT_EQ(name.GetUtf8(), "Group");
  EXPECT_FALSE(ColorDialog(&colour));
  EXPECT_EQ(colour, Vector(0.5, 0.5, 0.5));
  // A dismissed menu returns 0, so 0 cannot be told apart from an entry with that id; the entries
  // here use large ids.
  EXPECT_EQ(ShowPopupMenu(menu, 10, 20, 72), 0);

  // Answers, then explicit cancels; an id that is not an entry is a dismissal.
  testing::ScriptQuestion(true);
  testing::ScriptQuestion(false);
  testing::ScriptRename(String("Stage left"));
  // An empty optional scripts an explicit cancel. The dialog then returns false and leaves its
  // argument alone, just as with nothing queued.
  testing::ScriptRename(std::nullopt);
  testing::ScriptColor(Vector(1, 0, 0));
  testing::ScriptColor(std::nullopt);
  testing::ScriptPopupMenu(900102);
  // The number 4 is no id in this menu, so the second call reports a dismissal.
  testing::ScriptPopupMenu(4);
  EXPECT_TRUE(QuestionDialog("Apply?"));
  EXPECT_FALSE(QuestionDialog("Again?"));
  EXPECT_TRUE(RenameDialog(&name));
  EXPECT_EQ(name.GetUtf8(), "Stage left");
  EXPECT_FALSE(RenameDialog(&name));
  EXPECT_EQ(name.GetUtf8(), "Stage left");
  EXPECT_TRUE(ColorDialog(&colour));
  EXPECT_EQ(colour, Vector(1, 0, 0));
  EXPECT_FALSE(ColorDialog(&colour));
  EXPECT_EQ(ShowPopupMenu(menu, 10, 20, 72), 900102);
  EXPECT_EQ(ShowPopupMenu(menu, 10, 20, 72), 0);

  // Calls are recorded whether or not an answer was queued, so the first "Apply?" comes from the
  // unscripted round.
  EXPECT_EQ(testing::QuestionTexts(), (std::vector<std::string>{"Apply?", "Apply?", "Again?"}));
  // Each record is the name the dialog was opened with, so the third shows the result of the
  // second.
  EXPECT_EQ(testing::RenameTexts(), (std::vector<std::string>{"Group", "Group", "Stage left"}));
  EXPECT_EQ(testing::ColorDialogColors().size(), 3u);
  // A separator is recorded as an entry with the id 0 and no text, which keeps it visible in the
  // comparison.
  const testing::PopupMenuCall call{{{900100, "Rename..."}, {0, ""}, {900102, "Remove from group"}}, 10, 20, 72};
  EXPECT_EQ(testing::PopupMenuCalls().at(0), call);
}

TEST_F(DialogTest, ATimelineFillsTheClipboardBetweenKeys) {
  TestDialog dlg;
  ASSERT_TRUE(dlg.Open(kDialogAsync, 1));
  dlg.Activate(kArea);
  // Places the pointer somewhere other than 0, 0, the position carried by the two events, so an
  // event that wrongly moved it would be noticed.
  testing::SetInputState({false, 0, 77, 66});
  using T = InputEventType;
  PlayDialogInput(&dlg, InputTimeline{{{0, T::Clipboard, 0, 0, kInputChannelLeft, 0, 0, "copied"},
                                       {5, T::KeyDown, 0, 0, kInputChannelLeft, kQualifierCtrl, 'V', ""}}});
  String text;
  ASSERT_TRUE(GetStringFromClipboard(&text));
  EXPECT_EQ(text.GetUtf8(), "copied");
  EXPECT_EQ(dlg.area.events.size(), 1u);  // only the key was delivered
  EXPECT_EQ(GetInputState().x, 77);       // the clipboard event moved no pointer
}

TEST_F(DialogTest, ClipboardHoldsTextOrNothing) {
  String text("kept");
  EXPECT_FALSE(GetStringFromClipboard(&text));
  // Unlike a failed gadget read, a failed clipboard read leaves the string as it was.
  EXPECT_EQ(text.GetUtf8(), "kept");
  CopyStringToClipboard("1.25");
  EXPECT_TRUE(GetStringFromClipboard(&text));
  EXPECT_EQ(text.GetUtf8(), "1.25");
  testing::SetClipboard(std::string("\xFF\xFE"));  // bytes another program left
  EXPECT_TRUE(GetStringFromClipboard(&text));
  // The two bytes are not valid UTF-8 and still come back unchanged, so the text is neither
  // repaired nor rejected.
  EXPECT_EQ(text.GetUtf8(), "\xFF\xFE");
}

TEST_F(DialogTest, InterfaceColoursCanBeChangedOrMadeUnavailable) {
  Int32 r = 0, g = 0, b = 0;
  EXPECT_TRUE(GetColorRGB(1000, &r, &g, &b));
  EXPECT_FALSE(GetColorRGB(424242, &r, &g, &b));
  testing::SetInterfaceColor(1000, std::array<Int32, 3>{230, 231, 232});
  EXPECT_TRUE(GetColorRGB(1000, &r, &g, &b));
  EXPECT_EQ(Vector(r, g, b), Vector(230, 231, 232));
  // An empty optional takes a colour away, and the lookup then fails as it does for an unknown id.
  testing::SetInterfaceColor(1003, std::nullopt);
  EXPECT_FALSE(GetColorRGB(1003, &r, &g, &b));
}

TEST_F(DialogTest, UserAreaOutsideAnOpenDialogHasNoScreenPlace) {
  SwatchArea area;
  Int32 x = 5, y = 5, l, t, r, b;
  EXPECT_FALSE(area.Global2Local(&x, &y));
  EXPECT_FALSE(area.GetScreenArea(&l, &t, &r, &b));
  EXPECT_FALSE(area.SendParentMessage(BaseContainer(kMessageAction)));
  Float dx = 1, dy = 1;
  EXPECT_FALSE(area.MouseDragStart(kKeyMouseLeft, 0, 0, kMouseDragFlagsDefault));
  // An area without a dialog reports the drag as finished and clears the step, so a loop such as
  // the one in SwatchArea would end at once.
  EXPECT_EQ(area.MouseDrag(&dx, &dy, nullptr), kMouseDragFinished);
  EXPECT_EQ(dx, 0);
  {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Open(kDialogAsync, 1));
    EXPECT_TRUE(dlg.area.GetScreenArea(&l, &t, &r, &b));
    EXPECT_EQ(b, 1080);
    // Even an area in an open dialog has no screen area once the host has no screen.
    testing::SetScreen(std::nullopt);
    EXPECT_FALSE(dlg.area.GetScreenArea(&l, &t, &r, &b));
  }
  EXPECT_TRUE(OpenDialogs().empty());  // a destroyed dialog leaves the list
}

// An area whose press runs a loop that polls the button and the pointer, sleeping between polls.
class PollingArea : public GeUserArea {
 public:
  // Stays inside the handler for as long as the button is held, so the timeline has to advance
  // while the dialog is still delivering this press.
  bool InputEvent(const BaseContainer& msg) override {
    if (msg.GetInt32(kInputDevice) != kInputDeviceMouse) return false;
    // The limit on polls keeps a test from hanging if the release is never seen.
    while (GetInputState().left_button && polls < 100000) {
      ++polls;
      const InputState s = GetInputState();
      // Stores a position only when it differs from the last one, so the list shows the moves and
      // not the number of polls.
      if (seen.empty() || seen.back() != std::make_pair(s.x, s.y)) seen.push_back({s.x, s.y});
      // Sleeping is what lets time pass under the fake clock, and with it the timeline events that
      // fall due are applied before the next poll.
      GeSleep(1);
    }
    ended_at = GeGetTimer();
    return true;
  }
  std::vector<std::pair<Int32, Int32>> seen;
  Int32 polls = 0;
  UInt32 ended_at = 0;
};

class PollingDialog : public GeDialog {
 public:
  bool CreateLayout() override {
    AddUserArea(1, kLayoutFillWidth | kLayoutFillHeight, 100, 100);
    return AttachUserArea(area, 1);
  }
  PollingArea area;
};

TEST_F(DialogTest, PollingLoopsSeeTheTimelineMoveWhileTheySleep) {
  testing::UseFakeClock(0);
  using T = InputEventType;
  {
    PollingDialog dlg;
    ASSERT_TRUE(dlg.Open(kDialogAsync, 1));
    PlayDialogInput(&dlg, InputTimeline{{{100, T::MouseDown, 20, 20},
                                         {110, T::MouseMove, 30, 25},
                                         {150, T::MouseMove, 40, 30},
                                         {200, T::MouseUp, 40, 30},
                                         {300, T::MouseMove, 90, 90}}});
    EXPECT_EQ(dlg.area.seen, (std::vector<std::pair<Int32, Int32>>{{20, 20}, {30, 25}, {40, 30}}));
    // The loop ends at the time of the release. The move at 300 comes later and is therefore
    // missing from the seen positions.
    EXPECT_EQ(dlg.area.ended_at, 200u);
    EXPECT_EQ(GetInputState().x, 90);  // the events after the loop are delivered as usual
  }
  {
    // A timeline that ends with the button held: the loop ends all the same.
    PollingDialog dlg;
    ASSERT_TRUE(dlg.Open(kDialogAsync, 1));
    PlayDialogInput(&dlg, InputTimeline{{{400, T::MouseDown, 20, 20}, {420, T::MouseMove, 50, 50}}});
    EXPECT_EQ(dlg.area.seen.back(), std::make_pair(50, 50));
    // Once the timeline has run out, the button is reported as released, so the loop ends far
    // below its own limit.
    EXPECT_LT(dlg.area.polls, 100);
    EXPECT_FALSE(GetInputState().left_button);
  }
}


// An area that asks for cursor 16 over its lower half.
class CursorArea : public GeUserArea {
 public:
  // Returns 1 with a cursor in the result when the area decides, and 0 when it leaves the choice
  // to the dialog. The area is asked for 100 pixels of height, so y 50 is where the lower half
  // begins.
  Int32 Message(const BaseContainer& msg, BaseContainer& result) override {
    if (msg.GetId() != kMessageCursorInfo) return 0;
    asked.push_back({Int32(msg.GetFloat(kInputX)), Int32(msg.GetFloat(kInputY))});
    if (msg.GetFloat(kInputY) < 50) return 0;
    result.SetInt32(kResultCursor, 16);
    return 1;
  }
  std::vector<std::pair<Int32, Int32>> asked;
};

class CursorDialog : public GeDialog {
 public:
  bool CreateLayout() override {
    GroupBorderSpace(0, 0, 0, 0);
    AddUserArea(1, kLayoutFillWidth | kLayoutFillHeight, 100, 100);
    return AttachUserArea(area, 1);
  }
  CursorArea area;
};

TEST_F(DialogTest, TheAreaUnderThePointerChoosesTheCursorAfterEachMouseEvent) {
  testing::UseFakeClock(0);
  using T = InputEventType;
  CursorDialog dlg;
  ASSERT_TRUE(dlg.Open(kDialogAsync, 1, 40, 30));
  GadgetRect rect;
  ASSERT_TRUE(dlg.GetGadgetRect(1, &rect));
  // The area's top left corner on the screen, so the offsets added below are the area pixels that
  // Message receives.
  const Float x0 = 40 + rect.x, y0 = 30 + rect.y;
  PlayDialogInput(&dlg, InputTimeline{{{10, T::MouseMove, x0 + 5, y0 + 70}}});
  EXPECT_EQ(dlg.GetCursor(), 16);
  EXPECT_EQ(dlg.area.asked.back(), std::make_pair(5, 70));  // in area pixels
  PlayDialogInput(&dlg, InputTimeline{{{20, T::MouseMove, x0 + 5, y0 + 10}}});
  // At y 10 the area declines, and the cursor falls back to 0 instead of keeping the earlier 16.
  EXPECT_EQ(dlg.GetCursor(), 0);
  PlayDialogInput(&dlg, InputTimeline{{{30, T::MouseMove, x0 + 5, y0 + 70}, {40, T::KeyDown, 0, 0, 0, 0, 'a', "a"}}});
  EXPECT_EQ(dlg.GetCursor(), 16);  // a key leaves the cursor as it was
  // With x 500 pixels right of the area's edge, nothing under the pointer asks for a cursor, so
  // the 16 is dropped although y is still 70.
  PlayDialogInput(&dlg, InputTimeline{{{50, T::MouseMove, x0 + 500, y0 + 70}}});
  EXPECT_EQ(dlg.GetCursor(), 0);   // off the area
}

}  // namespace
}  // namespace cinema
