// The scripted input timeline: its file reader, and the host's routing of it to a view
// (handle drags as one undo step between the object's drag messages, Escape, a view drawn
// before each event, the scene hooks' input, cursor and modal drags).
#include <gtest/gtest.h>

#include "cinema/threads.h"
#include "cinema/tools.h"
#include "cinema/view_drawing.h"
#include "cinema/view_input.h"
#include "cinema_testing.h"
#include "view_test_plugins.h"

namespace cinema {
namespace {

using namespace view_test;

// Each event gives only some of the fields, so the expected list also pins the reader's defaults:
// position (0, 0), the left button, no qualifiers, empty text and zero wheel travel.
TEST(InputTimelineFile, ReadsEveryKindOfEvent) {
  // A key may be a name, a single character or a plain number. The character "q" yields both a key
  // code and a text, while names and numbers leave the text empty.
  const char* json = R"({"events": [
    {"t": 5, "type": "move", "x": 10.5, "y": 20},
    {"t": 6, "type": "press", "x": 11, "y": 21, "shift": true, "ctrl": true},
    {"t": 7, "type": "release", "button": "right"},
    {"type": "double_click"},
    {"t": 9, "type": "wheel", "delta": -120},
    {"t": 9, "type": "key", "key": "escape"},
    {"t": 9, "type": "key", "key": "q"},
    {"t": 9, "type": "key", "key": 61709}]})";
  InputTimeline t;
  std::string error;
  ASSERT_TRUE(ReadInputTimeline(json, &t, &error)) << error;
  using T = InputEventType;
  // The initialisers rely on the field order of InputEvent: time, type, x, y, button, qualifiers,
  // key, text, wheel delta. Reordering those fields would silently change what these rows mean.
  const std::vector<InputEvent> expected = {
      {5, T::MouseMove, 10.5, 20, kInputChannelLeft, 0, 0, "", 0},
      {6, T::MouseDown, 11, 21, kInputChannelLeft, kQualifierShift | kQualifierCtrl, 0, "", 0},
      {7, T::MouseUp, 0, 0, kInputChannelRight, 0, 0, "", 0},
      {7, T::DoubleClick, 0, 0, kInputChannelLeft, 0, 0, "", 0},  // no time: that of the one before
      {9, T::Wheel, 0, 0, kInputChannelLeft, 0, 0, "", -120},
      {9, T::KeyDown, 0, 0, kInputChannelLeft, 0, kKeyEscape, "", 0},
      {9, T::KeyDown, 0, 0, kInputChannelLeft, 0, 'q', "q", 0},
      {9, T::KeyDown, 0, 0, kInputChannelLeft, 0, kKeyEnter, "", 0},
  };
  EXPECT_EQ(t.events, expected);
}

// Each row holds one defect, so the reason reported can only come from that defect. Times may
// repeat, as the three events at 9 in the test above show, but a step from 5 back to 4 is refused.
TEST(InputTimelineFile, RefusesDamagedFilesWithAReason) {
  struct Case {
    const char* json;
    const char* reason;
  } cases[] = {
      {"", "not JSON"},
      {"[]", "no \"events\" list"},
      {R"({"events": [1]})", "an event is not an object"},
      {R"({"events": [{"t": 1}]})", "an event has no type"},
      {R"({"events": [{"type": "jump"}]})", "unknown event type \"jump\""},
      {R"({"events": [{"t": 5, "type": "move"}, {"t": 4, "type": "move"}]})", "event times go back"},
      {R"({"events": [{"t": -1, "type": "move"}]})", "\"t\" is out of range"},
      {R"({"events": [{"type": "move", "x": "left"}]})", "\"x\" is not a number"},
      {R"({"events": [{"type": "move", "x": 1e300}]})", "\"x\" is out of range"},
      {R"({"events": [{"type": "move", "shift": 1}]})", "\"shift\" is not true or false"},
      {R"({"events": [{"type": "press", "button": "middle"}]})", "\"button\" is not left or right"},
      {R"({"events": [{"type": "key"}]})", "a key event has no key"},
      {R"({"events": [{"type": "key", "key": "F13"}]})", "unknown key \"F13\""},
      {R"({"events": [{"type": "key", "key": 0}]})", "\"key\" is out of range"},
  };
  for (const Case& c : cases) {
    InputTimeline t;
    std::string error;
    EXPECT_FALSE(ReadInputTimeline(c.json, &t, &error)) << c.json;
    // Only the start of the message is compared, which leaves the reader free to append details,
    // such as a parser's own message, after the reason.
    EXPECT_EQ(error.substr(0, std::string(c.reason).size()), c.reason) << c.json;
  }
}

