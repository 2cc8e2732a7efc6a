// The throw-ratio gauge replayed over the benchmark database (5,000 projectors with 10 lenses
// each): four window sets with lens picks and scales per projector, and 24 recalculations of a
// scratch projector each, as the "DbScan" case of lot L14 runs it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "bench_database.h"
#include "cinema_testing.h"
#include "config/projector_config_dialog_command.h"
#include "parity/json_stream.h"
#include "parity/probes/projector_gauge_probes.h"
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
  // The report's text as the result file holds it, handed over a megabyte at a time and
  // counted, never held whole.
  uint64_t bytes = 0, lines = 0;
  for (auto _ : state) {
    bytes = lines = 0;
    std::string text;
    common_drave::JsonTextWriter writer(text, 3);
    writer.SetDrain(
        [&](std::string_view chunk) {
          bytes += chunk.size();
          lines += static_cast<uint64_t>(std::count(chunk.begin(), chunk.end(), '\n'));
        },
        std::size_t(1) << 20);
    talvo::WriteGaugeDbScan(*db, writer);
    bytes += text.size();
    lines += static_cast<uint64_t>(std::count(text.begin(), text.end(), '\n'));
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["models"] = static_cast<double>(db->Projectors().size());
  state.counters["report_bytes"] = static_cast<double>(bytes);
  state.counters["report_lines"] = static_cast<double>(lines);
  state.counters["relations"] = static_cast<double>(db->Relations().size());
  common_drave::GetProjectorDatabaseRegistry().SetLocations({});
}
BENCHMARK(BM_GaugeDbScan)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
