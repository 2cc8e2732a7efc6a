/*
 * Tests the lot runner from the comparison rules up to the finished result text. Small echo
 * handlers stand in for a real lot: they return their input or raise, depending on the function
 * name, so each case's outcome is set by the document alone. The streamed tests run one document
 * through both the tree and the streamed route and demand identical text, with a call counter
 * showing which route answered.
 */
#include "parity/lot_runner.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace common_drave {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// One call of CompareWithExpected from an empty path, with the full list of differences in order.
// Texts about the top level therefore begin with ": ".
struct CompareCase {
  const char* label;
  json actual;
  json expected;
  double absolute;
  double relative;
  std::vector<std::string> differences;
  double largest;
};

TEST(CompareWithExpected, FollowsTheRulesOfEachJsonType) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The inclusive bound uses 0.25, which a double holds exactly, so rounding cannot decide that
  // row. NaN is printed as null, as JSON has no form for it.
  const std::vector<CompareCase> cases = {
      {"integer against a close float", 2.0000004, 2, 1e-6, 0, {}, 4e-7},
      {"relative tolerance widens", 1000.5, 1000, 0, 0.001, {}, 0.5},
      {"absolute tolerance exceeded", 1.5, 1, 0.1, 0, {": 1.5 instead of 1"}, 0.5},
      {"bound is inclusive", 1.25, 1.0, 0.25, 0, {}, 0.25},
      {"unsigned and negative", -3, 5u, 1e-6, 0, {": -3 instead of 5"}, 8},
      {"NaN never passes", nan, 1.0, 1e9, 1e9, {": null instead of 1.0"}, inf},
      {"number expected", "2", 2, 1e-6, 0, {": number expected, got \"2\""}, 0},
      {"array of another length", json({1, 2, 3}), json({1, 2}), 1e-6, 0, {": [1,2,3] instead of [1,2]"}, 0},
      {"array against an object", json{{"a", 1}}, json({1}), 1e-6, 0, {": {\"a\":1} instead of [1]"}, 0},
      {"array elements by index", json({1.0, 2.5, 3.0}), json({1, 2, 3}), 1e-6, 0, {"[1]: 2.5 instead of 2"}, 0.5},
      {"extra members ignored", json{{"a", 1}, {"b", 2}}, json{{"a", 1}}, 1e-6, 0, {}, 0},
      {"missing member", json{{"a", json::object()}}, json{{"a", {{"b", 1}}}}, 1e-6, 0, {"a.b: missing"}, 0},
      {"object expected", json({1}), json{{"a", 1}}, 1e-6, 0, {": object expected, got [1]"}, 0},
      {"members in key order with paths",
       json{{"beam", {{"corners", {0, 0, 7}}}}, {"a", "x"}},
       json{{"beam", {{"corners", {0, 0, 2}}}}, {"a", "y"}, {"Z", true}},
       1e-6,
       0,
       {"Z: missing", "a: \"x\" instead of \"y\"", "beam.corners[2]: 7 instead of 2"},
       5},
      {"boolean against a number", 1, true, 1e-6, 0, {": 1 instead of true"}, 0},
      {"null against null", nullptr, nullptr, 0, 0, {}, 0},
      {"null against zero", 0, nullptr, 0, 0, {": 0 instead of null"}, 0},
      {"strings exactly", "a\n", "a", 0, 0, {": \"a\\n\" instead of \"a\""}, 0},
      {"float printing", 2.0, 3.0, 0, 0, {": 2.0 instead of 3.0"}, 1},
  };
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(c.label);
    double largest = 0.0;
    std::vector<std::string> differences;
    CompareWithExpected(c.actual, c.expected, c.absolute, c.relative, "", largest, differences);
    EXPECT_EQ(differences, c.differences);
    // Infinity is checked apart because the difference of two infinities is NaN, which EXPECT_NEAR
    // would not accept.
    if (std::isinf(c.largest)) {
      EXPECT_TRUE(std::isinf(largest));
    } else {
      // The slack covers rounding: 2.0000004 - 2 is not exactly the double written as 4e-7.
      EXPECT_NEAR(largest, c.largest, 1e-12);
    }
  }
}

TEST(CompareWithExpected, LargestDifferenceStaysInfiniteAfterNaN) {
  double largest = 0.0;
  std::vector<std::string> differences;
  // The second element differs by 4, which must be reported but must not replace the infinity left
  // by the first.
  CompareWithExpected(json({std::nan(""), 5.0}), json({1, 1}), 1e-6, 0, "v", largest, differences);
  EXPECT_TRUE(std::isinf(largest));
  EXPECT_THAT(differences, ElementsAre("v[0]: null instead of 1", "v[1]: 5.0 instead of 1"));
}

