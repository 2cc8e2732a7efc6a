#include "cinema/bitmap.h"

#include <gtest/gtest.h>

#include "cinema_testing.h"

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
