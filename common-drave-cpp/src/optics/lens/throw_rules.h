#pragma once

// Rules that tie image width, throw distance and throw ratio together, in
// scene units. Functions that need tolerances take the scene units per metre
// and derive UnitTolerances from it (the projector object passes 100, the
// metre-based functions 1). Pure functions; nothing throws.

#include <cmath>
#include <cstdint>

#include "mathematics/vector3d.h"

namespace common_drave {

// Which quantity drives the calculation block.
enum class OpticsMode : int32_t { SW = 0, L = 1, Pixel = 2, Lux = 3 };

// The mode of the projector's stored mode parameter (1 to 4 give SW to Lux); any
// other stored value is SW. With OpticsModeParameter the one conversion between
// the stored numbering and the type.
OpticsMode OpticsModeFromParameter(int32_t stored);
// The stored mode parameter of the mode (SW 1 to Lux 4).
constexpr int32_t OpticsModeParameter(OpticsMode mode) { return static_cast<int32_t>(mode) + 1; }

// Tolerances scaled to the scene unit.
struct UnitTolerances {
  // Metre values for s not above 0, not a number or exactly 1.
  explicit UnitTolerances(double units_per_metre = 1.0);

  double unitsPerMetre;         // scene length / unitsPerMetre = metres
  double lengthEpsilon;         // lengths at or below it count as not given
  double minimumSize;           // floor of every computed image width
  double fallbackWidth;         // width when a request carries none
  double convergenceTolerance;  // stop test of the illuminance fixed point
  double minimumDistance;       // floor of an edited throw distance
  double changeTolerance;       // smaller distance edits are no change
  double millimetresPerUnit;    // scene width to millimetres
};

double NominalThrowDistance(double width, double ratio, double unitsPerMetre);
// measured when above floor, else width x ratio.
double ScreenDistance(double measured, double width, double ratio, double floor);
int32_t ProjectorPixelScale(bool fromDatabase, bool hasQuadPixelDrive, bool quadPixelOn);
double PixelSizeAfterQuadPixelToggle(double pixelSize, bool quadPixelOn, bool quadPixelSupported, OpticsMode mode);
double FloorThrowRatioInput(double x);
// The floor of a calculation-block input of the given mode.
double ClampByKind(OpticsMode mode, double value, double unitsPerMetre);
void NormalizeRatioRange(double& min, double& max);
void ClampRangeMin(double& min, double& max);
double ClampBetween(double ratio, double min, double max);
double LumensAfterLoss(double lumens, double lossPercent);
// Lux on an image of width metres and aspect = height / width.
double ImageIlluminance(double lumens, double width, double aspect);
double RelativeDistanceChange(double current, double wanted, double unitsPerMetre);

struct TargetOpticsResult {
  double width = 0.0;
  double ratio = 0.0;
  double distance_l = 0.0;
  bool sets_width_and_distance = false;
  bool sets_ratio = false;
  bool valid = false;
};

// Optics after the target distance is applied: mode L keeps the ratio and
// derives the width, every other mode keeps the width and derives the ratio.
TargetOpticsResult OpticsFromTarget(OpticsMode mode, double distance, double width, double ratio,
                                    double unitsPerMetre);

struct DistanceEditResult {
  bool changed = false;
  double distance = 0.0;
  double axis_fraction = 0.0;
};

// A throw-distance edit: of the parameter L, or (alongAxis) as a move of the
// body along its axis, given as the fraction of the current distance.
DistanceEditResult AxisOrLensMoveForDistance(double wanted, double current, bool alongAxis,
                                             double unitsPerMetre);

struct LensMoveResult {
  Vector3D move;
  bool valid = false;
};

// The move of the lens towards the target that leaves it wanted metres away.
LensMoveResult LensMoveTowardsTarget(const Vector3D& lens, const Vector3D& target, double wanted);

struct HonourRequestResult {
  bool applies = false;
  double width = 0.0;
  double distance = 0.0;
  double pixel_size = 0.0;
  double lux = 0.0;
};

// The calculation block's preview of a typed request, at a constant ratio.
HonourRequestResult HonourRequest(OpticsMode mode, double width, double distance, double pixelSize, double lux,
                                  double requestedWidth, double requestedPixelSize, double requestedLux,
                                  double unitsPerMetre);

// The illuminance fixed point: the width at which lumens, less the lens loss
// at the ratio that width gives (scene distance / width when the distance is
// measured, else ratio), light the image with lux. At most eight passes.
template <typename LossPercentAt>
double IlluminanceFixedPointWidth(double lumens, double lux, double aspect, double ratio, double sceneDistance,
                                  const UnitTolerances& t, LossPercentAt lossPercentAt) {
  const auto width_for = [&](double lm) {
    const double w = std::sqrt(lm / (lux * aspect)) * t.unitsPerMetre;
    return w > t.minimumSize ? w : t.minimumSize;
  };
  double w = width_for(lumens);
  double next = w;
  for (int pass = 0; pass < 8; ++pass) {
    const double r = sceneDistance > t.lengthEpsilon ? sceneDistance / w : ratio;
    next = width_for(LumensAfterLoss(lumens, lossPercentAt(r)));
    if (std::abs(next - w) < t.convergenceTolerance) break;
    w = next;
  }
  return next;
}

// The illuminance fixed point in metres; 0 unless lux, lumens and aspect are
// all positive. The loss comes from the lens losses only when hasLoss.
double WidthForIlluminance(double lux, double lumens, double aspect, double lossWide, double lossTele,
                           double ratioMin, double ratioMax, bool hasLoss, double ratio, double sceneDistance);

}  // namespace common_drave
