// The throw-ratio gauge replayed over the benchmark database (5,000 projectors with 10 lenses
// each): four window sets with lens picks and scales per projector, and 24 recalculations of a
// scratch projector each, as the "DbScan" case of lot L14 runs it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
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

// Takes every event and writes nothing: the replay's own work without its text.
class DiscardingSink final : public common_drave::JsonSink {
 public:
  void BeginObject() override {}
  void BeginArray() override {}
  void End() override {}
  void Key(std::string_view) override {}
  void Null() override {}
  void Bool(bool) override {}
  void Int(int64_t) override {}
  void Unsigned(uint64_t) override {}
  void Double(double value) override { benchmark::DoNotOptimize(value); }
  void String(std::string_view) override {}
  void Value(const nlohmann::json&) override {}
  std::unique_ptr<common_drave::JsonSink> Detach() const override { return std::make_unique<DiscardingSink>(); }
  void Attach(std::unique_ptr<common_drave::JsonSink>) override {}
};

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
  // The report's text as the result file holds it (a case's output, three levels down), handed
  // over a megabyte at a time and counted, never held whole. With text:2 the text is also
  // hashed in blocks of a megabyte (whatever pieces the writer hands over), to compare two
  // builds' reports; with text:0 no text is made at all.
  const bool digest = state.range(0) == 2;
  constexpr std::size_t kBlock = std::size_t(1) << 20;
  uint64_t bytes = 0, hash = 0;
  std::string block;
  const auto mix = [&](std::string_view part) { hash = hash * 1099511628211u ^ std::hash<std::string_view>{}(part); };
  const auto take = [&](std::string_view chunk) {
    bytes += chunk.size();
    if (!digest) return;
    while (!chunk.empty()) {
      const std::size_t n = std::min(kBlock - block.size(), chunk.size());
      if (block.empty() && n == kBlock) {
        mix(chunk.substr(0, n));
      } else {
        block.append(chunk.substr(0, n));
        if (block.size() == kBlock) mix(block), block.clear();
      }
      chunk.remove_prefix(n);
    }
  };
  for (auto _ : state) {
    bytes = hash = 0;
    block.clear();
    if (state.range(0) == 0) {
      DiscardingSink events;
      talvo::WriteGaugeDbScan(*db, events);
      continue;
    }
    std::string text;
    common_drave::JsonTextWriter writer(text, 3);
    writer.SetDrain(take, std::size_t(1) << 20);
    talvo::WriteGaugeDbScan(*db, writer);
    take(text);
    if (!block.empty()) mix(block);
    benchmark::DoNotOptimize(bytes);
  }
  if (digest) {
    char label[32];
    std::snprintf(label, sizeof label, "digest %016llx", static_cast<unsigned long long>(hash));
    state.SetLabel(label);
  }
  state.counters["models"] = static_cast<double>(db->Projectors().size());
  state.counters["report_bytes"] = static_cast<double>(bytes);
  state.counters["relations"] = static_cast<double>(db->Relations().size());
  common_drave::GetProjectorDatabaseRegistry().SetLocations({});
}
BENCHMARK(BM_GaugeDbScan)->ArgName("text")->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
