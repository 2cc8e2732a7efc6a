/*
 * Checks the throw-window functions on records built in memory, mostly through case tables whose
 * last columns hold the expected results. One helper builds stored relations for the evaluating
 * and collecting functions. Another builds finished windows, so that the range, coverage, choice
 * and menu questions are tested without any formula. Seeded random runs add what a table cannot
 * show: finite sides, a stable order and a consistent lens choice. Each test makes its own
 * records, so the tests can run in any order.
 */
#include "optics/lens/lens_throw_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace common_drave {
namespace {

// Fed in as widths, distances, stored minima and ratios. A NaN fails every ordered comparison, so
// a gate written as "greater than" rejects it.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Projector 7 is the one the collecting tests ask for; pass another number to get a relation that
// must be skipped. The formula texts stay as a fresh row has them, and a test that needs formulas
// sets them afterwards.
RelationRow Relation(int32_t lens, double cmin, double cmax, int32_t priority = 0, bool is_default = false,
                     int32_t projector = 7) {
  RelationRow r;
  r.IdProjector = projector;
  r.IdLens = lens;
  r.CommercialRatioMin = cmin;
  r.CommercialRatioMax = cmax;
  r.PriorityLensesRange = priority;
  r.IsDefault = is_default;
  return r;
}

// The ends are neither ordered nor checked, so a test can pass 0 for a missing side. The
// commercial fields get the same numbers as the window's own sides, while the formula fields and
// has_formulas keep their defaults.
LensThrowWindow Window(int32_t lens, double lo, double hi) {
  LensThrowWindow w;
  w.lens_id = lens;
  w.tr_min = lo;
  w.tr_max = hi;
  w.commercial_min = lo;
  w.commercial_max = hi;
  return w;
}

// Reduces a list to its ids in order, so one comparison checks order, length and left-out
// relations together.
std::vector<int32_t> LensIds(const std::vector<LensThrowWindow>& windows) {
  std::vector<int32_t> ids;
  for (const LensThrowWindow& w : windows) ids.push_back(w.lens_id);
  return ids;
}

TEST(EvaluateLensThrowWindow, CommercialRangeIsOrderedWithoutFormulas) {
  // The stored ends are reversed on purpose, 1.5 before 1.2: the window comes out ordered, while
  // the commercial fields must keep the stored order. The priority 2 comes back as fit.
  const LensThrowWindow w =
      EvaluateLensThrowWindow(Relation(3, 1.5, 1.2, 2, true), OpticsMode::SW, 3.0, 0.0, 1920, 1080);
  EXPECT_EQ(w.lens_id, 3);
  EXPECT_EQ(w.fit, 2);
  EXPECT_TRUE(w.is_default);
  EXPECT_DOUBLE_EQ(w.tr_min, 1.2);
  EXPECT_DOUBLE_EQ(w.tr_max, 1.5);
  EXPECT_DOUBLE_EQ(w.commercial_min, 1.5);
  EXPECT_DOUBLE_EQ(w.commercial_max, 1.2);
  EXPECT_EQ(w.formula_min, 0.0);
  EXPECT_EQ(w.formula_max, 0.0);
  EXPECT_FALSE(w.has_formulas);
}

// Which formulas apply, and whether they are evaluated at all, by mode and the
// given width or distance.
TEST(EvaluateLensThrowWindow, FormulaChoiceAndEvaluationGate) {
  // The commercial range 1 to 2 differs from every formula result in the table, so a row that
  // falls back to it cannot be mistaken for one that evaluated its formulas.
  RelationRow r = Relation(1, 1.0, 2.0);
  r.FormulaRatioLWSW = "0,5*SW";  // SW formulas: 0.5 and 0.8 per metre of width
  r.FormulaRatioLTSW = "0,8*SW";
  r.FormulaRatioLWL = "L/10";  // L formulas: a tenth and a fifth of the distance
  r.FormulaRatioLTL = "L/5";
  struct Case {
    OpticsMode mode;
    double sw_m, l_m;
    double tr_min, tr_max, formula_min, formula_max;
  };
  // At a width of 3 the formulas give 0.5 * 3 = 1.5 and 0.8 * 3 = 2.4; at a distance of 12 they
  // give 12 / 10 = 1.2 and 12 / 5 = 2.4. The unused length is often set to 99 so that reading the
  // wrong one would show. The gate is strict: 0.001 stays commercial, 0.0011 already gives 0.00055
  // and 0.00088.
  const Case cases[] = {
      {OpticsMode::SW, 3.0, 99.0, 1.5, 2.4, 1.5, 2.4},    // width formulas; L ignored
      {OpticsMode::Pixel, 3.0, 0.0, 1.5, 2.4, 1.5, 2.4},  // every mode but L is a width mode
      {OpticsMode{-4}, 3.0, 0.0, 1.5, 2.4, 1.5, 2.4},
      {OpticsMode::SW, 0.001, 0.0, 1.0, 2.0, 0.0, 0.0},  // not above 0.001: commercial
      {OpticsMode::SW, 0.0011, 0.0, 0.00055, 0.00088, 0.00055, 0.00088},
      {OpticsMode::L, 99.0, 12.0, 1.2, 2.4, 1.2, 2.4},  // distance formulas; SW ignored
      {OpticsMode::L, 5.0, 0.001, 1.0, 2.0, 0.0, 0.0},
      {OpticsMode::L, 5.0, -20.0, 1.0, 2.0, 0.0, 0.0},  // negative distance counts as 0
      {OpticsMode::SW, kNaN, 0.0, 1.0, 2.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    const LensThrowWindow w = EvaluateLensThrowWindow(r, c.mode, c.sw_m, c.l_m, 1920, 1080);
    SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << " sw " << c.sw_m << " l " << c.l_m);
    EXPECT_DOUBLE_EQ(w.tr_min, c.tr_min);
    EXPECT_DOUBLE_EQ(w.tr_max, c.tr_max);
    EXPECT_DOUBLE_EQ(w.formula_min, c.formula_min);
    EXPECT_DOUBLE_EQ(w.formula_max, c.formula_max);
    // Holds for the commercial rows too, because the flag tells that formula texts exist, not that
    // they were evaluated.
    EXPECT_TRUE(w.has_formulas);
  }
}

// A formula that fails, is empty, is not positive or is not finite leaves its
// side commercial; the other side still takes its formula. The matrix enters
// as MH/MV and RMH/RMV.
TEST(EvaluateLensThrowWindow, UnusableFormulaKeepsCommercialSide) {
  struct Case {
    const char* wide;
    const char* tele;
    double tr_min, tr_max, formula_min, formula_max;
  };
  // Every row starts from the commercial range 1.2 to 1.6, so an expected 1.2 or 1.6 marks a side
  // whose formula was not used, and its formula field must then be 0. The quotient 1/1e-13 would
  // be finite and positive, yet it is expected to be unused just like 1/0. In the last row only
  // the window is re-ordered to 1 and 3; the formula fields stay with their own ends, 3 for wide
  // and 1 for tele.
  const Case cases[] = {
      {"", "2,5", 1.2, 2.5, 0.0, 2.5},
      {"0", "2,5", 1.2, 2.5, 0.0, 2.5},
      {"-1,1", "2,5", 1.2, 2.5, 0.0, 2.5},
      {"1,1", "oops", 1.1, 1.6, 1.1, 0.0},
      {"1e999", "2,5", 1.2, 2.5, 0.0, 2.5},
      {"inf", "nan", 1.2, 1.6, 0.0, 0.0},
      {"1e308*10", "-inf", 1.2, 1.6, 0.0, 0.0},
      {"1/0", "1/1e-13", 1.2, 1.6, 0.0, 0.0},
      {"MH/RMV", "RMH/MV*2", 1920.0 / 1080.0, 2 * 1920.0 / 1080.0, 1920.0 / 1080.0, 2 * 1920.0 / 1080.0},
      {"3", "1", 1.0, 3.0, 3.0, 1.0},  // swapped ends are re-ordered
  };
  for (const Case& c : cases) {
    RelationRow r = Relation(1, 1.2, 1.6);
    r.FormulaRatioLWSW = c.wide;
    r.FormulaRatioLTSW = c.tele;
    const LensThrowWindow w = EvaluateLensThrowWindow(r, OpticsMode::SW, 2.0, 0.0, 1920, 1080);
    SCOPED_TRACE(testing::Message() << "'" << c.wide << "' '" << c.tele << "'");
    EXPECT_DOUBLE_EQ(w.tr_min, c.tr_min);
    EXPECT_DOUBLE_EQ(w.tr_max, c.tr_max);
    EXPECT_DOUBLE_EQ(w.formula_min, c.formula_min);
    EXPECT_DOUBLE_EQ(w.formula_max, c.formula_max);
  }
}

// Only a distance formula is set, but the question is asked in width mode. The flag looks at all
// four texts, while the window reads just the width pair, finds it empty and stays commercial at 1
// to 2.
TEST(EvaluateLensThrowWindow, HasFormulasWhateverTheMode) {
  RelationRow r = Relation(1, 1.0, 2.0);
  r.FormulaRatioLTL = "L";
  EXPECT_TRUE(EvaluateLensThrowWindow(r, OpticsMode::SW, 3.0, 0.0, 1920, 1080).has_formulas);
  const LensThrowWindow w = EvaluateLensThrowWindow(r, OpticsMode::SW, 3.0, 0.0, 1920, 1080);
  EXPECT_DOUBLE_EQ(w.tr_min, 1.0);
  EXPECT_DOUBLE_EQ(w.tr_max, 2.0);
}

// Window sides are never infinite or NaN, whatever the formula text, width,
// distance or matrix; tr_min <= tr_max always.
TEST(EvaluateLensThrowWindow, SidesStayFiniteOverRandomInputs) {
  // The texts mix overflow, tiny divisors, literal infinities and NaN, a difference that turns
  // negative for widths above 2.1, and a pole at a distance of exactly 2, which is also one of the
  // special values below.
  const char* formulas[] = {"",        "SW*1e300*1e300", "L*1e308", "1/(SW-SW+1e-300)", "inf", "-nan",
                            "SW/L",    "0x1p1024",       "1e999",   "RACINE(SW)",       "MH*MV*SW",
                            "2,1-SW",  "1/(L-2)",        "((1))",   "1e-320",           "SW"};
  // The fixed seed makes a failing round repeatable with the same build and library.
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(formulas) - 1);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double specials[] = {0.0, 1e-3, 1e-300, 1e300, kInf, -kInf, kNaN, 2.0, -3.0};
  for (int i = 0; i < 5000; ++i) {
    RelationRow r = Relation(1, unit(rng) * 5.0, unit(rng) * 5.0);
    r.FormulaRatioLWSW = formulas[pick(rng)];
    r.FormulaRatioLTSW = formulas[pick(rng)];
    r.FormulaRatioLWL = formulas[pick(rng)];
    r.FormulaRatioLTL = formulas[pick(rng)];
    // Ordinary lengths are spread evenly over the exponent, from 1e-4 to 1e4. About one in eight
    // therefore falls below the 0.001 gate, and both the commercial and the formula path are
    // exercised.
    const double sw = i % 3 == 0 ? specials[i % std::size(specials)] : std::pow(10.0, unit(rng) * 8 - 4);
    // Dividing the round by 5 steps through the special values one after another: rounds 0, 5 and
    // 10 take 0, 1e-3 and 1e-300, and round 45 starts again.
    const double l = i % 5 == 0 ? specials[(i / 5) % std::size(specials)] : std::pow(10.0, unit(rng) * 8 - 4);
    const OpticsMode mode{i % 4};
    // Every seventh round passes a matrix width of -5, so formulas that read the matrix also meet
    // a negative value.
    const LensThrowWindow w = EvaluateLensThrowWindow(r, mode, sw, l, i % 7 ? 1920 : -5, 1080);
    ASSERT_TRUE(std::isfinite(w.tr_min) && std::isfinite(w.tr_max)) << r.FormulaRatioLWSW << " " << sw;
    ASSERT_TRUE(std::isfinite(w.formula_min) && std::isfinite(w.formula_max));
    ASSERT_GE(w.formula_min, 0.0);
    ASSERT_GE(w.formula_max, 0.0);
    // Equality is allowed, since both ends may come out the same. The assertions end the test at
    // the first bad round instead of reporting thousands.
    ASSERT_LE(w.tr_min, w.tr_max);
  }
}

