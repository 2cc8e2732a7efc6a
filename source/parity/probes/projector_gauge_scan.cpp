#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <string_view>
#include <type_traits>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

#include "cinema/threads.h"
#include "core/plugin_ids.h"
#include "optics/lens/lens_throw_window.h"
#include "optics/lens/throw_ratio_gauge.h"
#include "parity/probes/projector_gauge_probes.h"
#include "parity/probes/projector_probes.h"
#include "projector/projector_optics.h"
#include "projector/projector_params.h"
#include "projector/projector_state.h"
#include "projector/projector_texts.h"
#include "projector/viewport/gauge_layout.h"
#include "scenehook/projector_scenehook.h"

namespace talvo {

using common_drave::LensThrowWindow;
using common_drave::ProjectorDatabase;
using common_drave::RelationRow;
using nlohmann::json;

namespace {

using common_drave::JsonSink;

// A value as nlohmann::json holds it: booleans, signed and unsigned integers, floating numbers
// and texts each as their own kind.
template <class T>
void Put(JsonSink& out, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    out.Bool(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    out.Double(value);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    out.Int(value);
  } else if constexpr (std::is_integral_v<T>) {
    out.Unsigned(value);
  } else {
    out.String(value);
  }
}

template <class T>
void Member(JsonSink& out, std::string_view key, const T& value) {
  out.Key(key);
  Put(out, value);
}

template <class... T>
void Array(JsonSink& out, const T&... values) {
  out.BeginArray();
  (Put(out, values), ...);
  out.End();
}

struct WindowSet {
  const char* mode;
  double sw_m, l_m;
};
constexpr WindowSet kWindowSets[] = {{"SW", 3, 5}, {"SW", 8, 15}, {"L", 3, 5}, {"L", 8, 15}};
constexpr const char* kRecalcModes[] = {"SW", "L", "Pixel"};
constexpr double kRecalcRatios[] = {0.4, 1.2, 2.5, 6.0};

// The probe ratios around the window envelope [lo, hi], then 1.5; only 1.5 without one.
std::vector<double> ProbeRatios(const std::vector<LensThrowWindow>& windows) {
  double lo = 0, hi = 0;
  if (!common_drave::ThrowRatioEnvelope(windows, lo, hi)) lo = hi = 0;
  if (!(lo > 0 && hi > lo)) return {1.5};
  return {lo * 0.6, lo, lo * 1.0001, std::sqrt(lo * hi), hi * 0.985, hi, hi * 1.015, hi * 1.5, 1.5};
}

// The viewport's scale laid out in a 1600 x 900 view, its marker at the probe ratio t.
void WriteGaugeLayout(const GaugeLayout& layout, double t, JsonSink& out) {
  const GaugeBox& track = layout.bar_box;
  out.BeginObject();
  out.Key("g");
  Array(out, layout.range_min, layout.range_max);
  Member(out, "pos", layout.marker_position);
  out.Key("slots");
  out.BeginArray();
  for (const GaugeBand& b : layout.bands) Array(out, b.lens_id, b.window_min, b.window_max, b.x1, b.y1, b.x2, b.y2);
  out.End();
  Member(out, "tr", t);
  out.Key("track");
  Array(out, track.left, track.top, track.right, track.bottom);
  Member(out, "valid", layout.valid);
  out.End();
}

void WriteWindowSet(const WindowSet& set, const std::vector<RelationRow>& rels, int32_t id, int32_t mh, int32_t mv,
                    JsonSink& out) {
  const std::vector<LensThrowWindow> windows =
      common_drave::CollectLensThrowWindows(rels, id, OpticsModeFromJson(set.mode), set.sw_m, set.l_m, mh, mv);
  const std::vector<double> ratios = ProbeRatios(windows);
  double lo = 0, hi = 0;
  if (!common_drave::ThrowRatioEnvelope(windows, lo, hi)) lo = hi = 0;
  const int32_t active = windows.empty() ? 0 : windows.back().lens_id;

  out.BeginObject();
  Member(out, "l_m", set.l_m);
  out.Key("layouts");
  out.BeginArray();
  // One layout for every probe ratio: only its marker moves.
  GaugeLayout layout;
  BuildTrScale(windows, ratios.front(), true, 0, 0, 1600, 900, 0, 0, layout);
  for (double t : ratios) {
    PlaceTrScaleMarker(layout, t);
    WriteGaugeLayout(layout, t, out);
  }
  out.End();
  Member(out, "mode", set.mode);
  out.Key("order");
  out.BeginArray();
  for (int32_t i : common_drave::GaugeBarOrder(windows)) Put(out, i);
  out.End();
  out.Key("picks");
  out.BeginArray();
  for (const LensThrowWindow& w : windows) {
    out.BeginArray();
    for (double t : ratios) {
      out.BeginArray();
      WriteGaugeLensPickOfBar(w, t, w.lens_id, out);
      WriteGaugeLensPickOfBar(w, t, windows.front().lens_id, out);
      out.End();
    }
    out.End();
  }
  out.End();
  out.Key("scales");
  out.BeginArray();
  for (double t : ratios) {
    out.BeginArray();
    WriteTrGaugeBars(windows, active, t, false, false, lo, hi, 0, out);
    WriteTrGaugeBars(windows, active, t, true, false, lo, hi, 0, out);
    out.End();
  }
  out.End();
  out.Key("spans");
  out.BeginArray();
  for (const LensThrowWindow& w : windows) {
    double span_lo = 0, span_hi = 0;
    if (common_drave::GaugeBarSpan(w, span_lo, span_hi)) {
      Array(out, span_lo, span_hi);
    } else {
      out.Null();
    }
  }
  out.End();
  Member(out, "sw_m", set.sw_m);
  out.Key("windows");
  out.BeginArray();
  for (const LensThrowWindow& w : windows) Array(out, w.lens_id, w.tr_min, w.tr_max, w.fit);
  out.End();
  out.End();
}

// The recalculation's own inputs, written as its "in".
struct RecalcKey {
  bool locked;
  const char* mode;
  double ratio;
};

void WriteTrScale(const TrScaleData& scale, JsonSink& out) {
  out.BeginObject();
  out.Key("bands");
  out.BeginArray();
  for (int32_t i = 0; i < std::min(scale.band_count, kTrScaleMaxBands); ++i) {
    const TrScaleBand& b = scale.bands[i];
    Array(out, b.window_min, b.window_max, b.red, b.green, b.blue, b.kind);
  }
  out.End();
  Member(out, "editable", scale.editable);
  // The name is held within its 64-byte field, up to its first zero byte.
  const std::string_view name(scale.lens_name);
  Member(out, "lens_name", name.substr(0, std::min(name.find('\0'), kTrScaleLensNameBytes - 1)));
  Member(out, "max", scale.scale_max);
  Member(out, "min", scale.scale_min);
  Member(out, "tr", scale.ratio);
  out.End();
}

// A scratch projector for many recalculations, of one model or many: each starts from the values
// the object's start gave it, as a new object would.
class ReusedScratch {
 public:
  ReusedScratch() : start_(*scratch_.container()) {}
  ScratchProjector& Load(const cinema::BaseContainer& values) {
    *scratch_.container() = start_;
    scratch_.Load(values);
    return scratch_;
  }

