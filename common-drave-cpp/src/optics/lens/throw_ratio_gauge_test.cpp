/*
 * Pins down the gauge rules with tables of hand-worked cases and two randomised tests. Window
 * builds the inputs, including sides that are zero, negative, NaN or infinite, and the tables
 * state what each function should return for them. The order, snap, click and axis tests can be
 * read separately, since the functions keep no state. The randomised tests check properties
 * instead of values: the bar order must be a permutation, and the axis must be finite and hold the
 * ratio.
 */
#include "optics/lens/throw_ratio_gauge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace common_drave {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Sides are stored exactly as given, with no ordering or range check, so that holes and non-finite
// values reach the code under test. Commercial values are set afterwards by the tests that need
// them.
LensThrowWindow Window(int32_t lens, double lo, double hi, int32_t fit = 0) {
  LensThrowWindow w;
  w.lens_id = lens;
  w.tr_min = lo;
  w.tr_max = hi;
  w.fit = fit;
  return w;
}

TEST(ThrowRatioGauge, Indicators) {
  struct Coverage {
    int32_t count, state;
    bool mounted;
  };
  // Negative counts are where the two functions part: -1 and -5 give state 0 yet count as mounted,
  // because one tests for less than 1 and the other for not equal to 0.
  for (const Coverage& c : {Coverage{-1, 0, true}, Coverage{0, 0, false}, Coverage{1, 1, true},
                            Coverage{2, 2, true}, Coverage{7, 2, true}, Coverage{-5, 0, true}}) {
    EXPECT_EQ(CoverageState(c.count), c.state) << c.count;
    EXPECT_EQ(LensMounted(false, c.count), c.mounted) << c.count;
    // With the lock set the count no longer matters, so each row must report a mounted lens.
    EXPECT_TRUE(LensMounted(true, c.count)) << c.count;
  }

  struct Editable {
    OpticsMode mode;
    int32_t surface;
    bool editable;
  };
  // Surface 1 accepts only L. Surfaces 0, 2 and 5 share the other branch, which takes SW and L.
  // OpticsMode{-1} equals neither mode and must be refused on both.
  for (const Editable& e :
       {Editable{OpticsMode::L, 1, true}, Editable{OpticsMode::SW, 1, false}, Editable{OpticsMode::Pixel, 1, false},
        Editable{OpticsMode::SW, 0, true}, Editable{OpticsMode::L, 0, true}, Editable{OpticsMode::Pixel, 0, false},
        Editable{OpticsMode{-1}, 0, false}, Editable{OpticsMode{-1}, 1, false}, Editable{OpticsMode::L, 5, true},
        Editable{OpticsMode::Lux, 2, false}}) {
    EXPECT_EQ(TrEditable(e.mode, e.surface), e.editable) << static_cast<int>(e.mode) << " " << e.surface;
  }

  struct Change {
    OpticsMode mode;
    double new_tr, current_tr;
    bool applies;
  };
  // The floor is strict, so 0.001 is refused and 0.0011 applies. A change of 1e-10 is below the
  // 1e-9 step and 2e-9 is above it. The NaN rows fail because a comparison with NaN is false.
  for (const Change& c : {Change{OpticsMode::SW, 0.001, 1, false}, Change{OpticsMode::SW, 0.0011, 1, true},
                          Change{OpticsMode::L, 1 + 1e-10, 1, false}, Change{OpticsMode::L, 1 + 2e-9, 1, true},
                          Change{OpticsMode::Pixel, 2, 1, false}, Change{OpticsMode{-1}, 2, 1, false},
                          Change{OpticsMode::SW, kNaN, 1, false}, Change{OpticsMode::SW, 2, kNaN, false},
                          Change{OpticsMode::L, 1.5, 1.5, false}}) {
    EXPECT_EQ(GaugeTrChangeApplies(c.mode, c.new_tr, c.current_tr), c.applies)
        << static_cast<int>(c.mode) << " " << c.new_tr << " " << c.current_tr;
  }
}

