// The editor's colours: a dark theme, and a light one derived from the host's interface
// colours when the interface is light.
#pragma once

#include <array>
#include <cstdint>

#include "report/pages/report_page.h"

namespace talvo {

enum RbThemeColor : int32_t {
  kThemeViewBackground = 0,
  kThemeWorkspace,
  kThemePanel,
  kThemeHoverFill,
  kThemeBorder,
  kThemePrimaryText,
  kThemeLabelText,
  kThemeMutedText,
  kThemeFaintText,
  kThemeAccent,
  kThemeAccentText,
  kThemeAccentLabel,
  kThemeLogo,
  kThemePaperAccent,
  kThemeToolbarRule,
  kThemeSelection,
  kThemeActiveFill,
  kThemeToolbarTop,
  kThemeToolbarBottom,
  kThemeColorCount
};

using RbTheme = std::array<RbColor, kThemeColorCount>;

const RbTheme& RbDarkTheme();
// The theme for an interface of background and text colours (0-1 a channel): the dark theme
// when the background's channels sum to less than 1.5, otherwise the light derivation.
RbTheme RbThemeFor(const RbColor& background, const RbColor& text);

}  // namespace talvo