// Order of the collected windows: priority, then the default relation, then
// commercial minimum; ties keep the input order; other projectors are left out.
TEST(CollectLensThrowWindows, WindowOrder) {
  struct Case {
    const char* name;
    std::vector<RelationRow> relations;
    std::vector<int32_t> order;
  };
  // Most rows isolate one key. A priority of -1 beats a default relation of priority 0 although
  // its minimum is 9 against 1. Two defaults are ordered by their minima, 1 before 2, and both
  // precede the non-default lens with the smaller minimum 0.5. The foreign relation with minimum
  // 0.1 would lead the list if it were not filtered out.
  const Case cases[] = {
      {"default first on equal priority, priority 1 last",
       {Relation(1, 0.5, 1.0, 1), Relation(2, 3.0, 4.0, 0), Relation(3, 2.0, 2.5, 0, true)},
       {3, 2, 1}},
      {"commercial minimum within a class",
       {Relation(1, 3.0, 4.0), Relation(2, 1.0, 2.0), Relation(3, 2.0, 3.0)},
       {2, 3, 1}},
      {"ties keep input order",
       {Relation(5, 1.0, 2.0), Relation(4, 1.0, 3.0), Relation(6, 1.0, 1.5)},
       {5, 4, 6}},
      {"negative priorities come first",
       {Relation(1, 1.0, 2.0, 0, true), Relation(2, 9.0, 9.0, -1)},
       {2, 1}},
      {"two defaults keep their minimum order",
       {Relation(1, 2.0, 3.0, 0, true), Relation(2, 1.0, 3.0, 0, true), Relation(3, 0.5, 1.0)},
       {2, 1, 3}},
      {"other projectors are skipped",
       {Relation(1, 1.0, 2.0, 0, false, 8), Relation(2, 1.0, 2.0), Relation(3, 0.1, 0.2, 0, true, 9)},
       {2}},
      {"no relation of the projector", {Relation(1, 1.0, 2.0, 0, false, 8)}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LensIds(CollectLensThrowWindows(c.relations, 7, OpticsMode::SW, 2.0, 0.0, 1920, 1080)), c.order)
        << c.name;
  }
}

