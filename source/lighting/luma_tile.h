// One tile of the luma map: a piece of a polygon's bilinear surface whose grid of cells is
// measured against the beams, cells splitting into four where the illuminance changes sharply.
// Host units (cm, Y up), except that illuminance is measured in library metres. Any number of
// tiles may be measured at once; they share only the refinement budgets.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "optics/colour.h"
#include "optics/light/luma_beam.h"
#include "mathematics/vector3d.h"

namespace talvo {

// A cell with an edge below this (host units) never splits.
inline constexpr double kLumaMinSplitEdge = 0.15;

// Host world (cm, Y up) to library metres (Z up), where illuminance is measured.
common_drave::Vector3D LumaToLibraryMetres(const common_drave::Vector3D& p);

struct LumaSample {
  double x = 0.0, y = 0.0, z = 0.0;  // host world
  double lux = 0.0;
};

// Corners in the order (uA, vA), (uB, vA), (uB, vB), (uA, vB) of the cell's parameter
// rectangle; colours in the same order, black until the overlay colours the cell.
struct LumaCell {
  std::array<LumaSample, 4> corners;
  std::array<common_drave::Colour, 4> colours;
};

// A polygon's bilinear surface, or one tile of it: Q(u, v) = (1 - v)((1 - u) P0 + u P1)
// + v((1 - u) P3 + u P2) + lift, grid point (i, j) at u = i / nu, v = j / nv.
struct LumaPatch {
  std::array<common_drave::Vector3D, 4> corners;  // host world
  common_drave::Vector3D lift;                     // off the surface along its normal, on the beams' side
  int32_t nu = 1, nv = 1;                          // cells along P0->P1 and P0->P3
  int32_t vFrom = 0, vTo = 1;                      // the tile's rows
  int32_t uFrom = 0, uTo = 1;                      // the tile's columns
  int32_t candidateStart = 0, candidateCount = 0;  // slice of the build's candidate beams
  uint64_t key = 0;                                // identity in the tile cache
  uint64_t hash = 0;                               // inputs
  uint64_t receiverHash = 0;                       // the receiver's geometry hash
  int32_t polygonIndex = 0;
  bool reused = false;

  common_drave::Vector3D PointAt(double u, double v) const;
};

struct LumaTileResult {
  uint64_t hash = 0;
  uint64_t receiverHash = 0;
  int32_t polygonIndex = 0;
  int64_t measuredPoints = 0;  // illuminance evaluations
  int64_t cellCount = 0;       // base cells plus 3 per split
  bool partial = false;        // a budget ran out inside the tile
  std::vector<LumaCell> cells;
};

// The refinement budgets shared by the tiles of one build.
struct LumaRefineBudgets {
  std::atomic<int64_t> points{0};
  std::atomic<int64_t> cells{0};
};

// What a tile is measured with; candidates holds the build's candidate beam indices.
struct LumaTileInputs {
  const common_drave::LumaBeamSet* beams = nullptr;
  const std::vector<int32_t>* candidates = nullptr;
  LumaRefineBudgets* budgets = nullptr;  // null: no splits
  int32_t edgeRefinement = 0;
  bool showUnlit = false;
};

// The sample at (u, v) of the tile, at the lifted point; each beam's lux is measured the lift
// off the surface on the side of its lens. Counts one measured point into result.
LumaSample SampleLumaPatch(const LumaPatch& tile, double u, double v, const LumaTileInputs& inputs,
                           LumaTileResult& result);
LumaTileResult MeasureLumaTile(const LumaPatch& tile, const LumaTileInputs& inputs);
// Emits the cell over uA..uB x vA..vB with corners c (see LumaCell), or splits it into four
// at depth + 1 when its illuminance changes sharply and the budgets allow.
void RefineLumaCell(const LumaPatch& tile, double uA, double uB, double vA, double vB,
                    const std::array<LumaSample, 4>& c, int32_t depth, const LumaTileInputs& inputs,
                    LumaTileResult& result);

}  // namespace talvo