TEST(ThrowRatioGauge, BarSpanAndSingleValue) {
  struct Case {
    double tr_min, tr_max;
    bool has_span;
    double lo, hi;
    bool single;
  };
  // Rows with one usable side expect that side at both ends, which makes them single values. The
  // pair around 2 brackets the 1e-9 limit: a width of 1e-10 is still one value, 0.001 is not.
  const Case cases[] = {
      {0, 2, true, 2, 2, true},          {0, 0, false, 0, 0, false},      {1, 3, true, 1, 3, false},
      {1.5, 0, true, 1.5, 1.5, true},    {-1, 2, true, 2, 2, true},       {-1, -1, false, 0, 0, false},
      {2, 2 + 1e-10, true, 2, 2 + 1e-10, true},                           {2, 2.001, true, 2, 2.001, false},
      {kNaN, 2, true, 2, 2, true},       {1, kInf, true, 1, 1, true},     {kNaN, kInf, false, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.tr_min << " " << c.tr_max);
    // Usable sides are positive, so -7 cannot come from a window; finding it afterwards proves
    // that the outputs were left alone.
    double lo = -7, hi = -7;
    const LensThrowWindow w = Window(1, c.tr_min, c.tr_max);
    EXPECT_EQ(GaugeBarSpan(w, lo, hi), c.has_span);
    EXPECT_EQ(lo, c.has_span ? c.lo : -7);  // written only when true
    EXPECT_EQ(hi, c.has_span ? c.hi : -7);
    EXPECT_EQ(w.IsSingleValue(), c.single);
  }
}

// The expected lists hold input positions, not lens ids. In the five-window case the keys are 3,
// 2, 3, 3 and 0.5, so index 4 leads and 1 follows; the three equal keys then go by tr_max 4, 4 and
// 5, with the index deciding between 2 and 3.
TEST(ThrowRatioGauge, BarOrderMergesNearKeys) {
  // 1.00 and 1.01 merge, so fit decides and the second window comes first.
  EXPECT_THAT(GaugeBarOrder({Window(1, 1.00, 2, 1), Window(2, 1.01, 2, 0)}), ElementsAre(1, 0));
  // 1.00 and 1.03 do not merge.
  EXPECT_THAT(GaugeBarOrder({Window(1, 1.00, 2, 1), Window(2, 1.03, 2, 0)}), ElementsAre(0, 1));
  // Fewer than two windows give an empty list, not a list holding index 0, so a caller has to
  // handle that case itself.
  EXPECT_THAT(GaugeBarOrder({Window(1, 1, 2)}), IsEmpty());
  EXPECT_THAT(GaugeBarOrder({}), IsEmpty());
  // A missing tr_min keys by tr_max; equal keys and fits go by tr_max, then index.
  EXPECT_THAT(GaugeBarOrder({Window(1, 3, 5), Window(2, 0, 2), Window(3, 3, 4), Window(4, 3, 4), Window(5, 0.5, 9)}),
              ElementsAre(4, 1, 2, 3, 0));
  // A key merges into the first earlier key within 2 %, itself already merged.
  // 1.019 merges into 1.0; 1.035 lies within 2 % of 1.019 but not of the
  // merged 1.0, so it keeps its key.
  EXPECT_THAT(GaugeBarOrder({Window(1, 1.0, 9, 5), Window(2, 1.019, 9, 4), Window(3, 1.035, 9, 3)}),
              ElementsAre(1, 0, 2));
}

// Over random windows, holes and non-finite sides included, the order is a
// permutation of the indices, whatever the input order.
TEST(ThrowRatioGauge, BarOrderIsAPermutationForAnyInput) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> ratio(0.2, 8.0);
  std::uniform_int_distribution<int> pick(0, 9);
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<LensThrowWindow> windows;
    // Sizes run from 2 to 29. Anything smaller would return an empty order and fail the size check
    // below.
    const int n = 2 + pick(rng) * 3;
    for (int i = 0; i < n; ++i) {
      const double specials[] = {0.0, -1.0, kNaN, kInf};
      // About three sides in ten are replaced by a special value, so windows with one or both
      // sides missing turn up regularly.
      const double lo = pick(rng) < 7 ? ratio(rng) : specials[pick(rng) % 4];
      const double hi = pick(rng) < 7 ? ratio(rng) : specials[pick(rng) % 4];
      // Only three fit values are used, so that ties on fit are common.
      windows.push_back(Window(i + 1, lo, hi, pick(rng) % 3));
    }
    std::vector<int32_t> order = GaugeBarOrder(windows);
    ASSERT_EQ(order.size(), windows.size());
    // Sorting the result and comparing it with 0 to n - 1 shows that no index is lost or repeated.
    // The drawing order itself is discarded here.
    std::sort(order.begin(), order.end());
    for (int i = 0; i < n; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
  }
}

