// The luma shading of one render pixel with the default gradient.
#include "lighting/luma_shade_pixel.h"

#include <gtest/gtest.h>

#include "geometry/colour.h"
#include "optics/light/luma_gradient.h"

namespace talvo {
namespace {

// Compares the host's rendering of the default gradient with the library's own, entry by entry, so
// that a change to the knots or the smoothing on one side alone shows up.
TEST(RenderDefaultLumaColours, TheHostGradientAgreesWithTheLibrarysSmoothRamp) {
  const std::vector<common_drave::Colour> host = RenderDefaultLumaColours();
  const std::vector<common_drave::Colour> library =
      common_drave::SampleColourGradientEvenly(common_drave::MakeDefaultLumaGradient(), 256);
  // Both sizes are asserted first because the loop indexes the two tables together.
  ASSERT_EQ(host.size(), 256u);
  ASSERT_EQ(library.size(), 256u);
  for (std::size_t i = 0; i < host.size(); ++i) {
    EXPECT_NEAR(host[i].r, library[i].r, 1e-9) << i;
    EXPECT_NEAR(host[i].g, library[i].g, 1e-9) << i;
    EXPECT_NEAR(host[i].b, library[i].b, 1e-9) << i;
  }
}

// With a range of 0 to 1000 lux, -5 gives t = -0.005, clamped to 0 and entry 0, while 5000 gives t
// = 5, clamped to 1 and entry 255. Nothing of the starting colour may remain.
TEST(ShadeLumaPixel, FullCoverageAtFullOpacityTakesTheGradientColour) {
  const std::vector<common_drave::Colour> ramp = RenderDefaultLumaColours();
  struct Case {
    double lux;
    std::size_t index;
  } cases[] = {{-5, 0}, {0, 0}, {1000, 255}, {5000, 255}};
  for (const Case& c : cases) {
    std::array<float, 3> colour{0.3f, 0.6f, 0.9f};
    const common_drave::RampSample fragment[] = {{c.lux, 256.0f}};
    ASSERT_TRUE(ShadeLumaPixel(colour, fragment, 0.0, 1000.0, 1.0f, true, false)) << c.lux;
    EXPECT_FLOAT_EQ(colour[0], float(ramp[c.index].r)) << c.lux;
    EXPECT_FLOAT_EQ(colour[1], float(ramp[c.index].g)) << c.lux;
    EXPECT_FLOAT_EQ(colour[2], float(ramp[c.index].b)) << c.lux;
  }
}

TEST(ShadeLumaPixel, UnlitAndUncoveredFragmentsLeaveThePixel) {
  std::array<float, 3> colour{0.3f, 0.6f, 0.9f};
  // The first two fragments are fully covered but have no positive lux; the third is lit but has
  // no coverage.
  const common_drave::RampSample unlit[] = {{0.0, 256.0f}, {-1.0, 256.0f}, {50.0, 0.0f}};
  EXPECT_FALSE(ShadeLumaPixel(colour, unlit, 0.0, 100.0, 0.8f, false, true));
  EXPECT_FALSE(ShadeLumaPixel(colour, {}, 0.0, 100.0, 0.8f, true, true));
  EXPECT_EQ(colour, (std::array<float, 3>{0.3f, 0.6f, 0.9f}));
}

}  // namespace
}  // namespace talvo
