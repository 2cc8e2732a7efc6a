// Loading a large projector database (5,000 projectors, 50,000 relations with
// 32-point image circles, 10,000 accessories), plain and packed, against the
// time SQLite itself takes to step through the same tables.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "bench_database.h"
#include "projectordatabase/packed_database.h"
#include "projectordatabase/projector_database.h"

namespace {

namespace fs = std::filesystem;
using common_drave::ProjectorDatabase;

using bench_database::Check;
using bench_database::Generate;
using bench_database::kCirclePoints;
using bench_database::kLensesPerProjector;
using bench_database::kProjectors;

// The same tables and columns as the loader reads them, without the work of
// turning rows into records.
constexpr const char* kPlainQueries[] = {
    "SELECT IdProjector, IdBrand, Label, Ref, MatrixH, MatrixV, Width, Height, Depth, Model3DName, StackMaxWNF, "
    "IdChipTechnology, ChipSizeD, IdLampType, LumensNormalISO, LumensNormalANSI, LumensEcoISO, LumensEcoANSI, "
    "ImageRatioH, ImageRatioV, Weight, PowerNormal220, PowerEco220, HasQuadPixelDrive, IdPbrMaterial, RefreshRate, "
    "ContrastRatio, VInclination, HInclination, PowerStrike220, ChipSizeL, StackHeightWNF, IdChassisColor, "
    "IdLensMounting, IdSerie FROM Projectors ORDER BY Ref",
    "SELECT IdLens, Ref, Label, Model3DName, IdBrand, Weight, IdPbrMaterial, IdLensType, MinFValue, MaxFValue FROM "
    "Lenses ORDER BY COALESCE(Ref, Label)",
    "SELECT IdProjector, IdLens, CommercialRatioMin, CommercialRatioMax, FormulaRatioLWSW, FormulaRatioLTSW, "
    "FormulaRatioLWL, FormulaRatioLTL, ImageCirclePolygon, IsDefault, CenterLensX, CenterLensY, PriorityLensesRange, "
    "LuminosityLossW, LuminosityLossT FROM Relations ORDER BY IdProjector, IdLens",
    "SELECT IdAccessory, Label, Ref, IdAccessoryType, IdBrand, Model3DName, IdPbrMaterial, Weight FROM Accessories "
    "ORDER BY Label",
};

// The synthetic files, made once per run in a private folder that goes at exit.
struct BenchFiles {
  fs::path folder;
  fs::path plain;
  fs::path packed;

