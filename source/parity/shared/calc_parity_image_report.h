// Compact reports of host bitmaps for the picture lots: a window's size, alpha flag and byte
// digests instead of its pixels; and the colours of the card cases as [r, g, b] arrays.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cinema/bitmap.h"
#include "optics/colour.h"

namespace talvo {

// 16 lower-case hexadecimal digits of the system's FNV-1a 64 of the bytes.
std::string ByteDigestHex(std::string_view bytes);

// {"width", "height", "rgb", "rgba", "alpha"[, "alpha_row0"]} of the window at (x0, y0); a
// negative width or height reaches the right or bottom edge. Null for a null bitmap; "bitmap
// window out of range" for a window not wholly inside the bitmap.
nlohmann::json BitmapWindowToJson(const cinema::BaseBitmap* bitmap, int32_t x0, int32_t y0, int32_t width,
                                  int32_t height);

// The pixels as R, G, B bytes, rows from the top.
std::vector<uint8_t> BitmapRgbBytes(const cinema::BaseBitmap& bitmap);

// An array of exactly three numbers; anything else fails with "[r, g, b] expected, got <json>".
common_drave::Colour ColourFromJson(const nlohmann::json& value);
nlohmann::json ColourToJson(const common_drave::Colour& colour);

}  // namespace talvo
