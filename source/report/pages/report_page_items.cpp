/*
 * Turns shapes and text into drawing instructions appended to the caller's list, so the order of
 * calls is the order of the items. Text is measured as it is added, and the multi-line builders go
 * through the single-line one. All coordinates stay in the caller's units.
 */
#include "report/pages/report_page_items.h"

#include "report/pages/report_text.h"

namespace talvo {
namespace {

RbPageItem Shape(RbItemKind kind, double x, double y, double w, double h, const RbColor& colour,
                 double line_width) {
  RbPageItem item;
  item.kind = kind;
  item.x = x;
  item.y = y;
  item.w = w;
  item.h = h;
  item.colour = colour;
  item.line_width = line_width;
  return item;
}

}  // namespace

void AddFilledRect(std::vector<RbPageItem>& items, double x, double y, double w, double h, const RbColor& colour) {
  items.push_back(Shape(RbItemKind::FilledRect, x, y, w, h, colour, 0.5));
}

void AddStrokedRect(std::vector<RbPageItem>& items, double x, double y, double w, double h, const RbColor& colour,
                    bool dashed) {
  items.push_back(Shape(RbItemKind::StrokedRect, x, y, w, h, colour, 1));
  items.back().dashed = dashed;
}

void AddRule(std::vector<RbPageItem>& items, double x, double y, double w, const RbColor& colour) {
  items.push_back(Shape(RbItemKind::Rule, x, y, w, 1, colour, 1));
}

void AddText(std::vector<RbPageItem>& items, double x, double baseline, std::string_view text, double size,
             bool bold, const RbColor& colour) {
  if (text.empty()) return;
  // The width is measured with the same size and weight the item carries, so callers can rely on
  // w.
  RbPageItem item = Shape(RbItemKind::TextRun, x, baseline, HelveticaWidth(text, size, bold), 0, colour, 0.5);
  item.text = std::string(text);
  item.font_size = size;
  item.bold = bold;
  items.push_back(std::move(item));
}

double AddTextLines(std::vector<RbPageItem>& items, const std::vector<std::string>& lines, double x, double top,
                    double size, bool bold, const RbColor& colour, double line_height) {
  for (size_t i = 0; i < lines.size(); ++i) {
    // Centres a text height of 1.15 * size in the line box, then drops 0.905 * size to the
    // baseline. Size 10.5 in a 16.275 line gives 2.1 + 9.5025 = 11.6025 below the line's top.
    const double baseline = top + double(i) * line_height + (line_height - 1.15 * size) / 2 + 0.905 * size;
    AddText(items, x, baseline, lines[i], size, bold, colour);
  }
  // Counts empty lines too, although they add no item.
  return double(lines.size()) * line_height;
}

double AddWrappedText(std::vector<RbPageItem>& items, std::string_view text, double x, double top, double width,
                      double size, bool bold, const RbColor& colour, double line_height) {
  return AddTextLines(items, RbWrap(text, size, bold, width), x, top, size, bold, colour, line_height);
}

}  // namespace talvo
