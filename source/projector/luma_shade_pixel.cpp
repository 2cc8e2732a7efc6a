/*
 * Renders the default luma gradient through the host into a 256-colour table and shades pixels
 * from it. Each public call builds its own gradient and table, so calls share no state. An empty
 * table means the host could not prepare the gradient, which the two bool functions report as
 * false without touching their outputs.
 */
#include "projector/luma_shade_pixel.h"

#include "cinema/gradient.h"
#include "optics/luma_gradient.h"

namespace talvo {

namespace {

constexpr int kRampColours = 256;

cinema::Gradient DefaultLumaHostGradient() {
  cinema::Gradient gradient;
  const std::vector<common_drave::LumaGradientStop> stops = common_drave::MakeDefaultLumaGradient();
  for (std::size_t i = 0; i < stops.size(); ++i) {
    cinema::GradientKnot knot;
    knot.col = {stops[i].r, stops[i].g, stops[i].b};
    knot.brightness = 1.0;
    knot.pos = stops[i].position;
    knot.bias = 0.5;
    knot.index = cinema::Int32(i);
    knot.interpolation = cinema::kGradientInterpolationSmooth;
    gradient.InsertKnot(knot);
  }
  return gradient;
}

std::vector<common_drave::Colour> RenderedColours(cinema::Gradient& gradient) {
  std::vector<common_drave::Colour> colours;
  if (!gradient.InitRender()) return colours;
  colours.reserve(kRampColours);
  for (int i = 0; i < kRampColours; ++i) {
    // Dividing by 255 puts the first entry at 0 and the last exactly at 1; entry 51 lies at 51 /
    // 255 = 0.2.
    const cinema::Vector c = gradient.CalcGradientPixel(double(i) / (kRampColours - 1));
    colours.push_back({c.x, c.y, c.z});
  }
  return colours;
}

}  // namespace

std::vector<common_drave::Colour> RenderDefaultLumaColours() {
  cinema::Gradient gradient = DefaultLumaHostGradient();
  return RenderedColours(gradient);
}

bool SampleLumaDefaultGradient(double t, common_drave::Colour* colour, common_drave::Colour* lookup) {
  cinema::Gradient gradient = DefaultLumaHostGradient();
  const std::vector<common_drave::Colour> table = RenderedColours(gradient);
  if (table.empty()) return false;
  // RenderedColours took the gradient by reference and prepared it, so it can be evaluated
  // directly here, giving the host's own colour beside the table's for the same t.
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
