/*
 * Holds an 8-bit picture in memory, reads it from PNG, writes it as PNG or TIFF, and copies and
 * scales it. Colours lie in rgb_, three bytes a pixel and row by row, while alpha_ is either empty
 * or holds one byte a pixel; the pixel methods index by that rule without further checks. Loading
 * decodes to RGBA, sizes the bitmap through the other Init and splits the channels, and saving
 * packs them together again when alpha is wanted.
 */
#include "cinema/bitmap.h"

#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "cinema/files.h"
#include "host_state.h"
#include "replace_file.h"

namespace cinema {

BaseBitmap* BaseBitmap::Alloc() {
  if (internal::State().ConsumeAllocationFailure()) return nullptr;
  return new BaseBitmap();
}

// Takes the pointer by reference and nulls it, so the caller's variable does not dangle; a null
// pointer is accepted.
void BaseBitmap::Free(BaseBitmap*& bmp) {
  delete bmp;
  bmp = nullptr;
}

// The new picture is black, and opaque at depth 32. Depth 24 leaves alpha empty, which also drops
// a channel the bitmap had before. A bad side or depth gives kImageWrongType, too many pixels
// kImageOutOfMemory.
Int32 BaseBitmap::Init(Int32 width, Int32 height, Int32 depth) {
  if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide || (depth != 24 && depth != 32))
    return kImageWrongType;
  const std::size_t pixels = std::size_t(width) * std::size_t(height);
  if (pixels > kMaxBitmapPixels || internal::State().ConsumeAllocationFailure()) return kImageOutOfMemory;
  // The new pixels are made before anything changes, so a refused request leaves the bitmap as it was.
  std::vector<unsigned char> rgb, alpha;
  try {
    rgb.assign(pixels * 3, 0);
    if (depth == 32) alpha.assign(pixels, 255);
  } catch (const std::bad_alloc&) {
    return kImageOutOfMemory;
  } catch (const std::length_error&) {
    return kImageOutOfMemory;
  }
  width_ = width;
  height_ = height;
  // Swapping vectors does not throw, so the size and both buffers change together.
  rgb_.swap(rgb);
  alpha_.swap(alpha);
  return kImageOk;
}

namespace {

// Deflate packs at most about 1032 bytes into one.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

// Whether a PNG file of `file_bytes` can hold the pixels its header claims: its rows
// (a filter byte and the packed samples each) come out of the deflate stream, which the
// file's bytes bound. False too for a header that cannot be read.
bool PngCanHoldItsPixels(const std::filesystem::path& path, std::uint64_t file_bytes) {
  // Signature (8), chunk length (4), "IHDR" (4), width (4), height (4), bit depth, colour type.
  unsigned char head[26];
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  const bool read = std::fread(head, 1, sizeof head, f) == sizeof head;
  std::fclose(f);
  if (!read || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
  // PNG stores numbers with the highest byte first: 0, 0, 1, 0 is 256. Each byte is widened before
  // the shift, so a high top byte cannot run into a sign bit.
  const auto be32 = [&](int at) {
    return (std::uint64_t(head[at]) << 24) | (std::uint64_t(head[at + 1]) << 16) | (std::uint64_t(head[at + 2]) << 8) |
           std::uint64_t(head[at + 3]);
  };
  const std::uint64_t width = be32(16), height = be32(20), depth = head[24];
  std::uint64_t channels = 1;  // grey or palette
  switch (head[25]) {
    case 2: channels = 3; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: break;
  }
  // Bits are rounded up to whole bytes, plus the filter byte: 10 RGB pixels of 8 bits take 1 + 247
  // / 8 = 31 bytes, 10 grey pixels of 1 bit take 1 + 17 / 8 = 3.
  const std::uint64_t row_bytes = 1 + (width * channels * depth + 7) / 8;
  return height * row_bytes <= file_bytes * kMaxDeflateRatio;
}

}  // namespace

// Only a single picture is supported, so -1 and 0 are the frames accepted. The bitmap is not
// touched until the whole file has been decoded, and a failed load therefore keeps the old
// picture.
Int32 BaseBitmap::Init(const Filename& path, Int32 frame) {
  if (frame != -1 && frame != 0) return kImageWrongType;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path.GetPath(), ec)) return kImageNotExisting;
  const std::uint64_t file_bytes = std::filesystem::file_size(path.GetPath(), ec);
  if (ec) return kImageNotExisting;
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.GetPath().c_str())) return kImageWrongType;
  // A header may claim any size: nothing is allocated for more pixels than the file can hold.
  if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384 ||
      !PngCanHoldItsPixels(path.GetPath(), file_bytes)) {
    // libpng holds its reading state from the start of the read, so leaving before the read is
    // finished has to release it.
    png_image_free(&image);
    return kImageFileStructure;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> rgba;
  try {
    rgba.resize(PNG_IMAGE_SIZE(image));
  } catch (const std::bad_alloc&) {
    png_image_free(&image);
    return kImageOutOfMemory;
  }
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return kImageFileStructure;
  }
  // Depth 32 makes the alpha channel that the loop below writes to. The finished read has already
  // released libpng's state, so a plain return is enough here.
  const Int32 r = Init(Int32(image.width), Int32(image.height), 32);
  if (r != kImageOk) return r;
  for (std::size_t i = 0, n = std::size_t(width_) * std::size_t(height_); i < n; ++i) {
    // Pixel 1 takes bytes 4 to 6 of the decoded data into bytes 3 to 5 of the colours, and byte 7
    // into alpha 1.
    std::memcpy(&rgb_[i * 3], &rgba[i * 4], 3);
    alpha_[i] = rgba[i * 4 + 3];
  }
  return kImageOk;
}