 private:
  ScratchProjector scratch_;
  const cinema::BaseContainer start_;
};

// With preference_set, the caller has turned the lens-loss preference off for the whole run.
void WriteTrScaleState(ProbeProjector probe, const json& inputs, const RecalcKey* key, ReusedScratch& reused,
                       bool preference_set, JsonSink& out) {
  ApplyProbeInputs(inputs, &probe);
  ProbeOverrides overrides(probe, preference_set ? std::nullopt : std::optional<bool>(false));
  ScratchProjector& scratch = reused.Load(probe.container);
  FillCalcBlock(scratch.object(), &probe.state, false);
  const cinema::BaseContainer& bc = *scratch.container();
  const auto* scale = static_cast<const TrScaleData*>(bc.GetCustomDataType(kProjTrScale, kTrScaleDataId));
  if (!scale) throw std::runtime_error("no TR scale written");
  const int32_t count = GetProjectorIdTextParam(&bc);
  out.BeginObject();
  Member(out, "count", count);
  if (key) {
    out.Key("in");
    Array(out, key->locked, key->mode, key->ratio);
  }
  Member(out, "lens", bc.GetInt32(kProjLens));
  Member(out, "mounted", common_drave::LensMounted(bc.GetBool(kProjLensLock), count));
  out.Key("scale");
  WriteTrScale(*scale, out);
  Member(out, "tr", bc.GetFloat(kProjThrowRatio));
  Member(out, "wire", CoverageCountLabel(CoverageColour(common_drave::CoverageState(count))));
  out.End();
}

// The inputs of the twelve recalculations, by mode and ratio.
struct RecalcInputs {
  RecalcKey key;
  json inputs;
};

const std::vector<RecalcInputs>& RecalcInputsOf(bool locked) {
  static const auto make = [](bool lock) {
    std::vector<RecalcInputs> all;
    for (const char* mode : kRecalcModes) {
      for (double t : kRecalcRatios) {
        all.push_back({{lock, mode, t},
                       {{"mode", mode},         {"sw_m", 4.0},       {"sw_request_m", 4.0},
                        {"l_m", 6.0},           {"pixel_mm", 2.0},   {"lux", 300.0},
                        {"throw_ratio", t},     {"scene_dist_m", 6.0}, {"target_drag", false},
                        {"previous_lens_count", -1}}});
      }
    }
    return all;
  };
  static const std::vector<RecalcInputs> unlocked = make(false), locked_inputs = make(true);
  return locked ? locked_inputs : unlocked;
}

// scratch: the caller's scratch projector, made at the first recalculation.
void WriteRecalcs(const std::vector<RelationRow>& rels, int32_t id, int32_t mh, int32_t mv,
                  std::optional<ReusedScratch>& scratch, JsonSink& out) {
  out.BeginArray();
  if (rels.empty()) {
    out.End();
    return;
  }
  json relations = json::array();
  int32_t lens = rels.front().IdLens;
  for (const RelationRow& r : rels) {
    relations.push_back(LensRelationRowToJson(r));
    if (r.IsDefault) lens = r.IdLens;
  }
  json context = {{"relations", std::move(relations)}, {"id_projector", id},       {"db_mode", true},
                  {"has_db_data", true},                {"pixel_scale", 1},         {"lumens", 10000.0},
                  {"selected_lens_id", lens},           {"built_lens_id", lens},    {"lens_locked", false},
                  {"use_formula_range", false},         {"custom_tr_min", 0.0},     {"custom_tr_max", 0.0},
                  {"matrix_h", mh},                     {"matrix_v", mv},           {"lens_loss_preference", false}};
  if (!scratch) scratch.emplace();
  for (bool locked : {false, true}) {
    // The context is the same for the twelve recalculations: read once.
    context["lens_locked"] = locked;
    ProbeProjector projector;
    ApplyProbeContext(context, &projector);
    for (const RecalcInputs& r : RecalcInputsOf(locked))
      WriteTrScaleState(projector, r.inputs, &r.key, *scratch, true, out);
  }
  out.End();
}

}  // namespace

json LensRelationRowToJson(const RelationRow& row) {
  return {{"IdProjector", row.IdProjector},
          {"IdLens", row.IdLens},
          {"CommercialRatioMin", row.CommercialRatioMin},
          {"CommercialRatioMax", row.CommercialRatioMax},
          {"FormulaRatioLWSW", row.FormulaRatioLWSW},
          {"FormulaRatioLTSW", row.FormulaRatioLTSW},
          {"FormulaRatioLWL", row.FormulaRatioLWL},
          {"FormulaRatioLTL", row.FormulaRatioLTL},
          {"IsDefault", row.IsDefault ? 1 : 0},
          {"PriorityLensesRange", row.PriorityLensesRange},
          {"LuminosityLossW", row.LuminosityLossW},
          {"LuminosityLossT", row.LuminosityLossT}};
}

json TrScaleStateToJson(const json& context, const json& inputs) {
  ProbeProjector probe;
  ApplyProbeContext(context, &probe);
  return TrScaleStateOfProbe(std::move(probe), inputs);
}

json TrScaleStateOfProbe(ProbeProjector probe, const json& inputs) {
  common_drave::JsonTreeBuilder tree;
  ReusedScratch scratch;
  WriteTrScaleState(std::move(probe), inputs, nullptr, scratch, false, tree);
  return std::move(tree.Tree());
}

namespace {

using RelationsByProjector = std::unordered_map<int32_t, std::vector<const RelationRow*>>;

// One model's report; rels and scratch are the caller's, kept from model to model.
void WriteModel(const common_drave::ProjectorRow& p, const RelationsByProjector& by_projector,
                std::vector<RelationRow>& rels, std::optional<ReusedScratch>& scratch, JsonSink& out) {
  // Every relation row of the projector, in table order, as the object reads them.
  rels.clear();
  if (const auto it = by_projector.find(p.IdProjector); it != by_projector.end())
    for (const RelationRow* r : it->second) rels.push_back(*r);
  const int32_t mh = std::max(p.MatrixH, 1);
  const int32_t mv = std::max(p.MatrixV, 1);
  out.BeginObject();
  Member(out, "id", p.IdProjector);
  out.Key("recalcs");
  WriteRecalcs(rels, p.IdProjector, mh, mv, scratch, out);
  Member(out, "relations", rels.size());
  out.Key("sets");
  out.BeginArray();
  for (const WindowSet& set : kWindowSets) WriteWindowSet(set, rels, p.IdProjector, mh, mv, out);
  out.End();
  out.End();
}

// Models made ahead of the one handed over, per worker.
constexpr std::size_t kModelsAheadPerWorker = 3;

int32_t ProcessorsOfThisProcess() {
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  return int32_t(std::max(1u, std::thread::hardware_concurrency()));
}

// The models replayed by `workers` tasks on the host's workers, each model's report made in a
// value detached from out and attached to it in table order by whichever task finishes the
// next one. A task starts a model only while it is fewer than kModelsAheadPerWorker * workers
// past the next one to attach. A failing model stops the run: the models before it are
// attached, and its exception is raised again once every task has stopped.
void WriteModelsOnWorkers(const std::vector<common_drave::ProjectorRow>& models,
                          const RelationsByProjector& by_projector, int32_t workers, JsonSink& out) {
  const std::size_t count = models.size();
  const std::size_t window = kModelsAheadPerWorker * std::size_t(workers);
  // Every model's sink is detached from this one, made before any task starts: the place of
  // its first value is the place of each model, and it is only read while the tasks run.
  const std::unique_ptr<JsonSink> place = out.Detach();

  std::mutex mutex;
  std::condition_variable moved;  // attached moved on, or the run failed
  std::vector<std::unique_ptr<JsonSink>> made(window);  // model i at i % window once made
  std::size_t attached = 0;
  bool attaching = false;  // a task is attaching the made models
  std::size_t failed = count;  // the first failing model
  std::exception_ptr failure;
  std::atomic<std::size_t> next{0};

  const auto fail = [&](std::size_t i, std::exception_ptr e) {
    // mutex held
    if (i < failed) failed = i, failure = std::move(e);
    moved.notify_all();
  };
  const std::function<void(cinema::Int32)> task = [&](cinema::Int32) {
    std::vector<RelationRow> rels;
    std::optional<ReusedScratch> scratch;
    for (std::size_t i; (i = next.fetch_add(1)) < count;) {
      std::unique_ptr<JsonSink> model;
      {
        std::unique_lock lock(mutex);
        moved.wait(lock, [&] { return i < attached + window || failed < i; });
        if (failed < i) return;
      }
      try {
        model = place->Detach();
        WriteModel(models[i], by_projector, rels, scratch, *model);
      } catch (...) {
        std::lock_guard lock(mutex);
        fail(i, std::current_exception());
        return;
      }
      std::unique_lock lock(mutex);
      made[i % window] = std::move(model);
      if (attaching) continue;
      attaching = true;
      while (attached < failed && made[attached % window]) {
        std::unique_ptr<JsonSink> value = std::move(made[attached % window]);
        lock.unlock();
        std::exception_ptr error;
        try {
          out.Attach(std::move(value));
        } catch (...) {
          error = std::current_exception();
        }
        lock.lock();
        if (error) {
          fail(attached, std::move(error));
          break;
        }
        ++attached;
        moved.notify_all();
      }
      attaching = false;
    }
  };
  if (!cinema::ParallelFor(workers, 1, task)) task(0);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

void WriteGaugeDbScan(const ProjectorDatabase& db, JsonSink& out, int32_t workers) {
  RelationsByProjector by_projector;
  for (const RelationRow& r : db.Relations()) by_projector[r.IdProjector].push_back(&r);
  const std::vector<common_drave::ProjectorRow>& models = db.Projectors();
  if (workers <= 0) workers = ProcessorsOfThisProcess();
  workers = int32_t(std::min<std::size_t>(std::size_t(workers), models.size()));

  // Every recalculation reads the preference off; set once for all the workers, and put
  // back however the run ends.
  const SavedPreferences saved = OverrideLensLossPreference(false);
  struct Restore {
    const SavedPreferences& saved;
    ~Restore() { RestoreLensLossPreference(saved); }
  } restore{saved};

  out.BeginObject();
  out.Key("models");
  out.BeginArray();
  if (workers > 1 && out.Detachable()) {
    WriteModelsOnWorkers(models, by_projector, workers, out);
  } else {
    std::vector<RelationRow> rels;
    std::optional<ReusedScratch> scratch;
    for (const common_drave::ProjectorRow& p : models) WriteModel(p, by_projector, rels, scratch, out);
  }
  out.End();
  out.End();
}

void WriteGaugeDbScan(JsonSink& out) {
  const std::shared_ptr<const ProjectorDatabase> db = GetSharedProjectorDatabase();
  if (!db) throw std::runtime_error("the shared database is not loaded");
  WriteGaugeDbScan(*db, out);
}

json RunGaugeDbScan(const ProjectorDatabase& db) {
  common_drave::JsonTreeBuilder tree;
  WriteGaugeDbScan(db, tree);
  return std::move(tree.Tree());
}

json RunGaugeDbScan() {
  common_drave::JsonTreeBuilder tree;
  WriteGaugeDbScan(tree);
  return std::move(tree.Tree());
}

}  // namespace talvo
