// The luma map's cells: every polygon of the receivers becomes a patch with a grid of cells of
// about the chosen cell size, cut into tiles of at most 8 x 4 cells, which are measured (see
// luma_tile.h) in the host's parallel loop. Budgets of grid points, measured points and cells
// bound one build, and a tile whose inputs did not change takes its cells from the previous
// build. Host units (cm, Y up) throughout, except that illuminance is measured in library
// metres.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "cinema/document.h"
#include "cinema/object.h"
#include "lighting/luma_map_videopost.h"
#include "lighting/luma_scene.h"
#include "lighting/luma_tile.h"
#include "optics/light/luma_beam.h"

namespace talvo {

// Grid points of the base grids of one build before refinement.
inline constexpr int64_t kLumaPatchPointBudget = 220000;
// Illuminance evaluations of one build, reused tiles included.
inline constexpr int64_t kLumaPointBudget = 400000;
// Cells of one build: refinement stops at it.
inline constexpr int64_t kLumaCellBudget = 160000;
inline constexpr int32_t kLumaMaxCellsPerSide = 64;
inline constexpr int32_t kLumaTileColumns = 8;
inline constexpr int32_t kLumaTileRows = 4;
inline constexpr double kLumaMinCellSize = 0.2;
inline constexpr int32_t kLumaDepthMapResolution = 512;

struct LumaCellCounters {
  double mapsMilliseconds = 0.0;
  double sampleMilliseconds = 0.0;
  int32_t mapsRebuilt = 0;
  int64_t beams = 0, receivers = 0, cells = 0, samples = 0, tasks = 0, measured = 0;
};

// The cells of the viewport's luma map and the tile cache that carries them from one build to
// the next. One thread at a time calls a map; the tiles are measured in the host's parallel loop.
class LumaCellMap {
 public:
  // Rebuilds cells, tiles, the tile cache, partial and the counters from the receivers, the
  // beams and the scene gathered for the same update (scene.projectorObjects: one projector
  // per beam). With occlusion on, the scene's depth maps are brought up to date and handed to
  // the beams; off, the beams get no maps and the scene rebuilds them all once it is back on.
  void BuildLumaMapCells(cinema::BaseDocument* doc, const LumaMapSettings& settings,
                         const std::vector<LumaReceiver>& receivers, common_drave::LumaBeamSet& beams,
                         LumaScene& scene);
  // Empties the cells and the tile cache; the budget notice stays shown.
  void Reset();

  std::vector<LumaCell> cells;
  std::vector<LumaPatch> tiles;  // of the last build, in cell order
  std::unordered_map<uint64_t, LumaTileResult> tileCache;
  bool partial = false;
  bool budgetNoticeShown = false;
  LumaCellCounters counters;
};

}  // namespace talvo
