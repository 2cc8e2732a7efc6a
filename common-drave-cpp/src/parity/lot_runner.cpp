#include "parity/lot_runner.h"

#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>

#include "parity/parity_json.h"

namespace common_drave {

using nlohmann::json;

json ParseLotDocument(std::string_view text) {
  const json::parser_callback_t depth_guard = [](int depth, json::parse_event_t, json&) {
    if (depth > kLotDocumentMaxDepth)
      throw std::runtime_error("lot file nested deeper than " + std::to_string(kLotDocumentMaxDepth) + " levels");
    return true;
  };
  return json::parse(text.begin(), text.end(), depth_guard, /*allow_exceptions=*/true, /*ignore_comments=*/false);
}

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
    const double e = expected.get<double>();
    const double d = std::fabs(actual.get<double>() - e);
    if (std::isnan(d)) {
      largest = std::numeric_limits<double>::infinity();
    } else if (d > largest) {
      largest = d;
    }
    if (!(d <= std::fabs(e) * relative + absolute)) instead();
  } else if (expected.is_array()) {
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
      const std::string member = path.empty() ? key : path + "." + key;
      const auto found = actual.find(key);
      if (found == actual.end()) {
        differences.push_back(member + ": missing");
      } else {
        CompareWithExpected(*found, value, absolute, relative, member, largest, differences);
      }
    }
  } else if (actual != expected) {
    instead();
  }
}

json RunParityLot(std::span<const LotTableEntry> table, const std::string& lot, const json& document,
                  const std::string& input_path) {
  json result = {{"format", 1}, {"lot", lot}, {"in", input_path}};
  LotHandler handler = nullptr;
  for (const LotTableEntry& entry : table) {
    if (lot == entry.name) {
      handler = entry.handler;
      break;
    }
  }
  if (!handler) {
    result["error"] = "unknown lot: " + lot;
    return result;
  }

  const double lot_tolerance = document.value("tolerance", 1e-6);
  const double lot_rel_tolerance = document.value("rel_tolerance", 0.0);
  const json cases = document.value("cases", json::array());
  int64_t passed = 0, failed = 0, recorded = 0;
  json results = json::array();
  for (const json& c : cases) {
    json r = {{"name", c.value("name", "")}, {"function", c.value("function", "")}};
    const auto input = c.find("input");
    json output;
    try {
      output = handler(r["function"].get_ref<const std::string&>(), input != c.end() ? *input : json::object());
    } catch (const std::exception& e) {
      r["error"] = e.what();
      r["ok"] = false;
      ++failed;
      results.push_back(std::move(r));
      continue;
    }
    const auto expected = c.find("expected");
    if (expected != c.end()) {
      const auto tolerance = c.find("tolerance");
      const auto rel_tolerance = c.find("rel_tolerance");
      const double absolute = tolerance != c.end() ? NumberFromJson(*tolerance) : lot_tolerance;
      const double relative = rel_tolerance != c.end() ? NumberFromJson(*rel_tolerance) : lot_rel_tolerance;
      double largest = 0.0;
      std::vector<std::string> differences;
      CompareWithExpected(output, *expected, absolute, relative, "", largest, differences);
      r["expected"] = *expected;
      r["max_error"] = largest;
      r["ok"] = differences.empty();
      if (differences.empty()) {
        ++passed;
      } else {
        r["diffs"] = std::move(differences);
        ++failed;
      }
    } else {
      ++recorded;
    }
    r["output"] = std::move(output);
    results.push_back(std::move(r));
  }
  result["passed"] = passed;
  result["failed"] = failed;
  result["recorded"] = recorded;
  result["cases"] = std::move(results);
  return result;
}

std::string SerializeResultDocument(const json& result) {
  return result.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace common_drave
