#pragma once

// Outlines with more points than the shift searches take (kMaxImageCirclePoints) reduced
// to an inner outline within that count, so that they still limit the shift.

#include <cstddef>
#include <vector>

#include "mathematics/point2d.h"

namespace common_drave {

// The outline when it has at most `max_points` points. Otherwise a polygon of at most
// `max_points` of its points, in its order, that lies inside it: the ears of least area
// are cut off one by one (an ear's triangle holds no other point, so cutting it only
// takes area away), so every picture that fits the result fits the outline. A
// self-crossing or degenerate outline that runs out of ears above the count is returned
// as it is (too large to search).
std::vector<Point2D> InnerOutlineWithin(const std::vector<Point2D>& outline, std::size_t max_points);

}  // namespace common_drave
