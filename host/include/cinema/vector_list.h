// A short list of vectors that keeps up to four of them inline and only a longer list on the
// heap: a quad's points or colours in a draw record cost no allocation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "cinema/types.h"

namespace cinema {

class VectorList {
 public:
  static constexpr std::size_t kInline = 4;
  using value_type = Vector;
  using size_type = std::size_t;
  using iterator = Vector*;
  using const_iterator = const Vector*;

  VectorList() = default;
  VectorList(const Vector* first, const Vector* last) { assign(first, last); }
  VectorList(std::initializer_list<Vector> values) { assign(values.begin(), values.end()); }
  VectorList(const std::vector<Vector>& values) { assign(values.data(), values.data() + values.size()); }  // NOLINT
  VectorList(const VectorList& other) { assign(other.begin(), other.end()); }
  VectorList(VectorList&& other) noexcept { Take(other); }
  VectorList& operator=(const VectorList& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  VectorList& operator=(VectorList&& other) noexcept {
    if (this != &other) Take(other);
    return *this;
  }

  // Replaces the list with the vectors of [first, last), which must not lie in it.
  void assign(const Vector* first, const Vector* last) {
    const auto count = std::size_t(last - first);
    Vector* out = inline_.data();
    if (count > kInline) {
      heap_ = std::make_unique_for_overwrite<Vector[]>(count);
      out = heap_.get();
    } else {
      heap_.reset();
    }
    for (std::size_t i = 0; i < count; ++i) out[i] = first[i];
    size_ = count;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Vector* data() { return heap_ ? heap_.get() : inline_.data(); }
  const Vector* data() const { return heap_ ? heap_.get() : inline_.data(); }
  Vector* begin() { return data(); }
  Vector* end() { return data() + size_; }
  const Vector* begin() const { return data(); }
  const Vector* end() const { return data() + size_; }
  Vector& operator[](std::size_t i) { return data()[i]; }
  const Vector& operator[](std::size_t i) const { return data()[i]; }
  const Vector& front() const { return data()[0]; }
  const Vector& back() const { return data()[size_ - 1]; }

  friend bool operator==(const VectorList& a, const VectorList& b) { return Equal(a, b.data(), b.size()); }
  friend bool operator==(const VectorList& a, const std::vector<Vector>& b) { return Equal(a, b.data(), b.size()); }

 private:
  static bool Equal(const VectorList& a, const Vector* b, std::size_t count) {
    if (a.size() != count) return false;
    for (std::size_t i = 0; i < count; ++i)
      if (!(a[i] == b[i])) return false;
    return true;
  }
  void Take(VectorList& other) {
    inline_ = other.inline_;
    heap_ = std::move(other.heap_);
    size_ = other.size_;
    other.size_ = 0;
  }

  std::array<Vector, kInline> inline_;
  std::unique_ptr<Vector[]> heap_;  // the whole list when it is longer than kInline
  std::size_t size_ = 0;
};

}  // namespace cinema
