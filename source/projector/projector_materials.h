// Names and parameters of the host materials that the projectors make.
#pragma once

#include "cinema/object.h"

namespace talvo {

// Parameters of a material made by a projector.
enum : cinema::Int32 {
  kMatColourTexture = 8000,      // shader link of the colour channel
  kMatLuminanceTexture = 8002,   // shader link of the luminance channel
  kMatProjectorMarker = 1070099, // 1 body or casing material, 2 other PBR material, 3 own lit lens
  kMatProjectorLink = 1067157,   // back link to the projector the material belongs to
};

// Channels of the standard material that the projector's materials switch on.
enum : cinema::Int32 { kChannelColour = 0, kChannelLuminance = 1 };

// Node bit set on every material a projector creates.
inline constexpr cinema::Int32 kProjectorMaterialNodeBit = 63;

// The name followed by " #RRGGBB" (each channel round(c x 255) clamped to 0..255, upper-case
// hexadecimal) unless the tint is white, that is every component at least 0.999.
cinema::String MaterialNameWithTint(const cinema::String& name, const cinema::Vector& tint);

}  // namespace talvo
