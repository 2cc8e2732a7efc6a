// Builders of the report's drawing instructions, in layout units.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "report/pages/report_page.h"

namespace talvo {

void AddFilledRect(std::vector<RbPageItem>& items, double x, double y, double w, double h, const RbColor& colour);
void AddStrokedRect(std::vector<RbPageItem>& items, double x, double y, double w, double h, const RbColor& colour,
                    bool dashed);
void AddRule(std::vector<RbPageItem>& items, double x, double y, double w, const RbColor& colour);
// Appends nothing for an empty text.
void AddText(std::vector<RbPageItem>& items, double x, double baseline, std::string_view text, double size,
             bool bold, const RbColor& colour);
// Lines from the top, each centred on its line box; returns the height taken.
double AddTextLines(std::vector<RbPageItem>& items, const std::vector<std::string>& lines, double x, double top,
                    double size, bool bold, const RbColor& colour, double line_height);
double AddWrappedText(std::vector<RbPageItem>& items, std::string_view text, double x, double top, double width,
                      double size, bool bold, const RbColor& colour, double line_height);

}  // namespace talvo
