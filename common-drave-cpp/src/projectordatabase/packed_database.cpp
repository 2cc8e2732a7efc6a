/*
 * Converts between a raw database image and a packed container, a fixed header followed by one
 * zlib stream. Unpacking checks the header first, then sizes its buffer from the announced length
 * and requires the stream to inflate to exactly that length. Packing deflates behind space left
 * for the header and writes the header afterwards. Both directions build the result in a local
 * vector and move it into the output as the last step, so a failure leaves the caller's buffer
 * alone and the input may even view that buffer.
 */
#include "projectordatabase/packed_database.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace common_drave {
namespace {

constexpr uint8_t kMagic[4] = {'T', 'L', 'V', 'Z'};
constexpr uint8_t kContainerVersion = 1;

Status Fail(std::string message) { return Status::Error(std::move(message)); }

// Starts at the highest byte, so the result does not depend on the host's byte order: 10 27 00 00
// 00 00 00 00 gives 0x27, then 0x2710, which is 10000.
uint64_t ReadLittleEndian64(const uint8_t* bytes) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

// The inverse: 70000 is 0x11170 and is stored as 70 11 01 followed by five zero bytes.
void WriteLittleEndian64(uint8_t* bytes, uint64_t value) {
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The container's texts for the compressor's result codes; zlib's own
// wording differs for some of them ("buffer error", "insufficient memory").
const char* ResultText(int code) {
  switch (code) {
    case Z_STREAM_END:
      return "stream end";
    case Z_NEED_DICT:
      return "need dictionary";
    case Z_ERRNO:
      return "file error";
    case Z_STREAM_ERROR:
      return "stream error";
    case Z_DATA_ERROR:
      return "data error";
    case Z_MEM_ERROR:
      return "out of memory";
    case Z_BUF_ERROR:
      return "buf error";
    case Z_VERSION_ERROR:
      return "version error";
    // Z_OK and codes without a text of their own fall through to zlib's wording.
    default:
      return zError(code);
  }
}

}  // namespace

// The null and length tests come first because memcmp reads four bytes. The version is left out on
// purpose of the result: a container of another version still counts as packed and gets its own
// message from the unpacker.
bool IsPackedDatabaseImage(const uint8_t* data, std::size_t size) {
  return data != nullptr && size >= kPackedDatabaseHeaderBytes &&
         std::memcmp(data, kMagic, sizeof kMagic) == 0;
}

bool IsPackedDatabaseImage(const std::vector<uint8_t>& bytes) {
  return IsPackedDatabaseImage(bytes.data(), bytes.size());
}

Status UnpackDatabaseImage(std::span<const uint8_t> input, std::vector<uint8_t>* output) {
  if (!output) return Fail("no output buffer");
  if (!IsPackedDatabaseImage(input.data(), input.size())) {
    return Fail("not a packed database");
  }
  if (input[4] != kContainerVersion) {
    return Fail("unsupported container version " + std::to_string(input[4]) +
                           " (this build reads version " + std::to_string(kContainerVersion) +
                           ")");
  }
  // Bytes 5 to 7 are skipped; the size field starts at byte 8.
  const uint64_t announced = ReadLittleEndian64(input.data() + 8);
  // Must come before the allocation, since the size is whatever the input says. It also keeps the
  // later casts to size_t and uLongf lossless.
  if (announced > kMaxPackedDatabaseImageBytes) {
    return Fail("container announces " + std::to_string(announced) +
                           " bytes, beyond the accepted maximum");
  }

  std::vector<uint8_t> image;
  try {
    image.resize(static_cast<std::size_t>(announced));
  } catch (const std::bad_alloc&) {
    return Fail(std::string("cannot inflate the database container: ") + ResultText(Z_MEM_ERROR));
  }
  const std::span<const uint8_t> payload = input.subspan(kPackedDatabaseHeaderBytes);
  const uLong payload_size = static_cast<uLong>(
      std::min<uint64_t>(payload.size(), std::numeric_limits<uLong>::max()));
  // An empty image still gets one byte of room, so that a stream holding more
  // than nothing is caught rather than silently cut.
  uint8_t spare = 0;
  uLongf produced = announced == 0 ? 1 : static_cast<uLongf>(announced);
  // The length goes in as the room available and comes out as the bytes written. A stream that
  // needs more room ends in Z_BUF_ERROR, one that breaks off early in Z_DATA_ERROR.
  int rc = uncompress(announced == 0 ? &spare : image.data(), &produced, payload.data(),
                      payload_size);
  // Can be true just for an announced size of 0, where the spare byte was filled: produced is 1
  // and zlib itself is content.
  if (rc == Z_OK && produced > announced) rc = Z_BUF_ERROR;
  if (rc != Z_OK) {
    return Fail(std::string("cannot inflate the database container: ") + ResultText(rc));
  }
  // zlib accepts a stream that ends early in the buffer, for example 10 bytes where 12 were
  // announced; the rest of the image would be zeros.
  if (produced != announced) {
    return Fail("container announces " + std::to_string(announced) +
                           " bytes but inflated to " + std::to_string(produced));
  }
  *output = std::move(image);
  return {};
}

Status PackDatabaseImage(std::span<const uint8_t> input, std::vector<uint8_t>* output) {
  if (!output) return Fail("no output buffer");
  // The reader refuses larger images, so such a container would be useless.
  if (input.size() > kMaxPackedDatabaseImageBytes) {
    return Fail("cannot pack a database image of " + std::to_string(input.size()) +
                           " bytes, beyond the accepted maximum");
  }
  const uLong input_size = static_cast<uLong>(input.size());
  const uLong bound = compressBound(input_size);
  std::vector<uint8_t> packed;
  try {
    // Room for the worst case, so incompressible input cannot run out of space.
    packed.resize(kPackedDatabaseHeaderBytes + bound);
  } catch (const std::bad_alloc&) {
    return Fail(std::string("cannot deflate the database: ") + ResultText(Z_MEM_ERROR));
  }
  uLongf compressed = bound;
  const int rc = compress2(packed.data() + kPackedDatabaseHeaderBytes, &compressed, input.data(),
                           input_size, Z_BEST_COMPRESSION);
  if (rc != Z_OK) return Fail(std::string("cannot deflate the database: ") + ResultText(rc));

  std::memcpy(packed.data(), kMagic, sizeof kMagic);
  packed[4] = kContainerVersion;
  packed[5] = packed[6] = packed[7] = 0;
  WriteLittleEndian64(packed.data() + 8, input.size());
  // Cuts the unused part of the worst-case room; the stream's real length is known just now.
  packed.resize(kPackedDatabaseHeaderBytes + compressed);
  packed.shrink_to_fit();
  *output = std::move(packed);
  return {};
}

}  // namespace common_drave
