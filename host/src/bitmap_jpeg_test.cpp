// The JPEG saver: what libjpeg reads back from the memory file and from a file, the quality
// setting, and the failures the saver reports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema/container.h"
#include "cinema_testing.h"

namespace cinema {
namespace {

// The rows lie top to bottom without padding, so pixel (x, y) starts at (y * width + x) *
// components: in a 64-pixel-wide RGB picture, pixel (2, 2) starts at byte 390.
struct Decoded {
  int width = 0, height = 0, components = 0;
  std::vector<unsigned char> rgb;
};

// Reads our own output back; libjpeg's default error handler aborts the test on a broken file.
Decoded DecodeJpeg(std::string_view bytes) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr error{};
  // The error handler must be in place before jpeg_create_decompress, which already reports its
  // own failures through it.
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  // libjpeg reads straight from these bytes, so they must stay alive until decompression ends.
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);
  // The output sizes are final only once jpeg_start_decompress has run.
  Decoded out{int(info.output_width), int(info.output_height), int(info.output_components), {}};
  out.rgb.resize(std::size_t(out.width) * out.height * out.components);
  // jpeg_read_scanlines advances output_scanline, so it serves both as the loop counter and as the
  // index of the row to fill next.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = &out.rgb[std::size_t(info.output_scanline) * out.width * out.components];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return out;
}

class JpegSaverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetHost();
    bmp_ = BaseBitmap::Alloc();
    ASSERT_NE(bmp_, nullptr);
    // Left half red, right half blue, bottom quarter a grey ramp: a picture with edges.
    ASSERT_EQ(bmp_->Init(64, 32, 32), kImageOk);
    for (Int32 y = 0; y < 32; ++y)
      for (Int32 x = 0; x < 64; ++x) {
        // The ramp reaches 63 * 4 = 252, so it stays within a channel's 0 to 255.
        if (y >= 24) bmp_->SetPixel(x, y, x * 4, x * 4, x * 4);
        else if (x < 32) bmp_->SetPixel(x, y, 220, 30, 20);
        else bmp_->SetPixel(x, y, 10, 40, 200);
      }
    memory_ = MemoryFileStruct::Alloc();
    ASSERT_NE(memory_, nullptr);
  }
  void TearDown() override {
    MemoryFileStruct::Free(memory_);
    BaseBitmap::Free(bmp_);
    testing::ResetHost();
  }
  // Returns a copy, because the next save overwrites the memory file. A failed save is recorded
  // but does not stop the test.
  std::string SaveAt(Int32 quality) {
    BaseContainer settings;
    settings.SetInt32(kJpegSaveQuality, quality);
    EXPECT_EQ(bmp_->Save(memory_, kFilterJpeg, &settings, 0), kImageOk);
    return std::string(memory_->GetData());
  }
  BaseBitmap* bmp_ = nullptr;
  MemoryFileStruct* memory_ = nullptr;
};

TEST_F(JpegSaverTest, MemoryFileHoldsTheWholePictureInRgb) {
  const std::string bytes = SaveAt(90);
  ASSERT_GE(bytes.size(), 4u);
  // A JPEG stream opens with the start-of-image marker FF D8 and closes with end-of-image FF D9,
  // so a truncated stream would fail here.
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8");
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\xFF\xD9");
  const Decoded d = DecodeJpeg(bytes);
  ASSERT_EQ(d.width, 64);
  ASSERT_EQ(d.height, 32);
  ASSERT_EQ(d.components, 3);
  // Away from the edges every pixel comes back within a few levels of what was saved.
  int worst = 0;
  // Rows 2 to 21 stay above the ramp, which begins at row 24, and columns 28 and 36 keep clear of
  // the colour border at 32.
  for (Int32 y = 2; y < 22; ++y)
    for (Int32 x : {2, 10, 20, 28, 36, 44, 52, 60}) {
      Int32 r, g, b;
      bmp_->GetPixel(x, y, &r, &g, &b);
      const unsigned char* p = &d.rgb[(std::size_t(y) * 64 + x) * 3];
      worst = std::max({worst, std::abs(p[0] - r), std::abs(p[1] - g), std::abs(p[2] - b)});
    }
  // One bound covers 20 rows * 8 columns * 3 channels = 480 comparisons, since worst keeps the
  // largest difference.
  EXPECT_LE(worst, 12);
}

