// Pictures read as textures (a bitmap shader's file in the viewport and in renders): at most
// kMaxPictureSide pixels a side, a larger PNG averaged down while it is read, so that a huge
// picture costs the memory of the texture it becomes and one row.
#pragma once

#include <filesystem>
#include <string>

#include "cinema/bitmap.h"

namespace cinema::internal {

// The largest side of a texture made from a picture file, as the viewport's slide texture.
inline constexpr Int32 kMaxPictureSide = 4096;

// Loads the PNG file into bmp (results as BaseBitmap::Init). A picture within max_side a side
// is read as BaseBitmap::Init reads it; a larger one (up to the loader's 16384) row by row,
// each block of f x f pixels averaged into one, f the smallest whole factor that brings both
// sides within max_side. An interlaced picture cannot be read so and is refused
// (kImageWrongType) with *why saying so; *why is left alone otherwise.
CINEMA_API Int32 LoadPictureAtMost(const std::filesystem::path& path, Int32 max_side, BaseBitmap* bmp,
                                  std::string* why);

}  // namespace cinema::internal
