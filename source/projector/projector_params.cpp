/*
 * Lists the projector's parameters in one table and provides small readers that turn stored
 * container values into numbers the geometry and the host can work with. The table is built once
 * and shared by reference, while the readers hold no state and take their input from the container
 * or the number passed in. The optics readers build on one another: ActiveImageSizeId asks
 * ProjectorOpticsMode, which leaves the meaning of the stored number to the optics code. Values
 * outside their range are replaced silently, so callers get a usable number and no error to
 * handle.
 */
#include "projector/projector_params.h"

#include <algorithm>
#include <cmath>

#include "cinema/description.h"
#include "core/plugin_ids.h"

namespace talvo {

namespace {

using cinema::DataType;
using cinema::Int32;

// The enum values are cast to plain Int32 so that they fit the same type column as the description
// kinds below and the custom data type ids used directly in the table.
constexpr Int32 kInt = Int32(DataType::Int32);
constexpr Int32 kInt64 = Int32(DataType::Int64);
constexpr Int32 kFloat = Int32(DataType::Float);
constexpr Int32 kVector = Int32(DataType::Vector);
constexpr Int32 kString = Int32(DataType::String);
constexpr Int32 kLink = Int32(DataType::Link);
constexpr Int32 kContainer = Int32(DataType::Container);
constexpr Int32 kFile = Int32(DataType::Filename);
constexpr Int32 kBool = cinema::kDescTypeBool;
constexpr Int32 kColour = cinema::kDescTypeColour;
constexpr Int32 kGroup = cinema::kDescTypeGroup;
constexpr Int32 kButton = cinema::kDescTypeButton;
constexpr Int32 kText = cinema::kDescTypeStaticText;
constexpr Int32 kSeparator = cinema::kDescTypeSeparator;

// Builds a run of length one by setting first and last to the same id, so code walking the table
// can treat a single parameter and a real run alike.
constexpr ProjectorParamRow One(Int32 id, Int32 type, ParamPlace place = ParamPlace::Described) {
  return {id, id, type, place};
}

}  // namespace

const std::vector<ProjectorParamRow>& ProjectorParamTable() {
  // Built on the first call and kept until the program ends, so references to the rows stay valid.
  // Rows follow topics, not numbers (5000 comes before 1001, and 60010 sits among the optics), so
  // a lookup has to scan. It must also test first <= id <= last: 7023 has no row of its own but
  // belongs to the run 7020 to 7027. In the mirrored run, 42030 stands for shader setting 42030 +
  // 41000 = 83030.
  static const std::vector<ProjectorParamRow> rows = {
      // Source and identity.
      One(kProjSource, kInt),
      One(kProjBrandFilter, kInt),
      One(kProjModel, kInt),
      One(kProjLens, kInt),
      One(kProjLensCover, kString),
      One(kProjAutoName, kString),
      One(kProjAutoNameKey, kInt64),
      One(kProjLensNote, kText),
      One(kProjHiddenNote, kText),
      One(kProjLensLockedNote, kText),
      One(kProjStoreTarget, kInt),
      One(kProjModelGroup, kGroup),
      One(kProjResolutionText, kString),
      One(kProjLumensText, kString),
      One(kProjWindowText, kString),
      One(kProjLensWindowText, kString),
      // Optics.
      One(kProjOpticsGroup, kGroup),
      One(kProjOpticsMode, kInt),
      One(kProjImageWidth, kFloat),
      One(kProjDistance, kFloat),
      One(kProjPixelSize, kFloat),
      One(kProjIlluminance, kFloat),
      One(kProjDistanceAtMinRatio, kFloat),
      One(kProjDistanceAtMaxRatio, kFloat),
      One(kProjThrowRatio, kFloat),
      One(kProjShiftH, kFloat),
      One(kProjShiftV, kFloat),
      One(kProjCalcGroup, kGroup),
      One(kProjUseFormulas, kBool),
      One(kProjRotation, kFloat),
      One(kProjAimLock, kBool),
      One(kProjCalcBlock, kCalcBlockDataId),
      One(kProjTrScaleGroup, kGroup),
      One(kProjTrScale, kTrScaleDataId, ParamPlace::Dynamic),
      One(kProjTrScaleInnerGroup, kGroup, ParamPlace::Dynamic),
      One(kProjQuadPixel, kBool),
      One(kProjQuadPixelSeparator, kSeparator),
      One(kProjQuadPixelNote, kText),
      One(kProjWidthText, kString),
      One(kProjDistanceText, kString),
      One(kProjPixelSizeText, kString),
      One(kProjIlluminanceText, kString),
      One(kProjImageGroup, kGroup),
      One(kProjImageWidthCopy, kFloat),
      One(kProjImageHeight, kFloat),
      One(kProjCalcStatus, kString),
      One(kProjLensLock, kBool),
      One(kProjOpticsResolutionW, kInt),
      One(kProjOpticsResolutionH, kInt),
      One(kProjScreenOffsetX, kFloat),
      One(kProjScreenOffsetY, kFloat),
      One(kProjRequestedDistance, kFloat),
      One(kProjRequestedWidth, kFloat),
      // Display and test card.
      One(kProjDisplayGroup, kGroup),
      One(kProjDrawCone, kBool),
      One(kProjDrawHandles, kBool),
      One(kProjDrawHud, kBool),
      One(kProjDrawHudToolbar, kBool),
      One(kProjDrawLensWindow, kBool),
      One(kProjDrawScreen, kBool),
      One(kProjDrawUnselected, kBool),
      One(kProjDrawGizmo, kBool),
      One(kProjColour, kColour),
      One(kProjSlide, kBool),
      One(kProjSlideFile, kFile),
      One(kProjOverlayCount, kText),
      One(kProjOverlayToggle, kButton),
      One(kProjOverlayCommand, kButton),
      {kProjCardFirst, kProjCardLast, 0, ParamPlace::Mirrored},
      // Custom projector.
      One(kProjCustomMatrixW, kInt),
      One(kProjCustomMatrixH, kInt),
      One(kProjCustomLumens, kFloat),
      One(kProjCustomRatioMin, kFloat),
      One(kProjCustomRatioMax, kFloat),
      One(kProjCustomNote, kText),
      One(kProjConfigure, kButton),
      One(kProjVisibilityMask, kInt),
      One(kProjBrightness, kFloat),
      One(kProjBodyGroup, kGroup),
      One(kProjBodyWidth, kFloat),
      One(kProjBodyHeight, kFloat),
      One(kProjBodyDepth, kFloat),
      One(kProjPictureGroup, kGroup),
      One(kProjLensGroup, kGroup),
      One(kProjLensType, kInt),
      One(kProjLensDiameter, kFloat),
      One(kProjLensL1, kFloat),
      One(kProjLensMountX, kFloat),
      One(kProjLensMountY, kFloat),
      One(kProjShiftUp, kFloat),
      One(kProjShiftDown, kFloat),
      One(kProjShiftLeft, kFloat),
      One(kProjShiftRight, kFloat),
      One(kProjFormerShiftGroup, kGroup),
      One(kProjLensL2, kFloat),
      One(kProjLensL3, kFloat),
      One(kProjLensRotation, kFloat),
      One(kProjLegacyShiftH, kFloat),
      One(kProjLegacyShiftV, kFloat),
      One(kProjOpticalCentreX, kFloat),
      One(kProjOpticalCentreY, kFloat),
      One(kProjLegacyFrame, kBool),
      One(kProjFrameWidth, kFloat),
      One(kProjFrameHeight, kFloat),
      One(kProjFrameDepth, kFloat),
      One(kProjFrameTube, kFloat),
      One(kProjSavePreset, kButton),
      One(kProjLoadPreset, kButton),
      One(kProjPresetSeparator, kSeparator),
      One(kProjPresetNote, kText),
      One(kProjShowL2, kBool),
      One(kProjShowL3, kBool),
      One(kProjShowRotation, kBool),
      One(kProjShowSpec, kBool),
      One(kProjShowCentreX, kBool),
      One(kProjShowCentreY, kBool),
      // Stacking and frame.
      One(kProjStackRows, kInt),
      One(kProjStackAnchorRow, kInt),
      One(kProjStackPitch, kFloat),
      One(kProjStacking, kBool),
      One(kProjStackCones, kBool),
      One(kProjStackColumns, kInt),
      One(kProjStackText, kString),
      One(kProjStackLightText, kString),
      One(kProjStackWeightText, kString),
      One(kProjStackGap, kFloat),
      {kProjStackShiftFirst, kProjStackShiftLast, kString},
      One(kProjFrameChoice, kInt),
      One(kProjCustomFrameNote, kText),
      One(kProjAccessoryChoice, kInt),
      One(kProjStackLights, kBool),
      One(kProjRigFitsCircle, kBool),
      One(kProjUnitRow, kInt, ParamPlace::Undescribed),
      One(kProjUnitColumn, kInt, ParamPlace::Undescribed),
      One(kProjRigAnchorOffset, kVector),
      One(kProjGapHeld, kBool),
      // Scene integration.
      One(kProjSpecGroup, kGroup),
      One(kProjSpecBrand, kString),
      One(kProjSpecModel, kString),
      One(kProjSpecRef, kString),
      One(kProjSpecChip, kString),
      One(kProjSpecLamp, kString),
      One(kProjSpecResolution, kString),
      One(kProjSpecRatio, kString),
      One(kProjSpecQuadPixel, kString),
      One(kProjSpecChipSize, kString),
      One(kProjSpecRefresh, kString),
      One(kProjSpecContrast, kString),
      One(kProjSpecLumens, kString),
      One(kProjSpecLumensEco, kString),
      One(kProjSpecSize, kString),
      One(kProjSpecWeight, kString),
      One(kProjSpecChassisColour, kString),
      One(kProjSpecLensMounting, kString),
      One(kProjSpecPower, kString),
      One(kProjSpecInclination, kString),
      One(kProjSpecStackMax, kString),
      One(kProjSpecLensRef, kString),
      One(kProjSpecLensName, kString),
      One(kProjSpecLensType, kString),
      One(kProjSpecAperture, kString),
      One(kProjInfoSheet, kInfoSheetDataId),
      One(kProjSlideMaterial, kLink),
      One(kProjLensMaterial, kLink),
      One(kProjViewportLightOrder, kInt),
      One(kProjKeepsViewportLight, kBool),
      One(kProjStackUnitId, kInt),
      One(kProjCasingStored, kBool),
      One(kProjCasingSize, kVector),
      One(kProjCasingLens, kVector),
      One(kProjCasingColour, kColour),
      One(kProjCasingBodyAtRefit, kVector),
      One(kManagerActive, kBool),
      One(kManagerLamp, kBool),
      One(kManagerSlide, kBool),
      One(kManagerColour, kColour),
      One(kManagerLocked, kBool),
      One(kManagerSolo, kBool),
      One(kManagerGroup, kString),
      One(kManagerMuted, kBool),
      One(kProjLensPoint, kVector),
      One(kProjLastTarget, kVector),
      One(kProjTargetInForce, kBool),
      One(kProjHeldUp, kVector),
      One(kProjUpHeld, kBool),
      One(kProjHeldAngle, kFloat),
      One(kProjCameraClearance, kFloat),
      One(kProjCardPush, 0, ParamPlace::Undescribed),
      One(kProjEndInteraction, 0, ParamPlace::Undescribed),
      One(kProjEndInteraction2, 0, ParamPlace::Undescribed),
      One(kProjAimContainer, kContainer),
  };
  return rows;
}

double ProjectorBrightness(const cinema::BaseContainer& bc) {
  // Presence is tested first because a stored 0 and a missing entry mean different things: the
  // first stays 0, the second becomes 1.
  const double v = bc.Contains(kProjBrightness) ? bc.GetFloat(kProjBrightness) : 1.0;
  // A comparison with NaN is false, so this form sends it to 0 together with the negative values.
  // There is no upper limit: 2.5 comes back as 2.5.
  return v > 0 ? v : 0.0;
}

// The test v >= lo comes first because it fails for NaN, which a usual clamp would pass through.
// With the bounds 0 and 1e7, -5 gives 0, 3e8 gives 1e7 and infinity gives 1e7. Needs lo <= hi.
double ClampOrLow(double v, double lo, double hi) { return v >= lo ? (v <= hi ? v : hi) : lo; }

// Switches on the decoded mode, not the stored number, so the chosen size agrees with the mode the
// optics code works in. A stored 5 decodes to the width mode and leaves through the default branch
// with kProjImageWidth.
cinema::Int32 ActiveImageSizeId(const cinema::BaseContainer& bc) {
  switch (ProjectorOpticsMode(bc)) {
    case common_drave::OpticsMode::L: return kProjDistance;
    case common_drave::OpticsMode::Pixel: return kProjPixelSize;
    case common_drave::OpticsMode::Lux: return kProjIlluminance;
    default: return kProjImageWidth;
  }
}

common_drave::OpticsMode ProjectorOpticsMode(const cinema::BaseContainer& bc) {
  return common_drave::OpticsModeFromParameter(bc.GetInt32(kProjOpticsMode));
}

// Encodes the width mode and compares the raw numbers. Decoding the stored number instead would
// turn 0 or 5 into the width mode and lose the difference this function exists to show.
bool OpticsModeStoredAsWidth(const cinema::BaseContainer& bc) {
  return bc.GetInt32(kProjOpticsMode) == common_drave::OpticsModeParameter(common_drave::OpticsMode::SW);
}

// Takes 64 bits so that the limit applies before the value is narrowed. 4294967297 would become 1
// if cast first; here it becomes 32768. The result is at least 1, so it can serve as a divisor.
cinema::Int32 ClampMatrixSide(cinema::Int64 side) {
  return cinema::Int32(std::clamp<cinema::Int64>(side, kMatrixSideMin, kMatrixSideMax));
}

// A stored 0 or negative side comes out as 1, so aspect ratios and pixel sizes can be computed
// from it without a further check.
cinema::Int32 CustomMatrixSide(const cinema::BaseContainer& bc, cinema::Int32 id) {
  return ClampMatrixSide(bc.GetInt32(id));
}

// Infinity is rejected along with NaN because its sine and cosine are NaN, which would spread
// through a rotation matrix. Finite angles pass without wrapping or limit, so 10 radians stays 10.
double ProjectorRotation(const cinema::BaseContainer& bc) {
  const double a = bc.GetFloat(kProjRotation);
  return std::isfinite(a) ? a : 0.0;
}

// Finiteness is tested before clamping, so an infinite offset becomes 0, the centred picture, and
// not the bound of 10. A finite 12 becomes 10 and -12 becomes -10.
double BoundedImageOffset(double v) { return std::isfinite(v) ? std::clamp(v, -kMaxImageOffset, kMaxImageOffset) : 0.0; }

// Uses the same bound as the database lens centre, so an offset is limited alike whichever source
// it comes from.
double OpticalCentre(const cinema::BaseContainer& bc, cinema::Int32 id) { return BoundedImageOffset(bc.GetFloat(id)); }

// Only tests and changes nothing, leaving the caller to decide what replaces a rejected length.
// The limit itself passes in both directions; NaN and infinity fail the comparison.
bool IsSceneLength(double cm) { return std::abs(cm) <= kMaxSceneLengthCm; }

// Unlike IsSceneLength this always yields a distance: 250 stays 250, -30 and NaN become 0, and
// infinity becomes 1e7. The result can be 0, so code dividing by it has to handle that.
double SceneDistance(const cinema::BaseContainer& bc, cinema::Int32 id) {
  return ClampOrLow(bc.GetFloat(id), 0.0, kMaxSceneLengthCm);
}

}  // namespace talvo
