#include "report/tables/report_power_budget_table.h"

#include <cmath>

#include "report/pages/report_text.h"

namespace talvo {

namespace {
constexpr const char* kDash = "\u2014";
}  // namespace

RbTable BuildPowerBudgetTable(const cinema::RbSceneData& scene) {
  RbTable table;
  SetColumns(table, {"Item", "Value"});
  table.emptyText = "No projector in the scene.";
  if (scene.projectors.empty()) return table;
  int64_t active = 0, units = 0, missing = 0;
  double load = 0;
  for (const cinema::RbProjectorInfo& p : scene.projectors) {
    if (!p.active) continue;
    ++active;
    const int32_t n = RbMachineCount(p);
    units += n;
    if (p.custom || p.power < 0)
      ++missing;
    else
      load += n * p.power;
  }
  // A load that is not a number (a damaged power figure) counts as none.
  if (!std::isfinite(load)) load = 0;
  const double circuits = load > 0 ? std::ceil(load / 230.0 / 12.8) : 0;

  std::string projectors = std::to_string(active) + " active of " + std::to_string(scene.projectors.size());
  if (units > active) projectors += " (" + std::to_string(units) + " units)";
  AddRow(table, {{"Projectors"}, {projectors}});
  // With no active projector's power known the figures are unknown, shown as a dash; a load
  // of the known figures says how many projectors it leaves out.
  const bool unknown = active > 0 && missing == active;
  const std::string left_out = missing >= 1 ? " (" + std::to_string(missing) + " left out)" : "";
  auto figure = [&](const std::string& text) { return unknown ? std::string(kDash) : text + left_out; };
  std::string total = unknown ? std::string(kDash) : RbNumber(load, 0) + " W";
  if (missing >= 1) total += " (" + std::to_string(missing) + " without a published figure)";
  AddRow(table, {{"Total power"}, {total}});
  AddRow(table, {{"Current at 230 V"}, {figure(RbNumber(load / 230.0, 1) + " A")}});
  AddRow(table, {{"16 A circuits"}, {figure(RbFixed(circuits, 0) + " dedicated")}});
  AddRow(table, {{"Heat output"}, {figure("~ " + RbNumber(load * 3.412, 0) + " BTU/h")}});
  AddRow(table, {{"Per hour of operation"}, {figure("~ " + RbNumber(load / 1000.0, 2) + " kWh")}});
  return table;
}

}  // namespace talvo
