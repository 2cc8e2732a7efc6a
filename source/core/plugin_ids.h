// Identifiers under which the host knows the module's plug-ins.
#pragma once

#include <cstdint>

namespace talvo {

// The values are all distinct and leave no free number after some entries: one above
// kViewportSetupCommandId (1070098) is kPrefsPageId (1070099). Check a new number against both
// groups.
inline constexpr int32_t kProjectorGeneratorId = 1067157;
inline constexpr int32_t kPrefsPageId = 1070099;
inline constexpr int32_t kSceneHookId = 1069639;
inline constexpr int32_t kLuxMeterToolId = 1069640;
inline constexpr int32_t kOpenBoxId = 1067570;
inline constexpr int32_t kLensGeneratorId = 1068748;
inline constexpr int32_t kFrameId = 1067521;
inline constexpr int32_t kSondeId = 1069767;
inline constexpr int32_t kProjectorBuilderId = 1070176;
inline constexpr int32_t kCatalogCommandId = 1068745;
inline constexpr int32_t kSearchCommandId = 1069548;
inline constexpr int32_t kForceDatabaseUpdateId = 1069365;
inline constexpr int32_t kConfigCommandId = 1069549;
inline constexpr int32_t kTestPatternShaderId = 1069758;
inline constexpr int32_t kProjectorTextureShaderId = 1069828;
inline constexpr int32_t kLumaMapVideoPostId = 1069770;
inline constexpr int32_t kViewportSetupCommandId = 1070098;
inline constexpr int32_t kProjectorManagerCommandId = 1069967;
inline constexpr int32_t kReportCommandId = 1070268;

// InfoSheetData::GetTypeId returns this number, as TrScaleData's returns kTrScaleDataId, so
// changing either changes the type reported. Data and gui numbers have no fixed offset: 1070179
// pairs with 1070180 here, but 1070177 with 1070175 for kTrScaleDataId and kTrScaleGuiId.
inline constexpr int32_t kInfoSheetDataId = 1070179;
inline constexpr int32_t kCalcBlockDataId = 1069936;
inline constexpr int32_t kTrScaleDataId = 1070177;
inline constexpr int32_t kInfoSheetGuiId = 1070180;
inline constexpr int32_t kCalcBlockGuiId = 1070178;
inline constexpr int32_t kTrScaleGuiId = 1070175;

}  // namespace talvo
