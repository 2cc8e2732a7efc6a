#include "optics/lens/optics_solve.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <list>
#include <limits>
#include <new>
#include <string>
#include <utility>

#include "optics/lens/lens_formula.h"

namespace common_drave {
namespace {

// One relation of a state in the window order, with its mode's two formula
// programs; the texts are the handles' own copies.
struct KeptRelation {
  // The mode's two formulas, taken once per mode.
  void TakeFormulas(bool by_distance_formulas) {
    const int m = by_distance_formulas ? 1 : 0;
    if (taken == m) return;
    const RelationRow& r = *relation;
    wide_text = by_distance_formulas ? r.FormulaRatioLWL : r.FormulaRatioLWSW;
    tele_text = by_distance_formulas ? r.FormulaRatioLTL : r.FormulaRatioLTSW;
    wide.Take(wide_text);
    tele.Take(tele_text);
    reads = wide.ReadsLength(by_distance_formulas) || tele.ReadsLength(by_distance_formulas);
    taken = m;
  }

  // Whether the row still reads as the texts taken.
  bool SameTexts(const RelationRow& r) const {
    if (taken < 0) return true;
    const bool by_distance_formulas = taken == 1;
    return (by_distance_formulas ? r.FormulaRatioLWL : r.FormulaRatioLWSW) == wide_text &&
           (by_distance_formulas ? r.FormulaRatioLTL : r.FormulaRatioLTSW) == tele_text;
  }

