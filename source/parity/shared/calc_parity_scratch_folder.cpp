#include "parity/shared/calc_parity_scratch_folder.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace talvo {

namespace {

// Process-wide, main thread only; removed with everything in it when the process ends.
struct ScratchFolder {
  std::filesystem::path path;
  ~ScratchFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};
ScratchFolder g_folder;

}  // namespace

const std::filesystem::path& ParityScratchFolder() {
  if (!g_folder.path.empty()) return g_folder.path;
  const std::filesystem::path temp = std::filesystem::temp_directory_path();
  std::string pattern = (temp / "talvo_parity_XXXXXX").string();
  // mkdtemp makes the folder with mode 0700 and never reuses an existing name.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a private scratch folder in " + temp.string());
  g_folder.path = pattern;
  return g_folder.path;
}

}  // namespace talvo
