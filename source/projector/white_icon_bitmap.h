// A white icon of any size made from a picture's mask, as the projector list draws its column
// icons: the colour white, the alpha the picture's coverage box-averaged onto the new grid.
#pragma once

#include "cinema/bitmap.h"

namespace talvo {

// size x size, 24 bits with an alpha channel; the mask is the picture's alpha, or the largest
// of red, green and blue without one. Null for no picture, an empty picture, a size of 0 or
// less, a picture without coverage, or when the host cannot make the bitmap. The caller frees it.
cinema::BaseBitmap* MakeWhiteIconBitmap(const cinema::BaseBitmap* icon, cinema::Int32 size);

}  // namespace talvo
