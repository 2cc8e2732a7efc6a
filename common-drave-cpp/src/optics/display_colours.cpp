/*
 * Picks and brightens display colours and pushes screen markers apart, in free functions that keep
 * no state between calls. A linear colour is brightened by encoding it to sRGB, running the
 * chassis rule there and decoding the result. For handle markers, SpreadHandleMarkers derives
 * preferred directions from the marker layout, MarkerSpacing gives the distance, and SpreadPoints
 * places the points one by one in input order, so that order decides which point gives way.
 */
#include "optics/display_colours.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace common_drave {
namespace {

constexpr Colour kWhite{1.0, 1.0, 1.0};

double Clamp01(double c) { return c < 0.0 ? 0.0 : (c > 1.0 ? 1.0 : c); }

}  // namespace

Colour ChooseBeamColour(bool lit, bool second_flag, int colour_mode, const Colour& flat, const Colour& own) {
  if (!lit) return kWhite;
  if (colour_mode != kFlatColourMode && second_flag) return kWhite;
  return colour_mode == kFlatColourMode ? flat : own;
}

Colour ChooseScreenColour(int colour_mode, const Colour& flat, const Colour& own) {
  return colour_mode == kFlatColourMode ? flat : own;
}

Colour BrightenChassisColour(const Colour& c) {
  const Colour k{Clamp01(c.r), Clamp01(c.g), Clamp01(c.b)};
  const double m = std::max({k.r, k.g, k.b});
  if (m >= 0.5) return k;
  // Black has no hue to keep, and leaving here also keeps zero out of the division below. For
  // {0.2, 0.1, 0.0} the factor is 2.5, giving {0.5, 0.25, 0.0}.
  if (m <= 0.0) return {0.5, 0.5, 0.5};
  const double s = 0.5 / m;
  return {k.r * s, k.g * s, k.b * s};
}

Colour BrightenLinearColour(const Colour& c) {
  const Colour e = BrightenChassisColour({LinearToSrgbClamped(c.r), LinearToSrgbClamped(c.g), LinearToSrgbClamped(c.b)});
  return {SrgbToLinearClamped(e.r), SrgbToLinearClamped(e.g), SrgbToLinearClamped(e.b)};
}

double LinearToSrgbClamped(double c) {
  c = Clamp01(c);
  return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

double SrgbToLinearClamped(double c) {
  c = Clamp01(c);
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double MarkerSpacing(double spacing_preference) { return std::max(spacing_preference, 0.0) + 14.0; }

std::vector<ScreenMarker> SpreadPoints(std::span<const ScreenMarker> points, std::span<const Point2D> directions,
                                       double spacing) {
  // Ring angles in degrees, tried in this order on each of the three rings.
  static constexpr double kAngles[] = {0.0, 45.0, -45.0, 90.0, -90.0, 135.0, -135.0, 180.0};
  // First-ring candidates lie exactly one spacing from the neighbour, and rounding in the sine and
  // cosine can put them a hair under it; the slack keeps them acceptable.
  const double e = spacing - 0.001;
  std::vector<ScreenMarker> result(points.size());
  std::vector<Point2D> placed;
  placed.reserve(points.size());

  const auto free_of_placed = [&](Point2D q) {
    return std::all_of(placed.begin(), placed.end(),
                       [&](Point2D p) { return std::hypot(q.x - p.x, q.y - p.y) >= e; });
  };

  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!points[i].present) continue;
    Point2D at{points[i].x, points[i].y};

    const Point2D* nearest = nullptr;
    double nearest_distance = e;
    for (const Point2D& p : placed) {
      const double d = std::hypot(at.x - p.x, at.y - p.y);
      if (d < nearest_distance) {
        nearest_distance = d;
        nearest = &p;
      }
    }

    if (nearest != nullptr) {
      const Point2D p = *nearest;
      double dx = at.x - p.x;
      double dy = at.y - p.y;
      // With a spacing of 20 the limit is 6: a point 10 away keeps its own direction, one 5 away
      // takes the preferred one.
      if (std::hypot(dx, dy) < 0.3 * spacing) {
        const Point2D preferred = i < directions.size() ? directions[i] : Point2D{};
        dx = preferred.x;
        dy = preferred.y;
      }
      const double length = std::hypot(dx, dy);
      // Without a usable direction the search starts from (0, 1), which also avoids dividing by a
      // length near zero.
      const double t = length < 0.001 ? 0.0 : dx / length;
      const double u = length < 0.001 ? 1.0 : dy / length;
      bool found = false;
      // The break below leaves only the angle loop, so found has to end the ring loop.
      for (int ring = 1; ring <= 3 && !found; ++ring) {
        for (const double degrees : kAngles) {
          const double a = degrees * std::numbers::pi / 180.0;
          const double r = spacing * ring;
          const Point2D candidate{p.x + r * (t * std::cos(a) - u * std::sin(a)),
                                  p.y + r * (u * std::cos(a) + t * std::sin(a))};
          if (free_of_placed(candidate)) {
            at = candidate;
            found = true;
            break;
          }
        }
      }
    }

    // Recorded even when no free place was found, so later points keep clear of this one too.
    placed.push_back(at);
    result[i] = {true, at.x, at.y};
  }
  return result;
}

std::array<ScreenMarker, 4> SpreadHandleMarkers(const std::array<ScreenMarker, 4>& m, double spacing_preference) {
  Point2D n{0.0, 1.0};
  if (m[0].present) {
    if (m[3].present) {
      const double dx = m[0].x - m[3].x;
      const double dy = m[0].y - m[3].y;
      const double length = std::hypot(dx, dy);
      if (length > 1.0) {
        n = {-dy / length, dx / length};
        if (n.y < 0.0 || (std::abs(n.y) < 1e-6 && n.x < 0.0)) n = {-n.x, -n.y};
      }
    }
    // Marker 1 is sent along -n, so n turns round when marker 1 already lies on its positive side;
    // it then moves further out instead of across marker 0.
    if (m[1].present && (m[1].x - m[0].x) * n.x + (m[1].y - m[0].y) * n.y > 0.5) n = {-n.x, -n.y};
  }
  // Marker 0, when present, is placed first and meets no neighbour, so its zero direction is not
  // used.
  const std::array<Point2D, 4> directions{Point2D{0.0, 0.0}, Point2D{-n.x, -n.y}, n, Point2D{-1.0, 0.0}};
  const std::vector<ScreenMarker> spread = SpreadPoints(m, directions, MarkerSpacing(spacing_preference));
  return {spread[0], spread[1], spread[2], spread[3]};
}

bool IsScreenOffsetLongEnough(double dx, double dy) { return std::hypot(dx, dy) >= 2.0; }

bool IsSmallMagnitude(double x) { return std::abs(x) < 0.3; }

std::pair<bool, bool> EdgeOverhangFlags(bool vertical, const ScreenRect& r1, const ScreenRect& r2) {
  // Coinciding edges count as an overhang in the horizontal case but not in the vertical one.
  if (vertical) return {true, r2.y + r2.height > r1.y + r1.height};
  return {r2.x + r2.width >= r1.x + r1.width, false};
}

bool ManagerGroupListHasName(std::span<const ManagerGroupEntry> groups, std::string_view name) {
  return std::any_of(groups.begin(), groups.end(), [&](const ManagerGroupEntry& g) { return g.name == name; });
}

}  // namespace common_drave
