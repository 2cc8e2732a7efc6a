/*
 * Checks the optics functions with hand-computed cases first and then with seeded random sweeps.
 * Relation, DatabaseState, CustomState and Request build small inputs in centimetres, and
 * MakeRandomSolve builds mixed ones in centimetres or metres. Two oracles stand beside the real
 * code: SnapByWholeLists repeats the gap snap with full window lists, and the reference solve
 * repeats the whole calculation. Results against them are compared exactly, so a change in the
 * order of arithmetic can fail a test even when the values look equal. The sweeps also count how
 * often the interesting paths were taken, so that they cannot pass by missing them.
 */
#include "optics/lens/optics_solve.h"

#include <gtest/gtest.h>

#include <cstring>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "optics/lens/optics_solve_reference_testing.h"

namespace common_drave {
namespace {

// Relation stamps this id on its rows and DatabaseState selects it. A row with another id drops
// out of the window lists, which two tests use on purpose.
constexpr int32_t kProjector = 12;

// Sets no formulas, so the window of such a row is its commercial pair at every width until a test
// adds a formula text.
RelationRow Relation(int32_t lens, double cmin, double cmax, int32_t priority = 0) {
  RelationRow r;
  r.IdProjector = kProjector;
  r.IdLens = lens;
  r.CommercialRatioMin = cmin;
  r.CommercialRatioMax = cmax;
  r.PriorityLensesRange = priority;
  return r;
}

// A database projector in centimetres with the given relations, the first
// lens built and selected.
OpticsState DatabaseState(std::vector<RelationRow> relations) {
  OpticsState s;
  s.relations = std::move(relations);
  s.projector_id = kProjector;
  s.from_database = true;
  s.has_database_data = true;
  // Reads the member and not the parameter, which has been moved from by now. Without relations
  // the built and selected lens are both 0.
  s.built_lens_id = s.relations.empty() ? 0 : s.relations.front().IdLens;
  s.selected_lens_id = s.built_lens_id;
  s.units_per_metre = 100;
  return s;
}

// Leaves from_database false, so the range comes from the two ratios given here and the lumens are
// unknown. SetCustomProjector has to keep the scale set before it.
OpticsState CustomState(double range_min, double range_max) {
  OpticsState s;
  s.units_per_metre = 100;
  s.SetCustomProjector(1920, 1080, 0, range_min, range_max);
  return s;
}

// Every length and the ratio stay 0, which the solve reads as "not given", so a test sets just the
// inputs it is about.
OpticsRequest Request(OpticsMode mode) {
  OpticsRequest r;
  r.mode = mode;
  return r;
}

TEST(OpticsState, SetCustomProjectorNormalises) {
  OpticsState s;
  // Both matrix sizes rise to 1 and the lumens to 0. The range (3, -1) is expected as 1.5 to 3:
  // the unusable maximum gets 1.5 and the pair is then put in order.
  s.SetCustomProjector(0, -3, -100, 3, -1);
  EXPECT_EQ(s.matrix_columns, 1);
  EXPECT_EQ(s.matrix_rows, 1);
  EXPECT_EQ(s.lumens, 0);
  EXPECT_DOUBLE_EQ(s.custom_ratio_min, 1.5);
  EXPECT_DOUBLE_EQ(s.custom_ratio_max, 3);
  s.SetCustomProjector(3840, 2160, 7000, 0, 0);
  EXPECT_EQ(s.matrix_columns, 3840);
  EXPECT_EQ(s.lumens, 7000);
  // With both sides unset the minimum becomes 0.01 and the maximum 1.5, a range that still counts
  // as trusted in the clamp test further down.
  EXPECT_DOUBLE_EQ(s.custom_ratio_min, 0.01);
  EXPECT_DOUBLE_EQ(s.custom_ratio_max, 1.5);
}

TEST(OpticsState, StateWindowsRangesAndLoss) {
  OpticsState s = DatabaseState({Relation(1, 1.0, 1.5), Relation(2, 2.5, 4.0), Relation(3, 0.3, 0.4, 0)});
  s.relations.push_back(Relation(9, 0.1, 9.0));
  s.relations.back().IdProjector = 99;  // another projector's relation is ignored
  s.relations[1].FormulaRatioLTSW = "SW";  // 2.5 to the width in metres
  // The negative L has no effect here, as mode SW reads the width formulas.
  const std::vector<LensThrowWindow> windows = CollectStateLensWindows(s, OpticsMode::SW, 600, -5);
  ASSERT_EQ(windows.size(), 3u);
  // All three rows have the same priority, so the smallest minimum ratio comes first: lens 3 with
  // 0.3, then lens 1, then lens 2.
  EXPECT_EQ(windows[0].lens_id, 3);
  EXPECT_DOUBLE_EQ(windows[2].tr_max, 6.0);  // 600 cm enter as 6 m

  ThrowRatioRange r = ResolveOpticsRange(s, OpticsMode::SW, 600, 0);
  // Unlocked, the range spans all lenses, from lens 3's 0.3 to lens 2's formula value 6.0, gaps
  // included. Locking narrows it to the built lens 1.
  EXPECT_DOUBLE_EQ(r.tr_min, 0.3);
  EXPECT_DOUBLE_EQ(r.tr_max, 6.0);
  EXPECT_TRUE(r.trusted);
  s.lens_locked = true;
  r = ResolveOpticsRange(s, OpticsMode::SW, 600, 0);
  EXPECT_DOUBLE_EQ(r.tr_min, 1.0);
  EXPECT_DOUBLE_EQ(r.tr_max, 1.5);
  s.has_database_data = false;  // treated as custom: its range is unset
  r = ResolveOpticsRange(s, OpticsMode::SW, 600, 0);
  EXPECT_FALSE(r.trusted);
  s.custom_ratio_min = 0.8;
  s.custom_ratio_max = 0.9;
  // Once custom sides are set they are used although the state still holds relation rows and a
  // lock.
  EXPECT_DOUBLE_EQ(ResolveOpticsRange(s, OpticsMode::SW, 600, 0).tr_max, 0.9);

  s.projector_id = 0;
  EXPECT_TRUE(CollectStateLensWindows(s, OpticsMode::SW, 600, 0).empty());

  OpticsState loss = DatabaseState({Relation(1, 1.0, 2.0)});
  // The loss goes from 10 at the wide end, ratio 1.0, to 30 at the tele end, ratio 2.0, so 1.5
  // lies halfway and gives 20.
  loss.relations[0].LuminosityLossW = 10;
  loss.relations[0].LuminosityLossT = 30;
  EXPECT_EQ(LensLossPercentForState(loss, 1.5), 0);  // preference off
  loss.lens_loss_preference = true;
  EXPECT_DOUBLE_EQ(LensLossPercentForState(loss, 1.5), 20);
  loss.built_lens_id = 2;
  EXPECT_EQ(LensLossPercentForState(loss, 1.5), 0);  // no relation of the built lens
}

TEST(OpticsState, RatioInsideLens) {
  // Two separate windows, so that a ratio valid for the other lens can be told from one valid for
  // the locked lens: 3.5 fits lens 2 but must give 0.
  OpticsState s = DatabaseState({Relation(1, 1.0, 2.0), Relation(2, 3.0, 4.0)});
  EXPECT_EQ(s.RatioInsideLens(OpticsMode::SW, 300, 0, 1.5), -1);  // not locked
  s.lens_locked = true;
  EXPECT_EQ(s.RatioInsideLens(OpticsMode::SW, 300, 0, 1.5), 1);
  // The range has a small tolerance: one part in ten thousand past either end still counts as
  // inside, while 2.001, five parts past the end, does not.
  EXPECT_EQ(s.RatioInsideLens(OpticsMode::SW, 300, 0, 1.0 * 0.9999), 1);
  EXPECT_EQ(s.RatioInsideLens(OpticsMode::SW, 300, 0, 2.0 * 1.0001), 1);
  EXPECT_EQ(s.RatioInsideLens(OpticsMode::SW, 300, 0, 2.001), 0);
  EXPECT_EQ(s.RatioInsideLens(OpticsMode::SW, 300, 0, 3.5), 0);
  s.built_lens_id = 7;
  EXPECT_EQ(s.RatioInsideLens(OpticsMode::SW, 300, 0, 1.5), -1);  // no relation
  s.built_lens_id = 1;
  // The lock is still on here, so the -1 comes from the projector not being a database one.
  s.from_database = false;
  EXPECT_EQ(s.RatioInsideLens(OpticsMode::SW, 300, 0, 1.5), -1);
}

// Where a width lands whose ratio falls between lens windows.
TEST(SnapScreenWidthOutOfLensGap, Cases) {
  struct Case {
    const char* name;
    std::vector<RelationRow> relations;
    int32_t selected;
    double width, distance;
    double ratio;  // distance / result; 0: the width comes back unchanged
  };
  // The starting ratio of a row is distance / width. 1000 / 500 = 2.0 is equally far from 1.5 and
  // 2.5 and goes down; 1150 / 500 = 2.3 is nearer 2.5 and goes up. 1200 / 500 = 2.4 is nearer 2.5
  // too, but lens 1 is selected and owns the nearest edge below, so it goes to 1.5.
  const Case cases[] = {
      {"inside a window", {Relation(1, 1.0, 1.5), Relation(2, 2.5, 4.0)}, 1, 500, 600, 0},
      {"within 2 % of a single-value lens", {Relation(1, 1.0, 1.0), Relation(2, 2.5, 4.0)}, 1, 500, 505, 0},
      {"halfway: the lower window's upper end", {Relation(1, 1.0, 1.5), Relation(2, 2.5, 4.0)}, 0, 500, 1000,
       1.5 * 0.999999},
      {"nearer the upper window", {Relation(1, 1.0, 1.5), Relation(2, 2.5, 4.0)}, 0, 500, 1150,
       2.5 * 1.000001},
      {"the selected lens below wins", {Relation(1, 1.0, 1.5), Relation(2, 2.5, 4.0)}, 1, 500, 1200,
       1.5 * 0.999999},
      {"the selected lens above wins", {Relation(1, 1.0, 1.5), Relation(2, 2.5, 4.0)}, 2, 500, 800,
       2.5 * 1.000001},
      {"selected lens not the nearest below", {Relation(1, 1.0, 1.2), Relation(3, 1.0, 1.5), Relation(2, 2.5, 4.0)},
       1, 500, 800, 1.5 * 0.999999},
      {"above every window", {Relation(1, 1.0, 1.5), Relation(2, 2.5, 4.0)}, 1, 100, 900, 4.0 * 0.999999},
      {"below every window", {Relation(1, 1.0, 1.5), Relation(2, 2.5, 4.0)}, 2, 1000, 500, 1.0 * 1.000001},
      {"one-sided window", {Relation(1, 0.0, 1.5), Relation(2, 2.5, 0.0)}, 0, 500, 1150, 2.5 * 1.000001},
      {"windows without sides", {Relation(1, 0.0, 0.0)}, 0, 500, 1000, 0},
      {"no windows", {}, 0, 500, 1000, 0},
  };
  for (const Case& c : cases) {
    OpticsState s = DatabaseState(c.relations);
    // Replaces the first lens that DatabaseState selected. A selection of 0 matches no row, so the
    // plain nearest-edge rule decides.
    s.selected_lens_id = c.selected;
    const double w = SnapScreenWidthOutOfLensGap(s, OpticsMode::SW, 0, c.width, c.distance);
    if (c.ratio == 0) {
      // Exact equality on purpose: an unchanged width must be the input itself, not a value
      // computed back from the ratio.
      EXPECT_EQ(w, c.width) << c.name;
    } else {
      EXPECT_NEAR(c.distance / w, c.ratio, 1e-12) << c.name;
    }
  }
}

TEST(SnapScreenWidthOutOfLensGap, LeavesLockedCustomAndUngivenWidths) {
  OpticsState s = DatabaseState({Relation(1, 1.0, 1.5), Relation(2, 2.5, 4.0)});
  // The ratio 1000 / 500 = 2.0 lies in the gap throughout, so each unchanged width comes from the
  // one condition switched at that point. Every condition is put back before the next is tried.
  s.lens_locked = true;
  EXPECT_EQ(SnapScreenWidthOutOfLensGap(s, OpticsMode::SW, 0, 500, 1000), 500);
  s.lens_locked = false;
  s.has_database_data = false;
  EXPECT_EQ(SnapScreenWidthOutOfLensGap(s, OpticsMode::SW, 0, 500, 1000), 500);
  s.has_database_data = true;
  s.from_database = false;
  EXPECT_EQ(SnapScreenWidthOutOfLensGap(s, OpticsMode::SW, 0, 500, 1000), 500);
  s.from_database = true;
  // Lengths this small count as not given, for the width and for the distance alike.
  EXPECT_EQ(SnapScreenWidthOutOfLensGap(s, OpticsMode::SW, 0, 0.001, 1000), 0.001);
  EXPECT_EQ(SnapScreenWidthOutOfLensGap(s, OpticsMode::SW, 0, 500, 0.001), 500);
}

// Formula windows move with the width: the snap evaluates them again at each
// new width, at most six times.
TEST(SnapScreenWidthOutOfLensGap, FollowsWidthDependentWindows) {
  OpticsState s = DatabaseState({Relation(1, 1.0, 1.5), Relation(2, 2.5, 4.0)});
  // Makes the target edge depend on the answer. At 500 the upper end is 1.5, which leads to a
  // width of about 800; there it is 0.3 x 8 = 2.4, which leads back to about 500. The width does
  // not settle, so the limit of six passes ends the loop.
  s.relations[0].FormulaRatioLTSW = "0,3*SW";  // upper end 0.3 per metre of width
  s.selected_lens_id = 1;
  const double d = 1200;
  const double w = SnapScreenWidthOutOfLensGap(s, OpticsMode::SW, 0, 500, d);  // at 5 m: window 1 to 1.5, ratio 2.4
  // The fixed point w = d / (0.3 w/100 x 0.999999) is sqrt(d x 100 / 0.2999997).
  const double fixed = std::sqrt(d * 100 / (0.3 * 0.999999));
  EXPECT_NE(w, 500);
  EXPECT_LT(std::abs(w - fixed), std::abs(500 - fixed));
}

// After the snap the ratio is covered by a window, whatever the windows (fixed
// ones) and the width; a covered ratio leaves the width alone.
TEST(SnapScreenWidthOutOfLensGap, RatioEndsCoveredOverRandomWindows) {
  // Fixed seeds make a failing case come back with the same inputs on the next run.
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> ratio(0.2, 8.0);
  std::uniform_int_distribution<int> count(1, 5);
  std::uniform_real_distribution<double> length(10, 5000);
  for (int i = 0; i < 3000; ++i) {
    std::vector<RelationRow> relations;
    for (int k = count(rng); k > 0; --k) {
      const double a = ratio(rng);
      // Every third relation has equal sides, a single-value lens that covers a ratio only through
      // the tolerance.
      const double b = k % 3 == 0 ? a : ratio(rng);
      relations.push_back(Relation(k, a, b));
    }
    OpticsState s = DatabaseState(relations);
    // Runs over 0 to 5 while lens ids go from 1 up to the drawn count, so the selection is often a
    // lens that has no row.
    s.selected_lens_id = i % 6;
    const double c = length(rng);
    const double d = length(rng);
    const double w = SnapScreenWidthOutOfLensGap(s, OpticsMode::SW, 0, c, d);
    const std::vector<LensThrowWindow> windows = CollectStateLensWindows(s, OpticsMode::SW, w, 0);
    int covering = 0;
    // The tolerance of 2 % easily takes in the millionth by which the snap stays inside an edge.
    for (const LensThrowWindow& window : windows) covering += LensWindowCovers(window, d / w, 0.02) ? 1 : 0;
    ASSERT_GT(covering, 0) << "width " << c << " distance " << d;
    // The windows were built at the new width but have no formulas, so they are also the windows
    // at the old width c and can judge the old ratio.
    if (CountLensesCovering(windows, d / c) > 0) {
      EXPECT_EQ(w, c);
    }
  }
}

// The snap as a loop over whole window lists, every pass building all of them
// again and taking the target lens's first window: the passes after the first
// evaluate only that window, with the same results.
double SnapByWholeLists(const OpticsState& s, OpticsMode mode, double l, double c, double d) {
  const UnitTolerances t(s.units_per_metre);
  if (!s.from_database || s.lens_locked || c <= t.lengthEpsilon || d <= t.lengthEpsilon || !s.has_database_data) {
    return c;
  }
  // The ends are written out here again instead of shared, so that the oracle does not lean on the
  // code it checks.
  const auto lower_of = [](const LensThrowWindow& w) { return w.tr_min > 0.0 ? w.tr_min : w.tr_max; };
  const auto upper_of = [](const LensThrowWindow& w) { return w.tr_max > 0.0 ? w.tr_max : w.tr_min; };
  double current = c;
  int32_t target_lens = 0;
  bool to_upper = false;
  for (int passes = 0;;) {
    const std::vector<LensThrowWindow> windows = CollectStateLensWindows(s, mode, current, l);
    if (windows.empty()) return c;
    // Only the first pass chooses a lens and a side. Later passes keep that choice, even if
    // another edge would be nearer at the new width.
    if (passes == 0) {
      const double o = d / current;
      const LensThrowWindow* below = nullptr;
      const LensThrowWindow* above = nullptr;
      const LensThrowWindow* selected_below = nullptr;
      const LensThrowWindow* selected_above = nullptr;
      for (const LensThrowWindow& w : windows) {
        if (LensWindowCovers(w, o, kLensCoverTolerance)) return c;
      }
      for (const LensThrowWindow& w : windows) {
        if (!(lower_of(w) > 0.0 && upper_of(w) > 0.0)) continue;
        const bool selected = w.lens_id == s.selected_lens_id;
        if (upper_of(w) < o) {
          if (below == nullptr || upper_of(w) > upper_of(*below)) below = &w;
          if (selected && selected_below == nullptr) selected_below = &w;
        }
        if (lower_of(w) > o) {
          if (above == nullptr || lower_of(w) < lower_of(*above)) above = &w;
          if (selected && selected_above == nullptr) selected_above = &w;
        }
      }
      // Compares edge values, not pointers: the selected lens also wins when another lens shares
      // the same nearest edge.
      if (selected_below != nullptr && upper_of(*selected_below) == upper_of(*below)) {
        target_lens = s.selected_lens_id;
        to_upper = true;
      } else if (selected_above != nullptr && lower_of(*selected_above) == lower_of(*above)) {
        target_lens = s.selected_lens_id;
        to_upper = false;
      } else if (below != nullptr) {
        to_upper = above == nullptr || lower_of(*above) - o >= o - upper_of(*below);
        target_lens = to_upper ? below->lens_id : above->lens_id;
      } else if (above != nullptr) {
        target_lens = above->lens_id;
      } else {
        return c;
      }
    }
    // Looks the lens up by id again. With repeated lens ids, this first window may be a different
    // one from the window whose edge led to the choice.
    const LensThrowWindow* target = nullptr;
    for (const LensThrowWindow& w : windows) {
      if (w.lens_id == target_lens) {
        target = &w;
        break;
      }
    }
    // The rows do not change between passes, so a lens chosen in the first pass is found again in
    // the later ones.
    if (target == nullptr) return c;
    const double ratio = to_upper ? upper_of(*target) * 0.999999 : lower_of(*target) * 1.000001;
    // Returns the width the caller passed in, dropping any passes already made.
    if (ratio <= 0.001) return c;
    const double w = d / ratio;
    if (std::abs(w - current) <= current * 1e-9) return w;
    if (++passes == 6) return w;
    current = w;
  }
}

// Windows that move with the width (or L), repeated lens ids, priorities and a
// default lens, so that the target's first window is not the list's first.
TEST(SnapScreenWidthOutOfLensGap, SameWidthsAsWholeListPassesOverASweep) {
  std::mt19937 rng(29);
  std::uniform_real_distribution<double> ratio(0.2, 6.0);
  // Slopes can be negative, which gives texts such as "1,500000+-0,010000*SW", so the formula
  // reader must accept a sign after an operator. At widths up to 50 m a side can cross the other
  // one or fall below zero.
  std::uniform_real_distribution<double> slope(-0.02, 0.05);
  std::uniform_int_distribution<int> count(1, 8);
  std::uniform_int_distribution<int> small(0, 3);
  std::uniform_real_distribution<double> length(10, 5000);
  // std::to_string writes six decimals with a point, while the formula texts here use a decimal
  // comma.
  const auto decimal = [](double v) {
    std::string text = std::to_string(v);
    for (char& ch : text) ch = ch == '.' ? ',' : ch;
    return text;
  };
  int moved = 0;
  for (int i = 0; i < 4000; ++i) {
    std::vector<RelationRow> relations;
    for (int k = count(rng); k > 0; --k) {
      const double a = ratio(rng);
      const double b = k % 4 == 0 ? a : ratio(rng);
      // Up to eight rows share four lens ids and four priorities, so repeated lenses and ties in
      // the order are common.
      RelationRow r = Relation(1 + small(rng), a, b, small(rng));
      r.IsDefault = small(rng) == 0;
      // About one row in four stays without formulas and keeps its commercial sides at every
      // length.
      if (small(rng) != 0) {
        r.FormulaRatioLWSW = decimal(std::min(a, b)) + "+" + decimal(slope(rng)) + "*SW";
        r.FormulaRatioLTSW = decimal(std::max(a, b)) + "*(1+" + decimal(slope(rng)) + "*SW)";
        r.FormulaRatioLWL = decimal(std::min(a, b)) + "+" + decimal(slope(rng)) + "*L";
        r.FormulaRatioLTL = "RACINE(" + decimal(std::max(a, b) * std::max(a, b)) + "+L/100)";
      }
      relations.push_back(r);
    }
    OpticsState s = DatabaseState(relations);
    s.selected_lens_id = small(rng);
    // In mode L the formulas read L, which the snap does not change, so the windows stay still
    // between passes. In mode SW they move with the width.
    const OpticsMode mode = i % 3 == 0 ? OpticsMode::L : OpticsMode::SW;
    const double l = length(rng);
    const double c = length(rng);
    const double d = length(rng);
    const double expected = SnapByWholeLists(s, mode, l, c, d);
    const double w = SnapScreenWidthOutOfLensGap(s, mode, l, c, d);
    // Exact equality: evaluating one window alone must give the same bits as taking it from a
    // whole list.
    ASSERT_EQ(w, expected) << "case " << i << " width " << c << " distance " << d;
    moved += w != c ? 1 : 0;
  }
  EXPECT_GT(moved, 500);  // the sweep reaches the passes
}

TEST(ClampWidthToRatioRange, KeepsTheRatioInRange) {
  const OpticsState custom = CustomState(1.5, 2.0);
  EXPECT_DOUBLE_EQ(ClampWidthToRatioRange(custom, OpticsMode::SW, 0, 300, 400), 400 / 1.5);
  EXPECT_DOUBLE_EQ(ClampWidthToRatioRange(custom, OpticsMode::SW, 0, 100, 400), 200);
  EXPECT_DOUBLE_EQ(ClampWidthToRatioRange(custom, OpticsMode::SW, 0, 250, 400), 250);
  EXPECT_EQ(ClampWidthToRatioRange(custom, OpticsMode::SW, 0, 0, 400), 0);
  EXPECT_EQ(ClampWidthToRatioRange(custom, OpticsMode::SW, 0, 300, 0.001), 300);
  EXPECT_DOUBLE_EQ(ClampWidthToRatioRange(CustomState(0, 0), OpticsMode::SW, 0, 300, 600), 400);  // (0.01, 1.5) trusted
  OpticsState untrusted;
  // No custom range is set in this state, so the range is untrusted and must not move the width.
  untrusted.units_per_metre = 100;
  EXPECT_EQ(ClampWidthToRatioRange(untrusted, OpticsMode::SW, 0, 300, 400), 300);
  // Inside the envelope but in a gap: snapped.
  const OpticsState gap = DatabaseState({Relation(1, 1.0, 1.5), Relation(2, 2.5, 4.0)});
  EXPECT_NEAR(1000 / ClampWidthToRatioRange(gap, OpticsMode::SW, 0, 500, 1000), 1.5 * 0.999999, 1e-12);
  // 1000 / 100 = 10 lies past every lens. The clamp alone brings it to 4.0, an edge that lens 2
  // covers, so the snap adds nothing and the ratio is 4.0 without the millionth.
  EXPECT_NEAR(1000 / ClampWidthToRatioRange(gap, OpticsMode::SW, 0, 100, 1000), 4.0, 1e-12);
}

TEST(ScreenWidthFromThrowInput, UsesSceneOrNominalDistance) {
  const OpticsState custom = CustomState(1.5, 2.0);
  ThrowWidthResult r = ScreenWidthFromThrowInput(custom, OpticsMode::SW, 0, 300, 250, 1.6, 400);
  ASSERT_TRUE(r.valid);
  // The request keeps the typed 300 although the width is limited to 266.67, so the wish is not
  // lost when the distance changes later.
  EXPECT_DOUBLE_EQ(r.width_request, 300);
  EXPECT_DOUBLE_EQ(r.width, 400 / 1.5);
  EXPECT_DOUBLE_EQ(r.ratio, 1.5);
  // Without a scene distance the current width and ratio stand in for it: 250 x 1.6 = 400. The new
  // width 240 then gives 400 / 240 = 1.67, inside the range.
  r = ScreenWidthFromThrowInput(custom, OpticsMode::SW, 0, 240, 250, 1.6, 0);  // distance 250 x 1.6
  ASSERT_TRUE(r.valid);
  EXPECT_DOUBLE_EQ(r.width, 240);
  EXPECT_DOUBLE_EQ(r.ratio, 400.0 / 240.0);
  // A negative width is refused and not clamped.
  EXPECT_FALSE(ScreenWidthFromThrowInput(custom, OpticsMode::SW, 0, -4, 250, 1.6, 400).valid);
}

TEST(OpticsForNewDistance, WidthRatioAndModeValues) {
  OpticsState s = DatabaseState({Relation(1, 1.0, 2.0)});
  s.lumens = 9000;
  OpticsRequest req = Request(OpticsMode::Pixel);
  req.width = 300;
  DistanceOpticsResult r = OpticsForNewDistance(s, req, 450);
  ASSERT_TRUE(r.valid);
  EXPECT_DOUBLE_EQ(r.width, 300);
  // 450 / 300 = 1.5 fits the lens, so the width stays and only the ratio follows the distance.
  EXPECT_DOUBLE_EQ(r.ratio, 1.5);
  EXPECT_DOUBLE_EQ(r.distance_l, 450);
  EXPECT_TRUE(r.sets_pixel_size);
  // 300 cm are 3000 mm over 1920 columns, which is 1.5625 mm.
  EXPECT_DOUBLE_EQ(r.pixel_size, 300 * 10.0 / 1920);
  EXPECT_FALSE(r.sets_lux);

  req.mode = OpticsMode::Lux;
  r = OpticsForNewDistance(s, req, 900);  // ratio 3 is out of range: width 450
  ASSERT_TRUE(r.valid);
  EXPECT_DOUBLE_EQ(r.width, 450);
  EXPECT_TRUE(r.sets_lux);
  // The ratio is held at 2.0, so the width is 900 / 2 = 450, or 4.5 m. The lumens spread over 4.5
  // x 4.5 x 0.5625 square metres, about 790 lux.
  EXPECT_DOUBLE_EQ(r.lux, 9000 / (1080.0 / 1920.0 * 4.5 * 4.5));

  req.mode = OpticsMode::SW;
  req.width_request = 200;
  r = OpticsForNewDistance(s, req, 300);
  // req.width is still 300, so a width of 200 shows that the request was used: 300 / 200 = 1.5 is
  // inside the range and needs no clamp.
  EXPECT_DOUBLE_EQ(r.width, 200);  // the width request is the start width in mode SW
  EXPECT_FALSE(r.sets_pixel_size || r.sets_lux);

  req.mode = OpticsMode::L;
  EXPECT_FALSE(OpticsForNewDistance(s, req, 300).valid);
  req.mode = OpticsMode::SW;
  // The mode is set back to SW first, so the refusal comes from the tiny distance and not from
  // mode L.
  EXPECT_FALSE(OpticsForNewDistance(s, req, 0.0005).valid);
}

TEST(RatioFromDistanceAndWidth, OnlyForAnUnlockedDatabaseProjector) {
  OpticsState s = DatabaseState({Relation(1, 1.0, 2.0)});
  OpticsRequest req = Request(OpticsMode::SW);
  req.width = 300;
  RatioFromDistanceResult r = RatioFromDistanceAndWidth(s, req, 450);
  EXPECT_TRUE(r.valid);
  EXPECT_DOUBLE_EQ(r.ratio, 1.5);
  // The distance and then the width is made too small on its own, and the width is restored before
  // the lock is tried.
  EXPECT_FALSE(RatioFromDistanceAndWidth(s, req, 0.001).valid);
  req.width = 0.01;
  EXPECT_FALSE(RatioFromDistanceAndWidth(s, req, 450).valid);
  req.width = 300;
  s.lens_locked = true;
  EXPECT_FALSE(RatioFromDistanceAndWidth(s, req, 450).valid);
  EXPECT_FALSE(RatioFromDistanceAndWidth(CustomState(1, 2), req, 450).valid);
}

// SolveOptics scenarios, one per row; 0 in an expected value means "not checked".
TEST(SolveOptics, Scenarios) {
  // The commercial sides 0.8 to 3.0 are wider than the formula values 1.2 and 1.6, so the results
  // show which of the two was used.
  RelationRow formula_lens = Relation(1, 0.8, 3.0);
  formula_lens.FormulaRatioLWL = "1,2";
  formula_lens.FormulaRatioLTL = "1,6";
  const std::vector<RelationRow> gap = {Relation(1, 1.0, 1.5), Relation(2, 2.5, 4.0)};

  // width, distance and ratio are the solved values. wanted is the width before limits, and needed
  // is the distance at which that width would fit the range.
  struct Case {
    const char* name;
    OpticsState state;
    OpticsRequest request;
    double width, distance, ratio, wanted, needed;
    bool store_request;
    double width_request;
    int32_t cover_count, status;
  };
  std::vector<Case> cases;
  {
    OpticsState s = DatabaseState({formula_lens});
    s.use_formula_range = true;
    OpticsRequest r = Request(OpticsMode::L);
    r.distance_l = 1000;
    r.throw_ratio = 2.0;
    cases.push_back({"L: formula window caps the typed ratio", s, r, 625, 1000, 1.6, 1000.0 / 1.6, 1000, true, 625, 1, 0});
    // The scene distance replaces the reported distance alone. Width and ratio still come from the
    // L of 1000, so 800 / 625 is not the ratio here.
    r.scene_distance = 800;
    cases.push_back({"L: scene distance keeps the ratio", s, r, 625, 800, 1.6, 1000.0 / 1.6, 800, true, 625, 1, 0});
    // The typed 2.0 now sets the wanted width, 1000 / 2 = 500. The window still limits the ratio
    // to 1.6, which gives the width 625 and the needed distance 500 x 1.6 = 800.
    s.use_formula_range = false;
    r.scene_distance = 0;
    // The windows still follow the formulas: the wanted width needs a nearer distance.
    cases.push_back({"L: formulas unused by the typed ratio", s, r, 625, 1000, 1.6, 500, 800, true, 625, 1, 0});
  }
  {
    OpticsState s = CustomState(1.0, 2.0);
    OpticsRequest r = Request(OpticsMode::L);
    r.distance_l = 600;
    r.throw_ratio = 3.0;
    // The ratio 3.0 asks for 600 / 3 = 200, and the range allows 600 / 2 = 300. The wanted 200
    // would fit between 200 and 400, so the needed distance is 400.
    cases.push_back({"L: custom range", s, r, 300, 600, 2.0, 200, 400, true, 300, -1, 0});
  }
  {
    OpticsState s = CustomState(1.5, 2.0);
    OpticsRequest r = Request(OpticsMode::SW);
    r.width = 250;
    r.width_request = 300;
    r.throw_ratio = 1.8;
    r.scene_distance = 400;
    // The wanted 300 needs at least 300 x 1.5 = 450, more than the measured 400, so the width is
    // 400 / 1.5 and the request still stores 300.
    cases.push_back({"SW: width clamped to the range at the scene distance", s, r, 400 / 1.5, 400, 1.5, 300, 450,
                     true, 300, -1, 0});
    r.scene_distance = 0;
    cases.push_back({"SW: no scene distance", s, r, 300, 540, 1.8, 300, 540, true, 300, -1, 0});
    r.width_request = 0;
    cases.push_back({"SW: no request takes the width", s, r, 250, 450, 1.8, 250, 450, true, 250, -1, 0});
    r.width = 0;
    r.throw_ratio = 0;
    // With no width, ratio or built lens the solve starts at ratio 1.0. The range lifts it to 1.5,
    // and the fallback width 5 gives the distance 7.5.
    cases.push_back({"SW: fallback width and ratio", s, r, 5, 7.5, 1.5, 5, 7.5, true, 5, -1, 0});
  }
  {
    OpticsState s = DatabaseState({Relation(1, 1.0, 2.0)});
    s.selected_lens_id = 0;  // no window of the selection: only the range applies
    OpticsRequest r = Request(OpticsMode::SW);
    r.width = 300;
    r.throw_ratio = 3.0;
    r.target_drag = true;
    // The drag keeps 3.0, outside the lens's 1.0 to 2.0, so no lens covers it and the status is 1.
    // The needed distance is still held to the range: 300 x 2 = 600.
    cases.push_back({"SW: target drag keeps the ratio, stores no request", s, r, 300, 900, 3.0, 300, 600, false, 0,
                     0, 1});
    r.target_drag = false;
    cases.push_back({"SW: without the drag the ratio is clamped", s, r, 300, 600, 2.0, 300, 600, true, 300, 1, 0});
  }
  {
    OpticsState s = DatabaseState(gap);
    OpticsRequest r = Request(OpticsMode::SW);
    r.width_request = 500;
    r.throw_ratio = 2.0;
    r.scene_distance = 1000;
    // 1000 / 500 = 2.0 falls between the windows. Lens 1 is selected, and the width grows to about
    // 666.67; with lens 2 selected it shrinks to just under 400.
    cases.push_back({"SW: gap snaps onto the selected lens", s, r, 1000 / 1.4999985, 1000, 1.4999985, 500, 1000,
                     true, 500, 1, 0});
    s.selected_lens_id = 2;
    cases.push_back({"SW: gap snaps onto the other selected lens", s, r, 1000 / 2.5000025, 1000, 2.5000025, 500,
                     1000, true, 500, 1, 0});
    // Locked, the width is limited by the built lens's range alone and no snap follows, so the
    // ratio is exactly 1.5 and not a millionth below it.
    s.lens_locked = true;  // range of lens 1, which counts no lenses
    s.selected_lens_id = 1;
    r.previous_lens_count = 0;
    cases.push_back({"SW: locked, status from the previous count", s, r, 1000 / 1.5, 1000, 1.5, 500, 750, true, 500,
                     -1, 1});
  }
  {
    OpticsState s = CustomState(0.5, 5.0);
    OpticsRequest r = Request(OpticsMode::Pixel);
    r.pixel_size = 2.0;
    r.throw_ratio = 1.2;
    // 1920 columns x 2 mm / 10 mm per unit = 384. Doubling the columns below gives 768 for the
    // same pixel size.
    cases.push_back({"Pixel: width from the pixel size", s, r, 384, 384 * 1.2, 1.2, 384, 384 * 1.2, true, 384, -1, 0});
    s.pixel_scale = 2;
    cases.push_back({"Pixel: quad pixel doubles the columns", s, r, 768, 768 * 1.2, 1.2, 768, 768 * 1.2, true, 768,
                     -1, 0});
    s.pixel_scale = 1;
    r.pixel_size = 0;
    // A pixel size of 0 is raised to 0.001 mm, and 1920 x 0.001 / 10 = 0.192.
    cases.push_back({"Pixel: floor of the request", s, r, 0.192, 0.192 * 1.2, 1.2, 0.192, 0.192 * 1.2, true, 0.192,
                     -1, 0});
  }
  {
    OpticsState s = CustomState(0.5, 5.0);
    s.lumens = 10000;
    OpticsRequest r = Request(OpticsMode::Lux);
    r.lux = 500;
    r.throw_ratio = 1.5;
    // The width at which lumens / (width x width x aspect) equals the requested lux: the square
    // root of 10000 / (500 x 0.5625) is about 5.96 m, or 596 units. No lens loss applies to a
    // custom projector.
    const double w = std::sqrt(10000 / (500 * 1080.0 / 1920.0)) * 100;
    cases.push_back({"Lux: width lit by the requested lux", s, r, w, w * 1.5, 1.5, w, w * 1.5, true, w, -1, 0});
    s.lumens = 0;
    r.width = 320;
    cases.push_back({"Lux: no lumens keeps the width", s, r, 320, 480, 1.5, 320, 480, true, 320, -1, 0});
  }
  {
    OpticsState s;  // no projector at all
    // From the database but with no record found, so the solve uses the custom range, which is
    // unset here.
    s.from_database = true;
    OpticsRequest r = Request(OpticsMode::Lux);
    r.width = 2.0;
    r.throw_ratio = 1.3;
    // Without database data the untrusted range 1 to 1 still holds the ratio.
    cases.push_back({"Lux: metres, no projector, status unknown", s, r, 2.0, 2.0, 1.0, 2.0, 2.0, true, 2.0, -1, 2});
  }

  for (const Case& c : cases) {
    const OpticsSolution sol = SolveOptics(c.state, c.request);
    SCOPED_TRACE(c.name);
    // The tolerances grow with the expected value, as the widths run from 0.192 to 1000 and one
    // fixed tolerance would not suit both.
    EXPECT_NEAR(sol.width, c.width, 1e-9 * c.width);
    EXPECT_NEAR(sol.distance, c.distance, 1e-9 * c.distance);
    EXPECT_NEAR(sol.ratio, c.ratio, 1e-9 * c.ratio);
    EXPECT_NEAR(sol.wanted_width, c.wanted, 1e-9 * c.wanted);
    EXPECT_NEAR(sol.needed_distance, c.needed, 1e-9 * c.needed);
    EXPECT_EQ(sol.store_width_request, c.store_request);
    EXPECT_NEAR(sol.width_request, c.width_request, 1e-9 * c.width_request);
    EXPECT_EQ(sol.cover_count, c.cover_count);
    EXPECT_EQ(sol.status, c.status);
  }
}

TEST(SolveOptics, DerivedValues) {
  // Lens 2 has priority 1 and so comes after lens 1 in the window list, which is why its index is
  // 1 further down.
  OpticsState s = DatabaseState({Relation(1, 1.0, 2.0), Relation(2, 2.0, 3.0, 1)});
  s.relations[0].LuminosityLossW = 10;
  s.relations[0].LuminosityLossT = 30;
  s.lens_loss_preference = true;
  s.lumens = 8000;
  s.matrix_columns = 1920;
  s.matrix_rows = 1200;
  s.selected_lens_id = 2;
  OpticsRequest r = Request(OpticsMode::SW);
  r.width = 400;
  r.throw_ratio = 1.5;
  r.pixel_size = 0;
  r.lux = 0;
  const OpticsSolution sol = SolveOptics(s, r);
  // The selected lens's window (2 to 3) pulls the ratio up; the built lens
  // (1) gives the loss, at its tele end.
  EXPECT_DOUBLE_EQ(sol.ratio, 2.0);
  // No scene distance is given, so the distance follows from the ratio: 400 x 2.0.
  EXPECT_DOUBLE_EQ(sol.distance, 800);
  EXPECT_DOUBLE_EQ(sol.ratio_range_min, 1.0);
  EXPECT_DOUBLE_EQ(sol.ratio_range_max, 3.0);
  EXPECT_TRUE(sol.range_trusted);
  EXPECT_DOUBLE_EQ(sol.distance_low, 400);
  EXPECT_DOUBLE_EQ(sol.distance_high, 1200);
  EXPECT_DOUBLE_EQ(sol.height, 400 * 1200.0 / 1920.0);  // aspect in double, not 0
  EXPECT_DOUBLE_EQ(sol.pixel_size, 10.0 * 400 / 1920);
  EXPECT_DOUBLE_EQ(sol.loss_percent, 30);
  EXPECT_DOUBLE_EQ(sol.lumens_out, 5600);
  // 30 % loss leaves 5600 of 8000 lumens, and the image is 4 m by 2.5 m, so the result is 560 lux.
  EXPECT_DOUBLE_EQ(sol.lux, 5600 / (4.0 * 4.0 * 1200.0 / 1920.0));
  // Requests of 0 are raised to small positive floors, so later divisions by them stay finite.
  EXPECT_DOUBLE_EQ(sol.pixel_size_request, 0.001);
  EXPECT_DOUBLE_EQ(sol.lux_request, 0.1);
  EXPECT_EQ(sol.pixel_columns, 1920);
  EXPECT_EQ(sol.pixel_rows, 1200);
  ASSERT_EQ(sol.lens_windows.size(), 2u);
  EXPECT_EQ(sol.selected_window_index, 1);
  EXPECT_EQ(sol.cover_count, 2);  // 2.0 is the edge of both windows
  EXPECT_EQ(sol.status, 0);

  // No relation has this lens, so the index keeps its "none" value.
  s.selected_lens_id = 5;
  EXPECT_EQ(SolveOptics(s, r).selected_window_index, -1);
  // Lumens of 0 report the lux request.
  s.lumens = 0;
  r.lux = 250;
  EXPECT_DOUBLE_EQ(SolveOptics(s, r).lux, 250);
  r.lux = 0;
  EXPECT_DOUBLE_EQ(SolveOptics(s, r).lux, 0.1);
}

TEST(SolveOptics, OutOfRangeStatusWhenNoLensCovers) {
  OpticsState s = DatabaseState({Relation(1, 1.0, 1.5), Relation(2, 2.5, 4.0)});
  s.selected_lens_id = 0;
  OpticsRequest r = Request(OpticsMode::SW);
  r.width = 500;
  r.throw_ratio = 2.0;  // in the gap, and no scene distance to snap against
  const OpticsSolution sol = SolveOptics(s, r);
  // Without a measured distance the width is not snapped, and the range spans 1.0 to 4.0 with its
  // gap, so nothing moves the ratio off 2.0.
  EXPECT_DOUBLE_EQ(sol.ratio, 2.0);
  EXPECT_EQ(sol.cover_count, 0);
  EXPECT_EQ(sol.status, 1);
}

struct RandomSolve {
  OpticsState state;
  OpticsRequest request;
};

// Builds one state and request from the generator. The number of draws depends on earlier draws,
// so adding or moving one changes all later cases of a sweep.
RandomSolve MakeRandomSolve(std::mt19937& rng, bool scene_distance) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> count(0, 4);
  const auto ratio = [&] { return 0.2 + unit(rng) * 6.0; };
  RandomSolve rs;
  OpticsState& s = rs.state;
  s.units_per_metre = unit(rng) < 0.5 ? 100 : 1;
  // Kept apart because DatabaseState below starts a new state at 100 units per metre; the drawn
  // scale is put back right after it.
  const double m = s.units_per_metre;
  if (unit(rng) < 0.25) {
    s.SetCustomProjector(1920, 1080, unit(rng) * 20000, ratio(), ratio());
  } else {
    std::vector<RelationRow> relations;
    for (int k = count(rng) + 1; k > 0; --k) {
      RelationRow r = Relation(k, ratio(), ratio(), count(rng) % 2);
      if (unit(rng) < 0.3) r.FormulaRatioLWSW = "0,2*SW+0,5";
      if (unit(rng) < 0.3) r.FormulaRatioLTSW = "SW/2+1";
      if (unit(rng) < 0.3) r.FormulaRatioLWL = "L/8";
      if (unit(rng) < 0.3) r.FormulaRatioLTL = "L/3+0,4";
      r.LuminosityLossW = unit(rng) < 0.5 ? unit(rng) * 40 : -1;
      r.LuminosityLossT = unit(rng) < 0.5 ? unit(rng) * 40 : -1;
      relations.push_back(r);
    }
    s = DatabaseState(relations);
    s.units_per_metre = m;
    // Draws 0 to 4 while the lenses are numbered from 1 to the relation count, so the selected and
    // built lens can each be missing.
    s.selected_lens_id = count(rng);
    s.built_lens_id = count(rng);
    s.lens_locked = unit(rng) < 0.2;
    s.use_formula_range = unit(rng) < 0.5;
    s.lens_loss_preference = unit(rng) < 0.5;
    s.lumens = unit(rng) < 0.8 ? unit(rng) * 20000 : 0;
    s.matrix_columns = unit(rng) < 0.5 ? 1920 : 3840;
    s.matrix_rows = unit(rng) < 0.5 ? 1080 : 2400;
    s.pixel_scale = unit(rng) < 0.3 ? 2 : 1;
  }
  OpticsRequest& r = rs.request;
  // Four modes from five equally likely draws: 0 and 4 both give mode 0, which therefore comes up
  // twice as often as each other mode.
  r.mode = OpticsMode{count(rng) % 4};
  r.width = unit(rng) < 0.9 ? (0.2 + unit(rng) * 10) * m : 0;
  r.width_request = r.mode == OpticsMode::SW && unit(rng) < 0.5 ? (0.2 + unit(rng) * 10) * m : 0;
  r.distance_l = unit(rng) < 0.9 ? (0.5 + unit(rng) * 30) * m : 0;
  r.pixel_size = unit(rng) * 10;
  r.lux = unit(rng) * 2000;
  r.throw_ratio = unit(rng) < 0.9 ? ratio() : 0;
  // Either 0, which means not measured, or at least half a metre, so a measured distance is never
  // taken for a missing one.
  r.scene_distance = scene_distance ? (0.5 + unit(rng) * 30) * m : 0;
  r.previous_lens_count = count(rng) - 1;
  return rs;
}

// Windows as a list of fields, each compared by its bits.
void ExpectSameBits(double a, double b, const char* what) {
  // Stricter than ==, which treats 0.0 and -0.0 as equal; it also accepts two NaNs with the same
  // bits, which == would not.
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << what << ": " << a << " and " << b;
}

void ExpectSameSolution(const OpticsSolution& a, const OpticsSolution& b) {
  // A table of member pointers, so that one loop compares the doubles and names the field that
  // differs. A new double in OpticsSolution has to be added here to be compared.
  const std::pair<const char*, double OpticsSolution::*> fields[] = {
      {"width", &OpticsSolution::width},
      {"distance", &OpticsSolution::distance},
      {"ratio", &OpticsSolution::ratio},
      {"pixel_size", &OpticsSolution::pixel_size},
      {"lux", &OpticsSolution::lux},
      {"height", &OpticsSolution::height},
      {"wanted_width", &OpticsSolution::wanted_width},
      {"needed_distance", &OpticsSolution::needed_distance},
      {"pixel_size_request", &OpticsSolution::pixel_size_request},
      {"lux_request", &OpticsSolution::lux_request},
      {"width_request", &OpticsSolution::width_request},
      {"ratio_range_min", &OpticsSolution::ratio_range_min},
      {"ratio_range_max", &OpticsSolution::ratio_range_max},
      {"distance_low", &OpticsSolution::distance_low},
      {"distance_high", &OpticsSolution::distance_high},
      {"lumens_out", &OpticsSolution::lumens_out},
      {"loss_percent", &OpticsSolution::loss_percent},
  };
  for (const auto& [name, field] : fields) ExpectSameBits(a.*field, b.*field, name);
  EXPECT_EQ(a.store_width_request, b.store_width_request);
  EXPECT_EQ(a.range_trusted, b.range_trusted);
  EXPECT_EQ(a.cover_count, b.cover_count);
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.pixel_columns, b.pixel_columns);
  EXPECT_EQ(a.pixel_rows, b.pixel_rows);
  EXPECT_EQ(a.selected_window_index, b.selected_window_index);
  // ASSERT leaves this function when the sizes differ, so the loop below never reads past the
  // shorter list.
  ASSERT_EQ(a.lens_windows.size(), b.lens_windows.size());
  for (std::size_t i = 0; i < a.lens_windows.size(); ++i) {
    const LensThrowWindow& x = a.lens_windows[i];
    const LensThrowWindow& y = b.lens_windows[i];
    SCOPED_TRACE(testing::Message() << "window " << i);
    EXPECT_EQ(x.lens_id, y.lens_id);
    EXPECT_EQ(x.fit, y.fit);
    EXPECT_EQ(x.is_default, y.is_default);
    EXPECT_EQ(x.has_formulas, y.has_formulas);
    ExpectSameBits(x.tr_min, y.tr_min, "tr_min");
    ExpectSameBits(x.tr_max, y.tr_max, "tr_max");
    ExpectSameBits(x.formula_min, y.formula_min, "formula_min");
    ExpectSameBits(x.formula_max, y.formula_max, "formula_max");
    ExpectSameBits(x.commercial_min, y.commercial_min, "commercial_min");
    ExpectSameBits(x.commercial_max, y.commercial_max, "commercial_max");
  }
}

