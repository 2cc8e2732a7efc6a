// The viewport backend: renders a view's draw list through OpenGL on Mesa's off-screen
// renderer (OSMesa) into a bitmap: the scene meshes shaded with depth, then the passes'
// drawing with the depth test, blending and offsets the list asks for, and last, over all
// of it, what the passes draw in screen pixels.
#pragma once

#include "cinema/draw_list.h"

namespace cinema {

class BaseBitmap;

// Renders the list at the size of its view into out (re-initialised at 24 bits); false
// when the bitmap or the OpenGL context cannot be made.
CINEMA_API bool RenderDrawList(const DrawList& list, BaseBitmap* out);

}  // namespace cinema
