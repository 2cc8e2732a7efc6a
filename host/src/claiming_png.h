// Tests: a PNG file whose header claims a size that its few bytes cannot hold.
#pragma once

#include <cstdint>
#include <string>

namespace cinema::testing {

inline std::uint32_t PngCrc(const std::string& bytes) {
  std::uint32_t crc = 0xffffffffu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xffffffffu;
}

inline std::string PngBigEndian(std::uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

inline std::string PngChunk(const std::string& type, const std::string& data) {
  return PngBigEndian(std::uint32_t(data.size())) + type + data + PngBigEndian(PngCrc(type + data));
}

// An 8-bit RGBA PNG of width x height whose image data is the deflate stream of one byte.
inline std::string ClaimingPng(std::uint32_t width, std::uint32_t height) {
  const std::string ihdr = PngBigEndian(width) + PngBigEndian(height) + std::string("\x08\x06\x00\x00\x00", 5);
  const std::string idat("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9);
  return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) + PngChunk("IDAT", idat) + PngChunk("IEND", "");
}

}  // namespace cinema::testing
