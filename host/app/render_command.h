// --render CAMERA OUT.png [--size WxH]: renders an evaluated scene through a named camera.
#pragma once

#include <string>
#include <vector>

#include "cinema/document.h"

namespace cinema::app {

struct RenderRequest {
  std::string camera;  // empty: none requested
  std::string out;
  Int32 width = 800, height = 450;
  std::vector<Int32> video_posts;  // video post types added to the render data, in order
};

// Renders the document through the camera of that name (also one inside a generator's
// cache, such as a projector's "ProjectorCamera") into the PNG; prints a line, or an error
// on stderr and false.
bool RenderRequested(BaseDocument* doc, const RenderRequest& request);

}  // namespace cinema::app
