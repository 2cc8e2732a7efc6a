// What the projector-object probes of the parity lots share: the probe projector (a parameter
// container, a state and relation rows, without an object) and the scratch projector (a real
// projector object in a scratch document), the "context" and "inputs" objects that describe
// them, the mode names, and the overrides of the lens-loss preference and of the relation rows
// that the object reads during one case. Lengths are metres in the case file, centimetres on
// the parameters. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "cinema/container.h"
#include "cinema/document.h"
#include "cinema/object.h"
#include "parity/probe_json.h"
#include "projector/projector_generator.h"
#include "records/database_rows.h"

namespace talvo {

// Sentinels: values that the routines under test never write, set before a run to tell whether
// the routine wrote the parameter.
inline constexpr double kProbeUnsetRatio = -3;
inline constexpr double kProbeUnsetDistance = -5;
inline constexpr double kProbeUnsetPixelOrLux = -7;
inline constexpr double kProbeUnsetSceneDistance = -9;
inline constexpr double kProbeUnsetWidthRequest = 0;
inline constexpr const char* kProbeUnsetLensCount = "777";

struct ProbeProjector {
  cinema::BaseContainer container;
  ProjectorState state;
  std::vector<common_drave::RelationRow> relations;
  double lumens = 0;
};

using common_drave::OpticsModeFromJson;
using common_drave::ProbeRelationRowFromJson;

// The case's mode name ("SW", "L", "Pixel" or "Lux") as the stored mode parameter.
void SetProbeMode(const nlohmann::json& mode, cinema::BaseContainer* bc);

// The database side: relation rows, model, source, lens choice and lock, formula switch,
// custom range, and either the loaded state (matrix, quad-pixel drive, lumens, built lens and
// its relation's range, formulas and losses) or the custom matrix and lumens. A quad-pixel
// scale without a loaded record fails with "C4D doubles the pixels of a loaded database
// record only" before anything is written.
void ApplyProbeContext(const nlohmann::json& context, ProbeProjector* probe);
// The user's calculation fields, in the order mode, widths, distance, pixel size, lux, ratio,
// scene distance (with scene measurement on) and the previous lens count (1004).
void ApplyProbeInputs(const nlohmann::json& inputs, ProbeProjector* probe);
// The required "context", then the optional "inputs", "mode" and "l_m" of a case.
void ApplyProbeCaseToProjector(const nlohmann::json& input, ProbeProjector* probe);
// Mode, width and ratio (-3 when unknown), the distance and scene-distance sentinels, then the
// throw-distance input of "dist_m".
void ApplyOpticsInputsToProjector(const nlohmann::json& input, cinema::BaseContainer* bc, bool ratio_unknown);

// A projector object at the top of a scratch document of its own; freed with it.
class ScratchProjector {
 public:
  // "cannot allocate a projector" when the document or the object cannot be made.
  ScratchProjector();
  ~ScratchProjector();
  ScratchProjector(const ScratchProjector&) = delete;
  ScratchProjector& operator=(const ScratchProjector&) = delete;

  cinema::BaseObject* object() const { return object_; }
  cinema::BaseContainer* container() const { return object_->GetDataInstance(); }
  // The probe's values over the object's own; the others keep what the object's start gave them.
  void Load(const cinema::BaseContainer& values) { container()->MergeContainer(values); }

 private:
  cinema::BaseDocument* document_ = nullptr;
  cinema::BaseObject* object_ = nullptr;
};

// The preferences container as it was before a probe changed the lens-loss preference.
struct SavedPreferences {
  cinema::BaseContainer container;
  bool had = false;
};

// Stores a copy of the preferences with the lens-loss preference (1170) on or off, replacing
// the stored container.
SavedPreferences OverrideLensLossPreference(bool on);
// Stores the saved container again (an empty one when the host held none).
void RestoreLensLossPreference(const SavedPreferences& saved);

// The probe frame of one case: the lens-loss preference overridden (when a value is given) and
// the probe's relation rows standing for every model's; both undone when the frame ends,
// whether the case returns or throws.
class ProbeOverrides {
 public:
  ProbeOverrides(const ProbeProjector& probe, std::optional<bool> lens_loss_preference);
  ~ProbeOverrides();
  ProbeOverrides(const ProbeOverrides&) = delete;
  ProbeOverrides& operator=(const ProbeOverrides&) = delete;

 private:
  std::optional<SavedPreferences> saved_;
};

// The context's "lens_loss_preference" (required).
bool ProbeLensLossPreference(const nlohmann::json& context);

}  // namespace talvo
