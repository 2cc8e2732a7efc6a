// Pictures read at most a side: averaged down while read, within the bound as before, and
// interlaced ones that would need the whole picture refused with a reason.
#include "picture_read.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "cinema_testing.h"

namespace cinema {
namespace {

// Writes an 8-bit RGB PNG whose pixel (x, y) is colour(x, y), row by row.
bool WritePng(const std::filesystem::path& path, png_uint_32 w, png_uint_32 h, bool interlaced,
              const std::function<std::array<unsigned char, 3>(png_uint_32, png_uint_32)>& colour) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<unsigned char> row(std::size_t(w) * 3);
  volatile bool ok = false;  // set after setjmp
  if (!png || !info) {
    // nothing written
  } else if (setjmp(png_jmpbuf(png))) {
    ok = false;
  } else {
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
      for (png_uint_32 y = 0; y < h; ++y) {
        for (png_uint_32 x = 0; x < w; ++x) {
          const auto c = colour(x, y);
          std::copy(c.begin(), c.end(), row.begin() + std::ptrdiff_t(x) * 3);
        }
        png_write_row(png, row.data());
      }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, info ? &info : nullptr);
  std::fclose(f);
  return ok;
}

class PictureReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetHost();
    dir_ = std::filesystem::temp_directory_path() / ("picture_read_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    bmp_ = BaseBitmap::Alloc();
  }
  void TearDown() override {
    BaseBitmap::Free(bmp_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path dir_;
  BaseBitmap* bmp_ = nullptr;
};

// A 10 x 5 picture read at most 4 a side: factor 3 (the smallest with 10 / 3 <= 4), so 4 x 2
// pixels, each the rounded mean of its block (the last column and row blocks are narrower).
TEST_F(PictureReadTest, ALargerPictureIsAveragedDownByTheSmallestWholeFactor) {
  const std::filesystem::path file = dir_ / "ramp.png";
  // Red is x * 10, green y * 20, blue 255.
  ASSERT_TRUE(WritePng(file, 10, 5, false, [](png_uint_32 x, png_uint_32 y) {
    return std::array<unsigned char, 3>{static_cast<unsigned char>(x * 10), static_cast<unsigned char>(y * 20), 255};
  }));
  std::string why;
  ASSERT_EQ(internal::LoadPictureAtMost(file, 4, bmp_, &why), kImageOk);
  EXPECT_TRUE(why.empty());
  ASSERT_EQ(bmp_->GetBw(), 4);
  ASSERT_EQ(bmp_->GetBh(), 2);
  // Column blocks x 0-2, 3-5, 6-8, 9: red means 10, 40, 70, 90. Row blocks y 0-2, 3-4: green
  // means 20, 70.
  const int red[4] = {10, 40, 70, 90}, green[2] = {20, 70};
  for (Int32 y = 0; y < 2; ++y)
    for (Int32 x = 0; x < 4; ++x) {
      Int32 r, g, b;
      bmp_->GetPixel(x, y, &r, &g, &b);
      EXPECT_EQ(r, red[x]) << x << "," << y;
      EXPECT_EQ(g, green[y]) << x << "," << y;
      EXPECT_EQ(b, 255);
      EXPECT_EQ(bmp_->GetAlphaPixel(x, y), 255);
    }
}

// The slide picture of the viewport and renders: 16000 wide becomes 16000 / 4 = 4000 within
// the texture's 4096; a picture within the bound is read whole, as the loader reads it.
TEST_F(PictureReadTest, PicturesAreReadAtMostTheTextureSide) {
  const std::filesystem::path wide = dir_ / "wide.png", small = dir_ / "small.png";
  const auto grey = [](png_uint_32 x, png_uint_32) {
    const unsigned char v = static_cast<unsigned char>(x % 256);
    return std::array<unsigned char, 3>{v, v, v};
  };
  ASSERT_TRUE(WritePng(wide, 16000, 9, false, grey));
  ASSERT_TRUE(WritePng(small, 300, 200, false, grey));
  ASSERT_EQ(internal::LoadPictureAtMost(wide, internal::kMaxPictureSide, bmp_, nullptr), kImageOk);
  EXPECT_EQ(bmp_->GetBw(), 4000);
  EXPECT_EQ(bmp_->GetBh(), 3);  // 9 rows in blocks of 4: 4, 4, 1
  Int32 r, g, b;
  bmp_->GetPixel(1, 0, &r, &g, &b);
  EXPECT_EQ(r, 6);  // the mean of 4, 5, 6, 7 is 5.5, rounded half up
  ASSERT_EQ(internal::LoadPictureAtMost(small, internal::kMaxPictureSide, bmp_, nullptr), kImageOk);
  EXPECT_EQ(bmp_->GetBw(), 300);
  EXPECT_EQ(bmp_->GetBh(), 200);
  bmp_->GetPixel(299, 199, &r, &g, &b);
  EXPECT_EQ(r, 299 % 256);
}

// An interlaced picture above the bound would have to be held whole: refused, saying why; a
// damaged or missing one fails as the loader fails, leaving the bitmap as it was.
TEST_F(PictureReadTest, InterlacedLargePicturesAndDamagedFilesAreRefused) {
  const std::filesystem::path interlaced = dir_ / "interlaced.png";
  ASSERT_TRUE(WritePng(interlaced, 12, 12, true, [](png_uint_32, png_uint_32) {
    return std::array<unsigned char, 3>{1, 2, 3};
  }));
  std::string why;
  EXPECT_EQ(internal::LoadPictureAtMost(interlaced, 4, bmp_, &why), kImageWrongType);
  EXPECT_EQ(why, "an interlaced picture of 12 x 12 pixels, larger than 4 a side; save it without interlacing");
  EXPECT_EQ(bmp_->GetBw(), 0);
  why.clear();
  ASSERT_EQ(internal::LoadPictureAtMost(interlaced, 12, bmp_, &why), kImageOk);  // within: read whole
  EXPECT_TRUE(why.empty());
  EXPECT_EQ(bmp_->GetBw(), 12);

  // The rows of a 64 x 64 picture cut after its header: the stream ends early.
  const std::filesystem::path whole = dir_ / "whole.png", cut = dir_ / "cut.png";
  ASSERT_TRUE(WritePng(whole, 64, 64, false, [](png_uint_32 x, png_uint_32 y) {
    return std::array<unsigned char, 3>{static_cast<unsigned char>(x * 7 + y), static_cast<unsigned char>(y * 3), 9};
  }));
  const std::uintmax_t size = std::filesystem::file_size(whole);
  std::filesystem::copy_file(whole, cut);
  std::filesystem::resize_file(cut, size / 2);
  BaseBitmap* fresh = BaseBitmap::Alloc();
  EXPECT_EQ(internal::LoadPictureAtMost(cut, 16, fresh, nullptr), kImageFileStructure);
  EXPECT_EQ(fresh->GetBw(), 0);
  BaseBitmap::Free(fresh);
  EXPECT_EQ(internal::LoadPictureAtMost(dir_ / "missing.png", 16, bmp_, nullptr), kImageNotExisting);
}

}  // namespace
}  // namespace cinema
