// Registrations of the lighting analysis: the Luma Map video post, the Lux Meter tool and
// the Sonde object.
#pragma once

namespace talvo {

bool RegisterLumaMapVideoPost();
bool RegisterLuxMeterTool();
bool RegisterSondeGenerator();

}  // namespace talvo
