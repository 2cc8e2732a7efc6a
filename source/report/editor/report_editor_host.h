// What the report editor asks of the window that shows it.
#pragma once

#include <cstdint>

#include "cinema/container.h"

namespace cinema {

// Commands of RbEditorHost::Action; a host ignores any other code.
enum RbEditorAction : int32_t {
  kRbActionDemoContent = 0,  // replace the report with the demo content
  kRbActionReloadScene = 1,  // rebuild the scene data
  kRbActionRenderAll = 2,    // queue every frame of every frame block
  kRbActionExportPdf = 3,    // export the report as a PDF file
  kRbActionRenderBlock = 4,  // render one block; the key is its id
};

class RbEditorHost {
 public:
  virtual ~RbEditorHost() = default;
  // After every edit of the report: the block whose rendered frames the edit makes stale, or
  // -1 when no block's frames are affected.
  virtual void Changed(int32_t block_id) = 0;
  // A toolbar or block command for the host to carry out.
  virtual void Action(int32_t code, int32_t key) = 0;
  // A text field started editing: the editor's area wants the keyboard focus.
  virtual void RequestFocus() = 0;
  // Shows the described pop-up menu; the chosen entry's identifier, 0 when none.
  virtual int32_t PopupMenu(const BaseContainer& menu) = 0;
};

}  // namespace cinema
