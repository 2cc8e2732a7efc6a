// The module started once inside the host for a fuzz target, on a private copy of the plug-in
// folder (resources and sample database) that no input can change for the next process; the
// update server is a closed loopback port, so nothing reaches a network. The working folder
// stays as it is (libFuzzer's corpus and artifact paths are relative to it).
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
  if (!StartModuleSession(root / "plugin", "fuzz")) std::abort();
}

}  // namespace talvo::fuzzing

// What the libraries keep until the process ends, as tests/lsan.supp names it: fontconfig's
// patterns that cairo's fonts hold (their stacks end in fontconfig, which has no frame
// pointers), and Mesa's framebuffer of a drawing's pixels.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libOSMesa.so\n"; }
