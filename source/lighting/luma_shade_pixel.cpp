/*
 * Builds the default luma gradient as a local host gradient on each call and reads colours from
 * it, so no state is kept between calls. The pixel shader looks fragments up in the rendered
 * table, while the sampler returns the direct host evaluation beside the table lookup for
 * comparison.
 */
#include "lighting/luma_shade_pixel.h"

#include "cinema/gradient.h"
#include "lighting/luma_map_videopost.h"

namespace talvo {

std::vector<common_drave::Colour> RenderDefaultLumaColours() {
  cinema::Gradient gradient;
  FillDefaultLumaGradient(gradient);
  std::vector<common_drave::Colour> colours;
  // A failed render may not leave a partly filled table, since callers take an empty one as the
  // failure sign.
  if (!RenderGradientColours(&gradient, nullptr, colours)) colours.clear();
  return colours;
}

bool SampleLumaDefaultGradient(double t, common_drave::Colour* colour, common_drave::Colour* lookup) {
  cinema::Gradient gradient;
  FillDefaultLumaGradient(gradient);
  std::vector<common_drave::Colour> table;
  // InitRender has to succeed before CalcGradientPixel is called, and the outputs are written
  // after every check has passed.
  if (!RenderGradientColours(&gradient, nullptr, table) || table.empty() || !gradient.InitRender()) return false;
  const cinema::Vector c = gradient.CalcGradientPixel(t);
  *colour = {c.x, c.y, c.z};
  *lookup = common_drave::SampleColourRamp(table, t);
  return true;
}

bool ShadeLumaPixel(std::array<float, 3>& colour, std::span<const common_drave::RampSample> fragments,
                    double range_min, double span, float opacity, bool show_unlit, bool linear) {
  const std::vector<common_drave::Colour> ramp = RenderDefaultLumaColours();
  if (ramp.empty()) return false;
  return common_drave::AccumulateRampColour(colour, fragments, ramp, range_min, span, opacity, show_unlit, linear);
}

}  // namespace talvo
