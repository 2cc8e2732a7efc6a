#pragma once

// Colours of throw ratios on the throw-ratio gauge and scale: a ramp over the
// logarithm of the ratio from 0.3 (blue) to 15 (red).

#include "optics/colour.h"

namespace common_drave {

// The ramp colour of a ratio; ratios are floored at 1e-4 and the ramp
// position is clamped to [0, 1].
Colour ThrowRatioSpectralColor(double ratio);

// sqrt(min x max) when both are positive; min when only min is; else max.
double LensWindowMidTr(double min, double max);

// The colour of one gauge bar: the spectral colour of the window's middle,
// darkened by the bar's weight (1 selected, 0.8 marked, else 0.45) and moved
// towards white by fade (clamped to [0, 1]).
Colour ThrowRatioGaugeColor(double min, double max, bool selected, bool marked, double fade);

}  // namespace common_drave
