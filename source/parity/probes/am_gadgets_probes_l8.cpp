// The gadget file's side of lot "L8": the Throw Ratio Scale's axis ticks, graduation and
// throw-ratio texts, and the Info Sheet's image-ratio text.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "optics/lens/axis_ticks.h"
#include "formatting/number_format.h"
#include "parity/parity_json.h"
#include "parity/probes/projector_probe_lots.h"
#include "projector/projector_switches.h"
#include "ui/am_gadget_info_sheet.h"

namespace talvo {

using common_drave::FiniteMember;
using common_drave::FormatDecimal;
using common_drave::Int32Member;
using nlohmann::json;

namespace {

// A wider precision only makes a longer text of the same value. A negative one prints no
// decimals, as the formatter reads it.
constexpr int32_t kMaxDecimals = 20;

// The text as the gadgets draw it: through a host String and back.
std::string FormatDecimalHostString(double value, int32_t style, int32_t precision, bool trim) {
  return StringToStdString(cinema::HostStringFromUtf8(FormatDecimal(value, style, precision, trim)));
}

std::string CompactText(double tr) {
  return FormatDecimalHostString(tr, common_drave::kNumberStyleCompact, 2, false);
}
std::string FieldText(double tr) { return FormatDecimalHostString(tr, common_drave::kNumberStyleField, 2, false); }
std::string FixedText(double tr, int32_t decimals, bool trim) {
  return FormatDecimalHostString(tr, common_drave::kNumberStyleFixed, decimals, trim);
}

json TrScaleGraduationToJson(double lo, double hi) {
  const common_drave::AxisTicks g = common_drave::GraduateThrowRatioScale(lo, hi);
  json labels = json::array();
  const size_t n = g.ticks.size();
  for (size_t i = 0; i < n; ++i) {
    const int32_t end = (i == 0 || i + 1 == n) ? 1 : 0;
    labels.push_back(g.step > 0 ? FixedText(g.ticks[i], g.decimals + end, end == 1) : CompactText(g.ticks[i]));
  }
  return {{"ticks", g.ticks}, {"even_step", g.step}, {"step_decimals", g.decimals}, {"labels", std::move(labels)}};
}

std::string ThrowRatioText(const json& in) {
  const std::string style = in.at("style").get<std::string>();
  const double tr = FiniteMember(in, "tr");
  if (style == "Compact") return CompactText(tr);
  if (style == "Field") return FieldText(tr);
  if (style == "Fixed") {
    const int32_t decimals = in.contains("decimals") ? Int32Member(in, "decimals") : 2;
    if (decimals > kMaxDecimals)
      throw std::runtime_error("\"decimals\" must be at most " + std::to_string(kMaxDecimals));
    return FixedText(tr, decimals, in.value("trim", false));
  }
  throw std::runtime_error("am_gadgets has no TR style " + style);
}

json GridToJson(const json& in) {
  const json& spans = in.at("spans");
  const json& trs = in.at("trs");
  json graduation = json::array(), log_ticks = json::array(), texts = json::array();
  // Checked positional reads: a short span is the library's out-of-range error.
  for (const json& span : spans) {
    const double lo = span.at(0), hi = span.at(1);
    graduation.push_back(TrScaleGraduationToJson(lo, hi));
  }
  for (const json& span : spans) {
    const double lo = span.at(0), hi = span.at(1);
    log_ticks.push_back(common_drave::LogAxisTicks(lo, hi));
  }
  for (const json& value : trs) {
    const double tr = value.get<double>();
    json fixed = json::array();
    for (int32_t d = 0; d <= 4; ++d) fixed.push_back(json::array({FixedText(tr, d, false), FixedText(tr, d, true)}));
    texts.push_back({{"compact", CompactText(tr)}, {"field", FieldText(tr)}, {"fixed", std::move(fixed)}});
  }
  return {{"graduation", std::move(graduation)}, {"log_ticks", std::move(log_ticks)}, {"texts", std::move(texts)}};
}

}  // namespace

json RunAmGadgetsLotL8(const std::string& function, const json& in) {
  // Keys are read one statement at a time, so a missing key is reported in the table's order.
  if (function == "LogAxisTicks") {
    const double lo = FiniteMember(in, "lo"), hi = FiniteMember(in, "hi");
    return {{"ticks", common_drave::LogAxisTicks(lo, hi)}};
  }
  if (function == "EvenAxisTicks") {
    const double lo = FiniteMember(in, "lo"), hi = FiniteMember(in, "hi");
    const common_drave::AxisTicks even = common_drave::EvenAxisTicks(lo, hi);
    json out = {{"ticks", even.ticks}, {"step", even.step}};
    if (hi <= 3 * lo) out["decimals"] = TrScaleGraduationToJson(lo, hi)["step_decimals"];
    return out;
  }
  if (function == "TrScaleGraduation") {
    const double lo = FiniteMember(in, "lo"), hi = FiniteMember(in, "hi");
    return TrScaleGraduationToJson(lo, hi);
  }
  if (function == "InfoSheetRatio") {
    const double rh = FiniteMember(in, "ratio_h"), rv = FiniteMember(in, "ratio_v");
    const int32_t mh = Int32Member(in, "matrix_h"), mv = Int32Member(in, "matrix_v");
    return {{"text", StringToStdString(cinema::InfoSheetRatio(rh, rv, mh, mv))}};
  }
  if (function == "FormatThrowRatio") return {{"text", ThrowRatioText(in)}};
  if (function == "Grid") return GridToJson(in);
  throw std::runtime_error("am_gadgets: no L8 function " + function);
}

}  // namespace talvo
