// Text for the report's Helvetica pages: UTF-8 folded into Windows-1252 bytes, the advance
// widths of Helvetica and Helvetica-Bold, wrapping, elision and fixed-decimal numbers. Widths
// are in the unit of the size they are given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvo {

std::string Utf8ToWinAnsi(std::string_view text);
void AppendWinAnsi(uint32_t code_point, std::string& out);
// In 1/1000 of the font size.
int HelveticaAdvance(unsigned char byte, bool bold);
double HelveticaWidth(std::string_view text, double size, bool bold);

std::vector<std::string> RbWrap(std::string_view text, double size, bool bold, double first_width, double width);
std::vector<std::string> RbWrap(std::string_view text, double size, bool bold, double width);
void WrapParagraph(std::string_view paragraph, double size, bool bold, double first_width, double width,
                   std::vector<std::string>& lines);
std::vector<std::string> RbWrapBalanced(std::string_view text, double size, bool bold, double width);
std::string ElideToWidth(std::string_view text, double size, bool bold, double width);

// The value with 0 to 6 decimals, never "-0"; a value that is not finite reads as 0.
std::string RbFixed(double value, int decimals);

}  // namespace talvo
