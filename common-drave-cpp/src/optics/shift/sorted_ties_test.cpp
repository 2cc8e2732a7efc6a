#include "optics/shift/sorted_ties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace common_drave {
namespace {

std::vector<std::uint32_t> TiedAfterSort(std::vector<KeyedIndex> keys, double key) {
  std::sort(keys.begin(), keys.end(), [](const KeyedIndex& a, const KeyedIndex& b) { return a.first < b.first; });
  std::vector<std::uint32_t> tied;
  for (const KeyedIndex& k : keys) {
    if (k.first == key) tied.push_back(k.second);
  }
  return tied;
}

// Random ranges of every size around the insertion runs and far beyond,
// with few distinct keys (long runs of ties), many, sorted, reversed and
// organ-pipe orders (the depth limit's heap sort); every key asked about.
TEST(TiedInSortedOrder, OrdersTiesAsStdSortDoes) {
  std::mt19937_64 rng(3);
  const std::size_t sizes[] = {0, 1, 2, 15, 16, 17, 33, 100, 1000, 20000};
  for (std::size_t size : sizes) {
    for (int shape = 0; shape < 5; ++shape) {
      const std::uint64_t distinct = shape == 0 ? 3 : shape == 1 ? 50 : 1000000;
      std::vector<KeyedIndex> keys;
      for (std::uint32_t i = 0; i < size; ++i) keys.push_back({static_cast<double>(rng() % distinct), i});
      if (shape == 2) std::sort(keys.begin(), keys.end());
      if (shape == 3) std::sort(keys.rbegin(), keys.rend());
      if (shape == 4) {
        for (std::uint32_t i = 0; i < size; ++i) keys[i].first = static_cast<double>(std::min(i, static_cast<std::uint32_t>(size) - i) % 7);
      }
      std::vector<double> asked;
      for (std::size_t k = 0; k < std::min<std::size_t>(size, 8); ++k) asked.push_back(keys[rng() % size].first);
      asked.push_back(-1.0);  // no element
      for (double key : asked) {
        SCOPED_TRACE(testing::Message() << "size " << size << ", shape " << shape << ", key " << key);
        EXPECT_EQ(TiedInSortedOrder(keys, key), TiedAfterSort(keys, key));
      }
    }
  }
}

}  // namespace
}  // namespace common_drave
