// "Set Up Viewport And Render": prepares the active view and the render settings for judging
// projections (coloured layered shadows, light ceilings that cover every projector, best
// render anti-aliasing).
#pragma once

#include "cinema/document.h"
#include "cinema/node_data.h"

namespace cinema {

class ProjectorViewportSetupCommand : public CommandData {
 public:
  bool Execute(BaseDocument* doc) override;
  Int32 GetState(BaseDocument* doc) override;
};

}  // namespace cinema

namespace talvo {

bool RegisterViewportSetupCommand();

// The active render settings' anti-aliasing (5002); -1 without a document or value.
cinema::Int32 GetRenderAntiAliasing(const cinema::BaseDocument* doc);

}  // namespace talvo
