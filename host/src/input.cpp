/*
 * Replays an input timeline into the host. InputPlayer::Next takes one event, moves the fake clock
 * up to it and writes it into the shared state before the caller sees it. PlayInput passes such
 * events to a receiver, while TakeDueInput and MouseDrag take events through Next as well, so code
 * that polls or drags moves a player on by itself.
 */
#include "cinema/input.h"

#include "cinema/host_app.h"
#include "cinema/threads.h"
#include "host_state.h"

namespace cinema {

InputState GetInputState() {
  std::lock_guard lock(internal::State().mutex);
  return internal::State().input;
}

// A button event has value 1 for a press or double click and 0 for a release. A move takes that
// branch too, with value 1.
BaseContainer MakeInputMessage(const InputEvent& e) {
  BaseContainer msg;
  const bool key = e.type == InputEventType::KeyDown;
  msg.SetInt32(kInputDevice, key ? kInputDeviceKeyboard : kInputDeviceMouse);
  msg.SetInt32(kInputQualifier, e.qualifiers | (e.type == InputEventType::DoubleClick ? kQualifierDoubleClick : 0));
  msg.SetFloat(kInputX, e.x);
  msg.SetFloat(kInputY, e.y);
  if (key) {
    msg.SetInt32(kInputChannel, e.key);
    msg.SetInt32(kInputValue, 1);
    msg.SetString(kInputText, e.text);
  } else if (e.type == InputEventType::Wheel) {
    msg.SetInt32(kInputChannel, kInputChannelWheel);
    msg.SetInt32(kInputValue, e.wheel);
    msg.SetInt32(kInputScroll, e.wheel);
  } else {
    msg.SetInt32(kInputChannel, e.button);
    msg.SetInt32(kInputValue, e.type == InputEventType::MouseUp ? 0 : 1);
    msg.SetBool(kInputDoubleClick, e.type == InputEventType::DoubleClick);
  }
  return msg;
}

const InputEvent* InputPlayer::Peek() const { return AtEnd() ? nullptr : &timeline_.events[next_]; }

const InputEvent* InputPlayer::Next() {
  if (AtEnd()) return nullptr;
  const InputEvent& e = timeline_.events[next_++];
  auto& state = internal::State();
  // Without a fake clock, one is started from this event's time. After that time only goes
  // forward: at 500, an event at 520 adds 20 and one at 480 adds nothing, which also keeps the
  // unsigned difference from wrapping.
  if (!state.fake_clock) internal::UseFakeClock(e.time);
  const UInt32 now = GeGetTimer();
  if (e.time > now) internal::AdvanceFakeClock(e.time - now);
  std::lock_guard lock(state.mutex);
  if (e.type == InputEventType::Clipboard) {
    state.clipboard = e.text;
    return &e;
  }
  // A cancelled answer is queued as nullopt, so it still takes its place in the order.
  if (e.type == InputEventType::Answer) {
    switch (e.answer) {
      case InputAnswer::Menu:
        state.popup_answers.push_back({e.key, e.text});
        break;
      case InputAnswer::Question: state.question_answers.push_back(e.key != 0); break;
      case InputAnswer::Rename:
        state.rename_answers.push_back(e.cancel ? std::nullopt : std::optional<String>(String(e.text)));
        break;
      case InputAnswer::File:
        state.file_select_answers.push_back(
            e.cancel ? std::nullopt : std::optional<Filename>(Filename(String(e.text))));
        break;
      case InputAnswer::Colour:
        state.color_answers.push_back(e.cancel ? std::nullopt : std::optional<Vector>(e.colour));
        break;
      case InputAnswer::None: break;
    }
    return &e;
  }
  InputState& input = state.input;
  input.qualifiers = e.qualifiers;
  // A key event may carry just the default 0 for x and y, so the mouse stays put.
  if (e.type != InputEventType::KeyDown) {
    input.x = Int32(e.x);
    input.y = Int32(e.y);
  }
  if (e.button == kInputChannelLeft) {
    if (e.type == InputEventType::MouseDown || e.type == InputEventType::DoubleClick) input.left_button = true;
    if (e.type == InputEventType::MouseUp) input.left_button = false;
  }
  return &e;
}

void PlayInput(InputPlayer& player, InputReceiver& receiver) {
  auto& state = internal::State();
  // Put back at the end, so a receiver may play a timeline of its own.
  InputPlayer* outer = state.playing;
  state.playing = &player;
  while (const InputEvent* e = player.Next()) {
    const InputEvent event = *e;
    internal::RunGuarded([&] { receiver.Receive(event, player); });
    host::RunMainThreadJobs();
  }
  state.playing = outer;
}

namespace internal {
// Events taken here update the state but do not reach the receiver. Once the timeline is spent,
// the next call lets go of the left button, so a loop waiting for that can end.
void TakeDueInput() {
  auto& state = State();
  InputPlayer* player = state.playing;
  if (!player) return;
  if (!player->AtEnd()) {
    while (const InputEvent* e = player->Peek()) {
      if (e->time > GeGetTimer()) break;
      player->Next();
    }
    return;
  }
  std::lock_guard lock(state.mutex);
  state.input.left_button = false;
}
}  // namespace internal

bool EditorWindow::MouseDragStart(Int32 button, Float x, Float y, Int32 flags) {
  starts_.push_back({button, x, y, flags});
  dragging_ = true;
  x_ = x;
  y_ = y;
  return true;
}

// Deltas count from the last move: a start at 10, then moves to 15 and 18, give 5 and 3.
Int32 EditorWindow::MouseDrag(Float* dx, Float* dy, BaseContainer* channels) {
  if (dx) *dx = 0;
  if (dy) *dy = 0;
  if (!dragging_ || !player_) return kMouseDragFinished;
  const InputEvent* e = player_->Next();
  if (!e) return kMouseDragFinished;
  if (channels) *channels = MakeInputMessage(*e);
  switch (e->type) {
    case InputEventType::MouseMove:
      if (dx) *dx = e->x - x_;
      if (dy) *dy = e->y - y_;
      x_ = e->x;
      y_ = e->y;
      return kMouseDragContinue;
    case InputEventType::MouseUp:
      return kMouseDragFinished;
    case InputEventType::KeyDown:
      return e->key == kKeyEscape ? kMouseDragEscape : kMouseDragContinue;
    default:
      return kMouseDragContinue;
  }
}

// MouseDrag leaves dragging_ set even when finished or escaped, so the caller still has to end the
// drag here.
bool EditorWindow::MouseDragEnd() {
  if (!dragging_) return false;
  dragging_ = false;
  ++ends_;
  return true;
}

}  // namespace cinema
