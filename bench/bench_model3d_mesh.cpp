// Building the mesh of a 3D model document read from a database file: a
// grid of 100,000 and of 1,000,000 vertices with one uv per vertex, two
// triangles per cell and a material slot per triangle. Counters give the
// document size and the peak of heap memory allocated during one build.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>

#include "projectordatabase/model3d_mesh.h"
#include "projectordatabase/projector_database.h"

// Heap accounting through the replaceable global allocation functions.
namespace {
std::atomic<std::size_t> g_heap_now{0};
std::atomic<std::size_t> g_heap_peak{0};

void CountAllocation(void* p) {
  const std::size_t now = g_heap_now.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  std::size_t peak = g_heap_peak.load();
  while (now > peak && !g_heap_peak.compare_exchange_weak(peak, now)) {
  }
}
}  // namespace

void* operator new(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (p == nullptr) throw std::bad_alloc();
  CountAllocation(p);
  return p;
}
// GCC takes the free() of a pointer from this operator new, once inlined, for
// a mismatch; the pair is matched by construction.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  g_heap_now.fetch_sub(malloc_usable_size(p));
  std::free(p);
}
#pragma GCC diagnostic pop
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using common_drave::ProjectorDatabase;

std::string Grid(int columns, int rows) {
  std::string text = R"({"materials": [{"index": 0, "name": "Chassis"}, {"index": 1, "name": "Vents"}],)"
                     R"( "meshes": [{"transform": {"position": {"x": 0.1, "y": 0.2, "z": 0.3}}, "vertices": [)";
  char item[96];
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      std::snprintf(item, sizeof item, "%s[%.6f,%.6f,%.6f]", r || c ? "," : "", c * 0.001, r * 0.001,
                    (c % 7) * 0.0001);
      text += item;
    }
  }
  text += R"(], "uvs": [)";
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      std::snprintf(item, sizeof item, "%s[%.6f,%.6f]", r || c ? "," : "", c / double(columns), r / double(rows));
      text += item;
    }
  }
  text += R"(], "faces": [)";
  std::string slots;
  bool first = true;
  for (int r = 0; r + 1 < rows; ++r) {
    for (int c = 0; c + 1 < columns; ++c) {
      const int a = r * columns + c, b = a + 1, d = a + columns, e = d + 1;
      std::snprintf(item, sizeof item, "%s[%d,%d,%d],[%d,%d,%d]", first ? "" : ",", a, b, e, a, e, d);
      text += item;
      slots += first ? "0,1" : ",0,1";
      first = false;
    }
  }
  text += R"(], "face_materials": [)" + slots + "]}],";
  text += R"( "nodes": [{"name": "BoxOrigin", "transform": {"position": {"x": 0, "y": 0, "z": 0}}}]})";
  return text;
}

// A database file in a private temporary folder holding the one model.
class ModelFile {
 public:
  ModelFile(const std::string& name, const std::string& document) {
    std::string pattern = (std::filesystem::temp_directory_path() / "talvo_bench_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    path_ = folder_ / "models.db";
    sqlite3* db = nullptr;
    sqlite3_open(path_.string().c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE Model3D (Model3DName TEXT PRIMARY KEY, ModelFile TEXT, FileFormat TEXT, CreatedAt TEXT)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Model3D VALUES (?, ?, 'json', NULL)", -1, &insert, nullptr);
    sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, document.data(), static_cast<int>(document.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(insert);
    sqlite3_finalize(insert);
    sqlite3_close(db);
    if (rc != SQLITE_DONE) throw std::runtime_error("cannot store the model");
  }
  ~ModelFile() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path path_;
};

void BM_ReadModel3DMesh(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0));
  const int rows = static_cast<int>(state.range(1));
  const std::string document = Grid(columns, rows);
  const ModelFile file("grid", document);
  const ProjectorDatabase database(file.path());

  std::size_t peak = 0, polygons = 0;
  for (auto _ : state) {
    const std::size_t before = g_heap_now.load();
    g_heap_peak.store(before);
    auto mesh = common_drave::ReadModel3DMesh(database, "grid");
    if (!mesh) {
      state.SkipWithError("the model did not build");
      return;
    }
    peak = std::max(peak, g_heap_peak.load() - before);
    polygons = mesh->polygons.size();
    benchmark::DoNotOptimize(mesh->vertices.data());
  }
  state.counters["vertices"] = static_cast<double>(columns) * rows;
  state.counters["polygons"] = static_cast<double>(polygons);
  state.counters["document_MB"] = static_cast<double>(document.size()) / (1 << 20);
  state.counters["peak_heap_MB"] = static_cast<double>(peak) / (1 << 20);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(document.size()));
}
BENCHMARK(BM_ReadModel3DMesh)->Args({400, 250})->Args({1000, 1000})->Unit(benchmark::kMillisecond);

}  // namespace
