// The calculation parity run: "-vt_calc_parity <lot> <lot file> <result file>" on the
// host's command line replays the lot once the host has started and writes the result
// file, then prints one summary line on the console.
#pragma once

#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "parity/lot_runner.h"

namespace talvo {

// Scans the host's command line for the first "-vt_calc_parity" followed by three
// arguments; runs at once when the host has already started. True when a run is pending
// (or was just run) after the call.
bool ParseCalcParityArgs(int argc, char** argv);
// Sets the flags (one for each argument) of the option and the three arguments that
// ParseCalcParityArgs reads, for a host that asks which arguments are the module's.
void MarkCalcParityArgs(int argc, char** argv, bool* taken);
// Runs the pending lot, if any, once. True when the result file was put in place.
bool RunCalcParity();

// The lots the parity run knows, in search order.
std::span<const common_drave::LotTableEntry> LotTable();
nlohmann::json RunParityLot(const std::string& lot, const nlohmann::json& document, const std::string& input_path);

// Back to the state of a freshly loaded module (no pending run, host not started).
void ResetCalcParityForTesting();

}  // namespace talvo
