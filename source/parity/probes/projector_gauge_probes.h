// The throw-ratio gauge as the parity probes see it: lens windows read from and written to
// JSON, the gauge's lens pick and throw-ratio scale as JSON, and the replay of the gauge over
// every projector of a database.
#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/tr_scale_data.h"
#include "optics/colour.h"
#include "optics/lens/lens_throw_window.h"
#include "parity/json_stream.h"
#include "parity/probe_json.h"
#include "parity/probes/projector_probes.h"
#include "projectordatabase/projector_database.h"
#include "records/database_rows.h"

namespace talvo {

using common_drave::LensWindowFromJson;
using common_drave::LensWindowListFromJson;

// [low, high] of the bar, a missing side taking the other's; null when both are missing.
nlohmann::json ThrowWindowBoundsToJson(const common_drave::LensThrowWindow& window);

// The coverage indicator's colour of a coverage state (1 green, 2 yellow, else red) and its
// word: "One", "Several", "None", "?" for any other colour.
common_drave::Colour CoverageColour(int32_t coverage_state);
const char* CoverageCountLabel(const common_drave::Colour& colour);

// A click on the window's bar at the ratio with the current lens, through the parameters.
nlohmann::json GaugeLensPickToJson(const common_drave::LensThrowWindow& window, double ratio, int32_t lens);
void WriteGaugeLensPick(const common_drave::LensThrowWindow& window, double ratio, int32_t lens,
                        common_drave::JsonSink& out);
// The same without the round trip through the parameters, which give back the double and the
// integer stored in them unchanged.
void WriteGaugeLensPickOfBar(const common_drave::LensThrowWindow& window, double ratio, int32_t lens,
                             common_drave::JsonSink& out);
// The scale's bars: at most max_bands (1 to 24, else 24), their colours and the axis; each band
// names its window's index in the list.
void BuildTrGaugeBarsCapped(const std::vector<common_drave::LensThrowWindow>& windows, int32_t active_lens,
                            double ratio, bool lens_locked, bool custom_bounds, double fallback_lo,
                            double fallback_hi, int32_t max_bands, TrScaleData* scale,
                            std::vector<int32_t>* window_indices, bool window_range);
nlohmann::json TrGaugeBarsToJson(const std::vector<common_drave::LensThrowWindow>& windows, int32_t active_lens,
                                 double ratio, bool lens_locked, bool custom_bounds, double fallback_lo,
                                 double fallback_hi, int32_t max_bands);
void WriteTrGaugeBars(const std::vector<common_drave::LensThrowWindow>& windows, int32_t active_lens, double ratio,
                      bool lens_locked, bool custom_bounds, double fallback_lo, double fallback_hi,
                      int32_t max_bands, common_drave::JsonSink& out);

// A relation row under the database's column names, as a probe context reads it.
nlohmann::json LensRelationRowToJson(const common_drave::RelationRow& row);
// One recalculation of a scratch projector (lens-loss preference off) and its throw-ratio
// scale state: ratio, lens, covering count, mounted flag, coverage word and the scale.
nlohmann::json TrScaleStateToJson(const nlohmann::json& context, const nlohmann::json& inputs);
// The same for a probe projector that already holds the context.
nlohmann::json TrScaleStateOfProbe(ProbeProjector probe, const nlohmann::json& inputs);

// The gauge replayed over every projector of the database, in table order: four window sets
// (modes SW and L at two widths and distances) with spans, bar order, lens picks and scales at
// up to nine probe ratios, and 24 recalculations of each projector with relations. Every
// relation row of a projector is replayed as the projector object reads it, damaged values
// (a ratio or loss that is not finite, a lens id not above 0) included: {"models": [...]}.
nlohmann::json RunGaugeDbScan(const common_drave::ProjectorDatabase& db);
// The same over the shared database; "the shared database is not loaded" without one.
nlohmann::json RunGaugeDbScan();
// The same reports written into out as they are made, model by model (the report of a large
// database is too large to hold as a tree). The models are replayed by up to `workers` threads
// of the host's workers (0: one per processor this process may run on) when out can detach
// values, each model's value made apart and attached in table order, a few models ahead per
// worker at most; the text is the same whatever the number. When a model fails, out holds the
// models before it, and the failure is raised.
void WriteGaugeDbScan(const common_drave::ProjectorDatabase& db, common_drave::JsonSink& out, int32_t workers = 0);
void WriteGaugeDbScan(common_drave::JsonSink& out);

}  // namespace talvo
