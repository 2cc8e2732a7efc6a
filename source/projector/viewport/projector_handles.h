// The projector's handles: the points and overlay zones that shape a projection in the
// viewport, the interaction mode that decides where the object's origin sits (its pivot),
// and the bookkeeping of a drag. ProjectorGenerator's handle slots (DetectHandle,
// MoveHandle, GetHandleCount, GetHandle, SetHandle) are defined in projector_handles.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "cinema/handle.h"
#include "cinema/object.h"
#include "optics/lens/lens_throw_window.h"
#include "optics/lens/throw_ratio_gauge.h"
#include "projector/projector_drag_state.h"
#include "projector/projector_handle_ids.h"
#include "projector/viewport/gauge_layout.h"
#include "projector/viewport/hud_layout.h"

namespace cinema {
class BaseDraw;
class ProjectorGenerator;
}

namespace talvo {

struct ProjectorState;

// Two clicks on the banking handle within this time reset the rotation.
inline constexpr cinema::UInt32 kBankingDoubleClickMs = 400;

// The banking ring in the object's local space: centre, unit axes u (to the ring's start),
// v (its normal) and w (a quarter turn on), and the radius.
struct BankingRing {
  cinema::Vector centre, u, v, w;
  double radius = 0;
};

// The lens-shift pad in a view: an image point (x, y), in picture widths, lies at the screen
// point (round(x scale) + offset x, round(-y scale) + offset y).
struct ShiftPadMapping {
  double scale = 1;
  double offset_x = 0, offset_y = 0;
};

// A handle drawn as a mark of its own (a HUD icon, or a fixed place in the projector camera's
// view): its screen point, hit within reach pixels along both axes.
struct HandleMark {
  double x = 0, y = 0;
  double reach = 0;
};

// The HUD toolbar's five buttons (HudToolbar) stand for these handles, left to right.
inline constexpr cinema::Int32 kToolbarHandles[5] = {kHandleLens, kHandleMidpoint, kHandleTarget, kHandleWidth,
                                                     kHandleBanking};

// Where the display draws the handles' zones in a view; each answers false when it has none.
// The banking ring the gizmo draws.
bool ProjectorBankingRing(const cinema::ProjectorGenerator& gen, const cinema::BaseObject* op,
                          const cinema::BaseContainer* bc, BankingRing* out);
// The lens-shift diagram's mapping in the object's panel.
bool ProjectorShiftPad(const cinema::ProjectorGenerator& gen, const cinema::BaseObject* op, const cinema::BaseDraw* bd,
                       ShiftPadMapping* out);
// The toolbar row above the object's panel.
bool ProjectorToolbar(const cinema::ProjectorGenerator& gen, const cinema::BaseObject* op, const cinema::BaseDraw* bd,
                      HudToolbar* out);

// The handles of the instance (its ProjectorGenerator members forward here): the hover and
// click detection, the drag moves, the handle count's positions and their edits, and a click
// that begins an interaction (true: the banking handle's double click reset the rotation).
cinema::Int32 DetectProjectorHandle(cinema::ProjectorGenerator& gen, cinema::BaseObject* op, cinema::BaseDraw* bd,
                                    cinema::Int32 x, cinema::Int32 y, cinema::Int32 qualifier);
bool MoveProjectorHandle(cinema::ProjectorGenerator& gen, cinema::BaseObject* op, cinema::BaseObject* original,
                         const cinema::Vector& mouse, cinema::Int32 id, cinema::Int32 qualifier, cinema::BaseDraw* bd);
void GetProjectorHandle(cinema::ProjectorGenerator& gen, cinema::BaseObject* op, cinema::Int32 i,
                        cinema::HandleInfo& info);
void SetProjectorHandle(cinema::ProjectorGenerator& gen, cinema::BaseObject* op, cinema::Int32 i, cinema::Vector p,
                        const cinema::HandleInfo& info);
bool ClickProjectorHandle(cinema::ProjectorGenerator& gen, cinema::BaseObject* op, cinema::BaseContainer* bc,
                          cinema::Int32 id);

// Hands the drag's drawn fields to drawing; called after each change of them.
void PublishDrawnDrag(cinema::ProjectorGenerator* gen);
DrawnDragState CurrentDrawnDrag(const cinema::ProjectorGenerator& gen);

// The width drag's start: the image width (at least 0.001) and its nominal throw distance.
void NoteWidthDragStart(ProjectorDragState* drag, const cinema::BaseContainer& bc);

// The lens point in world space: the follow point in a follow mode, else the object's matrix
// applied to the negated lens offset.
cinema::Vector ProjectorLensPoint(const cinema::ProjectorGenerator& gen, const cinema::BaseObject* op);

// Leaves the follow mode: the origin goes back to the follow point, the lens offset is zeroed
// and the remembered aim orientation dropped. Nothing outside the follow mode.
void LeaveFollowMode(cinema::ProjectorGenerator* gen, cinema::BaseObject* op);

// Begins the interaction for the id: moves the object's origin to the id's pivot (the
// generated children keep their world placement), enters or leaves the follow mode and resets
// the drag bookkeeping; the aim state is stored in the container.
void SetProjectorAimMode(cinema::ProjectorGenerator* gen, cinema::BaseObject* op, cinema::Int32 id);

// Records the press that begins the drag of the handle: its point is the drag's start, so
// that the first move already moves the handle.
void BeginHandleDragAt(cinema::ProjectorGenerator* gen, cinema::BaseObject* op, cinema::BaseDraw* bd, cinema::Int32 id,
                       const cinema::Vector& mouse);

// The midpoint between the lens point and the target, and the lens point, in world space;
// false without a target, with the aim lock on or with the two closer than 0.001 cm.
bool MidpointHandle(const cinema::ProjectorGenerator& gen, const cinema::BaseObject* op,
                    const cinema::BaseContainer* bc, cinema::Vector* midpoint, cinema::Vector* lens_point);

// Whether the screen point lies on the screen rectangle of one of the bodies ("Body", or
// "Body (Custom)" of a custom projector) of the generated cache.
bool HitTestProjectorBody(const cinema::ProjectorGenerator& gen, const cinema::BaseObject* op, cinema::BaseDraw* bd,
                          cinema::Int32 x, cinema::Int32 y);

// The ratio a click on a lens's bar of the throw-ratio scale proposes: inside that lens's
// window when the bar is another lens's or its window misses the current ratio.
common_drave::GaugeLensPickResult PickGaugeLens(const cinema::BaseObject* op, const common_drave::LensThrowWindow& bar);

// The throw-ratio scale as last laid out by the drawing (a copy taken under the state lock).
GaugeLayout CurrentGaugeLayout(const cinema::ProjectorGenerator& gen);
// Begins a drag of the scale (handles 7 to 9) at the view point: the drag starts at the first
// move; remembers the view's size, the panel's offset from its corner, the bar thickness
// (kPrefGaugeThickness) and length factor (kPrefGaugeLength), the ratio range (frozen while the
// drag lasts) and the ratio's pixel.
void BeginGaugeDrag(cinema::ProjectorGenerator* gen, cinema::BaseDraw* bd, double x, double y);
// Copies the projector next to itself (the copy unselected, with a new-object undo); the
// duplicate flag is cleared.
void DuplicateProjector(cinema::BaseObject* op);

// The projectors, from first and depth first through every child, whose HUD panel is on and
// that either show it unselected or are selected.
void CollectShiftPadProjectors(cinema::BaseObject* first, std::vector<cinema::BaseObject*>* out);

// Keeps the picture in place after the build of a database projector changed (another lens):
// when the axis hold asks to move the body (a lens the automatic choice switched to, target
// storing on, a held point, not following the target), the lens goes where the solver puts the
// new build and the object moves with it; the new build becomes the held one.
void ReaimAfterBuildChange(cinema::ProjectorGenerator* gen, cinema::BaseObject* op, const ProjectorState* state);

// The rotation of a banking drag: start + dx 0.6 degrees per pixel, in steps of 45 degrees
// with snap, wrapped into [-pi, pi].
double BankingAngleFromDrag(double start, double dx, bool snap);
// The width of a width-handle drag: start + dx x max(start, 0.01) / 400 (400 pixels double
// it), a multiple of the step and at least one step.
double WidthFromDrag(double start, double dx, double step);

}  // namespace talvo