namespace {

bool WriteTiff(TIFF* tif, std::vector<unsigned char>& pixels, Int32 width, Int32 height, int channels);

// Uncompressed 8-bit RGB(A) strips, one row each, replacing the file at the path.
Int32 SaveTiff(const Filename& path, std::vector<unsigned char>& pixels, Int32 width, Int32 height, int channels) {
  // These handlers belong to the whole process, not to this file; with them off, errors show only
  // in the return values.
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
  const bool saved = internal::ReplaceFileWith(path.GetPath(), [&](int fd) {
    // The library closes the descriptor it is given: a copy of the writer's.
    const int copy = ::dup(fd);
    if (copy < 0) return false;
    TIFF* tif = TIFFFdOpen(copy, path.GetPath().c_str(), "w");
    if (!tif) {
      ::close(copy);
      return false;
    }
    return WriteTiff(tif, pixels, width, height, channels);
  });
  return saved ? kImageOk : kImageFileError;
}

// Writes the strips and closes the file.
bool WriteTiff(TIFF* tif, std::vector<unsigned char>& pixels, Int32 width, Int32 height, int channels) {
  // The tags describe the layout of the rows and so have to be set before the first row is
  // written.
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(channels));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(1));
  if (channels == 4) {
    // Declares the colours as not multiplied by alpha, which is how the bitmap stores them.
    const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
  }
  bool ok = true;
  const std::size_t row = std::size_t(width) * std::size_t(channels);
  for (Int32 y = 0; y < height && ok; ++y) ok = TIFFWriteScanline(tif, &pixels[std::size_t(y) * row], uint32_t(y), 0) == 1;
  // Flushed before closing because TIFFClose returns nothing, and a failed last write would go
  // unnoticed. The flush runs even after a failed row, but cannot turn the result back to true.
  ok = TIFFFlush(tif) == 1 && ok;
  TIFFClose(tif);
  return ok;
}

}  // namespace

namespace {

// The pixels as rows of RGB or RGBA bytes.
std::vector<unsigned char> PackedPixels(const std::vector<unsigned char>& rgb, const std::vector<unsigned char>& alpha_channel,
                                        std::size_t count, bool alpha) {
  // The alpha vector is read only when alpha is asked for, so it may be empty otherwise.
  std::vector<unsigned char> pixels(count * (alpha ? 4 : 3));
  for (std::size_t i = 0; i < count; ++i) {
    if (alpha) {
      std::memcpy(&pixels[i * 4], &rgb[i * 3], 3);
      pixels[i * 4 + 3] = alpha_channel[i];
    } else {
      std::memcpy(&pixels[i * 3], &rgb[i * 3], 3);
    }
  }
  return pixels;
}

png_image PngImageOf(Int32 width, Int32 height, bool alpha) {
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  return image;
}

}  // namespace

