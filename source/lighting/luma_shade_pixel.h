// One render pixel shaded with the luma map's default gradient, as the Luma Map video post
// shades the pixels of its fragments.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "geometry/colour.h"

namespace talvo {

// The default luma gradient (its five knots in a host gradient, smooth between them) rendered
// to 256 evenly spaced colours; empty when the host gradient cannot be prepared.
std::vector<common_drave::Colour> RenderDefaultLumaColours();
// The default luma gradient's host colour at t and the colour of its 256-colour table at t;
// false, the colours unset, when the host gradient cannot be prepared.
bool SampleLumaDefaultGradient(double t, common_drave::Colour* colour, common_drave::Colour* lookup);

// Blends the gradient colour of each fragment (t = (lux - range_min) / span, clamped) into the
// colour by coverage (256 = full) and opacity; fragments of no coverage, and of no lux unless
// show_unlit, are skipped; linear raises the gradient's channels to the power 2.2. False, the
// colour unchanged, when no fragment counts or the gradient cannot be rendered.
bool ShadeLumaPixel(std::array<float, 3>& colour, std::span<const common_drave::RampSample> fragments,
                    double range_min, double span, float opacity, bool show_unlit, bool linear);

}  // namespace talvo
