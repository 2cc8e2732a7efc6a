// The module started once inside the host for a fuzz target, on a private copy of the plug-in
// folder (resources and sample database) that no input can change for the next process; the
// update server is a closed loopback port, so nothing reaches a network.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "module_session.h"

namespace talvo::fuzzing {

inline void StartModuleOrAbort() {
  namespace fs = std::filesystem;
  ::setenv("TALVO_SERVER", "https://127.0.0.1:9", 1);
  ::setenv("TALVO_CONFIG", "/nonexistent/talvo.json", 1);
  std::string pattern = (fs::temp_directory_path() / "talvo_module_fuzz.XXXXXX").string();
  if (!::mkdtemp(pattern.data())) std::abort();
  const fs::path root = pattern;
  static const fs::path kept = root;  // removed at exit
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(kept, ec);
  });
  fs::copy(TALVO_PLUGIN_DIR, root / "plugin", fs::copy_options::recursive);
  // Files that a case names by a relative path are looked for here, never in the source tree:
  // the scene files of the parity lots.
  fs::create_directories(root / "work");
  fs::copy(TALVO_PARITY_SCENES_DIR, root / "work" / "scenes", fs::copy_options::recursive);
  fs::current_path(root / "work");
  if (!StartModuleSession(root / "plugin", "fuzz")) std::abort();
}

}  // namespace talvo::fuzzing
