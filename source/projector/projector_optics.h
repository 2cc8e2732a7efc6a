// Optics updates of the projector object: after an edit, the routines here bring the optical
// parameters back into agreement with each other and with the limits of the projector and
// lens. They read the parameters and the ProjectorState and write corrected values back;
// lengths in parameters are centimetres.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cinema/container.h"
#include "cinema/object.h"
#include "optics/shift/image_circle.h"
#include "optics/lens/lens_throw_window.h"
#include "optics/shift/stack_layout.h"
#include "projector/projector_state.h"

namespace talvo {

// Whether the attribute-manager scale may edit the ratio in the mode (only the
// throw-ratio mode).
bool TrEditableOnAttributeScale(common_drave::OpticsMode mode);

// The general refresh after an edit: custom lens mount and shift travel, or, for a database
// projector, the locked lens's window and the state's shift limits. Without a state a
// database projector loads one.
void RefreshProjectorOptics(cinema::BaseObject* op, const ProjectorState* state = nullptr);

// What the refresh after an optics edit does besides bringing the optics into agreement.
struct OpticsEdit {
  enum class StateSource {
    kResolve,  // the instance's state resolved anew
    kCurrent,  // the state of the last refresh
    kGiven,    // `given`, which the caller resolved
  };
  // The automatic lens choice for the edited ratio comes first; with `reaim` a changed lens
  // re-aims the body.
  bool reselect_lens = false;
  bool reaim = false;
  StateSource source = StateSource::kResolve;
  const ProjectorState* given = nullptr;
  // The stack rig recentred on its anchored unit once the state is known.
  bool recentre_rig = false;
  // RefreshProjectorOptics; a target drag holds the optics it set.
  bool refresh_optics = true;
  // FillCalcBlock, with its drag flag; an edit that leaves the calculation to the build that
  // follows skips it.
  bool fill_calculation = true;
  bool drag = false;
};

// The one refresh after an optics edit, in this order: the lens choice, the state, the rig,
// RefreshProjectorOptics, FillCalcBlock. Without an instance the state is the one the two
// refreshes load. The state used (null for a given one or a custom projector).
std::shared_ptr<const ProjectorState> RefreshOpticsAfterEdit(cinema::ProjectorGenerator* gen, cinema::BaseObject* op,
                                                             const OpticsEdit& edit);
// The custom range sorted, defaults for non-positive ends, and the ratio inside it.
void NormalizeCustomThrowRange(cinema::BaseContainer* bc);
// The typed custom range: minimum at least 0.01, maximum raised to it, ratio inside.
void ClampTypedCustomThrowRange(cinema::BaseContainer* bc);

// The throw windows of every lens of the model at the width (cm); false without a model or
// a database (or the installed relations override).
bool ListProjectorLenses(const cinema::BaseContainer* bc, double width, int32_t matrix_columns, int32_t matrix_rows,
                         std::vector<common_drave::LensThrowWindow>* windows);
// The same over relations already read for the model.
bool ListProjectorLenses(const cinema::BaseContainer* bc, const std::vector<common_drave::RelationRow>& relations,
                         double width, int32_t matrix_columns, int32_t matrix_rows,
                         std::vector<common_drave::LensThrowWindow>* windows);
// The throw-ratio range at the width (cm); the ends are written even when it is not valid.
bool GetProjectorLensRange(const cinema::BaseContainer* bc, const ProjectorState* state, double width,
                           double* minimum, double* maximum);
// The same for an optics input already built from the container (its light output aside).
bool GetProjectorLensRange(const cinema::BaseContainer* bc, const ProjectorOpticsInput& input, double width,
                           double* minimum, double* maximum);

// The nominal throw distance (cm) of the image width 2002 at the ratio 2008, each taken as at
// least 0.001.
double ProjectorNominalThrowDistance(const cinema::BaseContainer& bc);

// The automatic lens choice for the ratio 2008: writes the covering count (1004) and the
// chosen lens (1003); true when the lens changed. Never for a custom projector, a locked
// lens, a ratio at most 0.001 or no model. With re-aim, a changed lens re-aims the body for
// the new build so that the picture stays.
bool ReselectProjectorLens(cinema::ProjectorGenerator* gen, cinema::BaseObject* op, bool reaim = false);
// A new ratio from a scale or handle (modes 1 and 2 only): the width follows unless the
// mode is 2, then the lens choice, the refresh and the calculation block.
void ApplyGaugeThrowRatio(cinema::ProjectorGenerator* gen, cinema::BaseObject* op, double ratio);
// The same without the lens choice and the refresh; false when the ratio does not apply
// (nothing written).
bool SetGaugeThrowRatio(cinema::BaseObject* op, double ratio);
// The lens taken by the instance: the state rebuilt for it and, with `reaim`, the body
// re-aimed for the new build.
void TakeProjectorLens(cinema::ProjectorGenerator* gen, cinema::BaseObject* op, cinema::Int32 lens, bool reaim);
// The image follows a new throw distance (cm).
void ResyncOpticsToTarget(cinema::BaseObject* op, const ProjectorState* state, double distance);
// The same on a parameter container.
void ApplyLensSelection(cinema::BaseContainer* bc, const ProjectorState* state, double distance);
// ResyncOpticsToTarget at the distance from the lens (the follow point, else the object's
// matrix applied to the negated lens offset) to the stored aim target; only without the aim
// lock, with a target and outside the throw-ratio mode.
void ResyncOpticsToStoredTarget(cinema::ProjectorGenerator* gen, cinema::BaseObject* op, const ProjectorState* state);
// The ratio that the requested distance and the width give; false when it does not apply.
bool ThrowRatioToReselectLens(cinema::BaseObject* op, const ProjectorState* state, double* ratio);
bool ThrowRatioToReselectLens(const cinema::BaseContainer* bc, const ProjectorState* state, double* ratio);
// 1004 := 1 or 0 when the locked lens's window does or does not hold the ratio; untouched
// when the question does not apply.
void LockedLensCoverCount(cinema::BaseObject* op, const ProjectorState* state);
// The same on a parameter container.
void DescribeLensForThrow(cinema::BaseContainer* bc, const ProjectorState* state);
// The lens's light loss in percent at the ratio, interpolated over the state's throw-ratio
// range; 0 unless the state is loaded and the lens-loss preference is on.
double LensLossPercentAtThrowRatio(const ProjectorState& state, double ratio);

// The image circle that limits the shift: the custom travel's outline, or the state's circle.
common_drave::ImageCircle ProjectorImageCircle(const cinema::BaseContainer* bc, const ProjectorState* state);
// Narrows the stored horizontal gap 7013 so that every unit's image stays in the circle;
// true when the gap changed. Writes the held flag 60026 when it changed.
bool ClampStackGap(cinema::BaseObject* op, const ProjectorState* state, const ProjectorFrameConfig& config,
                   double width);
// Brings the stored shift back where every unit's image stays in the circle; 60019 := fits.
void ClampStoredShift(cinema::BaseObject* op, const ProjectorState* state, const ProjectorFrameConfig& config,
                      double width);
// The same two on a parameter container.
bool ClampStackGap(cinema::BaseContainer* bc, const ProjectorState* state, const ProjectorFrameConfig& config,
                   double width);
void ClampStoredShift(cinema::BaseContainer* bc, const ProjectorState* state, const ProjectorFrameConfig& config,
                      double width);

// How much a shift drag slows near the edge of the instance's shift zone; 1 without a zone.
double ShiftDragGain(const cinema::ProjectorGenerator& gen, double pixels_per_raw_unit);
// The offset of the stack's centre from the anchored unit (cm): half the rows' height up.
common_drave::Point2D StackOriginFromAnchor(const ProjectorFrameConfig& config);

// The rig geometry of a frame configuration, lengths in metres.
common_drave::StackGeometry StackGeometryOf(const ProjectorFrameConfig& config);

}  // namespace talvo
