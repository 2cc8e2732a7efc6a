// The texture RAM disk: a private folder of the process (mode 0700, made on first use under
// the system's temporary folder) holding the textures written for the viewport and renders.
// Names are single file names: empty names, names with a path separator, a NUL or ".." are
// refused.
#pragma once

#include "cinema/bitmap.h"
#include "cinema/types.h"

namespace talvo {

// Writes the bitmap in the host image format under the name and gives its path. On failure
// prints "[Projector] texture RAM disk unavailable: @" (the folder cannot be made) or
// "[Projector] cannot write texture @" (a refused name or a failed write) and returns false.
bool SaveTextureToRamDisk(const cinema::BaseBitmap* bmp, const cinema::String& name, cinema::Int32 format,
                          cinema::Filename* path);
// Whether the RAM-disk file of the name exists as a file.
bool RamDiskTextureExists(const cinema::String& name);
// Deletes the RAM-disk file of the name.
void DeleteRamDiskTexture(const cinema::String& name);
// Removes the RAM disk with its files, under its mutex; a later save makes a new one.
void ReleaseTextureRamDisk();

}  // namespace talvo
