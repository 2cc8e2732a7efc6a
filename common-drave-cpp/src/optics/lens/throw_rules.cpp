/*
 * Holds the arithmetic that ties image width, throw distance, throw ratio, pixel size and
 * illuminance together. Lengths may come in scene units, so functions given unitsPerMetre build a
 * UnitTolerances first and take their floors and change thresholds from it. The mode decides which
 * quantity stays fixed and which one follows. Many inputs are floored or tested before a division,
 * and the result structs carry flags that tell the caller which values to use.
 */
#include "optics/lens/throw_rules.h"

#include <algorithm>
#include <cmath>

#include "optics/lens/lens_throw_window.h"

namespace common_drave {

// Stored values count from 1 and the enum from 0, so 1 to 4 map to 0 to 3; anything else becomes
// SW.
OpticsMode OpticsModeFromParameter(int32_t stored) {
  return stored >= 1 && stored <= 4 ? static_cast<OpticsMode>(stored - 1) : OpticsMode::SW;
}

UnitTolerances::UnitTolerances(double s) {
  // The negated test also catches NaN. The literals match the formulas below at s = 1. With s =
  // 100 the minimum distance is 1 unit and a unit is 10 millimetres.
  if (!(s > 0.0) || s == 1.0) {
    unitsPerMetre = 1.0;
    lengthEpsilon = 1e-5;
    minimumSize = 1e-4;
    fallbackWidth = 0.05;
    convergenceTolerance = 1e-6;
    minimumDistance = 0.01;
    changeTolerance = 1e-8;
    millimetresPerUnit = 1000.0;
    return;
  }
  const double a = s / 100.0;
  unitsPerMetre = s;
  lengthEpsilon = a * 0.001;
  minimumSize = a * 0.01;
  fallbackWidth = a * 5.0;
  convergenceTolerance = a * 1e-4;
  minimumDistance = a;
  changeTolerance = a * 1e-6;
  millimetresPerUnit = 1000.0 / s;
}

double NominalThrowDistance(double width, double ratio, double unitsPerMetre) {
  const UnitTolerances t(unitsPerMetre);
  return std::max(width, t.lengthEpsilon) * std::max(ratio, 0.001);
}

double ScreenDistance(double measured, double width, double ratio, double floor) {
  return measured > floor ? measured : width * ratio;
}

int32_t ProjectorPixelScale(bool fromDatabase, bool hasQuadPixelDrive, bool quadPixelOn) {
  return fromDatabase && hasQuadPixelDrive && quadPixelOn ? 2 : 1;
}

double PixelSizeAfterQuadPixelToggle(double pixelSize, bool quadPixelOn, bool quadPixelSupported, OpticsMode mode) {
  if (mode != OpticsMode::Pixel || !quadPixelSupported) return pixelSize;
  // quadPixelOn is the state after the toggle: turning it on takes 4 to 2, turning it off takes 2
  // back to 4.
  return quadPixelOn ? pixelSize * 0.5 : pixelSize * 2.0;
}

double FloorThrowRatioInput(double x) { return x > 0.0 ? x : 0.001; }

double ClampByKind(OpticsMode mode, double value, double unitsPerMetre) {
  const UnitTolerances t(unitsPerMetre);
  switch (mode) {
    case OpticsMode::L:
      return std::max(value, t.minimumDistance);
    case OpticsMode::Pixel:
      return std::max(value, 0.001);
    case OpticsMode::Lux:
      return std::max(value, 0.1);
    // SW leaves the switch to share the size floor with values that match no case.
    case OpticsMode::SW:
      break;
  }
  return std::max(value, t.minimumSize);
}

void NormalizeRatioRange(double& min, double& max) {
  if (!(min > 0.0)) min = 0.01;
  if (!(max > 0.0)) max = 1.5;
  // Sides are swapped if needed, so 3 and 2 become 2 and 3. For 0.005 and 0.002 low is raised to
  // 0.01, above high, and max then follows it.
  const double low = std::max(std::min(min, max), 0.01);
  const double high = std::max(min, max);
  min = low;
  max = high < low ? low : high;
}

void ClampRangeMin(double& min, double& max) {
  min = std::max(min, 0.01);
  // Runs after min is floored, so max is lifted to the final min.
  max = std::max(max, min);
}

double ClampBetween(double ratio, double min, double max) {
  const double r = ratio > 0.0 ? ratio : min;
  return std::max(std::min(r, max), min);
}

double LumensAfterLoss(double lumens, double lossPercent) {
  if (!(lumens > 0.0)) return 0.0;
  // The cap at 100 keeps the result from going negative; a loss of 20 turns 1000 lumens into 800.
  if (lossPercent > 0.0) return lumens * (1.0 - std::min(lossPercent, 100.0) / 100.0);
  return lumens;
}

double ImageIlluminance(double lumens, double width, double aspect) {
  // The aspect is height over width: 1000 lumens on width 2 with aspect 0.5 cover an area of 2 and
  // give 500.
  return width > 0.0 && aspect > 0.0 ? lumens / (width * aspect * width) : 0.0;
}

double RelativeDistanceChange(double current, double wanted, double unitsPerMetre) {
  const UnitTolerances t(unitsPerMetre);
  return current < t.lengthEpsilon ? 0.0 : (current - wanted) / current;
}

TargetOpticsResult OpticsFromTarget(OpticsMode mode, double distance, double width, double ratio,
                                    double unitsPerMetre) {
  const UnitTolerances t(unitsPerMetre);
  TargetOpticsResult r;
  if (!(distance >= t.lengthEpsilon)) return r;
  // In mode L the ratio is kept and the width follows: distance 6 at ratio 1.5 gives width 4.
  // Otherwise the width is kept and the ratio follows.
  if (mode == OpticsMode::L) {
    r.ratio = std::max(ratio, 0.001);
    r.width = distance / r.ratio;
    r.distance_l = distance;
    r.sets_width_and_distance = true;
  } else {
    r.width = std::max(width, t.lengthEpsilon);
    r.ratio = distance / r.width;
    r.sets_ratio = true;
  }
  r.valid = true;
  return r;
}

DistanceEditResult AxisOrLensMoveForDistance(double wanted, double current, bool alongAxis,
                                             double unitsPerMetre) {
  const UnitTolerances t(unitsPerMetre);
  DistanceEditResult r;
  r.distance = std::max(wanted, t.minimumDistance);
  if (!alongAxis) {
    r.changed = std::abs(r.distance - current) > t.changeTolerance;
    return r;
  }
  if (current < t.lengthEpsilon || std::abs(r.distance - current) <= t.changeTolerance) return r;
  r.changed = true;
  // A signed share of the current distance: from 10 to 8 is 0.2, and a longer distance gives a
  // negative value.
  r.axis_fraction = (current - r.distance) / current;
  return r;
}

LensMoveResult LensMoveTowardsTarget(const Vector3D& lens, const Vector3D& target, double wanted) {
  LensMoveResult r;
  const Vector3D to_target = target - lens;
  const double b = to_target.Length();
  if (!(b >= 1e-5)) return r;
  const double w = std::max(wanted, 0.01);
  if (std::abs(w - b) <= 1e-8) return r;
  // With b = 10 and w = 8 the lens moves 0.2 of the way and stops 8 from the target. A wanted
  // distance above b makes the factor negative and moves it back.
  r.move = to_target * ((b - w) / b);
  r.valid = true;
  return r;
}

HonourRequestResult HonourRequest(OpticsMode mode, double width, double distance, double pixelSize, double lux,
                                  double requestedWidth, double requestedPixelSize, double requestedLux,
                                  double unitsPerMetre) {
  const UnitTolerances t(unitsPerMetre);
  HonourRequestResult r;
  // Only reports whether the request counts; the values below are filled in for mode L too, with
  // the width unchanged.
  r.applies = mode != OpticsMode::L;
  double w = width;
  if (mode == OpticsMode::SW) {
    w = requestedWidth;
  } else if (mode == OpticsMode::Pixel) {
    if (pixelSize > 0.001) w = width * requestedPixelSize / pixelSize;
  } else if (mode == OpticsMode::Lux) {
    // Illuminance falls with the square of the width, so asking for 100 where there is 400 doubles
    // the width.
    if (requestedLux > 0.001) w = width * std::sqrt(lux / requestedLux);
  }
  double k = 1.0;
  double d = 0.0;
  if (width > t.lengthEpsilon) {
    k = w / width;
    // Keeps the ratio of distance to width. A width too small to divide by leaves the scale at 1
    // and the distance at 0.
    d = w * (distance / width);
  }
  r.width = w;
  r.distance = d;
  r.pixel_size = k * pixelSize;
  r.lux = k > 0.001 ? lux / (k * k) : 0.0;
  return r;
}

double WidthForIlluminance(double lux, double lumens, double aspect, double lossWide, double lossTele,
                           double ratioMin, double ratioMax, bool hasLoss, double ratio, double sceneDistance) {
  if (!(lux > 0.0 && lumens > 0.0 && aspect > 0.0)) return 0.0;
  const UnitTolerances metres(1.0);
  // The loss depends on the ratio, so it is passed as a function of the ratio instead of one
  // number.
  return IlluminanceFixedPointWidth(lumens, lux, aspect, ratio, sceneDistance, metres, [&](double r) {
    return hasLoss ? LensLightLossPercent(lossWide, lossTele, ratioMin, ratioMax, r) : 0.0;
  });
}

}  // namespace common_drave