TEST_F(JpegSaverTest, QualityTradesSizeAndIsClamped) {
  const std::size_t q10 = SaveAt(10).size(), q90 = SaveAt(90).size(), q100 = SaveAt(100).size();
  EXPECT_LT(q10, q90);
  EXPECT_LT(q90, q100);
  // QualityOf clamps to 0 through 100, so 1000 encodes as 100 and -5 as 0, and equal settings give
  // equal sizes.
  EXPECT_EQ(SaveAt(1000).size(), q100);
  EXPECT_EQ(SaveAt(-5).size(), SaveAt(0).size());
  EXPECT_EQ(bmp_->Save(memory_, kFilterJpeg, nullptr, 0), kImageOk);  // the default quality
  EXPECT_EQ(memory_->GetData().size(), SaveAt(kJpegDefaultQuality).size());
}

TEST_F(JpegSaverTest, FileGetsTheSameBytesAsTheMemoryFile) {
  // The process id in the name keeps concurrent runs from sharing the file.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("jpeg_saver_" + std::to_string(::getpid()) + ".jpg");
  BaseContainer settings;
  settings.SetInt32(kJpegSaveQuality, 90);
  ASSERT_EQ(bmp_->Save(Filename(path), kFilterJpeg, &settings, 0), kImageOk);
  std::ifstream in(path, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::remove(path);
  // Both Save overloads go through EncodeJpegBytes, so equal quality must give identical bytes.
  EXPECT_EQ(written, SaveAt(90));
}

TEST_F(JpegSaverTest, FailuresAreReportedAndLeaveTheMemoryFileEmpty) {
  // Filling the memory file first makes the later emptiness check meaningful: Save itself must
  // have cleared the old picture.
  SaveAt(90);
  BaseBitmap* empty = BaseBitmap::Alloc();
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->Save(memory_, kFilterJpeg, nullptr, 0), kImageWrongType);
  EXPECT_TRUE(memory_->GetData().empty());
  BaseBitmap::Free(empty);

  SaveAt(90);
  // The memory overload writes JPEG alone, whereas the file overload hands other formats to the
  // three-argument Save.
  EXPECT_EQ(bmp_->Save(memory_, kFilterPng, nullptr, 0), kImageWrongType);
  EXPECT_TRUE(memory_->GetData().empty());
  // The cast gives the null a type, which selects the memory file overload.
  EXPECT_EQ(bmp_->Save(static_cast<MemoryFileStruct*>(nullptr), kFilterJpeg, nullptr, 0), kImageFileError);

  // Wider than JPEG allows: libjpeg's error comes back as a result, not as an exit.
  BaseBitmap* wide = BaseBitmap::Alloc();
  ASSERT_NE(wide, nullptr);
  ASSERT_EQ(wide->Init(kMaxBitmapSide, 1), kImageOk);
  SaveAt(90);
  // The error handler's longjmp makes CompressRows return false, which EncodeJpegBytes turns into
  // kImageWrongType.
  EXPECT_EQ(wide->Save(memory_, kFilterJpeg, nullptr, 0), kImageWrongType);
  EXPECT_TRUE(memory_->GetData().empty());
  BaseBitmap::Free(wide);

  // The memory file already exists, so the failure hits the check at the start of EncodeJpegBytes.
  testing::SetFailures({.allocation_countdown = 1});
  EXPECT_EQ(bmp_->Save(memory_, kFilterJpeg, nullptr, 0), kImageOutOfMemory);
  EXPECT_TRUE(memory_->GetData().empty());

  const std::filesystem::path path = std::filesystem::temp_directory_path() / "jpeg_saver_refused.jpg";
  testing::SetFailures({.file_writes = true});
  EXPECT_EQ(bmp_->Save(Filename(path), kFilterJpeg, nullptr, 0), kImageFileError);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(bmp_->Save(Filename(std::filesystem::temp_directory_path()), kFilterJpeg, nullptr, 0),
            kImageFileError);
}

}  // namespace
}  // namespace cinema
