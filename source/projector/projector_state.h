// The projector's state from the database and its parameters: loading the state record, the
// optics records of the calculation library, the stack and frame configuration, the lens-shift
// zone and the small conversions the projector object shares. Everything reads the object's
// parameter container and returns or stores plain values.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cinema/container.h"
#include "cinema/object.h"
#include "geometry/mesh3d.h"
#include "optics/shift/image_circle.h"
#include "optics/shift/lens_shift_limits.h"
#include "optics/lens/optics_solve.h"
#include "projector/projector_generator.h"
#include "projectordatabase/projector_database.h"

namespace talvo {

// What the throw and screen routines take: the projector as the optics see it, and what the
// designer asked for.
using ProjectorOpticsInput = common_drave::OpticsState;
using ProjectorOpticsRequest = common_drave::OpticsRequest;

// Stack counts are read within 1 to this (unit identifiers need fewer than 64 columns).
inline constexpr int32_t kProjectorStackCountMax = 32;

// The stack and frame of a projector, lengths in centimetres.
struct ProjectorFrameConfig {
  bool enabled = false;
  int32_t first_count = 1;   // units piled up
  int32_t second_count = 1;  // units side by side
  double first_spacing = 0;  // vertical pitch
  double second_spacing = 0;  // horizontal pitch, gap included
  double minimum_second_spacing = 0;
  int32_t pitch_source = 2;  // common_drave::PitchSource
  int32_t model_max = 0;
  bool database_frame = false;  // a frame is mounted (custom or database)
  bool custom_frame = false;
  std::string frame_name;
  int32_t frame_max_table = -1, frame_max_ceiling = -1;
  double lumens_factor = 1.0;
};

// Fills the state from the shared database; false without a container, a model above 0 or a
// database.
bool LoadProjectorState(const cinema::BaseContainer* bc, ProjectorState* state);
// The state's loaded flag.
bool LoadProjectorStateFromDatabase(const cinema::BaseContainer* bc, ProjectorState* state,
                                    const common_drave::ProjectorDatabase* db);
// The frame, automatic accessories, chosen accessory and collisions of the frame (7030) and
// accessory (7033) choices, with their models as host arrays when asked.
void ResolveProjectorAccessories(const cinema::BaseContainer* bc, const common_drave::ProjectorDatabase& db,
                                 int32_t model_id, int32_t lens_id, ProjectorState* state, bool with_meshes);
// The summary values of a database projector (stack, weight, power, lumens, throw window,
// losses, image circle, accessories), without meshes; the lens, relation flag and matrix stay.
void ReadProjectorDbSummary(const cinema::BaseContainer* bc, ProjectorState* state);
// The same from a database already at hand (none: nothing is read).
void ReadProjectorDbSummary(const cinema::BaseContainer* bc, ProjectorState* state,
                            const common_drave::ProjectorDatabase* db);
// The resolved state of a projector object with a database source when it is loaded, else null.
std::shared_ptr<const ProjectorState> GetDatabaseProjectorState(cinema::BaseObject* op);

// Places the database meshes together and stores them in centimetres with the host's axes.
void ComputeBodyLensGeometry(ProjectorState* state, const common_drave::Mesh3D* body,
                             const common_drave::Mesh3D* lens);
// Vertices (x, y, z) become (s x, s y, -s z); polygons turn their winding, (a, b, c, d) to
// (a, d, c, b) and a triangle (a, b, c, -1) to (a, c, b, b); uvs only with one per vertex.
void MeshToHostArrays(const common_drave::Mesh3D& mesh, HostMesh* out, double scale);

// The optics input: custom values from the parameters, the database state's when it is used.
ProjectorOpticsInput BuildProjectorOpticsInput(const cinema::BaseContainer* bc, bool with_state,
                                               const ProjectorState* state, double scale);
// The model's relations without formula strings (or the installed override list).
std::vector<common_drave::RelationRow> LensRelationsOfModel(int32_t model_id);
// A list that LensRelationsOfModel returns instead (probes), on the calling thread only;
// nullopt removes it.
void SetLensRelationsOverride(std::optional<std::vector<common_drave::RelationRow>> relations);
ProjectorOpticsRequest BuildProjectorOpticsRequest(const cinema::BaseContainer* bc, int32_t drag_flag);

ProjectorFrameConfig ReadProjectorFrameConfig(const cinema::BaseContainer* bc, const ProjectorState* state);
// 7030 when not 0, else 1 (custom frame) with the legacy switch 5301, else 0.
int32_t GetProjectorFrameChoice(const cinema::BaseContainer* bc);
// 1004 read as a decimal integer (leading digits; none gives 0); -1 when missing or empty.
// Values beyond the 32-bit range saturate.
int32_t GetProjectorIdTextParam(const cinema::BaseContainer* bc);

// The custom travel (5206 to 5209 and the custom matrix 5001, 5002).
common_drave::ShiftTravel ReadCustomMatrixRecord(const cinema::BaseContainer* bc);
LensShiftZone ReadLensShiftZone(const cinema::BaseContainer* bc, const ProjectorState* state);
// The zone as the lens's image circle: its polygon, the scale as the picture width (0, no
// zone, gives a circle that limits nothing) and its aspect.
common_drave::ImageCircle ImageCircleOfShiftZone(const LensShiftZone& zone);
// The stack-unit polygons of a rig at a picture width (cm): the shift offsets of its corner
// units (rows outer, columns inner); empty unless it is stacked.
std::vector<common_drave::Point2D> StackUnitPolygons(const ProjectorFrameConfig& config, double width);

// ApplyRequestedScreenWidth with the distance from the lens to the aim target (0 without a
// target): the lens is the follow point, else the object's matrix applied to the negated lens
// offset.
bool ApplyScreenWidthAtTargetDistance(cinema::ProjectorGenerator& gen, cinema::BaseContainer* bc,
                                      double requested_width, const cinema::BaseObject* op);
// Solvers: without a state a database projector loads a fresh one; a custom one uses none.
// Writes 60015, 2002 and 2008 when the requested width gives a valid result.
bool ApplyRequestedScreenWidth(cinema::BaseContainer* bc, const ProjectorState* state, double requested_width,
                               double distance);
double ScreenWidthForThrowDistance(const cinema::BaseContainer* bc, const ProjectorState* state, double width,
                                   double distance);

// Converts the former shift parameters (present 5214 or 5215) into the current travel.
void MigrateLegacyShiftParams(cinema::BaseContainer* bc);

// Stores the Info Sheet value (model, lens, frame) as 6100.
void UpdateInfoSheetParam(cinema::BaseObject* op);
// The same with the shared database already at hand.
void UpdateInfoSheetParam(cinema::BaseObject* op, const std::shared_ptr<const common_drave::ProjectorDatabase>& db);
// The Info Sheet value alone (what the two above write before the model's datasheet texts).
void WriteInfoSheetValue(cinema::BaseContainer* bc);

}  // namespace talvo