// "Raise" throws an error of its own and "Type" one of the JSON library, since the inputs used
// lack that member. Any other name, even an empty one, returns the input.
json EchoHandler(const std::string& function, const json& input) {
  if (function == "Raise") throw std::runtime_error("unknown function: Raise");
  if (function == "Type") return input.at("missing");
  return input;
}

constexpr LotTableEntry kTable[] = {{"echo", EchoHandler}};

json RunEcho(const json& document, const std::string& lot = "echo") { return RunParityLot(kTable, lot, document, "in.json"); }

TEST(RunParityLot, UnknownLotNamesItAndStopsThere) {
  // Names match exactly: another lot, another case of letters, a trailing space and an empty name
  // are all unknown.
  for (const char* name : {"L9", "Echo", "echo ", ""}) {
    const json r = RunEcho(json::array(), name);  // the document is not examined
    EXPECT_EQ(r, (json{{"format", 1}, {"lot", name}, {"in", "in.json"}, {"error", std::string("unknown lot: ") + name}}));
  }
}

TEST(RunParityLot, WithoutCasesCountsNothing) {
  // The document's own "format" and "lot" are ignored; the result shows the runner's format and
  // the lot that was asked for.
  const json r = RunEcho(json{{"format", 7}, {"lot", "other"}});
  EXPECT_EQ(r, (json{{"format", 1}, {"lot", "echo"}, {"in", "in.json"}, {"passed", 0}, {"failed", 0}, {"recorded", 0},
                     {"cases", json::array()}}));
}

TEST(RunParityLot, CountsPassedFailedAndRecordedCases) {
  // The difference is about 0.05 in the first three cases. It passes under the lot's 0.1, fails
  // under the case's own 0.01, and passes under the relative bound 1 * 0.06 with the absolute one
  // set to 0. Of the rest, "record" has no expectation and the last three raise, which makes 2
  // passed, 4 failed and 1 recorded.
  const json doc = json::parse(R"({
    "tolerance": 0.1,
    "cases": [
      {"name": "pass", "function": "Echo", "input": {"v": 1.05}, "expected": {"v": 1}},
      {"name": "fail", "function": "Echo", "input": {"v": 1.05}, "expected": {"v": 1}, "tolerance": 0.01},
      {"name": "rel", "function": "Echo", "input": {"v": 1.05}, "expected": {"v": 1}, "tolerance": 0, "rel_tolerance": 0.06},
      {"name": "record", "function": "Echo"},
      {"name": "raise", "function": "Raise", "expected": 1},
      {"name": "raise unexpected", "function": "Raise"},
      {"name": "type", "function": "Type", "input": {}}
    ]})");
  const json r = RunEcho(doc);
  EXPECT_EQ(r["passed"], 2);
  EXPECT_EQ(r["failed"], 4);
  EXPECT_EQ(r["recorded"], 1);
  const json& c = r["cases"];
  ASSERT_EQ(c.size(), 7u);
  // "max_error" is copied from the result because 1.05 - 1 is not exactly 0.05; its value is
  // checked with a tolerance just below.
  EXPECT_EQ(c[0], (json{{"name", "pass"}, {"function", "Echo"}, {"output", {{"v", 1.05}}}, {"expected", {{"v", 1}}},
                        {"max_error", c[0]["max_error"]}, {"ok", true}}));
  EXPECT_NEAR(c[0]["max_error"].get<double>(), 0.05, 1e-12);
  EXPECT_EQ(c[1]["ok"], false);
  EXPECT_EQ(c[1]["diffs"], json({"v: 1.05 instead of 1"}));
  EXPECT_EQ(c[2]["ok"], true);
  EXPECT_EQ(c[3], (json{{"name", "record"}, {"function", "Echo"}, {"output", json::object()}}));
  // The case gave an expectation, but a raise comes before any comparison, so "expected" is absent
  // from the result.
  EXPECT_EQ(c[4], (json{{"name", "raise"}, {"function", "Raise"}, {"error", "unknown function: Raise"}, {"ok", false}}));
  EXPECT_EQ(c[5]["ok"], false);
  EXPECT_FALSE(c[5].contains("output"));
  // Only a part is matched because the library puts its own error prefix before this text.
  EXPECT_THAT(c[6]["error"].get<std::string>(), HasSubstr("key 'missing' not found"));
}

