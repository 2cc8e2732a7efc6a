/*
 * Checks that the indexed search gives the same candidates as the plain pairwise sweep. One helper
 * builds an index, runs both routes for each segment and compares the results; one test feeds it
 * hand-picked awkward geometry, the other random sets. The sweep serves as the reference, so a
 * mistake inside the crossing code both routes share would not show up here.
 */
#include "optics/shift/shift_candidates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace common_drave {
namespace {

// The indexed candidates of every segment are the pairwise sweep's, bit for bit and in order.
void ExpectSameCandidates(const std::vector<ShiftSegment>& segments, Point2D target) {
  ShiftCandidateIndex index(segments, target);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    std::vector<ShiftCandidate> want;
    std::vector<ShiftCandidate> got;
    AddShiftCandidates(segments, i, target, want);
    index.Add(i, got);
    ASSERT_EQ(got.size(), want.size()) << "segment " << i;
    for (std::size_t k = 0; k < want.size(); ++k) {
      // Comparing bytes is stricter than comparing values, as it also tells 0.0 from -0.0.
      ASSERT_EQ(std::memcmp(&got[k], &want[k], sizeof(ShiftCandidate)), 0) << "segment " << i << ", candidate " << k;
    }
  }
}

TEST(ShiftCandidateIndex, SameCandidatesAsThePairwiseSweep) {
  const double ulp = std::numeric_limits<double>::epsilon();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<ShiftSegment> segments;
  };
  // Some cases sit right at the tolerances. In "touching ends" the last two segments miss by
  // 1e-13, which the 1e-12 slack still counts as a crossing, and "huge" exceeds the 1e100 limit
  // and so takes the pairwise route inside the index.
  const Case cases[] = {
      {"crossing and apart", {{{0, 0}, {1, 1}}, {{0, 1}, {1, 0}}, {{5, 5}, {6, 5}}, {{0.5, -1}, {0.5, 2}}}},
      // Copies of one edge a rounding apart: their crossings land anywhere on the first.
      {"nearly parallel copies",
       {{{0.1, 0.3}, {1.7, 0.9}}, {{0.1 + ulp, 0.3}, {1.7, 0.9 + 2 * ulp}}, {{3.1, 1.425}, {4.7, 2.025 + ulp}}}},
      {"collinear, disjoint", {{{0, 0}, {1, 1e-17}}, {{2, 0}, {3, -1e-17}}, {{-1, 0}, {-0.5, 1e-16}}}},
      {"vertical and horizontal",
       {{{0, 0}, {0, 1}}, {{0, 0.5}, {0, 2}}, {{-1, 0.5}, {1, 0.5}}, {{-1, 0.5}, {2, 0.5}}, {{1e-17, 0}, {0, 1}}}},
      {"touching ends", {{{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}, {{1 + 1e-13, 1}, {2, 2}}}},
      {"points", {{{0, 0}, {0, 0}}, {{-1, 0}, {1, 0}}, {{0, 0}, {0, 0}}}},
      {"not a number", {{{0, 0}, {1, 1}}, {{0, 1}, {nan, 0}}, {{0, 0.5}, {1, 0.5}}}},
      {"huge", {{{0, 0}, {1e200, 1e200}}, {{0, 1e200}, {1e200, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A failed ASSERT in the helper only returns from the helper; this wrapper stops the test as
    // well, while the trace names the case.
    ASSERT_NO_FATAL_FAILURE(ExpectSameCandidates(c.segments, {0.3, 0.2}));
  }
}

// Dense random sets: translated copies of a few edges (exactly and nearly
// parallel), axis-aligned sides and short and long segments over the grid.
TEST(ShiftCandidateIndex, SameCandidatesOverRandomSegments) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  for (int round = 0; round < 60; ++round) {
    std::vector<ShiftSegment> segments;
    // Sizes run from 20 to 419, which covers grids of 1 to 7 cells a side and bitsets of 1 to 7
    // words, so the word boundaries are crossed too.
    const std::size_t count = 20 + rng() % 400;
    std::vector<Point2D> edges;
    for (int e = 0; e < 6; ++e) edges.push_back({u(rng), u(rng)});
    while (segments.size() < count) {
      const Point2D a{u(rng), u(rng)};
      switch (rng() % 4) {
        // Drawing from just six shared edges makes many pairs parallel but for the rounding of the
        // added end point, which exercises the selection by direction.
        case 0: segments.push_back({a, a + edges[rng() % edges.size()]}); break;
        case 1: segments.push_back({a, {a.x, a.y + 0.5 * std::fabs(u(rng))}}); break;
        case 2: segments.push_back({a, {a.x + 0.5 * std::fabs(u(rng)), a.y}}); break;
        default: segments.push_back({a, {u(rng), u(rng)}}); break;
      }
    }
    SCOPED_TRACE(round);
    ASSERT_NO_FATAL_FAILURE(ExpectSameCandidates(segments, {u(rng), u(rng)}));
  }
}

}  // namespace
}  // namespace common_drave
