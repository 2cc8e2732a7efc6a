// Parses arbitrary text as a manifest, and looks up a key taken from the
// input's first line in the rest of it.
#include <algorithm>
#include <cstdlib>

#include "projectordatabase/database_manifest.h"

namespace {

// Stops the run on a broken rule, whatever the build type.
void Check(bool condition) {
  if (!condition) std::abort();
}

// Space and the range from tab to carriage return, the blanks of the C locale.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool HasNoUpperCase(const std::string& text) {
  for (const char c : text) {
    if (c >= 'A' && c <= 'Z') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace common_drave;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  DatabaseManifest manifest;
  // A lower-case marker: it passes the upper-case check when the key is absent and shows on
  // failure that the record was left alone.
  manifest.payload_hash = "kept";
  const Status parsed = ParseDatabaseManifest(text, manifest);
  const std::string& error = parsed.message();
  if (parsed) {
    Check(error.empty() && HasNoUpperCase(manifest.sha256) && HasNoUpperCase(manifest.payload_hash));
    Check(manifest.version == FindManifestValue(text, "version"));
    // Holds for absent or malformed schema text as well, since the parser must then supply a
    // usable version.
    Check(manifest.schema.major >= 1 && manifest.schema.minor >= 0);
  } else {
    // The record started with an empty version, so a filled one would reveal a partial write.
    Check(!error.empty() && manifest.payload_hash == "kept" && manifest.version.empty());
  }

  // Without a line feed the whole input is the key, and the rest is empty.
  const std::size_t split = std::min(text.find('\n'), text.size());
  const std::string_view key = text.substr(0, split);
  // The min keeps substr from throwing when the split is at the end of the text.
  const std::string_view rest = text.substr(std::min(split + 1, text.size()));
  if (const std::optional<std::string> value = FindManifestValue(rest, key)) {
    Check(value->find('\n') == std::string::npos);
    Check(value->empty() || (!IsBlank(value->front()) && !IsBlank(value->back())));
    Check(rest.find(std::string(key) + "=") != std::string_view::npos);
  } else {
    // A missing value must mean that the key with its equals sign occurs nowhere.
    Check(rest.find(std::string(key) + "=") == std::string_view::npos);
  }
  return 0;
}