// For a character, the key is its Unicode code point and the text its UTF-8 bytes. The surrogate
// pair d83d de00 is one character: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, four bytes in UTF-8.
// An explicit "text" replaces the character's own, so Ctrl+V keeps the key 'v' but carries the
// pasted string.
TEST(InputTimelineFile, ReadsEditingKeysCharactersOfAnyLengthAndTypedTexts) {
  const char* json = R"({"events": [
    {"type": "key", "key": "left", "shift": true},
    {"type": "key", "key": "right"},
    {"type": "key", "key": "home"},
    {"type": "key", "key": "end"},
    {"type": "key", "key": "\u00e9"},
    {"type": "key", "key": "\u20ac"},
    {"type": "key", "key": "\ud83d\ude00"},
    {"type": "key", "key": "v", "ctrl": true, "text": "pasted \u00e9"},
    {"t": 3, "type": "clipboard", "text": "1.5 m"}]})";
  InputTimeline t;
  std::string error;
  ASSERT_TRUE(ReadInputTimeline(json, &t, &error)) << error;
  using T = InputEventType;
  const std::vector<InputEvent> expected = {
      {0, T::KeyDown, 0, 0, kInputChannelLeft, kQualifierShift, kKeyLeft, "", 0},
      {0, T::KeyDown, 0, 0, kInputChannelLeft, 0, kKeyRight, "", 0},
      {0, T::KeyDown, 0, 0, kInputChannelLeft, 0, kKeyHome, "", 0},
      {0, T::KeyDown, 0, 0, kInputChannelLeft, 0, kKeyEnd, "", 0},
      {0, T::KeyDown, 0, 0, kInputChannelLeft, 0, 0xE9, "\xC3\xA9", 0},
      {0, T::KeyDown, 0, 0, kInputChannelLeft, 0, 0x20AC, "\xE2\x82\xAC", 0},
      {0, T::KeyDown, 0, 0, kInputChannelLeft, 0, 0x1F600, "\xF0\x9F\x98\x80", 0},
      {0, T::KeyDown, 0, 0, kInputChannelLeft, kQualifierCtrl, 'v', "pasted \xC3\xA9", 0},
      {3, T::Clipboard, 0, 0, kInputChannelLeft, 0, 0, "1.5 m", 0},
  };
  EXPECT_EQ(t.events, expected);
  // Refused here are two characters that form no key name, in ASCII and beyond it, a text that is
  // not a string, and a clipboard event without its text.
  for (const char* bad : {R"({"events": [{"type": "key", "key": "ab"}]})",
                          R"({"events": [{"type": "key", "key": "\u00e9x"}]})",
                          R"({"events": [{"type": "key", "key": "a", "text": 5}]})",
                          R"({"events": [{"type": "clipboard"}]})"})
    EXPECT_FALSE(ReadInputTimeline(bad, &t, &error)) << bad;
}

