// Mouse and keyboard input: the current state as polled by plug-ins (for example to wait
// until the user lets go of the left button); the input messages handed to scene hooks,
// tools and user areas; the scripted input timeline that drives them headless; and the
// modal mouse drags of an editor window.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cinema/container.h"
#include "cinema/types.h"

namespace cinema {

// Keyboard qualifiers held down, and the bits input events add to them.
enum : Int32 {
  kQualifierShift = 1,
  kQualifierCtrl = 2,
  kQualifierMouseHit = 1024,      // DetectHandle: a click, not a hover
  kQualifierDoubleClick = 0x8000,
};

struct InputState {
  bool left_button = false;  // the left mouse button is down
  Int32 qualifiers = 0;      // sum of the kQualifier values held
  Int32 x = 0, y = 0;        // pointer position, screen pixels
  friend bool operator==(const InputState&, const InputState&) = default;
};

// The state at this moment. Headless, it is what testing::SetInputState or the playing input
// timeline last set (nothing held at the origin after a reset).
CINEMA_API InputState GetInputState();

// A four-character identifier.
constexpr Int32 FourCC(const char (&s)[5]) {
  return Int32((UInt32(static_cast<unsigned char>(s[0])) << 24) | (UInt32(static_cast<unsigned char>(s[1])) << 16) |
               (UInt32(static_cast<unsigned char>(s[2])) << 8) | UInt32(static_cast<unsigned char>(s[3])));
}

// Key codes: the keyboard channel of an input message, and the button of MouseDragStart.
enum : Int32 {
  kKeyMouseLeft = 61440,
  kKeyBackspace = 61704,
  kKeyEnter = 61709,
  kKeyEscape = 61723,
  kKeyDelete = 61823,
  kKeyLeft = 61826,
  kKeyRight = 61827,
  kKeyHome = 61830,
  kKeyEnd = 61831,
};

// Entries of an input message.
inline constexpr Int32 kInputDevice = FourCC("idev");       // kInputDeviceMouse or kInputDeviceKeyboard
inline constexpr Int32 kInputDeviceMouse = FourCC("mous");
inline constexpr Int32 kInputDeviceKeyboard = FourCC("keyb");
inline constexpr Int32 kInputChannel = FourCC("ipca");      // mouse: kInputChannel...; keyboard: key code
inline constexpr Int32 kInputValue = FourCC("ipva");        // 1 pressed; the wheel's delta
inline constexpr Int32 kInputQualifier = FourCC("ipqa");
inline constexpr Int32 kInputX = FourCC("ipvx");            // float, view pixels
inline constexpr Int32 kInputY = FourCC("ipvy");
inline constexpr Int32 kInputDoubleClick = FourCC("ipdb");  // bool
inline constexpr Int32 kInputScroll = FourCC("ivsc");       // the wheel's delta
inline constexpr Int32 kInputText = FourCC("iktx");         // the key's text, UTF-8
enum : Int32 { kInputChannelLeft = 1, kInputChannelRight = 2, kInputChannelWheel = 100 };
// Cursor information: the result container's key of the cursor id.
inline constexpr Int32 kResultCursor = 1;

// One scripted event, at a time on the host's millisecond clock.
// Clipboard: another program puts the event's text on the clipboard (nothing is delivered).
// Answer: the user's answer to the next modal dialog of its kind (popup menu, rename box,
// question, file selector, colour chooser) is queued; nothing is delivered.
enum class InputEventType : Int32 { MouseMove, MouseDown, MouseUp, DoubleClick, Wheel, KeyDown, Clipboard, Answer };
enum class InputAnswer : Int32 { None, Menu, Rename, Question, File, Colour };
struct InputEvent {
  UInt32 time = 0;
  InputEventType type = InputEventType::MouseMove;
  Float x = 0, y = 0;   // pointer position (mouse events)
  Int32 button = kInputChannelLeft;
  Int32 qualifiers = 0;  // kQualifierShift, kQualifierCtrl held during the event
  Int32 key = 0;         // KeyDown: key code (a character's code point, or a kKey value)
  std::string text{};    // KeyDown: the key's text; Clipboard: the clipboard's new text
  Int32 wheel = 0;       // Wheel: delta
  // Answer: its kind; the chosen menu id (0 dismisses) or the question's answer (1 yes) in
  // key, the chosen menu entry's label, the new name or the file in text, the colour; cancel
  // for a cancelled rename, file selection or colour.
  InputAnswer answer = InputAnswer::None;
  bool cancel = false;
  Vector colour{};
  friend bool operator==(const InputEvent&, const InputEvent&) = default;
};
struct InputTimeline {
  std::vector<InputEvent> events;  // in time order
};

// The timeline file (JSON): {"events": [{"t": ms, "type": "move" | "press" | "release" |
// "double_click" | "wheel" | "key" | "clipboard", "x", "y", "button": "left" | "right", "shift": bool,
// "ctrl": bool, "key": "escape" | "enter" | "backspace" | "delete" | "left" | "right" | "home" |
// "end" | one character (UTF-8) | code, "text": the key's text (UTF-8, instead of the key's own),
// "delta": wheel}]}; a clipboard event has "text". An "answer" event has exactly one of "menu": the
// chosen entry's id (0 dismisses) or its label, "rename": the new text or null (cancel), "question": true
// (yes) or false, "file": the chosen file or null (cancel), "colour": [r, g, b] (0 to 1) or null
// (cancel). Times never go back. false with the reason for anything else.
CINEMA_API bool ReadInputTimeline(std::string_view json, InputTimeline* out, std::string* error);
// The largest timeline file that is read.
inline constexpr std::size_t kMaxInputTimelineBytes = std::size_t(16) << 20;
// The same from a file: only a regular file of at most kMaxInputTimelineBytes is read.
CINEMA_API bool LoadInputTimeline(const Filename& path, InputTimeline* out, std::string* error);

// The input message (container) of a mouse or key event.
CINEMA_API BaseContainer MakeInputMessage(const InputEvent& e);

// Plays a timeline: each event taken advances the fake clock to its time (starting the fake
// clock when it is off) and sets the input state (pointer, left button, qualifiers), or the
// clipboard's text, or queues its answer.
class CINEMA_API InputPlayer {
 public:
  explicit InputPlayer(InputTimeline timeline) : timeline_(std::move(timeline)) {}
  // The next event, taken; null at the end.
  const InputEvent* Next();
  const InputEvent* Peek() const;
  bool AtEnd() const { return next_ >= timeline_.events.size(); }