// Against the solve whose window lists evaluate every relation at every new
// length and whose formulas run through their substituted texts
// (optics_solve_reference_testing.h): formulas that read the width, the
// distance, both or neither (the matrix alone, a constant), texts the
// direct reading leaves to the substituted one, repeated lenses, and lengths
// that differ by less than their six decimals show.
TEST(SolveOptics, SameSolutionsAsEveryWindowEvaluatedAgain) {
  std::mt19937 rng(41);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> small(0, 3);
  const auto decimal = [](double v) {
    std::string text = std::to_string(v);
    for (char& ch : text) ch = ch == '.' ? ',' : ch;
    return text;
  };
  const auto formula = [&](double base) {
    // Adds 0 or 4 to a draw from 0 to 3, which makes the eight cases equally likely. The empty
    // text leaves the commercial side in use.
    switch (small(rng) + 4 * (unit(rng) < 0.5)) {
      case 0:
        return std::string();
      case 1:
        return decimal(base) + "+0,002*SW";
      case 2:
        return decimal(base) + "*(1-0,001*L)";
      case 3:
        return "RMH/RMV*" + decimal(base / 1.6);
      case 4:
        return decimal(base);
      case 5:
        // The small term keeps the divisor above zero in mode L, where the formulas get a width of
        // 0.
        return "(" + decimal(base) + "*SW+0,01*L)/(SW+0,0001)";
      case 6:
        return "RACINE(" + decimal(base * base) + "+SW/1000)";
      default:
        return decimal(base) + "+0x1p-9*SW";  // hexadecimal: read through the substituted text
    }
  };
  int snapped = 0;
  for (int i = 0; i < 6000; ++i) {
    RandomSolve rs = MakeRandomSolve(rng, i % 3 != 0);
    OpticsState& s = rs.state;
    if (s.from_database) {
      s.relations.clear();
      for (int k = small(rng) * 3 + 1; k > 0; --k) {
        const double a = 0.2 + unit(rng) * 6.0;
        const double b = k % 4 == 0 ? a : 0.2 + unit(rng) * 6.0;
        // Odd k uses lenses 5 to 8 and even k lenses 1 to 4. With up to ten rows, ids repeat
        // within each group.
        RelationRow r = Relation(1 + small(rng) + (k % 2) * 4, a, b, small(rng) % 2);
        r.IsDefault = small(rng) == 0;
        r.FormulaRatioLWSW = formula(std::min(a, b));
        r.FormulaRatioLTSW = formula(std::max(a, b));
        r.FormulaRatioLWL = formula(std::min(a, b));
        r.FormulaRatioLTL = formula(std::max(a, b));
        r.LuminosityLossW = unit(rng) * 30;
        r.LuminosityLossT = unit(rng) * 30;
        s.relations.push_back(r);
      }
      s.built_lens_id = 1 + small(rng);
      // Built and selected lens come from 1 to 4, so a state with the single row k = 1, whose lens
      // is 5 to 8, has no relation for either.
      s.selected_lens_id = 1 + small(rng);
    }
    OpticsRequest& r = rs.request;
    // A requested width within a billionth of the current one: the same six decimals.
    if (r.mode == OpticsMode::SW && unit(rng) < 0.3) r.width_request = r.width * (1 + 1e-12);
    SCOPED_TRACE(testing::Message() << "case " << i << " mode " << static_cast<int>(r.mode));
    const OpticsSolution expected = optics_solve_reference::SolveOptics(s, r);
    const OpticsSolution sol = SolveOptics(s, r);
    ExpectSameSolution(sol, expected);
    // Stops at the first differing case, since its trace names the case and thousands more would
    // bury it.
    if (HasFailure()) break;
    snapped += r.scene_distance > 0 && sol.width != sol.wanted_width ? 1 : 0;
  }
  EXPECT_GT(snapped, 300);  // the sweep reaches the clamp and the snap
}

