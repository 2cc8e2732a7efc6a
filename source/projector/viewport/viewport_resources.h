// Files the projector's viewport drawing reads: the five head-up display icons and the
// viewport font, loaded once from the plug-in folder and then answered from memory. Drawing
// threads share them; nothing here throws.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "cinema/bitmap.h"

namespace talvo {

struct FreeBitmap {
  void operator()(cinema::BaseBitmap* bitmap) const { cinema::BaseBitmap::Free(bitmap); }
};
using BitmapPtr = std::unique_ptr<cinema::BaseBitmap, FreeBitmap>;

// Head-up display icons by index.
enum : int32_t {
  kHudIconScreenWidth = 0,
  kHudIconLensShift = 1,
  kHudIconBanking = 2,
  kHudIconProjector = 3,
  kHudIconAxisCentre = 4,
  kHudIconCount = 5,
};
// "screen-width.png", ...; null outside 0..4.
const char* HudIconFileName(int32_t index);

inline constexpr const char* kViewportFontFile = "DejaVuSans.ttf";

// root/"res" when the plug-in root is set and that folder exists; empty otherwise.
std::filesystem::path ResourceFolder();
// root/"modules/icons" when the root is set and that entry exists; empty otherwise (a
// file-system error counts as missing).
std::filesystem::path ModulesIconsFolder();

// A bitmap loaded from a PNG file; none for an empty path, a missing file or a file that does
// not load.
BitmapPtr LoadBitmapFile(const std::filesystem::path& path);
// ResourceFolder/"icons"/name, else ModulesIconsFolder/name; the first that loads.
BitmapPtr LoadHudIconBitmap(const char* name);
// The font file's bytes from ResourceFolder/"fonts"; empty when missing, unreadable, larger
// than the text rasteriser takes, or not a font whose tables can be read.
std::vector<uint8_t> LoadViewportFontBytes();

// The icons and the font of one plug-in folder, each loaded on first use (once, whatever the
// number of threads asking) and kept for the process. A file that is missing or damaged is
// reported once on the console and left out.
class ViewportResources {
 public:
  explicit ViewportResources(std::filesystem::path root);
  ViewportResources(const ViewportResources&) = delete;
  ViewportResources& operator=(const ViewportResources&) = delete;

  // The icon, or null when it did not load or the index is outside 0..4.
  const cinema::BaseBitmap* Icon(int32_t index);
  // The font bytes; empty when the font did not load.
  std::span<const uint8_t> Font();
  // File-system calls made so far (existence tests, opens, reads).
  int64_t FileSystemCalls() const { return file_system_calls_.load(); }

  const std::filesystem::path& Root() const { return root_; }

  // Folder lookups and loads of this root (the free functions above use the process's).
  std::filesystem::path ResourceFolder();
  std::filesystem::path ModulesIconsFolder();
  BitmapPtr LoadBitmapFile(const std::filesystem::path& path);
  BitmapPtr LoadHudIconBitmap(const char* name);
  std::vector<uint8_t> LoadViewportFontBytes();

 private:
  bool Exists(const std::filesystem::path& path, bool directory);
  void LoadIcons();
  void LoadFont();

  const std::filesystem::path root_;
  std::atomic<int64_t> file_system_calls_{0};
  std::once_flag icons_once_, font_once_;
  BitmapPtr icons_[kHudIconCount];
  std::vector<uint8_t> font_;
};

// The resources of the current plug-in folder. A new folder (a new start of the module) gets
// its own set; earlier sets stay alive, since drawings may still show their bitmaps.
ViewportResources& ProcessViewportResources();

// ProcessViewportResources().Icon(index).
const cinema::BaseBitmap* GetProjectorHudIcon(int32_t index);
// ProcessViewportResources().Font().
std::span<const uint8_t> ViewportFontBytes();

}  // namespace talvo