// The window order of random relation lists (up to 40 of one projector among
// others, ties in every key, now and then a NaN or infinite minimum) is the
// one std::stable_sort gives with the same keys, as it first ordered them.
TEST(CollectLensThrowWindows, RandomListsKeepTheStableSortOrder) {
  std::mt19937_64 rng(31);
  // Gives 0 to n - 1, so pick(41) makes lists of 0 to 40 relations.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
  // The repeated 1.0 raises the number of ties, and -0.0 ties with 0.0 because they compare equal.
  // The last three entries are reachable only in damaged rounds, about one in four, where the
  // index runs to 8 instead of 5.
  const double minima[] = {0.5, 1.0, 1.0, 2.0, -0.0, 0.0, kInf, -kInf, kNaN};
  for (int round = 0; round < 20000; ++round) {
    std::vector<RelationRow> relations;
    const int count = pick(41);
    const bool damaged = pick(4) == 0;
    for (int i = 0; i < count; ++i) {
      const double cmin = minima[pick(damaged ? 9 : 6)];
      // The id is the position plus one and so unique within a list, which lets the id sequence
      // alone prove where each relation ended up. Priorities run from -1 to 1, and about one
      // relation in five belongs to projector 8.
      relations.push_back(Relation(i + 1, cmin, 3.0, pick(3) - 1, pick(3) == 0, pick(5) == 0 ? 8 : 7));
    }
    std::vector<const RelationRow*> sorted;
    for (const RelationRow& r : relations) {
      if (r.IdProjector == 7) sorted.push_back(&r);
    }
    // The reference order. Each key decides only when the ones before it are equal, and returning
    // a's own flag puts the default first. The filter above kept the input order, which the stable
    // sort then preserves among full ties.
    std::stable_sort(sorted.begin(), sorted.end(), [](const RelationRow* a, const RelationRow* b) {
      if (a->PriorityLensesRange != b->PriorityLensesRange) return a->PriorityLensesRange < b->PriorityLensesRange;
      if (a->IsDefault != b->IsDefault) return a->IsDefault;
      return a->CommercialRatioMin < b->CommercialRatioMin;
    });
    std::vector<int32_t> want;
    for (const RelationRow* r : sorted) want.push_back(r->IdLens);
    ASSERT_EQ(LensIds(CollectLensThrowWindows(relations, 7, OpticsMode::SW, 2.0, 0.0, 1920, 1080)), want)
        << "round " << round;
  }
}

