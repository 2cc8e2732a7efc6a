#pragma once

// Ready-made questions asked of a loaded projector database: the projectors
// of a brand and the brands that have projectors as sorted menu entries, the
// lens and throw ratio to apply on a model or lens change, one flat
// information record of a projector with its lens and relation, accessory
// and frame rows, model extents, datasheet values that may be unknown, and
// the warm-up of a projector's lens models. Pure reads; only the model cache
// fills.

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "geometry/mesh3d.h"
#include "mathematics/vector3d.h"
#include "records/database_rows.h"
#include "projectordatabase/projector_database.h"

namespace common_drave {

// A menu entry: an IdProjector or an IdBrand with its name.
struct CatalogEntry {
  int32_t Id = 0;
  std::string Name;
};

// The lens and throw ratio for a projector whose model or lens was set. The
// three reset flags are always true.
struct LensThrowRatioPick {
  bool ProjectorFound = false;
  bool RelationFound = false;
  int32_t IdLens = 0;  // the requested lens unless a relation was found
  double ThrowRatio = 0.0;
  bool ResetFrame = true;
  bool ResetAccessory = true;
  bool QuadPixelOff = true;
};

// A projector, its lens and their relation with every label resolved. Lens
// and relation fields are filled only for a lens id > 0 of an existing
// projector; -1 in a measure means that the database gives none.
struct ProjectorInfo {
  bool Found = false;
  int32_t IdProjector = 0;
  std::string BrandLabel;
  std::string SeriesLabel;
  std::string Label;
  std::string Ref;
  std::string Model3DName;
  std::string DisplayName;  // Label, else Ref
  std::string ChipTechnologyLabel;
  std::string LampTypeLabel;
  int32_t MatrixH = 0;
  int32_t MatrixV = 0;
  bool HasQuadPixelDrive = false;
  bool QuadPixelActive = false;
  int32_t EffectiveMatrixH = 0;
  int32_t EffectiveMatrixV = 0;
  int32_t QuadPixelMatrixH = 0;
  int32_t QuadPixelMatrixV = 0;
  double ImageRatioH = 0.0;
  double ImageRatioV = 0.0;
  double ChipSizeD = -1.0;
  double ChipSizeL = -1.0;
  double RefreshRate = -1.0;
  int32_t ContrastRatio = -1;
  double LumensNormalISO = -1.0;
  double LumensNormalANSI = -1.0;
  double LumensEcoISO = -1.0;
  double LumensEcoANSI = -1.0;
  double PublishedLumens = 0.0;
  double Width = 0.0;
  double Height = 0.0;
  double Depth = 0.0;
  double Weight = -1.0;
  std::string ChassisColorLabel;
  std::string LensMountingLabel;
  double PowerNormal220 = -1.0;
  double PowerEco220 = -1.0;
  double PowerStrike220 = -1.0;
  double VInclination = -1.0;
  double HInclination = -1.0;
  int32_t StackMaxWNF = 0;
  double StackHeightWNF = -1.0;
  bool LensFound = false;
  int32_t IdLens = 0;
  std::string LensDisplayName;  // Label, else Ref
  std::string LensLabel;
  std::string LensRef;
  std::string LensModel3DName;
  std::string LensTypeLabel;
  double MinFValue = 0.0;
  double MaxFValue = 0.0;
  double LensWeight = -1.0;
  bool RelationFound = false;
  double CommercialRatioMin = 0.0;  // the stored pair, sorted
  double CommercialRatioMax = 0.0;
  double ThrowRatioMin = 0.01;  // the usable window of the pair
  double ThrowRatioMax = 0.01;
  double LuminosityLossW = -1.0;
  double LuminosityLossT = -1.0;
};

// An accessory of a projector (FromRelation false) or of its relation with a lens.
struct AccessoryEntry {
  int32_t IdAccessory = 0;
  bool FromRelation = false;
  int32_t ConflictType = 0;
};

// Rows of a frame accessory; both null when not found.
struct FrameRowPair {
  const AccessoryRow* Accessory = nullptr;
  const AccessoryFrameRow* Frame = nullptr;
};

// Bounds of a model's vertices in metres, in the model's own axes.
struct ModelExtents {
  bool Valid = false;
  Vector3D Min{0.0, 0.0, 0.0};
  Vector3D Max{0.0, 0.0, 0.0};
};

// The usable throw-ratio window of a relation's commercial pair: the smaller
// side floored at 0.01, the larger at least that.
struct RatioWindow {
  double lo = 0.01;
  double hi = 0.01;
};
RatioWindow CommercialThrowWindow(double commercial_min, double commercial_max);

// The lumens a model is published with: LumensNormalISO when above 0, else
// LumensNormalANSI when above 0, else 0; the eco values play no part.
double PublishedLumens(const ProjectorRow& projector);

// The projectors of a brand (every projector for brand <= 0) named by Label,
// else Ref, else "Projector", sorted by name.
std::vector<CatalogEntry> ProjectorCycle(const ProjectorDatabase& db, int32_t id_brand);
// The brand rows that some projector names, in table (Label) order.
std::vector<const LookupRow*> BrandsWithProjectors(const ProjectorDatabase& db);
// Those brands as entries, sorted by name.
std::vector<CatalogEntry> Brands(const ProjectorDatabase& db);
// Stable sort by name, comparing bytes as unsigned values, a prefix first.
std::vector<CatalogEntry> SortCatalogEntriesByName(std::vector<CatalogEntry> entries);

// The lens of the pair's relation (or of the default relation) and the
// requested ratio clamped into its window (the window's low end for a
// request that is not > 0).
LensThrowRatioPick ResolveLensThrowRatio(const ProjectorDatabase& db, int32_t id_projector, int32_t requested_lens,
                                         double requested_ratio);

ProjectorInfo MakeProjectorInfo();
ProjectorInfo GetProjectorInfo(const ProjectorDatabase& db, int32_t id_projector, int32_t id_lens, bool quad_pixel);

// The projector's accessories (conflicts for lens > 0), then the relation's
// (lens > 0, conflict 0); not looked up and not de-duplicated.
std::vector<AccessoryEntry> ListAccessoriesForProjectorLens(const ProjectorDatabase& db, int32_t id_projector,
                                                            int32_t id_lens);
// The projector's accessories that are frames, in its accessory order.
std::vector<FrameRowPair> FramesOfProjector(const ProjectorDatabase& db, int32_t id_projector);
// The rows of one frame accessory that the projector lists.
FrameRowPair FrameOf(const ProjectorDatabase& db, int32_t id_projector, int32_t id_accessory);

ModelExtents ComputeModelExtents(const Mesh3D& mesh);
// Extents of the named model's mesh; invalid for an empty name, no mesh or a
// procedural mesh (which has no vertices).
ModelExtents ModelExtentsByName(const ProjectorDatabase& db, const std::string& model3d_name);

// value < 0, or exactly 0 with zero_too; a value that is not a number is known.
bool IsUnknownSpec(double value, bool zero_too);
double SpecValue(double value, double missing, bool zero_too);

// The model names of the projector's lenses in lens order, without the lens
// left out, empty names and repeats.
std::vector<std::string> LensModelNamesOfProjector(const ProjectorDatabase& db, int32_t id_projector,
                                                   int32_t left_out_lens);
// Builds those models into the database's geometry cache (each is built once
// per database, whoever asks first); the number of names that gave a mesh.
// Stops before the next model once `stop` is requested.
int32_t WarmLensModels(const ProjectorDatabase& db, int32_t id_projector, int32_t left_out_lens,
                       std::stop_token stop = {});

}  // namespace common_drave
