/*
 * Measures the illuminance over one tile of a bilinear patch and turns it into cells.
 * MeasureLumaTile walks the grid row by row, sampling each grid point through SampleLumaPatch and
 * handing each base cell to RefineLumaCell. That function either emits the cell or takes points
 * and cells from the shared budgets, samples five new points and recurses into four quarters.
 * Results and counts gather in the tile's own LumaTileResult, so the atomic budgets are the one
 * thing concurrent tiles write in common.
 */
#include "lighting/luma_tile.h"

#include <algorithm>

namespace talvo {

using common_drave::Vector3D;

namespace {

// Takes amount from the budget when at least that much remains.
bool TakeFromBudget(std::atomic<int64_t>& budget, int64_t amount) {
  // Relaxed order is enough because the counter guards no other data.
  int64_t left = budget.load(std::memory_order_relaxed);
  // A failed exchange reloads left, so the remainder is tested again before the next try and the
  // budget cannot drop below zero. With 12 left, two takes of 5 succeed and a third finds 2 and
  // fails.
  while (left >= amount)
    if (budget.compare_exchange_weak(left, left - amount, std::memory_order_relaxed)) return true;
  return false;
}

}  // namespace

// Swapping y and z turns Y up into Z up, and 0.01 turns centimetres into metres: (100, 200, 300)
// becomes (1, 3, 2). There is no offset, so it serves directions such as the lift as well as
// points.
Vector3D LumaToLibraryMetres(const Vector3D& p) { return {0.01 * p.x, 0.01 * p.z, 0.01 * p.y}; }

Vector3D LumaPatch::PointAt(double u, double v) const {
  const Vector3D bottom = corners[0] * (1 - u) + corners[1] * u;
  const Vector3D top = corners[3] * (1 - u) + corners[2] * u;
  return bottom * (1 - v) + top * v + lift;
}

LumaSample SampleLumaPatch(const LumaPatch& tile, double u, double v, const LumaTileInputs& inputs,
                           LumaTileResult& result) {
  const Vector3D q = tile.PointAt(u, v);
  ++result.measuredPoints;
  double lux = 0.0;
  // Without candidate beams the sample keeps 0 lux but still counts as a measured point.
  if (tile.candidateCount > 0 && inputs.beams && inputs.candidates) {
    const common_drave::LumaBeamSet& set = *inputs.beams;
    const int32_t* candidates = inputs.candidates->data() + tile.candidateStart;
    const auto count = std::size_t(tile.candidateCount);
    // PointAt has already added the lift, so taking it off again gives the point on the surface
    // itself.
    const Vector3D lifted = LumaToLibraryMetres(q), lift = LumaToLibraryMetres(tile.lift), on = lifted - lift;
    // A beam whose lens lies behind the surface is measured just off the surface on its side.
    const auto behind = [&](int32_t b) {
      return b >= 0 && std::size_t(b) < set.beams.size() && (set.beams[std::size_t(b)].apex - on).Dot(lift) < 0;
    };
    // The usual case, with every lens on the lift's side, is summed in one call; otherwise each
    // beam is summed alone at the point that suits it.
    if (std::none_of(candidates, candidates + count, behind)) {
      lux = common_drave::SumBeamLux(set, lifted, candidates, count);
    } else {
      // One lift below the surface, the mirror image of the lifted point.
      const Vector3D under = on - lift;
      for (std::size_t k = 0; k < count; ++k)
        lux += common_drave::SumBeamLux(set, behind(candidates[k]) ? under : lifted, candidates + k, 1);
    }
  }
  return {q.x, q.y, q.z, lux};
}

void RefineLumaCell(const LumaPatch& tile, double uA, double uB, double vA, double vB,
                    const std::array<LumaSample, 4>& c, int32_t depth, const LumaTileInputs& inputs,
                    LumaTileResult& result) {
  const auto edge = [](const LumaSample& a, const LumaSample& b) {
    return Vector3D{a.x - b.x, a.y - b.y, a.z - b.z}.Length();
  };
  double brightest = c[0].lux, darkest = c[0].lux;
  for (const LumaSample& s : c) brightest = std::max(brightest, s.lux), darkest = std::min(darkest, s.lux);
  // Sharp means that light meets darkness within the cell, or that the corners differ by more than
  // 6% of the brightest. Corners of 100 and 95 lux stay whole, 100 and 93 split.
  const bool sharp = brightest > 0 && (darkest <= 0 || brightest - darkest > 0.06 * brightest);
  if (depth < inputs.edgeRefinement && std::max(edge(c[3], c[0]), edge(c[1], c[0])) >= kLumaMinSplitEdge && sharp) {
    bool split = false;
    // A split costs five new samples and three additional cells. Both must be granted; when the
    // cells are refused, the points go back so that other tiles can still use them.
    if (inputs.budgets && TakeFromBudget(inputs.budgets->points, 5)) {
      split = TakeFromBudget(inputs.budgets->cells, 3);
      if (!split) inputs.budgets->points.fetch_add(5, std::memory_order_relaxed);
    }
    if (!split) {
      result.partial = true;
    } else {
      result.cellCount += 3;
      const double uM = 0.5 * (uA + uB), vM = 0.5 * (vA + vB);
      const LumaSample bottom = SampleLumaPatch(tile, uM, vA, inputs, result);
      const LumaSample top = SampleLumaPatch(tile, uM, vB, inputs, result);
      const LumaSample left = SampleLumaPatch(tile, uA, vM, inputs, result);
      const LumaSample right = SampleLumaPatch(tile, uB, vM, inputs, result);
      const LumaSample centre = SampleLumaPatch(tile, uM, vM, inputs, result);
      // The quarters keep the corner order of LumaCell and reuse the parent's corners and the five
      // new samples, so nothing is measured twice within the split.
      RefineLumaCell(tile, uA, uM, vA, vM, {c[0], bottom, centre, left}, depth + 1, inputs, result);
      RefineLumaCell(tile, uM, uB, vA, vM, {bottom, c[1], right, centre}, depth + 1, inputs, result);
      RefineLumaCell(tile, uM, uB, vM, vB, {centre, right, c[2], top}, depth + 1, inputs, result);
      RefineLumaCell(tile, uA, uM, vM, vB, {left, centre, top, c[3]}, depth + 1, inputs, result);
      return;
    }
  }
  // A dropped dark cell remains in cellCount, so cells may hold fewer entries than the count says.
  if (!inputs.showUnlit && brightest <= 0) return;
  result.cells.push_back({c, {}});
}

LumaTileResult MeasureLumaTile(const LumaPatch& tile, const LumaTileInputs& inputs) {
  LumaTileResult result;
  result.hash = tile.hash;
  result.receiverHash = tile.receiverHash;
  result.polygonIndex = tile.polygonIndex;
  result.cellCount = int64_t(tile.uTo - tile.uFrom) * (tile.vTo - tile.vFrom);
  const int32_t m = tile.uTo - tile.uFrom;
  // Dividing the patch-wide index by nu gives neighbouring tiles exactly the same u on their
  // common edge.
  const auto u = [&](int32_t i) { return double(tile.uFrom + i) / tile.nu; };
  // Two rows of samples suffice, as the top of one row of cells is the bottom of the next. A tile
  // of 8 by 4 cells thus takes 9 x 5 = 45 grid samples instead of 128.
  std::vector<LumaSample> row(std::size_t(m) + 1), next(std::size_t(m) + 1);
  for (int32_t i = 0; i <= m; ++i) row[i] = SampleLumaPatch(tile, u(i), double(tile.vFrom) / tile.nv, inputs, result);
  for (int32_t r = tile.vFrom; r < tile.vTo; ++r) {
    const double vA = double(r) / tile.nv, vB = double(r + 1) / tile.nv;
    for (int32_t i = 0; i <= m; ++i) next[i] = SampleLumaPatch(tile, u(i), vB, inputs, result);
    for (int32_t j = 0; j < m; ++j)
      RefineLumaCell(tile, u(j), u(j + 1), vA, vB, {row[j], row[j + 1], next[j + 1], next[j]}, 0, inputs, result);
    row.swap(next);
  }
  return result;
}

}  // namespace talvo
