// Fuzzes the PDF structure check on whole files: it never reads outside the bytes, keeps the
// message on success, and a file it accepts still begins with the header and holds "%%EOF".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "report/pages/report_pdf_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string message = "unset";
  if (talvo::CheckPdfStructure(bytes, message) &&
      (message != "unset" || !bytes.starts_with("%PDF-1.4") || bytes.find("%%EOF") == std::string_view::npos))
    std::abort();
  return 0;
}
