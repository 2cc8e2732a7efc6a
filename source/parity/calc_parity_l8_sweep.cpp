/*
 * Builds fixed grids of inputs and gathers the answers in one JSON object. The ratio, window and
 * rename grids go to the generator's and gadgets' lots in bulk, while the gradient, range, solo
 * and group helpers call the probes entry by entry. Nothing is random, so the inputs and their
 * order are the same in each run.
 */
#include "parity/calc_parity_l8_sweep.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "formatting/auto_name.h"
#include "formatting/number_format.h"
#include "parity/calc_parity_l8.h"
#include "parity/probes/projector_probe_lots.h"
#include "scenehook/projector_scenehook.h"

namespace talvo {

using nlohmann::json;

namespace {

json ThrowRatioLadder() {
  // 401 values of the series and 14 picked ones make 415. Among the picked ones are zero, a
  // negative and values next to 1, 10 and 100, where rounding can change the number of digits.
  json trs = GeometricSeriesToJson(0.05, 250, 400);
  for (const double tr : {0.0, -1.0, 0.3, 0.5, 0.995, 0.9995, 1.0, 9.995, 9.9999, 10.0, 99.95, 99.99, 100.0, 15.0})
    trs.push_back(tr);
  return trs;
}

json ThrowWindows() {
  // 24 values, since the count is of steps. Paired in both orders they give 576 windows, reversed
  // and zero-width ones included; the nine below bring it to 585.
  const json w = GeometricSeriesToJson(0.2, 30, 23);
  json spans = json::array();
  for (const json& a : w)
    for (const json& b : w) spans.push_back(json::array({a, b}));
  // The first entry spells out std::pair because the element type is deduced from it; bare braces
  // give nothing to deduce.
  for (const auto& [a, b] : {std::pair{0.0, 2.0}, {2.0, 0.0}, {0.0, 0.0}, {1.43, 2.1}, {0.8, 1.0}, {1.0, 1.0},
                             {0.5, 8.0}, {1.2, 3.6}, {1.2, 3.6000001}})
    spans.push_back(json::array({a, b}));
  return spans;
}

json ImageRatios() {
  // Each row is the two ratio sides, then the matrix width and height. The test reads row 7 by its
  // index, so a new row belongs at the end.
  return json::parse(R"([[16, 10, 1920, 1200], [0, 0, 1920, 1200], [0, 0, 1920, 1080], [0, 0, 4096, 2160],
    [0, 0, 1400, 1050], [17, 9, 4096, 2160], [16.4, 9.6, 0, 0], [2.5, 1.5, 0, 0], [-3, 2, 1024, 768],
    [4, 0, 1280, 800], [0, 0, 0, 0], [0, 0, 0, 1080], [0, 0, 3840, 0], [0.49, 0.49, 640, 400]])");
}

json Renames() {
  const std::string sep(common_drave::kAutoNameSeparator);
  const std::string model = "Panasonic PT-RQ50K";
  const std::string names[] = {"",
                               model,
                               model + sep + "ET-D3QS400",
                               model + sep + "ET-D3QS400.1",
                               "Panasonic PT-RQ50K - ET-D3QS400",
                               "ET-D3QS400 " + model + sep + "ET-D3QS400",
                               "cour PT-RQ50K",
                               model + sep + "ET-D3QS401",
                               "X - Y" + sep + "Z",
                               "A"};
  const std::pair<std::string, std::string> fresh[] = {
      {"", ""},
      {"", "ET-D3QS500"},
      {model, ""},
      {model, "ET-D3QS400"},
      {model, "ET-D3QS500"},
      {"Panasonic PT-RQ35K", "ET-D3QS400"},
      {"Panasonic PT-RQ35K", ""},
      {"Panasonic PT-RQ35K", "ET-D3QS500"}};
  json renames = json::array();
  for (const std::string& current : names)
    for (const std::string& remembered : names)
      for (const auto& [head, lens] : fresh) renames.push_back(json::array({current, remembered, head, lens}));
  return renames;
}

json Gradient() {
  json out = json::array();
  // Whole steps times 0.01, so no rounding error builds up: 105 points from -0.02 to 1.02, two of
  // them beyond each end of 0 to 1.
  for (int i = -2; i <= 102; ++i) out.push_back(ProbeSampleGradient(i * 0.01));
  return out;
}

json LumaRanges() {
  json out = json::array();
  // 5 x 3 x 3 x 2 = 90 entries. Lows and highs are crossed freely, so equal and reversed limits
  // such as 200 and 100 are included.
  for (const double peak : {-1.0, 0.0, 0.5, 850.0, 5000.0})
    for (const double lo : {0.0, 100.0, 200.0})
      for (const double hi : {0.0, 100.0, 1000.0})
        for (const bool automatic : {false, true})
          out.push_back({{"in", json::array({peak, lo, hi, automatic})},
                         {"out", ProbeLumaRange(peak, lo, hi, automatic)}});
  return out;
}

json SoloCombinations() {
  json out = json::array();
  for (int n = 0; n <= 4; ++n) {
    for (int k = 0; k < (1 << n); ++k) {
      json solo = json::array();
      // Bit j of k is switch j: n = 3 and k = 5 give true, false, true. The lengths 0 to 4 make 1
      // + 2 + 4 + 8 + 16 = 31 entries.
      for (int j = 0; j < n; ++j) solo.push_back(((k >> j) & 1) != 0);
      // Needs solo intact, so it runs before solo is moved into the entry.
      json muted = ProbeReconcileSolo(solo);
      out.push_back({{"solo", std::move(solo)}, {"muted", std::move(muted)}});
    }
  }
  return out;
}

json GroupNames() {
  const json taken_lists = json::parse(R"([[], ["Group"], ["Stage", "Stage.1"], ["Stage", "Stage.2"], ["Stage.1"],
    ["Fa\u00e7ade", "Group", "Group.1"]])");
  json out = json::array();
  // The last wanted name is cut into two literals because a hex escape takes in all the hex digits
  // after it, and a, d and e are hex digits.
  for (const json& taken : taken_lists)
    for (const char* wanted : {"", "Group", "Stage", "Stage.1", "Fa\xc3\xa7" "ade"})
      out.push_back({{"taken", taken}, {"wanted", wanted}, {"name", ProbeUniqueGroupName(taken, wanted)}});
  return out;
}

}  // namespace

