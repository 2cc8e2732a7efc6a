/*
 * Holds the fixed dark colour table and derives a light one from a background and a text colour.
 * The derivation starts from a copy of the dark table and overwrites only some entries, so the
 * accent, logo, paper accent and toolbar rule are the same in both.
 */
#include "report/editor/report_editor_theme.h"

namespace talvo {

namespace {

constexpr RbColor Rgb8(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

// a x p + b x q, channel by channel.
RbColor Mix(double a, const RbColor& p, double b, const RbColor& q) {
  return {a * p.r + b * q.r, a * p.g + b * q.g, a * p.b + b * q.b};
}

}  // namespace

const RbTheme& RbDarkTheme() {
  // The order must match RbThemeColor, whose values index this array.
  static const RbTheme theme = {
      Rgb8(43, 43, 43),    Rgb8(35, 35, 35),    Rgb8(51, 51, 51),    Rgb8(61, 61, 61),    Rgb8(70, 70, 70),
      Rgb8(242, 242, 242), Rgb8(208, 208, 208), Rgb8(166, 166, 166), Rgb8(110, 110, 110), Rgb8(47, 127, 216),
      Rgb8(220, 234, 251), Rgb8(142, 194, 240), Rgb8(87, 165, 234),  Rgb8(38, 104, 176),  Rgb8(28, 63, 107),
      Rgb8(44, 60, 78),    Rgb8(43, 51, 60),    Rgb8(53, 53, 53),    Rgb8(35, 35, 35),
  };
  return theme;
}

RbTheme RbThemeFor(const RbColor& background, const RbColor& text) {
  RbTheme theme = RbDarkTheme();
  // A sum of exactly 1.5 already counts as light.
  if (background.r + background.g + background.b < 1.5) return theme;
  const RbColor& B = background;
  const RbColor& T = text;
  const RbColor A = theme[kThemeAccent];
  const RbColor one{1, 1, 1};
  theme[kThemeViewBackground] = B;
  // The weight 0 drops the text colour, so this only darkens the background: 0.8 becomes 0.728.
  theme[kThemeWorkspace] = Mix(0.91, B, 0, T);
  theme[kThemePanel] = Mix(0.95, B, 0.05, T);
  theme[kThemeHoverFill] = Mix(0.89, B, 0.11, T);
  theme[kThemeBorder] = Mix(0.87, B, 0.13, T);
  theme[kThemePrimaryText] = Mix(0.96, T, 0.04, B);
  theme[kThemeLabelText] = Mix(0.88, T, 0.12, B);
  theme[kThemeMutedText] = Mix(0.75, T, 0.25, B);
  theme[kThemeFaintText] = Mix(0.42, T, 0.58, B);
  theme[kThemeSelection] = Mix(0.8, B, 0.2, A);
  theme[kThemeActiveFill] = Mix(0.9, B, 0.1, A);
  // The source entries still hold their dark-table values here.
  theme[kThemeAccentText] = theme[kThemeToolbarRule];
  theme[kThemeAccentLabel] = theme[kThemePaperAccent];
  theme[kThemeToolbarTop] = Mix(0.94, B, 0.06, one);
  theme[kThemeToolbarBottom] = Mix(0.94, B, 0, T);
  return theme;
}

}  // namespace talvo
