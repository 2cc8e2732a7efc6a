// Fuzzes rendering of scene files: any scene that loads renders a small picture through its
// first camera without failing, and the fragments it keeps lie on the picture.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cinema/bitmap.h"
#include "cinema/document.h"
#include "cinema/render.h"
#include "cinema/scene_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cinema;
  std::string error;
  BaseDocument* doc = LoadDocumentFromText(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (!doc) return 0;
  BaseContainer settings;
  settings.SetInt32(kRenderSettingsXResolution, 16);
  settings.SetInt32(kRenderSettingsYResolution, 9);
  BaseBitmap* bmp = BaseBitmap::Alloc();
  VolumeData volume;
  if (RenderDocument(doc, settings, nullptr, nullptr, bmp, 3, nullptr, &volume) != kRenderResultOk) std::abort();
  if (bmp->GetBw() != 16 || bmp->GetBh() != 9 || volume.x2 != 15 || volume.y2 != 8) std::abort();
  BaseBitmap::Free(bmp);
  BaseDocument::Free(doc);
  return 0;
}