// An answer event names exactly one dialog kind, and the value's JSON type decides how it is
// stored: a menu number goes to the key, a menu label to the text, and null means the dialog was
// cancelled.
TEST(InputTimelineFile, ReadsTheAnswersOfModalDialogsAndRefusesAmbiguousOnes) {
  const char* json = R"({"events": [
    {"t": 1, "type": "answer", "menu": 900102},
    {"type": "answer", "menu": 0},
    {"type": "answer", "menu": "From database"},
    {"type": "answer", "rename": "Stage left"},
    {"type": "answer", "rename": null},
    {"type": "answer", "question": true},
    {"type": "answer", "file": "out/report.pdf"},
    {"type": "answer", "file": null},
    {"type": "answer", "colour": [1, 0.5, 0]},
    {"type": "answer", "colour": null}]})";
  InputTimeline t;
  std::string error;
  ASSERT_TRUE(ReadInputTimeline(json, &t, &error)) << error;
  ASSERT_EQ(t.events.size(), 10u);
  // The key holds the menu entry's id, or 1 for a question answered with true. Menu 0 is a valid
  // answer and is told apart from a cancelled dialog by the cancel flag staying false.
  struct Want {
    InputAnswer answer;
    Int32 key;
    const char* text;
    bool cancel;
  } want[] = {{InputAnswer::Menu, 900102, "", false},   {InputAnswer::Menu, 0, "", false},
              {InputAnswer::Menu, 0, "From database", false},
              {InputAnswer::Rename, 0, "Stage left", false}, {InputAnswer::Rename, 0, "", true},
              {InputAnswer::Question, 1, "", false},    {InputAnswer::File, 0, "out/report.pdf", false},
              {InputAnswer::File, 0, "", true},         {InputAnswer::Colour, 0, "", false},
              {InputAnswer::Colour, 0, "", true}};
  for (std::size_t i = 0; i < t.events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t.events[i].type, InputEventType::Answer);
    // Only the first event states a time; the other nine inherit it.
    EXPECT_EQ(t.events[i].time, 1u);
    EXPECT_EQ(t.events[i].answer, want[i].answer);
    EXPECT_EQ(t.events[i].key, want[i].key);
    EXPECT_EQ(t.events[i].text, want[i].text);
    EXPECT_EQ(t.events[i].cancel, want[i].cancel);
  }
  // The colour has a field of its own, which the table above does not cover, so it is checked
  // apart for the one event that sets it.
  EXPECT_EQ(t.events[8].colour, Vector(1, 0.5, 0));
  // Near misses of valid answers: menu 0 is accepted but -1 is not, and an empty file name is
  // refused because cancelling is written as null.
  struct Bad {
    const char* json;
    const char* reason;
  } bad[] = {
      {R"({"events": [{"type": "answer"}]})", "an answer event answers no dialog"},
      {R"({"events": [{"type": "answer", "menu": 1, "question": true}]})", "an answer event answers more than one"},
      {R"({"events": [{"type": "answer", "menu": -1}]})", "\"menu\" is not an entry id or label"},
      {R"({"events": [{"type": "answer", "menu": ""}]})", "\"menu\" is not an entry id or label"},
      {R"({"events": [{"type": "answer", "menu": [1]}]})", "\"menu\" is not an entry id or label"},
      {R"({"events": [{"type": "answer", "question": 1}]})", "\"question\" is not true or false"},
      {R"({"events": [{"type": "answer", "rename": 5}]})", "\"rename\" is not a text or null"},
      {R"({"events": [{"type": "answer", "file": ""}]})", "\"file\" is empty"},
      {R"({"events": [{"type": "answer", "colour": [1, 2, 0]}]})", "\"colour\" has a channel outside 0 to 1"},
      {R"({"events": [{"type": "answer", "colour": [1, 0]}]})", "\"colour\" is not [r, g, b]"},
  };
  for (const Bad& b : bad) {
    EXPECT_FALSE(ReadInputTimeline(b.json, &t, &error)) << b.json;
    EXPECT_EQ(error.substr(0, std::string(b.reason).size()), b.reason) << b.json;
  }
}

