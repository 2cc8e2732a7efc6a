// libFuzzer target: loading any file as a bitmap (as the icon and texture readers do) either
// fails with a result code or gives a bitmap whose size fits the loader's limits.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cinema/bitmap.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(InputPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  cinema::BaseBitmap* bmp = cinema::BaseBitmap::Alloc();
  if (!bmp) return 0;
  if (bmp->Init(cinema::Filename(InputPath()), -1) == cinema::kImageOk) {
    if (bmp->GetBw() < 1 || bmp->GetBh() < 1 || bmp->GetBw() > 16384 || bmp->GetBh() > 16384) std::abort();
    int r, g, b;
    bmp->GetPixel(bmp->GetBw() - 1, bmp->GetBh() - 1, &r, &g, &b);
    if (r < 0 || r > 255 || bmp->GetAlphaPixel(0, 0) < 0) std::abort();
  }
  cinema::BaseBitmap::Free(bmp);
  return 0;
}
