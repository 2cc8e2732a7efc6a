/*
 * Checks the hash and its hexadecimal text against one table of inputs.
 */
#include "geometry/fnv1a.h"

#include <string>

#include <gtest/gtest.h>

namespace common_drave {
namespace {

TEST(Fnv1a64, TableOfKnownDigests) {
  struct Case {
    // A std::string carries its length, so a single zero byte is hashed as one byte, not as empty
    // input.
    std::string bytes;
    uint64_t hash;
    const char* hex;
  };
  const Case cases[] = {
      {"", 0x14650fb0739d0383ull, "14650fb0739d0383"},
      {"a", 0x44bd8ad473cd9906ull, "44bd8ad473cd9906"},
      {"foobar", 0x88fad7c0a8ff07f2ull, "88fad7c0a8ff07f2"},
      {"TalvoEngine", 0x0cd14d5836bcab79ull, "0cd14d5836bcab79"},  // leading zero digit kept
      {std::string(1, '\0'), 0x44bd2bd473ccf799ull, "44bd2bd473ccf799"},
      {"\xff\xfe", 0x9a50df00c533cebeull, "9a50df00c533cebe"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Fnv1a64(c.bytes.data(), c.bytes.size()), c.hash) << c.hex;
    EXPECT_EQ(Fnv1a64Hex(c.bytes.data(), c.bytes.size()), c.hex);
  }
  // Length 0 never reads the pointer, so null is allowed and the basis comes back.
  EXPECT_EQ(Fnv1a64(nullptr, 0), kFnv1a64Basis);
}

}  // namespace
}  // namespace common_drave
