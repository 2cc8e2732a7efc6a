/*
 * Runs a lot document case by case and writes a result document whose members come out in sorted
 * key order. The sink form of RunParityLot does the work; the other form and WriteParityLot only
 * give it a tree builder or a text writer. A case goes first to the lot's streamed handler, if
 * there is one, and falls back to the tree handler when StreamCase returns false. Both routes must
 * write the same members, so a change to one needs the same change in the other.
 */
#include "parity/lot_runner.h"

#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "parity/parity_json.h"

namespace common_drave {

using nlohmann::json;

json ParseLotDocument(std::string_view text) {
  // Throwing here stops the parse at the first event past the limit, which also bounds the
  // recursion of CompareWithExpected over a parsed expectation.
  const json::parser_callback_t depth_guard = [](int depth, json::parse_event_t, json&) {
    if (depth > kLotDocumentMaxDepth)
      throw std::runtime_error("lot file nested deeper than " + std::to_string(kLotDocumentMaxDepth) + " levels");
    return true;
  };
  return json::parse(text.begin(), text.end(), depth_guard, /*allow_exceptions=*/true, /*ignore_comments=*/false);
}

// The type of expected chooses the rule. Neither largest nor differences is reset here, because
// the recursion gathers into both; the caller starts them at zero and empty.
void CompareWithExpected(const json& actual, const json& expected, double absolute, double relative,
                         const std::string& path, double& largest, std::vector<std::string>& differences) {
  const auto instead = [&] {
    differences.push_back(path + ": " + CompactJson(actual) + " instead of " + CompactJson(expected));
  };
  if (expected.is_number()) {
    if (!actual.is_number()) {
      differences.push_back(path + ": number expected, got " + CompactJson(actual));
      return;
    }
    // Both sides are compared as doubles, so 2 matches 2.0, and -3 against an unsigned 5 differs
    // by 8 instead of wrapping.
    const double e = expected.get<double>();
    const double d = std::fabs(actual.get<double>() - e);
    // A NaN is not greater than anything, so without this branch it would leave no trace in
    // largest. Nothing later exceeds infinity, so the mark stays.
    if (std::isnan(d)) {
      largest = std::numeric_limits<double>::infinity();
    } else if (d > largest) {
      largest = d;
    }
    // The negated form makes a NaN fail, which d > bound would let pass. With expected 1000,
    // relative 0.001 and absolute 0 the bound is 1, so 1000.5 passes.
    if (!(d <= std::fabs(e) * relative + absolute)) instead();
  } else if (expected.is_array()) {
    // Equal lengths are also what keeps actual[i] in range below.
    if (!actual.is_array() || actual.size() != expected.size()) {
      instead();
      return;
    }
    for (std::size_t i = 0; i < expected.size(); ++i)
      CompareWithExpected(actual[i], expected[i], absolute, relative, path + "[" + std::to_string(i) + "]", largest,
                          differences);
  } else if (expected.is_object()) {
    if (!actual.is_object()) {
      differences.push_back(path + ": object expected, got " + CompactJson(actual));
      return;
    }
    for (const auto& [key, value] : expected.items()) {
      // The top level has no leading dot: "beam", then "beam.corners", then "beam.corners[2]".
      const std::string member = path.empty() ? key : path + "." + key;
      const auto found = actual.find(key);
      if (found == actual.end()) {
        differences.push_back(member + ": missing");
      } else {
        CompareWithExpected(*found, value, absolute, relative, member, largest, differences);
      }
    }
  } else if (actual != expected) {
    // Strings, booleans and null must be equal exactly, and 1 does not equal true.
    instead();
  }
}

namespace {

// In a run that finishes, each case raises exactly one of these by one, so their sum is the number
// of cases.
struct CaseCounts {
  int64_t passed = 0, failed = 0, recorded = 0;
};

struct Tolerances {
  double absolute, relative;
};

// The tolerances of a case: its own, else the lot's.
Tolerances CaseTolerances(const json& c, const Tolerances& lot) {
  // The two are looked up separately, so a case may override one and keep the lot's other.
  const auto tolerance = c.find("tolerance");
  const auto rel_tolerance = c.find("rel_tolerance");
  return {tolerance != c.end() ? NumberFromJson(*tolerance) : lot.absolute,
          rel_tolerance != c.end() ? NumberFromJson(*rel_tolerance) : lot.relative};
}

// A case's verdict on its output: "expected", "max_error", "ok" and "diffs" into r.
void JudgeOutput(const json& output, const json& expected, const Tolerances& tolerances, json& r,
                 CaseCounts& counts) {
  double largest = 0.0;
  std::vector<std::string> differences;
  CompareWithExpected(output, expected, tolerances.absolute, tolerances.relative, "", largest, differences);
  r["expected"] = expected;
  r["max_error"] = largest;
  r["ok"] = differences.empty();
  if (differences.empty()) {
    ++counts.passed;
  } else {
    r["diffs"] = std::move(differences);
    ++counts.failed;
  }
}

// The case's result through the handler's tree.
json RunCase(LotHandler handler, const json& c, json r, const Tolerances& lot, CaseCounts& counts) {
  const auto input = c.find("input");
  json output;
  try {
    output = handler(r["function"].get_ref<const std::string&>(), input != c.end() ? *input : json::object());
  } catch (const std::exception& e) {
    // A raising case counts as failed even without an expectation, and its result holds neither
    // "expected" nor "output".
    r["error"] = e.what();
    r["ok"] = false;
    ++counts.failed;
    return r;
  }
  const auto expected = c.find("expected");
  if (expected != c.end()) {
    // The tolerances are read outside the try block, so one that is not a number ends the whole
    // run instead of failing this case.
    JudgeOutput(output, *expected, CaseTolerances(c, lot), r, counts);
  } else {
    ++counts.recorded;
  }
  r["output"] = std::move(output);
  return r;
}

void WriteMembers(const json& r, JsonSink& out) {
  for (const auto& [key, value] : r.items()) {
    out.Key(key);
    out.Value(value);
  }
}

// The members of a case written through the streamed handler, into the case's open object:
// its output is made apart (the verdict comes before it), compared through the parts that the
// expectation names. False, with nothing written or counted, when the handler has no streamed
// form of the function or when the output differs from its expectation (the tree then shows
// the differences whole).
bool StreamCase(LotStreamHandler stream, const json& c, json r, const Tolerances& lot, CaseCounts& counts,
                JsonSink& out) {
  const auto input = c.find("input");
  const auto expected = c.find("expected");
  // The output goes to a sink of its own, so it can still be dropped after a raise or a failed
  // comparison without a trace in out.
  std::unique_ptr<JsonSink> made = out.Detach();
  JsonTreeBuilder named;
  std::optional<JsonPrunedSink> prune;
  std::optional<JsonTeeSink> tee;
  JsonSink* target = made.get();
  if (expected != c.end()) {
    prune.emplace(*expected, named);
    tee.emplace(*made, *prune);
    target = &*tee;
  }
  // The verdict is counted here first. If it is a failure, this count and the copy r are dropped,
  // and RunCase counts the case once.
  CaseCounts local;
  try {
    if (!stream(r["function"].get_ref<const std::string&>(), input != c.end() ? *input : json::object(), *target))
      return false;
  } catch (const std::exception& e) {
    r["error"] = e.what();
    r["ok"] = false;
    ++counts.failed;
    WriteMembers(r, out);
    return true;
  }
  if (expected != c.end()) {
    JudgeOutput(named.Tree(), *expected, CaseTolerances(c, lot), r, local);
    if (local.failed) return false;
  } else {
    ++local.recorded;
  }
  counts.passed += local.passed;
  counts.recorded += local.recorded;
  // "output" sorts after every other member of a case.
  WriteMembers(r, out);
  out.Key("output");
  out.Attach(std::move(made));
  return true;
}

}  // namespace

LotRunSummary RunParityLot(std::span<const LotTableEntry> table, std::span<const LotStreamEntry> streams,
                           const std::string& lot, const json& document, const std::string& input_path,
                           JsonSink& out) {
  LotHandler handler = nullptr;
  for (const LotTableEntry& entry : table) {
    if (lot == entry.name) {
      handler = entry.handler;
      break;
    }
  }
  LotRunSummary summary;
  out.BeginObject();
  // The lot is looked up before the document is touched, so an unknown lot gives its error
  // document whatever the shape of the input.
  if (!handler) {
    summary.error = "unknown lot: " + lot;
    out.Key("error");
    out.String(summary.error);
    out.Key("format");
    out.Int(1);
    out.Key("in");
    out.String(input_path);
    out.Key("lot");
    out.String(lot);
    out.End();
    return summary;
  }
  LotStreamHandler stream = nullptr;
  for (const LotStreamEntry& entry : streams) {
    if (lot == entry.name) {
      stream = entry.stream;
      break;
    }
  }

  const Tolerances tolerances{document.value("tolerance", 1e-6), document.value("rel_tolerance", 0.0)};
  // A null here runs no case, and an object runs its member values in key order.
  const json cases = document.value("cases", json::array());
  CaseCounts counts;
  out.Key("cases");
  out.BeginArray();
  for (const json& c : cases) {
    json r = {{"name", c.value("name", "")}, {"function", c.value("function", "")}};
    out.BeginObject();
    // StreamCase gets a copy of r, so r is still whole for RunCase when the streamed form
    // declines.
    if (!stream || !StreamCase(stream, c, r, tolerances, counts, out))
      WriteMembers(RunCase(handler, c, std::move(r), tolerances, counts), out);
    out.End();
  }
  out.End();
  // "cases" sorts before the counters, so they can be written once the cases are done, without
  // going back.
  out.Key("failed");
  out.Int(counts.failed);
  out.Key("format");
  out.Int(1);
  out.Key("in");
  out.String(input_path);
  out.Key("lot");
  out.String(lot);
  out.Key("passed");
  out.Int(counts.passed);
  out.Key("recorded");
  out.Int(counts.recorded);
  out.End();
  summary.passed = counts.passed;
  summary.failed = counts.failed;
  summary.recorded = counts.recorded;
  return summary;
}

json RunParityLot(std::span<const LotTableEntry> table, const std::string& lot, const json& document,
                  const std::string& input_path) {
  JsonTreeBuilder tree;
  RunParityLot(table, {}, lot, document, input_path, tree);
  return std::move(tree.Tree());
}

std::string WriteParityLot(std::span<const LotTableEntry> table, std::span<const LotStreamEntry> streams,
                           const std::string& lot, const json& document, const std::string& input_path,
                           LotRunSummary* summary) {
  std::string text;
  JsonTextWriter writer(text);
  const LotRunSummary run = RunParityLot(table, streams, lot, document, input_path, writer);
  text.push_back('\n');
  // Reached only when the run did not raise; otherwise the caller's summary keeps its old content.
  if (summary) *summary = run;
  return text;
}

std::string SerializeResultDocument(const json& result) {
  // With the replace handler, invalid UTF-8, for example in the input path, does not make dump
  // raise.
  return result.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace common_drave
