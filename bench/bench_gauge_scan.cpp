// The throw-ratio gauge replayed over the benchmark database (5,000 projectors with 10 lenses
// each): four window sets with lens picks and scales per projector, and 24 recalculations of a
// scratch projector each, as the "DbScan" case of lot L14 runs it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "bench_database.h"
#include "cinema_testing.h"
#include "config/projector_config_dialog_command.h"
#include "parity/projector_gauge_probes.h"
#include "projector/projector_generator.h"
#include "projectordatabase/database_registry.h"
#include "scenehook/projector_scenehook.h"

namespace {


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
  size_t models = 0;
  for (auto _ : state) {
    const nlohmann::json report = talvo::RunGaugeDbScan(*db);
    models = report["models"].size();
    benchmark::DoNotOptimize(models);
  }
  state.counters["models"] = static_cast<double>(models);
  state.counters["relations"] = static_cast<double>(db->Relations().size());
  common_drave::GetProjectorDatabaseRegistry().SetLocations({});
}
BENCHMARK(BM_GaugeDbScan)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
