// Fuzzes the scene reader's JSON tree against nlohmann's document on the same text: both
// refuse it, or both read it to the same values (kinds, numbers to the bit, texts, members
// in key order with the last of equal keys kept).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string_view>

#include "json_tree.h"

namespace {

using cinema::internal::JsonTree;
using cinema::internal::JsonValue;
using json = nlohmann::json;

constexpr int kMaxNesting = 64;

bool Same(const json& a, const JsonValue& b) {
  using Kind = JsonValue::Kind;
  switch (a.type()) {
    case json::value_t::null: return b.kind() == Kind::Null;
    case json::value_t::boolean: return b.kind() == Kind::Boolean && b.boolean() == a.get<bool>();
    case json::value_t::number_integer: return b.kind() == Kind::Integer && b.integer() == a.get<std::int64_t>();
    case json::value_t::number_unsigned: return b.kind() == Kind::Unsigned && b.unsigned_integer() == a.get<std::uint64_t>();
    case json::value_t::number_float: {
      if (b.kind() != Kind::Float) return false;
      const double x = a.get<double>(), y = b.number();
      return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case json::value_t::string: return b.kind() == Kind::String && b.text() == a.get_ref<const std::string&>();
    case json::value_t::array: {
      if (b.kind() != Kind::Array || b.size() != a.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (!Same(a[i], b[i])) return false;
      return true;
    }
    case json::value_t::object: {
      if (b.kind() != Kind::Object || b.size() != a.size()) return false;
      std::size_t i = 0;
      for (auto it = a.begin(); it != a.end(); ++it, ++i)
        if (b.KeyAt(i) != it.key() || !Same(it.value(), b.ValueAt(i))) return false;
      return true;
    }
    default: return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Both read nested lists by recursion (nlohmann frees them so): a bound keeps the stack small.
  if (cinema::internal::JsonNesting(text) > kMaxNesting) return 0;
  const json dom = json::parse(text.begin(), text.end(), nullptr, false);
  JsonTree tree;
  const bool read = tree.Read(text, kMaxNesting);
  if (read == dom.is_discarded()) std::abort();
  if (read && !Same(dom, tree.Root())) std::abort();
  return 0;
}
