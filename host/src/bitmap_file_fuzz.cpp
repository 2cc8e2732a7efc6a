// libFuzzer target: loading any file as a bitmap (as the icon and texture readers do) either
// fails with a result code and leaves no picture, or gives a bitmap within the loader's size
// limits whose every pixel can be read; read at most 16 a side (as textures are read at most
// their side), within 16 a side.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cinema/bitmap.h"
#include "picture_read.h"

namespace {

// One private file per process, rewritten for each input.
const std::filesystem::path& InputPath() {
  static const std::filesystem::path path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "bitmap_fuzz_XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return std::filesystem::path(pattern) / "input.png";
  }();
  return path;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cinema;
  {
    std::ofstream out(InputPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    Check(bool(out.flush()));
  }
  BaseBitmap* bmp = BaseBitmap::Alloc();
  if (!bmp) return 0;
  if (bmp->Init(Filename(InputPath()), -1) == kImageOk) {
    const Int32 w = bmp->GetBw(), h = bmp->GetBh();
    Check(w >= 1 && h >= 1 && w <= 16384 && h <= 16384);
    // Every seventh pixel in both directions, and the last one.
    Int32 r = 0, g = 0, b = 0;
    for (Int32 y = 0; y < h; y += 7)
      for (Int32 x = 0; x < w; x += 7) {
        bmp->GetPixel(x, y, &r, &g, &b);
        Check(r >= 0 && r <= 255 && g >= 0 && g <= 255 && b >= 0 && b <= 255);
        const Int32 a = bmp->GetAlphaPixel(x, y);
        Check(a >= 0 && a <= 255);
      }
    bmp->GetPixel(w - 1, h - 1, &r, &g, &b);
    Check(r >= 0 && r <= 255 && g >= 0 && g <= 255 && b >= 0 && b <= 255);
  } else {
    Check(bmp->GetBw() == 0 && bmp->GetBh() == 0);
  }
  BaseBitmap::Free(bmp);
  BaseBitmap* small = BaseBitmap::Alloc();
  if (!small) return 0;
  if (internal::LoadPictureAtMost(InputPath(), 16, small, nullptr) == kImageOk) {
    const Int32 w = small->GetBw(), h = small->GetBh();
    Check(w >= 1 && h >= 1 && w <= 16 && h <= 16);
    for (Int32 y = 0; y < h; ++y)
      for (Int32 x = 0; x < w; ++x) {
        Int32 r = 0, g = 0, b = 0;
        small->GetPixel(x, y, &r, &g, &b);
        Check(r >= 0 && r <= 255 && g >= 0 && g <= 255 && b >= 0 && b <= 255);
      }
  } else {
    Check(small->GetBw() == 0 && small->GetBh() == 0);
  }
  BaseBitmap::Free(small);
  return 0;
}
