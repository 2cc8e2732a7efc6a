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
  // Video posts added to the render data, in order: "TYPE" or "TYPE:ID=VALUE,ID=VALUE..."
  // (numbers; each into the parameter of that id, keeping its integer or float type).
  std::vector<std::string> video_posts;
};

// Adds the video posts of the texts ("TYPE" or "TYPE:ID=VALUE,...") to the document's render
// data, for its views and its render; prints an error on stderr and answers false at the
// first text that names no video post.
bool AddRequestedVideoPosts(BaseDocument* doc, const std::vector<std::string>& video_posts);

// Renders the document through the camera of that name (also one inside a generator's
// cache, such as a projector's "ProjectorCamera") into the PNG; prints a line, or an error
// on stderr and false.
bool RenderRequested(BaseDocument* doc, const RenderRequest& request);

}  // namespace cinema::app
