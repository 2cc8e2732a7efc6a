// The projector object's parameters: every identifier of its data container and description,
// named once here. ProjectorParamTable lists them with their types and how the description
// resource "projector" carries them.
#pragma once

#include <cstdint>
#include <vector>

#include "cinema/container.h"
#include "optics/lens/throw_rules.h"

namespace talvo {

enum : cinema::Int32 {
  // Source and identity.
  kProjSource = 5000,
  kProjBrandFilter = 1001,
  kProjModel = 1002,
  kProjLens = 1003,
  kProjLensCover = 1004,
  kProjAutoName = 1005,
  kProjAutoNameKey = 1006,
  kProjLensNote = 1007,
  kProjHiddenNote = 1008,
  kProjLensLockedNote = 1009,
  kProjStoreTarget = 1010,
  kProjModelGroup = 1100,
  kProjResolutionText = 1101,
  kProjLumensText = 1102,
  kProjWindowText = 1103,
  kProjLensWindowText = 1108,

  // Optics.
  kProjOpticsGroup = 2000,
  kProjOpticsMode = 2001,
  kProjImageWidth = 2002,
  kProjDistance = 2003,
  kProjPixelSize = 2004,
  kProjIlluminance = 2005,
  kProjDistanceAtMinRatio = 2006,
  kProjDistanceAtMaxRatio = 2007,
  kProjThrowRatio = 2008,
  kProjShiftH = 2009,
  kProjShiftV = 2010,
  kProjCalcGroup = 2011,
  kProjUseFormulas = 2012,
  kProjRotation = 2013,
  kProjAimLock = 2014,
  kProjCalcBlock = 2015,
  kProjTrScaleGroup = 2016,
  kProjTrScale = 2017,
  kProjTrScaleInnerGroup = 2018,
  kProjQuadPixel = 2019,
  kProjQuadPixelSeparator = 2020,
  kProjQuadPixelNote = 2021,
  kProjWidthText = 2102,
  kProjDistanceText = 2103,
  kProjPixelSizeText = 2104,
  kProjIlluminanceText = 2105,
  kProjImageGroup = 3000,
  kProjImageWidthCopy = 3001,
  kProjImageHeight = 3002,
  kProjCalcStatus = 3003,
  kProjLensLock = 4007,
  kProjOpticsResolutionW = 60010,
  kProjOpticsResolutionH = 60011,
  kProjScreenOffsetX = 60012,
  kProjScreenOffsetY = 60013,
  kProjRequestedDistance = 60014,
  kProjRequestedWidth = 60015,

  // Display and test card.
  kProjDisplayGroup = 4000,
  kProjDrawCone = 4001,
  kProjDrawHandles = 4002,
  kProjDrawHud = 4003,
  kProjDrawHudToolbar = 4004,
  kProjDrawLensWindow = 4005,
  kProjDrawScreen = 4006,
  kProjDrawUnselected = 4008,
  kProjDrawGizmo = 4009,
  kProjColour = 4010,
  kProjSlide = 4011,
  kProjSlideFile = 4012,
  kProjOverlayCount = 4020,
  kProjOverlayToggle = 4021,
  kProjOverlayCommand = 4022,
  kProjCardFirst = 41900,  // the Test Pattern shader's setting id - kProjCardOffset
  kProjCardLast = 42300,
  kProjCardOffset = 41000,

