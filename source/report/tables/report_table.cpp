/*
 * Tables are filled row by row through the Add functions, which tag each row with its kind, and
 * cell texts come from a small chain of formatters. RbNumber does the basic formatting;
 * RbTrimZeros, RbSigned and the unit helpers build on its decimal comma. The rig labels treat a
 * row or column count below 1 as 1.
 */
#include "report/tables/report_table.h"

#include <algorithm>
#include <cmath>

#include "report/pages/report_text.h"

namespace talvo {

namespace {

constexpr const char* kNoBreakSpace = "\u00a0";
constexpr const char* kMinus = "\u2212";

}  // namespace

void SetColumns(RbTable& table, std::vector<std::string> headings) { table.columns = std::move(headings); }

void AddRow(RbTable& table, std::vector<RbTableCell> cells) {
  table.rows.push_back({RbRowKind::Ordinary, std::move(cells)});
}

void AddNote(RbTable& table, std::string text) {
  table.rows.push_back({RbRowKind::Note, {RbTableCell{std::move(text), false}}});
}

void AddMachineRow(RbTable& table, std::vector<RbTableCell> cells) {
  table.rows.push_back({RbRowKind::Machine, std::move(cells)});
}

bool IsExpandableTable(const RbTable& table) {
  const auto has = [&](RbRowKind kind) {
    return std::any_of(table.rows.begin(), table.rows.end(), [&](const RbTableRow& r) { return r.kind == kind; });
  };
  return has(RbRowKind::Ordinary) && has(RbRowKind::Machine);
}

std::string RbNumber(double value, int decimals) {
  std::string t = RbFixed(value, decimals);
  const bool negative = !t.empty() && t[0] == '-';
  // The sign goes first so that it is not counted as a digit: "-123" would otherwise get a space
  // after its minus.
  if (negative) t.erase(0, 1);
  const size_t point = t.find('.');
  const std::string digits = t.substr(0, point);
  std::string out = negative ? kMinus : "";
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    // A space goes where the digits left are a multiple of three: 1234567 has n = 7, so before i =
    // 1 and i = 4.
    if (i > 0 && n > 3 && (n - i) % 3 == 0) out += kNoBreakSpace;
    out += digits[i];
  }
  if (point != std::string::npos) out += ',' + t.substr(point + 1);
  return out;
}

std::string RbTrimZeros(const std::string& text) {
  // Whole numbers leave here, since stripping zeros would turn "100" into "1".
  if (text.find(',') == std::string::npos) return text;
  std::string out = text;
  while (!out.empty() && out.back() == '0') out.pop_back();
  if (!out.empty() && out.back() == ',') out.pop_back();
  return out;
}

std::string RbSigned(double value, int decimals) {
  const std::string s = RbTrimZeros(RbNumber(value, decimals));
  // The text is tested too, because 0.3 with no decimals passes 0.05 yet prints "0".
  return value >= 0.05 && s != "0" ? "+" + s : s;
}

std::string RbMetres(double centimetres, int decimals) { return RbNumber(centimetres / 100.0, decimals) + " m"; }

std::string RbPercent(double value) { return RbSigned(value, 2) + kNoBreakSpace + "%"; }

std::string RbSignedTriple(double a, double b, double c) {
  return RbSigned(a, 1) + " / " + RbSigned(b, 1) + " / " + RbSigned(c, 1);
}

int32_t RbMachineCount(const cinema::RbProjectorInfo& p) {
  return std::max<int32_t>(p.rigRows, 1) * std::max<int32_t>(p.rigColumns, 1);
}

std::string RbModelLabel(const cinema::RbProjectorInfo& p) {
  std::string label = p.brand.empty() ? p.model : p.brand + " " + p.model;
  const int32_t n = RbMachineCount(p);
  if (n >= 2) label += " (rig of " + std::to_string(n) + ")";
  return label;
}

std::string RbRigNote(const cinema::RbProjectorInfo& p) {
  const int32_t rows = std::max<int32_t>(p.rigRows, 1), columns = std::max<int32_t>(p.rigColumns, 1);
  const int32_t n = rows * columns;
  std::string note = "Rig " + std::to_string(rows) + " \u00d7 " + std::to_string(columns) + " \u2014 " +
                     std::to_string(n) + " machines";
  const bool two = p.units.size() >= 2;
  if (rows >= 2) {
    // The span from first to last unit is divided by the gaps between rows, so those two units
    // must sit in the outermost rows. Offsets 45, 0 and -45 give 90 / 2 = 45 cm. With fewer than
    // two units the pitch prints as 0,00 m.
    const double pitch = two ? std::fabs(p.units.back().offsetV - p.units.front().offsetV) / (rows - 1) : 0;
    note += ", " + RbMetres(pitch, 2) + " apart";
  }
  if (columns >= 2) {
    const double pitch = two ? std::fabs(p.units.back().offsetH - p.units.front().offsetH) / (columns - 1) : 0;
    note += ", " + RbMetres(pitch, 2) + " across";
  }
  if (p.lumens > 0)
    note += " \u00b7 " + std::to_string(n) + " \u00d7 " + RbNumber(p.lumens, 0) + " = " + RbNumber(n * p.lumens, 0) +
            " lm";
  return note;
}

std::string RbUnitLetter(int32_t index) {
  if (index >= 0 && index < 26) return std::string(1, static_cast<char>('a' + index));
  // Widening before the addition keeps the largest int32 index from overflowing.
  return std::to_string(static_cast<int64_t>(index) + 1);
}

}  // namespace talvo
