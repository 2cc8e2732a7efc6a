// The card-settings object of the picture lot's card cases: its keys written over the defaults
// of a Test Pattern shader's parameters, and the synthetic pictures of its image slots.
#pragma once

#include <nlohmann/json.hpp>

#include "cinema/container.h"
#include "cinema/types.h"

namespace talvo {

// Largest side of a synthetic picture or a rendered card, in pixels.
inline constexpr int32_t kParityPictureMaxSide = 16384;

// Writes the object's keys in key order: a named card setting by its type, "circle" as up to
// three colours, "custom_texts" and "images" as up to three slots (null slots set nothing).
// Null writes nothing. Fails with "unknown card setting <key>" and "unknown <list> field <key>".
void ApplyCardSettingsJson(cinema::BaseContainer* bc, const nlohmann::json& settings);

// Draws the test picture of {"w", "h", "alpha"} and saves it as PNG, numbered by a process-wide
// counter, in the process's private scratch folder; the saved file's name.
cinema::Filename MakeParityPicture(const nlohmann::json& picture);

}  // namespace talvo
