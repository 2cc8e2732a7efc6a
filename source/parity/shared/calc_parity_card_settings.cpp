/*
 * Writes a JSON object of card settings into a host parameter container and draws the synthetic
 * pictures that image slots point to. Each key is first looked up in the table of named
 * parameters, and a key not found there must be one of three list keys whose parameter ids are
 * computed here. A "picture" field in an image slot leads into MakeParityPicture, and the name of
 * the file it saves becomes the slot's parameter. Writes go straight into the container, so when a
 * key fails, the keys handled before it stay written.
 */
#include "parity/shared/calc_parity_card_settings.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "cinema/bitmap.h"
#include "networkconfig/private_files.h"
#include "parity/shared/calc_parity_image_report.h"
#include "parity/parity_json.h"
#include "shader/card_parameters.h"

namespace talvo {

using common_drave::Int32FromJson;
using common_drave::Int32Member;
using nlohmann::json;

namespace {

// The three circle colours take consecutive ids, 1116 to 1118, and not the slot stride.
constexpr int32_t kCircleColour0 = 1116;
constexpr int32_t kCustomTextSlot0 = 1200;
constexpr int32_t kImageSlot0 = 1250;
// Slot k starts at the list's first id plus 10 k, so the image slots start at 1250, 1260 and 1270.
// Slot fields use offsets 0 to 5 and must stay below the stride, or they would run into the next
// slot.
constexpr int32_t kSlotStride = 10;
constexpr int kListSlots = 3;

// Process-wide, main thread only: the number of the last synthetic picture.
int g_picture_counter = 0;

void SetColour(cinema::BaseContainer* bc, int32_t id, const json& value) {
  const common_drave::Colour c = ColourFromJson(value);
  bc->SetVector(id, cinema::Vector(c.r, c.g, c.b));
}

void WriteNamedSetting(cinema::BaseContainer* bc, const CardParameter& p, const json& value) {
  switch (p.type) {
    case CardParameterType::Integer: bc->SetInt32(p.id, Int32FromJson(value, p.key)); break;
    case CardParameterType::Number: bc->SetFloat(p.id, value.get<double>()); break;
    case CardParameterType::Boolean: bc->SetBool(p.id, value.get<bool>()); break;
    case CardParameterType::Colour: SetColour(bc, p.id, value); break;
    case CardParameterType::Text: bc->SetString(p.id, cinema::String(value.get<std::string>())); break;
    case CardParameterType::FileName: bc->SetFilename(p.id, cinema::Filename(cinema::String(value.get<std::string>()))); break;
  }
}

// Slot fields at their offset from the slot's first parameter; "picture" only in image slots.
void WriteSlot(cinema::BaseContainer* bc, const char* list, int32_t first, bool image, const json& slot) {
  // A null entry still takes up its index, so [null, {...}] leaves the first slot alone and writes
  // the second.
  if (slot.is_null()) return;
  for (const auto& [key, value] : slot.get_ref<const json::object_t&>()) {
    if (key == "show") {
      bc->SetBool(first, value.get<bool>());
    } else if (key == "text" && !image) {
      bc->SetString(first + 1, cinema::String(value.get<std::string>()));
    } else if (key == "picture" && image) {
      bc->SetFilename(first + 1, MakeParityPicture(value));
    } else if (key == "x" || key == "y" || key == "size" || key == "alpha") {
      // The y of the second custom text goes to 1200 + 10 + 3 = 1213.
      const int32_t offset = key == "x" ? 2 : key == "y" ? 3 : key == "size" ? 4 : 5;
      bc->SetFloat(first + offset, value.get<double>());
    } else {
      // A field of the other slot kind also ends here: "picture" in a text slot or "text" in an
      // image slot.
      throw std::runtime_error(std::string("unknown ") + list + " field " + key);
    }
  }
}

void WriteSlots(cinema::BaseContainer* bc, const char* list, int32_t first, bool image, const json& slots) {
  // Entries after the third are ignored without an error.
  for (size_t k = 0; k < slots.size() && k < kListSlots; ++k)
    WriteSlot(bc, list, first + kSlotStride * static_cast<int32_t>(k), image, slots.at(k));
}

int32_t PictureSide(const json& picture, const char* key) {
  const int32_t side = Int32Member(picture, key);
  if (side < 1 || side > kParityPictureMaxSide)
    throw std::runtime_error(std::string("\"") + key + "\" must be between 1 and 16384");
  return side;
}

}  // namespace

void ApplyCardSettingsJson(cinema::BaseContainer* bc, const json& settings) {
  if (settings.is_null()) return;
  const std::span<const CardParameter> table = CardParameters();
  for (const auto& [key, value] : settings.get_ref<const json::object_t&>()) {
    // Table rows with an empty key are passed over, so they cannot be reached from JSON.
    const auto row = std::find_if(table.begin(), table.end(),
                                  [&](const CardParameter& p) { return *p.key != '\0' && key == p.key; });
    if (row != table.end()) {
      WriteNamedSetting(bc, *row, value);
    } else if (key == "circle") {
      for (size_t i = 0; i < value.size() && i < kListSlots; ++i)
        SetColour(bc, kCircleColour0 + static_cast<int32_t>(i), value.at(i));
    } else if (key == "custom_texts") {
      WriteSlots(bc, "custom_texts", kCustomTextSlot0, false, value);
    } else if (key == "images") {
      WriteSlots(bc, "images", kImageSlot0, true, value);
    } else {
      throw std::runtime_error("unknown card setting " + key);
    }
  }
}

cinema::Filename MakeParityPicture(const json& picture) {
  const int32_t w = PictureSide(picture, "w");
  const int32_t h = PictureSide(picture, "h");
  // All of the JSON is read before the bitmap is allocated, so a malformed picture object throws
  // while there is nothing to free.
  const bool alpha = picture.contains("alpha") ? picture.at("alpha").get<bool>() : true;
  cinema::BaseBitmap* bmp = cinema::BaseBitmap::Alloc();
  if (!bmp || bmp->Init(w, h, 24) != cinema::kImageOk || (alpha && !bmp->AddAlphaChannel())) {
    cinema::BaseBitmap::Free(bmp);
    throw std::runtime_error("no picture bitmap");
  }
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      // The max() keeps a side of one pixel from dividing by zero. In a 9 x 7 picture, pixel (8,
      // 3) gets red 8 * 255 / 8 = 255, green 3 * 255 / 6 = 127 and blue (11 * 37) % 256 = 151.
      bmp->SetPixel(x, y, x * 255 / std::max(w - 1, 1), y * 255 / std::max(h - 1, 1), ((x ^ y) * 37) % 256);
      if (!alpha) continue;
      const double dy = (y + 0.5) / h - 0.5, dx = (x + 0.5) / w - 0.5;
      // Distances are taken from pixel centres as fractions of each side. Alpha is full up to
      // 0.375 from the middle, where (1 - 0.75) * 4 = 1, and falls to zero at 0.5, so the corners
      // are transparent.
      const double a = std::clamp((1 - 2 * std::sqrt(dy * dy + dx * dx)) * 4, 0.0, 1.0);
      bmp->SetAlphaPixel(x, y, static_cast<int32_t>(a * 255 + 0.5));
    }
  }
  // Inside the process's own 0700 folder: no other user can place a link under these names.
  const std::filesystem::path path =
      common_drave::PrivateTempFolder().value_or({}) / ("talvo_parity_l11_picture_" + std::to_string(++g_picture_counter) + ".png");
  const std::string utf8 = path.string();
  const cinema::Filename file{cinema::String(utf8)};
  // Without a private folder the path is a bare file name with no parent, and the save is skipped
  // rather than writing into the working directory.
  const bool saved = !path.parent_path().empty() && bmp->Save(file, cinema::kFilterPng, alpha) == cinema::kImageOk;
  cinema::BaseBitmap::Free(bmp);
  if (!saved) throw std::runtime_error("picture not saved: " + utf8);
  return file;
}

}  // namespace talvo
