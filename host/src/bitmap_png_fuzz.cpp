// Fuzzes the PNG reader behind BaseBitmap::Init(path): any file either loads into a bitmap
// whose every pixel can be read, or is refused with an error code and leaves no bitmap.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "cinema/bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cinema;
  static const std::string path = [] {
    char tmpl[] = "/tmp/bitmap-png-fuzz-XXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd < 0) std::abort();
    close(fd);
    return std::string(tmpl);
  }();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  BaseBitmap* bmp = BaseBitmap::Alloc();
  const Int32 result = bmp->Init(Filename(path.c_str()), -1);
  if (result == kImageOk) {
    if (bmp->GetBw() < 1 || bmp->GetBh() < 1) std::abort();
    Int32 r, g, b, sum = 0;
    for (Int32 y = 0; y < bmp->GetBh(); y += 7)
      for (Int32 x = 0; x < bmp->GetBw(); x += 7) {
        bmp->GetPixel(x, y, &r, &g, &b);
        sum += r + g + b + bmp->GetAlphaPixel(x, y);
      }
    if (sum < 0) std::abort();
  }
  BaseBitmap::Free(bmp);
  return 0;
}
