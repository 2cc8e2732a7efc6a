// Resolving the state of 100 database projectors that did not change, the database file's
// check included, against the 100 file-time reads alone, both measured in each iteration.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <system_error>
#include <vector>

#include "cinema/document.h"
#include "cinema_testing.h"
#include "config/projector_config_dialog_command.h"
#include "core/background_threads.h"
#include "core/plugin_ids.h"
#include "projector/projector_generator.h"
#include "projector/projector_state.h"
#include "projectordatabase/database_registry.h"

namespace {

using namespace cinema;
using namespace talvo;

constexpr int kProjectors = 100;

// Both halves are timed by hand inside each iteration, so the ratio compares work done under the
// same conditions; the benchmark's own time covers the two together.
void BM_ResolveUnchangedStatesOverFileTimeReads(benchmark::State& state) {
  cinema::testing::ResetHost();
  common_drave::GetProjectorDatabaseRegistry().SetLocations({TALVO_SAMPLE_DATABASE});
  if (!RegisterAmGadgets() || !RegisterProjectorGenerator()) {
    state.SkipWithError("cannot register the projector");
    return;
  }
  BaseDocument* doc = BaseDocument::Alloc();
  std::vector<BaseObject*> projectors;
  for (int i = 0; i < kProjectors; ++i) {
    BaseObject* op = BaseObject::Alloc(kProjectorGeneratorId);
    BaseContainer* bc = op->GetDataInstance();
    bc->SetInt32(kProjSource, 0);
    // Models run 1 to 4 and lenses 1 to 3, so the 100 projectors cycle through 12 pairs: i = 5
    // gets model 2 with lens 3, and i = 12 is back at model 1 with lens 1.
    bc->SetInt32(kProjModel, 1 + i % 4);
    bc->SetInt32(kProjLens, 1 + i % 3);
    doc->InsertObject(op, nullptr, nullptr);
    // This first resolve happens before the timed loop, which then asks again with the parameters
    // untouched.
    if (!op->GetNodeData<ProjectorGenerator>()->ResolveState(bc)) {
      state.SkipWithError("no database state");
      return;
    }
    projectors.push_back(op);
  }
  const std::filesystem::path path = common_drave::GetProjectorDatabaseRegistry().Path();

  using Clock = std::chrono::steady_clock;
  Clock::duration resolve{0}, file_times{0};
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < kProjectors; ++i) {
      // With an error code passed in, a failed read is reported through it and does not throw.
      std::error_code ec;
      benchmark::DoNotOptimize(std::filesystem::last_write_time(path, ec));
    }
    // One reading closes the first half and opens the second, so no time is lost between them.
    const Clock::time_point t1 = Clock::now();
    for (BaseObject* op : projectors)
      benchmark::DoNotOptimize(op->GetNodeData<ProjectorGenerator>()->ResolveState(op->GetDataInstance()));
    const Clock::time_point t2 = Clock::now();
    file_times += t1 - t0;
    resolve += t2 - t1;
  }
  // The two times are averages per iteration, each for all 100 projectors. The ratio needs no
  // division by n, as both sums cover the same iterations.
  const double n = static_cast<double>(state.iterations());
  state.counters["resolve_100_us"] = std::chrono::duration<double, std::micro>(resolve).count() / n;
  state.counters["file_times_100_us"] = std::chrono::duration<double, std::micro>(file_times).count() / n;
  state.counters["resolve_over_file_times"] =
      std::chrono::duration<double>(resolve).count() / std::chrono::duration<double>(file_times).count();
  // Reported beside the measured ratio for comparison only; exceeding it does not fail the run.
  state.counters["goal_at_most"] = 1.5;

  BaseDocument::Free(doc);
  StopBackgroundThreads();
  common_drave::GetProjectorDatabaseRegistry().SetLocations({});
  cinema::testing::ResetHost();
}
BENCHMARK(BM_ResolveUnchangedStatesOverFileTimeReads)->Unit(benchmark::kMicrosecond);

}  // namespace
