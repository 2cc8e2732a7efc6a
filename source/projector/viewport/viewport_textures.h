// Textures the projector's viewport drawing builds once and shares between views: the
// translucent screen fill and the cone's fade ramps (one per whole percent of opacity, rebuilt
// when the luma gradient changes). A published bitmap is never changed: a newer ramp is a new
// bitmap and the older one stays alive, since a drawing may still show it.
#pragma once

#include <cstdint>

#include "cinema/bitmap.h"
#include "cinema/document.h"
#include "geometry/image_buffer.h"

namespace talvo {

// Writes the image's first three channels into the bitmap's pixels and, with with_alpha and
// a 4-channel image, the fourth into its alpha channel (added when missing). Pixels outside
// the bitmap are skipped.
void CopyImageToBitmap(const common_drave::RgbaImage& image, cinema::BaseBitmap* bitmap, bool with_alpha);

// 4 x 4 white pixels of alpha 77; none for the rest of the process once it could not be made.
const cinema::BaseBitmap* GetScreenFillBitmap();

// The 4 x 256 fade ramp of the opacity's whole percent (row 0 the apex end): white with the
// alpha of the luma gradient's samples. Rebuilt when the gradient's change count moved; none
// when the gradient cannot be sampled before any ramp of that percent exists, and for the rest
// of the process once a bitmap could not be made.
const cinema::BaseBitmap* GetConeFadeTexture(const cinema::BaseDocument* doc, double opacity);

}  // namespace talvo
