#include "shader/card_cache.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <list>
#include <mutex>
#include <system_error>
#include <vector>

#include "cinema/console.h"
#include "cinema/files.h"
#include "mire/card_image.h"
#include "mire/card_picture.h"
#include "mire/text_raster.h"

namespace talvo {

using common_drave::mire::CardImage;
using common_drave::mire::CardLabel;
using common_drave::mire::CardPicture;
using common_drave::mire::CardSampler;
using common_drave::mire::CardSettings;

namespace {

// The cache keeps the kCachedCards most recent cards, and more while all it keeps takes at
// most kCachedBytes (cards with their finest levels dropped are small).
constexpr std::size_t kCachedCards = 4;
constexpr std::size_t kCachedBytes = std::size_t(64) << 20;

struct CachedCard {
  std::string key;
  std::shared_ptr<const CardSampler> card;
};

// Cards' layers (without their labels) kept to draw other cards of the same layers on: the
// kCachedLayers most recent, and more while all kept take at most kCachedLayerBytes (a show's
// models at the few sizes its pictures are made at).
constexpr std::size_t kCachedLayers = 2;
constexpr std::size_t kCachedLayerBytes = std::size_t(32) << 20;

struct CachedLayers {
  std::string key;
  std::shared_ptr<const CardPicture> layers;
};

struct CardCache {
  std::mutex mutex;
  std::list<CachedCard> cards;  // most recent first
  std::size_t bytes = 0;        // of the cards' levels
  std::list<CachedLayers> layers;  // most recent first
  std::size_t layer_bytes = 0;     // of the layers' pixels
  std::filesystem::path font_path;
  std::shared_ptr<const std::vector<uint8_t>> font = std::make_shared<const std::vector<uint8_t>>();
};

CardCache& Cache() {
  static CardCache cache;
  return cache;
}

// The file's bytes, at most max_bytes; false when it cannot be read or is larger.
bool ReadFileBytes(const std::filesystem::path& path, std::size_t max_bytes, std::vector<uint8_t>& out) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > max_bytes) return false;
  std::ifstream in(path, std::ios::binary);
  out.resize(std::size_t(size));
  return in && in.read(reinterpret_cast<char*>(out.data()), std::streamsize(size)) && in.gcount() == std::streamsize(size);
}

