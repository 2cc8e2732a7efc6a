/*
 * Builds a JsonTree from JSON text and looks values up in it. JsonTree::Read empties the tree and
 * runs a JsonTreeReader, whose Value calls itself through Array and Object for nested values.
 * Strings with escapes and the members of closed lists and objects go into the tree's arena, while
 * the reader's stack and buffers are scratch space shared by all depths. Object leaves its keys
 * sorted and unique, and Find's binary search depends on that. A syntax error travels up as false,
 * and Read then empties the tree again.
 */
#include "json_tree.h"

#include <algorithm>
#include <cfenv>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#include <vector>

namespace cinema::internal {

// Searches the half-open range [lo, hi) with keys compared by bytes. With 5 members it tests index
// 2 first, then 1 or 4.
const JsonValue* JsonValue::Find(std::string_view key) const {
  if (kind_ != Kind::Object) return nullptr;
  std::size_t lo = 0, hi = count_;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    const int c = KeyAt(mid).compare(key);
    if (c == 0) return &ValueAt(mid);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return nullptr;
}

const JsonValue& JsonValue::At(std::string_view key) const {
  // Tested apart from Find, which gives null both for a missing key and for a value that is no
  // object, because the two cases need different messages.
  if (kind_ != Kind::Object) throw JsonAccessError(std::string("[json.exception.type_error.304] cannot use at() with ") + TypeName());
  const JsonValue* v = Find(key);
  if (!v) throw JsonAccessError("[json.exception.out_of_range.403] key '" + std::string(key) + "' not found");
  return *v;
}

std::string JsonValue::GetString() const {
  if (kind_ != Kind::String) throw JsonAccessError(std::string("[json.exception.type_error.302] type must be string, but is ") + TypeName());
  return std::string(text());
}

bool JsonValue::GetBool() const {
  if (kind_ != Kind::Boolean) throw JsonAccessError(std::string("[json.exception.type_error.302] type must be boolean, but is ") + TypeName());
  return b_;
}

// The fallback stands in for an absent key only. A member that is present but null, or of another
// kind, throws in GetString.
std::string JsonValue::StringOr(std::string_view key, std::string_view fallback) const {
  if (kind_ != Kind::Object) throw JsonAccessError(std::string("[json.exception.type_error.306] cannot use value() with ") + TypeName());
  const JsonValue* v = Find(key);
  return v ? v->GetString() : std::string(fallback);
}

bool JsonValue::BoolOr(std::string_view key, bool fallback) const {
  if (kind_ != Kind::Object) throw JsonAccessError(std::string("[json.exception.type_error.306] cannot use value() with ") + TypeName());
  const JsonValue* v = Find(key);
  return v ? v->GetBool() : fallback;
}

const char* JsonValue::TypeName() const {
  switch (kind_) {
    case Kind::Null: return "null";
    case Kind::Boolean: return "boolean";
    case Kind::String: return "string";
    case Kind::Array: return "array";
    case Kind::Object: return "object";
    default: return "number";
  }
}

// A recursive descent over the text; the members of an open list or object wait on one
// stack and move into the arena, side by side, when it closes.
class JsonTreeReader {
 public:
  // The rounding mode is read once for the whole text. std::from_chars rounds to nearest, so under
  // another mode Number has to take the strtod path.
  JsonTreeReader(JsonTree& tree, std::string_view text, int max_nesting)
      : tree_(tree), p_(text.data()), end_(text.data() + text.size()), max_nesting_(max_nesting),
        nearest_(std::fegetround() == FE_TONEAREST) {}

  bool Read() {
    // A byte order mark is skipped at the start only.
    if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
    SkipSpace();
    // Depth is raised on entering a list or object, so a max_nesting of 1 takes [1] and refuses
    // [[1]].
    if (!Value(tree_.root_, 0)) return false;
    SkipSpace();
    // A zero byte ends the text, as at the end of a C string.
    return p_ == end_ || *p_ == '\0';
  }

 private:
  using Kind = JsonValue::Kind;

