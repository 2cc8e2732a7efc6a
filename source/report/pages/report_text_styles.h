// The editor's five text styles: which host font each one asks for, the widths and heights it
// is calibrated to, and the search of the host's font list.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "cinema/container.h"

namespace talvo {

enum RbTextStyle : int32_t { Ui = 0, UiSemibold = 1, UiBold = 2, Paper = 3, PaperBold = 4 };
inline constexpr int32_t kRbTextStyleCount = 5;

// The text whose width at size 100 each style is calibrated to.
inline constexpr std::string_view kRbSampleText = "The quick brown fox jumps over the lazy dog 0123456789";

struct RbFontSearch {
  std::vector<std::string_view> families;
  std::vector<std::string_view> styles;
};

struct RbTextStyleSpec {
  std::string_view name;
  std::vector<RbFontSearch> searches;  // tried in order
  int32_t fallback;                    // a lower style's font, or -1 for the host's default font
  double sample_width;                 // of kRbSampleText at size 100
  double ascent, descent;              // per unit of size
};

const std::array<RbTextStyleSpec, kRbTextStyleCount>& RbTextStyles();

// The font descriptions of the host's font tree, in tree order: a container with a family
// name is a font, any other is a group examined down to three levels below the root.
std::vector<cinema::BaseContainer> RbCollectFonts(const cinema::BaseContainer& tree);

// Index in the list of the first font matching the search (families, then style names, then
// fonts, in order; names compared in ASCII lower case), or -1.
int32_t RbFindFont(const std::vector<cinema::BaseContainer>& fonts, const RbFontSearch& search);

}  // namespace talvo