 private:
  InputTimeline timeline_;
  std::size_t next_ = 0;
};

// What takes the events of a timeline: a view (view_input.h), a dialog's user area. Receive
// may take further events from the player (a modal drag).
class CINEMA_API InputReceiver {
 public:
  virtual ~InputReceiver() = default;
  virtual void Receive(const InputEvent& e, InputPlayer& player) = 0;
};

// Delivers every event of the player to the receiver, running the main-thread jobs and due
// timers after each, as the application's event loop does.
CINEMA_API void PlayInput(InputPlayer& player, InputReceiver& receiver);

// Results of MouseDrag.
enum : Int32 { kMouseDragEscape = 1, kMouseDragFinished = 2, kMouseDragContinue = 3 };
// Flags of MouseDragStart.
enum : Int32 { kMouseDragFlagsDefault = 3 };

// The window of a view (or a user area) during input: modal mouse drags take their steps
// from the playing timeline. A step is a mouse move (its delta, continue), the release
// (finished), Escape (escape) or any other event (no delta, continue); the end of the
// timeline finishes the drag.
class CINEMA_API EditorWindow {
 public:
  explicit EditorWindow(InputPlayer* player) : player_(player) {}
  bool MouseDragStart(Int32 button, Float x, Float y, Int32 flags);
  // channels (optional) receives the step's input message.
  Int32 MouseDrag(Float* dx, Float* dy, BaseContainer* channels);
  bool MouseDragEnd();

  struct DragStart {
    Int32 button = 0;
    Float x = 0, y = 0;
    Int32 flags = 0;
    friend bool operator==(const DragStart&, const DragStart&) = default;
  };
  // The drags started in this window, and their ends.
  const std::vector<DragStart>& DragStarts() const { return starts_; }
  Int32 DragEndCount() const { return ends_; }

 private:
  InputPlayer* player_;
  bool dragging_ = false;
  Float x_ = 0, y_ = 0;
  std::vector<DragStart> starts_;
  Int32 ends_ = 0;
};

}  // namespace cinema