TEST(CollectLensThrowWindows, EvaluatesEachWindowWithTheSameInputs) {
  // Each relation has a formula for one end only, the wide end of lens 1 and the tele end of lens
  // 2. At a distance of 20 they give 20 / 10 = 2 and 20 / 2 = 10, the latter replacing the stored
  // 4. The width of 0 passed below shows that mode L does not need one.
  std::vector<RelationRow> relations = {Relation(1, 1.0, 2.0), Relation(2, 3.0, 4.0, 1)};
  relations[0].FormulaRatioLWL = "L/10";
  relations[1].FormulaRatioLTL = "L/2";
  const std::vector<LensThrowWindow> windows =
      CollectLensThrowWindows(relations, 7, OpticsMode::L, 0.0, 20.0, 1920, 1080);
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_DOUBLE_EQ(windows[0].tr_min, 2.0);  // 1.0 replaced by 2.0, then ordered
  EXPECT_DOUBLE_EQ(windows[0].tr_max, 2.0);
  EXPECT_DOUBLE_EQ(windows[1].tr_min, 3.0);
  EXPECT_DOUBLE_EQ(windows[1].tr_max, 10.0);
}

TEST(ThrowRatioEnvelope, SmallestLowAndLargestHigh) {
  // A value no window contains, so the checks after the failing calls can tell that neither
  // out-parameter was written.
  double lo = -7.0;
  double hi = -7.0;
  EXPECT_FALSE(ThrowRatioEnvelope({}, lo, hi));
  EXPECT_FALSE(ThrowRatioEnvelope({Window(1, 0.0, 0.0), Window(2, 0.0, 0.0)}, lo, hi));
  EXPECT_FALSE(ThrowRatioEnvelope({Window(1, 0.0, 2.5)}, lo, hi));  // no positive low end
  EXPECT_FALSE(ThrowRatioEnvelope({Window(1, 3.0, 0.0)}, lo, hi));  // no positive high end
  EXPECT_EQ(lo, -7.0);
  EXPECT_EQ(hi, -7.0);
  // The two ends may come from different windows: the low end 0.8 from lens 3, the high end 8 from
  // lens 2, whose missing low side of 0 is passed over. The envelope can therefore include ratios
  // that no single lens reaches.
  ASSERT_TRUE(ThrowRatioEnvelope({Window(1, 2.0, 3.0), Window(2, 0.0, 8.0), Window(3, 0.8, 1.0)}, lo, hi));
  EXPECT_DOUBLE_EQ(lo, 0.8);
  EXPECT_DOUBLE_EQ(hi, 8.0);
  // A low end beyond every high end.
  EXPECT_FALSE(ThrowRatioEnvelope({Window(1, 5.0, 0.0), Window(2, 0.0, 2.0)}, lo, hi));
}

