// The fixed bitmaps of the projector's viewport drawing and its dashed line: process-wide,
// made once on first use under a lock, then only read, so that views drawing on several
// threads share them.
#pragma once

#include "cinema/bitmap.h"
#include "cinema/view.h"

namespace talvo {

// The screen fill: 4 x 4 white pixels with alpha 77; null when it cannot be made.
const cinema::BaseBitmap* ScreenFillBitmap();
// The cone fill's fade for an opacity (0..1, by whole percent): 4 x 256, white, alpha falling
// from the opacity at the top row (the apex) to 0 at the bottom; null when it cannot be made.
const cinema::BaseBitmap* ConeFadeBitmap(double opacity);

// A dashed 3D line in the current drawing matrix: about one dash per 1.8 dash lengths, the
// first at p1 and the last ending at p2; a single line when fewer than two dashes fit.
void DrawDashedLine3D(cinema::BaseDraw* bd, const cinema::Vector& p1, const cinema::Vector& p2, double dash);

}  // namespace talvo