TEST(RunParityLot, CasesDefaultTheirNameFunctionAndInput) {
  // Without an expectation there is no verdict, so the result has no "ok" member either.
  const json r = RunEcho(json::parse(R"({"cases": [{}]})"));
  EXPECT_EQ(r["cases"][0], (json{{"name", ""}, {"function", ""}, {"output", json::object()}}));
}

TEST(RunParityLot, CasesGivenAsAnObjectRunInKeyOrderAndNullRunsNothing) {
  // The text gives "b" first, but the library sorts members by key, so the case under "a" runs
  // first.
  const json r = RunEcho(json::parse(R"({"cases": {"b": {"name": "second"}, "a": {"name": "first"}}})"));
  ASSERT_EQ(r["cases"].size(), 2u);
  EXPECT_EQ(r["cases"][0]["name"], "first");
  EXPECT_EQ(RunEcho(json{{"cases", nullptr}})["cases"], json::array());
}

TEST(RunParityLot, DocumentsOfTheWrongShapeRaise) {
  // Each of these must raise out of the run, unlike a raising handler, which fails only its own
  // case.
  const std::vector<json> bad = {
      json::array(),
      json::parse(R"({"tolerance": "0.1"})"),
      json::parse(R"({"rel_tolerance": null})"),
      json::parse(R"({"cases": 5})"),
      json::parse(R"({"cases": [1]})"),
      json::parse(R"({"cases": [{"name": 3}]})"),
      json::parse(R"({"cases": [{"function": false}]})"),
  };
  for (const json& doc : bad) EXPECT_THROW(RunEcho(doc), std::exception) << doc.dump();
  // EXPECT_THROW cannot look at the message, so the exception is caught by hand, and ADD_FAILURE
  // reports a run that did not raise.
  try {
    RunEcho(json::parse(R"({"cases": [{"function": "Echo", "expected": 1, "tolerance": true}]})"));
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "number expected, got true");
  }
}

// The tree handler's answers, and the same written as they are made by the streamed handler
// for "Stream" and "StreamRaise".
int g_tree_calls = 0;

json StreamingTreeHandler(const std::string& function, const json& input) {
  // Counted before anything can throw, so raising cases are included.
  ++g_tree_calls;
  if (function == "StreamRaise") throw std::runtime_error("broken halfway");
  return EchoHandler(function, input);
}

// Writes a value piece by piece, as a real streamed handler would, so the sinks see every key and
// bracket; only scalars go through Value.
void Emit(const json& value, JsonSink& out) {
  if (value.is_object()) {
    out.BeginObject();
    for (const auto& [key, member] : value.items()) {
      out.Key(key);
      Emit(member, out);
    }
    out.End();
  } else if (value.is_array()) {
    out.BeginArray();
    for (const json& element : value) Emit(element, out);
    out.End();
  } else {
    out.Value(value);
  }
}

bool EchoStream(const std::string& function, const json& input, JsonSink& out) {
  if (function == "Stream") {
    Emit(input, out);
    return true;
  }
  // Throws with the array still open and one element written, so the test can show that a partial
  // output never reaches the result.
  if (function == "StreamRaise") {
    out.BeginArray();
    out.Int(1);
    throw std::runtime_error("broken halfway");
  }
  // Nothing has been written at this point, as the runner requires before it turns to the tree
  // handler.
  return false;
}

constexpr LotTableEntry kStreamingTable[] = {{"echo", StreamingTreeHandler}};
// The lot name must equal the one in the table above, or the runner would find no streamed handler
// and use the tree for every case.
constexpr LotStreamEntry kStreams[] = {{"echo", EchoStream}};

