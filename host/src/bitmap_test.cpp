#include "cinema/bitmap.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "cinema_testing.h"
#include "claiming_png.h"

namespace cinema {
namespace {

class BitmapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetHost();
    bmp_ = BaseBitmap::Alloc();
    ASSERT_NE(bmp_, nullptr);
    ASSERT_EQ(bmp_->Init(4, 3, 32), kImageOk);
    bmp_->SetPixel(2, 1, 10, 20, 30);
    bmp_->SetAlphaPixel(2, 1, 40);
  }
  void TearDown() override {
    BaseBitmap::Free(bmp_);
    testing::ResetHost();
  }
  void ExpectUnchanged() const {
    EXPECT_EQ(bmp_->GetBw(), 4);
    EXPECT_EQ(bmp_->GetBh(), 3);
    Int32 r = 0, g = 0, b = 0;
    bmp_->GetPixel(2, 1, &r, &g, &b);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(g, 20);
    EXPECT_EQ(b, 30);
    EXPECT_EQ(bmp_->GetAlphaPixel(2, 1), 40);
  }
  BaseBitmap* bmp_ = nullptr;
};

TEST_F(BitmapTest, RequestsBeyondTheLimitsAreRefusedAndTheBitmapKeepsItsPixels) {
  struct Case {
    Int32 width, height, depth, result;
  } cases[] = {
      {65536, 65536, 24, kImageOutOfMemory},  // 2^32 pixels: 12 GiB
      {65536, 4097, 32, kImageOutOfMemory},   // one row past 2^28 pixels
      {4097, 65536, 24, kImageOutOfMemory},
      {65537, 1, 24, kImageWrongType},
      {1, 65537, 24, kImageWrongType},
      {0, 5, 24, kImageWrongType},
      {5, -1, 24, kImageWrongType},
      {5, 5, 16, kImageWrongType},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bmp_->Init(c.width, c.height, c.depth), c.result) << c.width << " x " << c.height;
    ExpectUnchanged();
  }
  // Still usable afterwards.
  bmp_->SetPixel(3, 2, 1, 2, 3);
  Int32 r = 0;
  bmp_->GetPixel(3, 2, &r, nullptr, nullptr);
  EXPECT_EQ(r, 1);
}

TEST_F(BitmapTest, AnInjectedAllocationFailureGivesTheOutOfMemoryCode) {
  testing::SetFailures({.allocation_countdown = 1});
  EXPECT_EQ(bmp_->Init(8, 8, 24), kImageOutOfMemory);
  ExpectUnchanged();
  EXPECT_EQ(bmp_->Init(8, 8, 24), kImageOk);  // the failure was the next call only
  EXPECT_EQ(bmp_->GetBw(), 8);
}

TEST_F(BitmapTest, TheLongestSideWorksInASingleRowOrColumn) {
  for (auto [w, h] : {std::pair{65536, 1}, std::pair{1, 65536}, std::pair{65535, 1}}) {
    ASSERT_EQ(bmp_->Init(w, h, 32), kImageOk) << w << " x " << h;
    EXPECT_EQ(bmp_->GetBw(), w);
    EXPECT_EQ(bmp_->GetBh(), h);
    bmp_->SetPixel(w - 1, h - 1, 200, 100, 50);
    Int32 r = 0, g = 0, b = 0;
    bmp_->GetPixel(w - 1, h - 1, &r, &g, &b);
    EXPECT_EQ(r, 200);
    EXPECT_EQ(b, 50);
    EXPECT_EQ(bmp_->GetAlphaPixel(0, 0), 255);
  }
}

}  // namespace
}  // namespace cinema

