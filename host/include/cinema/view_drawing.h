// The host's drawing of a document's view: the draw list (the scene's polygon objects, also
// those of generator caches; each object's object pass; the handle pass of the active
// objects; the scene hooks' draw; the active tool's draw), and the picture through the OpenGL backend.
#pragma once

#include <vector>

#include "cinema/draw_list.h"

namespace cinema {

class BaseBitmap;
class BaseDocument;
class BaseDraw;
class BaseObject;

// Draws the view into its draw list and answers it. With the host's worker threads on
// (testing), the drawing runs on a worker thread; several views may draw at once, each
// view by one caller at a time.
CINEMA_API const DrawList& DrawView(BaseDocument* doc, BaseDraw* bd);

// Draws the view and renders its list into out (the frame's size, 24 bits); false when the
// backend or the bitmap fails.
CINEMA_API bool RenderView(BaseDocument* doc, BaseDraw* bd, BaseBitmap* out);

// The objects of the document whose shown polygons (their own, or those of their caches)
// cover the view pixel (x, y), nearest first; an object of a cache is picked as the
// document object that holds the cache.
CINEMA_API std::vector<BaseObject*> PickObjects(BaseDocument* doc, BaseDraw* bd, Int32 x, Int32 y);

// The box around every point of the scene's polygon objects (caches included) and every
// object's position; false for an empty scene.
CINEMA_API bool GetSceneBounds(BaseDocument* doc, Vector* min, Vector* max);
// The same box around the objects given and their children alone (what a view frames on when
// told to frame those objects); false without an object.
CINEMA_API bool GetObjectsBounds(const std::vector<BaseObject*>& objects, Vector* min, Vector* max);

}  // namespace cinema
