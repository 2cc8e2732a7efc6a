/*
 * Sizes the gobo's square texture and gives its UV window from the arguments alone.
 */
#include "mire/gobo_window.h"

#include <algorithm>
#include <cmath>

namespace common_drave::mire {

int32_t GoboEdge(double side, int32_t card_width, bool for_render) {
  const double cap = for_render ? 8192.0 : 2048.0;
  const double edge = std::ceil(std::max(card_width, 16) * side);
  if (!(edge >= 256.0)) return 256;  // NaN too
  // Capped before the cast, so a huge or infinite edge never reaches int32_t.
  return static_cast<int32_t>(std::min(edge, cap));
}

std::array<double, 4> GoboWindow(const GoboSquare& g, double aspect) {
  const double a = aspect > 0 ? aspect : 1.0;
  return {g.u0, g.v0, g.u0 + g.side, g.v0 + g.side / a};
}

}  // namespace common_drave::mire