TEST(ResolveThrowRatioRange, Cases) {
  // Only the wide end has a formula value, so the formula range takes 1.3 for it and the
  // commercial 2.0 for the other. The swapped copy has 3.0 at the wide end, beyond 2.0, and must
  // come out as 2 to 3.
  LensThrowWindow formula_lens = Window(5, 1.0, 2.0);
  formula_lens.has_formulas = true;
  formula_lens.formula_min = 1.3;
  formula_lens.formula_max = 0.0;
  LensThrowWindow formula_swapped = formula_lens;
  formula_swapped.formula_min = 3.0;
  const std::vector<LensThrowWindow> two = {Window(1, 1.5, 2.0), Window(2, 0.8, 1.2)};
  struct Case {
    const char* name;
    std::vector<LensThrowWindow> windows;
    int32_t active;
    bool locked, use_formula, custom;
    double custom_min, custom_max;
    double tr_min, tr_max;
    bool trusted;
  };
  // Custom is decided first, even over a lock, needs a minimum above 0.001, and is re-ordered: 2.2
  // and 1.4 become 1.4 to 2.2. A locked lens uses its own range with each end raised to at least
  // 0.01, so 0.005 to 0.008 collapses to 0.01. If the locked lens has no window, a usable custom
  // range is taken even without the custom flag, else the untrusted 1 to 1. Unlocked, a missing
  // envelope leads to the active lens's commercial range.
  const Case cases[] = {
      {"no windows", {}, 0, false, false, false, 0, 0, 1.0, 1.0, false},
      {"envelope", two, 1, false, false, false, 0, 0, 0.8, 2.0, true},
      {"envelope ignores the active lens", two, 9, false, false, false, 0, 0, 0.8, 2.0, true},
      {"no envelope, active commercial", {Window(1, 0.0, 2.5)}, 1, false, false, false, 0, 0, 0.01, 2.5, true},
      {"locked active lens", two, 2, true, false, false, 0, 0, 0.8, 1.2, true},
      {"locked tiny range floored", {Window(1, 0.005, 0.008)}, 1, true, false, false, 0, 0, 0.01, 0.01, true},
      {"locked lens with formulas", {formula_lens}, 5, true, true, false, 0, 0, 1.3, 2.0, true},
      {"locked lens, formulas not used", {formula_lens}, 5, true, false, false, 0, 0, 1.0, 2.0, true},
      {"locked lens, formula beyond high end", {formula_swapped}, 5, true, true, false, 0, 0, 2.0, 3.0, true},
      {"locked without active window takes custom", two, 9, true, false, false, 1.1, 1.9, 1.1, 1.9, true},
      {"locked without active window, no custom", two, 9, true, false, false, 0, 1.9, 1.0, 1.0, false},
      {"custom", two, 1, false, false, true, 2.2, 1.4, 1.4, 2.2, true},
      {"custom min at 0.001", {}, 0, false, false, true, 0.001, 2.0, 1.0, 1.0, false},
      {"custom wins over locked", two, 1, true, false, true, 3.0, 4.0, 3.0, 4.0, true},
  };
  for (const Case& c : cases) {
    const ThrowRatioRange r = ResolveThrowRatioRange(c.windows, c.active, c.locked, c.use_formula, c.custom,
                                                     c.custom_min, c.custom_max);
    EXPECT_DOUBLE_EQ(r.tr_min, c.tr_min) << c.name;
    EXPECT_DOUBLE_EQ(r.tr_max, c.tr_max) << c.name;
    EXPECT_EQ(r.trusted, c.trusted) << c.name;
  }
}

TEST(ResolveActiveLensThrowRange, ActiveWindowReplacesTheEnvelope) {
  // Lens 1 appears twice, and its first window lacks the low side. The unlocked path passes over
  // that window, while the locked path takes it and raises the missing end to 0.01, so the order
  // of the list matters.
  const std::vector<LensThrowWindow> windows = {Window(1, 0.0, 3.0), Window(2, 0.8, 1.2), Window(1, 1.5, 2.0)};
  ThrowRatioRange r = ResolveActiveLensThrowRange(windows, 1, false, false, false, 0, 0);
  EXPECT_DOUBLE_EQ(r.tr_min, 1.5);  // the first window of lens 1 with both sides
  EXPECT_DOUBLE_EQ(r.tr_max, 2.0);
  EXPECT_TRUE(r.trusted);
  r = ResolveActiveLensThrowRange(windows, 9, false, false, false, 0, 0);
  EXPECT_DOUBLE_EQ(r.tr_min, 0.8);  // the envelope stays
  EXPECT_DOUBLE_EQ(r.tr_max, 3.0);
  r = ResolveActiveLensThrowRange(windows, 1, true, false, false, 0, 0);
  EXPECT_DOUBLE_EQ(r.tr_min, 0.01);  // locked: the first window's commercial range
  EXPECT_DOUBLE_EQ(r.tr_max, 3.0);
  // The floor of 0.01 applies to the active window as well, and here to both ends, leaving a
  // single value.
  r = ResolveActiveLensThrowRange({Window(1, 0.004, 0.005)}, 1, false, false, false, 0, 0);
  EXPECT_DOUBLE_EQ(r.tr_min, 0.01);
  EXPECT_DOUBLE_EQ(r.tr_max, 0.01);
}

