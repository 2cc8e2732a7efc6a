// The projector's interaction for the scene hook and the dialogs: the modal mouse drags of the
// lens-shift pad and of the projector handles, the picking behind them, the lens-shift
// accessors, the aim-mode switches, and the width and screen-point accessors of the manager.
// Every function checks that the object is a projector with its generator and parameter
// container and does nothing otherwise (false, null or 1).
#pragma once

#include <string>
#include <utility>

#include "cinema/container.h"
#include "cinema/object.h"

namespace cinema {
class BaseDocument;
class BaseDraw;
class EditorWindow;
}  // namespace cinema

namespace talvo {

// Whether the lens-shift drag's next step is a full update (the object marked changed):
// always while the last full update took at most 100 ms, else once max(4 x its duration,
// 400) ms have passed since it began.
struct FullUpdateThrottle {
  cinema::UInt32 last_begin = 0;
  cinema::UInt32 last_duration = 0;
  bool Due(cinema::UInt32 now) const;
  void Done(cinema::UInt32 began, cinema::UInt32 ended);
};

// The pad drag of the projector under the mouse of the input message: one undo step, undone
// when Escape ends it or nothing moved; moved says whether the shift was dragged. false when
// the point does not map onto the pad.
bool DragLensShiftHandle(cinema::BaseDocument* doc, cinema::BaseDraw* bd, cinema::EditorWindow* win,
                         const cinema::BaseContainer& msg, cinema::BaseObject* op, bool* moved);
// The lens or axis-centre drag of the projector (a copy with Ctrl): one undo step, undone when
// escaped or motionless; a Ctrl click without motion deselects the projector.
bool RunProjectorHandleDrag(cinema::BaseDocument* doc, cinema::BaseDraw* bd, cinema::EditorWindow* win,
                            const cinema::BaseContainer& msg, cinema::BaseObject* op, bool ctrl);

// The first projector with a shown pad whose pad image lies under the point.
cinema::BaseObject* FindProjectorAtShiftPad(cinema::BaseDocument* doc, cinema::BaseDraw* bd, cinema::Int32 x,
                                            cinema::Int32 y);
// The image point (picture widths) of a screen point on the projector's pad.
bool MapScreenToProjectorImage(cinema::BaseObject* op, cinema::BaseDraw* bd, double x, double y, double* image_x,
                               double* image_y);
// The pad drag's gain near the edge of the shift zone; 1 without a pad.
double GetProjectorDragScale(cinema::BaseObject* op, cinema::BaseDraw* bd);
bool GetProjectorLensShift(const cinema::BaseObject* op, double* h, double* v);
// The allowed shift nearest to the requested one, written; the object marked changed on request.
void SetLensShiftFromImagePoint(cinema::BaseObject* op, double h, double v, bool mark_changed);
void BeginLensShiftDrag(cinema::BaseObject* op);
bool ResetProjectorLensShift(cinema::BaseObject* op);

// The projector under the point: the nearest picked object when it is a projector whose body
// covers the point or whose origin lies in front of the camera within 150 pixels.
cinema::BaseObject* PickProjectorAtCursor(cinema::BaseDocument* doc, cinema::BaseDraw* bd, cinema::Int32 x,
                                          cinema::Int32 y);
bool BeginProjectorHandleDrag(cinema::BaseObject* op, bool ctrl, cinema::BaseDraw* bd, double x, double y);
bool DragProjectorHandle(cinema::BaseObject* op, cinema::BaseDraw* bd, double x, double y, bool shift);
// The object's or the world's axis whose arrow from the object's origin lies under the point
// (22 to 150 pixels along it, at most 9 pixels off it).
bool PickDragAxis(const cinema::BaseObject* op, cinema::BaseDraw* bd, double x, double y, cinema::Vector* axis);

void SetProjectorAimModeFollowTarget(cinema::BaseObject* op);
void SetProjectorAimModeFollowScreen(cinema::BaseObject* op);
// The image width at the target distance (the manager's width drag); false when it does not apply.
bool SetProjectorScreenWidth(cinema::BaseObject* op, double width);
// The aim target, else the point on the beam at the nominal throw distance.
bool GetProjectorScreenPoint(const cinema::BaseObject* op, cinema::Vector* point);
// A protection tag on a new projector (rotation unlocked); an existing one only has its
// rotation lock released.
void AddProjectorProtectionTag(cinema::BaseObject* op);

// A database projector's name follows its model and lens: unless its stored automatic part
// (1005) is current for the model and lens (key 1006), the automatic part in the name is
// replaced by the new one, keeping what the user added around it. With only_if_named, a
// projector that was never named automatically is left alone.
void ApplyProjectorAutoName(cinema::BaseObject* op, bool only_if_named);

// The model and lens labels of a database projector (source 5000 = 0), as its automatic name
// has them; two empty texts for a custom projector, a null object or one without a container.
std::pair<std::string, std::string> GetProjectorModelLabel(const cinema::BaseObject* op);

std::string MaxonStringToStdString(const cinema::String& s);

}  // namespace talvo
