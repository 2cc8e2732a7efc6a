/*
 * Tests the container reader and writer against each other and against zlib directly. The helpers
 * assemble containers byte by byte without the packer, so the reader is checked on input that the
 * packer would not write, such as false sizes, foreign versions and damaged streams. The packer's
 * output is in turn read by zlib's own inflater before the round trips rely on both sides. Output
 * buffers mostly start with a few marker bytes, which shows whether a call replaced them or left
 * them alone.
 */
#include "projectordatabase/packed_database.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <zlib.h>

#include <algorithm>
#include <random>

namespace common_drave {
namespace {

using Bytes = std::vector<uint8_t>;

// Takes version and size unchecked, so a test can announce something the payload does not hold.
// Eight leading bytes and eight size bytes make the 16-byte header.
Bytes Header(uint8_t version, uint64_t inflated_size) {
  Bytes header = {'T', 'L', 'V', 'Z', version, 0, 0, 0};
  for (int i = 0; i < 8; ++i) header.push_back(static_cast<uint8_t>(inflated_size >> (8 * i)));
  return header;
}

// Uses level 6 where the packer uses the highest, so the reader is also tried on streams the
// packer would not produce. The buffer starts at the worst-case size and is cut to the length zlib
// reports.
Bytes ZlibStream(const Bytes& image) {
  uLongf size = compressBound(image.size());
  Bytes stream(size);
  EXPECT_EQ(compress2(stream.data(), &size, image.data(), image.size(), 6), Z_OK);
  stream.resize(size);
  return stream;
}

Bytes Container(uint8_t version, uint64_t inflated_size, const Bytes& payload) {
  Bytes container = Header(version, inflated_size);
  container.insert(container.end(), payload.begin(), payload.end());
  return container;
}

// The same size and seed give the same bytes, as the standard fixes the output of mt19937, so a
// failing case can be repeated.
Bytes Image(std::size_t size, uint32_t seed) {
  Bytes image(size);
  std::mt19937 random(seed);
  // Runs of repeated bytes between random ones, roughly like database pages.
  for (std::size_t i = 0; i < size;) {
    // Runs are 1 to 300 bytes long; the minimum stops the last one at the end of the image.
    const std::size_t run = std::min<std::size_t>(size - i, random() % 300 + 1);
    const uint8_t byte = static_cast<uint8_t>(random());
    const bool repeat = random() % 2;
    for (std::size_t k = 0; k < run; ++k) image[i++] = repeat ? byte : static_cast<uint8_t>(random());
  }
  return image;
}

TEST(IsPackedDatabaseImage, NeedsTheMagicAndAFullHeader) {
  const Bytes packed = Container(1, 0, {});
  EXPECT_TRUE(IsPackedDatabaseImage(packed));
  EXPECT_TRUE(IsPackedDatabaseImage(packed.data(), packed.size()));
  EXPECT_TRUE(IsPackedDatabaseImage(Container(7, UINT64_MAX, {})));  // version and size not looked at
  // The magic is intact here, so the length alone decides: 15 is one byte short of a header.
  EXPECT_FALSE(IsPackedDatabaseImage(packed.data(), 15));
  // A sufficient size with a null pointer shows that the pointer is tested in its own right.
  EXPECT_FALSE(IsPackedDatabaseImage(nullptr, 16));
  EXPECT_FALSE(IsPackedDatabaseImage(Bytes{}));
  Bytes wrong = packed;
  wrong[3] = 'Y';
  EXPECT_FALSE(IsPackedDatabaseImage(wrong));
  // The start of a plain SQLite file, with its closing zero exactly 16 bytes long, so it passes
  // the length test and fails on the magic.
  const Bytes sqlite_header = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', 0};
  EXPECT_FALSE(IsPackedDatabaseImage(sqlite_header));
}

TEST(UnpackDatabaseImage, RefusesBadContainersWithTheirMessages) {
  const Bytes ten(10, 'a');
  const Bytes fourteen(14, 'b');
  const Bytes image = Image(5000, 1);
  const Bytes stream = ZlibStream(image);
  Bytes damaged_adler = Container(1, image.size(), stream);
  // A zlib stream ends with its Adler-32 value, so the image inflates in full and then fails the
  // comparison.
  damaged_adler.back() ^= 0x01;
  Bytes damaged_deflate = Container(1, image.size(), stream);
  // The first byte after the container header and the two zlib header bytes, where the deflate
  // data begins.
  damaged_deflate[16 + 2] ^= 0xff;
  Bytes bad_zlib_header = Container(1, image.size(), stream);
  // The two zlib header bytes, read as one number, must divide by 31. Level 6 writes 0x789c, which
  // is 30876 or 31 * 996; 0x799c is 31132 and leaves 8.
  bad_zlib_header[16] = 0x79;
  // Input runs out while the output still has room, which uncompress reports as a data error; with
  // the output full it would be a buf error.
  const Bytes truncated = Container(1, image.size(), Bytes(stream.begin(), stream.begin() + stream.size() / 2));
  // All of the image is there, but not the end of the stream: the output is full.
  const Bytes no_check_sum = Container(1, image.size(), Bytes(stream.begin(), stream.end() - 4));
  const Bytes header = Header(1, 0);
  const Bytes fifteen(header.begin(), header.begin() + 15);
  Bytes wrong_magic = Container(1, ten.size(), ZlibStream(ten));
  wrong_magic[0] = 't';

  struct Case {
    const char* name;
    Bytes input;
    std::string message;
  };
  // The expected texts follow the order of the reader's checks: magic and length, version,
  // announced size, then the stream. The version cases therefore carry a sound stream, so nothing
  // but the version can refuse them. With 12 bytes announced, a stream of 10 ends well and fails
  // the final comparison, while a stream of 14 fills the buffer with data left over and fails
  // inside zlib.
  const Case cases[] = {
      {"empty", {}, "not a packed database"},
      {"15 bytes with the magic", fifteen, "not a packed database"},
      {"wrong magic", wrong_magic, "not a packed database"},
      {"version 2", Container(2, 10, ZlibStream(ten)),
       "unsupported container version 2 (this build reads version 1)"},
      {"version 0", Container(0, 10, ZlibStream(ten)),
       "unsupported container version 0 (this build reads version 1)"},
      {"version 255", Container(255, 10, ZlibStream(ten)),
       "unsupported container version 255 (this build reads version 1)"},
      {"one byte over the maximum", Container(1, 536870913, ZlibStream(ten)),
       "container announces 536870913 bytes, beyond the accepted maximum"},
      {"largest announced size", Container(1, UINT64_MAX, {}),
       "container announces 18446744073709551615 bytes, beyond the accepted maximum"},
      {"stream shorter than announced", Container(1, 12, ZlibStream(ten)),
       "container announces 12 bytes but inflated to 10"},
      {"stream longer than announced", Container(1, 12, ZlibStream(fourteen)),
       "cannot inflate the database container: buf error"},
      {"one byte under an empty image", Container(1, 0, ZlibStream({'z'})),
       "cannot inflate the database container: buf error"},
      {"no payload", Container(1, 10, {}), "cannot inflate the database container: data error"},
      {"no payload, empty image", Container(1, 0, {}),
       "cannot inflate the database container: data error"},
      {"truncated stream", truncated, "cannot inflate the database container: data error"},
      {"stream without its check sum", no_check_sum,
       "cannot inflate the database container: buf error"},
      {"damaged check sum", damaged_adler, "cannot inflate the database container: data error"},
      {"damaged deflate data", damaged_deflate, "cannot inflate the database container: data error"},
      {"damaged zlib header", bad_zlib_header, "cannot inflate the database container: data error"},
      {"raw deflate without zlib wrapper", Container(1, 3, {0x4b, 0x4c, 0x4a, 0x06, 0x00}),
       "cannot inflate the database container: data error"},
  };
  for (const Case& c : cases) {
    Bytes output = {1, 2, 3};
    const Status unpacked = UnpackDatabaseImage(c.input, &output);
    EXPECT_FALSE(unpacked) << c.name;
    EXPECT_EQ(unpacked.message(), c.message) << c.name;
    EXPECT_EQ(output, (Bytes{1, 2, 3})) << c.name << ": output kept on failure";
    // A second call with the same arguments must fail the same way, with the output still holding
    // its markers.
    EXPECT_FALSE(UnpackDatabaseImage(c.input, &output)) << c.name << ": again";
    EXPECT_EQ(output, (Bytes{1, 2, 3})) << c.name;
  }
}

TEST(UnpackDatabaseImage, NeedsAnOutputBuffer) {
  Bytes packed;
  ASSERT_TRUE(PackDatabaseImage(Image(100, 2), &packed));
  const Status unpacked = UnpackDatabaseImage(packed, nullptr);
  EXPECT_FALSE(unpacked);
  EXPECT_EQ(unpacked.message(), "no output buffer");
  // Any bytes would do as input; the missing buffer is noticed before they are looked at.
  const Status repacked = PackDatabaseImage(packed, nullptr);
  EXPECT_FALSE(repacked);
  EXPECT_EQ(repacked.message(), "no output buffer");
}

TEST(UnpackDatabaseImage, AcceptsTheLargestAnnouncedSize) {
  // Passes the size check, allocates the whole image and only then finds the stream short.
  Bytes output;
  // The limit is inclusive: 536870912 is the maximum itself, while the table of refusals has the
  // value one higher.
  const Status unpacked = UnpackDatabaseImage(Container(1, 536870912, ZlibStream(Bytes(10, 'a'))), &output);
  EXPECT_FALSE(unpacked);
  EXPECT_EQ(unpacked.message(), "container announces 536870912 bytes but inflated to 10");
}

TEST(UnpackDatabaseImage, IgnoresReservedBytes) {
  const Bytes image = Image(3000, 3);
  Bytes packed = Container(1, image.size(), ZlibStream(image));
  // Nonzero values in the three bytes between the version and the size must change neither the
  // result nor the message.
  packed[5] = 0xff;
  packed[6] = 0x12;
  packed[7] = 0x80;
  Bytes output;
  const Status unpacked = UnpackDatabaseImage(packed, &output);
  ASSERT_TRUE(unpacked);
  EXPECT_EQ(output, image);
  EXPECT_EQ(unpacked.message(), "");
}

TEST(UnpackDatabaseImage, ReadsTheImageAndIgnoresBytesAfterTheStream) {
  // The payload is inflated in one call, which stops at the end of the zlib stream.
  const Bytes image = Image(2000, 4);
  Bytes packed = Container(1, image.size(), ZlibStream(image));
  // The announced size covers the image alone, so the five extra bytes do not disturb the length
  // comparison.
  packed.insert(packed.end(), {'t', 'r', 'a', 'i', 'l'});
  Bytes output;
  ASSERT_TRUE(UnpackDatabaseImage(packed, &output));
  EXPECT_EQ(output, image);
}

TEST(PackedDatabaseFileBound, IsTheHeaderAndTheWorstCaseStreamOfTheLargestImage) {
  // The header spells out zlib's formula because compressBound is no constant expression. For
  // 536870912 it adds 131072, 32768, 16 and 13, giving 537034781, and the container header makes
  // it 537034797. Linking a zlib with a different bound would show up here.
  EXPECT_EQ(kMaxPackedDatabaseFileBytes, kPackedDatabaseHeaderBytes + compressBound(kMaxPackedDatabaseImageBytes));
}

TEST(PackDatabaseImage, WritesTheHeaderAndOneZlibStream) {
  const Bytes image = Image(70000, 5);
  Bytes packed = {9, 9};
  const Status written = PackDatabaseImage(image, &packed);
  ASSERT_TRUE(written);
  EXPECT_EQ(written.message(), "");
  // Six is the two-byte zlib header plus the four-byte check sum. The assertion must stop the test
  // here, as the lines below index into the payload.
  ASSERT_GE(packed.size(), kPackedDatabaseHeaderBytes + 6);
  EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 16), Header(1, 70000));
  EXPECT_EQ(packed[16], 0x78);  // zlib header: deflate, 32 KiB window
  EXPECT_EQ(packed[17], 0xda);  // highest compression level
  // 0x78da is 30938, or 31 * 998.
  EXPECT_EQ((packed[16] * 256 + packed[17]) % 31, 0);