json GeometricSeriesToJson(double a, double b, int count) {
  json out = json::array();
  // The count divides, so it must be at least 1, and b / a must be positive. With a = 1, b = 100
  // and count = 2 the values are 1, 10 and 100.
  for (int i = 0; i <= count; ++i) out.push_back(a * std::pow(b / a, double(i) / count));
  return out;
}

json RunDbScanSweep() {
  const std::shared_ptr<const common_drave::ProjectorDatabase> db = GetSharedProjectorDatabase();
  if (!db) throw std::runtime_error("no shared database");
  json out;
  out["db"] = DispatchGeneratorLotL8("DbScanPg", json::object(), db.get());
  // Built once and given to both lots, so the two sides answer the same inputs.
  const json trs = ThrowRatioLadder();
  const json spans = ThrowWindows();
  out["pg"] = DispatchGeneratorLotL8(
      "GridPg", {{"trs", trs}, {"spans", spans}, {"ratios", ImageRatios()}, {"renames", Renames()}}, nullptr);
  out["am"] = RunAmGadgetsLotL8("Grid", {{"trs", trs}, {"spans", spans}});
  out["gradient"] = Gradient();
  const double lux[] = {-5, 0, 0.04, 0.05, 0.06, 12.34, 99.94, 99.95, 99.96, 100, 1234.5, 9999.4, 9999.5, 9999.96,
                        10000, 12345, 1000000};
  json lux_text = json::array();
  for (const double value : lux) lux_text.push_back(common_drave::FormatLuxValue(value));
  out["lux"] = lux;
  out["lux_text"] = std::move(lux_text);
  out["ranges"] = LumaRanges();
  out["solo"] = SoloCombinations();
  out["groups"] = GroupNames();
  return out;
}

}  // namespace talvo
