#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace common_drave {

// Rows of the projector database, one struct per table kind. A default-made
// row holds the value of every column that the file leaves empty: -1 (or
// -1.0) in a measure means "no value", 0 in an identifier means none, an
// empty text means none. Texts are UTF-8 bytes as SQLite returns them.

// Brands and the lookup tables (chassis colour, lens mounting, chip
// technology, lamp type, lens type, accessory type, frame type).
struct LookupRow {
  int32_t Id = 0;
  std::string Label;
};

struct SeriesRow {
  int32_t IdSerie = 0;
  int32_t IdBrand = 0;
  std::string Label;
};

struct ProjectorRow {
  int32_t IdProjector = 0;
  int32_t IdBrand = 0;
  std::string Label;
  std::string Ref;
  int32_t MatrixH = 0;
  int32_t MatrixV = 0;
  double Width = 0.0;
  double Height = 0.0;
  double Depth = 0.0;
  std::string Model3DName;
  int32_t StackMaxWNF = 0;
  double StackHeightWNF = -1.0;
  std::string IdChipTechnology;  // the column's text; see ParseDecimalDigits
  double ChipSizeD = -1.0;
  double ChipSizeL = -1.0;
  std::string IdLampType;  // the column's text; see ParseDecimalDigits
  double LumensNormalISO = -1.0;
  double LumensNormalANSI = -1.0;
  double LumensEcoISO = -1.0;
  double LumensEcoANSI = -1.0;
  double ImageRatioH = 0.0;
  double ImageRatioV = 0.0;
  double Weight = -1.0;
  double PowerNormal220 = -1.0;
  double PowerEco220 = -1.0;
  bool HasQuadPixelDrive = false;
  int32_t IdPbrMaterial = 0;
  double RefreshRate = -1.0;
  int32_t ContrastRatio = -1;
  double VInclination = -1.0;
  double HInclination = -1.0;
  double PowerStrike220 = -1.0;
  int32_t IdChassisColor = 0;
  int32_t IdLensMounting = 0;
  int32_t IdSerie = 0;
};

struct LensRow {
  int32_t IdLens = 0;
  std::string Ref;
  std::string Label;
  std::string Model3DName;
  int32_t IdBrand = 0;
  double Weight = -1.0;
  int32_t IdPbrMaterial = 0;
  int32_t IdLensType = 0;
  double MinFValue = 0.0;
  double MaxFValue = 0.0;
  double LuminosityLoss = 0.0;  // the single loss of older files; losses live on relations
};

// One projector-lens pair.
struct RelationRow {
  int32_t IdProjector = 0;
  int32_t IdLens = 0;
  double CommercialRatioMin = 0.0;
  double CommercialRatioMax = 0.0;
  std::string FormulaRatioLWSW;
  std::string FormulaRatioLTSW;
  std::string FormulaRatioLWL;
  std::string FormulaRatioLTL;
  std::string ImageCirclePolygon;  // JSON array of {"x": .., "y": ..}
  std::vector<std::pair<double, double>> ImageCirclePoints;  // the polygon, parsed
  bool IsDefault = false;
  double CenterLensX = 0.0;
  double CenterLensY = 0.0;
  int32_t PriorityLensesRange = 0;
  double LuminosityLossW = -1.0;
  double LuminosityLossT = -1.0;
};

struct AccessoryRow {
  int32_t IdAccessory = 0;
  std::string Label;
  std::string Ref;
  int32_t IdAccessoryType = 0;
  int32_t IdBrand = 0;
  std::string Model3DName;
  int32_t IdPbrMaterial = 0;
  double Weight = -1.0;
};

// An accessory that has this row is a frame.
struct AccessoryFrameRow {
  int32_t IdAccessory = 0;
  int32_t IdFrameType = 0;
  int32_t StackMaxTableMount = -1;
  int32_t StackMaxCeilingMount = -1;
  double StackHeight = -1.0;
};

// An accessory allowed for a projector-lens pair.
struct RelationAccessoryRow {
  int32_t IdProjector = 0;
  int32_t IdLens = 0;
  int32_t IdAccessory = 0;
};

// An accessory allowed for a projector.
struct ProjectorAccessoryRow {
  int32_t IdProjector = 0;
  int32_t IdAccessory = 0;
};

struct RelationAccessoryConflictRow {
  int32_t IdProjector = 0;
  int32_t IdLens = 0;
  int32_t IdAccessory = 0;
  int32_t ConflictType = 0;  // 1 the lens shadows the accessory, 2 it collides with the lens
};

struct PbrMaterialRow {
  int32_t IdPbrMaterial = 0;
  std::string Label;
  int32_t AlbedoTextureId = 0;
  std::string AlbedoColor;
  int32_t NormalTextureId = 0;
  int32_t RoughnessTextureId = 0;
  double RoughnessValue = -1.0;
  int32_t MetalnessTextureId = 0;
  double MetalnessValue = -1.0;
  int32_t OcclusionTextureId = 0;
  int32_t EmissiveTextureId = 0;
  std::string EmissiveColor;
  double EmissiveIntensity = 1.0;
};

// A material slot of a 3D model.
struct Model3DMaterialRow {
  std::string Model3DName;
  int32_t SlotIndex = 0;
  std::string SlotName;
  int32_t IdPbrMaterial = 0;    // the slot's base material
  int32_t IdPbrMaterialOn = 0;  // the slot's material while the projector is lit
};

}  // namespace common_drave
