#include "projectormanager/hash_combine.h"

#include <gtest/gtest.h>

namespace common_drave {
namespace {

TEST(HashCombineTest, SubtractingTheGoldenConstantEqualsAddingItsComplement) {
  const uint64_t h = 0x0123456789ABCDEFull, v = 42;
  EXPECT_EQ(HashCombine(h, v), (h ^ v) * 0x100000001B3ull - 0x61C8864680B583EBull);
  EXPECT_EQ(HashCombine(kHashCombineSeed, true), HashCombine(kHashCombineSeed, uint64_t(1)));
  EXPECT_EQ(HashCombine(kHashCombineSeed, false), HashCombine(kHashCombineSeed, uint64_t(2)));
  EXPECT_NE(HashCombine(kHashCombineSeed, 0.0), HashCombine(kHashCombineSeed, -0.0)) << "doubles enter by their bits";
  EXPECT_NE(HashCombine(HashCombine(kHashCombineSeed, uint64_t(1)), uint64_t(2)),
            HashCombine(HashCombine(kHashCombineSeed, uint64_t(2)), uint64_t(1)))
      << "order matters";
}

}  // namespace
}  // namespace common_drave
