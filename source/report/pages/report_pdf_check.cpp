#include "report/pages/report_pdf_check.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>

#include "cinema/files.h"

namespace talvo {
namespace {

constexpr size_t kEntrySize = 20;
constexpr size_t kBeyond = std::numeric_limits<size_t>::max();

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool HasAt(std::string_view bytes, size_t at, std::string_view text) {
  return at <= bytes.size() && bytes.size() - at >= text.size() && bytes.substr(at, text.size()) == text;
}

// The decimal number of the digits from `at`, ending at the first non-digit or at `end`, which
// `stop` receives; none when there is no digit. A value larger than the file reads as kBeyond,
// so it can never land on anything.
std::optional<size_t> ReadDecimal(std::string_view bytes, size_t at, size_t end = std::string_view::npos,
                                  size_t* stop = nullptr) {
  end = std::min(end, bytes.size());
  size_t value = 0, i = at;
  for (; i < end && IsDigit(bytes[i]); ++i) {
    if (value != kBeyond) value = value * 10 + size_t(bytes[i] - '0');
    if (value > bytes.size()) value = kBeyond;
  }
  if (stop != nullptr) *stop = i;
  if (i == at) return std::nullopt;
  return value;
}

bool Fail(std::string& message, std::string text) {
  message = std::move(text);
  return false;
}

}  // namespace

std::string ReadWholeFile(const cinema::Filename& path) {
  cinema::InputFile file;
  if (!file.Open(path)) return {};
  return file.ReadAll();
}

bool CheckPdfStructure(std::string_view bytes, std::string& message) {
  if (bytes.size() < 8 || !bytes.starts_with("%PDF-1.4")) return Fail(message, "no header");

  const size_t pointer = bytes.size() > 9 ? bytes.find("startxref\n") : std::string_view::npos;
  if (pointer == std::string_view::npos) return Fail(message, "no startxref");
  size_t at = pointer + 10;
  while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\t')) ++at;
  const std::optional<size_t> xref = ReadDecimal(bytes, at);
  if (!xref || !HasAt(bytes, *xref, "xref\n")) return Fail(message, "startxref does not point at xref");
  const size_t x = *xref;

  // The one subsection "0 <count>" and its count entries of 20 bytes must lie inside the file.
  const size_t line_end = bytes.find('\n', x + 5);
  std::optional<size_t> count;
  if (line_end != std::string_view::npos && HasAt(bytes, x + 5, "0 ")) {
    size_t stop = 0;
    count = ReadDecimal(bytes, x + 7, line_end, &stop);
    if (stop != line_end) count.reset();
  }
  if (!count || *count == kBeyond || *count > (bytes.size() - line_end - 1) / kEntrySize)
    return Fail(message, "xref subsection is malformed");

  for (size_t i = 1; i < *count; ++i) {
    const size_t entry = line_end + 1 + kEntrySize * i;
    size_t stop = 0;
    const std::optional<size_t> offset = ReadDecimal(bytes, entry, entry + 10, &stop);
    const std::string head = std::to_string(i) + " 0 obj";
    if (!offset || stop != entry + 10 || !HasAt(bytes, *offset, head))
      return Fail(message, "xref entry " + std::to_string(i) + " is off");
  }
  if (!HasAt(bytes, line_end + 1 + kEntrySize * *count, "trailer")) return Fail(message, "no trailer");

  if (bytes.size() <= 4 || bytes.find("%%EOF") == std::string_view::npos) return false;
  return true;
}

}  // namespace talvo
