// White icons for drawn panels: a size x size bitmap, white, whose alpha is the box-averaged
// coverage of a source icon (its alpha, or its brightest channel without one).
#pragma once

#include "cinema/bitmap.h"
#include "projector/viewport/viewport_resources.h"

namespace cinema {

// Null for a null or empty source, a size of 0 or less, a source without coverage, or a
// bitmap the host cannot make.
talvo::BitmapPtr MakeWhiteIconBitmap(const BaseBitmap* source, Int32 size);

}  // namespace cinema
