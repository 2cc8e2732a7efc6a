// The text format of description resources (res/README.md describes it): one entry a line,
// groups and cycle lists in braces, "#" comments. The reader reports every error with its
// file and line and never trusts its input: the file size and the nesting depth are bounded.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cinema/description.h"

namespace cinema {

inline constexpr std::size_t kMaxDescriptionResourceBytes = std::size_t(1) << 20;
inline constexpr Int32 kMaxDescriptionDepth = 16;
inline constexpr std::size_t kMaxDescriptionErrors = 50;

struct ResourceError {
  std::string file;
  Int32 line = 0;  // 0: the whole file
  std::string reason;
};

// A resource name: 1 to 64 letters, digits and underscores (so it cannot leave its folder).
CINEMA_API bool IsDescriptionResourceName(std::string_view name);

// "file:line: reason" (no line for errors of the whole file).
CINEMA_API std::string FormatResourceError(const ResourceError& error);

// An "include" line: the entries of another resource, their identifiers shifted by offset,
// placed in the group that holds the line, before entries[position].
struct ResourceInclude {
  std::string name;
  Int32 offset = 0;
  Int32 group = 0;
  std::size_t position = 0;
  Int32 line = 0;
};

struct DescriptionResource {
  std::vector<DescEntry> entries;  // in layout order, settings as written (kDescParentGroup set)
  std::vector<ResourceInclude> includes;
};

// Reads a resource text. True when it has no error; otherwise every error found (up to
// kMaxDescriptionErrors) is appended to errors and out holds what could be read.
CINEMA_API bool ParseDescriptionResource(std::string_view text, std::string_view file, DescriptionResource* out,
                                         std::vector<ResourceError>* errors);

}  // namespace cinema
