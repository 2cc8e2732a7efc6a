// Fuzzes the scene file reader: any input loads or is refused with a reason; a scene that
// loads saves, and what it saves loads again to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cinema/document.h"
#include "cinema/scene_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cinema;
  std::string error;
  BaseDocument* doc = LoadDocumentFromText(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (!doc) {
    if (error.empty()) std::abort();
    return 0;
  }
  std::string text, again;
  if (!SaveDocumentToText(doc, &text, &error)) std::abort();
  BaseDocument* back = LoadDocumentFromText(text, &error);
  if (!back || !SaveDocumentToText(back, &again, &error) || again != text) std::abort();
  BaseDocument::Free(back);
  BaseDocument::Free(doc);
  return 0;
}
