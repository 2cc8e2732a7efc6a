#pragma once

// Frames and accessories of a database projector: the choice lists of the
// frame and accessory menus, the compatibility record of a frame choice and
// hand-added accessories with a lens (frame with its stacking data, lens caps
// added by themselves, allowed hand-added accessories, clashes with the lens),
// the frame details of the information sheet, and the small rules around
// them. Pure reads of a loaded database; only the model cache may fill.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/database_rows.h"
#include "projectordatabase/projector_database.h"

namespace common_drave {

// ConflictType of an accessory with a lens, as stored per relation. Any other
// stored value is treated like none: no label suffix, not blocking.
inline constexpr int32_t kConflictNone = 0;
inline constexpr int32_t kConflictShadow = 1;  // the lens shadows the accessory
inline constexpr int32_t kConflictBody = 2;    // the accessory collides with the lens

// " -- shadowed by the lens", " -- collides with the lens", or empty.
std::string_view ConflictLabelSuffix(int32_t conflict_type);

// One accessory that a projector accepts, as collected for one lens.
struct AccessoryCandidate {
  int32_t IdAccessory = 0;
  std::string Label;
  std::string Ref;
  std::string TypeLabel;       // empty when the accessory type has no row
  bool IsFrame = false;        // the accessory has an AccessoryFrame row
  std::string FrameTypeLabel;  // empty for no frame or a frame type without row
  int32_t ConflictType = kConflictNone;  // 0 when no lens is given
};

// One entry of a frame or accessory menu.
struct FrameAccessoryChoice {
  int32_t IdAccessory = 0;
  int32_t ChoiceCode = 0;  // IdAccessory + 1000, for frames and accessories alike
  bool IsFrame = false;
  std::string Name;      // Label, else Ref, else "Frame" or "Accessory"
  std::string TypeText;  // the frame type in a frame list, the accessory type otherwise
  std::string DisplayLabel;
  int32_t ConflictType = kConflictNone;
  bool Collides = false;  // ConflictType is 2
};

// The chosen database frame; a default-made record means none is chosen.
// -1 in a stack or weight field means that the database gives no value.
struct FrameDetails {
  bool Found = false;  // chosen and allowed for the projector
  int32_t IdAccessory = 0;
  std::string Name;  // Label, else Ref
  int32_t ConflictType = kConflictNone;
  int32_t IdFrameType = 0;
  int32_t StackMaxTableMount = -1;
  int32_t StackMaxCeilingMount = -1;
  double StackHeight = -1.0;
  double Weight = -1.0;
  int32_t IdPbrMaterial = 0;
  std::string Model3DName;
  bool HasExtents = false;  // the sizes were measured on the frame's model
  double SizeX = 0.0;       // metres
  double SizeY = 0.0;
  double SizeZ = 0.0;
  bool HasPolygons = false;
};

struct CompatAccessory {
  int32_t IdAccessory = 0;
  std::string Name;  // Label, else Ref
  int32_t ConflictType = kConflictNone;
  int32_t IdPbrMaterial = 0;
  std::string Model3DName;
  bool HasGeometry = false;  // a non-procedural mesh with vertices
};

// A frame or hand-added accessory that collides with the lens.
struct AccessoryClash {
  int32_t IdAccessory = 0;
  bool IsFrame = false;
  std::string Name;
};

struct FrameAccessoryCompat {
  int32_t FrameChoice = 0;
  bool IsCustomFrame = false;  // FrameChoice is 1
  FrameDetails Frame;
  std::vector<CompatAccessory> AutomaticAccessories;  // lens caps that do not collide
  std::vector<CompatAccessory> HandAccessories;       // accepted, colliding ones included
  std::vector<AccessoryClash> Clashes;                // the frame first, then hand accessories
};

// The projector and lens last seen by a lens watch; (-1, -1) before the first.
struct LensClashWatch {
  int32_t IdProjector = -1;
  int32_t IdLens = -1;
};

// stored when it is not 0, else 1 (custom frame) with the legacy flag, else 0.
int32_t ResolveStackFrameChoice(int32_t stored_choice, bool legacy_custom_frame);

// True when the label, lower-cased byte by byte (ASCII letters only), is
// exactly "cap": such accessories are added by themselves, never offered.
bool IsAutomaticTypeLabel(std::string_view type_label);
bool IsAutomaticAccessoryType(const ProjectorDatabase& db, const AccessoryRow& accessory);

// Only a collision with the lens blocks an accessory.
bool AccessoryConflictBlocks(int32_t conflict_type);

// The projector's accessories in ProjectorAccessories order, each with its
// labels and its conflict with the lens (none for lens <= 0). Rows naming no
// accessory are skipped; an accessory listed twice comes twice.
std::vector<AccessoryCandidate> CollectAccessoryCandidates(const ProjectorDatabase& db, int32_t id_projector,
                                                           int32_t id_lens);

// The frame list (frames true) or the accessory list (without lens caps),
// sorted by display label; equal labels come in no fixed order.
std::vector<FrameAccessoryChoice> MakeAccessoryChoices(const std::vector<AccessoryCandidate>& candidates,
                                                       bool frames);
std::vector<FrameAccessoryChoice> ListAccessoryChoices(const ProjectorDatabase& db, int32_t id_projector,
                                                       int32_t id_lens, bool frames);

// The accessory list without colliding choices and without the hand-added ones.
std::vector<FrameAccessoryChoice> ListAddableAccessories(const std::vector<AccessoryCandidate>& candidates,
                                                         const std::vector<int32_t>& hand_ids);

// The compatibility record from collected candidates, without model data.
FrameAccessoryCompat ResolveCompatFromCandidates(const std::vector<AccessoryCandidate>& candidates,
                                                 int32_t frame_choice, const std::vector<int32_t>& hand_ids);
// The same from the database, with the frame's details and the accessories'
// materials and models filled in.
FrameAccessoryCompat BuildFrameAccessoryCompat(const ProjectorDatabase& db, int32_t id_projector, int32_t id_lens,
                                               int32_t frame_choice, const std::vector<int32_t>& hand_ids);

// Stack data, weight, material and model measures of the frame named by
// frame.IdAccessory; a default record when the accessory or its frame row is
// missing. Sizes stay 0 for a model without mesh, a procedural one or one
// without vertices.
void FillFrameDetails(const ProjectorDatabase& db, FrameDetails& frame);
// Material and model of the entry's accessory; unchanged when it is missing.
void FillCompatAccessoryModel(const ProjectorDatabase& db, CompatAccessory& entry);

// The details of one frame of the projector for the information sheet; not
// found for an id <= 0 or one that the projector does not accept as a frame.
FrameDetails DescribeFrameAccessoryForSheet(const ProjectorDatabase& db, int32_t id_projector, int32_t id_lens,
                                            int32_t id_frame_accessory);

// True when only the lens of the same projector changed, from a known lens,
// and some chosen accessory clashes: the caller then removes the clashing
// accessories. The watch keeps the last projector and lens.
bool WatchLensForClashingAccessories(LensClashWatch& watch, int32_t id_projector, int32_t id_lens,
                                     bool any_clashing);

}  // namespace common_drave
