// The "DbScan" sweep of lot L8 over the sample database and over the benchmark database
// (5,000 projectors with 10 lenses each): automatic names for every projector and lens, the
// three ratio texts and a brand catalogue per brand, then the fixed sweeps of ratios, windows,
// renames, gradient positions, luma ranges, solo switches and group names.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "bench_database.h"
#include "cinema_testing.h"
#include "config/projector_config_dialog_command.h"
#include "parity/calc_parity_l8_sweep.h"
#include "projector/projector_generator.h"
#include "projectordatabase/database_registry.h"
#include "scenehook/projector_scenehook.h"

namespace {

namespace fs = std::filesystem;

struct BenchDatabase {
  fs::path folder;
  fs::path file;
  BenchDatabase() {
    std::string pattern = (fs::temp_directory_path() / "talvo_bench_sweep_XXXXXX").string();
    bench_database::Check(mkdtemp(pattern.data()) != nullptr, "mkdtemp failed");
    folder = pattern;
    file = folder / "projectors.db";
    bench_database::Generate(file);
  }
  ~BenchDatabase() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

void RunSweep(benchmark::State& state, const fs::path& database) {
  cinema::testing::ResetHost();
  common_drave::GetProjectorDatabaseRegistry().SetLocations({database});
  if (!talvo::RegisterAmGadgets() || !talvo::RegisterProjectorGenerator() || !talvo::RegisterProjectorSceneHook()) {
    state.SkipWithError("cannot register the plug-ins");
    return;
  }
  const std::shared_ptr<const common_drave::ProjectorDatabase> db = talvo::GetSharedProjectorDatabase();
  if (!db) {
    state.SkipWithError("no database");
    return;
  }
  size_t projectors = 0;
  for (auto _ : state) {
    const nlohmann::json report = talvo::RunDbScanSweep();
    projectors = report["db"]["projectors"].size();
    benchmark::DoNotOptimize(projectors);
  }
  state.counters["projectors"] = static_cast<double>(projectors);
  state.counters["relations"] = static_cast<double>(db->Relations().size());
  common_drave::GetProjectorDatabaseRegistry().SetLocations({});
}

void BM_DbScanSweepSample(benchmark::State& state) { RunSweep(state, TALVO_SAMPLE_DATABASE); }
BENCHMARK(BM_DbScanSweepSample)->Unit(benchmark::kMillisecond);

void BM_DbScanSweep(benchmark::State& state) {
  static const BenchDatabase files;
  RunSweep(state, files.file);
}
BENCHMARK(BM_DbScanSweep)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