  BenchFiles() {
    std::string pattern = (fs::temp_directory_path() / "talvo_bench_db_XXXXXX").string();
    Check(mkdtemp(pattern.data()) != nullptr, "mkdtemp failed");
    folder = pattern;
    plain = folder / "plain" / "projectors.db";
    packed = folder / "packed" / "projectors.db.enc";
    fs::create_directories(plain.parent_path());
    fs::create_directories(packed.parent_path());
    Generate(plain);
    std::ifstream in(plain, std::ios::binary);
    const std::vector<uint8_t> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<uint8_t> container;
    Check(common_drave::PackDatabaseImage(image, &container).ok(), "packing failed");
    std::ofstream(packed, std::ios::binary).write(reinterpret_cast<const char*>(container.data()),
                                                  static_cast<std::streamsize>(container.size()));
  }
  ~BenchFiles() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

const BenchFiles& Files() {
  static const BenchFiles files;
  return files;
}

using Clock = std::chrono::steady_clock;

// Opens the plain file and steps through every row of the same tables,
// reading each column once. With circles, every relation's polygon text also
// goes through the json_each query that the loader runs.
void PlainSqliteRead(const fs::path& path, bool circles) {
  sqlite3* db = nullptr;
  Check(sqlite3_open_v2(path.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK, "open");
  int64_t sink = 0;
  std::vector<std::string> polygons;
  for (const char* sql : kPlainQueries) {
    sqlite3_stmt* s = nullptr;
    Check(sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK, "prepare");
    const int columns = sqlite3_column_count(s);
    const bool relations = std::string_view(sql).find("FROM Relations") != std::string_view::npos;
    while (sqlite3_step(s) == SQLITE_ROW) {
      for (int c = 0; c < columns; ++c) {
        if (sqlite3_column_type(s, c) == SQLITE_TEXT) {
          sink += sqlite3_column_bytes(s, c);
        } else {
          sink += static_cast<int64_t>(sqlite3_column_double(s, c));
        }
      }
      if (circles && relations) polygons.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 8)));
    }
    sqlite3_finalize(s);
  }
  if (circles) {
    sqlite3_stmt* s = nullptr;
    Check(sqlite3_prepare_v2(db, "SELECT json_extract(value, '$.x'), json_extract(value, '$.y') FROM json_each(?)",
                             -1, &s, nullptr) == SQLITE_OK,
          "prepare");
    for (const std::string& polygon : polygons) {
      sqlite3_reset(s);
      sqlite3_bind_text(s, 1, polygon.c_str(), -1, SQLITE_STATIC);
      while (sqlite3_step(s) == SQLITE_ROW) sink += static_cast<int64_t>(sqlite3_column_double(s, 0));
    }
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  benchmark::DoNotOptimize(sink);
}

// Seconds of one plain SQLite read, the best of three.
double PlainSqliteSeconds(bool circles) {
  static const double seconds[2] = {[] {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
      const auto start = Clock::now();
      PlainSqliteRead(Files().plain, false);
      best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
  }(), [] {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
      const auto start = Clock::now();
      PlainSqliteRead(Files().plain, true);
      best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
  }()};
  return seconds[circles ? 1 : 0];
}

void SetMemoryCounters(benchmark::State& state, size_t heap_before) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  // Heap held by one loaded database.
  ProjectorDatabase db(state.range(0) ? Files().packed : Files().plain);
  db.Load();
  state.counters["db_heap_MiB"] =
      static_cast<double>(mallinfo2().uordblks - std::min(heap_before, mallinfo2().uordblks)) / (1024.0 * 1024.0);
}

// range(0): 0 the plain file, 1 the packed file. range(1): 1 makes the file
// look changed before every load, so the packed image is unpacked each time.
void BM_Load(benchmark::State& state) {
  const bool packed = state.range(0) != 0;
  const bool changed = state.range(1) != 0;
  const fs::path& path = packed ? Files().packed : Files().plain;
  const double sqlite_seconds = PlainSqliteSeconds(false);  // also makes the files, outside the timing
  const double sqlite_circle_seconds = PlainSqliteSeconds(true);
  double seconds = 0.0;
  int64_t loads = 0;
  for (auto _ : state) {
    if (changed) {
      state.PauseTiming();
      fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(loads + 1));
      state.ResumeTiming();
    }
    const auto start = Clock::now();
    ProjectorDatabase db(path);
    if (!db.Load()) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(db.Relations().data());
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    ++loads;
  }
  const size_t heap_before = mallinfo2().uordblks;
  state.counters["relations"] = kProjectors * kLensesPerProjector;
  state.counters["sqlite_read_ms"] = sqlite_seconds * 1e3;
  state.counters["ratio_to_sqlite"] = loads ? seconds / loads / sqlite_seconds : 0.0;
  state.counters["sqlite_read_circles_ms"] = sqlite_circle_seconds * 1e3;
  state.counters["ratio_to_sqlite_circles"] = loads ? seconds / loads / sqlite_circle_seconds : 0.0;
  SetMemoryCounters(state, heap_before);
}
BENCHMARK(BM_Load)
    ->ArgNames({"packed", "changed"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// range(0): 1 also runs every polygon through the loader's json_each query.
void BM_PlainSqliteRead(benchmark::State& state) {
  Files();
  for (auto _ : state) PlainSqliteRead(Files().plain, state.range(0) != 0);
  state.counters["relations"] = kProjectors * kLensesPerProjector;
}
BENCHMARK(BM_PlainSqliteRead)->ArgName("circles")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
