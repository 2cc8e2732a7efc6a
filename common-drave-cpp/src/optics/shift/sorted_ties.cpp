/*
 * Replays the partitioning of an introsort on a copy of the keys and drops each subrange that no
 * longer holds the wanted key. The tied payloads are then read from left to right, while other
 * elements may remain unsorted.
 */
#include "optics/shift/sorted_ties.h"

#include <algorithm>
#include <bit>

namespace common_drave {
namespace {

using Iterator = std::vector<KeyedIndex>::iterator;

constexpr std::ptrdiff_t kInsertionRun = 16;

bool KeyLess(const KeyedIndex& a, const KeyedIndex& b) { return a.first < b.first; }

// Which element is swapped matters as much as the median value, since each swap can reorder ties.
void MoveMedianToFirst(Iterator result, Iterator a, Iterator b, Iterator c) {
  if (KeyLess(*a, *b)) {
    if (KeyLess(*b, *c)) {
      std::iter_swap(result, b);
    } else if (KeyLess(*a, *c)) {
      std::iter_swap(result, c);
    } else {
      std::iter_swap(result, a);
    }
  } else if (KeyLess(*a, *c)) {
    std::iter_swap(result, a);
  } else if (KeyLess(*b, *c)) {
    std::iter_swap(result, c);
  } else {
    std::iter_swap(result, b);
  }
}

// The scans need no bounds check because the median of three leaves a stopper on both sides. Equal
// keys stop both scans and get swapped.
Iterator PartitionAroundPivot(Iterator first, Iterator last) {
  const Iterator mid = first + (last - first) / 2;
  MoveMedianToFirst(first, first + 1, mid, last - 1);
  const Iterator pivot = first;
  ++first;
  while (true) {
    while (KeyLess(*first, *pivot)) ++first;
    --last;
    while (KeyLess(*pivot, *last)) --last;
    if (!(first < last)) return first;
    std::iter_swap(first, last);
    ++first;
  }
}

bool Holds(Iterator first, Iterator last, double key) {
  return std::any_of(first, last, [key](const KeyedIndex& k) { return k.first == key; });
}

void IntrosortAround(Iterator first, Iterator last, int depth_limit, double key) {
  while (last - first > kInsertionRun) {
    if (!Holds(first, last, key)) return;
    if (depth_limit == 0) {
      std::partial_sort(first, last, last, KeyLess);
      return;
    }
    --depth_limit;
    const Iterator cut = PartitionAroundPivot(first, last);
    IntrosortAround(cut, last, depth_limit, key);
    last = cut;
  }
}

}  // namespace

std::vector<std::uint32_t> TiedInSortedOrder(std::vector<KeyedIndex> keys, double key) {
  if (!keys.empty()) {
    // Twice the floor of log2 of the size: 1000 keys give 2 * 9 = 18.
    const int depth = 2 * (std::bit_width(keys.size()) - 1);
    IntrosortAround(keys.begin(), keys.end(), depth, key);
  }
  std::vector<std::uint32_t> tied;
  for (const KeyedIndex& k : keys) {
    if (k.first == key) tied.push_back(k.second);
  }
  return tied;
}

}  // namespace common_drave