  void SkipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  static std::uint32_t Count(std::size_t n) {
    // A JsonValue keeps its count in 32 bits. A larger one is reported as lack of memory instead
    // of being cut to a wrong length.
    if (n > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    return std::uint32_t(n);
  }

  // Copying bytes is enough because JsonValue is trivially copyable, and no destructor has to run
  // when the arena is released. A new member that owns memory would break both.
  JsonValue* Place(const JsonValue* first, std::size_t n) {
    if (n == 0) return nullptr;
    auto* out = static_cast<JsonValue*>(tree_.arena_.allocate(n * sizeof(JsonValue), alignof(JsonValue)));
    std::memcpy(static_cast<void*>(out), first, n * sizeof(JsonValue));
    return out;
  }

  // What follows the word is not looked at: "truex" passes here and is refused by the caller,
  // which finds an x where a separator or the end should be.
  bool Literal(const char* word, std::size_t n) {
    if (std::size_t(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
    p_ += n;
    return true;
  }

  // Expects white space to be skipped already and leaves p_ just past the value. On false, out may
  // be half filled and must not be used.
  bool Value(JsonValue& out, int depth) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{': return Object(out, depth + 1);
      case '[': return Array(out, depth + 1);
      case '"':
        out.kind_ = Kind::String;
        return String(out);
      case 't':
        out.kind_ = Kind::Boolean;
        out.b_ = true;
        return Literal("true", 4);
      case 'f':
        out.kind_ = Kind::Boolean;
        out.b_ = false;
        return Literal("false", 5);
      case 'n':
        out.kind_ = Kind::Null;
        return Literal("null", 4);
      default: return Number(out);
    }
  }

  bool Array(JsonValue& out, int depth) {
    // This bound also limits the recursion, and with it the use of the call stack.
    if (depth > max_nesting_) return false;
    ++p_;
    // Slots below mark belong to lists and objects still open. In [1,[2,3]] the inner list has
    // mark 1, pushes 2 and 3, moves them to the arena, cuts the stack back to 1 and is then pushed
    // itself as one value.
    const std::size_t mark = stack_.size();
    SkipSpace();
    if (p_ != end_ && *p_ == ']') {
      ++p_;
    } else {
      for (;;) {
        // A nested value leaves the stack as it found it.
        JsonValue v;
        if (!Value(v, depth)) return false;
        stack_.push_back(v);
        SkipSpace();
        if (p_ == end_) return false;
        // A value must follow the comma: in [1,] the closing bracket reaches Number, which refuses
        // it.
        if (*p_ == ',') {
          ++p_;
          SkipSpace();
          continue;
        }
        if (*p_ != ']') return false;
        ++p_;
        break;
      }
    }
    const std::size_t n = stack_.size() - mark;
    out.kind_ = Kind::Array;
    out.count_ = Count(n);
    out.items_ = Place(stack_.data() + mark, n);
    stack_.resize(mark);
    return true;
  }

  bool Object(JsonValue& out, int depth) {
    if (depth > max_nesting_) return false;
    ++p_;
    const std::size_t mark = stack_.size();
    SkipSpace();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
    } else {
      for (;;) {
        // Reached again after each comma, so a trailing comma as in {"a":1,} is refused here.
        if (p_ == end_ || *p_ != '"') return false;
        JsonValue key;
        // String fills in the bytes and the count but not the kind, which Value sets for ordinary
        // texts.
        key.kind_ = Kind::String;
        if (!String(key)) return false;
        SkipSpace();
        if (p_ == end_ || *p_ != ':') return false;
        ++p_;
        SkipSpace();
        JsonValue v;
        if (!Value(v, depth)) return false;
        stack_.push_back(key);
        stack_.push_back(v);
        SkipSpace();
        if (p_ == end_) return false;
        if (*p_ == ',') {
          ++p_;
          SkipSpace();
          continue;
        }
        if (*p_ != '}') return false;
        ++p_;
        break;
      }
    }
    std::size_t n = (stack_.size() - mark) / 2;
    // The pointer stays good because nothing more is pushed until the members have been placed.
    JsonValue* first = stack_.data() + mark;
    bool ordered = true;
    // The test is strict, so it also proves that no key repeats: two keys "a" in a row count as
    // unordered and take the path below.
    for (std::size_t i = 1; i < n && ordered; ++i) ordered = first[2 * i - 2].text() < first[2 * i].text();
    if (!ordered) {
      // Sorted by key, the last of equal keys kept (as a map assigned in order keeps it).
      pairs_.clear();
      // One pairs_ serves all depths, since nested objects are finished before their parent gets
      // here.
      for (std::size_t i = 0; i < n; ++i) pairs_.emplace_back(first[2 * i], first[2 * i + 1]);
      // The sort must be stable: equal keys then stay in source order, and the last of each run is
      // the one written last.
      std::stable_sort(pairs_.begin(), pairs_.end(),
                       [](const auto& a, const auto& b) { return a.first.text() < b.first.text(); });
      std::size_t kept = 0;
      for (std::size_t i = 0; i < n; ++i) {
        // An entry is dropped when its right neighbour has the same key. Members a:1, b:2, a:3
        // sort to a:1, a:3, b:2 and shrink to a:3, b:2.
        if (i + 1 < n && pairs_[i + 1].first.text() == pairs_[i].first.text()) continue;
        first[2 * kept] = pairs_[i].first;
        first[2 * kept + 1] = pairs_[i].second;
        ++kept;
      }
      n = kept;
    }
    out.kind_ = Kind::Object;
    out.count_ = Count(n);
    out.items_ = Place(first, 2 * n);
    stack_.resize(mark);
    return true;
  }

  static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // The four hex digits after "\u", or -1.
  int CodePoint() {
    // On failure p_ does not move. The digits 00E9 build up as 0, 0, 14 and 233.
    if (end_ - p_ < 4) return -1;
    int v = 0;
    for (int i = 0; i < 4; ++i) {
      const int h = Hex(p_[i]);
      if (h < 0) return -1;
      v = v * 16 + h;
    }
    p_ += 4;
    return v;
  }

  static bool InRange(const char* p, unsigned lo, unsigned hi) {
    // Compared as unsigned because char may be signed, and bytes from 0x80 up would then be
    // negative.
    const unsigned c = static_cast<unsigned char>(*p);
    return c >= lo && c <= hi;
  }

  // The bytes of one UTF-8 sequence starting at p_ (a lead byte of 0x80 or more) when they
  // are well formed, 0 when not.
  std::size_t SequenceLength() const {
    const unsigned c = static_cast<unsigned char>(*p_);
    const std::size_t left = std::size_t(end_ - p_);
    // Here n counts the bytes after the lead byte. The first of them has its own range, the rest
    // take 0x80 to 0xBF, and the length is tested first so nothing is read past the end.
    auto tail = [&](std::size_t n, unsigned lo, unsigned hi) -> std::size_t {
      if (left < n + 1 || !InRange(p_ + 1, lo, hi)) return 0;
      for (std::size_t i = 2; i <= n; ++i)
        if (!InRange(p_ + i, 0x80, 0xBF)) return 0;
      return n + 1;
    };
    // C0 and C1 could only start overlong forms, and F5 upwards would pass 0x10FFFF, so they fall
    // through to 0. The narrower second bytes after E0 and F0 refuse overlong forms, after ED
    // surrogates (ED A0 80 would be 0xD800), and after F4 values above 0x10FFFF.
    if (c >= 0xC2 && c <= 0xDF) return tail(1, 0x80, 0xBF);
    if (c == 0xE0) return tail(2, 0xA0, 0xBF);
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return tail(2, 0x80, 0xBF);
    if (c == 0xED) return tail(2, 0x80, 0x9F);
    if (c == 0xF0) return tail(3, 0x90, 0xBF);
    if (c >= 0xF1 && c <= 0xF3) return tail(3, 0x80, 0xBF);
    if (c == 0xF4) return tail(3, 0x80, 0x8F);
    return 0;
  }

  // The caller must not pass a surrogate; String refuses lone ones beforehand. 0x20AC becomes E2
  // 82 AC.
  static void AppendUtf8(std::string& s, unsigned cp) {
    if (cp < 0x80) {
      s += char(cp);
    } else if (cp <= 0x7FF) {
      s += char(0xC0 | (cp >> 6));
      s += char(0x80 | (cp & 0x3F));
    } else if (cp <= 0xFFFF) {
      s += char(0xE0 | (cp >> 12));
      s += char(0x80 | ((cp >> 6) & 0x3F));
      s += char(0x80 | (cp & 0x3F));
    } else {
      s += char(0xF0 | (cp >> 18));
      s += char(0x80 | ((cp >> 12) & 0x3F));
      s += char(0x80 | ((cp >> 6) & 0x3F));
      s += char(0x80 | (cp & 0x3F));
    }
  }

  // A text from its opening quote; one without escapes points into the source.
  bool String(JsonValue& out) {
    const char* start = ++p_;
    // Until this is true, text_ still holds an earlier string, which is why the appends below
    // depend on it.
    bool copied = false;
    for (;;) {
      if (p_ == end_) return false;
      const unsigned c = static_cast<unsigned char>(*p_);
      if (c == '"') break;
      // Raw control characters are refused, the zero byte among them, so a zero byte can end the
      // text after the value but not inside a string.
      if (c < 0x20) return false;
      if (c < 0x80 && c != '\\') {
        if (copied) text_ += char(c);
        ++p_;
        continue;
      }
      if (c >= 0x80) {
        const std::size_t n = SequenceLength();
        if (n == 0) return false;
        if (copied) text_.append(p_, n);
        p_ += n;
        continue;
      }
      // An escape: the text is copied from here on.
      if (!copied) {
        text_.assign(start, p_);
        copied = true;
      }
      if (++p_ == end_) return false;
      const char e = *p_++;
      switch (e) {
        case '"': text_ += '"'; break;
        case '\\': text_ += '\\'; break;
        case '/': text_ += '/'; break;
        case 'b': text_ += '\b'; break;
        case 'f': text_ += '\f'; break;
        case 'n': text_ += '\n'; break;
        case 'r': text_ += '\r'; break;
        case 't': text_ += '\t'; break;
        case 'u': {
          int cp = CodePoint();
          if (cp < 0) return false;
          // A high surrogate needs an escaped low one right behind it. D83D and DE00 give (0x3D <<
          // 10) + 0x200 + 0x10000 = 0x1F600.
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            const int low = CodePoint();
            // The -1 for bad digits is also below 0xDC00 and fails here.
            if (low < 0xDC00 || low > 0xDFFF) return false;
            cp = ((cp - 0xD800) << 10) + (low - 0xDC00) + 0x10000;
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return false;
          }
          AppendUtf8(text_, unsigned(cp));
          break;
        }
        default: return false;
      }
    }
    if (copied) {
      // The result moves to the arena because the next string with an escape overwrites text_.
      out.count_ = Count(text_.size());
      char* s = text_.empty() ? nullptr : static_cast<char*>(tree_.arena_.allocate(text_.size(), 1));
      if (s) std::memcpy(s, text_.data(), text_.size());
      out.s_ = s;
    } else {
      // p_ still stands on the closing quote, so the difference is the exact length; the quote is
      // passed afterwards.
      out.count_ = Count(std::size_t(p_ - start));
      out.s_ = start;
    }
    ++p_;
    return true;
  }

