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

#include "projectordatabase/packed_database.h"
#include "projectordatabase/projector_database.h"

namespace {

namespace fs = std::filesystem;
using common_drave::ProjectorDatabase;

constexpr int kProjectors = 5000;
constexpr int kLensesPerProjector = 10;
constexpr int kLenses = 500;
constexpr int kAccessories = 10000;
constexpr int kCirclePoints = 32;

constexpr const char* kSchema = R"(
CREATE TABLE Brands (IdBrand INTEGER PRIMARY KEY, Label TEXT);
CREATE TABLE Series (IdSerie INTEGER PRIMARY KEY, IdBrand INTEGER, Label TEXT);
CREATE TABLE Projectors (IdProjector INTEGER PRIMARY KEY, IdBrand INTEGER, Label TEXT, Ref TEXT, MatrixH INTEGER,
  MatrixV INTEGER, Width REAL, Height REAL, Depth REAL, Model3DName TEXT, StackMaxWNF INTEGER, IdChipTechnology TEXT,
  ChipSizeD REAL, IdLampType TEXT, LumensNormalISO REAL, LumensNormalANSI REAL, LumensEcoISO REAL, LumensEcoANSI REAL,
  ImageRatioH REAL, ImageRatioV REAL, Weight REAL, PowerNormal220 REAL, PowerEco220 REAL, HasQuadPixelDrive INTEGER,
  IdPbrMaterial INTEGER, RefreshRate REAL, ContrastRatio INTEGER, VInclination REAL, HInclination REAL,
  PowerStrike220 REAL, ChipSizeL REAL, StackHeightWNF REAL, IdChassisColor INTEGER, IdLensMounting INTEGER,
  IdSerie INTEGER);
CREATE TABLE Lenses (IdLens INTEGER PRIMARY KEY, Ref TEXT, Label TEXT, Model3DName TEXT, IdBrand INTEGER, Weight REAL,
  IdPbrMaterial INTEGER, IdLensType INTEGER, MinFValue REAL, MaxFValue REAL);
CREATE TABLE Relations (IdProjector INTEGER NOT NULL, IdLens INTEGER NOT NULL, CommercialRatioMin REAL,
  CommercialRatioMax REAL, FormulaRatioLWSW TEXT, FormulaRatioLTSW TEXT, FormulaRatioLWL TEXT, FormulaRatioLTL TEXT,
  ImageCirclePolygon TEXT, IsDefault INTEGER NOT NULL DEFAULT 0, CenterLensX REAL, CenterLensY REAL,
  PriorityLensesRange INTEGER NOT NULL DEFAULT 0, LuminosityLossW REAL, LuminosityLossT REAL,
  PRIMARY KEY (IdProjector, IdLens));
CREATE TABLE Accessories (IdAccessory INTEGER PRIMARY KEY, Label TEXT, Ref TEXT, IdAccessoryType INTEGER,
  IdBrand INTEGER, Model3DName TEXT, IdPbrMaterial INTEGER, Weight REAL);
PRAGMA user_version = 1010;
)";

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

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

void Exec(sqlite3* db, const char* sql) {
  Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sqlite3_errmsg(db));
}

std::string CirclePolygon(int seed) {
  std::string text = "[";
  for (int k = 0; k < kCirclePoints; ++k) {
    const double a = 6.283185307179586 * k / kCirclePoints;
    char point[80];
    std::snprintf(point, sizeof point, "%s{\"x\":%.4f,\"y\":%.4f}", k ? "," : "", (0.7 + 0.001 * (seed % 97)) *
                  std::cos(a), (0.45 + 0.001 * (seed % 89)) * std::sin(a));
    text += point;
  }
  return text + "]";
}

void Generate(const fs::path& path) {
  sqlite3* db = nullptr;
  Check(sqlite3_open(path.string().c_str(), &db) == SQLITE_OK, "cannot create the benchmark database");
  Exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;");
  Exec(db, kSchema);
  Exec(db, "BEGIN");
  Exec(db, "INSERT INTO Brands VALUES (1, 'Aurora Lumen'), (2, 'Borealis Vision'), (3, 'Cirrus Projection')");
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO Projectors (IdProjector, IdBrand, Label, Ref, MatrixH, MatrixV, Width, Height, Depth, "
                     "Model3DName, StackMaxWNF, IdChipTechnology, LumensNormalISO, LumensNormalANSI, ImageRatioH, "
                     "ImageRatioV, Weight, HasQuadPixelDrive, ContrastRatio, IdChassisColor, IdLensMounting, IdSerie) "
                     "VALUES (?1, ?2, 'Model ' || ?1, 'REF-' || ?1, 1920, 1200, 0.5, 0.2, 0.6, 'body_' || ?1, 2, '1', "
                     "?3, ?3 * 0.97, 16, 10, 20.5, ?1 % 2, 20000, 1, 1, ?2)",
                     -1, &s, nullptr);
  for (int i = 1; i <= kProjectors; ++i) {
    sqlite3_bind_int(s, 1, i);
    sqlite3_bind_int(s, 2, 1 + i % 3);
    sqlite3_bind_double(s, 3, 5000 + i % 35000);
    Check(sqlite3_step(s) == SQLITE_DONE, "projector insert");
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  sqlite3_prepare_v2(db,
                     "INSERT INTO Lenses VALUES (?1, 'LENS-' || ?1, 'Lens ' || ?1, 'lens_' || ?1, 1 + ?1 % 3, 2.5, 4, "
                     "1, 1.8, 2.4)",
                     -1, &s, nullptr);
  for (int i = 1; i <= kLenses; ++i) {
    sqlite3_bind_int(s, 1, i);
    Check(sqlite3_step(s) == SQLITE_DONE, "lens insert");
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  sqlite3_prepare_v2(db,
                     "INSERT INTO Relations VALUES (?1, ?2, 1.2, 2.4, '1,2+0,002*SW', NULL, NULL, 'RACINE(4+0,001*L)', "
                     "?3, ?4, 0, 0.1, 0, 0.05, 0.1)",
                     -1, &s, nullptr);
  for (int p = 1; p <= kProjectors; ++p) {
    for (int k = 0; k < kLensesPerProjector; ++k) {
      const std::string polygon = CirclePolygon(p * 31 + k);
      sqlite3_bind_int(s, 1, p);
      sqlite3_bind_int(s, 2, 1 + (p * 7 + k * 50) % kLenses);
      sqlite3_bind_text(s, 3, polygon.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(s, 4, k == 0);
      Check(sqlite3_step(s) == SQLITE_DONE, "relation insert");
      sqlite3_reset(s);
    }
  }
  sqlite3_finalize(s);
  sqlite3_prepare_v2(db,
                     "INSERT INTO Accessories VALUES (?1, 'Accessory ' || ?1, 'ACC-' || ?1, 1 + ?1 % 3, 1 + ?1 % 3, "
                     "'acc_' || ?1, 5, 3.5)",
                     -1, &s, nullptr);
  for (int i = 1; i <= kAccessories; ++i) {
    sqlite3_bind_int(s, 1, i);
    Check(sqlite3_step(s) == SQLITE_DONE, "accessory insert");
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  Exec(db, "COMMIT");
  sqlite3_close(db);
}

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
    Check(common_drave::PackDatabaseImage(image, &container), "packing failed");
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
