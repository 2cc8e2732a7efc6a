/*
 * Checks that pixel runs written to a VPBuffer read back from the right place, that runs leaving
 * it are refused both ways, and that a Render offers its image only once that has channels.
 */
#include "cinema/video_post.h"

#include <gtest/gtest.h>

#include <vector>

namespace cinema {
namespace {

TEST(VPBufferTest, LinesRoundTripAndStayInsideTheBuffer) {
  VPBuffer b;
  ASSERT_TRUE(b.InitInternal(4, 3, 3));
  EXPECT_EQ(b.GetInfo(kVideoPostBufferInfoChannels), 3);
  const std::vector<float> in = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(b.SetLine(2, 1, 2, in.data()));
  std::vector<float> out(12, -1);
  ASSERT_TRUE(b.GetLine(0, 1, 4, out.data()));
  // The write began at pixel 2 of 3 channels, so 6 untouched zeros precede it.
  EXPECT_EQ(out, (std::vector<float>{0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6}));
  struct Case {
    Int32 x, y, count;
  };
  // The first case starts inside but ends past the width: 3 + 2 > 4.
  for (const Case& c : {Case{3, 0, 2}, Case{-1, 0, 1}, Case{0, 3, 1}, Case{0, -1, 1}, Case{0, 0, 5}, Case{0, 0, -1}}) {
    EXPECT_FALSE(b.GetLine(c.x, c.y, c.count, out.data())) << c.x << " " << c.y << " " << c.count;
    EXPECT_FALSE(b.SetLine(c.x, c.y, c.count, in.data())) << c.x << " " << c.y << " " << c.count;
  }
  Render render;
  EXPECT_EQ(render.GetBuffer(kVideoPostBufferRgba, -1), nullptr);  // no image yet
  ASSERT_TRUE(render.ImageInternal().InitInternal(2, 2, 4));
  EXPECT_EQ(render.GetBuffer(kVideoPostBufferRgba, -1), &render.ImageInternal());
  EXPECT_EQ(render.GetBuffer(2, -1), nullptr);
}

}  // namespace
}  // namespace cinema
