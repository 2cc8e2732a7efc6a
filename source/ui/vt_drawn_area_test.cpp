/*
 * Opens a dialog with one panel in it, plays mouse input or sets the panel's fields directly, and
 * compares what comes out. Clicks on zones return through the dialog's Command into its message
 * list, and clicks that miss land in the panel's own list. Painting is checked through the
 * recorded draw list, so expected rectangles and texts depend on the order in which DrawMsg
 * paints. The panel is 200 by 120 pixels in these tests, and many expected numbers follow from
 * that size. The last tests cover the text helpers and the corner insets by themselves.
 */
#include "ui/vt_drawn_area.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cinema/bitmap.h"
#include "cinema/dialog.h"
#include "cinema_testing.h"
#include "ui/drawn_text.h"

namespace cinema {
namespace {

constexpr Int32 kPanelId = 500;

// A panel that paints the zones and rows it is given.
class Panel : public VtDrawnArea {
 public:
  // A click that no zone took, kept in panel coordinates.
  struct Empty {
    Int32 x, y;
    bool right;
    friend bool operator==(const Empty&, const Empty&) = default;
  };
  bool GetMinSize(Int32& w, Int32& h) override {
    w = 200, h = 120;
    return true;
  }
  // The palette and font come first because the rows use both. Zones are cleared so that
  // repainting does not pile them up, and the scroll bar is painted last, which lets a test find
  // it at the end of the draw list.
  void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override {
    DerivePalette();
    zones.clear();
    const Int32 row = SetupFont();
    for (std::size_t i = 0; i < rows.size(); ++i)
      PaintRowBackground(Int32(i) * row - scrollY, GetWidth(), row, Int32(i), rows[i], "4K", Int32(i) == selected);
    // PushClickZone takes a size, not a far corner: the zone 40, 20, 80, 40 is passed as 40 wide
    // and 20 high and stored as it was.
    for (const ClickZone& z : plan) PushClickZone(z.x1, z.y1, z.x2 - z.x1, z.y2 - z.y1, z.action, z.value, z.value2);
    DrawScrollBar();
  }
  void OnEmptyClick(Int32 x, Int32 y, bool right) override { empties.push_back({x, y, right}); }

  std::vector<ClickZone> plan;
  std::vector<std::string> rows;
  // -1 equals no row index, so no row is selected.
  Int32 selected = -1;
  std::vector<Empty> empties;
};

class PanelDialog : public GeDialog {
 public:
  bool CreateLayout() override {
    SetTitle("Panel");
    AddUserArea(kPanelId, kLayoutFillWidth | kLayoutFillHeight);
    AttachUserArea(panel, kPanelId);
    // The area puts this id into its click messages, so it has to match the id it was attached
    // under.
    panel.gadgetId = kPanelId;
    return true;
  }
  bool Command(Int32 id, const BaseContainer& msg) override {
    ids.push_back(id);
    messages.push_back(msg);
    return true;
  }
  Panel panel;
  std::vector<Int32> ids;
  std::vector<BaseContainer> messages;
};

class VtDrawnAreaTest : public ::testing::Test {
 protected:
  // Resetting the host before and after keeps colours and screen sizes set by one test out of the
  // next. The assertions stop a test from running with an unset rectangle.
  void SetUp() override {
    testing::ResetHost();
    ASSERT_TRUE(dlg.Open(kDialogAsync, 1));
    ASSERT_TRUE(dlg.GetGadgetRect(kPanelId, &rect));
  }
  void TearDown() override {
    dlg.Close();
    testing::ResetHost();
  }
  // Plays events at panel coordinates.
  void Play(std::vector<InputEvent> events) {
    // Input is played in dialog coordinates, so the panel's corner is added, and InputEvent
    // converts back.
    for (InputEvent& e : events) e.x += rect.x, e.y += rect.y;
    PlayDialogInput(&dlg, InputTimeline{events});
  }
  Panel& panel() { return dlg.panel; }

