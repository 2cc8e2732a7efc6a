// Bitmaps: 8-bit RGB pixels with an optional alpha channel, saved and loaded as PNG, saved as
// JPEG to a file or into the host's in-memory file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cinema/types.h"

namespace cinema {

// Results of Init and Save.
enum : Int32 {
  kImageOk = 1,
  kImageNotExisting = -1,
  kImageWrongType = 2,
  kImageOutOfMemory = 3,
  kImageFileError = 4,
  kImageFileStructure = 5,
};

// Limits of Init. A side stays within 65536; the pixel count within 2^28, the largest picture
// the PNG loader takes (16384 x 16384): 768 MiB of RGB and 256 MiB of alpha, about the most
// one bitmap may hold on a machine of 24 GiB with other work beside it. Larger requests
// answer kImageOutOfMemory instead of exhausting memory.
inline constexpr Int32 kMaxBitmapSide = 65536;
inline constexpr std::size_t kMaxBitmapPixels = std::size_t(1) << 28;

// Save formats.
enum : Int32 { kFilterPng = 1023671, kFilterTiff = 1100, kFilterJpeg = 1104 };

// Saver settings: the JPEG quality, 0 to 100 (kJpegDefaultQuality when absent; clamped).
enum : Int32 { kJpegSaveQuality = 10021 };
inline constexpr Int32 kJpegDefaultQuality = 80;

class BaseContainer;

// The host's in-memory file: a saver writes its bytes here instead of to a path.
class CINEMA_API MemoryFileStruct {
 public:
  // Null when allocation fails.
  static MemoryFileStruct* Alloc();
  static void Free(MemoryFileStruct*& mfs);
  std::string_view GetData() const { return bytes_; }
  void SetDataInternal(std::string bytes) { bytes_ = std::move(bytes); }

 private:
  MemoryFileStruct() = default;
  std::string bytes_;
};

class CINEMA_API BaseBitmap {
 public:
  // Null when allocation fails.
  static BaseBitmap* Alloc();
  static void Free(BaseBitmap*& bmp);

  // Depth 24 (RGB) or 32 (RGB with alpha); the pixels start black and opaque. A side outside
  // 1..kMaxBitmapSide or another depth gives kImageWrongType; more than kMaxBitmapPixels, or
  // memory that cannot be had, gives kImageOutOfMemory and leaves the bitmap as it was.
  Int32 Init(Int32 width, Int32 height, Int32 depth = 24);
  // Loads a PNG file; frame -1 or 0.
  Int32 Init(const Filename& path, Int32 frame = -1);
  Int32 Save(const Filename& path, Int32 format = kFilterPng, bool with_alpha = true) const;
  // The bytes of the PNG file Save would write, for a writer that replaces files whole;
  // kImageWrongType for an empty bitmap, kImageFileError when it cannot be encoded.
  Int32 EncodePng(std::string* bytes, bool with_alpha = true) const;
  // The saver with its settings (kJpegSaveQuality for JPEG; PNG and TIFF keep the alpha
  // channel); save_flags are accepted for the application's signature. kImageOk, or
  // kImageWrongType for an unknown format, an empty bitmap or one the encoder refuses (JPEG
  // sides stop at 65500 pixels), kImageFileError when the file
  // cannot be written, kImageOutOfMemory when the encoder cannot have its memory.
  Int32 Save(const Filename& path, Int32 format, const BaseContainer* settings, Int32 save_flags) const;
  // JPEG into the in-memory file, whose earlier bytes are replaced (left empty on failure);
  // another format gives kImageWrongType.
  Int32 Save(MemoryFileStruct* memory, Int32 format, const BaseContainer* settings, Int32 save_flags) const;

  Int32 GetBw() const { return width_; }
  Int32 GetBh() const { return height_; }
  bool AddAlphaChannel();
  bool HasAlpha() const { return !alpha_.empty(); }

  // Out-of-range positions are ignored (set) or read as black (get).
  void SetPixel(Int32 x, Int32 y, Int32 r, Int32 g, Int32 b);
  void GetPixel(Int32 x, Int32 y, Int32* r, Int32* g, Int32* b) const;
  void SetAlphaPixel(Int32 x, Int32 y, Int32 a);
  Int32 GetAlphaPixel(Int32 x, Int32 y) const;  // 255 without an alpha channel

  BaseBitmap* GetClone() const;
  // Pixels as rows of 8-bit RGB, top row first.
  const std::vector<unsigned char>& RgbInternal() const { return rgb_; }
  // The alpha channel as rows of 8 bits, top row first; empty without one.
  const std::vector<unsigned char>& AlphaInternal() const { return alpha_; }
  // Sets every pixel's colour from rows of 8-bit RGBA (its alpha ignored), top row first: as
  // many pixels as the bitmap has.
  void SetRgbaPixelsInternal(const unsigned char* rgba);
  bool CopyTo(BaseBitmap* dest) const;
  // Scales the whole picture into the whole of dest (an initialised bitmap of any size), each
  // destination pixel the average of the source pixels under it; false for an empty source
  // or destination.
  bool ScaleIt(BaseBitmap* dest) const;

 private:
  BaseBitmap() = default;
  bool Inside(Int32 x, Int32 y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  Int32 width_ = 0, height_ = 0;
  std::vector<unsigned char> rgb_;
  std::vector<unsigned char> alpha_;
};

}  // namespace cinema
