// The texture RAM disk: one process-wide folder in memory-backed storage where baked textures
// (the projectors' gobos) are written for lights and shaders to read by path.
#pragma once

#include "cinema/bitmap.h"
#include "cinema/types.h"

namespace talvo {

// Writes the bitmap in the host image format (PNG 1023671, TIFF 1100) under the file name,
// which must be a plain name (no folders); out_path receives the file's path. False, with a
// console line, when the disk cannot be had or the file cannot be written.
bool SaveTextureToRamDisk(const cinema::BaseBitmap* bmp, const cinema::String& name, cinema::Int32 format,
                          cinema::String* out_path);
// Whether a plain file of that name is on the disk.
bool RamDiskTextureExists(const cinema::String& name);
// Deletes the file of that name; nothing when there is none.
void DeleteRamDiskTexture(const cinema::String& name);

}  // namespace talvo
