// The report's tables: what a table is made of, the rows it appends, and the number texts and
// projector labels that every table builder shares.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/scene/report_scene_data.h"

namespace talvo {

enum class RbRowKind : int32_t { Ordinary = 0, Note = 1, Machine = 2 };

struct RbTableCell {
  std::string text;
  bool red = false;  // out of the lens's range
  bool operator==(const RbTableCell&) const = default;
};

struct RbTableRow {
  RbRowKind kind = RbRowKind::Ordinary;
  std::vector<RbTableCell> cells;
  bool operator==(const RbTableRow&) const = default;
};

struct RbTable {
  std::vector<std::string> columns;
  std::vector<double> columnWeights;  // empty: equal columns
  std::vector<RbTableRow> rows;
  std::string emptyText;
  bool operator==(const RbTable&) const = default;
};

void SetColumns(RbTable& table, std::vector<std::string> headings);
void AddRow(RbTable& table, std::vector<RbTableCell> cells);
void AddNote(RbTable& table, std::string text);
void AddMachineRow(RbTable& table, std::vector<RbTableCell> cells);
// At least one Ordinary and one Machine row.
bool IsExpandableTable(const RbTable& table);

// Decimal comma, a no-break space between groups of three digits, the minus sign U+2212.
std::string RbNumber(double value, int decimals);
// Trailing zeros after a comma removed, then a comma left at the end.
std::string RbTrimZeros(const std::string& text);
// Trimmed, with "+" for values of at least 0.05 that do not print as 0.
std::string RbSigned(double value, int decimals);
std::string RbMetres(double centimetres, int decimals);
std::string RbPercent(double value);
std::string RbSignedTriple(double a, double b, double c);

// Machine count of the projector's rig: rows x columns, each at least 1.
int32_t RbMachineCount(const cinema::RbProjectorInfo& p);
std::string RbModelLabel(const cinema::RbProjectorInfo& p);
std::string RbRigNote(const cinema::RbProjectorInfo& p);
// "a" to "z" for the machines of index 0 to 25, then the index plus 1.
std::string RbUnitLetter(int32_t index);

}  // namespace talvo
