// What the rest of the system asks of projector objects: their cameras, their light, their
// stack for the report, and the passes that keep their materials and test cards in step.
// Lengths are host centimetres with Y up.
#pragma once

#include <utility>
#include <vector>

#include "cinema/document.h"
#include "cinema/object.h"
#include "optics/light/projector_light_source.h"

namespace cinema {
class ProjectorGenerator;
}

namespace talvo {

struct ProjectorState;

// One projector seen as a light source.
struct ProjectorLightInfo {
  cinema::Matrix matrix;   // the point the light leaves from; Z is the direction of projection
  double image_width = 0;  // at the screen distance
  double aspect = 1;       // image height / width
  double throw_ratio = 1;
  double screen_distance = 0;
  double shift_x = 0, shift_y = 0;  // lens shift plus screen offset, in image widths
  double lumens = 0;                // the whole rig after lens loss
  double aperture_width = 0;        // width of the light at the lens
};

// One unit of a stack as the installation report shows it.
struct StackUnitSummary {
  cinema::Int32 row = 0, column = 0;
  double offset_x = 0, offset_y = 0, offset_z = 0;  // from the stack centre
  double world_x = 0, world_y = 0, world_z = 0;
  double shift_x = 0, shift_y = 0;  // display values in percent
  bool out_of_range = false;
  double miss_distance = 0;
  double heading = 0, pitch = 0, bank = 0;  // degrees, the projector's
  bool out_of_range_x = false, out_of_range_y = false;
};

struct ProjectorStackSummary {
  bool stacked = false;
  cinema::Int32 rows = 1, columns = 1;
  double row_pitch = 0, column_pitch = 0;
  double shift_x = 0, shift_y = 0;  // display values in percent
  bool fits_image_circle = true;
  bool image_circle_usable = false;
  double heading = 0, pitch = 0, bank = 0;  // degrees in (-180, 180]
  std::vector<StackUnitSummary> units;
};

// Light source: true and info filled when the object is an enabled projector that emits
// (ProjectorEmits) and has its light (ProjectorLightInfoOf). Any thread.
bool QueryProjectorLight(const cinema::BaseObject* op, ProjectorLightInfo* info);
// The calculation library's light source of the info (metres, Z up), looking along host +Z.
common_drave::ProjectorLightSource MakeProjectorLightSource(const ProjectorLightInfo& info, const std::string& name);
// Lux and the distance (cm) of the point (host cm) from the light; false, with both 0, when the
// point lies behind the light or outside its image.
bool IlluminanceAtPointCm(const ProjectorLightInfo& info, const cinema::Vector& point, double* lux, double* distance);
// The light lost in the lens at the ratio, in percent: 0 unless the state holds a database
// model and the lens-loss preference (1170) is on.
double ProjectorLensLossPercent(const ProjectorState* state, double throw_ratio);

// Report: the stack and placement of a projector; false (the summary reset) without a
// projector or its container.
bool BuildProjectorReportSummary(cinema::BaseObject* op, ProjectorStackSummary* summary);

// Depth first from the object (itself, its children, then its next siblings): the first
// object named exactly "ProjectorCamera"; null when none. Callers pass a projector's cache.
cinema::BaseObject* FindProjectorCamera(cinema::BaseObject* first);
// The stack map cameras (9030 above 0, with that number) of the hierarchy, parents first; else
// (0, the projector camera); empty when the hierarchy has no projector camera.
void CollectStackMapCameras(cinema::BaseObject* root, std::vector<std::pair<cinema::Int32, cinema::BaseObject*>>* list);
// The stack unit nulls directly under the projector's generated root; at least 1.
cinema::Int32 CountStackUnitsInCache(const cinema::BaseObject* op);

// Whether the viewport light budget is on (preference 1050).
bool ViewportLightBudgetEnabled();
// Whether the budget has cut the projector's light: with the budget on, unless its 9021 (kept
// lit) is on; a missing object counts as cut.
bool ProjectorLightCutByBudget(const cinema::BaseObject* op);

// The test card pushed again and, in its document, the projector's materials made (after the
// catalog or the search created it, and for the scene hook's jobs).
void RefreshProjectorObject(cinema::BaseObject* op);
// Main thread: preferences 1000 and 1001 written into the luminance of the plug-in's body and
// PBR materials (only where they differ; each changed material is told to update).
void ApplyPrefsToPluginMadeObjects(cinema::BaseDocument* doc);
// Main thread: every projector of the document marked changed.
void MarkAllProjectorsChanged(cinema::BaseDocument* doc);
// Main thread: every projector of the document pushes its test card.
void PushAllTestCards(cinema::BaseDocument* doc);

// Main thread: brings the slide material (9010) in line with the projector: lit or not as the
// budget says, with its brightness 5013, and its shader as the slide switch and file ask.
void RefreshProjectorLinkedMaterial(cinema::BaseObject* op);
// Main thread: pushes the test card when the slide's Test Pattern shader is of an older layout
// or carries another name than the projector.
void RefreshProjectorSlideMaterial(cinema::BaseObject* op);

// The projector as a light source from its parameters, state and last build; false (info
// untouched) without a container, or for a database projector without a lens.
bool ProjectorLightInfoOf(const cinema::ProjectorGenerator& gen, const cinema::BaseObject* op,
                          ProjectorLightInfo* info);

}  // namespace talvo
