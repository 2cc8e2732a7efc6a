// The icons of the module's commands, objects, tools and shaders: PNG files of the plug-in's
// icon folder, else small icons drawn here for the most important ones; and the brand icon in a
// dark or light variant at the nearest of five sizes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "cinema/bitmap.h"

namespace talvo {

// Icon identifiers; the file of each is its name in the table of command_icons.cpp + ".png".
enum CommandIconId : int32_t {
  kIconCatalog = 0,
  kIconSearch = 1,
  kIconDatabaseUpdate = 2,
  kIconConfigure = 4,
  kIconManager = 5,
  kIconViewportSetup = 6,
  kIconReport = 7,
  kIconGenerator = 8,
  kIconStack = 9,
  kIconSonde = 10,
  kIconLuxMeter = 11,
  kIconTestPattern = 12,
  kIconDatabaseTexture = 13,
};

// Side of a drawn icon (pixels).
inline constexpr int32_t kDrawnIconSize = 32;

struct BitmapFree {
  void operator()(cinema::BaseBitmap* bmp) const { cinema::BaseBitmap::Free(bmp); }
};
// A bitmap its holder frees.
using IconBitmap = std::unique_ptr<cinema::BaseBitmap, BitmapFree>;

// The plug-in root joined with "res" and "icons" when that is an existing directory, else empty.
std::filesystem::path CommandIconFolder();
// The icon's file from the icon folder, loaded anew on each call; none for an identifier
// without a file, without an icon folder, or a file missing or not loadable.
IconBitmap LoadCommandIconFile(int32_t id);
// The drawn icon of 32 x 32 pixels with alpha; none for identifiers without one.
IconBitmap DrawFallbackIcon(int32_t id);
// The file's icon, else the drawn one, else none. The registration hands it to the host.
IconBitmap GetCommandIcon(int32_t id);

// The nearest of the sizes 16, 24, 32, 48 and 64 (a tie keeps the smaller).
int32_t NearestThemeIconSize(int32_t size);
// The brand icon ("talvo-icone-" + "sombre" or "clair" + "-" + size + ".png") at the nearest
// size, loaded once per process and variant-size slot; none when its file is missing. The
// cache owns it.
const cinema::BaseBitmap* GetThemeIcon(bool dark, int32_t size);
// Frees the cached theme icons; the next request tries its file again.
void ReleaseThemeIcons();

}  // namespace talvo
