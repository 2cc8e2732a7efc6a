/*
 * Reduces a window of a host bitmap to its size and two digests, one over R, G, B bytes and one
 * with alpha added, so that pictures can be compared without storing their pixels. It also copies
 * out raw RGB bytes and converts colours to and from JSON arrays.
 */
#include "parity/shared/calc_parity_image_report.h"

#include <stdexcept>
#include <string>

#include "geometry/fnv1a.h"

namespace talvo {

using nlohmann::json;

std::string ByteDigestHex(std::string_view bytes) { return common_drave::Fnv1a64Hex(bytes.data(), bytes.size()); }

json BitmapWindowToJson(const cinema::BaseBitmap* bitmap, int32_t x0, int32_t y0, int32_t width, int32_t height) {
  if (!bitmap) return nullptr;
  // Held in 64 bits so that x0 + w and the byte counts below cannot overflow 32-bit arithmetic.
  const int64_t bw = bitmap->GetBw(), bh = bitmap->GetBh();
  const int64_t w = width < 0 ? bw - x0 : width;
  const int64_t h = height < 0 ? bh - y0 : height;
  // A negative width at the right edge is refused too: with x0 equal to the bitmap's width, w
  // comes out as 0.
  if (x0 < 0 || y0 < 0 || w < 1 || h < 1 || x0 + w > bw || y0 + h > bh)
    throw std::runtime_error("bitmap window out of range");
  const bool alpha = bitmap->HasAlpha();
  std::string rgb, rgba;
  rgb.reserve(static_cast<size_t>(w * h * 3));
  rgba.reserve(static_cast<size_t>(w * h * 4));
  for (int64_t y = y0; y < y0 + h; ++y) {
    for (int64_t x = x0; x < x0 + w; ++x) {
      cinema::Int32 r = 0, g = 0, b = 0;
      bitmap->GetPixel(static_cast<cinema::Int32>(x), static_cast<cinema::Int32>(y), &r, &g, &b);
      const char px[3] = {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
      rgb.append(px, 3);
      rgba.append(px, 3);
      const int32_t a = alpha ? bitmap->GetAlphaPixel(static_cast<cinema::Int32>(x), static_cast<cinema::Int32>(y)) : 255;
      rgba.push_back(static_cast<char>(a & 0xff));
    }
  }
  json out(json::value_t::object);
  out["width"] = w;
  out["height"] = h;
  out["rgb"] = ByteDigestHex(rgb);
  out["rgba"] = ByteDigestHex(rgba);
  out["alpha"] = alpha;
  // Index 3 exists because the window has at least one pixel; it is the alpha of the window's
  // first pixel, not of the bitmap's.
  if (alpha) out["alpha_row0"] = static_cast<uint8_t>(rgba[3]);
  return out;
}

std::vector<uint8_t> BitmapRgbBytes(const cinema::BaseBitmap& bitmap) {
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(bitmap.GetBw()) * bitmap.GetBh() * 3);
  for (cinema::Int32 y = 0; y < bitmap.GetBh(); ++y) {
    for (cinema::Int32 x = 0; x < bitmap.GetBw(); ++x) {
      cinema::Int32 r = 0, g = 0, b = 0;
      bitmap.GetPixel(x, y, &r, &g, &b);
      bytes.push_back(static_cast<uint8_t>(r));
      bytes.push_back(static_cast<uint8_t>(g));
      bytes.push_back(static_cast<uint8_t>(b));
    }
  }
  return bytes;
}

common_drave::Colour ColourFromJson(const json& value) {
  // The array and size tests must come first, since indexing a const JSON array past its end is
  // undefined.
  if (!value.is_array() || value.size() != 3 || !value[0].is_number() || !value[1].is_number() ||
      !value[2].is_number())
    throw std::runtime_error("[r, g, b] expected, got " + value.dump());
  return {value[0].get<double>(), value[1].get<double>(), value[2].get<double>()};
}

json ColourToJson(const common_drave::Colour& c) { return json::array({c.r, c.g, c.b}); }

}  // namespace talvo