TEST(LensWindowCovers, RangesAreExactSingleValuesHaveTolerance) {
  struct Case {
    double lo, hi, tr;
    bool covered;
  };
  // The ratio 2.0400001 is off by 0.02000005 in relative terms, far more than the slack of 1e-12
  // can absorb, so the slack does not widen the tolerance noticeably. The range of width 1e-10
  // covers 2.03, which lies beyond both ends, because it is judged with the tolerance: 0.03 / 2 =
  // 1.5 %. Negative sides count as missing, so such a window covers nothing, not even its own
  // value.
  const Case cases[] = {
      // 2 % of 2.0 is the border: 2.04 and 1.96 are covered although in binary
      // their relative difference comes out a hair above 0.02.
      {2.0, 2.0, 2.039, true},       {2.0, 2.0, 2.04, true},      {2.0, 2.0, 2.05, false},
      {2.0, 2.0, 2.0400001, false},  {2.0, 2.0, 1.96, true},      {2.0, 2.0, 1.9599999, false},
      {2.0, 2.0, 1.961, true},       {2.0, 2.0, 1.959, false},
      {2.0, 0.0, 2.04, true},        {0.0, 2.0, 2.04, true},      {0.0, 2.0, 2.05, false},
      {2.0, 0.0, 2.039, true},       {0.0, 2.0, 2.039, true},
      {1.0, 2.0, 2.0000001, false},  {1.0, 2.0, 1.0, true},       {1.0, 2.0, 2.0, true},
      {1.0, 2.0, 0.999, false},      {0.0, 0.0, 0.0, false},      {-1.0, -1.0, -1.0, false},
      {2.0, 2.0 + 1e-10, 2.03, true},  // a range narrower than 1e-9 is a single value
      {1.0, 2.0, kNaN, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LensWindowCovers(Window(1, c.lo, c.hi), c.tr, 0.02), c.covered) << c.lo << " " << c.hi << " " << c.tr;
  }
  // The tolerance comes from the argument: 2.15 is 7.5 % away from 2, outside the usual 2 % but
  // inside 10 %.
  EXPECT_TRUE(LensWindowCovers(Window(1, 2.0, 2.0), 2.15, 0.1));
}

TEST(CountLensesCovering, CountsEveryWindow) {
  EXPECT_EQ(CountLensesCovering({}, 1.0), -1);
  // At 1.5 both windows of lens 1 count, the second by its exact border, and so does the fixed
  // 1.52, which is about 1.3 % away. The window without sides never counts. An empty list gives -1
  // rather than 0, so that having no windows stays distinct from having none that cover.
  const std::vector<LensThrowWindow> windows = {Window(1, 1.0, 2.0), Window(1, 1.5, 3.0), Window(2, 1.52, 1.52),
                                                Window(3, 0.0, 0.0)};
  EXPECT_EQ(CountLensesCovering(windows, 1.5), 3);
  EXPECT_EQ(CountLensesCovering(windows, 2.5), 1);
  EXPECT_EQ(CountLensesCovering(windows, 9.0), 0);
  // A user who types 2.04 for a fixed 2.0 lens is within its 2 %.
  EXPECT_EQ(StatusFromCoverCount(CountLensesCovering({Window(1, 2.0, 2.0)}, 2.04), false, true), kThrowStatusFeasible);
  EXPECT_EQ(StatusFromCoverCount(CountLensesCovering({Window(1, 2.0, 2.0)}, 2.05), false, true),
            kThrowStatusOutOfRange);
}

TEST(StatusFromCoverCount, Codes) {
  struct Case {
    int32_t count;
    bool custom, projector;
    int32_t status;
  };
  // A custom range is feasible whatever the count, even without a projector. Otherwise no
  // projector means unknown, also with 5 covering windows. Only then does the count decide, and
  // just 0 is out of range: -1, no windows at all, is feasible.
  for (const Case& c : {Case{-1, false, true, 0}, Case{0, false, true, 1}, Case{3, false, true, 0},
                        Case{0, true, true, 0}, Case{0, true, false, 0}, Case{0, false, false, 2},
                        Case{5, false, false, 2}, Case{-1, false, false, 2}}) {
    EXPECT_EQ(StatusFromCoverCount(c.count, c.custom, c.projector), c.status)
        << c.count << " " << c.custom << " " << c.projector;
  }
  EXPECT_STREQ(ThrowStatusName(0), "Feasible");
  EXPECT_STREQ(ThrowStatusName(1), "OutOfRange");
  EXPECT_STREQ(ThrowStatusName(2), "Unknown");
}

