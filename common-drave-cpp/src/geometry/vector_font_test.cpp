/*
 * Checks the stroke font through its public lookup: glyphs are told apart by address, since the
 * table hands out references to shared records. One test walks the lettering and checks strokes,
 * extents and total width; the other asks for a glyph from eight threads and expects one address.
 */
#include "geometry/vector_font.h"

#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace common_drave {
namespace {

TEST(VectorGlyph, EveryLetteringCharacterHasItsOwnGlyphOthersTheFallback) {
  const VectorGlyphRecord& fallback = VectorGlyph('#');
  EXPECT_EQ(&VectorGlyph('Z'), &fallback);
  EXPECT_EQ(&VectorGlyph('\0'), &fallback);
  std::set<const VectorGlyphRecord*> distinct;
  double sum = 0.0;
  for (char c : std::string_view(kCasingLettering)) {
    const VectorGlyphRecord& g = VectorGlyph(c);
    EXPECT_NE(&g, &fallback) << c;
    EXPECT_EQ(&g, &VectorGlyph(c));
    distinct.insert(&g);
    sum += g.advance;
    EXPECT_GT(g.advance, 0.0);
    EXPECT_FALSE(g.strokes.empty());
    for (const auto& stroke : g.strokes) {
      EXPECT_GE(stroke.size(), 2u) << c;
      for (auto [x, y] : stroke) {
        EXPECT_GE(x, -1e-9) << c;
        EXPECT_LE(x, g.advance + 1e-9) << c;
        // Inside the emblem frame: 1.125 units either side of the centre line 0.675.
        EXPECT_GE(y, 0.675 - 1.125) << c;
        EXPECT_LE(y, 0.675 + 1.125) << c;
      }
    }
  }
  // Eleven characters, but 'n' occurs twice and must give the same record.
  EXPECT_EQ(distinct.size(), 10u);
  EXPECT_DOUBLE_EQ(LogoTextWidth(), sum + 10 * kLetteringSpacing);
}

TEST(VectorGlyph, FirstUseFromManyThreadsSharesOneGlyphSet) {
  std::vector<const VectorGlyphRecord*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // Each thread writes its own element of a vector that is already full size, so the writes need
    // no lock.
    threads.emplace_back([&seen, i] { seen[i] = &VectorGlyph('E'); });
  }
  for (std::thread& t : threads) t.join();
  for (const VectorGlyphRecord* g : seen) EXPECT_EQ(g, seen.front());
}

}  // namespace
}  // namespace common_drave
