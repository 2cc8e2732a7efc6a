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
#include <random>
#include <stdexcept>
#include <string>

#include "projectordatabase/model3d_mesh.h"
#include "projectordatabase/model3d_mesh_reference_testing.h"
#include "projectordatabase/projector_database.h"

// Heap accounting through the replaceable global allocation functions.
namespace {
// Bytes currently held, in malloc_usable_size units. Allocation adds and release subtracts the
// same measure, so the balance returns to its former value once everything taken in between is
// freed. Blocks obtained by calling malloc directly bypass the count.
std::atomic<std::size_t> g_heap_now{0};
std::atomic<std::size_t> g_heap_peak{0};

// fetch_add returns the total before this block, so the block's size is added once more to get the
// total that includes it.
void CountAllocation(void* p) {
  const std::size_t now = g_heap_now.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  std::size_t peak = g_heap_peak.load();
  // A failed compare_exchange_weak reloads peak with the stored value. The loop therefore ends
  // either when this total is recorded or when another thread has already recorded one at least as
  // high.
  while (now > peak && !g_heap_peak.compare_exchange_weak(peak, now)) {
  }
}
}  // namespace

void* operator new(std::size_t size) {
  // malloc(0) may return null, which the next line would take for exhausted memory, while operator
  // new must return a non-null pointer even for size zero.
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
  // The usable size has to be read while the block is still allocated, so the subtraction comes
  // before free.
  g_heap_now.fetch_sub(malloc_usable_size(p));
  std::free(p);
}
#pragma GCC diagnostic pop
// The size argument is ignored because the count works with usable sizes, which can be larger than
// the requested one. Forwarding keeps both forms of delete on the same balance.
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using common_drave::ProjectorDatabase;

