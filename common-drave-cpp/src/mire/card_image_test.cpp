#include "mire/card_image.h"

#include <gtest/gtest.h>

#include "mire/card_test_images.h"

namespace common_drave::mire {
namespace {

using common_drave::testing::kHugePngHeader;
using common_drave::testing::kSmallPng;
using common_drave::testing::kSmallPngPixels;

TEST(CardImageTest, DecodesAPngAsRgba) {
  const CardImage image = DecodeCardImage(kSmallPng);
  EXPECT_EQ(image.width, 4);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.rgba, kSmallPngPixels);
}

TEST(CardImageTest, DamagedOrOversizedPicturesGiveNoImage) {
  std::vector<uint8_t> truncated(kSmallPng.begin(), kSmallPng.begin() + 60);
  // An image data chunk whose length claims nearly 4 GiB.
  std::vector<uint8_t> long_chunk = kSmallPng;
  long_chunk[33] = 0xff, long_chunk[34] = 0xff, long_chunk[35] = 0xe3;
  std::vector<uint8_t> no_end(kSmallPng.begin(), kSmallPng.end() - 12);
  std::vector<uint8_t> bad_data = kSmallPng;
  for (std::size_t i = 41; i < 70; ++i) bad_data[i] ^= 0x5a;  // the compressed pixels
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    int64_t cap;
  } cases[] = {
      {"no bytes", {}, kMaxCardImagePixels},
      {"not a picture", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, kMaxCardImagePixels},
      {"truncated", truncated, kMaxCardImagePixels},
      {"a chunk longer than the file", long_chunk, kMaxCardImagePixels},
      {"no end chunk", no_end, kMaxCardImagePixels},
      {"damaged pixels", bad_data, kMaxCardImagePixels},
      {"above the cap", kHugePngHeader, kMaxCardImagePixels},
      {"above a given cap", kSmallPng, 7},
  };
  for (const auto& c : cases) EXPECT_TRUE(DecodeCardImage(c.bytes, c.cap).Empty()) << c.what;
  EXPECT_FALSE(DecodeCardImage(kSmallPng, 8).Empty());
}

}  // namespace
}  // namespace common_drave::mire
