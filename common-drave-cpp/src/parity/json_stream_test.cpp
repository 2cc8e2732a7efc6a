/*
 * Feeds the JSON sinks with events and checks what comes out against nlohmann's own dump or tree.
 * Emit turns a tree into events, Dump and DumpAtDepth give the expected text, and Documents
 * supplies the values that the writer and the tree builder both have to reproduce. The writer
 * tests go on to detached values and to draining, where the drained pieces followed by what is
 * left in the string must equal the dump. The last tests cover event orders that must raise and
 * the pruning of a value by a guide.
 */
#include "parity/json_stream.h"

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace common_drave {
namespace {

using nlohmann::json;

// The events of a tree, scalars one by one (never as a whole value).
void Emit(const json& value, JsonSink& out) {
  // The recursion relies on nlohmann's objects iterating in ascending key order, which is the
  // order the sinks demand from Key. An object type that kept insertion order would make them
  // raise.
  switch (value.type()) {
    case json::value_t::object:
      out.BeginObject();
      for (const auto& [key, member] : value.items()) {
        out.Key(key);
        Emit(member, out);
      }
      out.End();
      return;
    case json::value_t::array:
      out.BeginArray();
      for (const json& element : value) Emit(element, out);
      out.End();
      return;
    case json::value_t::boolean:
      return out.Bool(value.get<bool>());
    case json::value_t::number_integer:
      return out.Int(value.get<int64_t>());
    // Signed and unsigned integers stay apart because 18446744073709551615 does not fit in
    // int64_t.
    case json::value_t::number_unsigned:
      return out.Unsigned(value.get<uint64_t>());
    case json::value_t::number_float:
      return out.Double(value.get<double>());
    case json::value_t::string:
      return out.String(value.get_ref<const std::string&>());
    // Null lands here, and so would a binary value.
    default:
      return out.Null();
  }
}

// The result file's form of a value.
std::string Dump(const json& value) { return value.dump(2, ' ', false, json::error_handler_t::replace); }

// The dump of a value nested depth levels down: every line after the first indented by two
// spaces per level.
std::string DumpAtDepth(const json& value, int depth) {
  std::string text;
  // At depth 1 the text "[\n  1\n]" becomes "[\n    1\n  ]". The first line gets no indent since
  // it continues a line already begun. A newline inside a JSON string is dumped as a backslash and
  // an n, so the raw newlines found here are all layout.
  for (const char c : Dump(value)) {
    text.push_back(c);
    if (c == '\n') text.append(std::size_t(2 * depth), ' ');
  }
  return text;
}

std::vector<json> Documents() {
  const double inf = std::numeric_limits<double>::infinity();
  // The numbers take in both ends of the integer types, the smallest subnormal, negative zero and
  // the three zeros of different type, of which 0.0 keeps its fraction in the text. NaN and the
  // infinities dump as null. The strings need escapes, hold multibyte characters or hold an
  // invalid byte, and the keys include an empty one and one with a quote.
  return {
      json::parse(R"({"a": [1, {}], "b": [], "c": {"d": null, "e": [true, false]}})"),
      json::array({0.1, -0.0, 1e300, 5e-324, 2.0, -17, 18446744073709551615u, std::nan(""), inf, -inf,
                   std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), 0, 0u, 0.0,
                   -1.7976931348623157e308, 2.2250738585072014e-308, 1e21, 1e-7, 123456789012345680.0}),
      json::array({"plain", "quote \" and \\ backslash", "tab\tline\nend", "\x01\x1f\x7f", "T\xC3\xA9l\xC3\xA9",
                   "bad \xff byte", ""}),
      json{{"\xC3\xA9t\xC3\xA9", 1}, {"a\"b", 2}, {"", json::object()}},
      json::object(),
      json::array(),
      json(3.25),
      json("top"),
      json(nullptr),
  };
}

TEST(JsonTextWriter, WritesTheTreesDumpAtAnyDepth) {
  for (const json& document : Documents()) {
    for (const int depth : {0, 3}) {
      SCOPED_TRACE(Dump(document) + " at depth " + std::to_string(depth));
      std::string text;
      JsonTextWriter writer(text, depth);
      Emit(document, writer);
      EXPECT_TRUE(writer.Complete());
      EXPECT_EQ(text, DumpAtDepth(document, depth));

      // A whole value inside an array as the same text as its events.
      std::string whole;
      // The document goes in twice, first through Value and then as events, so the second copy
      // also checks the comma and new line that follow a whole value.
      JsonTextWriter outer(whole, depth);
      outer.BeginArray();
      outer.Value(document);
      Emit(document, outer);
      outer.End();
      EXPECT_EQ(whole, DumpAtDepth(json::array({document, document}), depth));
    }
  }
}

TEST(JsonTextWriter, KnownText) {
  // Indented by two spaces per level, ": " after a key, empty containers on one line.
  std::string text;
  // At depth 1 the members sit at 2 * (1 + 1) = 4 spaces, the array's elements at 6 and the
  // closing brace at 2.
  JsonTextWriter writer(text, 1);
  writer.BeginObject();
  writer.Key("a");
  writer.BeginArray();
  writer.Int(1);
  writer.BeginObject();
  writer.End();
  writer.End();
  writer.Key("b");
  writer.Double(0.5);
  writer.End();
  EXPECT_EQ(text, "{\n    \"a\": [\n      1,\n      {}\n    ],\n    \"b\": 0.5\n  }");
}

TEST(JsonTextWriter, DetachedValueIsPlacedWhereItIsAttached) {
  std::string text;
  JsonTextWriter writer(text);
  writer.BeginObject();
  writer.Key("a");
  // Detached after Key, so the key and its colon are already in the text and the member waits for
  // its value until Attach.
  std::unique_ptr<JsonSink> detached = writer.Detach();
  Emit(json{{"x", {1, 2}}}, *detached);
  EXPECT_EQ(text, "{\n  \"a\": ");  // nothing of the detached value yet
  writer.Attach(std::move(detached));
  writer.Key("b");
  writer.Bool(true);
  writer.End();
  EXPECT_EQ(text, Dump(json{{"a", {{"x", {1, 2}}}}, {"b", true}}));
}

TEST(JsonTextWriter, DrainTakesTheTextAsContainersClose) {
  const json document = json::array({json::array({1, 2}), json{{"k", "v"}}, 3});
  std::string text, drained;
  int chunks = 0;
  JsonTextWriter writer(text);
  writer.SetDrain(
      [&](std::string_view chunk) {
        drained.append(chunk);
        ++chunks;
      },
      1);
  // With a chunk of 1, each closing container hands over what has gathered. The scalar 3 triggers
  // nothing by itself and leaves with the outer array's end, which also empties the string.
  Emit(document, writer);
  EXPECT_EQ(drained + text, Dump(document));
  EXPECT_EQ(chunks, 3);  // [1, 2], {"k": "v"} and the outer array
  EXPECT_TRUE(text.empty());
}

TEST(JsonTextWriter, NumbersAgainAndAgainKeepTheirText) {
  // Many numbers, most of them more than once, some close to others (one unit in the last
  // place apart) and enough different ones to replace kept texts: the dump's text each time.
  std::mt19937_64 random(20261230);
  std::vector<double> pool;
  for (int i = 0; i < 3000; ++i) {
    // Shifting by 11 leaves 53 random bits, as many as a double's significand holds, so the
    // quotient lies in [0, 1) without rounding. The exponent then runs from -40 to 39.
    const double v = std::ldexp(double(random() >> 11) / double(uint64_t(1) << 53), int(random() % 80) - 40);
    pool.push_back(random() % 2 ? -v : v);
    pool.push_back(std::nextafter(pool.back(), 0.0));
  }
  json numbers = json::array();
  // 40000 draws from a pool of 6000 values repeat each about seven times on average, with other
  // numbers in between.
  for (int i = 0; i < 40000; ++i) numbers.push_back(pool[random() % pool.size()]);
  for (int i = 0; i < 1000; ++i) numbers.push_back(int64_t(random()));
  std::string text;
  JsonTextWriter writer(text);
  Emit(numbers, writer);
  EXPECT_EQ(text, Dump(numbers));
}

TEST(JsonTextWriter, DrainTakesAttachedValuesWhole) {
  // Each attached value goes to the drain on its own once the text reaches the chunk.
  const json element = json{{"k", json::array({1.5, "v"})}};
  // A chunk of 1 drains at every chance, and 30 is less than one element's text. The whole text is
  // shorter than 1000 bytes, so there it stays in the string, which is why the check joins drained
  // and text.
  for (const std::size_t chunk : {1, 30, 1000}) {
    std::string text, drained;
    std::vector<std::string> chunks;
    JsonTextWriter writer(text, 2);
    writer.SetDrain([&](std::string_view piece) { chunks.emplace_back(piece); }, chunk);
    writer.BeginArray();
    for (int i = 0; i < 4; ++i) {
      std::unique_ptr<JsonSink> value = writer.Detach();
      Emit(element, *value);
      writer.Attach(std::move(value));
    }
    writer.End();
    for (const std::string& piece : chunks) drained += piece;
    SCOPED_TRACE(chunk);
    EXPECT_EQ(drained + text, DumpAtDepth(json::array({element, element, element, element}), 2));
    if (chunk == 1) {
      // The outer array's opening, each separator and each value apart, and its closing:
      // nine pieces.
      ASSERT_EQ(chunks.size(), 9u);
      // The array itself is at depth 2, so its elements are at depth 3 and the separator ends in 2
      // * 3 = 6 spaces.
      EXPECT_EQ(chunks[1], DumpAtDepth(element, 3));
      EXPECT_EQ(chunks[2], ",\n      ");
    }
  }
}

TEST(JsonSinks, RefuseMembersOutOfKeyOrderAndMisplacedEvents) {
  using Events = void (*)(JsonSink&);
  // Each sequence is valid up to its last event, which is the one that must raise. The lambdas
  // capture nothing, so they convert to plain function pointers and run against either sink.
  const std::vector<std::pair<const char*, Events>> cases = {
      {"keys out of order",
       [](JsonSink& s) {
         s.BeginObject();
         s.Key("b");
         s.Int(1);
         s.Key("a");
       }},
      {"a key twice",
       [](JsonSink& s) {
         s.BeginObject();
         s.Key("a");
         s.Int(1);
         s.Key("a");
       }},
      {"a member without its key",
       [](JsonSink& s) {
         s.BeginObject();
         s.Int(1);
       }},
      {"a key without its value",
       [](JsonSink& s) {
         s.BeginObject();
         s.Key("a");
         s.End();
       }},
      {"a key in an array",
       [](JsonSink& s) {
         s.BeginArray();
         s.Key("a");
       }},
      {"nothing to close", [](JsonSink& s) { s.End(); }},
      {"a second value",
       [](JsonSink& s) {
         s.Int(1);
         s.Int(2);
       }},
  };
  for (const auto& [label, events] : cases) {
    SCOPED_TRACE(label);
    std::string text;
    JsonTextWriter writer(text);
    EXPECT_THROW(events(writer), std::logic_error);
    JsonTreeBuilder tree;
    EXPECT_THROW(events(tree), std::logic_error);
  }
}

TEST(JsonTreeBuilder, BuildsTheTree) {
  for (const json& document : Documents()) {
    JsonTreeBuilder tree;
    Emit(document, tree);
    EXPECT_TRUE(tree.Complete());
    EXPECT_EQ(Dump(tree.Tree()), Dump(document));  // NaN compares unequal to itself: by text
  }
}

TEST(JsonPrunedSink, PassesOnWhatTheGuideNames) {
  struct Case {
    const char* label;
    json value, guide, pruned;
  };
  // Each row gives the value, the guide and the expected result. In the second, the guide's array
  // has one element: element 0 is pruned to its id, while elements 1 and 2 become null whatever
  // they held. The guide's scalars count only by kind, so the 0 beside "a" still lets 1 through,
  // and a member found only in the guide is not added.
  const std::vector<Case> cases = {
      {"members the guide names", json{{"a", 1}, {"b", {1, 2}}, {"c", "x"}}, json{{"a", 0}, {"c", 0}},
       json{{"a", 1}, {"c", "x"}}},
      {"nested, elements past the guide as null", json{{"m", {{{"id", 1}, {"x", 2}}, {{"id", 2}}, 7}}},
       json{{"m", {{{"id", 0}}}}}, json{{"m", {{{"id", 1}}, nullptr, nullptr}}}},
      {"whole where the guide is a scalar", json{{"a", {{"b", {1, 2}}}}}, json{{"a", 0}}, json{{"a", {{"b", {1, 2}}}}}},
      {"whole where the kinds differ", json{{"a", {1, 2}}}, json{{"a", {{"k", 1}}}}, json{{"a", {1, 2}}}},
      {"a member the guide names that is missing", json{{"b", 1}}, json{{"a", 1}}, json::object()},
      {"a scalar against a container", json(5), json::array({1}), json(5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    JsonTreeBuilder tree;
    // The pruning sink keeps references to the guide and the tree, so both must outlive it.
    JsonPrunedSink pruned(c.guide, tree);
    Emit(c.value, pruned);
    EXPECT_EQ(tree.Tree(), c.pruned);
  }
}

}  // namespace
}  // namespace common_drave