  PanelDialog dlg;
  GadgetRect rect;
};

using T = InputEventType;

Vector Rgb(Int32 r, Int32 g, Int32 b) { return Vector(r / 255.0, g / 255.0, b / 255.0); }

// The expected colours are computed along another path than the palette's, so they are compared
// with a small tolerance.
void ExpectNear(const Vector& a, const Vector& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-9) << what;
  EXPECT_NEAR(a.y, b.y, 1e-9) << what;
  EXPECT_NEAR(a.z, b.z, 1e-9) << what;
}

// The three themes fall on both sides of the 1.5 limit: the dark one sums to 0.6, the light one to
// about 2.71 and the fallback to 0.435.
TEST_F(VtDrawnAreaTest, PaletteFollowsTheHostThemeAndFallsBackWithoutColours) {
  struct Case {
    const char* what;
    std::optional<std::array<Int32, 3>> back, fore;
    Vector B, F;
    bool light;
  };
  const std::vector<Case> cases = {
      {"dark host theme", std::array<Int32, 3>{51, 51, 51}, std::array<Int32, 3>{214, 214, 216}, Rgb(51, 51, 51),
       Rgb(214, 214, 216), false},
      {"light host theme", std::array<Int32, 3>{230, 230, 232}, std::array<Int32, 3>{20, 20, 20},
       Rgb(230, 230, 232), Rgb(20, 20, 20), true},
      {"no host colours", std::nullopt, std::nullopt, Vector(0.145, 0.145, 0.145), Vector(0.894, 0.894, 0.902), false},
  };
  for (const Case& c : cases) {
    // An empty optional takes the host's colour away, which sends DerivePalette to its fallback.
    testing::SetInterfaceColor(1000, c.back);
    testing::SetInterfaceColor(1003, c.fore);
    panel().DerivePalette();
    const VtPalette& p = panel().palette;
    const Vector text = c.light ? c.F * 0.5 : Vector(0.5, 0.5, 0.5) + c.F * 0.5;
    ExpectNear(p.background, c.B, c.what);
    ExpectNear(p.text, text, c.what);
    ExpectNear(p.sunken, c.B * (c.light ? 0.91 : 0.8), c.what);
    ExpectNear(p.band, c.B * (c.light ? 0.83 : 0.6), c.what);
    ExpectNear(p.textDim, c.B * 0.58 + text * 0.42, c.what);
    ExpectNear(p.selection, c.B * 0.8 + kVtAccent * 0.2, c.what);
  }
}

TEST_F(VtDrawnAreaTest, EmUnitsScaleWithTheWidthOfZeroAndKeepTheCurrentFont) {
  panel().DrawSetFont(kFontStandard);
  const Int32 w = panel().DrawGetTextWidth("0");
  ASSERT_GT(w, 0);
  EXPECT_EQ(panel().EmUnits(0), 0);
  // Seven units give exactly the width of "0", since the added 3 is lost in the division by 7.
  EXPECT_EQ(panel().EmUnits(7), w);
  EXPECT_EQ(panel().EmUnits(1), (w + 3) / 7);
  EXPECT_EQ(panel().EmUnits(26), (26 * w + 3) / 7);
  // The measure selects font 1, then the panel's current font again.
  panel().currentFont = kFontBold;
  // Font and field are set together, because EmUnits restores whatever the field says.
  panel().DrawSetFont(kFontBold);
  panel().EmUnits(5);
  panel().DrawText("after", 0, 0);
  // The font recorded with a text drawn after the measurement shows which one was really selected.
  EXPECT_EQ(panel().GetDrawList().All<AreaTextOp>().back().font, kFontBold);
  EXPECT_EQ(panel().currentFont, kFontBold);
}

// The second zone lies inside the first, so a point in both tells which one is searched first.
TEST_F(VtDrawnAreaTest, ClicksGoToTheLastZoneThatHoldsThemOrToOnEmptyClick) {
  panel().plan = {{0, 0, 100, 50, 7, 1, 2}, {40, 20, 80, 40, 9, 3, 4}};
  panel().Redraw();
  Play({{0, T::MouseDown, 50, 30},  // in both: the later zone
        {10, T::MouseUp, 50, 30},
        {20, T::DoubleClick, 10, 10},  // only in the first
        {30, T::MouseDown, 10, 10, kInputChannelRight},
        {40, T::MouseDown, 150, 90},  // in none
        {50, T::MouseDown, 150, 91, kInputChannelRight}});
  // Of the six events, three presses hit a zone, two miss and the button release sends nothing.
  ASSERT_EQ(dlg.messages.size(), 3u);
  EXPECT_EQ(dlg.ids, (std::vector<Int32>{kPanelId, kPanelId, kPanelId}));
  struct Want {
    Int32 action, value, value2;
    bool dbl, right;
  };
  const Want want[] = {{9, 3, 4, false, false}, {7, 1, 2, true, false}, {7, 1, 2, false, true}};
  for (int i = 0; i < 3; ++i) {
    const BaseContainer& m = dlg.messages[i];
    EXPECT_EQ(m.GetId(), kMessageAction);
    EXPECT_EQ(m.GetInt32(kActionId), kPanelId);
    EXPECT_EQ(m.GetInt32(kClickAction), want[i].action);
    EXPECT_EQ(m.GetInt32(kClickValue), want[i].value);
    EXPECT_EQ(m.GetInt32(kClickValue2), want[i].value2);
    // Presence is checked separately, as reading 0 would not by itself show that the entry was
    // written.
    ASSERT_TRUE(m.Contains(kClickValue3));
    EXPECT_EQ(m.GetInt32(kClickValue3), 0);
    EXPECT_EQ(m.GetBool(kClickDouble), want[i].dbl);
    EXPECT_EQ(m.GetBool(kClickRight), want[i].right);
  }
  EXPECT_EQ(panel().empties, (std::vector<Panel::Empty>{{150, 90, false}, {150, 91, true}}));
}

// Events that are neither wheel, left nor right button return false before the zones are looked
// at, so no empty click is recorded either.
TEST_F(VtDrawnAreaTest, KeysAndOtherButtonsAreLeftToTheHost) {
  BaseContainer key;
  key.SetInt32(kInputDevice, kInputDeviceKeyboard);
  key.SetInt32(kInputChannel, 'a');
  EXPECT_FALSE(panel().InputEvent(key));
  BaseContainer middle;
  middle.SetInt32(kInputDevice, kInputDeviceMouse);
  middle.SetInt32(kInputChannel, 3);
  EXPECT_FALSE(panel().InputEvent(middle));
  EXPECT_TRUE(panel().empties.empty());
}

TEST_F(VtDrawnAreaTest, TheWheelScrollsTwoTextLinesANotchOnlyWhenTheContentIsTaller) {
  // Fills in both the fractional and the integer amount; the handler uses the integer only when
  // the fractional one is 0.
  auto wheel = [&](Float amount) {
    BaseContainer m;
    m.SetInt32(kInputDevice, kInputDeviceMouse);
    m.SetInt32(kInputChannel, kInputChannelWheel);
    m.SetFloat(kInputScroll, amount);
    m.SetInt32(kInputValue, Int32(amount * 120));
    return panel().InputEvent(m);
  };
  // Content exactly as high as the panel counts as fitting.
  panel().contentHeight = 120;  // fits
  EXPECT_FALSE(wheel(-1));
  panel().contentHeight = 1000;
  panel().textHeight = 14;
  panel().scrollY = 100;
  EXPECT_TRUE(wheel(1));
  // Rolling up lowers the position by one notch of 2 * 14 pixels: 100 - 28 = 72.
  EXPECT_EQ(panel().scrollY, 72);
  EXPECT_TRUE(wheel(-10));  // limited to three notches
  EXPECT_EQ(panel().scrollY, 72 + 84);
  // Twenty events of 84 pixels cover 1680, well past the 880 that can be scrolled, so the clamp
  // must stop them.
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(wheel(-100));
  EXPECT_EQ(panel().scrollY, 1000 - 120);  // never beyond the content
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(wheel(100));
  EXPECT_EQ(panel().scrollY, 0);
  // The integer amount alone, 120 a notch.
  BaseContainer m;
  m.SetInt32(kInputDevice, kInputDeviceMouse);
  m.SetInt32(kInputChannel, kInputChannelWheel);
  m.SetInt32(kInputValue, -240);
  EXPECT_TRUE(panel().InputEvent(m));
  // -240 is two notches down, 56 pixels from the top where the loop above left the panel.
  EXPECT_EQ(panel().scrollY, 2 * 28);
}

TEST_F(VtDrawnAreaTest, ScrollBarJumpsToAPressOffItsThumbAndFollowsTheDrag) {
  ASSERT_EQ(panel().GetHeight(), 120);
  // With a width of 200 and no inset, the bar's column is x 188 to 199, which holds the presses
  // below.
  ASSERT_EQ(panel().GetWidth(), 200);
  panel().contentHeight = 480;  // thumb 30 long, travel 90, range 360
  panel().plan = {{0, 0, 200, 120, 1, 0, 0}};  // a zone under the bar too
  panel().Redraw();
  // A press below the thumb centres it under the pointer; released without moving.
  Play({{0, T::MouseDown, 190, 100}, {10, T::MouseUp, 190, 100}});
  // The thumb's top goes to 100 - 30 / 2 = 85, and 85 * 360 / 90 = 340.
  EXPECT_EQ(panel().scrollY, 340);
  // A press on the thumb does not move it; the drag moves it with the pointer.
  panel().scrollY = 0;
  // The press at y 10 is on the thumb, which spans 0 to 29. The pointer then travels 18 pixels
  // down, and each track pixel is worth 4 of content.
  Play({{0, T::MouseDown, 195, 10},
        {10, T::MouseMove, 195, 16},
        {20, T::MouseMove, 196, 28},
        {30, T::MouseUp, 196, 28}});
  EXPECT_EQ(panel().scrollY, 18 * 360 / 90);
  // The zone covers the whole panel, so a single message would mean that it was searched before
  // the bar.
  EXPECT_TRUE(dlg.messages.empty());  // the bar took the presses
  // The thumb as drawn: two rectangles in the dim text colour.
  const auto rects = panel().GetDrawList().All<AreaRectOp>();
  ASSERT_GE(rects.size(), 2u);
  // The thumb's offset for scrollY 72 is 90 * 72 / 360 = 18.
  const Int32 top = 18;
  EXPECT_EQ(rects[rects.size() - 2], (AreaRectOp{192, top + 2, 195, top + 27, panel().palette.textDim}));
  EXPECT_EQ(rects.back(), (AreaRectOp{191, top + 3, 196, top + 26, panel().palette.textDim}));
}

// Ten pixels of track are below the 13 a bar needs, so nothing is drawn. InputEvent still claims
// the column because the content is taller than the panel, and the press reaches neither the zone
// nor OnEmptyClick.
TEST_F(VtDrawnAreaTest, AShortTrackHasNoBarAndItsColumnTakesNoClicks) {
  panel().contentHeight = 480;
  panel().scrollTop = 110;  // a track of 10 pixels
  panel().plan = {{0, 0, 200, 120, 1, 0, 0}};
  panel().Redraw();
  Play({{0, T::MouseDown, 190, 115}, {10, T::MouseUp, 190, 115}});
  EXPECT_TRUE(dlg.messages.empty());
  EXPECT_TRUE(panel().empties.empty());
  EXPECT_EQ(panel().scrollY, 0);
  EXPECT_TRUE(panel().GetDrawList().All<AreaRectOp>().empty());
}

TEST_F(VtDrawnAreaTest, ScrollIsClampedToTheContent) {
  struct Case {
    Int32 content_w, content_h, x, y, want_x, want_y;
  };
  // The limits are the content less the panel: 300 - 200 = 100 across and 500 - 120 = 380 down.
  // Empty content allows only 0.
  for (const Case& c : std::vector<Case>{{0, 0, 50, 50, 0, 0},
                                        {300, 500, 500, 500, 100, 380},
                                        {300, 500, -5, -7, 0, 0},
                                        {300, 500, 20, 30, 20, 30}}) {
    panel().contentWidth = c.content_w, panel().contentHeight = c.content_h;
    panel().scrollX = c.x, panel().scrollY = c.y;
    panel().ClampScroll();
    EXPECT_EQ(panel().scrollX, c.want_x);
    EXPECT_EQ(panel().scrollY, c.want_y);
  }
}

TEST_F(VtDrawnAreaTest, ListMinHeightShowsThreeToSixteenRowsAsTheScreenAllows) {
  // SetupFont also refreshes textHeight, so it has to run before the next line reads it.
  const Int32 row = panel().SetupFont();
  const Int32 th = panel().textHeight;
  const Int32 header = std::max(panel().EmUnits(20), th + panel().EmUnits(6));
  EXPECT_EQ(row, std::max(th + panel().EmUnits(9), panel().EmUnits(26)));
  EXPECT_EQ(panel().ListMinHeight(1), 3 * row + header);
  EXPECT_EQ(panel().ListMinHeight(8), 8 * row + header);
  EXPECT_EQ(panel().ListMinHeight(100), 16 * row + header);
  // A low screen leaves room for fewer rows, never fewer than three.
  testing::SetScreen(testing::ScreenRect{0, 0, 1280, panel().EmUnits(400) + 5 * row});
  EXPECT_EQ(panel().ListMinHeight(100), 5 * row + header);
  testing::SetScreen(testing::ScreenRect{0, 0, 1280, 100});
  EXPECT_EQ(panel().ListMinHeight(100), 3 * row + header);
  // With no screen area to go by, the limit stays at 16 rows.
  testing::SetScreen(std::nullopt);  // the host cannot say
  EXPECT_EQ(panel().ListMinHeight(100), 16 * row + header);
}

// The second label is too long on purpose, to check the shortened text together with the selected
// colours.
TEST_F(VtDrawnAreaTest, RowsShowTheirTextsAndTheSelection) {
  panel().rows = {"Projector A", "Projector B with a name far too long to fit beside its right text"};
  panel().selected = 1;
  panel().Redraw();
  // Renders the dialog to a bitmap, saved as a picture to look at; the checks below use the draw
  // list instead.
  BaseBitmap* picture = DrawDialog(&dlg);
  ASSERT_NE(picture, nullptr);
  std::filesystem::create_directories(TALVO_TEST_PICTURES_DIR);
  picture->Save(Filename(std::filesystem::path(TALVO_TEST_PICTURES_DIR) / "drawn_area_rows.png"));
  BaseBitmap::Free(picture);

  const Panel& p = panel();
  const AreaDrawList& list = p.GetDrawList();
  const Int32 row = std::max(p.textHeight + panel().EmUnits(9), panel().EmUnits(26));
  const auto rects = list.All<AreaRectOp>();
  // One background for each row and the stripe of the selected one. The content height is still 0,
  // so no scroll bar adds to them.
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[0], (AreaRectOp{0, 0, 199, row - 1, p.palette.background}));
  EXPECT_EQ(rects[1], (AreaRectOp{0, row, 199, 2 * row - 1, p.palette.selection}));
  EXPECT_EQ(rects[2], (AreaRectOp{0, row, panel().EmUnits(3) - 1, 2 * row - 1, kVtHighlight}));
  const auto texts = list.All<AreaTextOp>();
  // Each row draws its right text before its label, so entries 0 and 1 belong to the first row, 2
  // and 3 to the second.
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0].text, "4K");
  EXPECT_EQ(texts[0].x + MeasureTextWidth(&panel(), "4K"), 200 - panel().EmUnits(10));
  EXPECT_EQ(texts[1].text, "Projector A");
  EXPECT_EQ(texts[1].x, panel().EmUnits(12));
  EXPECT_EQ(texts[1].colour, p.palette.textStrong);
  EXPECT_EQ(texts[3].colour, p.palette.text);
  EXPECT_EQ(texts[3].background, p.palette.selection);
  // More than three characters means that part of the label is left before the dots.
  ASSERT_GT(texts[3].text.size(), 3u);
  EXPECT_EQ(texts[3].text.substr(texts[3].text.size() - 3), "...");
  // The same room PaintRowBackground leaves: the width less both margins, the right text and the
  // gap beside it.
  const Int32 room = 200 - panel().EmUnits(10) - panel().EmUnits(8) - MeasureTextWidth(&panel(), "4K") -
                     panel().EmUnits(12);
  EXPECT_LE(MeasureTextWidth(&panel(), texts[3].text), room);
}

