#include "mire/card_image.h"

#include <climits>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_FAILURE_STRINGS
#define STBI_MAX_DIMENSIONS 16384
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace common_drave::mire {
namespace {

// The decoder's own bound on a side, as for the other formats.
constexpr int64_t kMaxJpegSide = 16384;

// Whether the bytes, when they start as a PNG file, are a chain of chunks that each lie within
// the bytes. The decoder trusts a chunk's stated length and reserves it before reading, so a
// damaged length would ask for up to 4 GiB.
bool PngChunksFit(std::span<const uint8_t> bytes) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return true;  // not a PNG file
  std::size_t at = 8;
  while (at + 8 <= bytes.size()) {
    const uint64_t length = uint64_t(bytes[at]) << 24 | uint64_t(bytes[at + 1]) << 16 | uint64_t(bytes[at + 2]) << 8 |
                            uint64_t(bytes[at + 3]);
    if (length + 12 > bytes.size() - at) return false;
    if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0) return true;
    at += std::size_t(length) + 12;
  }
  return false;  // no end chunk
}

bool IsJpeg(std::span<const uint8_t> bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
}

struct JpegErrorJump {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void JumpOnJpegError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrorJump*>(info->err)->jump, 1);
}

void IgnoreJpegMessage(j_common_ptr) {}

// The decompressor's state, kept by the caller of the function that sets the jump point, so
// that nothing read after an error jump was changed in that function's own frame.
struct JpegJob {
  jpeg_decompress_struct info{};
  JpegErrorJump error{};
  bool created = false;
};

// Decodes into image (RGBA) when the picture holds at most max_pixels; false on any error.
bool DecodeJpegRows(JpegJob& job, std::span<const uint8_t> bytes, int64_t max_pixels, CardImage& image) {
  job.info.err = jpeg_std_error(&job.error.manager);
  job.error.manager.error_exit = JumpOnJpegError;
  job.error.manager.output_message = IgnoreJpegMessage;
  if (setjmp(job.error.jump) != 0) return false;
  jpeg_create_decompress(&job.info);
  job.created = true;
  jpeg_mem_src(&job.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&job.info, TRUE) != JPEG_HEADER_OK) return false;
  const int64_t w = job.info.image_width, h = job.info.image_height;
  if (w <= 0 || h <= 0 || w > kMaxJpegSide || h > kMaxJpegSide || w * h > max_pixels) return false;
  job.info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&job.info);
  if (job.info.output_width != w || job.info.output_height != h || job.info.output_components != 4) return false;
  image.rgba.assign(std::size_t(w) * std::size_t(h) * 4, 0);
  while (job.info.output_scanline < job.info.output_height) {
    JSAMPROW row = image.rgba.data() + std::size_t(job.info.output_scanline) * std::size_t(w) * 4;
    jpeg_read_scanlines(&job.info, &row, 1);
  }
  jpeg_finish_decompress(&job.info);
  image.width = int(w);
  image.height = int(h);
  return true;
}

CardImage DecodeJpeg(std::span<const uint8_t> bytes, int64_t max_pixels) {
  CardImage image;
  JpegJob job;
  const bool decoded = DecodeJpegRows(job, bytes, max_pixels, image);
  if (job.created) jpeg_destroy_decompress(&job.info);
  return decoded ? image : CardImage{};
}

}  // namespace

CardImage DecodeCardImage(std::span<const uint8_t> bytes, int64_t max_pixels) {
  CardImage image;
  if (bytes.empty() || bytes.size() > kMaxCardImageBytes || bytes.size() > std::size_t(INT_MAX)) return image;
  if (IsJpeg(bytes)) return DecodeJpeg(bytes, max_pixels);
  if (!PngChunksFit(bytes)) return image;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(data, length, &w, &h, &channels)) return image;
  if (w <= 0 || h <= 0 || int64_t(w) * int64_t(h) > max_pixels) return image;
  stbi_uc* pixels = stbi_load_from_memory(data, length, &w, &h, &channels, 4);
  if (!pixels) return image;
  if (w > 0 && h > 0 && int64_t(w) * int64_t(h) <= max_pixels) {
    image.width = w;
    image.height = h;
    image.rgba.assign(pixels, pixels + std::size_t(w) * std::size_t(h) * 4);
  }
  stbi_image_free(pixels);
  return image;
}

}  // namespace common_drave::mire