TEST(ThrowRatioGauge, SnapToFixedRatioLenses) {
  // The first window is the only possible target; the second, from 2 to 4, is there to show that
  // ranges do not attract the marker.
  const std::vector<LensThrowWindow> fixed = {Window(1, 1.0, 1.0), Window(2, 2.0, 4.0)};
  // Axis 0.5 to 5 over 200 units: 1.05 is about 4.2 units from 1.0, 1.2 about 15.8.
  EXPECT_DOUBLE_EQ(SnapRatioToSingleValueLens(fixed, 1.05, 0.5, 5, 200, 10), 1.0);
  EXPECT_DOUBLE_EQ(SnapRatioToSingleValueLens(fixed, 1.2, 0.5, 5, 200, 10), 1.2);
  // 0.96 lies about 3.5 units below 1.0, so snapping works from both sides of a target.
  EXPECT_DOUBLE_EQ(SnapRatioToSingleValueLens(fixed, 0.96, 0.5, 5, 200, 10), 1.0);
  // A range window is no target.
  EXPECT_DOUBLE_EQ(SnapRatioToSingleValueLens(fixed, 2.02, 0.5, 5, 200, 10), 2.02);
  // A value that another window covers is no target.
  EXPECT_DOUBLE_EQ(SnapRatioToSingleValueLens({Window(1, 1, 1), Window(2, 0.9, 1.1)}, 1.02, 0.5, 5, 200, 10), 1.02);
  // One-sided windows count as single values.
  EXPECT_DOUBLE_EQ(SnapRatioToSingleValueLens({Window(1, 0, 1.0)}, 1.03, 0.5, 5, 200, 10), 1.0);
  // The nearer target wins; on equal distance the later one.
  EXPECT_DOUBLE_EQ(SnapRatioToSingleValueLens({Window(1, 1.0, 1.0), Window(2, 1.1, 1.1)}, 1.08, 0.5, 5, 200, 10),
                   1.1);
  // 0.5 and 2 lie 25 units either side of 1 on an axis 0.25 to 4 over 100 units.
  ASSERT_EQ(std::log(0.5), -std::log(2.0));
  // The exact comparisons rest on the two logarithms being exact opposites. The second call
  // reverses the list to show that position, not the size of the ratio, breaks the tie.
  EXPECT_EQ(SnapRatioToSingleValueLens({Window(1, 0.5, 0.5), Window(2, 2, 2)}, 1, 0.25, 4, 100, 30), 2.0);
  EXPECT_EQ(SnapRatioToSingleValueLens({Window(2, 2, 2), Window(1, 0.5, 0.5)}, 1, 0.25, 4, 100, 30), 0.5);
  // The radius itself still snaps.
  const double edge = std::exp(std::log(10.0) * 10.0 / 200.0);
  // edge is the ratio exactly 10 units above 1, about 1.122. The factor just below 1 keeps
  // rounding from pushing the distance past the radius.
  EXPECT_DOUBLE_EQ(SnapRatioToSingleValueLens({Window(1, 1, 1)}, edge * (1 - 1e-12), 0.5, 5, 200, 10), 1.0);
}

