/*
 * Saves colour or grey test images as PNG files through libpng's simplified API. Both overloads
 * only choose the pixel format and hand over to one shared writer.
 */
#pragma once

// Pictures that tests write for review into <build>/pictures/.

#include <png.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "geometry/image_buffer.h"

namespace common_drave::testing {

inline bool WritePng(const std::string& name, int32_t width, int32_t height, png_uint_32 format,
                     const uint8_t* pixels) {
  const std::filesystem::path folder = TALVO_TEST_PICTURES_DIR;
  std::error_code ec;
  // With an error code this does not throw; if the folder is missing, the write below fails and
  // returns false.
  std::filesystem::create_directories(folder, ec);
  if (width <= 0 || height <= 0) return false;
  // libpng expects the structure zeroed before the version is set.
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(width);
  png.height = static_cast<png_uint_32>(height);
  png.format = format;
  // The zero stride means tightly packed rows.
  return png_image_write_to_file(&png, (folder / name).c_str(), 0, pixels, 0, nullptr) != 0;
}

// Writes the picture as an 8-bit PNG; true on success.
inline bool WritePicturePng(const std::string& name, const RgbaImage& image) {
  // Any channel count other than 3 is written as four bytes per pixel.
  return WritePng(name, image.width, image.height, image.channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA,
                  image.pixels.data());
}

inline bool WritePicturePng(const std::string& name, const ByteImage& image) {
  return WritePng(name, image.width, image.height, PNG_FORMAT_GRAY, image.pixels.data());
}

}  // namespace common_drave::testing
