// The viewport backend: renders a view's draw list through OpenGL on Mesa's off-screen
// renderer (OSMesa) into a bitmap: the scene meshes shaded with depth, then the passes'
// drawing with the depth test, blending and offsets the list asks for, and last, over all
// of it, what the passes draw in screen pixels.
#pragma once

#include "cinema/draw_list.h"

namespace cinema {

class BaseBitmap;

// Renders the list at the size of its view into out (re-initialised at 24 bits); false
// when the bitmap or the OpenGL context cannot be made. The list keeps its last picture with a
// key of everything it drew (the view, every record in order; a mesh with a revision by that
// revision and its looks, the pictures meshes show by identity, the bitmaps of textured quads
// and screen bitmaps by their pixels): drawn again with an equal key, it answers those pixels
// without drawing. A drawing short of memory is not kept.
CINEMA_API bool RenderDrawList(const DrawList& list, BaseBitmap* out);

}  // namespace cinema