TEST(ThrowRatioGauge, SnapLeavesTheRatioForUnusableAxes) {
  // On a usable axis 1.01 would snap to 1.0, being less than one unit away over 200 units. An
  // unchanged ratio therefore shows that the guard stopped the snap.
  const std::vector<LensThrowWindow> fixed = {Window(1, 1.0, 1.0)};
  struct Case {
    double tr, lo, hi, length, radius;
  };
  // Each row spoils one number, except the one with both ends at 2: there all five are positive
  // and finite, but the axis has no span.
  for (const Case& c : {Case{1.01, 0, 5, 200, 10}, Case{1.01, 0.5, -5, 200, 10}, Case{1.01, 0.5, 5, 0, 10},
                        Case{1.01, 0.5, 5, 200, 0}, Case{1.01, 2, 2, 200, 10}, Case{1.01, 0.5, kInf, 200, 10},
                        Case{1.01, kNaN, 5, 200, 10}, Case{1.01, 0.5, 5, kInf, 10}, Case{1.01, 0.5, 5, 200, kNaN}}) {
    EXPECT_EQ(SnapRatioToSingleValueLens(fixed, c.tr, c.lo, c.hi, c.length, c.radius), c.tr)
        << c.lo << " " << c.hi << " " << c.length << " " << c.radius;
  }
  // NaN never equals itself, so the returned ratio has to be tested with isnan.
  EXPECT_TRUE(std::isnan(SnapRatioToSingleValueLens(fixed, kNaN, 0.5, 5, 200, 10)));
  EXPECT_EQ(SnapRatioToSingleValueLens(fixed, -1, 0.5, 5, 200, 10), -1);
  EXPECT_EQ(SnapRatioToSingleValueLens({}, 1.01, 0.5, 5, 200, 10), 1.01);
}

TEST(ThrowRatioGauge, ClickOnABar) {
  struct Case {
    LensThrowWindow window;
    double current_tr;
    int32_t current_lens;
    bool move;
    double tr;
    bool switch_lens;
  };
  // The middle of a window from 1 to 4 is sqrt(1 * 4) = 2. Rows without a move expect a ratio of
  // 0, the default that GaugeLensPick leaves in place.
  const Case cases[] = {
      {Window(3, 1, 4), 2, 3, false, 0, false},    // the current lens reaches the ratio
      {Window(4, 1, 4), 2, 3, true, 2, true},      // another lens: its middle, and switch
      {Window(3, 1, 4), 6, 3, true, 2, false},     // the current lens out of reach
      {Window(3, 2, 2), 2.03, 3, false, 0, false}, // a fixed ratio within 2 %
      {Window(3, 2, 2), 2.1, 3, true, 2, false},
      {Window(3, 1, 4), 0, 3, true, 2, false},     // the ratio floored at 0.001
      {Window(4, 0, 3), 1, 3, true, 3, true},      // one side: that side
      {Window(4, 1, kInf), 1, 3, true, 1, true},   // an infinite side is missing
      {Window(0, 1, 4), 2, 3, false, 0, false},    // no lens: nothing
      {Window(-2, 1, 4), 2, 3, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.window.lens_id << " " << c.window.tr_min << "-" << c.window.tr_max
                                      << " at " << c.current_tr);
    const GaugeLensPickResult pick = GaugeLensPick(c.window, c.current_tr, c.current_lens);
    EXPECT_EQ(pick.move_tr, c.move);
    EXPECT_DOUBLE_EQ(pick.tr, c.tr);
    EXPECT_EQ(pick.switch_lens, c.switch_lens);
    // The flag is checked against the same expectation as switch_lens, so the two cannot drift
    // apart unnoticed.
    EXPECT_EQ(pick.is_auto_switch, c.switch_lens);
  }
}