TEST_F(VtDrawnAreaTest, TextHelpersDrawMeasureAndShortenUtf8) {
  GeUserArea* a = &panel();
  a->DrawSetFont(kFontStandard);
  // An empty text returns the given x unchanged, so calls can be chained without a special case.
  EXPECT_EQ(DrawTextFrom(a, 12, 3, "", Vector(1, 1, 1), Vector()), 12);
  EXPECT_EQ(DrawTextEndingAt(a, 40, 3, "", Vector(1, 1, 1), Vector()), 40);
  const Int32 w = MeasureTextWidth(a, "Lens");
  EXPECT_EQ(w, a->DrawGetTextWidth("Lens"));
  EXPECT_EQ(DrawTextFrom(a, 12, 3, "Lens", Vector(1, 0, 0), Vector(0, 0, 1)), 12 + w);
  // The right-aligned helper returns the left edge of what it drew, the plain one the right edge.
  EXPECT_EQ(DrawTextEndingAt(a, 100, 3, "Lens", Vector(1, 0, 0), Vector(0, 0, 1)), 100 - w);
  const auto texts = a->GetDrawList().All<AreaTextOp>();
  ASSERT_EQ(texts.size(), 2u);  // empty texts draw nothing
  EXPECT_EQ(texts[0], (AreaTextOp{"Lens", 12, 3, kFontStandard, Vector(1, 0, 0), true, Vector(0, 0, 1)}));
  EXPECT_EQ(texts[1].x, 100 - w);
  // Bytes the host cannot take as a string count as empty.
  EXPECT_EQ(MeasureTextWidth(a, "ab\xFF"), 0);
  EXPECT_EQ(DrawTextFrom(a, 5, 0, "ab\xFF", Vector(1, 1, 1), Vector()), 5);
  EXPECT_EQ(a->GetDrawList().All<AreaTextOp>().size(), 2u);
}

