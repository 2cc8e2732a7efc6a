// Fuzzes the measuring of one luma map tile with geometry as a damaged or hostile scene may
// hold it. The input starts with 30 doubles: the four corners and the lift (host units), then
// the light source's position, look direction, image width, aspect, throw ratio, screen
// distance, lens shifts, lumens and aperture; then bytes for the grid (cells along each side,
// 1 to 64), the tile's first column and row, the edge refinement (0 to 4), show-unlit, and
// the two refinement budgets (in units of 16). Checks: the budgets never go below zero, every
// split took 5 points and 3 cells from them, the counts add up, lux is never negative, and
// the same tile measured twice gives the same cells.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lighting/luma_tile.h"
#include "optics/light/luma_beam.h"

namespace {

using common_drave::Vector3D;

double Read(const uint8_t*& p) {
  double v;
  std::memcpy(&v, p, sizeof v);
  p += sizeof v;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 30 * 8 + 8) return 0;
  const uint8_t* p = data;
  double f[30];
  for (double& v : f) v = Read(p);

  talvo::LumaPatch tile;
  for (int i = 0; i < 4; ++i) tile.corners[i] = {f[3 * i], f[3 * i + 1], f[3 * i + 2]};
  tile.lift = {f[12], f[13], f[14]};
  tile.nu = 1 + *p++ % 64;
  tile.nv = 1 + *p++ % 64;
  tile.uFrom = *p++ % tile.nu;
  tile.vFrom = *p++ % tile.nv;
  tile.uTo = std::min(tile.uFrom + 8, tile.nu);
  tile.vTo = std::min(tile.vFrom + 4, tile.nv);
  const int32_t refinement = *p++ % 5;
  const bool showUnlit = *p++ & 1;
  const int64_t points = int64_t(*p++) * 16, cells = int64_t(*p++) * 16;

  common_drave::ProjectorLightSource s;
  s.cone_world = common_drave::Matrix4x4::FromAxes({f[15], f[16], f[17]}, {1, 0, 0}, {0, 0, 1}, {f[18], f[19], f[20]});
  s.screen_width = f[21];
  s.aspect = f[22];
  s.nominal_distance = f[21] * f[23];
  s.screen_distance = f[24];
  s.lens_shift_h = f[25];
  s.lens_shift_v = f[26];
  s.lumens = f[27];
  s.aperture_width = f[28];
  s.matrix_width = f[29];
  const common_drave::LumaBeamSet beams{{common_drave::MakeLumaBeam(s)}, {}};
  const std::vector<int32_t> candidates{0};
  tile.candidateStart = 0;
  tile.candidateCount = 1;

  talvo::LumaTileResult results[2];
  for (talvo::LumaTileResult& result : results) {
    talvo::LumaRefineBudgets budgets;
    budgets.points = points;
    budgets.cells = cells;
    const talvo::LumaTileInputs inputs{&beams, &candidates, &budgets, refinement, showUnlit};
    result = talvo::MeasureLumaTile(tile, inputs);
    const int64_t base = int64_t(tile.uTo - tile.uFrom) * (tile.vTo - tile.vFrom);
    const int64_t splits = (result.cellCount - base) / 3;
    if (budgets.points < 0 || budgets.cells < 0) std::abort();
    if (splits < 0 || result.cellCount != base + 3 * splits) std::abort();
    if (points - budgets.points != 5 * splits || cells - budgets.cells != 3 * splits) std::abort();
    const int64_t grid = int64_t(tile.uTo - tile.uFrom + 1) * (tile.vTo - tile.vFrom + 1);
    if (result.measuredPoints != grid + 5 * splits) std::abort();
    if (int64_t(result.cells.size()) > result.cellCount) std::abort();
    for (const talvo::LumaCell& cell : result.cells)
      for (const talvo::LumaSample& c : cell.corners)
        if (c.lux < 0 || std::isnan(c.lux)) std::abort();
  }
  if (results[0].cells.size() != results[1].cells.size()) std::abort();
  for (std::size_t i = 0; i < results[0].cells.size(); ++i)
    for (int k = 0; k < 4; ++k)
      if (std::memcmp(&results[0].cells[i].corners[k], &results[1].cells[i].corners[k], sizeof(talvo::LumaSample)))
        std::abort();
  return 0;
}
