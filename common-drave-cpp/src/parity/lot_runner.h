#pragma once

// The lot runner: replays every case of a lot document through the lot's handler,
// compares each output with its expectation within tolerances and builds the result
// document. Single-threaded; keeps nothing between calls.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "parity/json_stream.h"

namespace common_drave {

// Replays one case: (function name, input) -> output. Raises a standard exception for a
// function it does not know or an input it cannot read; that fails the case only.
using LotHandler = nlohmann::json (*)(const std::string& function, const nlohmann::json& input);

struct LotTableEntry {
  const char* name;
  LotHandler handler;
};

// Writes the output of one case into out as it is made, for an output too large to hold as a
// tree, and returns true; returns false, writing nothing, for a function without this form
// (the lot's LotHandler then answers it). The output is the handler's, value for value.
using LotStreamHandler = bool (*)(const std::string& function, const nlohmann::json& input, JsonSink& out);

struct LotStreamEntry {
  const char* name;
  LotStreamHandler stream;
};

// What the console reports of a run: the counters, or the error of an unknown lot.
struct LotRunSummary {
  int64_t passed = 0, failed = 0, recorded = 0;
  std::string error;
};

// Lot documents nested deeper than this are refused while parsing.
inline constexpr int kLotDocumentMaxDepth = 512;

// Parses a whole lot file strictly (no comments, nothing after the document), raising the
// JSON library's parse error, or "lot file nested deeper than 512 levels".
nlohmann::json ParseLotDocument(std::string_view text);

// The result document: {"format": 1, "lot", "in"} plus either "error" ("unknown lot: "
// and the name, when no entry of table has that exact name) or the counters "passed",
// "failed", "recorded" and the "cases" results. Raises for a document of the wrong shape
// (not an object, tolerances that are not numbers, a case that is not an object or whose
// "name" or "function" is not a string).
nlohmann::json RunParityLot(std::span<const LotTableEntry> table, const std::string& lot,
                            const nlohmann::json& document, const std::string& input_path);
// The same document written into out as the cases run, a case of a lot named in streams
// through its streamed handler. A raised document leaves out incomplete.
LotRunSummary RunParityLot(std::span<const LotTableEntry> table, std::span<const LotStreamEntry> streams,
                           const std::string& lot, const nlohmann::json& document, const std::string& input_path,
                           JsonSink& out);
// The result file's text of that run: SerializeResultDocument of the document, made without
// its tree.
std::string WriteParityLot(std::span<const LotTableEntry> table, std::span<const LotStreamEntry> streams,
                           const std::string& lot, const nlohmann::json& document, const std::string& input_path,
                           LotRunSummary* summary = nullptr);

// Appends a text per difference of actual from expected, recursively from path (empty at
// the top level); largest becomes the largest numeric difference met, infinity when one
// is not a number. A number passes when |actual - expected| <= |expected| * relative +
// absolute. Members of actual that expected does not name are not looked at.
void CompareWithExpected(const nlohmann::json& actual, const nlohmann::json& expected, double absolute,
                         double relative, const std::string& path, double& largest,
                         std::vector<std::string>& differences);

// The result file's text: indented by two spaces, invalid UTF-8 replaced, one line feed.
std::string SerializeResultDocument(const nlohmann::json& result);

}  // namespace common_drave
