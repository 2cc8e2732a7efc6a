// A JSON text read into a compact tree (host internal): each value is 16 bytes, the members
// of a list or an object lie side by side in one arena, and a text without escapes is not
// copied (it points into the source, which must outlive the tree). The reading accepts
// exactly the texts nlohmann::json::parse accepts and gives the same values: integers as
// signed or unsigned (floats where they do not fit), an object's members sorted by key
// with the last of equal keys kept, a zero byte after the value ending the text. The
// accessors that can fail throw JsonAccessError with the texts nlohmann's accessors give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory_resource>
#include <string>
#include <string_view>

#include "cinema/types.h"

namespace cinema::internal {

class JsonAccessError : public std::exception {
 public:
  explicit JsonAccessError(std::string text) : text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

class JsonValue {
 public:
  enum class Kind : std::uint8_t { Null, Boolean, Integer, Unsigned, Float, String, Array, Object };

  // The values a list, an object (its members' values, in key order) or any other value (the
  // value itself, null none) gives when iterated, as nlohmann's iteration does.
  class Range {
   public:
    // Steps over the values' slots (an object's a key and its value, the value `offset` into
    // it), so that no pointer goes past the end of the members.
    class Iterator {
     public:
      const JsonValue& operator*() const { return p_[offset_]; }
      Iterator& operator++() {
        p_ += stride_;
        return *this;
      }
      bool operator!=(const Iterator& o) const { return p_ != o.p_; }

     private:
      friend class Range;
      Iterator(const JsonValue* p, std::size_t stride, std::size_t offset) : p_(p), stride_(stride), offset_(offset) {}
      const JsonValue* p_;
      std::size_t stride_;
      std::size_t offset_;
    };
    Iterator begin() const { return {first_, stride_, offset_}; }
    Iterator end() const { return {first_ + count_ * stride_, stride_, offset_}; }

   private:
    friend class JsonValue;
    Range(const JsonValue* first, std::size_t count, std::size_t stride, std::size_t offset)
        : first_(first), count_(count), stride_(stride), offset_(offset) {}
    const JsonValue* first_;
    std::size_t count_;
    std::size_t stride_;
    std::size_t offset_;
  };

  JsonValue() : i_(0), count_(0), kind_(Kind::Null) {}
  // An empty list or object, or null.
  explicit JsonValue(Kind empty) : i_(0), count_(0), kind_(empty) {}

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::Null; }
  bool is_boolean() const { return kind_ == Kind::Boolean; }
  bool is_number() const { return kind_ == Kind::Integer || kind_ == Kind::Unsigned || kind_ == Kind::Float; }
  bool is_number_integer() const { return kind_ == Kind::Integer || kind_ == Kind::Unsigned; }
  bool is_number_unsigned() const { return kind_ == Kind::Unsigned; }
  bool is_string() const { return kind_ == Kind::String; }
  bool is_array() const { return kind_ == Kind::Array; }
  bool is_object() const { return kind_ == Kind::Object; }

  // nlohmann's size: null 0, a list or an object its members, any other value 1.
  std::size_t size() const {
    if (kind_ == Kind::Null) return 0;
    return kind_ == Kind::Array || kind_ == Kind::Object ? count_ : 1;
  }
  bool empty() const { return size() == 0; }

  bool boolean() const { return b_; }
  std::int64_t integer() const { return i_; }
  std::uint64_t unsigned_integer() const { return u_; }
  // A number as a double (an integer converted).
  double number() const {
    if (kind_ == Kind::Float) return f_;
    return kind_ == Kind::Unsigned ? double(u_) : double(i_);
  }
  std::string_view text() const { return {s_, count_}; }

  // The i-th value of a list.
  const JsonValue& operator[](std::size_t i) const { return items_[i]; }
  // An object's i-th member in key order.
  std::string_view KeyAt(std::size_t i) const { return items_[2 * i].text(); }
  const JsonValue& ValueAt(std::size_t i) const { return items_[2 * i + 1]; }

  Range Items() const {
    if (kind_ == Kind::Array) return {items_, count_, 1, 0};
    if (kind_ == Kind::Object) return {items_, count_, 2, 1};
    return {this, kind_ == Kind::Null ? 0u : 1u, 1, 0};
  }

  // The member of that key, or null when there is none or this is no object.
  CINEMA_API const JsonValue* Find(std::string_view key) const;
  bool Contains(std::string_view key) const { return Find(key) != nullptr; }
  // The member of that key; throws when this is no object or has none.
  CINEMA_API const JsonValue& At(std::string_view key) const;
  // The text or the bool; throws for any other value.
  CINEMA_API std::string GetString() const;
  CINEMA_API bool GetBool() const;
  // A member's text or bool, `fallback` when absent; throws for any other value.
  CINEMA_API std::string StringOr(std::string_view key, std::string_view fallback) const;
  CINEMA_API bool BoolOr(std::string_view key, bool fallback) const;
  CINEMA_API const char* TypeName() const;

 private:
  friend class JsonTreeReader;
  union {
    bool b_;
    std::int64_t i_;
    std::uint64_t u_;
    double f_;
    const char* s_;
    const JsonValue* items_;
  };
  std::uint32_t count_;  // a text's bytes, a list's or an object's members
  Kind kind_;
};
static_assert(sizeof(JsonValue) == 16);

// Owns what a read tree points to (but the source text).
class JsonTree {
 public:
  JsonTree() = default;
  JsonTree(const JsonTree&) = delete;
  JsonTree& operator=(const JsonTree&) = delete;

  // False for a text that is no JSON (the tree is then empty). Lists and objects nested
  // deeper than `max_nesting` are refused as well. Throws std::bad_alloc when out of memory.
  CINEMA_API bool Read(std::string_view text, int max_nesting);
  const JsonValue& Root() const { return root_; }

 private:
  friend class JsonTreeReader;
  std::pmr::monotonic_buffer_resource arena_{std::size_t(64) << 10};
  JsonValue root_;
};

// The deepest nesting of lists and objects in a text (what Read's bound counts; brackets in
// strings do not count). A text that is no JSON gives what its brackets give.
CINEMA_API int JsonNesting(std::string_view text);

}  // namespace cinema::internal
