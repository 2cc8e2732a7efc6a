// The module started in the benchmark's process as headless-host starts it, and stopped after;
// scenes opened as headless-host opens them.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "cinema/document.h"
#include "cinema/entry.h"
#include "cinema/host_app.h"
#include "cinema/scene_file.h"
#include "cinema_testing.h"

namespace bench_module {

inline bool StartModule(benchmark::State& state) {
  cinema::testing::ResetHost();
  cinema::host::SetPluginFolder(cinema::Filename(TALVO_PLUGIN_DIR));
  if (!::PluginStart()) {
    state.SkipWithError("the module did not start");
    return false;
  }
  cinema::host::SendPluginMessage(::c4d_main, cinema::kMessageInitResources);  // its descriptions
  cinema::host::SendPluginMessage(::c4d_main, cinema::kMessageProgramStarted);
  cinema::host::RunMainThreadJobs();
  return true;
}

inline void StopModule() {
  ::c4d_main(cinema::kEntryEnd, nullptr, nullptr, nullptr);
  cinema::testing::ResetHost();
}

// As headless-host opens a scene: loaded, made the active document, evaluated, jobs run.
inline cinema::BaseDocument* LoadAndEvaluate(const std::string& text, std::string* error) {
  cinema::BaseDocument* doc = cinema::LoadDocumentFromText(text, error);
  if (!doc) return nullptr;
  cinema::InsertBaseDocument(doc);
  cinema::SetActiveDocument(doc);
  doc->ExecutePasses(true, true, true);
  cinema::host::RunMainThreadJobs();
  return doc;
}

}  // namespace bench_module