  static bool Digit(const char* p, const char* end) { return p != end && *p >= '0' && *p <= '9'; }

  // As the C library reads it in the current locale, with the text's point as its own (what
  // the DOM reader does): for a rounding mode other than to nearest, and past the range.
  double LibraryDouble(const char* first, const char* last) const {
    // strtod needs a terminated string, and the source text has no terminator after the number.
    std::string token(first, last);
    const char point = *std::localeconv()->decimal_point;
    if (point != '.') std::replace(token.begin(), token.end(), '.', point);
    return std::strtod(token.c_str(), nullptr);
  }

  bool Number(JsonValue& out) {
    const char* first = p_;
    if (*p_ == '-') ++p_;
    if (!Digit(p_, end_)) return false;
    // A leading zero stands alone: 012 is read as 0, and the caller then refuses the 1.
    if (*p_ == '0') {
      ++p_;
    } else {
      while (Digit(p_, end_)) ++p_;
    }
    bool integral = true;
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      if (!Digit(p_, end_)) return false;
      while (Digit(p_, end_)) ++p_;
      integral = false;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!Digit(p_, end_)) return false;
      while (Digit(p_, end_)) ++p_;
      integral = false;
    }
    // The sign picks the kind: 5 is Unsigned, -5 is Integer. An integer that does not fit 64 bits,
    // such as 18446744073709551616, goes on below and becomes a Float.
    if (integral) {
      if (*first == '-') {
        std::int64_t v = 0;
        if (std::from_chars(first, p_, v).ec == std::errc()) {
          out.kind_ = Kind::Integer;
          out.i_ = v;
          return true;
        }
      } else {
        std::uint64_t v = 0;
        if (std::from_chars(first, p_, v).ec == std::errc()) {
          out.kind_ = Kind::Unsigned;
          out.u_ = v;
          return true;
        }
      }
    }
    double d = 0;
    // from_chars also reports an error for numbers too small, such as 1e-400. strtod turns that
    // into a finite value, which is kept, while 1e400 becomes infinite and is refused.
    if (!nearest_ || std::from_chars(first, p_, d).ec != std::errc()) d = LibraryDouble(first, p_);
    if (!std::isfinite(d)) return false;  // an overflow is no number
    out.kind_ = Kind::Float;
    out.f_ = d;
    return true;
  }

  JsonTree& tree_;
  const char* p_;
  const char* end_;
  int max_nesting_;
  bool nearest_;
  // Members of the lists and objects still open, the innermost on top; an object's member takes
  // two slots, key then value.
  std::vector<JsonValue> stack_;
  std::vector<std::pair<JsonValue, JsonValue>> pairs_;
  std::string text_;
};

bool JsonTree::Read(std::string_view text, int max_nesting) {
  // Pointers and views into the arena from an earlier Read are no longer valid after this.
  arena_.release();
  root_ = JsonValue();
  JsonTreeReader reader(*this, text, max_nesting);
  if (reader.Read()) return true;
  // root_ may already point to members in the arena, so the two are always reset together.
  arena_.release();
  root_ = JsonValue();
  return false;
}

// Counts brackets without matching them. For valid JSON the result is the smallest max_nesting
// that Read accepts, so [[1],2] gives 2. Stray closing brackets push the depth below zero, and
// "]][[" gives 0.
int JsonNesting(std::string_view text) {
  int depth = 0, deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        // Steps over the escaped character, so an escaped quote does not end the string.
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace cinema::internal
