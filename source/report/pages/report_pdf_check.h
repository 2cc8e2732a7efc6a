// A check of the layout that the report's PDF writer produces: the header, the startxref
// pointer, the cross-reference entries, the trailer and the end marker. It is not a PDF
// parser; it reads files that the writer has just written.
#pragma once
#include <string>
#include <string_view>

#include "cinema/types.h"

namespace talvo {

// The whole file, read in binary mode; empty when it cannot be opened or is empty.
std::string ReadWholeFile(const cinema::Filename& path);

// True when the bytes have the writer's structure. On the first rule that fails it returns
// false and sets the message ("no header", "no startxref", "startxref does not point at xref",
// "xref subsection is malformed", "xref entry <i> is off", "no trailer"); a missing "%%EOF" fails
// without touching the message. On success the message is not touched.
bool CheckPdfStructure(std::string_view bytes, std::string& message);

}  // namespace talvo
