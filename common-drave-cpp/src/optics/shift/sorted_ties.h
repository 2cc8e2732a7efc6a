#pragma once

// Where std::sort, ordering by key alone, leaves the elements of one key.
//
// std::sort is not stable: the order it gives equal keys follows from every
// key of the range. TiedInSortedOrder repeats the library's introsort (this
// standard library's: median-of-three pivot, unguarded partition, heap sort
// past the depth limit, a final insertion sort over runs of at most 16) on
// the parts of the range that hold the key only, which costs a few passes
// over the range instead of a sort. The insertion sort moves no element past
// an equal one, so the order of the key's elements is already settled when
// the partitioning ends.

#include <cstdint>
#include <utility>
#include <vector>

namespace common_drave {

using KeyedIndex = std::pair<double, std::uint32_t>;  // key, payload

// The payloads of the elements whose key equals `key` (none of the keys a
// NaN), in the order std::sort(keys, by .first) leaves them.
std::vector<std::uint32_t> TiedInSortedOrder(std::vector<KeyedIndex> keys, double key);

}  // namespace common_drave
