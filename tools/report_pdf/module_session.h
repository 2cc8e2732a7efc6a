// The module started inside the host for a command-line tool, and scenes opened as the
// application opens them: inserted, made active and evaluated with the jobs they queue.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "cinema/document.h"
#include "cinema/entry.h"
#include "cinema/host_app.h"
#include "cinema/scene_file.h"
#include "core/plugin_folder.h"

namespace talvo {

// False (with a line on stderr naming the tool) when the module does not start.
inline bool StartModuleSession(const std::filesystem::path& plugins, const char* tool) {
  using namespace cinema;
  host::SetPluginFolder(Filename(std::filesystem::absolute(plugins)));
  if (c4d_main(kEntryInitSystem, reinterpret_cast<void*>(std::intptr_t(kHostVersion)), nullptr, nullptr) != kEntryOk ||
      c4d_main(kEntryStart, nullptr, nullptr, nullptr) != kEntryOk) {
    std::fprintf(stderr, "%s: the module did not start\n", tool);
    return false;
  }
  host::SendPluginMessage(c4d_main, kMessageInitResources);
  host::RunMainThreadJobs();
  return true;
}

inline void EndModuleSession() {
  using namespace cinema;
  host::RunMainThreadJobs();
  host::SendPluginMessage(c4d_main, kMessageEndActivity);
  host::RunMainThreadJobs();
  c4d_main(kEntryEnd, nullptr, nullptr, nullptr);
  host::Shutdown();
}

// The active document, evaluated; before its evaluation `prepare` may change it.
template <class Prepare>
void ActivateEvaluated(cinema::BaseDocument* doc, Prepare&& prepare) {
  cinema::InsertBaseDocument(doc);
  cinema::SetActiveDocument(doc);
  prepare(doc);
  doc->ExecutePasses(true, true, true);
  cinema::host::RunMainThreadJobs();
  doc->ExecutePasses(true, true, true);
}

}  // namespace talvo
