/*
 * Fills a probe projector from the JSON of a parity case and puts the preference and relation rows
 * it needs in force while the case runs. ApplyProbeContext comes first: it supplies the relation
 * rows, the lumens and the state, and later calls overwrite parameters in the same container.
 * ProbeOverrides takes its rows from the probe at construction, so it has to be built after the
 * context is applied. ScratchProjector provides a real object where a container alone is not
 * enough.
 */
#include "parity/probes/projector_probes.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "cinema/files.h"
#include "core/plugin_ids.h"
#include "parity/parity_json.h"
#include "parity/probe_json.h"
#include "projector/projector_params.h"
#include "projector/projector_state.h"

namespace talvo {

using common_drave::FiniteMember;
using common_drave::Int32Member;
using common_drave::RelationRow;
using nlohmann::json;

namespace {

constexpr int32_t kPrefLensLoss = 1170;

bool BoolMember(const json& object, const char* key) { return object.at(key).get<bool>(); }

}  // namespace

void ApplyProbeContext(const json& context, ProbeProjector* probe) {
  // Rows are appended, so the probe should start empty: a row left from an earlier context could
  // be found first by the search for the built lens below.
  for (const json& element : context.at("relations").get<std::vector<json>>())
    probe->relations.push_back(ProbeRelationRowFromJson(element));

  const int32_t model = Int32Member(context, "id_projector");
  const bool db_mode = BoolMember(context, "db_mode");
  const bool has_db_data = BoolMember(context, "has_db_data");
  const int32_t pixel_scale = context.contains("pixel_scale") ? Int32Member(context, "pixel_scale") : 1;
  // Both flags are needed: with db_mode true and has_db_data false the source below is still the
  // database (0), but the case takes the custom branch and the state stays unloaded.
  const bool loaded = db_mode && has_db_data;
  const bool quad = pixel_scale == 2;
  if (quad && !loaded) throw std::runtime_error("C4D doubles the pixels of a loaded database record only");
  probe->lumens = FiniteMember(context, "lumens");

  cinema::BaseContainer& bc = probe->container;
  bc.SetInt32(kProjSource, db_mode ? 0 : 1);
  bc.SetInt32(kProjModel, model);
  bc.SetInt32(kProjLens, Int32Member(context, "selected_lens_id"));
  bc.SetBool(kProjLensLock, BoolMember(context, "lens_locked"));
  bc.SetBool(kProjUseFormulas, BoolMember(context, "use_formula_range"));
  bc.SetFloat(kProjCustomRatioMin, FiniteMember(context, "custom_tr_min"));
  bc.SetFloat(kProjCustomRatioMax, FiniteMember(context, "custom_tr_max"));
  bc.SetBool(kProjQuadPixel, quad);
  bc.SetBool(kProjStacking, false);

  ProjectorState& st = probe->state;
  const int32_t matrix_h = Int32Member(context, "matrix_h");
  const int32_t matrix_v = Int32Member(context, "matrix_v");
  if (!loaded) {
    st.loaded = false;
    bc.SetInt32(kProjCustomMatrixW, matrix_h);
    bc.SetInt32(kProjCustomMatrixH, matrix_v);
    bc.SetFloat(kProjCustomLumens, probe->lumens);
    return;
  }
  st.loaded = true;
  st.model_id = model;
  st.matrix_width = matrix_h;
  st.matrix_height = matrix_v;
  st.quad_pixel_drive = quad;
  st.lumens = probe->lumens;
  // The lens the state was built with is read separately from selected_lens_id, so a case can
  // describe a state that lags behind the lens parameter.
  st.lens_id = Int32Member(context, "built_lens_id");
  const auto built = std::find_if(probe->relations.begin(), probe->relations.end(), [&](const RelationRow& r) {
    return r.IdProjector == model && r.IdLens == st.lens_id;
  });
  // Without a row for this model and lens the state stays loaded, but its range, formulas, losses
  // and relation_found keep their initial values.
  if (built == probe->relations.end()) return;
  // The two bounds are sorted and floored: 2.0 and 1.2 give 1.2 to 2.0, while 0 and 0 give 0.01 to
  // 0.01, so the minimum is at least 0.01 and not above the maximum.
  st.throw_ratio_min = std::max(std::min(built->CommercialRatioMin, built->CommercialRatioMax), 0.01);
  st.throw_ratio_max = std::max(std::max(built->CommercialRatioMin, built->CommercialRatioMax), st.throw_ratio_min);
  st.formula_lw_sw = built->FormulaRatioLWSW;
  st.formula_lt_sw = built->FormulaRatioLTSW;
  st.formula_lw_l = built->FormulaRatioLWL;
  st.formula_lt_l = built->FormulaRatioLTL;
  st.loss_wide = built->LuminosityLossW;
  st.loss_tele = built->LuminosityLossT;
  st.relation_found = true;
}

void SetProbeMode(const json& mode, cinema::BaseContainer* bc) {
  bc->SetInt32(kProjOpticsMode, common_drave::OpticsModeParameter(OpticsModeFromJson(mode)));
}

void ApplyProbeInputs(const json& inputs, ProbeProjector* probe) {
  cinema::BaseContainer& bc = probe->container;
  SetProbeMode(inputs.at("mode"), &bc);
  bc.SetFloat(kProjImageWidth, FiniteMember(inputs, "sw_m") * 100);
  bc.SetFloat(kProjRequestedWidth, FiniteMember(inputs, "sw_request_m") * 100);
  bc.SetFloat(kProjDistance, FiniteMember(inputs, "l_m") * 100);
  bc.SetFloat(kProjPixelSize, FiniteMember(inputs, "pixel_mm"));
  bc.SetFloat(kProjIlluminance, FiniteMember(inputs, "lux"));
  bc.SetFloat(kProjThrowRatio, FiniteMember(inputs, "throw_ratio"));
  const double scene = FiniteMember(inputs, "scene_dist_m") * 100;
  bc.SetBool(kProjAimLock, false);
  bc.SetFloat(kProjRequestedDistance, scene);
  // A missing or negative count becomes an empty text, which keeps "no count" apart from a count
  // of zero, stored as 0.
  const int32_t previous = inputs.contains("previous_lens_count") ? Int32Member(inputs, "previous_lens_count") : -1;
  bc.SetString(kProjLensCover, previous >= 0 ? std::to_string(previous) : std::string());
}

// The top-level mode and l_m are applied last and win over those of the inputs: with l_m 4 in the
// inputs and 6 at the top, the distance ends at 600 cm.
void ApplyProbeCaseToProjector(const json& input, ProbeProjector* probe) {
  ApplyProbeContext(input.at("context"), probe);
  if (input.contains("inputs")) ApplyProbeInputs(input.at("inputs"), probe);
  if (input.contains("mode")) SetProbeMode(input.at("mode"), &probe->container);
  if (input.contains("l_m")) probe->container.SetFloat(kProjDistance, FiniteMember(input, "l_m") * 100);
}

void ApplyOpticsInputsToProjector(const json& input, cinema::BaseContainer* bc, bool ratio_unknown) {
  SetProbeMode(input.at("mode"), bc);
  bc->SetFloat(kProjImageWidth, FiniteMember(input, "sw_m") * 100);
  bc->SetFloat(kProjThrowRatio, ratio_unknown ? kProbeUnsetRatio : FiniteMember(input, "throw_ratio"));
  bc->SetFloat(kProjDistance, kProbeUnsetDistance);
  bc->SetFloat(kProjRequestedDistance, kProbeUnsetSceneDistance);
  // Comes last so that the input routine works on the mode, width and ratio just set and the
  // sentinels cannot overwrite what it stores.
  ApplyThrowDistanceInput(bc, FiniteMember(input, "dist_m") * 100);
}

ScratchProjector::ScratchProjector() {
  document_ = cinema::BaseDocument::Alloc();
  object_ = document_ ? cinema::BaseObject::Alloc(kProjectorGeneratorId) : nullptr;
  if (!object_) {
    // A constructor that throws gets no destructor call, so the document has to be freed here.
    if (document_) cinema::BaseDocument::Free(document_);
    throw std::runtime_error("cannot allocate a projector");
  }
  // Inserting hands the object to the document, which is why the destructor frees the document
  // alone.
  document_->InsertObject(object_, nullptr, nullptr);
}

ScratchProjector::~ScratchProjector() { cinema::BaseDocument::Free(document_); }

SavedPreferences OverrideLensLossPreference(bool on) {
  SavedPreferences saved;
  if (const cinema::BaseContainer* stored = cinema::GetWorldPluginData(kPrefsPageId)) {
    saved.had = true;
    saved.container = *stored;
  }
  cinema::BaseContainer working = saved.container;
  working.SetFloat(kPrefLensLoss, on ? 1.0 : 0.0);
  if (!cinema::SetWorldPluginData(kPrefsPageId, working, false))
    throw std::runtime_error("cannot store the preferences");
  return saved;
}

void RestoreLensLossPreference(const SavedPreferences& saved) {
  cinema::SetWorldPluginData(kPrefsPageId, saved.had ? saved.container : cinema::BaseContainer(), false);
}

ProbeOverrides::ProbeOverrides(const ProbeProjector& probe, std::optional<bool> lens_loss_preference) {
  // Runs before the relation override because it can throw: the destructor would then not run, and
  // rows set earlier would stay in force.
  if (lens_loss_preference) saved_ = OverrideLensLossPreference(*lens_loss_preference);
  SetLensRelationsOverride(probe.relations);
}

ProbeOverrides::~ProbeOverrides() {
  SetLensRelationsOverride(std::nullopt);
  if (saved_) RestoreLensLossPreference(*saved_);
}

bool ProbeLensLossPreference(const json& context) { return BoolMember(context, "lens_loss_preference"); }

}  // namespace talvo
