// Image-circle containment and shift searches at the sizes of real lens
// outlines.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "optics/shift/image_circle.h"
#include "optics/shift/image_circle_limits.h"
#include "optics/shift/image_circle_search_reference_testing.h"
#include "optics/shift/outline_shapes_testing.h"
#include "optics/shift/stack_layout.h"

namespace common_drave {
namespace {

using test_shapes::EllipseOutline;
using test_shapes::MakeCircle;
using test_shapes::StarOutline;

// A picture that fits, so every corner and edge test runs.
void BM_PictureFits(benchmark::State& state) {
  const ImageCircle circle = MakeCircle(EllipseOutline(static_cast<std::size_t>(state.range(0)), 1.6, 1.2));
  std::vector<Point2D> probes;
  if (state.range(1) == 3) probes = {{0.2, 0.1}, {-0.2, 0.1}, {0.0, -0.15}};
  const double hw = circle.HalfWidth();
  const double hh = circle.HalfHeight();
  for (auto _ : state) {
    benchmark::DoNotOptimize(PictureFits(0.05, 0.02, hw, hh, circle, 0.0, probes, false));
  }
}
BENCHMARK(BM_PictureFits)->ArgsProduct({{8, 32, 128}, {0, 3}})->ArgNames({"points", "probes"});

// A 2 x 3 rig whose extra gap is too wide for a circle of 64 or 256 points,
// centred on the lens axis or off it by 0.3.
void BM_ClampStackGap_Rig2x3(benchmark::State& state) {
  const auto points = static_cast<std::size_t>(state.range(0));
  const double centre = state.range(1) == 1 ? 0.3 : 0.0;
  const ImageCircle circle = MakeCircle(EllipseOutline(points, 1.9, 1.3, centre, 0.0), 1.0, 0.5625);
  const StackGeometry rig{true, 2, 3, 0.3, 3.0};
  const double minimum = 0.8;
  const double width = 2.0;
  StackGapResult r;
  for (auto _ : state) {
    r = ClampStackGap(rig, minimum, rig.cross_pitch - minimum, false, width, circle);
    benchmark::DoNotOptimize(r);
  }
  state.counters["gap_mm"] = r.gap_m * 1000.0;
}
BENCHMARK(BM_ClampStackGap_Rig2x3)
    ->Args({64, 0})
    ->Args({64, 1})
    ->Args({256, 0})
    ->ArgNames({"points", "off_centre"})
    ->Unit(benchmark::kMillisecond);

// One mouse event while the h axis is dragged beyond reach of a 2 x 3 rig.
void BM_AxisEditSearch(benchmark::State& state) {
  const bool convex = state.range(0) == 1;
  const ImageCircle circle = convex ? MakeCircle(EllipseOutline(64, 1.9, 1.3), 1.0, 0.5625)
                                    : MakeCircle(StarOutline(64, 2.2, 1.5), 1.0, 0.5625);
  std::vector<Point2D> probes;
  RigProbeOffsets({true, 2, 3, 0.3, 1.0}, 2.0, probes);
  double target = 0.0;
  for (auto _ : state) {
    target = target > 1.5 ? 0.6 : target + 0.01;
    benchmark::DoNotOptimize(AxisEditSearch(true, target, 0.1, circle.HalfWidth(), circle.HalfHeight(), circle,
                                            0.0, probes));
  }
}
BENCHMARK(BM_AxisEditSearch)->Arg(1)->Arg(0)->ArgName("convex")->Unit(benchmark::kMicrosecond);

void BM_NearestFittingShiftGeneral_Concave64(benchmark::State& state) {
  const ImageCircle circle = MakeCircle(StarOutline(64, 2.2, 1.5), 1.0, 0.5625);
  std::vector<Point2D> probes;
  if (state.range(0) == 1) RigProbeOffsets({true, 2, 2, 0.2, 0.3}, 2.0, probes);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        NearestFittingShiftGeneral({2.5, 0.4}, circle.HalfWidth(), circle.HalfHeight(), circle, 0.0, probes));
  }
}
BENCHMARK(BM_NearestFittingShiftGeneral_Concave64)->Arg(0)->Arg(1)->ArgName("rig")->Unit(benchmark::kMillisecond);

// One random outline, rig and target per iteration (up to 64 points), the
// general nearest-shift search against the exhaustive oracle (any of its
// answers where several candidates fit at the nearest distance), and every
// sixth one the axis-edit search too; a difference stops the run with an
// error. Twenty seeds of 5,000 cases each: 100,000 cases in all.
void BM_SearchesAgainstReference(benchmark::State& state) {
  std::mt19937_64 rng(static_cast<uint64_t>(state.range(0)));
  int64_t i = 0;
  for (auto _ : state) {
    const test_search::SearchCase c = test_search::RandomSearchCase(rng, 64);
    const double hw = c.circle.HalfWidth();
    const double hh = c.circle.HalfHeight();
    if (!test_search::IsOneOf(
            NearestFittingShiftGeneral(c.target, hw, hh, c.circle, c.margin, c.probes),
            test_search::NearestFittingShiftGeneralReference(c.target, hw, hh, c.circle, c.margin, c.probes))) {
      state.SkipWithError("NearestFittingShiftGeneral differs from the reference");
      break;
    }
    if (i++ % 6 == 0 &&
        !test_search::IsOneOf(AxisEditSearch(true, c.target.x, c.target.y, hw, hh, c.circle, c.margin, c.probes),
                              test_search::AxisEditSearchReference(true, c.target.x, c.target.y, hw, hh, c.circle,
                                                                   c.margin, c.probes))) {
      state.SkipWithError("AxisEditSearch differs from the reference");
      break;
    }
  }
}
BENCHMARK(BM_SearchesAgainstReference)->DenseRange(1, 20)->Iterations(5000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace common_drave
