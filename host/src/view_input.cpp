/*
 * Turns recorded input events into the calls a 3D view would make on scene hooks, the active tool
 * and the active object's handles. Playback feeds events to a receiver, which re-evaluates the
 * document and redraws before it dispatches each one. Moves refresh the highlight, hovered handle
 * and cursor, while a left press may start a handle drag that runs its own loop, pulling further
 * input through the editor window until it ends. The document and view are shared by all steps,
 * and without either one events are ignored.
 */
#include "cinema/view_input.h"

#include "cinema/document.h"
#include "cinema/tools.h"
#include "cinema/view.h"
#include "cinema/view_drawing.h"

namespace cinema {

namespace {
// The active object and its node data, when it has one.
ObjectData* ActiveObjectData(BaseDocument* doc, BaseObject** op) {
  *op = doc->GetActiveObject();
  return *op ? (*op)->GetNodeData<ObjectData>() : nullptr;
}
}  // namespace

void ViewInput::Receive(const InputEvent& e, InputPlayer& player) {
  if (!doc_ || !bd_) return;
  // The window is built around one player's address, so a different player needs a new window;
  // otherwise it is kept across events.
  if (!window_ || player_ != &player) {
    window_ = std::make_unique<EditorWindow>(&player);
    player_ = &player;
  }
  // The application evaluates and redraws between events: the event reaches what the view
  // shows, laid out by its last drawing.
  doc_->ExecutePasses(true, true, true);
  DrawView(doc_, bd_);
  const BaseContainer msg = MakeInputMessage(e);
  switch (e.type) {
    case InputEventType::MouseMove:
      // Moves with the left button held leave the hover state as it was.
      if (!GetInputState().left_button) Hover(e);
      break;
    case InputEventType::MouseDown:
    case InputEventType::DoubleClick:
      if (e.button == kInputChannelLeft) Click(e, player);
      else doc_->SceneHookMouseInput(bd_, window_.get(), msg);
      break;
    case InputEventType::Wheel:
      doc_->SceneHookMouseInput(bd_, window_.get(), msg);
      break;
    case InputEventType::KeyDown:
      doc_->SceneHookKeyboardInput(bd_, window_.get(), msg);
      break;
    case InputEventType::MouseUp:
    case InputEventType::Clipboard:
    case InputEventType::Answer:
      break;
  }
}

void ViewInput::Hover(const InputEvent& e) {
  Int32 left, top, right, bottom;
  bd_->GetFrame(&left, &top, &right, &bottom);
  bd_->SetHighlight(e.x >= left && e.x <= right && e.y >= top && e.y <= bottom);
  BaseObject* op = nullptr;
  ObjectData* data = ActiveObjectData(doc_, &op);
  // -1 means no handle, also when there is no active object or it has no node data.
  hover_handle_ = data ? data->DetectHandle(op, bd_, Int32(e.x), Int32(e.y), e.qualifiers) : -1;
  BaseContainer bc;
  cursor_ = doc_->SceneHookCursorInfo(bd_, e.x, e.y, bc) ? bc.GetInt32(kResultCursor) : 0;
  if (ToolData* tool = GetActiveTool(doc_)) {
    BaseContainer tool_bc;
    BaseContainer* settings = GetToolData(doc_, GetActiveToolId(doc_));
    // A scene hook's cursor wins: the tool is still asked, but its answer counts only while
    // cursor_ is 0.
    if (settings && tool->GetCursorInfo(doc_, *settings, bd_, e.x, e.y, tool_bc) && !cursor_)
      cursor_ = tool_bc.GetInt32(kResultCursor);
  }
}

void ViewInput::Click(const InputEvent& e, InputPlayer& player) {
  if (doc_->SceneHookMouseInput(bd_, window_.get(), MakeInputMessage(e))) return;
  if (ToolData* tool = GetActiveTool(doc_)) {
    if (BaseContainer* settings = GetToolData(doc_, GetActiveToolId(doc_)))
      tool->MouseInput(doc_, *settings, bd_, window_.get(), MakeInputMessage(e));
    // An active tool ends the click even when it has no settings, so handles are reached only with
    // no tool active.
    return;
  }
  BaseObject* op = nullptr;
  ObjectData* data = ActiveObjectData(doc_, &op);
  if (!data) return;
  const Int32 qualifier = e.qualifiers | kQualifierMouseHit |
                          (e.type == InputEventType::DoubleClick ? kQualifierDoubleClick : 0);
  // The click's own changes (a pick, a reset) and the drag that follows are one undo step;
  // a click that hits no handle and changes nothing records none.
  doc_->StartUndo();
  // Recorded before DetectHandle, which may itself change the object.
  doc_->AddUndo(kUndoChange, op);
  const BaseContainer before = *op->GetDataInstance();
  const Int32 id = data->DetectHandle(op, bd_, Int32(e.x), Int32(e.y), qualifier);
  if (id < 0) {
    // Changed data skips AbandonUndo and closes the step; unchanged data closes it only if
    // abandoning fails.
    if (*op->GetDataInstance() != before || !doc_->AbandonUndo()) doc_->EndUndo();
    return;
  }

  BaseObject* original = op->GetClone(kCopyFlagsNoHierarchy);
  op->Message(kMsgHandleDragStart);
  window_->MouseDragStart(kKeyMouseLeft, e.x, e.y, kMouseDragFlagsDefault);
  Vector mouse{e.x, e.y, 0};
  Float dx = 0, dy = 0;
  Int32 result;
  while ((result = window_->MouseDrag(&dx, &dy, nullptr)) == kMouseDragContinue) {
    if (dx == 0 && dy == 0) continue;
    // Deltas add up to an absolute position: from (100, 50), moves of (3, 0) and (0, -2) give
    // (103, 48).
    mouse = mouse + Vector{dx, dy, 0};
    data->MoveHandle(op, original, mouse, id, GetInputState().qualifiers, bd_);
    DrawViews(kDrawViewsDrag);
  }
  window_->MouseDragEnd();
  doc_->EndUndo();
  BaseObject::Free(original);
  const bool escaped = result == kMouseDragEscape;
  // Undo runs after EndUndo has closed the step, so escaping also reverts changes made by the
  // click itself.
  if (escaped) doc_->DoUndo();
  op->Message(kMsgHandleDragEnd);
  drags_.push_back({id, escaped});
  EventAdd();
}

ViewInput PlayViewInput(BaseDocument* doc, BaseDraw* bd, const InputTimeline& timeline) {
  ViewInput input(doc, bd);
  InputPlayer player(timeline);
  PlayInput(player, input);
  return input;
}

}  // namespace cinema