// Without a measured distance the solve keeps distance = ratio x width, the
// ratio inside the offered range, and inside the selected lens's window when
// the lens is free to move.
TEST(SolveOptics, RatioIsDistanceOverWidthOverRandomInputs) {
  std::mt19937 rng(23);
  for (int i = 0; i < 4000; ++i) {
    const RandomSolve rs = MakeRandomSolve(rng, false);
    const OpticsState& s = rs.state;
    const OpticsSolution sol = SolveOptics(s, rs.request);
    SCOPED_TRACE(testing::Message() << "case " << i << " mode " << static_cast<int>(rs.request.mode));
    ASSERT_TRUE(std::isfinite(sol.width) && std::isfinite(sol.distance) && std::isfinite(sol.ratio) &&
                std::isfinite(sol.lux) && std::isfinite(sol.pixel_size));
    ASSERT_GE(sol.width, UnitTolerances(s.units_per_metre).minimumSize);
    // The relative tolerance allows for the rounding of one product and one quotient.
    EXPECT_NEAR(sol.distance / sol.width, sol.ratio, 1e-12 * sol.ratio);
    // MakeRandomSolve never sets target_drag, so the ratio is clamped in every case; a drag could
    // leave it outside the range.
    EXPECT_GE(sol.ratio, sol.ratio_range_min * (1 - 1e-12));
    EXPECT_LE(sol.ratio, sol.ratio_range_max * (1 + 1e-12));
    EXPECT_NEAR(sol.height, sol.width * static_cast<double>(s.matrix_rows) / s.matrix_columns, 1e-12 * sol.height);
    // A locked lens or custom projector skips the clamp to the selected window, so nothing can be
    // said about that window there.
    if (s.from_database && !s.lens_locked && sol.selected_window_index >= 0) {
      const LensThrowWindow& w = sol.lens_windows[static_cast<std::size_t>(sol.selected_window_index)];
      if (w.tr_min > 0 && w.tr_max > 0) {
        EXPECT_GE(sol.ratio, w.tr_min * (1 - 1e-12));
        EXPECT_LE(sol.ratio, w.tr_max * (1 + 1e-12));
      }
      EXPECT_EQ(sol.cover_count, CountLensesCovering(sol.lens_windows, sol.ratio));
    }
  }
}