TEST(WriteParityLot, WritesTheTreesResultFileWithStreamedCases) {
  // In "pass", the members "x" and "z" are not in the expectation: they must not affect the
  // verdict but must still appear in the output. The id 2.04 is within 0.1 of 2.
  const json doc = json::parse(R"({
    "tolerance": 0.1,
    "cases": [
      {"name": "pass", "function": "Stream", "input": {"m": [{"id": 1, "x": [1, 2]}, {"id": 2.04}], "z": "\u00e9"},
       "expected": {"m": [{"id": 1}, {"id": 2}]}},
      {"name": "fail", "function": "Stream", "input": {"m": [{"id": 1}, {"id": 3}, {"id": 4}]},
       "expected": {"m": [{"id": 1}, {"id": 2}]}},
      {"name": "record", "function": "Stream", "input": {"a": [[], {}], "b": null}},
      {"name": "raise", "function": "StreamRaise", "expected": 1},
      {"name": "tree", "function": "Echo", "input": {"v": 1.05}, "expected": {"v": 1}},
      {"name": "type", "function": "Type", "input": {}}
    ]})");
  g_tree_calls = 0;
  const std::string tree_text = SerializeResultDocument(RunParityLot(kStreamingTable, "echo", doc, "in.json"));
  // Without streams each of the six cases calls the tree handler once, the raising ones included.
  EXPECT_EQ(g_tree_calls, 6);
  // Restarted to count the next run alone. There "pass", "record" and "raise" are finished by the
  // streamed handler, which leaves "fail", "tree" and "type" for the tree handler.
  g_tree_calls = 0;
  LotRunSummary summary;
  EXPECT_EQ(WriteParityLot(kStreamingTable, kStreams, "echo", doc, "in.json", &summary), tree_text);
  // The tree handler answered the functions without a streamed form, and the failing
  // comparison (its differences shown from the whole output: "m" of another length).
  EXPECT_EQ(g_tree_calls, 3);
  // The quotes carry backslashes because the difference is itself a string inside the JSON text.
  EXPECT_NE(tree_text.find(R"("m: [{\"id\":1},{\"id\":3},{\"id\":4}] instead of [{\"id\":1},{\"id\":2}]")"),
            std::string::npos);
  EXPECT_EQ(summary.passed, 2);  // pass, tree
  EXPECT_EQ(summary.failed, 3);  // fail, raise, type
  EXPECT_EQ(summary.recorded, 1);
  EXPECT_EQ(summary.error, "");

  // Without streamed handlers, and for an unknown lot.
  EXPECT_EQ(WriteParityLot(kStreamingTable, {}, "echo", doc, "in.json"), tree_text);
  // The summary of the earlier run is passed again and is overwritten as a whole.
  EXPECT_EQ(WriteParityLot(kStreamingTable, kStreams, "L9", doc, "in.json", &summary),
            SerializeResultDocument(RunParityLot(kStreamingTable, "L9", doc, "in.json")));
  EXPECT_EQ(summary.error, "unknown lot: L9");
}

TEST(WriteParityLot, DocumentsOfTheWrongShapeRaiseAsTheTreesRunDoes) {
  // The third document gets as far as a streamed output and raises only when the case's tolerance
  // is read for the comparison.
  for (const char* text : {R"({"tolerance": "0.1"})", R"({"cases": [1]})",
                           R"({"cases": [{"function": "Stream", "expected": 1, "tolerance": true}]})"}) {
    EXPECT_THROW(WriteParityLot(kStreamingTable, kStreams, "echo", json::parse(text), "in.json"), std::exception)
        << text;
  }
  // A bad tolerance of a case whose output raises is never read, as in the tree's run.
  const json doc = json::parse(R"({"cases": [{"function": "StreamRaise", "expected": 1, "tolerance": true}]})");
  EXPECT_EQ(WriteParityLot(kStreamingTable, kStreams, "echo", doc, "in.json"),
            SerializeResultDocument(RunParityLot(kStreamingTable, "echo", doc, "in.json")));
}

TEST(ParseLotDocument, IsStrict) {
  EXPECT_EQ(ParseLotDocument(R"({"cases": []})"), json::parse(R"({"cases": []})"));
  EXPECT_THROW(ParseLotDocument("{} {}"), json::parse_error);
  EXPECT_THROW(ParseLotDocument("// note\n{}"), json::parse_error);
  EXPECT_THROW(ParseLotDocument(""), json::parse_error);
  // A byte that is not valid UTF-8 is refused on reading, while SerializeResultDocument replaces
  // it on writing.
  EXPECT_THROW(ParseLotDocument("\"\xff\""), json::parse_error);
}

TEST(ParseLotDocument, RefusesDeepNesting) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // The library's parse_error is not a std::runtime_error, so this passes only if the depth guard
  // raised.
  EXPECT_THROW(ParseLotDocument(deep), std::runtime_error);
  const int ok_depth = kLotDocumentMaxDepth - 1;
  EXPECT_NO_THROW(ParseLotDocument(std::string(ok_depth, '[') + std::string(ok_depth, ']')));
}

TEST(SerializeResultDocument, IndentsByTwoSortsKeysAndReplacesInvalidUtf8) {
  // The path holds an invalid byte, which comes out as the three bytes of the replacement
  // character U+FFFD, and the NaN comes out as null.
  const json r = {{"lot", "L1"}, {"in", "bad\xff.json"}, {"format", 1}, {"max_error", std::nan("")}};
  EXPECT_EQ(SerializeResultDocument(r),
            "{\n  \"format\": 1,\n  \"in\": \"bad\xEF\xBF\xBD.json\",\n  \"lot\": \"L1\",\n  \"max_error\": null\n}\n");
}

}  // namespace
}  // namespace common_drave
