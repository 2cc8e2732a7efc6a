// Fuzzes the stored report's reader on whole scene texts: a report that loads has unique
// identifiers above 0, a next identifier above all of them, and saves and loads back equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <unordered_set>

#include "cinema/document.h"
#include "cinema/scene_file.h"
#include "report/document/report_storage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cinema;
  std::string error;
  BaseDocument* doc = LoadDocumentFromText(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (!doc) return 0;
  talvo::RbReport report = talvo::NewReport();
  if (talvo::LoadReportFromDocument(doc, &report)) {
    std::unordered_set<int32_t> ids;
    auto check = [&](int32_t id) {
      if (id <= 0 || id >= report.nextId || !ids.insert(id).second) std::abort();
    };
    for (const talvo::RbSection& s : report.sections) {
      check(s.id);
      for (const talvo::RbBlock& b : s.blocks) check(b.id);
    }
    talvo::SaveReportToDocument(doc, report);
    talvo::RbReport again;
    if (!talvo::LoadReportFromDocument(doc, &again) || !(again == report)) std::abort();
  }
  BaseDocument::Free(doc);
  return 0;
}
