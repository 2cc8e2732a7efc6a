// Names and parameters of the host materials that the projectors make.
#pragma once

#include "cinema/object.h"

namespace talvo {

// Parameters of a material made by a projector.
enum : cinema::Int32 {
  kMatPreviewSize = 500,          // texture preview size code
  kMatBodyPreview = 504,          // 1 for body and casing materials
  kMatColour = 2100,
  kMatLuminanceColour = 2300,
  kMatLuminanceValue = 2301,
  kMatTexturedLuminance = 2302,
  kMatTexturedFlag = 2303,
  kMatColourTexture = 8000,      // shader link of the colour channel
  kMatLuminanceTexture = 8002,   // shader link of the luminance channel
  kMatProjectorMarker = 1070099, // 1 body or casing material, 2 other PBR material, 3 own lit lens
  kMatProjectorLink = 1067157,   // back link to the projector the material belongs to
};

// Channels of the standard material that the projector's materials switch on.
enum : cinema::Int32 { kChannelColour = 0, kChannelLuminance = 1 };

// Parameters of the host's texture tag (5616).
enum : cinema::Int32 {
  kTexTagProjection = 1004,   // 6: UVW mapping
  kTexTagRestriction = 1006,  // name of the polygon selection the material is restricted to
  kTexTagMaterial = 1010,     // link to the material
};
inline constexpr cinema::Int32 kTexTagProjectionUvw = 6;

// Parameters of an object's display colour.
enum : cinema::Int32 { kObjectColourMode = 907, kObjectColour = 908 };
inline constexpr cinema::Int32 kObjectColourModeOn = 2;

// Node bit set on every material a projector creates.
inline constexpr cinema::Int32 kProjectorMaterialNodeBit = 63;

// The name followed by " #RRGGBB" (each channel round(c x 255) clamped to 0..255, upper-case
// hexadecimal) unless the tint is white, that is every component at least 0.999.
cinema::String MaterialNameWithTint(const cinema::String& name, const cinema::Vector& tint);

// A new texture tag on the object after pred (first when null) with the material, UVW
// projection and, when the selection name is not empty, that selection as its restriction.
// Null without object or material, or when the tag cannot be allocated.
cinema::BaseTag* AttachMaterialTag(cinema::BaseObject* op, cinema::BaseMaterial* mat, const cinema::String& selection,
                                   cinema::BaseTag* pred);

// Off the main thread a material that is missing cannot be made: the lookups note it on the
// calling thread, so that a build can ask the main thread to make it. Taking clears the note.
void NoteMaterialMissing();
bool TakeMaterialMissing();

// A new standard material of that name with its colour channel on, not yet in a document;
// made on the main thread only (elsewhere the miss is noted and null returned). Null too when
// it cannot be allocated.
cinema::BaseMaterial* NewProjectorMaterial(const cinema::String& name);

// Shows the object in the colour in the viewport (display colour mode on).
void SetDisplayColour(cinema::BaseObject* op, const cinema::Vector& colour);

}  // namespace talvo