TEST_F(VtDrawnAreaTest, ElisionKeepsWholeCharacters) {
  GeUserArea* a = &panel();
  a->DrawSetFont(kFontStandard);
  EXPECT_EQ(ElideTextToWidth(a, "Lens", MeasureTextWidth(a, "Lens")), "Lens");
  // The dots are returned even when they do not fit, also for a negative width.
  EXPECT_EQ(ElideTextToWidth(a, "Lens", 0), "...");
  EXPECT_EQ(ElideTextToWidth(a, "Lens", -20), "...");
  // An empty text already fits a width of 0 and gets no dots.
  EXPECT_EQ(ElideTextToWidth(a, "", 0), "");
  // The repeated characters take two and three bytes in UTF-8, so a cut by bytes could split them.
  const std::string two = "Abc\xC3\xA9\xC3\xA9", three = "Abc\xE2\x82\xAC\xE2\x82\xAC";
  for (const std::string& text : {two, three}) {
    // Trying each width from 0 to just past the full text moves the cut through all positions.
    for (Int32 width = 0; width <= MeasureTextWidth(a, text) + 2; ++width) {
      const std::string shown = ElideTextToWidth(a, text, width);
      EXPECT_TRUE(String::IsUtf8(shown)) << width;
      if (shown != text) {
        ASSERT_GE(shown.size(), 3u);
        EXPECT_EQ(shown.substr(shown.size() - 3), "...");
        const std::string kept = shown.substr(0, shown.size() - 3);
        EXPECT_EQ(text.compare(0, kept.size(), kept), 0);
        // With nothing kept, only the dots remain, and they may be wider than the room.
        if (!kept.empty()) { EXPECT_LE(MeasureTextWidth(a, shown), width); }
      }
    }
  }
}

// For radius 4 the rows are set in by 2, 1, 0 and 0 pixels; a radius of zero or less gives no
// inset.
TEST(RoundedCornerInset, InsetsOfTheCornerRows) {
  EXPECT_EQ((std::vector<Int32>{RoundedCornerInset(0, 4), RoundedCornerInset(1, 4), RoundedCornerInset(2, 4),
                                RoundedCornerInset(3, 4)}),
            (std::vector<Int32>{2, 1, 0, 0}));
  EXPECT_EQ(RoundedCornerInset(0, 0), 0);
  EXPECT_EQ(RoundedCornerInset(2, -3), 0);
  EXPECT_EQ(RoundedCornerInset(-1, 4), 4);  // above the corner: set in fully
  // Going down from the top of the corner, a row is never set in further than the one above it.
  for (Int32 r = 1; r <= 12; ++r)
    for (Int32 row = 1; row < r; ++row) EXPECT_LE(RoundedCornerInset(row, r), RoundedCornerInset(row - 1, r));
}

}  // namespace
}  // namespace cinema