// Lens choice, including the nearest-window fallback across gaps.
TEST(ChooseLensForThrowRatio, ChoiceAndGapFallback) {
  struct Case {
    const char* name;
    std::vector<LensThrowWindow> windows;
    double tr;
    int32_t current;
    LensChoice expected;
  };
  // The ratios between 1.5 and 2.5 belong to neither lens, which is what the fallback rows use.
  const std::vector<LensThrowWindow> gap = {Window(1, 1.0, 1.5), Window(2, 2.5, 4.0)};
  // Nearness is the distance to the closer end: 2.2 is 0.3 from 2.5 but 0.7 from 1.5, so lens 2
  // wins, and at 2.0 both are 0.5 away and the earlier window wins. A covering window with lens id
  // 0 is counted but not chosen, hence 2 matches with lens 2 taken. If the nearest window has id
  // 0, the current lens stays; the farther lens 2 is not tried instead. At 0.001 no match is
  // counted and the lens is kept.
  const Case cases[] = {
      {"ratio at 0.001", gap, 0.001, 1, {1, 0, false, false}},
      {"current covers", gap, 1.2, 1, {1, 1, false, false}},
      {"other lens covers", gap, 3.0, 1, {2, 1, true, false}},
      {"current kept among several covering",
       {Window(1, 1.0, 3.0), Window(2, 2.0, 4.0)}, 2.5, 2, {2, 2, false, false}},
      {"first covering lens in window order",
       {Window(1, 1.0, 1.5), Window(3, 2.0, 4.0), Window(2, 2.0, 4.0)}, 2.5, 1, {3, 2, true, false}},
      {"covering lens id 0 is skipped",
       {Window(0, 2.0, 4.0), Window(2, 2.0, 4.0)}, 2.5, 1, {2, 2, true, false}},
      {"gap, current has a window: stays", gap, 5.0, 1, {1, 0, false, false}},
      {"gap, current has no window: nearest", gap, 5.0, 9, {2, 0, true, true}},
      {"gap below every window", gap, 0.5, 9, {1, 0, true, true}},
      {"gap between, nearer the upper", gap, 2.2, 9, {2, 0, true, true}},
      {"gap between, nearer the lower", gap, 1.6, 9, {1, 0, true, true}},
      {"equal distance: earlier window", {Window(1, 1.0, 1.5), Window(2, 2.5, 4.0)}, 2.0, 9, {1, 0, true, true}},
      {"single-value windows measured the same",
       {Window(1, 1.0, 1.0), Window(2, 3.0, 3.0)}, 2.5, 9, {2, 0, true, true}},
      {"one-sided windows", {Window(1, 1.0, 0.0), Window(2, 0.0, 3.0)}, 2.5, 9, {2, 0, true, true}},
      {"all-missing windows are never nearest", {Window(1, 0.0, 0.0)}, 2.5, 9, {9, 0, false, false}},
      {"nearest lens id 0 is not taken", {Window(0, 3.0, 4.0), Window(2, 9.0, 9.5)}, 2.5, 9, {9, 0, false, false}},
      {"current lens has a distant window", {Window(1, 3.0, 4.0)}, 2.5, 1, {1, 0, false, false}},
      {"no windows", {}, 2.5, 4, {4, 0, false, false}},
  };
  for (const Case& c : cases) {
    const LensChoice got = ChooseLensForThrowRatio(c.windows, c.tr, c.current);
    EXPECT_EQ(got.lens_id, c.expected.lens_id) << c.name;
    EXPECT_EQ(got.match_count, c.expected.match_count) << c.name;
    EXPECT_EQ(got.switched, c.expected.switched) << c.name;
    EXPECT_EQ(got.from_gap_fallback, c.expected.from_gap_fallback) << c.name;
  }
}

// The chosen lens always covers the ratio, is the current lens, or comes
// from the gap fallback with no covering window at all.
TEST(ChooseLensForThrowRatio, ChoiceIsConsistentOverRandomWindows) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> ratio(0.2, 6.0);
  std::uniform_int_distribution<int32_t> lens(1, 6);
  for (int i = 0; i < 3000; ++i) {
    std::vector<LensThrowWindow> windows;
    // The generator also supplies the number of windows, 1 to 6, so the list is never empty. Each
    // count k divisible by 3 gives a single-value window, which brings the tolerance into play.
    for (int k = lens(rng); k > 0; --k) {
      const double a = ratio(rng);
      const double b = k % 3 == 0 ? a : ratio(rng);
      windows.push_back(Window(lens(rng), std::min(a, b), std::max(a, b)));
    }
    const double tr = ratio(rng);
    // Every fourth round moves the current lens to 11 to 16, ids that no window has. Without this
    // the gap fallback would rarely be reached, as it needs a current lens without windows.
    const int32_t current = lens(rng) + (i % 4 == 0 ? 10 : 0);
    const LensChoice c = ChooseLensForThrowRatio(windows, tr, current);
    EXPECT_EQ(c.switched, c.lens_id != current);
    if (c.match_count > 0) {
      bool covers = false;
      for (const LensThrowWindow& w : windows) covers = covers || (w.lens_id == c.lens_id && LensWindowCovers(w, tr, 0.02));
      EXPECT_TRUE(covers);
      EXPECT_FALSE(c.from_gap_fallback);
    } else {
      // With nothing covering, the fallback is the only way to change lens. It runs only if the
      // current lens has no window, so the lens it takes always differs from the current one.
      EXPECT_EQ(c.from_gap_fallback, c.switched);
    }
    // The choice reports 0 matches for an empty list where the count reports -1, hence the
    // mapping.
    EXPECT_EQ(c.match_count, CountLensesCovering(windows, tr) < 0 ? 0 : CountLensesCovering(windows, tr));
  }
}