TEST(ThrowRatioGauge, BarsAndAxis) {
  struct Case {
    const char* name;
    std::vector<LensThrowWindow> windows;
    double tr;
    bool custom;
    double fallback_lo, fallback_hi;
    double axis_min, axis_max;
    std::size_t bands;
  };
  // Without an envelope or usable fallbacks the axis runs from half to twice the ratio, so 1.5
  // gives 0.75 to 3. In the infinite-side row the first window supplies only the low end 1 and the
  // second only the high end 3, which together still form an envelope.
  const Case cases[] = {
      {"no windows", {}, 1.5, false, 0, 0, 0.75, 3, 0},
      {"fallback range", {}, 1.5, false, 1, 4, 1, 4, 0},
      {"fallback range below tr", {}, 5, false, 1, 4, 1, 5, 0},
      {"one fixed ratio: no envelope", {Window(1, 2, 2)}, 1.5, false, 0, 0, 0.75, 3, 1},
      {"envelope", {Window(1, 1.2, 2), Window(2, 0.8, 1.1), Window(3, 0, 0)}, 1.5, false, 0, 0, 0.8, 2, 2},
      {"envelope widened to tr", {Window(1, 1.2, 2)}, 3, false, 0, 0, 1.2, 3, 1},
      {"custom bounds", {}, 1, true, 0, 4, 0.5, 4, 0},
      {"custom bounds, high not above low", {}, 1, true, 3, 2, 1, 2, 0},
      {"custom bounds kept", {}, 1, true, 0.2, 0.9, 0.2, 1, 0},
      {"tr floored", {}, -3, false, 0, 0, 0.0005, 0.002, 0},
      {"non-finite tr", {}, kNaN, false, 0, 0, 0.0005, 0.002, 0},
      {"non-finite fallbacks", {}, 1, false, kNaN, kInf, 0.5, 2, 0},
      {"non-finite custom bounds", {}, 1, true, kInf, kInf, 0.5, 2, 0},
      {"infinite side", {Window(1, 1, kInf), Window(2, kNaN, 3)}, 2, false, 0, 0, 1, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cap of 24 is above the size of every list here. The formula flag has no effect while the
    // lens is not locked.
    const TrGaugeBars bars = BuildTrGaugeBars(c.windows, 1, c.tr, false, c.custom, c.fallback_lo, c.fallback_hi,
                                              24, true);
    EXPECT_NEAR(bars.axis_min, c.axis_min, 1e-12);
    EXPECT_NEAR(bars.axis_max, c.axis_max, 1e-12);
    EXPECT_EQ(bars.bands.size(), c.bands);
  }
}

TEST(ThrowRatioGauge, BandsOfTheWindows) {
  // Lens 5 appears twice, so a lock on it must keep two bands. The window at index 1 has no usable
  // side and must vanish from every result.
  std::vector<LensThrowWindow> windows = {Window(5, 1, 2), Window(6, 0, 0), Window(7, 0, 3), Window(5, 2.5, 4),
                                          Window(8, 0.5, 0.9)};
  // These commercial values must not show in the unlocked result, where the window keeps its own
  // 2.5 to 4. They matter only in the locked call further down.
  windows[3].commercial_min = 2.2;
  windows[3].commercial_max = 0;
  const TrGaugeBars all = BuildTrGaugeBars(windows, 5, 1.5, false, false, 0, 0, 0, false);
  ASSERT_EQ(all.bands.size(), 4u);
  EXPECT_EQ(all.tr, 1.5);
  // Index 1 is absent: window_index points into the input list, so it does not have to match the
  // position in bands.
  const int32_t indices[] = {0, 2, 3, 4};
  const int32_t lenses[] = {5, 7, 5, 8};
  const bool active[] = {true, false, true, false};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(all.bands[i].window_index, indices[i]);
    EXPECT_EQ(all.bands[i].lens_id, lenses[i]);
    EXPECT_EQ(all.bands[i].active, active[i]);
  }
  EXPECT_EQ(all.bands[1].tr_min, 0.0);  // a one-sided band keeps its missing side
  EXPECT_EQ(all.bands[1].tr_max, 3.0);
  // The low end comes from lens 8 and the high end from the second window of lens 5; the missing
  // side of lens 7 does not pull the axis to 0.
  EXPECT_DOUBLE_EQ(all.axis_min, 0.5);
  EXPECT_DOUBLE_EQ(all.axis_max, 4);

  // max_bands caps the list; 0 lists every usable window.
  EXPECT_EQ(BuildTrGaugeBars(windows, 5, 1.5, false, false, 0, 0, 2, false).bands.size(), 2u);
  std::vector<LensThrowWindow> five;
  // All five windows are usable, so only the cap can change the number of bands.
  for (int i = 0; i < 5; ++i) five.push_back(Window(i + 1, 1 + i, 2 + i));
  EXPECT_EQ(BuildTrGaugeBars(five, 1, 1.5, false, false, 0, 0, 2, true).bands.size(), 2u);
  EXPECT_EQ(BuildTrGaugeBars(five, 1, 1.5, false, false, 0, 0, 0, true).bands.size(), 5u);
  // A negative cap means no cap, just as 0 does.
  EXPECT_EQ(BuildTrGaugeBars(five, 1, 1.5, false, false, 0, 0, -3, true).bands.size(), 5u);

  // Locked: only the active lens; its commercial range unless formulas are used.
  const TrGaugeBars locked = BuildTrGaugeBars(windows, 5, 1.5, true, false, 0, 0, 24, false);
  ASSERT_EQ(locked.bands.size(), 2u);
  EXPECT_EQ(locked.bands[0].tr_min, 1.0);  // no commercial values: the window
  EXPECT_EQ(locked.bands[0].tr_max, 2.0);
  EXPECT_DOUBLE_EQ(locked.bands[1].tr_min, 0.01);  // commercial (2.2, 0): the smaller side floored
  EXPECT_DOUBLE_EQ(locked.bands[1].tr_max, 2.2);
  // Only the last argument differs from the locked call above, so the change in the second band
  // comes from use_formula_range alone.
  const TrGaugeBars formula = BuildTrGaugeBars(windows, 5, 1.5, true, false, 0, 0, 24, true);
  EXPECT_DOUBLE_EQ(formula.bands[1].tr_min, 2.5);
  EXPECT_DOUBLE_EQ(formula.bands[1].tr_max, 4.0);
  // Under a lock, an active lens that no window belongs to leaves no bands, instead of falling
  // back to the other lenses.
  EXPECT_THAT(BuildTrGaugeBars(windows, 99, 1.5, true, false, 0, 0, 24, true).bands, IsEmpty());
}

