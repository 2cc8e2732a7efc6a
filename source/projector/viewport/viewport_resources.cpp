/*
 * Finds the viewport's icon and font files under a plug-in root and keeps what it loaded in
 * memory. Icon() and Font() each go through their own once flag: the first caller does the disk
 * work, callers arriving meanwhile wait, and later ones read members that no longer change.
 * Failures travel as an empty path, a null bitmap or an empty vector, and end as one console line
 * per file. The free functions at the end forward to the set that belongs to the current plug-in
 * folder.
 */
#include "projector/viewport/viewport_resources.h"

#include <fstream>
#include <list>
#include <system_error>

#include "cinema/console.h"
#include "core/plugin_folder.h"
#include "mire/font_tables.h"
#include "mire/text_raster.h"

namespace talvo {

using namespace cinema;

namespace {

// The order must match the kHudIcon values, since one index picks both the file name and the slot
// in icons_.
constexpr const char* kIconFiles[kHudIconCount] = {"screen-width.png", "lens-shift.png", "banking.png",
                                                   "projector.png", "axis-centre.png"};

}  // namespace

const char* HudIconFileName(int32_t index) {
  return index >= 0 && index < kHudIconCount ? kIconFiles[index] : nullptr;
}

ViewportResources::ViewportResources(std::filesystem::path root) : root_(std::move(root)) {}

bool ViewportResources::Exists(const std::filesystem::path& path, bool directory) {
  // Counted atomically, because the icons and the font have separate once flags and may load on
  // two threads at the same time.
  ++file_system_calls_;
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec) return false;  // not found, or a status error: missing either way
  return directory ? std::filesystem::is_directory(status) : std::filesystem::exists(status);
}

std::filesystem::path ViewportResources::ResourceFolder() {
  if (root_.empty()) return {};
  std::filesystem::path res = root_ / "res";
  return Exists(res, true) ? res : std::filesystem::path();
}

std::filesystem::path ViewportResources::ModulesIconsFolder() {
  if (root_.empty()) return {};
  std::filesystem::path icons = root_ / "modules/icons";
  return Exists(icons, false) ? icons : std::filesystem::path();
}

BitmapPtr ViewportResources::LoadBitmapFile(const std::filesystem::path& path) {
  if (path.empty() || !Exists(path, false)) return nullptr;
  BitmapPtr bitmap(BaseBitmap::Alloc());
  if (!bitmap) return nullptr;
  ++file_system_calls_;
  if (bitmap->Init(Filename(path), -1) != kImageOk) return nullptr;
  return bitmap;
}

BitmapPtr ViewportResources::LoadHudIconBitmap(const char* name) {
  // An empty name would give the path of the icons folder itself, which passes the existence test.
  if (!name || !*name) return nullptr;
  const std::filesystem::path res = ResourceFolder();
  if (!res.empty())
    if (BitmapPtr bitmap = LoadBitmapFile(res / "icons" / name)) return bitmap;
  // Also reached when the file under res/icons exists but does not load, so a damaged icon can
  // still be replaced by the modules' one.
  const std::filesystem::path modules = ModulesIconsFolder();
  if (!modules.empty()) return LoadBitmapFile(modules / name);
  return nullptr;
}

std::vector<uint8_t> ViewportResources::LoadViewportFontBytes() {
  const std::filesystem::path res = ResourceFolder();
  if (res.empty()) return {};
  const std::filesystem::path fonts = res / "fonts";
  if (!Exists(fonts, true)) return {};
  ++file_system_calls_;
  // Opened at the end so that tellg() gives the file size.
  std::ifstream in(fonts / kViewportFontFile, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff size = in.tellg();
  // tellg() gives -1 on failure, so the sign is tested before the cast to unsigned, where -1 would
  // become huge.
  if (size <= 0 || std::uintmax_t(size) > common_drave::mire::kMaxFontBytes) return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return {};
  if (!common_drave::mire::FontTables::Read(bytes, 0)) return {};
  return bytes;
}

void ViewportResources::LoadIcons() {
  for (int32_t i = 0; i < kHudIconCount; ++i) {
    // An exception leaving call_once would leave the flag unset and reach the drawing code.
    // Catching per icon also lets the remaining icons load.
    try {
      icons_[i] = LoadHudIconBitmap(kIconFiles[i]);
    } catch (...) {
      icons_[i] = nullptr;
    }
    if (!icons_[i]) ApplicationOutput("[Projector] viewport icon missing or unreadable: @", kIconFiles[i]);
  }
}

void ViewportResources::LoadFont() {
  try {
    font_ = LoadViewportFontBytes();
  } catch (...) {
    font_.clear();
  }
  if (font_.empty()) ApplicationOutput("[Projector] viewport font missing or damaged: @", kViewportFontFile);
}

const BaseBitmap* ViewportResources::Icon(int32_t index) {
  // The load comes before the range test, so even an index of -1 triggers it on the first call.
  std::call_once(icons_once_, [this] { LoadIcons(); });
  return index >= 0 && index < kHudIconCount ? icons_[index].get() : nullptr;
}

std::span<const uint8_t> ViewportResources::Font() {
  std::call_once(font_once_, [this] { LoadFont(); });
  return font_;
}

ViewportResources& ProcessViewportResources() {
  static std::mutex mutex;
  static std::list<ViewportResources> sets;  // stable addresses, never released
  const std::filesystem::path& root = GetPluginPathString();
  std::lock_guard<std::mutex> lock(mutex);
  // Only the newest set is compared: folders A, B, then A again give three sets.
  if (sets.empty() || sets.back().Root() != root) sets.emplace_back(root);
  return sets.back();
}

// These lookups and loads go to the disk on each call; only Icon() and Font() answer from memory.
std::filesystem::path ResourceFolder() { return ProcessViewportResources().ResourceFolder(); }
std::filesystem::path ModulesIconsFolder() { return ProcessViewportResources().ModulesIconsFolder(); }
BitmapPtr LoadBitmapFile(const std::filesystem::path& path) { return ProcessViewportResources().LoadBitmapFile(path); }
BitmapPtr LoadHudIconBitmap(const char* name) { return ProcessViewportResources().LoadHudIconBitmap(name); }
std::vector<uint8_t> LoadViewportFontBytes() { return ProcessViewportResources().LoadViewportFontBytes(); }

const BaseBitmap* GetProjectorHudIcon(int32_t index) { return ProcessViewportResources().Icon(index); }
std::span<const uint8_t> ViewportFontBytes() { return ProcessViewportResources().Font(); }

}  // namespace talvo
