// Numbers of points kept once each, in the order they first come.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cinema::internal {

// Finds a point among those kept by its 64-bit hash, or takes it as the next one. An open
// table that grows with the points: a slot holds the hash's high half and a kept point's
// number + 1 (0: free); it starts at room for a quarter of the expected points (a mesh of quads
// shares each corner six ways). A point repeating one met shortly before (the corners of
// neighbouring polygons, in a mesh made row by row) is found in a small table of recent ones
// without reaching into the large one.
class FirstComeNumbering {
 public:
  explicit FirstComeNumbering(std::size_t expected) : recent_(kRecent, 0) {
    while (size_ < expected / 4) size_ *= 2;
    table_.assign(size_, 0);
  }

  // The number of the kept point that same(u) calls equal, or `next` when there is none (the
  // caller then keeps the point as number next). hash_of(u) gives the hash of kept point u
  // when the table grows.
  template <class Same, class HashOf>
  std::uint32_t Find(std::uint64_t h, std::uint32_t next, const Same& same, const HashOf& hash_of) {
    std::uint32_t& recent = recent_[(h >> 20) & (kRecent - 1)];
    if (recent && same(recent - 1)) return recent - 1;
    const std::uint64_t tag = h >> 32 << 32;
    std::size_t slot = h & (size_ - 1);
    for (; table_[slot]; slot = (slot + 1) & (size_ - 1))
      if ((table_[slot] & ~0xffffffffull) == tag && same(std::uint32_t(table_[slot] & 0xffffffffu) - 1)) {
        recent = std::uint32_t(table_[slot] & 0xffffffffu);
        return recent - 1;
      }
    if (2 * (std::size_t(next) + 1) <= size_) {
      table_[slot] = tag | (std::uint64_t(next) + 1);
    } else {
      size_ *= 2;
      table_.assign(size_, 0);
      for (std::uint32_t u = 0; u < next; ++u) Put(hash_of(u), u);
      Put(h, next);
    }
    recent = next + 1;
    return next;
  }

 private:
  static constexpr std::size_t kRecent = 16384;

  void Put(std::uint64_t h, std::uint32_t u) {
    std::size_t slot = h & (size_ - 1);
    while (table_[slot]) slot = (slot + 1) & (size_ - 1);
    table_[slot] = h >> 32 << 32 | (std::uint64_t(u) + 1);
  }

  std::size_t size_ = 1024;
  std::vector<std::uint64_t> table_;
  std::vector<std::uint32_t> recent_;  // a kept point's number + 1 by its hash's middle bits
};

}  // namespace cinema::internal
