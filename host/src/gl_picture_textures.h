// The OpenGL backend's textures of the pictures a view lays over its scene, made ahead of the
// drawing that shows them.
#pragma once

#include <memory>
#include <vector>

#include "cinema/bitmap.h"

namespace cinema::internal {

// Makes the mipmapped textures of the pictures that have none yet, as a drawing would make
// them, and keeps them with the context's other pictures for the next drawing (which then
// finds them made); a picture whose texture is kept already is marked as used. Pictures that
// do not fit a texture, or cannot be copied for want of memory, are left to the drawing. Safe
// on any thread (the context is taken in turn with the drawings).
CINEMA_API void MakePictureTextures(const std::vector<std::shared_ptr<const BaseBitmap>>& pictures);

}  // namespace cinema::internal