  // zlib's own one-shot inflater reads the payload, and it is the whole of it.
  Bytes inflated(image.size());
  uLongf inflated_size = inflated.size();
  uLong payload_size = packed.size() - 16;
  // Unlike uncompress, this call also writes back how much input it consumed, which is how bytes
  // after the stream would be noticed.
  ASSERT_EQ(uncompress2(inflated.data(), &inflated_size, packed.data() + 16, &payload_size), Z_OK);
  EXPECT_EQ(inflated_size, image.size());
  EXPECT_EQ(payload_size, packed.size() - 16);
  EXPECT_EQ(inflated, image);
}

TEST(PackDatabaseImage, RoundTripsRandomImages) {
  std::mt19937 random(11);
  // The empty image, sizes on either side of the 16-byte header length, and sizes at and just past
  // 64 KiB. The later rounds draw sizes below 300000.
  const std::size_t fixed_sizes[] = {0, 1, 15, 16, 4096, 65536, 65537};
  for (int i = 0; i < 60; ++i) {
    const std::size_t size = i < 7 ? fixed_sizes[i] : random() % 300000;
    Bytes image = Image(size, static_cast<uint32_t>(i));
    // Every fifth image becomes pure noise, which hardly compresses and so can make the stream
    // longer than the image; this exercises the packer's worst-case room.
    if (i % 5 == 0) std::generate(image.begin(), image.end(), [&] { return static_cast<uint8_t>(random()); });
    Bytes packed;
    const Status written = PackDatabaseImage(image, &packed);
    ASSERT_TRUE(written) << size << ": " << written.message();
    ASSERT_TRUE(IsPackedDatabaseImage(packed));
    Bytes unpacked = {7};
    const Status read = UnpackDatabaseImage(packed, &unpacked);
    ASSERT_TRUE(read) << size << ": " << read.message();
    EXPECT_EQ(unpacked, image) << size;
  }
}

TEST(PackDatabaseImage, RefusesImagesTheReaderWouldRefuse) {
  // Reserved address space only: the packer refuses before reading a byte.
  const std::size_t size = kMaxPackedDatabaseImageBytes + 1;
  // Anonymous pages take no memory until touched, so a span of more than 512 MiB costs next to
  // nothing here.
  void* memory = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  Bytes packed = {4};
  const Status written = PackDatabaseImage({static_cast<const uint8_t*>(memory), size}, &packed);
  EXPECT_FALSE(written);
  EXPECT_EQ(written.message(), "cannot pack a database image of 536870913 bytes, beyond the accepted maximum");
  EXPECT_EQ(packed, Bytes{4});
  // Reached even when a check above fails, because those are EXPECTs; the one ASSERT after the
  // mapping fires when there is nothing to unmap.
  munmap(memory, size);
}

}  // namespace
}  // namespace common_drave
