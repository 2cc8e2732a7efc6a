// Scene files: the host's JSON format for documents.
#pragma once

#include <cstddef>
#include <string>

#include "cinema/document.h"

namespace cinema {

// The largest scene file that is read.
inline constexpr std::size_t kMaxSceneFileBytes = std::size_t(256) << 20;

// Null when the file cannot be read (it is no regular file, or larger than
// kMaxSceneFileBytes) or holds no valid scene; error gets the reason.
CINEMA_API BaseDocument* LoadDocument(const Filename& path, std::string* error);
// False when the document cannot be written; error gets the reason.
CINEMA_API bool SaveDocument(const BaseDocument* doc, const Filename& path, std::string* error);

// The same, from and to text.
CINEMA_API BaseDocument* LoadDocumentFromText(std::string_view json, std::string* error);
CINEMA_API bool SaveDocumentToText(const BaseDocument* doc, std::string* json, std::string* error);

}  // namespace cinema
