// Packing and unpacking a 100 MB database image, against zlib's own one-shot
// inflater on the same stream.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <random>
#include <stdexcept>

#include "projectordatabase/packed_database.h"

namespace {

using common_drave::PackDatabaseImage;
using common_drave::UnpackDatabaseImage;

// 104,857,600 bytes, an exact multiple of the page size: 25,600 pages with no remainder.
constexpr std::size_t kImageBytes = 100u << 20;
constexpr std::size_t kPageBytes = 4096;

// Pages shaped like SQLite table leaves: a page header, a cell pointer
// array and records of short texts and numbers packed towards the page end.
std::vector<uint8_t> MakeImage() {
  // The draws below use % 18, which must match the number of words here.
  static const char* const kWords[] = {"Lumen",  "Acme",   "laser", "lamp",    "DLP",    "LCD",
                                       "WUXGA",  "4K UHD", "zoom",  "fixed",   "short",  "throw",
                                       "lens",   "bayonet", "frame", "rigging", "white", "black"};
  std::vector<uint8_t> image(kImageBytes);
  std::mt19937 random(2024);
  for (std::size_t page = 0; page < kImageBytes / kPageBytes; ++page) {
    uint8_t* p = image.data() + page * kPageBytes;
    std::size_t header = 0;
    if (page == 0) {
      // The 16 bytes are the 15 characters and the literal's terminating zero, which belongs to
      // SQLite's file signature.
      std::memcpy(p, "SQLite format 3", 16);
      p[16] = 0x10;  // page size 4096
      p[17] = 0x00;
      // The first page begins with the 100-byte file header, so its own page header starts after
      // that; on the other pages it starts at 0.
      header = 100;
    }
    p[header] = 0x0d;  // table leaf
    // Records grow down from the page end while the pointers grow up from behind the 8-byte page
    // header. The page is full when the two would meet.
    std::size_t end = kPageBytes;
    std::size_t cells = 0;
    std::size_t pointer = header + 8;
    while (true) {
      char record[160];
      int length = std::snprintf(record, sizeof record, "%zu|%s %s %s|%u|%.2f|%s",
                                 page * 40 + cells, kWords[random() % 18], kWords[random() % 18],
                                 kWords[random() % 18], static_cast<unsigned>(1000 + random() % 30000),
                                 0.3 + (random() % 2000) / 100.0, kWords[random() % 18]);
      // A cell needs its text, two bytes in front of it and two bytes for its pointer. The check
      // comes before anything is written, so a record that does not fit leaves the page untouched.
      if (end < pointer + 2 + static_cast<std::size_t>(length) + 2) break;
      end -= length + 2;
      // The text is shorter than the 160-byte buffer, so its length fits in one byte.
      p[end] = static_cast<uint8_t>(length);
      p[end + 1] = static_cast<uint8_t>(cells);
      std::memcpy(p + end + 2, record, length);
      // Offsets are stored high byte first. A first record of 40 characters moves end from 4096 to
      // 4054, stored as 0x0F, 0xD6.
      p[pointer++] = static_cast<uint8_t>(end >> 8);
      p[pointer++] = static_cast<uint8_t>(end);
      ++cells;
    }
    // The cell count and the start of the record area are known only after the page is filled. The
    // gap between pointers and records keeps the zeros from the vector's construction.
    p[header + 3] = static_cast<uint8_t>(cells >> 8);
    p[header + 4] = static_cast<uint8_t>(cells);
    p[header + 5] = static_cast<uint8_t>(end >> 8);
    p[header + 6] = static_cast<uint8_t>(end);
  }
  return image;
}

// Built on first use and then shared. The benchmarks fetch it, or the container packed from it,
// before their timed loops, so generating it is not measured.
const std::vector<uint8_t>& Image() {
  static const std::vector<uint8_t> image = MakeImage();
  return image;
}

const std::vector<uint8_t>& Container() {
  static const std::vector<uint8_t> container = [] {
    std::vector<uint8_t> packed;
    // If packing fails the exception leaves the static uninitialised, so no benchmark goes on with
    // an empty container.
    if (const common_drave::Status written = PackDatabaseImage(Image(), &packed); !written) {
      throw std::runtime_error(written.message());
    }
    return packed;
  }();
  return container;
}

// zlib's one-shot inflater into a fresh buffer of the image's size, as the unpacker does.
std::vector<uint8_t> ZlibUncompress(const std::vector<uint8_t>& container) {
  std::vector<uint8_t> image(Image().size());
  uLongf size = image.size();
  // size carries the capacity in and the number of bytes written out. The zlib stream starts right
  // after the container's header, and a stream that ends short of the image's size is refused even
  // when zlib returns Z_OK.
  if (uncompress(image.data(), &size, container.data() + common_drave::kPackedDatabaseHeaderBytes,
                 container.size() - common_drave::kPackedDatabaseHeaderBytes) != Z_OK ||
      size != image.size()) {
    throw std::runtime_error("uncompress failed");
  }
  return image;
}

void SetBytes(benchmark::State& state) {
  // The rate counts unpacked bytes in both directions, so packing and the two inflaters can be
  // compared directly. It is called after the loop, so a container first built here adds nothing
  // to the packing time.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Image().size()));
  state.counters["ratio_compressed"] =
      static_cast<double>(Container().size()) / static_cast<double>(Image().size());
}

void BM_PackDatabaseImage(benchmark::State& state) {
  const std::vector<uint8_t>& image = Image();
  for (auto _ : state) {
    std::vector<uint8_t> packed;
    benchmark::DoNotOptimize(PackDatabaseImage(image, &packed));
    benchmark::DoNotOptimize(packed.data());
  }
  SetBytes(state);
}

void BM_UnpackDatabaseImage(benchmark::State& state) {
  const std::vector<uint8_t>& container = Container();
  for (auto _ : state) {
    // A new vector per iteration keeps the allocation of the output in the measured time, as in
    // the zlib counterpart.
    std::vector<uint8_t> image;
    benchmark::DoNotOptimize(UnpackDatabaseImage(container, &image));
    benchmark::DoNotOptimize(image.data());
  }
  SetBytes(state);
}

void BM_ZlibUncompress(benchmark::State& state) {
  const std::vector<uint8_t>& container = Container();
  for (auto _ : state) {
    std::vector<uint8_t> image = ZlibUncompress(container);
    benchmark::DoNotOptimize(image.data());
  }
  SetBytes(state);
}

// Both inflaters in each iteration, with their times and the unpacker's
// time over zlib's.
void BM_UnpackOverZlibUncompress(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const std::vector<uint8_t>& container = Container();
  std::chrono::duration<double, std::milli> unpack{0}, zlib{0};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    std::vector<uint8_t> ours;
    if (!UnpackDatabaseImage(container, &ours)) state.SkipWithError("unpack failed");
    const auto t1 = Clock::now();
    std::vector<uint8_t> theirs = ZlibUncompress(container);
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(ours.data());
    benchmark::DoNotOptimize(theirs.data());
    // Both outputs live until the end of the iteration, so freeing them falls outside the two
    // intervals.
    unpack += t1 - t0;
    zlib += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["unpack_ms"] = unpack.count() / n;
  state.counters["uncompress_ms"] = zlib.count() / n;
  // The ratio of the summed times, so long iterations weigh more than in a mean of per-iteration
  // ratios.
  state.counters["unpack_over_uncompress"] = unpack.count() / zlib.count();
}

BENCHMARK(BM_PackDatabaseImage)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_UnpackDatabaseImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnpackOverZlibUncompress)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