  // Custom projector.
  kProjCustomMatrixW = 5001,
  kProjCustomMatrixH = 5002,
  kProjCustomLumens = 5003,
  kProjCustomRatioMin = 5004,
  kProjCustomRatioMax = 5005,
  kProjCustomNote = 5006,
  kProjConfigure = 5010,
  kProjVisibilityMask = 5011,
  kProjBrightness = 5013,
  kProjBodyGroup = 5100,
  kProjBodyWidth = 5102,
  kProjBodyHeight = 5103,
  kProjBodyDepth = 5104,
  kProjPictureGroup = 5110,
  kProjLensGroup = 5200,
  kProjLensType = 5201,
  kProjLensDiameter = 5202,
  kProjLensL1 = 5203,
  kProjLensMountX = 5204,
  kProjLensMountY = 5205,
  kProjShiftUp = 5206,
  kProjShiftDown = 5207,
  kProjShiftLeft = 5208,
  kProjShiftRight = 5209,
  kProjFormerShiftGroup = 5210,
  kProjLensL2 = 5211,
  kProjLensL3 = 5212,
  kProjLensRotation = 5213,
  kProjLegacyShiftH = 5214,
  kProjLegacyShiftV = 5215,
  kProjOpticalCentreX = 5216,
  kProjOpticalCentreY = 5217,
  kProjLegacyFrame = 5301,
  kProjFrameWidth = 5302,
  kProjFrameHeight = 5303,
  kProjFrameDepth = 5304,
  kProjFrameTube = 5305,
  kProjSavePreset = 5500,
  kProjLoadPreset = 5501,
  kProjPresetSeparator = 5800,
  kProjPresetNote = 5801,
  kProjShowL2 = 9001,
  kProjShowL3 = 9002,
  kProjShowRotation = 9003,
  kProjShowSpec = 9004,
  kProjShowCentreX = 9005,
  kProjShowCentreY = 9006,

  // Stacking and frame.
  kProjStackRows = 7001,
  kProjStackAnchorRow = 7002,
  kProjStackPitch = 7004,
  kProjStacking = 7007,
  kProjStackCones = 7008,
  kProjStackColumns = 7009,
  kProjStackText = 7010,
  kProjStackLightText = 7011,
  kProjStackWeightText = 7012,
  kProjStackGap = 7013,
  kProjStackShiftFirst = 7020,  // one shift line per machine, to kProjStackShiftLast
  kProjStackShiftLast = 7027,
  kProjFrameChoice = 7030,
  kProjCustomFrameNote = 7032,
  kProjAccessoryChoice = 7033,
  kProjStackLights = 7035,
  kProjRigFitsCircle = 60019,
  kProjUnitRow = 60020,  // on the stack unit nulls of the generated hierarchy
  kProjUnitColumn = 60021,
  kProjRigAnchorOffset = 60025,
  kProjGapHeld = 60026,