// Puts the painter's handle at a known pixel of a view where one pixel is one unit, so that a
// mouse offset in pixels equals the change in width it should cause.
class ViewInputTest : public PainterScene {
 protected:
  // The base class has to set up first, since doc_ and painter_ come from it.
  void SetUp() override {
    PainterScene::SetUp();
    // The handle pass is drawn for the active object only.
    doc_->SetActiveObject(painter_);
    // The front view: parallel along +Z, one unit per pixel.
    bd_ = doc_->GetBaseDraw(static_cast<Int32>(StandardView::Front));
    // The handle sits at local x = 100, the painter's starting width. This pixel is computed once
    // and does not follow the handle when a drag moves it.
    handle_ = bd_->WS(painter_->GetMg() * Vector{100, 0, 0});
  }
  Float Width() const { return painter_->GetDataInstance()->GetFloat(kPainterWidth); }
  // Gives access to what the overlay hook recorded; the document must contain that hook.
  OverlayHook* Hook() const { return doc_->FindSceneHook(kOverlayHook)->GetNodeData<OverlayHook>(); }
  // The offsets are pixels from the handle's starting place, not view coordinates. The button is
  // left at its default, so a right click has to set it afterwards.
  InputEvent At(UInt32 t, InputEventType type, Float dx, Float dy = 0, Int32 qualifiers = 0) const {
    InputEvent e;
    e.time = t;
    e.type = type;
    e.x = handle_.x + dx;
    e.y = handle_.y + dy;
    e.qualifiers = qualifiers;
    return e;
  }
  // Unlike a key read from a file, this event gets no text, only the key code.
  InputEvent Key(UInt32 t, Int32 key) const {
    InputEvent e = At(t, InputEventType::KeyDown, 0);
    e.key = key;
    return e;
  }
  BaseDraw* bd_ = nullptr;
  Vector handle_;
};

// A press on the handle, two moves of 40 pixels (the second with Shift) and the release:
// the width follows the mouse along the handle's line, in one undo step.
TEST_F(ViewInputTest, HandleDragIsOneUndoStep) {
  using T = InputEventType;
  const InputTimeline t{{At(1000, T::MouseMove, 0), At(1010, T::MouseDown, 0), At(1026, T::MouseMove, 40),
                         At(1042, T::MouseMove, 80, 0, kQualifierShift), At(1050, T::MouseUp, 80)}};
  // Undo steps are counted relative to this value, so the test does not depend on how many the
  // scene's setup left behind.
  const Int32 undo_before = doc_->GetUndoCount();
  const ViewInput input = PlayViewInput(doc_, bd_, t);
  // The last move is 80 pixels from the press, at one unit per pixel: 100 + 80 = 180. Moves count
  // from the press and do not add up to 40 + 80.
  EXPECT_DOUBLE_EQ(Width(), 180);
  // The entry reads as handle 0, not cancelled.
  EXPECT_EQ(input.HandleDrags(), (std::vector<ViewInput::HandleDrag>{{0, false}}));
  ASSERT_EQ(input.GetWindow()->DragStarts().size(), 1u);
  EXPECT_EQ(input.GetWindow()->DragStarts()[0],
            (EditorWindow::DragStart{kKeyMouseLeft, handle_.x, handle_.y, kMouseDragFlagsDefault}));
  EXPECT_EQ(input.GetWindow()->DragEndCount(), 1);
  // One entry for each move: the hover before the press and the release add no step.
  EXPECT_EQ(PainterData()->step_qualifiers, (std::vector<Int32>{0, kQualifierShift}));
  EXPECT_EQ(PainterData()->step_left_button, (std::vector<bool>{true, true}));
  EXPECT_TRUE(PainterData()->had_original);
  // Each of the two drag moves redraws the views once, with the drag flag.
  EXPECT_EQ(testing::DrawViewsCalls(), (std::vector<Int32>{kDrawViewsDrag, kDrawViewsDrag}));
  // The host's timer follows the timeline, not the wall clock, and ends at the release's time.
  EXPECT_EQ(GeGetTimer(), 1050u);
  // The release carries no qualifier, so the Shift of the second move is gone, and the position is
  // cut to whole pixels.
  EXPECT_EQ(GetInputState(), (InputState{false, 0, Int32(handle_.x + 80), Int32(handle_.y)}));
  EXPECT_EQ(doc_->GetUndoCount(), undo_before + 1);
  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_DOUBLE_EQ(Width(), 100);
}

