// The report's text measurement on a 100,000-character title: the whole report laid out and
// written as its PDF file (the cover's balanced wrap, the footer's elision on every page), and
// each measuring step alone, for a title of words and for one long word.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cinema_testing.h"
#include "report/flow/report_pages.h"
#include "report/pages/report_pdf.h"
#include "report/pages/report_text.h"

namespace {

using namespace talvo;
namespace fs = std::filesystem;

// 100,000 characters: words of 3 to 11 letters, or a single word (range 1).
std::string LongTitle(bool one_word) {
  std::string title;
  for (int i = 0; title.size() < 100000; ++i) {
    if (!one_word && !title.empty()) title += ' ';
    title += std::string(size_t(3 + i % 9), char('a' + i % 26));
  }
  title.resize(100000);
  return title;
}

void BM_LongTitleReportLaidOutAndWritten(benchmark::State& state) {
  cinema::testing::ResetHost();
  RbReport report = NewReport();
  report.title = LongTitle(state.range(0) == 1);
  AppendTextBlock(report, AppendSection(report, "Notes"), "Every projector is checked on site.");
  const cinema::RbSceneData scene;
  const fs::path path = fs::temp_directory_path() / ("bench_report_text_" + std::to_string(::getpid()) + ".pdf");
  size_t pages = 0;
  for (auto _ : state) {
    const std::vector<RbPage> laid_out = PaginateReport(report, scene, nullptr);
    std::string error;
    if (!WriteReportPdf(cinema::Filename(path), laid_out, report.title, nullptr, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    pages = laid_out.size();
  }
  std::error_code ec;
  fs::remove(path, ec);
  state.counters["pages"] = double(pages);
}
BENCHMARK(BM_LongTitleReportLaidOutAndWritten)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ElideLongTitle(benchmark::State& state) {
  const std::string title = LongTitle(state.range(0) == 1);
  for (auto _ : state) benchmark::DoNotOptimize(ElideToWidth(title, 8, false, 430));
}
BENCHMARK(BM_ElideLongTitle)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_WrapLongTitle(benchmark::State& state) {
  const std::string title = LongTitle(state.range(0) == 1);
  for (auto _ : state) benchmark::DoNotOptimize(RbWrap(title, 10.5, false, 408.66));
}
BENCHMARK(BM_WrapLongTitle)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BalancedWrapLongTitle(benchmark::State& state) {
  const std::string title = LongTitle(state.range(0) == 1);
  for (auto _ : state) benchmark::DoNotOptimize(RbWrapBalanced(title, 24, true, 472));
}
BENCHMARK(BM_BalancedWrapLongTitle)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
