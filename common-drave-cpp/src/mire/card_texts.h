#pragma once

// Texts of a test card's labels.

#include <cstdint>
#include <string>
#include <string_view>

namespace common_drave::mire {

// "W:H" of the explicit ratio when both its sides are positive, else of the
// display size reduced by its greatest common divisor (8:5 stays 8:5); empty
// when neither gives a positive pair.
std::string CardRatioText(int32_t ratio_w, int32_t ratio_h, int32_t disp_w, int32_t disp_h);

// The second text, or an empty text when it is empty or the first text
// already contains it.
std::string TextUnlessContained(std::string_view first, std::string_view second);

}  // namespace common_drave::mire