TEST_F(ViewInputTest, EscapeCancelsTheDragAndRestoresTheHandle) {
  using T = InputEventType;
  // The width has grown by 70 when Escape arrives; the later move and the release must not start
  // or finish anything.
  const InputTimeline t{{At(0, T::MouseDown, 0), At(16, T::MouseMove, 40), At(32, T::MouseMove, 70),
                         Key(40, kKeyEscape), At(48, T::MouseMove, 90), At(50, T::MouseUp, 90)}};
  const Int32 undo_before = doc_->GetUndoCount();
  const ViewInput input = PlayViewInput(doc_, bd_, t);
  EXPECT_EQ(input.HandleDrags(), (std::vector<ViewInput::HandleDrag>{{0, true}}));
  EXPECT_DOUBLE_EQ(Width(), 100);
  EXPECT_EQ(PainterData()->moves, 2);  // the moves after Escape reach nothing
  // A cancelled drag must leave no step behind, or the user's next undo would appear to do
  // nothing.
  EXPECT_EQ(doc_->GetUndoCount(), undo_before);
}

TEST_F(ViewInputTest, ClickBesideTheHandleStartsNoDrag) {
  using T = InputEventType;
  // A handle is hit within 10 pixels along each axis, so a press 30 pixels away misses it.
  const ViewInput input = PlayViewInput(doc_, bd_, {{At(0, T::MouseDown, 30), At(5, T::MouseMove, 60), At(9, T::MouseUp, 60)}});
  EXPECT_TRUE(input.HandleDrags().empty());
  EXPECT_DOUBLE_EQ(Width(), 100);
  EXPECT_EQ(Hook()->mouse, (std::vector<Int32>{kInputChannelLeft}));  // the scene hooks were asked first
}

// The object hears of each handle drag: its start before the first move, its end after the
// last one, after Escape's undo too; a click beside the handle sends neither.
TEST_F(ViewInputTest, TheObjectHearsWhereAHandleDragStartsAndEnds) {
  using T = InputEventType;
  using Heard = Painter::Heard;
  // Each heard entry is the message, the number of moves by then and the width at that moment. The
  // plain drag ends with 2 moves at 100 + 70 = 170; the escaped one ends with 1 move at 100, which
  // shows that the width is restored before the end message is sent.
  struct Case {
    const char* what;
    InputTimeline timeline;
    std::vector<Heard> heard;
  };
  const Case cases[] = {
      {"drag", {{At(0, T::MouseDown, 0), At(16, T::MouseMove, 40), At(32, T::MouseMove, 70), At(48, T::MouseUp, 70)}},
       {{kMsgHandleDragStart, 0, 100}, {kMsgHandleDragEnd, 2, 170}}},
      {"escaped", {{At(0, T::MouseDown, 0), At(16, T::MouseMove, 40), Key(24, kKeyEscape), At(32, T::MouseUp, 40)}},
       {{kMsgHandleDragStart, 0, 100}, {kMsgHandleDragEnd, 1, 100}}},
      {"click beside", {{At(0, T::MouseDown, 30), At(16, T::MouseMove, 60), At(32, T::MouseUp, 60)}}, {}},
  };
  for (const Case& c : cases) {
    // The cases share one painter. Without this reset the first would leave the handle 70 pixels
    // from handle_, and the next press would miss it.
    painter_->GetDataInstance()->SetFloat(kPainterWidth, 100);
    PainterData()->moves = 0;
    PainterData()->messages.clear();
    PlayViewInput(doc_, bd_, c.timeline);
    EXPECT_EQ(PainterData()->messages, c.heard) << c.what;
  }
}

