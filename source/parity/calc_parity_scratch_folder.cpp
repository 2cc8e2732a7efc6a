#include "parity/calc_parity_scratch_folder.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>

namespace talvo {

namespace {

// Process-wide, main thread only.
std::filesystem::path g_folder;

}  // namespace

const std::filesystem::path& ParityScratchFolder() {
  if (!g_folder.empty()) return g_folder;
  const std::filesystem::path temp = std::filesystem::temp_directory_path();
  std::string pattern = (temp / "talvo_parity_XXXXXX").string();
  // mkdtemp makes the folder with mode 0700 and never reuses an existing name.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a private scratch folder in " + temp.string());
  g_folder = pattern;
  return g_folder;
}

}  // namespace talvo