// Alpha is written only when it is asked for and the bitmap has it; otherwise the file has three
// channels.
Int32 BaseBitmap::Save(const Filename& path, Int32 format, bool with_alpha) const {
  if (format != kFilterPng && format != kFilterTiff) return kImageWrongType;
  if (width_ <= 0 || height_ <= 0) return kImageWrongType;
  {
    // The lock covers just the look at the flag and is released before the slow encoding and
    // writing.
    std::lock_guard lock(internal::State().mutex);
    if (internal::State().failures.file_writes) return kImageFileError;
  }
  if (format == kFilterTiff) {
    const bool alpha = with_alpha && HasAlpha();
    std::vector<unsigned char> pixels = PackedPixels(rgb_, alpha_, std::size_t(width_) * std::size_t(height_), alpha);
    return SaveTiff(path, pixels, width_, height_, alpha ? 4 : 3);
  }
  // Encoded whole first, then put in place of the old file (never written through a link).
  std::string png;
  if (EncodePng(&png, with_alpha) != kImageOk) return kImageFileError;
  return ReplaceHostFile(path, png) ? kImageOk : kImageFileError;
}

// When the encoding fails, the output string is left empty, not half filled.
Int32 BaseBitmap::EncodePng(std::string* bytes, bool with_alpha) const {
  if (!bytes || width_ <= 0 || height_ <= 0) return kImageWrongType;
  const bool alpha = with_alpha && HasAlpha();
  // RGB rows are the bitmap's own; RGBA rows are packed.
  std::vector<unsigned char> packed;
  if (alpha) packed = PackedPixels(rgb_, alpha_, std::size_t(width_) * std::size_t(height_), alpha);
  const std::vector<unsigned char>& pixels = alpha ? packed : rgb_;
  // Encoded once into room for the largest PNG of the picture; only where that room cannot be
  // had is the size found by a first encoding.
  png_image image = PngImageOf(width_, height_, alpha);
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  try {
    bytes->assign(std::size_t(size), '\0');
  } catch (const std::bad_alloc&) {
    bytes->clear();
    size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, nullptr)) return kImageFileError;
    bytes->assign(std::size_t(size), '\0');
    // The first encoding has already worked on the structure, so the second starts from a new one.
    image = PngImageOf(width_, height_, alpha);
  }
  if (!png_image_write_to_memory(&image, bytes->data(), &size, 0, pixels.data(), 0, nullptr)) {
    bytes->clear();
    return kImageFileError;
  }
  // The encoder has put the real length into size, so the unused rest of the room is cut off.
  bytes->resize(std::size_t(size));
  return kImageOk;
}

// An existing channel is kept as it is. A new one is filled with 255, the value GetAlphaPixel
// gives without a channel, so adding it does not change what is read.
bool BaseBitmap::AddAlphaChannel() {
  if (width_ <= 0) return false;
  if (alpha_.empty()) {
    if (internal::State().ConsumeAllocationFailure()) return false;
    try {
      alpha_.assign(std::size_t(width_) * std::size_t(height_), 255);
    } catch (const std::bad_alloc&) {
      alpha_.clear();
      return false;
    }
  }
  return true;
}

