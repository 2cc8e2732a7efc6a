// qpdf's own check of a PDF file, for the tests of the files the report writes.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace talvo {

inline bool HaveQpdf() {
  const int status = std::system("qpdf --version >/dev/null 2>&1");
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// True when qpdf checks the file without errors or warnings (it exits 2 on errors, 3 on
// warnings).
inline bool QpdfAccepts(const std::filesystem::path& path) {
  const int status = std::system(("qpdf --check '" + path.string() + "' >/dev/null 2>&1").c_str());
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace talvo