  // The state's row and what the order read of it.
  const RelationRow* relation = nullptr;
  std::size_t index = 0;  // in the state's relations
  int32_t priority = 0;
  bool is_default = false;
  double ratio_min = 0.0;  // compared by its bits
  int taken = -1;      // the formulas held: 0 the width formulas, 1 the distance formulas, -1 none
  bool reads = false;  // whether they read their length (SW, or L)
  std::string wide_text;
  std::string tele_text;
  LensFormulaHandle wide;
  LensFormulaHandle tele;
  // One solve's: the last window made, with these inputs.
  const LensThrowWindow* last = nullptr;
  bool by_distance = false;
  bool gate = false;
  double length = 0.0;
};

bool SameBits(double a, double b) {
  uint64_t x = 0;
  uint64_t y = 0;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

// The relations of the last state solved on this thread, in the window order
// with their programs, so that solving the same relations again neither sorts
// them nor looks their programs up. A state is the same when every row's
// projector, and every row of the projector's priority, default flag, minimum
// ratio (the order's keys) and formula texts (the programs') compare equal;
// never by place alone. Holds one state's relations at a time.
class RelationKeeper {
 public:
  // The state's relations, taken from the last state's where they compare equal.
  void MakeFor(const OpticsState& s, std::vector<KeptRelation>& relations) {
    if (relations.empty() || !SameOrder(s, relations)) {
      Make(s, relations);
      return;
    }
    for (KeptRelation& k : relations) {
      k.relation = &s.relations[k.index];
      if (!k.SameTexts(*k.relation)) k.taken = -1;  // taken again when asked
      k.last = nullptr;
    }
  }

  std::vector<KeptRelation> relations;
  bool in_use = false;  // by a solve on this thread

 private:
  bool SameOrder(const OpticsState& s, const std::vector<KeptRelation>& kept) const {
    if (projector_id_ != s.projector_id || row_projectors_.size() != s.relations.size()) return false;
    for (std::size_t i = 0; i < row_projectors_.size(); ++i) {
      if (s.relations[i].IdProjector != row_projectors_[i]) return false;
    }
    for (const KeptRelation& k : kept) {
      const RelationRow& r = s.relations[k.index];
      if (r.PriorityLensesRange != k.priority || r.IsDefault != k.is_default ||
          !SameBits(r.CommercialRatioMin, k.ratio_min)) {
        return false;
      }
    }
    return true;
  }

  void Make(const OpticsState& s, std::vector<KeptRelation>& relations) {
    projector_id_ = s.projector_id;
    row_projectors_.clear();
    relations.clear();
    const std::vector<const RelationRow*> order = SortedProjectorRelations(s.relations, s.projector_id);
    relations.resize(order.size());  // in place from here on: the handles view their own texts
    for (std::size_t i = 0; i < order.size(); ++i) {
      KeptRelation& k = relations[i];
      k.relation = order[i];
      k.index = static_cast<std::size_t>(order[i] - s.relations.data());
      k.priority = order[i]->PriorityLensesRange;
      k.is_default = order[i]->IsDefault;
      k.ratio_min = order[i]->CommercialRatioMin;
    }
    row_projectors_.reserve(s.relations.size());
    for (const RelationRow& r : s.relations) row_projectors_.push_back(r.IdProjector);
  }

  int32_t projector_id_ = 0;
  std::vector<int32_t> row_projectors_;
};

RelationKeeper& ThreadRelationKeeper() {
  thread_local RelationKeeper keeper;
  return keeper;
}

// Window lists of one state, kept for the length of one call. A list depends
// only on whether the distance formulas apply and on the one length they
// read (the width in metres, or L in metres in mode L), so a repeated request
// reuses the list instead of evaluating every formula again. Each relation
// keeps its last window, made again only when the formula gate changes or a
// formula it runs reads the length, and the length reads otherwise than
// before (LensFormulaLengthValue): a relation whose formulas read no length,
// or the target lens after the snap's last pass, is not evaluated twice.
class LensWindowMemo {
 public:
  explicit LensWindowMemo(const OpticsState& state) : state_(state), t_(state.units_per_metre) {
    RelationKeeper& keeper = ThreadRelationKeeper();
    if (!keeper.in_use) {  // else a solve within a solve: relations of its own
      keeper.in_use = true;
      keeper_ = &keeper;
      relations_ = &keeper.relations;
    }
  }
  ~LensWindowMemo() {
    if (keeper_ != nullptr) keeper_->in_use = false;
  }
  LensWindowMemo(const LensWindowMemo&) = delete;
  LensWindowMemo& operator=(const LensWindowMemo&) = delete;

  const std::vector<LensThrowWindow>& Windows(OpticsMode mode, double width, double distanceL) {
    if (state_.projector_id <= 0) return empty_;
    return EntryOf(mode, width, distanceL).windows;
  }

  // Windows' list, handed over: the memo forgets it and every window kept from it.
  std::vector<LensThrowWindow> TakeWindows(OpticsMode mode, double width, double distanceL) {
    if (state_.projector_id <= 0) return {};
    Entry& e = EntryOf(mode, width, distanceL);
    e.live = false;
    for (KeptRelation& k : *relations_) {
      if (k.last != &own_) k.last = nullptr;
    }
    return std::move(e.windows);
  }

  // The window at position index of Windows' list (index within it), made
  // alone: the list's order reads no formula.
  LensThrowWindow WindowAt(std::size_t index, OpticsMode mode, double width, double distanceL) {
    std::vector<KeptRelation>& relations = Relations();
    if (index != own_index_) {  // the window held apart serves one relation at a time
      if (own_index_ < relations.size() && relations[own_index_].last == &own_) relations[own_index_].last = nullptr;
      own_index_ = index;
    }
    return Place(index, mode == OpticsMode::L, width / t_.unitsPerMetre, std::max(distanceL, 0.0) / t_.unitsPerMetre,
                 own_);
  }

 private:
  // Puts the relation's window into slot, made where it is (a window is
  // copied only once it has settled) unless the last one made still holds.
  const LensThrowWindow& Place(std::size_t index, bool by_distance, double sw_m, double l_m, LensThrowWindow& slot) {
    KeptRelation& k = (*relations_)[index];
    const double length = by_distance ? l_m : sw_m;  // the one length the mode's formulas read
    const bool gate = length > 0.001;
    k.TakeFormulas(by_distance);
    if (k.last != nullptr && k.by_distance == by_distance && k.gate == gate &&
        (!gate || k.length == length || !k.reads || ReadValue(k.length) == ReadValue(length))) {
      if (&slot != k.last) slot = *k.last;
      return slot;
    }
    ::new (&slot) LensThrowWindow(EvaluateLensThrowWindow(*k.relation, by_distance ? OpticsMode::L : OpticsMode::SW,
                                                          sw_m, l_m, gate ? ReadValue(length) : 0.0,
                                                          std::max(state_.matrix_columns, 1),
                                                          std::max(state_.matrix_rows, 1), k.wide, k.tele));
    k.last = &slot;
    k.by_distance = by_distance;
    k.gate = gate;
    k.length = length;
    return slot;
  }

  // LensFormulaLengthValue of the length, kept for the last two lengths asked.
  double ReadValue(double length) {
    for (ReadLength& r : read_) {
      if (r.known && r.length == length) return r.value;
    }
    ReadLength& r = read_[next_read_];
    next_read_ = 1 - next_read_;
    r = {true, length, LensFormulaLengthValue(length)};
    return r.value;
  }

  std::vector<KeptRelation>& Relations() {
    if (!relations_made_) {
      if (keeper_ != nullptr) {
        keeper_->MakeFor(state_, *relations_);
      } else {
        RelationKeeper().MakeFor(state_, *relations_);
      }
      relations_made_ = true;
    }
    return *relations_;
  }

  struct Entry;
  Entry& EntryOf(OpticsMode mode, double width, double distanceL) {
    const double sw_m = width / t_.unitsPerMetre;
    const double l_m = std::max(distanceL, 0.0) / t_.unitsPerMetre;
    const bool by_distance = mode == OpticsMode::L;
    const double key = by_distance ? l_m : sw_m;
    if (Entry* e = Find(by_distance, key)) return *e;
    std::vector<KeptRelation>& relations = Relations();
    const std::size_t count = relations.size();
    // The programs taken in a loop of their own, their lookups independent of one another.
    for (KeptRelation& k : relations) k.TakeFormulas(by_distance);
    std::vector<LensThrowWindow> windows(count);
    for (std::size_t i = 0; i < count; ++i) Place(i, by_distance, sw_m, l_m, windows[i]);
    // The windows stay in place: an entry is never moved once made.
    Entry& e = entry_count_ < kInlineEntries ? entries_[entry_count_++] : more_entries_.emplace_back();
    e.live = true;
    e.by_distance = by_distance;
    e.key = key;
    e.windows = std::move(windows);
    return e;
  }

  struct Entry {
    bool live = false;
    bool by_distance = false;
    double key = 0.0;
    std::vector<LensThrowWindow> windows;
  };

  Entry* Find(bool by_distance, double key) {
    for (std::size_t i = 0; i < entry_count_; ++i) {
      Entry& e = entries_[i];
      if (e.live && e.by_distance == by_distance && e.key == key) return &e;
    }
    for (Entry& e : more_entries_) {
      if (e.live && e.by_distance == by_distance && e.key == key) return &e;
    }
    return nullptr;
  }

  // A solve asks for a few lists: those first held in place, any more in a list (stable references).
  static constexpr std::size_t kInlineEntries = 4;
  const OpticsState& state_;
  const UnitTolerances t_;
  Entry entries_[kInlineEntries];
  std::size_t entry_count_ = 0;
  std::list<Entry> more_entries_;
  const std::vector<LensThrowWindow> empty_;
  RelationKeeper* keeper_ = nullptr;  // the thread's, held for this memo's life
  std::vector<KeptRelation> own_relations_;
  std::vector<KeptRelation>* relations_ = &own_relations_;
  bool relations_made_ = false;
  LensThrowWindow own_;  // WindowAt's window, of the relation at own_index_
  std::size_t own_index_ = static_cast<std::size_t>(-1);
  struct ReadLength {
    bool known = false;
    double length = 0.0;
    double value = 0.0;
  };
  ReadLength read_[2];
  int next_read_ = 0;
};

bool HasDatabaseData(const OpticsState& s) { return s.from_database && s.has_database_data; }

const RelationRow* FindRelation(const OpticsState& s, int32_t lens_id) {
  for (const RelationRow& r : s.relations) {
    if (r.IdProjector == s.projector_id && r.IdLens == lens_id) return &r;
  }
  return nullptr;
}

const LensThrowWindow* FirstWindowOfLens(const std::vector<LensThrowWindow>& windows, int32_t lens_id) {
  for (const LensThrowWindow& w : windows) {
    if (w.lens_id == lens_id) return &w;
  }
  return nullptr;
}

// The window's sides with a missing side replaced by the other one.
double LowerBound(const LensThrowWindow& w) { return w.tr_min > 0.0 ? w.tr_min : w.tr_max; }
double UpperBound(const LensThrowWindow& w) { return w.tr_max > 0.0 ? w.tr_max : w.tr_min; }

double ClampInto(double c, double lo, double hi) { return std::max(std::min(c, hi), lo); }

int32_t SaturatedProduct(int32_t a, int32_t b) {
  const int64_t p = static_cast<int64_t>(a) * b;
  return p > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(p);
}

ThrowRatioRange ResolveRange(LensWindowMemo& memo, const OpticsState& s, OpticsMode mode, double width,
                             double distanceL) {
  static const std::vector<LensThrowWindow> kNoWindows;
  const bool db = HasDatabaseData(s);
  const std::vector<LensThrowWindow>& windows = db ? memo.Windows(mode, width, distanceL) : kNoWindows;
  return ResolveThrowRatioRange(windows, s.built_lens_id, s.lens_locked, s.use_formula_range, !db,
                                s.custom_ratio_min, s.custom_ratio_max);
}

double SnapOutOfGap(LensWindowMemo& memo, const OpticsState& s, OpticsMode mode, double distanceL, double c,
                    double d) {
  const UnitTolerances t(s.units_per_metre);
  if (!s.from_database || s.lens_locked || c <= t.lengthEpsilon || d <= t.lengthEpsilon || !s.has_database_data) {
    return c;
  }
  // The first pass picks the target window from the whole list at c; the
  // passes after it move only along that window, so they evaluate its
  // relation alone (the list's order and lenses are the same at every width).
  const std::vector<LensThrowWindow>& windows = memo.Windows(mode, c, distanceL);
  if (windows.empty()) return c;
  int32_t target_lens = 0;
  bool to_upper = false;
  const double o = d / c;
  const LensThrowWindow* below = nullptr;  // largest upper end under o
  const LensThrowWindow* above = nullptr;  // smallest lower end over o
  bool selected_below = false;
  bool selected_above = false;
  double selected_upper = 0.0;
  double selected_lower = 0.0;
  for (const LensThrowWindow& w : windows) {
    if (LensWindowCovers(w, o, kLensCoverTolerance)) return c;
  }
  for (const LensThrowWindow& w : windows) {
    const double lower = LowerBound(w);
    const double upper = UpperBound(w);
    if (!(lower > 0.0 && upper > 0.0)) continue;
    const bool selected = w.lens_id == s.selected_lens_id;
    if (upper < o) {
      if (below == nullptr || upper > UpperBound(*below)) below = &w;
      if (selected && !selected_below) {
        selected_below = true;
        selected_upper = upper;
      }
    }
    if (lower > o) {
      if (above == nullptr || lower < LowerBound(*above)) above = &w;
      if (selected && !selected_above) {
        selected_above = true;
        selected_lower = lower;
      }
    }
  }
  if (selected_below && selected_upper == UpperBound(*below)) {
    target_lens = s.selected_lens_id;
    to_upper = true;
  } else if (selected_above && selected_lower == LowerBound(*above)) {
    target_lens = s.selected_lens_id;
    to_upper = false;
  } else if (below != nullptr) {
    to_upper = above == nullptr || LowerBound(*above) - o >= o - UpperBound(*below);
    target_lens = to_upper ? below->lens_id : above->lens_id;
  } else if (above != nullptr) {
    target_lens = above->lens_id;
    to_upper = false;
  } else {
    return c;
  }
  const LensThrowWindow* first = FirstWindowOfLens(windows, target_lens);
  if (first == nullptr) return c;
  const std::size_t index = static_cast<std::size_t>(first - windows.data());
  LensThrowWindow target = *first;
  double current = c;
  int passes = 0;
  for (;;) {
    const double ratio = to_upper ? UpperBound(target) * 0.999999 : LowerBound(target) * 1.000001;
    if (ratio <= 0.001) return c;
    const double w = d / ratio;
    if (std::abs(w - current) <= current * 1e-9) return w;
    if (++passes == 6) return w;
    current = w;
    target = memo.WindowAt(index, mode, current, distanceL);
  }
}

double ClampWidth(LensWindowMemo& memo, const OpticsState& s, OpticsMode mode, double distanceL, double c,
                  double d) {
  const UnitTolerances t(s.units_per_metre);
  if (c <= 0.0 || d <= t.lengthEpsilon) return c;
  const ThrowRatioRange range = ResolveRange(memo, s, mode, c, distanceL);
  if (!range.trusted) return c;
  double h = std::max(std::min(c, d / range.tr_min), d / range.tr_max);
  const ThrowRatioRange at_h = ResolveRange(memo, s, mode, h, distanceL);
  if (at_h.trusted) h = std::max(std::min(c, d / at_h.tr_min), d / at_h.tr_max);
  return SnapOutOfGap(memo, s, mode, distanceL, h, d);
}

}  // namespace

void OpticsState::SetCustomProjector(int32_t columns, int32_t rows, double lumens_in, double rangeMin,
                                     double rangeMax) {
  matrix_columns = std::max(columns, 1);
  matrix_rows = std::max(rows, 1);
  lumens = std::max(lumens_in, 0.0);
  NormalizeRatioRange(rangeMin, rangeMax);
  custom_ratio_min = rangeMin;
  custom_ratio_max = rangeMax;
}

int32_t OpticsState::RatioInsideLens(OpticsMode mode, double width, double distanceL, double ratio) const {
  if (!HasDatabaseData(*this) || !lens_locked || built_lens_id <= 0) return -1;
  const RelationRow* relation = FindRelation(*this, built_lens_id);
  if (relation == nullptr) return -1;
  const UnitTolerances t(units_per_metre);
  ThrowRatioRange range = ResolveOpticsRange(*this, mode, std::max(width, t.lengthEpsilon), distanceL);
  if (!range.trusted) {
    range.tr_min = std::max(std::min(relation->CommercialRatioMin, relation->CommercialRatioMax), 0.01);
    range.tr_max = std::max(std::max(relation->CommercialRatioMin, relation->CommercialRatioMax), range.tr_min);
  }
  return range.tr_min * 0.9999 <= ratio && ratio <= range.tr_max * 1.0001 ? 1 : 0;
}

std::vector<LensThrowWindow> CollectStateLensWindows(const OpticsState& state, OpticsMode mode, double width,
                                                     double distanceL) {
  LensWindowMemo memo(state);
  return memo.TakeWindows(mode, width, distanceL);
}

ThrowRatioRange ResolveOpticsRange(const OpticsState& state, OpticsMode mode, double width, double distanceL) {
  LensWindowMemo memo(state);
  return ResolveRange(memo, state, mode, width, distanceL);
}

double LensLossPercentForState(const OpticsState& state, double ratio) {
  if (!HasDatabaseData(state) || !state.lens_loss_preference || state.built_lens_id <= 0) return 0.0;
  const RelationRow* r = FindRelation(state, state.built_lens_id);
  if (r == nullptr) return 0.0;
  return LensLightLossPercent(r->LuminosityLossW, r->LuminosityLossT, r->CommercialRatioMin,
                              r->CommercialRatioMax, ratio);
}

double SnapScreenWidthOutOfLensGap(const OpticsState& state, OpticsMode mode, double distanceL, double width,
                                   double distance) {
  LensWindowMemo memo(state);
  return SnapOutOfGap(memo, state, mode, distanceL, width, distance);
}

double ClampWidthToRatioRange(const OpticsState& state, OpticsMode mode, double distanceL, double width,
                              double distance) {
  LensWindowMemo memo(state);
  return ClampWidth(memo, state, mode, distanceL, width, distance);
}

ThrowWidthResult ScreenWidthFromThrowInput(const OpticsState& state, OpticsMode mode, double distanceL,
                                           double requestedWidth, double currentWidth, double ratio,
                                           double sceneDistance) {
  const UnitTolerances t(state.units_per_metre);
  ThrowWidthResult r;
  const double d = sceneDistance > t.lengthEpsilon ? sceneDistance
                                                   : NominalThrowDistance(currentWidth, ratio, state.units_per_metre);
  const double request = std::max(requestedWidth, 0.0);
  const double w = ClampWidthToRatioRange(state, mode, distanceL, request, d);
  if (w > t.lengthEpsilon && d > t.lengthEpsilon) {
    r.valid = true;
    r.width_request = request;
    r.width = w;
    r.ratio = d / w;
  }
  return r;
}

DistanceOpticsResult OpticsForNewDistance(const OpticsState& state, const OpticsRequest& request,
                                          double distance) {
  const UnitTolerances t(state.units_per_metre);
  DistanceOpticsResult r;
  if (request.mode == OpticsMode::L || !(distance >= t.lengthEpsilon)) return r;
  double start = request.mode == OpticsMode::SW && request.width_request > t.lengthEpsilon
                     ? request.width_request
                     : request.width;
  start = std::max(start, t.lengthEpsilon);
  r.width = std::max(ClampWidthToRatioRange(state, request.mode, request.distance_l, start, distance),
                     t.lengthEpsilon);
  r.ratio = distance / r.width;
  r.distance_l = distance;
  if (HasDatabaseData(state)) {
    const int32_t columns = std::max(state.matrix_columns, 1);
    const int32_t rows = std::max(state.matrix_rows, 1);
    if (request.mode == OpticsMode::Pixel) {
      r.pixel_size = r.width * t.millimetresPerUnit /
                     (static_cast<double>(columns) * std::max(state.pixel_scale, 1));
      r.sets_pixel_size = true;
    } else if (request.mode == OpticsMode::Lux && state.lumens > 0.0) {
      const double aspect = static_cast<double>(rows) / static_cast<double>(columns);
      const double width_m = r.width / t.unitsPerMetre;
      r.lux = LumensAfterLoss(state.lumens, LensLossPercentForState(state, r.ratio)) / (aspect * width_m * width_m);
      r.sets_lux = true;
    }
  }
  r.valid = true;
  return r;
}

RatioFromDistanceResult RatioFromDistanceAndWidth(const OpticsState& state, const OpticsRequest& request,
                                                  double sceneDistance) {
  const UnitTolerances t(state.units_per_metre);
  RatioFromDistanceResult r;
  if (state.from_database && !state.lens_locked && sceneDistance > t.lengthEpsilon &&
      request.width > t.minimumSize) {
    r.ratio = sceneDistance / request.width;
    r.valid = true;
  }
  return r;
}

OpticsSolution SolveOptics(const OpticsState& s, const OpticsRequest& req) {
  const UnitTolerances t(s.units_per_metre);
  LensWindowMemo memo(s);
  const OpticsMode mode = req.mode;
  const bool db = HasDatabaseData(s);
  OpticsSolution sol;

  // Active relation: the built lens of a database projector.
  const RelationRow* active = db && s.built_lens_id > 0 ? FindRelation(s, s.built_lens_id) : nullptr;

  const int32_t columns = std::max(1, s.matrix_columns);
  const int32_t rows = std::max(1, s.matrix_rows);
  const double aspect = static_cast<double>(rows) / static_cast<double>(columns);
  const int32_t scale = std::max(1, s.pixel_scale);
  sol.pixel_columns = SaturatedProduct(scale, columns);
  sol.pixel_rows = SaturatedProduct(scale, rows);

  double ratio = 1.0;
  if (req.throw_ratio > 0.0) {
    ratio = req.throw_ratio;
  } else if (active != nullptr) {
    ratio = std::max(std::min(active->CommercialRatioMin, active->CommercialRatioMax), 0.01);
  }
  const double start_ratio = ratio;

  const double width0 = req.width > 0.0 ? req.width : t.fallbackWidth;
  const double distance0 = req.distance_l > 0.0 ? req.distance_l : width0 * ratio;
  const double l = std::max(req.distance_l, 0.0);
  sol.pixel_size_request = std::max(req.pixel_size, 0.001);
  sol.lux_request = std::max(req.lux, 0.1);
  const bool keep_ratio = req.target_drag && mode != OpticsMode::L;
  const bool scene_measured = req.scene_distance > t.lengthEpsilon;

  double width = 0.0;
  if (mode == OpticsMode::L) {
    if (active != nullptr && s.use_formula_range &&
        (!active->FormulaRatioLWSW.empty() || !active->FormulaRatioLTSW.empty() ||
         !active->FormulaRatioLWL.empty() || !active->FormulaRatioLTL.empty())) {
      double values[2];
      int count = 0;
      for (const std::string* formula : {&active->FormulaRatioLWL, &active->FormulaRatioLTL}) {
        if (formula->empty()) continue;
        const std::optional<double> f =
            EvaluateLensFormula(*formula, 0.0, distance0 / t.unitsPerMetre, columns, rows);
        if (f && std::isfinite(*f) && *f > 0.0) values[count++] = *f;
      }
      if (count > 0) {
        const double lo = count == 1 ? values[0] : std::min(values[0], values[1]);
        const double hi = count == 1 ? values[0] : std::max(values[0], values[1]);
        ratio = ClampInto(ratio, lo, hi);
      }
    }
    width = std::max(distance0 / ratio, t.minimumSize);
    sol.wanted_width = width;
  } else {
    double target = width0;
    if (mode == OpticsMode::SW) {
      target = req.width_request > t.lengthEpsilon ? req.width_request : width0;
    } else if (mode == OpticsMode::Pixel) {
      target = std::max(static_cast<double>(sol.pixel_columns) * sol.pixel_size_request / t.millimetresPerUnit,
                        t.minimumSize);
    } else if (mode == OpticsMode::Lux) {
      if (s.lumens > 0.0 && aspect > 0.0) {
        target = IlluminanceFixedPointWidth(s.lumens, sol.lux_request, aspect, start_ratio, req.scene_distance, t,
                                            [&](double r) { return db ? LensLossPercentForState(s, r) : 0.0; });
      }
    }
    sol.wanted_width = target;
    width = scene_measured ? ClampWidth(memo, s, mode, l, target, req.scene_distance) : target;
    width = std::max(width, t.minimumSize);
  }

  const ThrowRatioRange range = ResolveRange(memo, s, mode, width, l);
  sol.ratio_range_min = range.tr_min;
  sol.ratio_range_max = range.tr_max;
  sol.range_trusted = range.trusted;

  if (!keep_ratio) ratio = ClampInto(ratio, range.tr_min, range.tr_max);
  if (s.from_database && !s.lens_locked) {
    const LensThrowWindow* selected = FirstWindowOfLens(memo.Windows(mode, width, l), s.selected_lens_id);
    if (selected != nullptr) {
      const double lower = LowerBound(*selected);
      const double upper = UpperBound(*selected);
      if (lower > 0.0 && upper > 0.0) ratio = ClampInto(ratio, std::min(lower, upper), std::max(lower, upper));
    }
  }

  if (mode == OpticsMode::L) width = std::max(distance0 / ratio, t.minimumSize);

  double distance = 0.0;
  if (scene_measured) {
    distance = req.scene_distance;
    if (mode != OpticsMode::L) ratio = std::max(distance / width, 0.001);
  } else {
    distance = std::max(width * ratio, t.minimumSize);
  }

  // The last question asked of the lists, before the solution takes its list.
  sol.needed_distance = distance;
  if (sol.wanted_width > t.lengthEpsilon) {
    const ThrowRatioRange wanted_range = ResolveRange(memo, s, mode, sol.wanted_width, l);
    if (wanted_range.trusted) {
      sol.needed_distance =
          ClampInto(distance, sol.wanted_width * wanted_range.tr_min, sol.wanted_width * wanted_range.tr_max);
    }
  }

  sol.lens_windows = memo.TakeWindows(mode, width, l);
  for (std::size_t i = 0; i < sol.lens_windows.size(); ++i) {
    if (sol.lens_windows[i].lens_id == s.selected_lens_id) {
      sol.selected_window_index = static_cast<int32_t>(i);
      break;
    }
  }
  if (s.from_database && !s.lens_locked && s.projector_id > 0) {
    sol.cover_count = CountLensesCovering(sol.lens_windows, ratio);
  }

  sol.pixel_size = t.millimetresPerUnit * width / static_cast<double>(sol.pixel_columns);
  sol.loss_percent = db ? LensLossPercentForState(s, ratio) : 0.0;
  sol.lumens_out = LumensAfterLoss(s.lumens, sol.loss_percent);
  const double width_m = width / t.unitsPerMetre;
  sol.lux = s.lumens > 0.0 ? sol.lumens_out / (width_m * width_m * aspect) : sol.lux_request;

  if (mode == OpticsMode::L) {
    sol.store_width_request = true;
    sol.width_request = width;
  } else if (!req.target_drag) {
    sol.store_width_request = true;
    sol.width_request = sol.wanted_width;
  }

  sol.width = width;
  sol.distance = distance;
  sol.ratio = ratio;
  sol.height = std::max(width * aspect, 0.0);
  sol.distance_low = std::max(range.tr_min * width, 0.0);
  sol.distance_high = std::max(range.tr_max * width, 0.0);
  sol.status = StatusFromCoverCount(sol.cover_count >= 0 ? sol.cover_count : req.previous_lens_count,
                                    !s.from_database, s.projector_id > 0);
  return sol;
}

}  // namespace common_drave