// Points outside are ignored and values are limited, so 300 is stored as 255. In a bitmap 10 wide,
// (3, 2) starts at byte (2 * 10 + 3) * 3 = 69.
void BaseBitmap::SetPixel(Int32 x, Int32 y, Int32 r, Int32 g, Int32 b) {
  if (!Inside(x, y)) return;
  unsigned char* p = &rgb_[(std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 3];
  p[0] = (unsigned char)std::clamp(r, 0, 255);
  p[1] = (unsigned char)std::clamp(g, 0, 255);
  p[2] = (unsigned char)std::clamp(b, 0, 255);
}

// The source must hold four bytes for each pixel of the current size. Its alpha bytes are skipped
// and the bitmap's own channel stays as it was.
void BaseBitmap::SetRgbaPixelsInternal(const unsigned char* rgba) {
  for (std::size_t i = 0, n = std::size_t(width_) * std::size_t(height_); i < n; ++i)
    std::memcpy(&rgb_[i * 3], &rgba[i * 4], 3);
}

// A point outside reads as black, and each output pointer may be null.
void BaseBitmap::GetPixel(Int32 x, Int32 y, Int32* r, Int32* g, Int32* b) const {
  Int32 c[3] = {0, 0, 0};
  if (Inside(x, y)) {
    const unsigned char* p = &rgb_[(std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 3];
    c[0] = p[0], c[1] = p[1], c[2] = p[2];
  }
  if (r) *r = c[0];
  if (g) *g = c[1];
  if (b) *b = c[2];
}

// Without a channel the value is dropped; AddAlphaChannel has to be called first.
void BaseBitmap::SetAlphaPixel(Int32 x, Int32 y, Int32 a) {
  if (!Inside(x, y) || alpha_.empty()) return;
  alpha_[std::size_t(y) * std::size_t(width_) + std::size_t(x)] = (unsigned char)std::clamp(a, 0, 255);
}

// Outside the bitmap the answer is transparent, but inside one without a channel it is opaque.
Int32 BaseBitmap::GetAlphaPixel(Int32 x, Int32 y) const {
  if (!Inside(x, y)) return 0;
  if (alpha_.empty()) return 255;
  return alpha_[std::size_t(y) * std::size_t(width_) + std::size_t(x)];
}

BaseBitmap* BaseBitmap::GetClone() const {
  BaseBitmap* copy = Alloc();
  // Free also nulls the pointer, so a failed copy is returned as null.
  if (copy && !CopyTo(copy)) Free(copy);
  return copy;
}

// The destination takes over size and channels, whatever it held before.
bool BaseBitmap::CopyTo(BaseBitmap* dest) const {
  if (!dest) return false;
  dest->width_ = width_;
  dest->height_ = height_;
  dest->rgb_ = rgb_;
  dest->alpha_ = alpha_;
  return true;
}

// The destination keeps its own size, and each of its pixels becomes the mean of the source pixels
// it covers. Scaling onto itself is refused, because later pixels would read ones already
// overwritten.
bool BaseBitmap::ScaleIt(BaseBitmap* dest) const {
  if (!dest || dest == this || width_ <= 0 || height_ <= 0 || dest->width_ <= 0 || dest->height_ <= 0) return false;
  // The source span [first, last) under destination pixel i of n: at least one pixel.
  auto span = [](Int32 i, Int32 n, Int32 source) {
    // Shrinking 5 to 2 gives the spans [0, 2) and [2, 5), without gap or overlap. Enlarging 2 to 5
    // repeats pixels: 0, 0, 0, 1, 1. The product is taken in 64 bits so that large sides do not
    // overflow.
    const Int32 first = Int32(Int64(i) * source / n);
    const Int32 last = std::max<Int32>(first + 1, Int32(Int64(i + 1) * source / n));
    return std::pair{first, last};
  };
  // Both bitmaps need a channel; otherwise the destination's alpha, if it has one, stays
  // unchanged.
  const bool alpha = HasAlpha() && dest->HasAlpha();
  for (Int32 y = 0; y < dest->height_; ++y) {
    const auto [y0, y1] = span(y, dest->height_, height_);
    for (Int32 x = 0; x < dest->width_; ++x) {
      const auto [x0, x1] = span(x, dest->width_, width_);
      Int64 sum[4] = {0, 0, 0, 0};
      for (Int32 j = y0; j < y1; ++j) {
        for (Int32 i = x0; i < x1; ++i) {
          const std::size_t k = std::size_t(j) * std::size_t(width_) + std::size_t(i);
          for (int c = 0; c < 3; ++c) sum[c] += rgb_[k * 3 + std::size_t(c)];
          if (alpha) sum[3] += alpha_[k];
        }
      }
      const Int64 n = Int64(x1 - x0) * (y1 - y0);
      // Adding half the count rounds to the nearest: a sum of 10 over 4 pixels gives 12 / 4 = 3,
      // where plain division would give 2.
      auto mean = [&](int c) { return Int32((sum[c] + n / 2) / n); };
      dest->SetPixel(x, y, mean(0), mean(1), mean(2));
      if (alpha) dest->SetAlphaPixel(x, y, mean(3));
    }
  }
  return true;
}

}  // namespace cinema
