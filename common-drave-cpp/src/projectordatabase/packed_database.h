#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "records/status.h"

namespace common_drave {

// A packed database: a 16-byte header ("TLVZ", version 1, three reserved
// bytes, the inflated size as little-endian uint64) and one zlib stream
// holding a complete SQLite database image.
inline constexpr std::size_t kPackedDatabaseHeaderBytes = 16;
inline constexpr uint64_t kMaxPackedDatabaseImageBytes = 536870912;  // 512 MiB
// The largest container file the reader accepts: the header and the zlib
// stream of the largest accepted image at zlib's worst case (compressBound).
inline constexpr uint64_t kMaxPackedDatabaseFileBytes =
    kPackedDatabaseHeaderBytes + kMaxPackedDatabaseImageBytes + (kMaxPackedDatabaseImageBytes >> 12) +
    (kMaxPackedDatabaseImageBytes >> 14) + (kMaxPackedDatabaseImageBytes >> 25) + 13;

bool IsPackedDatabaseImage(const uint8_t* data, std::size_t size);
bool IsPackedDatabaseImage(const std::vector<uint8_t>& bytes);

// Both replace *output only on success; a failure carries its text.
Status UnpackDatabaseImage(std::span<const uint8_t> input, std::vector<uint8_t>* output);
Status PackDatabaseImage(std::span<const uint8_t> input, std::vector<uint8_t>* output);

}  // namespace common_drave
