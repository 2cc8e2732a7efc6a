#include "parity/calc_parity.h"

#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "cinema/console.h"
#include "cinema/files.h"
#include "parity/calc_parity_l10.h"
#include "parity/calc_parity_l12.h"
#include "parity/calc_parity_l8.h"
#include "parity/calc_parity_lots.h"
#include "parity/lot_l1.h"
#include "parity/probes/projector_probe_lots.h"

namespace talvo {

using nlohmann::json;

namespace {

// Process-wide, touched only on the thread that delivers the host's messages.
std::string g_pending_lot;
std::string g_pending_input;
std::string g_pending_output;
bool g_ready = false;

constexpr common_drave::LotTableEntry kLotTable[] = {
    {"adapter", LotAdapterHandler}, {"L1", common_drave::LotL1Handler},
    {"L2", DispatchGeneratorLotL2},           {"L3", LotL3Handler},
    {"L4", DispatchGeneratorLotL4},         {"L5", DispatchGeneratorLotL5},
    {"L6", LotL6Handler},           {"L7", LotL7Handler},
    {"L8", HandleCaseSetL8},           {"L10", HandleCaseSetL10},
    {"L11", HandleCaseSetL11},        {"L12", HandleCaseSetL12},
    {"L13", HandleCaseSetL13},         {"L14", DispatchGeneratorLotL14},
    {"L15", HandleCaseSetL15},        {"L16", HandleCaseSetL16},
    {"L17", DispatchGeneratorLotL17},         {"L18", DispatchGeneratorLotL18},
};

// The lots whose large reports are written as they are made.
constexpr common_drave::LotStreamEntry kLotStreams[] = {{"L14", StreamGeneratorLotL14}};

std::filesystem::path PathFromUtf8(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The largest lot file that is read.
constexpr std::size_t kMaxLotFileBytes = std::size_t(256) << 20;

// The result file's text of the lot's run.
std::string ReadAndWriteLot(const std::string& lot, const std::string& input, common_drave::LotRunSummary& summary) {
  std::string text, error;
  if (!cinema::ReadHostFile(cinema::Filename(PathFromUtf8(input)), kMaxLotFileBytes, &text, &error))
    throw std::runtime_error(error);
  const json document = common_drave::ParseLotDocument(text);
  text.clear();
  text.shrink_to_fit();
  return common_drave::WriteParityLot(LotTable(), kLotStreams, lot, document, input, &summary);
}

json ErrorDocument(const std::string& lot, const std::string& input, const std::string& error) {
  return {{"format", 1}, {"lot", lot}, {"in", input}, {"error", error}};
}

// Writes the result through a temporary file of a unique name beside it, moved over the result
// file once complete; on failure the result file is left as it was and the reason is returned.
// Whatever lies beside the result file (an earlier run's leftover, a planted link) is never
// written through nor removed.
bool PutResultInPlace(const std::string& output, const std::string& text, std::string& failure) {
  if (cinema::ReplaceHostFile(cinema::Filename(PathFromUtf8(output)), text)) return true;
  failure = "cannot write " + output;
  return false;
}

}  // namespace

std::span<const common_drave::LotTableEntry> LotTable() { return kLotTable; }

json RunParityLot(const std::string& lot, const json& document, const std::string& input_path) {
  return common_drave::RunParityLot(LotTable(), lot, document, input_path);
}

// The index of the first "-vt_calc_parity" followed by three arguments; -1 when none.
int CalcParityOptionIndex(int argc, char** argv) {
  for (int i = 0; argv && i < argc; ++i) {
    if (!argv[i] || std::strcmp(argv[i], "-vt_calc_parity") != 0) continue;
    if (i + 3 >= argc || !argv[i + 1] || !argv[i + 2] || !argv[i + 3]) continue;
    return i;
  }
  return -1;
}

bool ParseCalcParityArgs(int argc, char** argv) {
  if (const int i = CalcParityOptionIndex(argc, argv); i >= 0) {
    g_pending_lot = argv[i + 1];
    g_pending_input = argv[i + 2];
    g_pending_output = argv[i + 3];
  }
  if (g_pending_lot.empty()) return false;
  if (g_ready) RunCalcParity();
  return true;
}

void MarkCalcParityArgs(int argc, char** argv, bool* taken) {
  const int i = CalcParityOptionIndex(argc, argv);
  if (!taken || i < 0) return;
  for (int k = i; k <= i + 3; ++k) taken[k] = true;
}

bool RunCalcParity() {
  g_ready = true;
  if (g_pending_lot.empty()) return false;
  const std::string lot = g_pending_lot;
  const std::string input = g_pending_input;
  const std::string output = g_pending_output;
  g_pending_lot.clear();

  std::string text;
  common_drave::LotRunSummary summary;
  const auto failed = [&](const std::string& error) {
    summary = {};
    summary.error = error;
    text = common_drave::SerializeResultDocument(ErrorDocument(lot, input, error));
  };
  try {
    text = ReadAndWriteLot(lot, input, summary);
  } catch (const std::exception& e) {
    failed(e.what());
  } catch (...) {
    failed("unknown exception");
  }

  std::string failure;
  const bool placed = PutResultInPlace(output, text, failure);

  const std::string suffix = summary.error.empty() ? "" : " -- " + summary.error;
  cinema::ApplicationOutput("@", "vt_calc_parity " + lot + ": " + std::to_string(summary.passed) + " passed, " +
                                     std::to_string(summary.failed) + " failed, " +
                                     std::to_string(summary.recorded) + " recorded" + suffix + " -> " + output);
  if (!placed) cinema::ApplicationOutput("@", "vt_calc_parity " + lot + ": " + failure);
  return placed;
}

void ResetCalcParityForTesting() {
  g_pending_lot.clear();
  g_pending_input.clear();
  g_pending_output.clear();
  g_ready = false;
}

}  // namespace talvo