// What identifies a card: every setting, and the size and time of each image file.
std::string CardKey(const CardSettings& s) {
  std::string key;
  auto add = [&key](const auto& v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
  auto text = [&](const std::string& t) {
    add(t.size());
    key += t;
  };
  add(s.disp_w), add(s.disp_h), add(s.ratio_w), add(s.ratio_h), add(s.pixel_scale), add(s.line_width);
  add(s.grid_step), add(s.circle_skip), add(s.arrow_height), add(s.arrow_border);
  for (bool b : {s.show_frame, s.show_axes, s.show_axis_arrows, s.show_grid, s.show_grid_arrows, s.show_diagonals,
                 s.show_diag_arrows, s.show_circles, s.monochrome, s.invert, s.tint})
    add(b);
  for (const auto& c : {s.bg, s.frame, s.axes, s.grid, s.arrow_fill, s.arrow_border_color, s.grid_arrow_fill, s.diag,
                        s.circle[0], s.circle[1], s.circle[2], s.text_color, s.text_border_color})
    add(c);
  add(s.text_alpha), add(s.text_border), add(s.text_scale);
  for (const auto* l : {&s.name, &s.model, &s.lens, &s.res, &s.ratio, &s.custom_texts[0], &s.custom_texts[1],
                        &s.custom_texts[2]}) {
    add(l->show), add(l->x), add(l->y), add(l->size), add(l->alpha);
    text(l->text);
  }
  for (const auto& im : s.images) {
    add(im.show), add(im.x), add(im.y), add(im.size), add(im.alpha);
    text(im.file);
    std::error_code ec;
    if (!im.file.empty()) {
      add(std::filesystem::file_size(im.file, ec));
      add(std::filesystem::last_write_time(im.file, ec).time_since_epoch().count());
    }
  }
  return key;
}

// The plug-in's font, read once per plug-in folder; empty when it cannot be read. Under the
// cache's lock.
std::shared_ptr<const std::vector<uint8_t>> Font(CardCache& cache) {
  const std::filesystem::path path = cinema::GeGetPluginPath().GetPath() / "res" / "fonts" / "DejaVuSans.ttf";
  if (path != cache.font_path) {
    cache.font_path = path;
    auto font = std::make_shared<std::vector<uint8_t>>();
    if (!ReadFileBytes(path, common_drave::mire::kMaxFontBytes, *font)) font->clear();
    cache.font = std::move(font);
  }
  return cache.font;
}

CardImage LoadCardImage(const common_drave::mire::CardImageSlot& slot) {
  if (!slot.show || slot.file.empty()) return {};
  std::vector<uint8_t> bytes;
  CardImage image;
  if (ReadFileBytes(slot.file, common_drave::mire::kMaxCardImageBytes, bytes))
    image = common_drave::mire::DecodeCardImage(bytes);
  if (image.Empty()) cinema::ApplicationOutput("[Projector] cannot read card image @", slot.file);
  return image;
}

// The card's layers and image slots, drawn or shared with a card that differs only in its
// labels (the projectors of a show), as a copy to draw the labels on. Not under the lock.
CardPicture Layers(CardCache& cache, const CardSettings& settings, double scale) {
  CardSettings unlabelled = settings;
  for (CardLabel* l : {&unlabelled.name, &unlabelled.model, &unlabelled.lens, &unlabelled.res, &unlabelled.ratio,
                       &unlabelled.custom_texts[0], &unlabelled.custom_texts[1], &unlabelled.custom_texts[2]})
    *l = CardLabel{};
  std::string key = CardKey(unlabelled);
  key.append(reinterpret_cast<const char*>(&scale), sizeof scale);
  {
    std::lock_guard lock(cache.mutex);
    for (auto it = cache.layers.begin(); it != cache.layers.end(); ++it)
      if (it->key == key) {
        cache.layers.splice(cache.layers.begin(), cache.layers, it);
        return *it->layers;
      }
  }
  std::array<CardImage, common_drave::mire::kCardSlots> images;
  for (std::size_t k = 0; k < images.size(); ++k) images[k] = LoadCardImage(settings.images[k]);
  auto layers = std::make_shared<const CardPicture>(common_drave::mire::DrawCardLayers(settings, images, scale));
  std::lock_guard lock(cache.mutex);
  cache.layers.push_front({std::move(key), layers});
  cache.layer_bytes += layers->rgba.size();
  while (cache.layers.size() > kCachedLayers && cache.layer_bytes > kCachedLayerBytes) {
    cache.layer_bytes -= cache.layers.back().layers->rgba.size();
    cache.layers.pop_back();
  }
  return *layers;
}

// The labels this thread laid out for its last cards, with the font they were laid out in
// (held, so that no other font's bytes can come at its address).
common_drave::mire::LabelRasters& ThreadLabels(const std::shared_ptr<const std::vector<uint8_t>>& font) {
  struct Labels {
    std::shared_ptr<const std::vector<uint8_t>> font;
    common_drave::mire::LabelRasters rasters;
  };
  thread_local Labels labels;
  if (labels.font != font) {
    labels.rasters.Clear();
    labels.font = font;
  }
  return labels.rasters;
}

}  // namespace

std::shared_ptr<const CardSampler> PrepareCard(const CardSettings& settings, double scale, std::size_t first_level) {
  CardCache& cache = Cache();
  if (!(scale > 0 && scale < 1)) scale = 1.0;
  std::string key = CardKey(settings);
  key.append(reinterpret_cast<const char*>(&scale), sizeof scale);
  std::shared_ptr<const std::vector<uint8_t>> font;
  {
    std::lock_guard lock(cache.mutex);
    for (auto it = cache.cards.begin(); it != cache.cards.end(); ++it)
      if (it->key == key && it->card->FirstLevel() <= first_level) {
        cache.cards.splice(cache.cards.begin(), cache.cards, it);
        return it->card;
      }
    font = Font(cache);
  }
  auto card = std::make_shared<const CardSampler>(
      common_drave::mire::FinishCardPicture(Layers(cache, settings, scale), settings, *font, &ThreadLabels(font)),
      first_level);
  std::lock_guard lock(cache.mutex);
  // The new card serves every request the coarser ones of its settings served.
  cache.cards.remove_if([&](const CachedCard& c) {
    const bool superseded = c.key == key && c.card->FirstLevel() >= card->FirstLevel();
    if (superseded) cache.bytes -= c.card->Bytes();
    return superseded;
  });
  cache.cards.push_front({std::move(key), card});
  cache.bytes += card->Bytes();
  while (cache.cards.size() > kCachedCards && cache.bytes > kCachedBytes) {
    cache.bytes -= cache.cards.back().card->Bytes();
    cache.cards.pop_back();
  }
  return card;
}

void ClearCardCache() {
  CardCache& cache = Cache();
  std::lock_guard lock(cache.mutex);
  cache.cards.clear();
  cache.bytes = 0;
  cache.layers.clear();
  cache.layer_bytes = 0;
  cache.font_path.clear();
  cache.font = std::make_shared<const std::vector<uint8_t>>();
}

}  // namespace talvo
