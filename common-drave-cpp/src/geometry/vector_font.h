#pragma once

// The small stroke font of the chassis lettering: glyph units with y growing
// upwards and a capital height of 1.35.

#include <utility>
#include <vector>

namespace common_drave {

inline constexpr const char* kCasingLettering = "TalvoEngine";
// Space between neighbouring glyphs, glyph units.
inline constexpr double kLetteringSpacing = 0.22;

struct VectorGlyphRecord {
  double advance = 0.0;
  std::vector<std::vector<std::pair<double, double>>> strokes;  // polylines of (x, y)
};

// The glyph of a character of the lettering, or the fallback glyph for any
// other character. Built once on first use (safe from several threads) and
// shared read-only afterwards.
const VectorGlyphRecord& VectorGlyph(char c);

// Width of the lettering: its advances plus the spacing between neighbours.
double LogoTextWidth();

}  // namespace common_drave