// Before each event the document is evaluated and the view drawn, as the application redraws
// between events: the first event finds a new generator's cache built, and every detection a
// drawing more than the one before.
TEST_F(ViewInputTest, EachEventFindsTheViewDrawnAnew) {
  using T = InputEventType;
  BaseObject* sheet = BaseObject::Alloc(kSheet);
  doc_->InsertObject(sheet, nullptr, nullptr);
  // Nothing has evaluated the document since the insertion, so a cache found later must come from
  // playing the input.
  ASSERT_EQ(sheet->GetCache(), nullptr);
  const Int32 before = PainterData()->draws;
  const InputTimeline t{{At(0, T::MouseMove, 0), At(10, T::MouseMove, 30), At(20, T::MouseDown, 0),
                         At(36, T::MouseMove, 20), At(52, T::MouseUp, 20), At(60, T::MouseMove, 20)}};
  // The player and the input are driven by hand here, so that the cache can be checked after one
  // event; PlayInput then carries on with the rest of the same timeline.
  InputPlayer player(t);
  ViewInput input(doc_, bd_);
  input.Receive(*player.Next(), player);
  EXPECT_NE(sheet->GetCache(), nullptr);
  PlayInput(player, input);
  const std::vector<Int32>& seen = PainterData()->detect_draws;
  ASSERT_EQ(seen.size(), 4u);  // three hovers and the click; the drag's moves detect nothing
  EXPECT_GT(seen[0], before);
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]) << i;
  // The hover after the drag finds the handle where the drag left it.
  EXPECT_EQ(input.GetHoverHandle(), 0);
}

// Hovering detects the handle and asks the hooks for the cursor; right clicks and keys go to
// the scene hooks; a hook's own modal drag takes the moves until the release.
TEST_F(ViewInputTest, SceneHooksTakeInputCursorAndTheirOwnDrags) {
  using T = InputEventType;
  InputEvent right = At(10, T::MouseDown, 0);
  right.button = kInputChannelRight;
  InputEvent hover_left = At(20, T::MouseMove, 0);
  // This is a view coordinate, near the left edge, and no longer an offset from the handle.
  hover_left.x = 10;
  // The Ctrl press lands on the handle itself, so only the hook's claim to the click keeps a
  // handle drag from starting.
  const InputTimeline t{{At(0, T::MouseMove, 0), right, hover_left, Key(30, 'a'),
                         At(40, T::MouseDown, 0, 0, kQualifierCtrl), At(50, T::MouseMove, 5, -3),
                         At(60, T::MouseMove, 7, -3), At(70, T::MouseUp, 7, -3)}};
  ViewInput input(doc_, bd_);
  InputPlayer player(t);
  const InputEvent first = *player.Next();  // the hover over the handle alone
  input.Receive(first, player);
  EXPECT_EQ(input.GetHoverHandle(), 0);
  EXPECT_TRUE(bd_->GetHighlight());
  PlayInput(player, input);
  // The last hover was at pixel 10, far from the handle, which clears the index set by the first
  // one.
  EXPECT_EQ(input.GetHoverHandle(), -1);
  EXPECT_EQ(input.GetCursor(), 13);
  InputEvent outside = hover_left;
  // A negative x lies outside the view, and a move there has to switch the highlight off.
  outside.x = -5;
  input.Receive(outside, player);
  EXPECT_FALSE(bd_->GetHighlight());
  EXPECT_EQ(Hook()->keys, (std::vector<Int32>{'a'}));
  EXPECT_EQ(Hook()->mouse, (std::vector<Int32>{kInputChannelRight, kInputChannelLeft}));
  // The hook receives steps, not positions: offsets (5, -3) and then (7, -3) from the press arrive
  // as (5, -3) and (2, 0).
  EXPECT_EQ(Hook()->steps, (std::vector<Vector>{{5, -3, 0}, {2, 0, 0}}));
  EXPECT_EQ(Hook()->drag_result, kMouseDragFinished);
  EXPECT_TRUE(input.HandleDrags().empty());  // the hook consumed the click
}

