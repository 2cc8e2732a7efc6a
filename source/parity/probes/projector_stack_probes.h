// What the probes of the stacking and accessory lots share: the names of the pitch sources,
// optional reads with their defaults, and the frame configuration as the case files write it
// (metres).
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "projector/projector_state.h"

namespace talvo {

// 0 "DATASHEET", 1 "TYPED", 2 "BODY_HEIGHT", 3 "FRAME", 4 "CUSTOM_FRAME", else "?".
const char* PitchSourceName(int32_t source);

// The member as a checked 32-bit integer, or the default when absent.
int32_t Int32MemberOr(const nlohmann::json& object, const char* key, int32_t fallback);
// The member as a boolean, or the default when absent.
bool BoolMemberOr(const nlohmann::json& object, const char* key, bool fallback);
// The member as a finite number, or the default when absent.
double FiniteMemberOr(const nlohmann::json& object, const char* key, double fallback);

// {"frame": {"enabled", "units", "units_cross", "pitch", "cross_pitch"}, "cross_pitch_min_m",
// "pitch_source", "model_max", "frame_max_table", "frame_max_ceiling", "has_frame",
// "frame_is_custom", "lumens_factor"}, lengths in metres.
nlohmann::json FrameConfigToJson(const ProjectorFrameConfig& config);

}  // namespace talvo
