#include "mire/card_image.h"

#include <gtest/gtest.h>

#include "mire/card_test_images.h"

namespace common_drave::mire {
namespace {

using common_drave::testing::kHugePngHeader;
using common_drave::testing::kSmallJpeg;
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

// A JPEG decodes; one whose Huffman table counts more codes than a table holds gives no image
// (and no read or write beyond the decoder's tables).
TEST(CardImageTest, DecodesAJpegAndRefusesOneWithAnOvercountedHuffmanTable) {
  const CardImage image = DecodeCardImage(kSmallJpeg);
  ASSERT_EQ(image.width, 4);
  ASSERT_EQ(image.height, 2);
  EXPECT_NEAR(image.rgba[0], 200, 8);
  EXPECT_NEAR(image.rgba[1], 40, 8);

  std::size_t dht = 2;
  while (!(kSmallJpeg[dht] == 0xff && kSmallJpeg[dht + 1] == 0xc4)) ++dht;
  std::vector<uint8_t> counted_257 = kSmallJpeg;  // the first table's 16 counts: 16 x 16 + 1
  for (std::size_t i = 0; i < 16; ++i) counted_257[dht + 5 + i] = 16;
  counted_257[dht + 20] = 17;
  std::vector<uint8_t> counted_256 = counted_257;
  counted_256[dht + 20] = 16;
  // Counts past the segment's end, from the bytes that follow it, as the decoder reads them.
  const std::vector<uint8_t> past_the_segment = {0xff, 0xd8, 0xff, 0xc4, 0x0a, 0x00, 0x00,
                                                 0xd8, 0xff, 0xc4, 0x0a, 0x00, 0x00};
  EXPECT_TRUE(DecodeCardImage(counted_257).Empty());
  EXPECT_TRUE(DecodeCardImage(past_the_segment).Empty());
  std::vector<uint8_t> after_fill_bytes = past_the_segment;  // the start marker after a fill byte
  after_fill_bytes.insert(after_fill_bytes.begin(), 0xff);
  EXPECT_TRUE(DecodeCardImage(after_fill_bytes).Empty());
  // 256 codes fit a table: the file is then only a damaged table, refused all the same.
  EXPECT_TRUE(DecodeCardImage(counted_256).Empty());
}

}  // namespace
}  // namespace common_drave::mire
