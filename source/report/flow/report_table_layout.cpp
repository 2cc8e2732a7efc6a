/*
 * Lays out a table as flow groups: one group if header and rows fit a page with the gap, otherwise
 * the header and then a group for each row, or for each piece of a row that is too high. Rows are
 * first built from their own top as RowGroup and closed with a rule, since only their summed
 * heights decide between the two forms. Groups are appended to the caller's list, and rows refer
 * to their header by its index there, so nothing may be inserted before it later. FlowTable also
 * reports whether it drew a red cell, which decides if a legend follows.
 */
#include "report/flow/report_table_layout.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "report/pages/report_colors.h"
#include "report/flow/report_flow.h"
#include "report/pages/report_page_items.h"
#include "report/tables/report_tables.h"

namespace talvo {
namespace {

struct RowGroup {
  std::vector<RbPageItem> items;
  double height = 0;
  double line_height = 13.95;  // its lines start 3 below its top, one every line_height
};

// Weights are shares of the column width: 1 and 3 give 118 and 354. If their number differs from
// the columns or their sum is practically zero, all columns are equally wide. The table must have
// at least one column, which FlowTable checks first.
std::vector<double> ColumnWidths(const RbTable& table) {
  const size_t count = table.columns.size();
  const double sum = std::accumulate(table.columnWeights.begin(), table.columnWeights.end(), 0.0);
  std::vector<double> widths(count, kRbColumnWidth / double(count));
  if (table.columnWeights.size() == count && sum > 0.000001)
    for (size_t i = 0; i < count; ++i) widths[i] = table.columnWeights[i] / sum * kRbColumnWidth;
  return widths;
}

// Changes only the letters a to z, so the bytes of other UTF-8 characters pass through intact.
std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

// The rule under a row's content; the row is one unit taller than the rule's top.
void CloseRow(RowGroup& row, double content_height, const RbColor& rule) {
  AddRule(row.items, 0, content_height + 6, kRbColumnWidth, rule);
  row.height = content_height + 7;
}

// A row taller than `room` as rows of whole lines that each fit it: the lines keep their place
// in each piece (from 3 below its top), and the last piece keeps the rule under the row.
std::vector<RowGroup> SplitRow(RowGroup row, double room) {
  const double lh = row.line_height;
  // The 3 above the lines and the 7 under them are taken off first: a room of 657.375 holds 46
  // lines of 13.95. At least one line goes into a piece, even if a high header leaves no room, so
  // the division below is always defined.
  const int per_piece = std::max(1, int((room - 3 - 7) / lh));
  if (row.height <= room) return {std::move(row)};
  int lines = 0;
  // A baseline lies inside its own line, so cutting off the fraction gives the line's index. The
  // cell with the most lines sets the count for the row.
  for (const RbPageItem& item : row.items)
    if (item.kind == RbItemKind::TextRun) lines = std::max(lines, int((item.y - 3) / lh) + 1);
  const int pieces = std::max(1, (lines + per_piece - 1) / per_piece);
  std::vector<RowGroup> out(static_cast<size_t>(pieces));
  for (int k = 0; k < pieces; ++k) {
    out[size_t(k)].line_height = lh;
    out[size_t(k)].height = 3 + per_piece * lh;
  }
  const double last_top = (pieces - 1) * per_piece * lh;
  // A row of 100 lines is 1402 high and makes three pieces of at most 46 lines. The first two take
  // 1283.4 of it, which leaves 118.6: eight lines and the 7 under them.
  out.back().height = row.height - last_top;
  for (RbPageItem& item : row.items) {
    // The piece follows from the height and not from the order of the items, so lines of different
    // cells at the same height stay together. The rule is no text and goes to the last piece.
    const int piece = item.kind == RbItemKind::TextRun ? std::min(int((item.y - 3) / lh) / per_piece, pieces - 1) : pieces - 1;
    item.y -= piece * per_piece * lh;
    out[size_t(piece)].items.push_back(std::move(item));
  }
  return out;
}

}  // namespace

// Returns true if a cell was drawn in red. A table without columns adds no group and returns
// false.
bool FlowTable(const RbTable& table, bool expand_stacks, bool flag_shifts, std::vector<RbFlowGroup>& groups) {
  if (table.columns.empty()) return false;
  const std::vector<double> widths = ColumnWidths(table);
  std::vector<double> lefts(widths.size(), 0);
  for (size_t i = 1; i < widths.size(); ++i) lefts[i] = lefts[i - 1] + widths[i - 1];

  RowGroup header;
  double content = 11.625;
  for (size_t i = 0; i < widths.size(); ++i)
    content = std::max(content, AddWrappedText(header.items, UpperAscii(table.columns[i]), lefts[i] + 4, 3,
                                               widths[i] - 8, 7.5, true, kRbSecondary, 11.625));
  CloseRow(header, content, kRbRule);

  bool red = false;
  std::vector<RowGroup> rows;
  if (table.rows.empty()) {
    RowGroup row;
    CloseRow(row, AddWrappedText(row.items, table.emptyText, 4, 3, 464, 9, false, kRbSecondary, 13.95), kRbRowRule);
    rows.push_back(std::move(row));
  }
  for (const RbTableRow& source : table.rows) {
    // Left out before its cells are looked at, so a red cell in a hidden row does not bring up the
    // legend.
    if (source.kind == RbRowKind::Machine && !expand_stacks) continue;
    RowGroup row;
    double height = 0;
    if (source.kind == RbRowKind::Note) {
      const std::string text = source.cells.empty() ? std::string() : source.cells[0].text;
      height = AddWrappedText(row.items, text, 16, 3, 452, 8, false, kRbDarkAccent, 12.4);
      row.line_height = 12.4;
    } else {
      // A row whose cells are all empty or missing still gets the height of one line.
      height = 13.95;
      const bool machine = source.kind == RbRowKind::Machine;
      for (size_t i = 0; i < widths.size() && i < source.cells.size(); ++i) {
        // The indent moves the first cell of a machine row to 16, the same left edge as a note,
        // and the wrap width shrinks by as much.
        const double indent = machine && i == 0 ? 12 : 0;
        const bool cell_red = source.cells[i].red && flag_shifts;
        red = red || cell_red;
        const RbColor colour = cell_red ? kRbRed : machine ? kRbSecondary : kRbBody;
        height = std::max(height, AddWrappedText(row.items, source.cells[i].text, lefts[i] + 4 + indent, 3,
                                                 widths[i] - 8 - indent, 9, false, colour, 13.95));
      }
    }
    CloseRow(row, height, kRbRowRule);
    rows.push_back(std::move(row));
  }

  double total = header.height;
  for (const RowGroup& row : rows) total += row.height;
  // The gap of 8 is part of the test, as it is for text blocks, so the group and its gap fit one
  // page.
  if (total + 8 <= kRbColumnHeight) {
    RbFlowGroup group;
    group.gap = 8;
    group.height = total;
    group.items = std::move(header.items);
    double y = header.height;
    for (RowGroup& row : rows) {
      for (RbPageItem& item : row.items) {
        item.y += y;
        group.items.push_back(std::move(item));
      }
      y += row.height;
    }
    groups.push_back(std::move(group));
    return red;
  }
  // An index into the whole list, taken just before the header is appended; each row group refers
  // back to it so that the header can be repeated.
  const int header_index = int(groups.size());
  RbFlowGroup head;
  head.gap = 8;
  head.height = header.height;
  head.items = std::move(header.items);
  // Without this the header could end a page while its first row opens the next.
  head.keep_with_next = true;
  groups.push_back(std::move(head));
  // A row taller than a page under the header breaks between its lines.
  for (RowGroup& whole : rows)
    for (RowGroup& row : SplitRow(std::move(whole), kRbColumnHeight - header.height - 8)) {
      RbFlowGroup group;
      group.height = row.height;
      group.items = std::move(row.items);
      group.repeat_index = header_index;
      groups.push_back(std::move(group));
    }
  return red;
}

// Placed 4 below the table, closer than the 8 above a block. FlowReport stamps it with the table's
// block id like the other groups.
void FlowRedLegend(std::vector<RbFlowGroup>& groups) {
  RbFlowGroup group;
  group.gap = 4;
  group.height = AddWrappedText(group.items,
                                "In red: the lens ran out on that axis. The figure IS what the machine is dialled "
                                "to \xE2\x80\x94 it is the end of the shift's travel \xE2\x80\x94 and the machine "
                                "stays parallel to the others, so its image lands off the one they share.",
                                0, 0, kRbColumnWidth, 8, false, kRbRed, 12.4);
  groups.push_back(std::move(group));
}

// With flagShifts off FlowTable draws no cell in red and returns false, so the legend is left out
// too.
void FlowTableBlock(const RbBlock& block, const cinema::RbSceneData& scene, std::vector<RbFlowGroup>& groups) {
  if (FlowTable(BuildReportTable(block.tableKind, scene), block.expandStacks, block.flagShifts, groups))
    FlowRedLegend(groups);
}

}  // namespace talvo