  // Scene integration.
  kProjSpecGroup = 6000,
  kProjSpecBrand = 6010,
  kProjSpecModel = 6011,
  kProjSpecRef = 6012,
  kProjSpecChip = 6020,
  kProjSpecLamp = 6021,
  kProjSpecResolution = 6022,
  kProjSpecRatio = 6023,
  kProjSpecQuadPixel = 6024,
  kProjSpecChipSize = 6025,
  kProjSpecRefresh = 6026,
  kProjSpecContrast = 6027,
  kProjSpecLumens = 6030,
  kProjSpecLumensEco = 6031,
  kProjSpecSize = 6040,
  kProjSpecWeight = 6041,
  kProjSpecChassisColour = 6042,
  kProjSpecLensMounting = 6043,
  kProjSpecPower = 6044,
  kProjSpecInclination = 6045,
  kProjSpecStackMax = 6046,
  kProjSpecLensRef = 6050,
  kProjSpecLensName = 6051,
  kProjSpecLensType = 6052,
  kProjSpecAperture = 6053,
  kProjInfoSheet = 6100,
  kProjSlideMaterial = 9010,
  kProjLensMaterial = 9011,
  kProjViewportLightOrder = 9020,
  kProjKeepsViewportLight = 9021,
  kProjStackUnitId = 9030,
  kProjCasingStored = 9040,
  kProjCasingSize = 9041,
  kProjCasingLens = 9042,
  kProjCasingColour = 9043,
  kProjCasingBodyAtRefit = 9044,
  kManagerActive = 9100,
  kManagerLamp = 9101,
  kManagerSlide = 9102,
  kManagerColour = 9103,
  kManagerLocked = 9104,
  kManagerSolo = 9105,
  kManagerGroup = 9106,
  kManagerMuted = 9107,
  kProjLensPoint = 60016,
  kProjLastTarget = 60017,
  kProjTargetInForce = 60018,
  kProjHeldUp = 60022,
  kProjUpHeld = 60023,
  kProjHeldAngle = 60024,
  kProjCameraClearance = 60027,
  kProjCardPush = 900,  // a change pushes the card settings again
  kProjEndInteraction = 903,  // a change of either ends interaction mode 3
  kProjEndInteraction2 = 1000,
  kProjAimContainer = 1068537,
};

// The overlay switches of the Display tab and the test-card switches mirrored from the slide's
// Test Pattern shader, in the order the attribute page lists them.
inline constexpr cinema::Int32 kProjectorDisplaySwitches[] = {4001, 4006, 4003, 4005, 4002, 4009, 4004, 4011};
inline constexpr cinema::Int32 kProjectorCardSwitches[] = {42030, 42102, 42020, 42031, 42033, 42103, 42104, 42105};

// Keys of the saved aim state kProjAimContainer.
enum : cinema::Int32 {
  kAimOrigin = 1000,
  kAimTarget = 1001,
  kAimMode = 1002,
  kAimFollow = 1003,
};

// How the description resource carries a parameter.
enum class ParamPlace : int32_t {
  Described,    // an entry of the resource
  Dynamic,      // added by the projector's description at run time
  Undescribed,  // stored or reacted to, never an entry
  Mirrored,     // the Test Pattern shader's entries, shifted by kProjCardOffset
};

// A parameter or a run of them (first to last), with its description data type (a
// cinema::DataType, a cinema::kDescType... kind or a custom data type; 0 for mirrored runs).
struct ProjectorParamRow {
  cinema::Int32 first = 0;
  cinema::Int32 last = 0;
  cinema::Int32 type = 0;
  ParamPlace place = ParamPlace::Described;
};

const std::vector<ProjectorParamRow>& ProjectorParamTable();

// The viewport light's brightness 5013 (1 when absent), floored at 0; a value that is no
// number counts as 0.
double ProjectorBrightness(const cinema::BaseContainer& bc);
// v clamped into [lo, hi]; a value that is no number gives lo.
double ClampOrLow(double v, double lo, double hi);
// The image size that the optics mode 2001 makes the designer's input, of 2002 to 2005: the
// distance 2003 in mode 2, the pixel size 2004 in mode 3, the illuminance 2005 in mode 4, else
// the width 2002. The evaluation derives the other three.
cinema::Int32 ActiveImageSizeId(const cinema::BaseContainer& bc);
// The optics mode of the stored mode 2001 (1 to 4, any other value the width mode).
common_drave::OpticsMode ProjectorOpticsMode(const cinema::BaseContainer& bc);
// Whether the stored mode 2001 is exactly the width mode's 1; unlike ProjectorOpticsMode an
// invalid stored value (0, 5) does not count. The width request is kept only then.
bool OpticsModeStoredAsWidth(const cinema::BaseContainer& bc);

// A side of a projector's pixel matrix as the projector uses it: within the description's
// range of the custom resolution (5001, 5002), whatever a scene file or the database holds.
inline constexpr cinema::Int32 kMatrixSideMin = 1, kMatrixSideMax = 32768;
cinema::Int32 ClampMatrixSide(cinema::Int64 side);
// The custom matrix width 5001 or height 5002 so clamped.
cinema::Int32 CustomMatrixSide(const cinema::BaseContainer& bc, cinema::Int32 id);

// What the projector hands the host stays where the host can work with it: a value that is not
// a number takes its default, and lengths and image offsets stay within these bounds (the host
// renders in single precision, and its tracer refuses rays beyond about 1.8e18).
inline constexpr double kMaxSceneLengthCm = 1e7;  // 100 km
// An image offset in picture widths: above 10 the Parts read a shift as a percentage.
inline constexpr double kMaxImageOffset = 10;
// The banking angle 2013 (radians); 0 for a value that is not finite.
double ProjectorRotation(const cinema::BaseContainer& bc);
// The optical centre 5216 or 5217 (picture widths): 0 when not finite, else within
// +-kMaxImageOffset.
double OpticalCentre(const cinema::BaseContainer& bc, cinema::Int32 id);
// An image offset (the database lens centre) so bounded.
double BoundedImageOffset(double v);
// A stored length (cm) within +-kMaxSceneLengthCm, or nothing.
bool IsSceneLength(double cm);
// A distance parameter (cm: the throw distance 2003, the requested distance 60014) within 0
// (its description's floor, also for a value that is not a number) and kMaxSceneLengthCm.
double SceneDistance(const cinema::BaseContainer& bc, cinema::Int32 id);

}  // namespace talvo
