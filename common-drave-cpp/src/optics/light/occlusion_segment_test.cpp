/*
 * Checks the segment on a 10-unit line whose trimmed ends can be worked out by hand, and the
 * shadow rule on a table of flags.
 */
#include "optics/light/occlusion_segment.h"

#include <gtest/gtest.h>

#include "mathematics/test_printers.h"

namespace common_drave {
namespace {

TEST(OcclusionSegmentTest, LeavesOutBothEnds) {
  EXPECT_FALSE(MakeOcclusionSegment({1, 2, 3}, {1, 2, 3}, 1e-6).valid);
  // Points exactly minimum_distance apart are already too close.
  EXPECT_FALSE(MakeOcclusionSegment({0, 0, 0}, {0, 0, 1e-6}, 1e-6).valid);
  EXPECT_FALSE(MakeOcclusionSegment({0, 0, 0}, {0, 0, 1e-6}, 2e-6).valid);
  const OcclusionSegment s = MakeOcclusionSegment({0, 0, 0}, {0, 10, 0}, 1e-6);
  ASSERT_TRUE(s.valid);
  EXPECT_EQ(s.start, (Vector3D{0, 0.01, 0}));
  EXPECT_EQ(s.direction, (Vector3D{0, 1, 0}));
  EXPECT_DOUBLE_EQ(s.distance, 10.0);
  EXPECT_DOUBLE_EQ(s.length, 9.98);
  EXPECT_TRUE(OcclusionSegmentHitsBefore(s, 9.97));
  // The comparison is strict, so a hit at the segment's very end does not count.
  EXPECT_FALSE(OcclusionSegmentHitsBefore(s, 9.98));
  // Here -1 is below the default length of 0, so only the valid flag refuses the hit.
  EXPECT_FALSE(OcclusionSegmentHitsBefore(OcclusionSegment{}, -1.0));
}

TEST(OcclusionSegmentTest, WhichOccludersShadow) {
  const struct {
    bool of_emitter, is_gate, on_slide_face, shadows;
  } cases[] = {
      {false, false, true, true},
      {true, false, false, false},
      {false, true, true, false},
      {true, true, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OccluderShadowsBeam(c.of_emitter, c.is_gate, c.on_slide_face), c.shadows)
        << c.of_emitter << c.is_gate << c.on_slide_face;
  }
}

}  // namespace
}  // namespace common_drave