// A tool that records what the views hand it and draws one screen line.
class RecordingTool : public DescriptionToolData {
 public:
  bool MouseInput(BaseDocument*, BaseContainer& data, BaseDraw*, EditorWindow*, const BaseContainer& msg) override {
    clicks.push_back(msg.GetInt32(kInputChannel));
    // Reads back the entry that InitDefaultSettings fills, so 77 here proves the settings were
    // initialised before the click arrived.
    settings_seen = data.GetInt32(1);
    return true;
  }
  Int32 Draw(BaseDocument*, BaseContainer&, BaseDraw* bd, BaseDrawHelp*, BaseThread*, Int32 flags) override {
    draw_flags.push_back(flags);
    // The line's coordinates are screen pixels, so the screen space has to be chosen before it is
    // drawn.
    bd->SetScreenMatrix();
    bd->DrawLine2D({1, 2, 0}, {3, 4, 0});
    return 0;
  }
  bool GetCursorInfo(BaseDocument*, BaseContainer&, BaseDraw*, Float x, Float, BaseContainer& bc) override {
    hovers.push_back(x);
    bc.SetInt32(kResultCursor, 4);
    return true;
  }
  void InitDefaultSettings(BaseDocument*, BaseContainer& data) override { data.SetInt32(1, 77); }
  std::vector<Int32> clicks, draw_flags;
  std::vector<Float> hovers;
  Int32 settings_seen = 0;
};

constexpr Int32 kRecordingTool = 990210;

TEST_F(ViewInputTest, TheActiveToolTakesClicksCursorAndDrawsAfterTheSceneHooks) {
  // Registration receives this pointer; the test keeps it only to read the records and never
  // deletes it.
  auto* tool = new RecordingTool();
  ASSERT_TRUE(RegisterToolPlugin(kRecordingTool, "Recorder", 0, nullptr, "", tool));
  using T = InputEventType;
  InputEvent right = At(10, T::MouseDown, 0);
  right.button = kInputChannelRight;
  // Press and release share one spot, so the drag in the first run leaves the width at 100 and the
  // same timeline finds the handle again in the second.
  const InputTimeline t{{At(0, T::MouseMove, 60), At(5, T::MouseDown, 0), At(6, T::MouseUp, 0), right}};
  // Without an active tool the click drags the handle.
  EXPECT_EQ(PlayViewInput(doc_, bd_, t).HandleDrags().size(), 1u);
  // Registering a tool does not make it active, so the first run must not have reached it.
  EXPECT_TRUE(tool->clicks.empty());

  SetActiveToolId(doc_, kRecordingTool);
  EXPECT_EQ(GetActiveToolId(doc_), kRecordingTool);
  const ViewInput input = PlayViewInput(doc_, bd_, t);
  EXPECT_TRUE(input.HandleDrags().empty());
  EXPECT_EQ(tool->clicks, std::vector<Int32>{kInputChannelLeft});  // the hook took the right click
  EXPECT_EQ(tool->settings_seen, 77);  // its settings, filled on first use
  // The timeline has a single hover, and the tool gets its x in view coordinates.
  EXPECT_EQ(tool->hovers, std::vector<Float>{handle_.x + 60});
  EXPECT_EQ(input.GetCursor(), 4);

  tool->draw_flags.clear();  // the views drew before each event too
  const DrawList& list = DrawView(doc_, bd_);
  EXPECT_EQ(tool->draw_flags, std::vector<Int32>{0});
  const std::vector<DrawOp> ops = list.PassOps(UInt64(kRecordingTool), 0);
  ASSERT_FALSE(ops.empty());
  // The tool's identifier stands in the pass where other passes have their node, and this pass
  // closes the list, after those of the objects and scene hooks.
  EXPECT_EQ(list.All<PassOp>().back(), (PassOp{DrawPassKind::Tool, UInt64(kRecordingTool), 0}));
  EXPECT_EQ(list.All<Line2DOp>().back(), (Line2DOp{{1, 2, 0}, {3, 4, 0}}));
  // An unknown tool identifier means no tool.
  SetActiveToolId(doc_, 12345);
  // Setting an unknown identifier is not refused; the lookups of the tool and of its settings then
  // both give null.
  EXPECT_EQ(GetActiveTool(doc_), nullptr);
  EXPECT_EQ(GetToolData(doc_, 12345), nullptr);
}

}  // namespace
}  // namespace cinema
