/*
 * Converts a projector frame configuration to JSON and reads optional case members with a
 * fallback. Spacings are divided by 100 to give metres, while counts, flags and the lumens factor
 * pass through unchanged.
 */
#include "parity/probes/projector_stack_probes.h"

#include "parity/parity_json.h"

namespace talvo {

using nlohmann::json;

// An unlisted number gives "?" instead of an error.
const char* PitchSourceName(int32_t source) {
  switch (source) {
    case 0: return "DATASHEET";
    case 1: return "TYPED";
    case 2: return "BODY_HEIGHT";
    case 3: return "FRAME";
    case 4: return "CUSTOM_FRAME";
    default: return "?";
  }
}

int32_t Int32MemberOr(const json& object, const char* key, int32_t fallback) {
  return object.contains(key) ? common_drave::Int32Member(object, key) : fallback;
}

// The fallback covers only an absent key: a member that is present but null or not a boolean makes
// get throw.
bool BoolMemberOr(const json& object, const char* key, bool fallback) {
  return object.contains(key) ? object.at(key).get<bool>() : fallback;
}

double FiniteMemberOr(const json& object, const char* key, double fallback) {
  return object.contains(key) ? common_drave::FiniteMember(object, key) : fallback;
}

// The minimum cross spacing sits beside "frame", not inside it. A first spacing of 250 is written
// as a pitch of 2.5.
json FrameConfigToJson(const ProjectorFrameConfig& config) {
  json frame(json::value_t::object);
  frame["enabled"] = config.enabled;
  frame["units"] = config.first_count;
  frame["units_cross"] = config.second_count;
  frame["pitch"] = config.first_spacing / 100;
  frame["cross_pitch"] = config.second_spacing / 100;
  json out(json::value_t::object);
  out["frame"] = std::move(frame);
  out["cross_pitch_min_m"] = config.minimum_second_spacing / 100;
  out["pitch_source"] = PitchSourceName(config.pitch_source);
  out["model_max"] = config.model_max;
  out["frame_max_table"] = config.frame_max_table;
  out["frame_max_ceiling"] = config.frame_max_ceiling;
  out["has_frame"] = config.database_frame;
  out["frame_is_custom"] = config.custom_frame;
  out["lumens_factor"] = config.lumens_factor;
  return out;
}

}  // namespace talvo
