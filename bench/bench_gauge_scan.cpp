// The throw-ratio gauge replayed over the benchmark database (5,000 projectors with 10 lenses
// each): four window sets with lens picks and scales per projector, and 24 recalculations of a
// scratch projector each, as the "DbScan" case of lot L14 runs it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "bench_database.h"
#include "cinema_testing.h"
#include "config/projector_config_dialog_command.h"
#include "parity/probes/projector_gauge_probes.h"
#include "projector/projector_generator.h"
#include "projectordatabase/database_registry.h"
#include "scenehook/projector_scenehook.h"

namespace {

// Every value of the tree, containers included.
size_t CountValues(const nlohmann::json& value) {
  size_t count = 1;
  if (value.is_structured())
    for (const nlohmann::json& child : value) count += CountValues(child);
  return count;
}

void BM_GaugeDbScan(benchmark::State& state) {
  static const bench_database::ScratchDatabase files("talvo_bench_scan");
  cinema::testing::ResetHost();
  common_drave::GetProjectorDatabaseRegistry().SetLocations({files.file});
  if (!talvo::RegisterAmGadgets() || !talvo::RegisterProjectorGenerator()) {
    state.SkipWithError("cannot register the projector");
    return;
  }
  const std::shared_ptr<const common_drave::ProjectorDatabase> db = talvo::GetSharedProjectorDatabase();
  if (!db) {
    state.SkipWithError("no database");
    return;
  }
  size_t models = 0, values = 0;
  double build_s = 0, free_s = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto report = std::make_unique<nlohmann::json>(talvo::RunGaugeDbScan(*db));
    const auto built = std::chrono::steady_clock::now();
    state.PauseTiming();
    models = (*report)["models"].size();
    values = CountValues(*report);
    benchmark::DoNotOptimize(models);
    state.ResumeTiming();
    const auto counted = std::chrono::steady_clock::now();
    report.reset();
    const auto freed = std::chrono::steady_clock::now();
    build_s = std::chrono::duration<double>(built - start).count();
    free_s = std::chrono::duration<double>(freed - counted).count();
  }
  // The report's size and the time its tree takes to build and to free.
  state.counters["models"] = static_cast<double>(models);
  state.counters["json_values"] = static_cast<double>(values);
  state.counters["build_s"] = build_s;
  state.counters["free_s"] = free_s;
  state.counters["relations"] = static_cast<double>(db->Relations().size());
  common_drave::GetProjectorDatabaseRegistry().SetLocations({});
}
BENCHMARK(BM_GaugeDbScan)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
