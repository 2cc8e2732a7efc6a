#pragma once

// The plug-in's font for tests: the copy the build places in the plug-in folder.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace common_drave::testing {

inline const std::vector<uint8_t>& TestFontBytes() {
  static const std::vector<uint8_t> bytes = [] {
    std::ifstream in(TALVO_TEST_FONT_FILE, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

}  // namespace common_drave::testing
