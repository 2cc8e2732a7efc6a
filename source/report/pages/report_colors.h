// Colours of the report's pages.
#pragma once
#include "report/pages/report_page.h"

namespace talvo {

// Channels are fractions of full intensity, so three equal ones such as 0.953 give a grey; being
// inline, the constants can be included by several source files without duplicate definitions.
inline constexpr RbColor kRbBackground{0.953, 0.953, 0.953};
inline constexpr RbColor kRbBody{0.125, 0.125, 0.125};
inline constexpr RbColor kRbSecondary{0.431, 0.431, 0.431};
inline constexpr RbColor kRbRule{0.812, 0.812, 0.812};
inline constexpr RbColor kRbRowRule{0.886, 0.886, 0.886};
inline constexpr RbColor kRbAccent{0.184, 0.498, 0.847};
inline constexpr RbColor kRbDarkAccent{0.149, 0.408, 0.690};
inline constexpr RbColor kRbRed{0.702, 0.149, 0.118};

}  // namespace talvo
