#pragma once

// The parts of IlluminanceAtPoints shared by its vector forms: the source's
// terms, computed once as the single call computes them, and the four-lane
// form, built for AVX2 in a file of its own and run only where the processor
// has it. Internal to the light source.

#include <cstddef>

#include "mathematics/vector3d.h"

// The four-lane form is built where the compiler can build one file for AVX2.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TALVO_FOUR_ILLUMINANCE_LANES 1
#else
#define TALVO_FOUR_ILLUMINANCE_LANES 0
#endif

namespace common_drave::light_lanes {

// LuxAtLocalPoint's terms that depend on the source alone, each computed as it
// computes them, so that every point's figures round as there.
struct BeamTerms {
  double w0, a, w0a, sd, nominal, ap, lumens;
  double shift_x, shift_y;  // the image centre's offsets per unit of growth
  bool shifted;             // the nominal distance counts
  bool growth_is_k;         // the nominal distance is the screen distance
};

// Whether the processor runs the four-lane form.
bool FourLanesAvailable();

// IlluminanceAtPoints over frame (the inverse frame's first three rows, 12
// values) four points at a time. Call only where FourLanesAvailable().
std::size_t LuxAtPointsFourLanes(const BeamTerms& t, const double* frame, const Vector3D* points, std::size_t count,
                                 double* lux, bool* lit);

}  // namespace common_drave::light_lanes