// One state object edited in place between solves on one thread: each solve
// gives the edited state's windows (the order by priority, default flag and
// minimum ratio; the formulas' texts), as the solve without kept relations does.
TEST(SolveOptics, StateEditedInPlaceBetweenSolves) {
  RelationRow l1 = Relation(1, 1.0, 1.5, 0);
  l1.FormulaRatioLWSW = "1,2";
  l1.FormulaRatioLTSW = "1,4";
  RelationRow l2 = Relation(2, 2.0, 2.5, 1);
  l2.FormulaRatioLWSW = "2,1";
  l2.FormulaRatioLTSW = "2,3";
  const RelationRow l3 = Relation(3, 3.0, 3.5, 2);  // no formulas: its commercial sides
  OpticsState s = DatabaseState({l1, l2, l3});
  OpticsRequest r = Request(OpticsMode::SW);
  // Formulas that are constants make the expected sides independent of the exact width, as long as
  // the gate is passed.
  r.width = 300;  // 3 m, above the formulas' 0.001 m gate
  r.distance_l = 500;
  struct Side {
    int32_t lens;
    double tr_min;
    double tr_max;
  };
  // The edits act on s and r through references and add up: each step starts from what the earlier
  // ones left, so their order cannot be changed freely.
  struct Step {
    const char* edit;
    std::function<void()> apply;
    std::vector<Side> windows;  // in the solution's order
  };
  const std::vector<Step> steps = {
      {"as made: by priority", [] {}, {{1, 1.2, 1.4}, {2, 2.1, 2.3}, {3, 3.0, 3.5}}},
      // The text's one digit changed where it is: the same place and length.
      {"a formula's digit", [&] { s.relations[0].FormulaRatioLWSW[2] = '3'; },
       {{1, 1.3, 1.4}, {2, 2.1, 2.3}, {3, 3.0, 3.5}}},
      {"a priority", [&] { s.relations[2].PriorityLensesRange = -1; },
       {{3, 3.0, 3.5}, {1, 1.3, 1.4}, {2, 2.1, 2.3}}},
      // Lens 2 at lens 1's priority, as the default: before it.
      {"a default flag",
       [&] {
         s.relations[1].PriorityLensesRange = 0;
         s.relations[1].IsDefault = true;
       },
       {{3, 3.0, 3.5}, {2, 2.1, 2.3}, {1, 1.3, 1.4}}},
      // All at priority 0, none default: by minimum ratio, 2.0, 3.0 and lens 1's 4.0.
      {"a minimum ratio",
       [&] {
         // Lens 1's window stays 1.3 to 1.4 from its formulas although its row now says 4.0. The
         // order reads the row's minimum, not the window's.
         s.relations[2].PriorityLensesRange = 0;
         s.relations[1].IsDefault = false;
         s.relations[0].CommercialRatioMin = 4.0;
       },
       {{2, 2.1, 2.3}, {3, 3.0, 3.5}, {1, 1.3, 1.4}}},
      {"a row of another projector", [&] { s.relations[1].IdProjector = kProjector + 1; },
       {{3, 3.0, 3.5}, {1, 1.3, 1.4}}},
      // The rows move to a larger array.
      {"a row added", [&] { s.relations.push_back(Relation(4, 0.5, 0.8, 0)); },
       {{4, 0.5, 0.8}, {3, 3.0, 3.5}, {1, 1.3, 1.4}}},
      // Mode L reads the distance formulas, at L = 5 m.
      {"the distance formulas",
       [&] {
         // Lens 1 alone gets distance formulas, so the other lenses keep their commercial sides in
         // mode L.
         s.relations[0].FormulaRatioLWL = "0,9";
         s.relations[0].FormulaRatioLTL = "1,1";
         r.mode = OpticsMode::L;
       },
       {{4, 0.5, 0.8}, {3, 3.0, 3.5}, {1, 0.9, 1.1}}},
      {"a distance formula's digit", [&] { s.relations[0].FormulaRatioLTL[2] = '2'; },
       {{4, 0.5, 0.8}, {3, 3.0, 3.5}, {1, 0.9, 1.2}}},
      {"back to the width formulas", [&] { r.mode = OpticsMode::SW; },
       {{4, 0.5, 0.8}, {3, 3.0, 3.5}, {1, 1.3, 1.4}}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.edit);
    step.apply();
    const OpticsSolution sol = SolveOptics(s, r);
    ASSERT_EQ(sol.lens_windows.size(), step.windows.size());
    for (std::size_t i = 0; i < step.windows.size(); ++i) {
      EXPECT_EQ(sol.lens_windows[i].lens_id, step.windows[i].lens);
      EXPECT_DOUBLE_EQ(sol.lens_windows[i].tr_min, step.windows[i].tr_min);
      EXPECT_DOUBLE_EQ(sol.lens_windows[i].tr_max, step.windows[i].tr_max);
    }
    // The listed windows check the lenses and sides; this comparison adds every other field,
    // solved from the same edited state.
    ExpectSameSolution(sol, optics_solve_reference::SolveOptics(s, r));
  }
  // Equal relations at other places: the same solution.
  const OpticsState copy = s;
  // The copy holds its rows at other addresses, so a result that depended on where the rows lie
  // would differ here.
  ExpectSameSolution(SolveOptics(copy, r), optics_solve_reference::SolveOptics(s, r));
}

// With a measured distance every mode but L reports that distance and the
// ratio it gives at the solved width.
TEST(SolveOptics, SceneDistanceFixesTheRatioOverRandomInputs) {
  std::mt19937 rng(29);
  for (int i = 0; i < 4000; ++i) {
    const RandomSolve rs = MakeRandomSolve(rng, true);
    const OpticsSolution sol = SolveOptics(rs.state, rs.request);
    SCOPED_TRACE(testing::Message() << "case " << i << " mode " << static_cast<int>(rs.request.mode));
    // Exact equality: the measured distance must be passed through and not rebuilt from width and
    // ratio.
    EXPECT_EQ(sol.distance, rs.request.scene_distance);
    // Mode L is left out because its width comes from L, so distance / width there is not the
    // ratio it reports.
    if (rs.request.mode != OpticsMode::L) {
      EXPECT_DOUBLE_EQ(sol.ratio, std::max(sol.distance / sol.width, 0.001));
    }
    ASSERT_TRUE(std::isfinite(sol.width) && std::isfinite(sol.lux));
  }
}

}  // namespace
}  // namespace common_drave
