/*
 * Draws the lettering's glyphs as polylines and hands them out from a table built once. MakeGlyph
 * supplies straight strokes and sampled arcs for a character, VectorGlyph looks the character up
 * in the shared table, and LogoTextWidth adds up the advances it finds there. The last table entry
 * is the box that stands in for characters outside the lettering.
 */
#include "geometry/vector_font.h"

#include <array>
#include <cmath>
#include <numbers>
#include <string_view>

namespace common_drave {
namespace {

using Stroke = std::vector<std::pair<double, double>>;

// An elliptic arc from angle a0 to a1 (degrees, counter-clockwise from +x).
Stroke Arc(double cx, double cy, double rx, double ry, double a0, double a1, int segments = 24) {
  // Gives segments + 1 points with both ends included; a full circle therefore repeats its first
  // point and closes. With a1 below a0 the arc runs clockwise.
  Stroke stroke;
  for (int k = 0; k <= segments; ++k) {
    const double a = (a0 + (a1 - a0) * k / segments) * std::numbers::pi / 180.0;
    stroke.emplace_back(cx + rx * std::cos(a), cy + ry * std::sin(a));
  }
  return stroke;
}

VectorGlyphRecord MakeGlyph(char c) {
  switch (c) {
    case 'T':
      return {1.0, {{{0.0, 1.35}, {1.0, 1.35}}, {{0.5, 1.35}, {0.5, 0.0}}}};
    case 'E':
      return {0.85, {{{0.8, 1.35}, {0.1, 1.35}, {0.1, 0.0}, {0.8, 0.0}}, {{0.1, 0.675}, {0.7, 0.675}}}};
    case 'a':
      return {0.8, {Arc(0.38, 0.475, 0.32, 0.475, 0.0, 360.0), {{0.7, 0.95}, {0.7, 0.0}}}};
    case 'l':
      return {0.3, {{{0.15, 1.35}, {0.15, 0.0}}}};
    case 'v':
      return {0.85, {{{0.05, 0.95}, {0.425, 0.0}, {0.8, 0.95}}}};
    case 'o':
      return {0.85, {Arc(0.425, 0.475, 0.36, 0.475, 0.0, 360.0)}};
    case 'n':
      // The arch runs clockwise from (0.1, 0.6) to (0.7, 0.6), where the right stem begins.
      return {0.8, {{{0.1, 0.95}, {0.1, 0.0}}, Arc(0.4, 0.6, 0.3, 0.35, 180.0, 0.0, 12), {{0.7, 0.6}, {0.7, 0.0}}}};
    case 'g': {
      Stroke stem = {{0.68, 0.95}, {0.68, -0.15}};
      const Stroke hook = Arc(0.39, -0.15, 0.29, 0.25, 0.0, -180.0, 12);
      // The hook starts at 0.39 + 0.29 = 0.68, y -0.15, the stem's last point, so its first point
      // is left out to avoid a doubled one.
      stem.insert(stem.end(), hook.begin() + 1, hook.end());
      return {0.8, {Arc(0.38, 0.5, 0.3, 0.45, 0.0, 360.0), stem}};
    }
    case 'i':
      return {0.3, {{{0.15, 0.95}, {0.15, 0.0}}, {{0.15, 1.2}, {0.15, 1.3}}}};
    case 'e': {
      Stroke stroke = {{0.08, 0.475}, {0.72, 0.475}};
      // Starts at (0.72, 0.475), the right end of the bar, and stops 40 degrees short of a full
      // turn to leave the letter open.
      const Stroke bowl = Arc(0.4, 0.475, 0.32, 0.475, 0.0, 320.0);
      stroke.insert(stroke.end(), bowl.begin() + 1, bowl.end());
      return {0.8, {stroke}};
    }
    default:  // a box
      return {0.8, {{{0.1, 0.0}, {0.1, 1.35}, {0.7, 1.35}, {0.7, 0.0}, {0.1, 0.0}}}};
  }
}

// The order here is the order of the table. A character added to the lettering needs a place here
// and a case in MakeGlyph, or it is drawn as the box.
constexpr std::string_view kGlyphCharacters = "TalvoEngie";  // the distinct characters of the lettering

}  // namespace

const VectorGlyphRecord& VectorGlyph(char c) {
  // Built on first use under the guard of the static's initialisation.
  static const std::array<VectorGlyphRecord, kGlyphCharacters.size() + 1> glyphs = [] {
    std::array<VectorGlyphRecord, kGlyphCharacters.size() + 1> all;
    for (std::size_t i = 0; i < kGlyphCharacters.size(); ++i) all[i] = MakeGlyph(kGlyphCharacters[i]);
    // '\0' has no case of its own, so this stores the box.
    all.back() = MakeGlyph('\0');
    return all;
  }();
  const std::size_t i = kGlyphCharacters.find(c);
  return i == std::string_view::npos ? glyphs.back() : glyphs[i];
}

double LogoTextWidth() {
  const std::string_view text = kCasingLettering;
  double width = 0.0;
  for (char c : text) width += VectorGlyph(c).advance;
  // One gap fewer than characters, which needs a lettering that is not empty: advances of 8.15
  // plus 10 * 0.22 give 10.35.
  return width + kLetteringSpacing * static_cast<double>(text.size() - 1);
}

}  // namespace common_drave