// Writes the document as text in one pass per array. A grid of 400 x 250 gives 100,000 vertices
// and uvs and 399 x 249 x 2 = 198,702 triangles; with a single row or column the face arrays stay
// empty.
std::string Grid(int columns, int rows) {
  std::string text = R"({"materials": [{"index": 0, "name": "Chassis"}, {"index": 1, "name": "Vents"}],)"
                     R"( "meshes": [{"transform": {"position": {"x": 0.1, "y": 0.2, "z": 0.3}}, "vertices": [)";
  // The longest item is a pair of faces: at 1000 x 1000 the indices have at most six digits, which
  // makes 46 characters with brackets and commas.
  char item[96];
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      // The comma precedes every element but the one at r = 0, c = 0, so the array has no trailing
      // comma. The third coordinate cycles from 0 to 0.0006 so the grid is not flat.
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
  // The slots are gathered in the same loop as the faces, which keeps one slot per triangle in the
  // same order, and are appended afterwards because they form a separate array.
  std::string slots;
  bool first = true;
  for (int r = 0; r + 1 < rows; ++r) {
    for (int c = 0; c + 1 < columns; ++c) {
      // Corners of the cell, with d and e one row on. With 400 columns, r = 1 and c = 2 give a =
      // 402, b = 403, d = 802, e = 803, so the triangles are [402,403,803] and [402,803,802],
      // sharing the diagonal a-e.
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
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable string,
    // and afterwards it holds the name of the folder created.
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
    // The result is kept until the statement and the connection are closed, so both are released
    // before the throw. If the table or the statement could not be made, this step does not return
    // SQLITE_DONE either.
    const int rc = sqlite3_step(insert);
    sqlite3_finalize(insert);
    sqlite3_close(db);
    if (rc != SQLITE_DONE) throw std::runtime_error("cannot store the model");
  }
  ~ModelFile() {
    // With an error_code, remove_all reports a file system failure there instead of throwing out
    // of the destructor.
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
  // Declared before the database so that it is destroyed after it: the folder is removed only once
  // the database object is gone.
  const ModelFile file("grid", document);
  const ProjectorDatabase database(file.path());

  std::size_t peak = 0, polygons = 0;
  for (auto _ : state) {
    // The document text and whatever the database object holds are already in this baseline, so
    // only what the build adds on top counts towards the peak. The mesh of the previous iteration
    // was freed at the end of its scope.
    const std::size_t before = g_heap_now.load();
    g_heap_peak.store(before);
    auto mesh = common_drave::ReadModel3DMesh(database, "grid");
    if (!mesh) {
      state.SkipWithError("the model did not build");
      return;
    }
    // Keeps the largest rise of all iterations, not the last one or an average.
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

// Sweep: random part documents whose big arrays hold numbers of every
// spelling (shortest and 17-digit forms, exponents, long mantissas, integers
// beyond 64 bits, -0, subnormals), now and then an element of another kind
// or a malformed one; the reader against the whole-tree reader, bit for bit.
void BM_ReadModel3DMeshAgainstReference(benchmark::State& state) {
  // The fixed seed makes a run repeat the same documents, so a reported difference can be
  // reproduced.
  std::mt19937_64 random(20240611);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint64_t>(n)); };
  auto number = [&]() -> std::string {
    char text[64];
    // The shift leaves 53 random bits, which a double holds exactly. The exponent runs from -90 to
    // -11, so magnitudes stay below 2^42 and "%.6f" fits the buffer.
    const double magnitude = std::ldexp(static_cast<double>(random() >> 11), pick(80) - 90);
    const double v = pick(2) ? -magnitude : magnitude;
    switch (pick(12)) {
      case 0: std::snprintf(text, sizeof text, "%.17g", v); break;
      case 1: std::snprintf(text, sizeof text, "%.6f", v); break;
      case 2: std::snprintf(text, sizeof text, "%.3e", v); break;
      // Shifting by 0 to 63 bits varies the number of digits, from full 64-bit values down to 0 or
      // 1.
      case 3: std::snprintf(text, sizeof text, "%lld", static_cast<long long>(random() >> pick(64))); break;
      case 4: std::snprintf(text, sizeof text, "-%llu", static_cast<unsigned long long>(random() >> pick(64))); break;
      // Two more digits after a 64-bit value take most of these integers beyond the 64-bit range.
      case 5: std::snprintf(text, sizeof text, "%llu%02d", static_cast<unsigned long long>(random()), pick(100)); break;
      case 6: return pick(2) ? "-0" : "-0.0";
      // Scaling by 2^-1000 to 2^-1079 spreads the values over small normal numbers, subnormals
      // (below 2^-1022) and zero.
      case 7: std::snprintf(text, sizeof text, "%.25e", std::ldexp(v, -1000 - pick(80))); break;
      case 8: std::snprintf(text, sizeof text, "%d", pick(2000) - 1000); break;
      case 9: std::snprintf(text, sizeof text, "%.20g", v * 1e20); break;
      case 10: std::snprintf(text, sizeof text, "%gE%+d", v, pick(40) - 20); break;
      default: std::snprintf(text, sizeof text, "%.9g", v); break;
    }
    return text;
  };
  // The first five are valid JSON of the wrong kind or shape for an element; the last four are not
  // valid JSON at all. The index is drawn with pick(9), so a change in the number of entries must
  // be made there too.
  const char* const odd[] = {"null", "\"1.5\"", "true", "[1, [2]]", "{}", "[1,]", "01", "1.", "[1 2]"};
  auto element = [&](int size) {
    // About one element in 400 is odd. With up to 39 entries in each array, many documents still
    // have none and exercise the ordinary path.
    if (pick(400) == 0) return std::string(odd[pick(9)]);
    std::string text = "[";
    for (int k = 0; k < size; ++k) text += (k ? (pick(4) ? "," : " , ") : "") + number();
    return text + "]";
  };
  long documents = 0;
  for (auto _ : state) {
    for (int round = 0; round < 200; ++round) {
      std::string text = R"({"meshes": [)";
      const int parts = 1 + pick(3);
      for (int part = 0; part < parts; ++part) {
        // May be 0, which gives a part with four empty arrays.
        const int count = pick(40);
        std::string vertices, uvs, faces, slots;
        for (int i = 0; i < count; ++i) {
          const char* comma = i ? "," : "";
          vertices.append(comma).append(element(3));
          uvs.append(comma).append(element(2));
          // Three or four indices, so triangles and quads are mixed within one part.
          faces.append(comma).append(element(3 + pick(2)));
          slots.append(comma).append(pick(300) ? number() : std::string(odd[pick(9)]));
        }
        text += (part ? ", {" : "{") + std::string(R"("vertices": [)") + vertices + R"(], "uvs": [)" + uvs +
                R"(], "faces": [)" + faces + R"(], "face_materials": [)" + slots + "]}";
      }
      text += R"(], "nodes": [{"name": "Dir"}]})";
      const auto got = common_drave::Model3DMeshFromDocument(text);
      const auto want = common_drave::test_model3d::Model3DMeshFromDocumentReference(text);
      if (!common_drave::test_model3d::SameMesh(got.get(), want.get())) {
        state.SkipWithError(("differs from the tree reader: " + text.substr(0, 2000)).c_str());
        return;
      }
      ++documents;
    }
  }
  state.counters["documents"] = static_cast<double>(documents);
}
// 50 iterations of 200 rounds compare 10,000 documents.
BENCHMARK(BM_ReadModel3DMeshAgainstReference)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
