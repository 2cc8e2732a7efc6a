/*
 * Turns the scene's projectors into rows of finished text, one each and in scene order. Missing
 * brightness or power reads "unknown", while a missing resolution or lens becomes a dash. The
 * cells follow the order of the column titles.
 */
#include "report/tables/report_inventory_table.h"

#include <cmath>

namespace talvo {

namespace {

constexpr const char* kDash = "\u2014";

std::string LensCell(const cinema::RbProjectorInfo& p) {
  std::string range;
  if (p.throwRatioMin > 0 && p.throwRatioMax > 0) {
    // The minimum sets the decimals for both ends: 0.8 to 1.5 is written with two, 1.2 to 1.5 with
    // one.
    const int decimals = p.throwRatioMin < 1 ? 2 : 1;
    range = std::fabs(p.throwRatioMax - p.throwRatioMin) < 0.005
                ? RbNumber(p.throwRatioMin, decimals) + ":1"
                : RbNumber(p.throwRatioMin, decimals) + "\u2013" + RbNumber(p.throwRatioMax, decimals) + ":1";
  }
  std::string cell = range.empty() ? p.lens : p.lens.empty() ? range : p.lens + " \u00b7 " + range;
  return cell.empty() ? kDash : cell;
}

}  // namespace

RbTable BuildInventoryTable(const cinema::RbSceneData& scene) {
  RbTable table;
  SetColumns(table, {"ID", "Model", "Brightness", "Resolution", "Lens", "Power"});
  table.emptyText = "No projector in the scene.";
  for (const cinema::RbProjectorInfo& p : scene.projectors) {
    const int32_t n = RbMachineCount(p);
    std::string brightness = "unknown";
    if (p.lumens > 0) {
      brightness = RbNumber(p.lumens, 0) + " lm";
      if (n >= 2) brightness = std::to_string(n) + " \u00d7 " + brightness;
    }
    const std::string resolution =
        p.resolutionWidth < 1 || p.resolutionHeight < 1
            ? kDash
            : std::to_string(p.resolutionWidth) + "\u00d7" + std::to_string(p.resolutionHeight);
    // Power is per machine, so six at 495 W give 2970 W. Zero counts as a known figure; a negative
    // one does not.
    const std::string power = p.custom || p.power < 0 ? "unknown" : RbNumber(n * p.power, 0) + " W";
    AddRow(table, {{p.id}, {RbModelLabel(p)}, {brightness}, {resolution}, {LensCell(p)}, {power}});
  }
  return table;
}

}  // namespace talvo
