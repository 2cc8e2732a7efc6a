// The application's routing of input to a document's view. Before each event the document
// is evaluated and the view drawn, as the application redraws between events. Hovering
// highlights the view while the pointer is over its frame and asks the active object's
// DetectHandle (without kQualifierMouseHit), the scene hooks' cursor and the active tool's
// cursor (tools.h); a left click goes to the scene hooks' mouse input first, then, when none
// consumed it, to the active tool when there is one, else to the active object's DetectHandle
// (with kQualifierMouseHit) and, on a handle, to a handle drag: kMsgHandleDragStart to the
// object, one undo step whose every step is MoveHandle and a recorded redraw (Escape undoes
// the step), then kMsgHandleDragEnd. Keys go to the scene hooks' keyboard input.
#pragma once

#include <memory>
#include <vector>

#include "cinema/input.h"

namespace cinema {

class BaseDocument;
class BaseDraw;

class CINEMA_API ViewInput : public InputReceiver {
 public:
  ViewInput(BaseDocument* doc, BaseDraw* bd) : doc_(doc), bd_(bd) {}
  void Receive(const InputEvent& e, InputPlayer& player) override;

  // The handle under the pointer at the last hover (-1 none), the cursor the scene hooks
  // set there (0 none), and the handle drags run (handle id, escaped).
  Int32 GetHoverHandle() const { return hover_handle_; }
  Int32 GetCursor() const { return cursor_; }
  struct HandleDrag {
    Int32 handle = -1;
    bool escaped = false;
    friend bool operator==(const HandleDrag&, const HandleDrag&) = default;
  };
  const std::vector<HandleDrag>& HandleDrags() const { return drags_; }
  // The window of the events (the drags started in it); its player is the last one played.
  const EditorWindow* GetWindow() const { return window_.get(); }

 private:
  void Hover(const InputEvent& e);
  void Click(const InputEvent& e, InputPlayer& player);
  BaseDocument* doc_;
  BaseDraw* bd_;
  std::unique_ptr<EditorWindow> window_;
  const InputPlayer* player_ = nullptr;
  Int32 hover_handle_ = -1;
  Int32 cursor_ = 0;
  std::vector<HandleDrag> drags_;
};

// Plays the timeline into the view of the document; answers the routing's record.
CINEMA_API ViewInput PlayViewInput(BaseDocument* doc, BaseDraw* bd, const InputTimeline& timeline);

}  // namespace cinema