namespace cinema {
namespace {

// PNG and TIFF files read back with the pixels and alpha saved; other formats are refused.
TEST_F(BitmapTest, SavesPngAndTiffWithTheirPixels) {
  // A folder of its own: concurrent runs of the suite must not share it.
  std::string pattern = (std::filesystem::temp_directory_path() / "bitmap_test_formats_XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  const Filename png(dir / "b.png"), tif(dir / "b.tif");
  ASSERT_EQ(bmp_->Save(png, kFilterPng), kImageOk);
  ASSERT_EQ(bmp_->Save(tif, kFilterTiff), kImageOk);
  EXPECT_EQ(bmp_->Save(Filename(dir / "b.x"), 12345), kImageWrongType);
  BaseBitmap* back = BaseBitmap::Alloc();
  ASSERT_EQ(back->Init(png), kImageOk);
  Int32 r, g, b;
  back->GetPixel(2, 1, &r, &g, &b);
  EXPECT_EQ(std::vector<Int32>({r, g, b, back->GetAlphaPixel(2, 1)}), std::vector<Int32>({10, 20, 30, 40}));
  BaseBitmap::Free(back);
  TIFF* t = TIFFOpen(tif.GetPath().c_str(), "r");
  ASSERT_NE(t, nullptr);
  uint32_t w = 0, h = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  uint16_t channels = 0;
  TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &channels);
  std::vector<unsigned char> row(std::size_t(TIFFScanlineSize(t)));
  ASSERT_EQ(TIFFReadScanline(t, row.data(), 1, 0), 1);
  TIFFClose(t);
  EXPECT_EQ(w, 4u);
  EXPECT_EQ(h, 3u);
  ASSERT_EQ(channels, 4);
  EXPECT_EQ(std::vector<int>(row.begin() + 8, row.begin() + 12), std::vector<int>({10, 20, 30, 40}));

  // The encoded PNG is the file Save writes, also while file writes are refused (nothing is written).
  std::string bytes;
  testing::SetFailures({.file_writes = true});
  ASSERT_EQ(bmp_->EncodePng(&bytes), kImageOk);
  testing::SetFailures({});
  std::ifstream in(png.GetPath(), std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, file);
  BaseBitmap* empty = BaseBitmap::Alloc();
  EXPECT_EQ(empty->EncodePng(&bytes), kImageWrongType);
  BaseBitmap::Free(empty);
  std::filesystem::remove_all(dir);
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A picture replaces its file whole: a link at the path is replaced, its target never written,
// and a write that fails half way (a full disk: here a file size limit) keeps the earlier
// picture and leaves nothing beside it.
TEST_F(BitmapTest, APictureReplacesItsFileWholeAndNeverWritesThroughALink) {
  std::string pattern = (std::filesystem::temp_directory_path() / "bitmap_test_replace_XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  // Noise, which no encoder packs below the size limit of 1,000 bytes: 64 x 64 pixels of 3
  // bytes are 12,288 bytes.
  BaseBitmap* noise = BaseBitmap::Alloc();
  ASSERT_EQ(noise->Init(64, 64, 24), kImageOk);
  unsigned state = 12345;
  for (Int32 y = 0; y < 64; ++y)
    for (Int32 x = 0; x < 64; ++x) {
      state = state * 1103515245u + 12345u;
      noise->SetPixel(x, y, Int32(state >> 24), Int32((state >> 16) & 255), Int32((state >> 8) & 255));
    }
  struct Case {
    const char* file;
    Int32 format;
  };
  for (const Case c : {Case{"p.png", kFilterPng}, Case{"p.tif", kFilterTiff}, Case{"p.jpg", kFilterJpeg}}) {
    SCOPED_TRACE(c.file);
    const std::filesystem::path out = dir / c.file, victim = dir / "victim.txt";
    std::ofstream(victim) << "keep";
    std::filesystem::create_symlink(victim, out);
    ASSERT_EQ(noise->Save(Filename(out), c.format, nullptr, 0), kImageOk);
    EXPECT_EQ(FileText(victim), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(out));
    const std::string earlier = FileText(out);
    EXPECT_GT(earlier.size(), 1000u);

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
      const rlimit r{1000, 1000};
      ::setrlimit(RLIMIT_FSIZE, &r);
      ::_exit(noise->Save(Filename(out), c.format, nullptr, 0) == kImageFileError ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failed write was not reported";
    EXPECT_EQ(FileText(out), earlier);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 2);
    std::filesystem::remove(out);
    std::filesystem::remove(victim);
  }
  BaseBitmap::Free(noise);
  std::filesystem::remove_all(dir);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // a limit on the address space stops the sanitizer itself
#else
constexpr bool kSanitized = false;
#endif

// The address space the process has mapped, in bytes.
rlim_t MappedBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmSize:", 0) == 0) return rlim_t(std::stoull(line.substr(7))) * 1024;
  return 0;
}

// A header's claim is held against what the file can hold before any pixel is allocated:
// the claimed pictures are refused also where memory is short, and real ones still load.
TEST_F(BitmapTest, APngClaimingMorePixelsThanItsBytesHoldIsRefusedWithoutAllocatingThem) {
  std::string pattern = (std::filesystem::temp_directory_path() / "bitmap_test_claims_XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  struct Case {
    std::uint32_t width, height;
  };
  std::vector<Filename> claims;
  for (const Case c : {Case{16384, 16384}, Case{16384, 1}, Case{1, 16384}, Case{4096, 4096}}) {
    const std::string bytes = testing::ClaimingPng(c.width, c.height);
    claims.emplace_back(dir / ("claim_" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".png"));
    std::ofstream(claims.back().GetPath(), std::ios::binary) << bytes;
  }
  EXPECT_EQ(std::filesystem::file_size(claims[0].GetPath()), 66u);
  // In a child whose address space leaves 128 MB free: a 1 GB allocation would end it.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (!kSanitized) {
      const rlim_t limit = MappedBytes() + (rlim_t(128) << 20);
      const rlimit r{limit, limit};
      ::setrlimit(RLIMIT_AS, &r);
    }
    int wrong = 0;
    for (const Filename& f : claims) {
      BaseBitmap* b = BaseBitmap::Alloc();
      wrong += b->Init(f) == kImageFileStructure ? 0 : 1;
      BaseBitmap::Free(b);
    }
    ::_exit(wrong);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                              : "pictures not refused: " + std::to_string(WEXITSTATUS(status)));

  // A real picture packed as tightly as deflate goes (one colour) still loads.
  BaseBitmap* flat = BaseBitmap::Alloc();
  ASSERT_EQ(flat->Init(2048, 2048, 24), kImageOk);
  const Filename flat_file(dir / "flat.png");
  ASSERT_EQ(flat->Save(flat_file, kFilterPng), kImageOk);
  BaseBitmap* back = BaseBitmap::Alloc();
  EXPECT_EQ(back->Init(flat_file), kImageOk);
  EXPECT_EQ(back->GetBw(), 2048);
  BaseBitmap::Free(back);
  BaseBitmap::Free(flat);
  std::filesystem::remove_all(dir);
}

TEST(BitmapScale, EachPixelAveragesTheSourcePixelsUnderIt) {
  BaseBitmap* src = BaseBitmap::Alloc();
  BaseBitmap* dest = BaseBitmap::Alloc();
  ASSERT_EQ(src->Init(4, 2), kImageOk);
  // Left half black, right half: white above, grey 100 below.
  for (Int32 x = 2; x < 4; ++x) {
    src->SetPixel(x, 0, 255, 255, 255);
    src->SetPixel(x, 1, 100, 100, 100);
  }
  ASSERT_EQ(dest->Init(2, 1), kImageOk);
  ASSERT_TRUE(src->ScaleIt(dest));
  Int32 r, g, b;
  dest->GetPixel(0, 0, &r, &g, &b);
  EXPECT_EQ(r, 0);
  dest->GetPixel(1, 0, &r, &g, &b);
  EXPECT_EQ(r, 178);  // (255 + 255 + 100 + 100) / 4, rounded
  // Enlarging repeats the pixels.
  ASSERT_EQ(dest->Init(8, 4), kImageOk);
  ASSERT_TRUE(src->ScaleIt(dest));
  dest->GetPixel(5, 1, &r, &g, &b);
  EXPECT_EQ(r, 255);
  dest->GetPixel(7, 3, &r, &g, &b);
  EXPECT_EQ(r, 100);
  dest->GetPixel(3, 3, &r, &g, &b);
  EXPECT_EQ(r, 0);

  BaseBitmap* empty = BaseBitmap::Alloc();
  EXPECT_FALSE(empty->ScaleIt(dest));
  EXPECT_FALSE(src->ScaleIt(empty));
  EXPECT_FALSE(src->ScaleIt(nullptr));
  BaseBitmap::Free(empty);
  BaseBitmap::Free(src);
  BaseBitmap::Free(dest);
}

}  // namespace
}  // namespace cinema