TEST(LensDisplayLabel, LabelRefOrLens) {
  // The fields are filled from the lowest rank up, and Ref stays set when Label is added, so the
  // last check shows that Label wins over it.
  LensRow lens;
  EXPECT_EQ(LensDisplayLabel(lens), "Lens");
  lens.Ref = "R-1";
  EXPECT_EQ(LensDisplayLabel(lens), "R-1");
  lens.Label = "Zoom 1.2-2";
  EXPECT_EQ(LensDisplayLabel(lens), "Zoom 1.2-2");
}

TEST(LensesOfferedInMenu, FiltersNonCoveringLenses) {
  // The ids are deliberately not in numeric order, so the results also show that the menu order is
  // kept. A lens with no window, or with one that has no sides, stays in the menu because nothing
  // rules it out.
  const std::vector<int32_t> ids = {4, 1, 2, 3, 5};
  const std::vector<LensThrowWindow> windows = {Window(1, 2.0, 3.0), Window(2, 0.8, 1.2), Window(3, 0.0, 0.0),
                                                Window(2, 2.5, 2.6), Window(5, 1.0, 1.0)};
  // Lens 2's last window (2.5 to 2.6) counts; lens 3's window has no sides;
  // lens 4 has none; lens 1 is active.
  EXPECT_EQ(LensesOfferedInMenu(ids, windows, 1.0, 1, false), (std::vector<int32_t>{4, 1, 3, 5}));
  // Without its active status lens 1 drops out, since 2 to 3 does not cover 1.0. At 2.55 it
  // returns, lens 2 is covered by its last window, and lens 5, fixed at 1.0, goes.
  EXPECT_EQ(LensesOfferedInMenu(ids, windows, 1.0, 0, false), (std::vector<int32_t>{4, 3, 5}));
  EXPECT_EQ(LensesOfferedInMenu(ids, windows, 2.55, 0, false), (std::vector<int32_t>{4, 1, 2, 3}));
  EXPECT_EQ(LensesOfferedInMenu(ids, windows, 1.0, 1, true), ids);
  EXPECT_EQ(LensesOfferedInMenu(ids, windows, 0.001, 1, false), ids);
}

TEST(LensLightLoss, PercentAndLuminosityLoss) {
  struct Case {
    double loss_w, loss_t, cmin, cmax, tr, percent;
  };
  // Halfway between 1 and 2 the losses 10 and 20 give 10 + 0.5 * 10 = 15, and ratios outside the
  // range take the loss of the nearer end. One unknown loss leaves the other as a constant. A
  // range without width gives the wide loss 10, which avoids dividing by zero; 0.001 to 0.005
  // becomes such a range once both ends are raised to 0.01.
  for (const Case& c : {Case{10, 20, 1, 2, 1.5, 15}, Case{10, -1, 1, 2, 1.5, 10}, Case{-1, 20, 1, 2, 1.5, 20},
                        Case{-1, -1, 1, 2, 1.5, 0}, Case{10, 20, 2, 1, 1.5, 15}, Case{10, 20, 1, 2, 0.5, 10},
                        Case{10, 20, 1, 2, 2.5, 20}, Case{10, 20, 2, 2, 2.5, 10}, Case{10, 20, 0, 0, 0.5, 10},
                        Case{10, 20, 0.001, 0.005, 0.008, 10}}) {
    EXPECT_DOUBLE_EQ(LensLightLossPercent(c.loss_w, c.loss_t, c.cmin, c.cmax, c.tr), c.percent)
        << c.loss_w << " " << c.loss_t << " " << c.cmin << " " << c.cmax << " " << c.tr;
  }
  struct LumCase {
    double tr, rmin, rmax, loss_w, loss_t, loss;
  };
  // Unlike the percentage above, a reversed range is not re-ordered and gives the wide loss 10.
  // There is no floor either: 0.005 lies halfway between 0.001 and 0.009, so losses 0 and 8 give
  // 4. That row also shows that a loss of 0 counts as known.
  for (const LumCase& c : {LumCase{1.5, 1, 2, -1, -1, -1}, LumCase{1.5, 2, 1, 10, 20, 10},
                           LumCase{1.5, 1, 2, 10, 20, 15}, LumCase{1.5, 1, 2, 10, -1, 10},
                           LumCase{1.5, 1, 2, -1, 20, 20}, LumCase{0.5, 1, 2, 10, 20, 10},
                           LumCase{2.5, 1, 2, 10, 20, 20}, LumCase{0.005, 0.001, 0.009, 0, 8, 4}}) {
    EXPECT_DOUBLE_EQ(LuminosityLossAtThrowRatio(c.tr, c.rmin, c.rmax, c.loss_w, c.loss_t), c.loss)
        << c.tr << " " << c.rmin << " " << c.rmax << " " << c.loss_w << " " << c.loss_t;
  }
}

}  // namespace
}  // namespace common_drave