// Over random windows and inputs, non-finite ones included, the axis is
// finite, ordered and contains the current ratio, and every band is finite.
TEST(ThrowRatioGauge, AxisAlwaysHoldsTheRatio) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> ratio(0.05, 20.0);
  std::uniform_int_distribution<int> pick(0, 9);
  const double specials[] = {0.0, -1.0, kNaN, kInf, -kInf};
  // One generator serves sides, commercial values, the ratio and the fallbacks, so special values
  // can meet in any combination.
  auto value = [&] { return pick(rng) < 7 ? ratio(rng) : specials[pick(rng) % 5]; };
  for (int trial = 0; trial < 2000; ++trial) {
    std::vector<LensThrowWindow> windows;
    const int n = pick(rng);
    for (int i = 0; i < n; ++i) {
      // Lens ids run from 1 to 3 while lens 1 is active, so a lock drops some windows and keeps
      // others.
      LensThrowWindow w = Window(1 + pick(rng) % 3, value(), value());
      w.commercial_min = value();
      w.commercial_max = value();
      windows.push_back(w);
    }
    // The arguments draw from one generator and C++ leaves their evaluation order open, so a given
    // trial may differ between compilers despite the fixed seed.
    const TrGaugeBars bars = BuildTrGaugeBars(windows, 1, value(), pick(rng) % 2 == 0, pick(rng) % 2 == 0, value(),
                                              value(), pick(rng) % 4, pick(rng) % 2 == 0);
    // Finiteness is asserted first, because the comparisons below would say little about NaN or
    // infinite values.
    ASSERT_TRUE(std::isfinite(bars.tr));
    ASSERT_TRUE(std::isfinite(bars.axis_min));
    ASSERT_TRUE(std::isfinite(bars.axis_max));
    EXPECT_GT(bars.tr, 0.0);
    EXPECT_LE(bars.axis_min, bars.tr);
    EXPECT_GE(bars.axis_max, bars.tr);
    // Strictly greater: an axis whose ends met would have no span for SnapRatioToSingleValueLens.
    EXPECT_GT(bars.axis_max, bars.axis_min);
    for (const TrGaugeBand& b : bars.bands) {
      EXPECT_TRUE(std::isfinite(b.tr_min) && std::isfinite(b.tr_max));
      // One positive side is enough; the other may be 0 or negative, since a band keeps a missing
      // side as it is.
      EXPECT_TRUE(b.tr_min > 0.0 || b.tr_max > 0.0);
    }
  }
}

}  // namespace
}  // namespace common_drave
