// The custom projector's casing: the record of its body and lens, its material name, the copy
// kept in the object's parameters and the casing material with its lettering texture.
#pragma once

#include "cinema/document.h"

namespace talvo {

// The casing of a custom projector; lengths in centimetres.
struct CustomCasing {
  double width = 80, height = 40, depth = 110;
  double mount_x = 0, mount_y = 0;
  double lens_diameter = 10;
  bool branded = true;
  cinema::Vector colour{1, 1, 1};
};

// The custom body size (5102, 5103, 5104), each side 80, 40, 110 when not positive.
cinema::Vector CustomBodySize(const cinema::BaseContainer& data);

// The casing that the custom fields describe: body size, the lens mount placed on the front
// face for a straight lens of diameter 5202 (10 when not positive), branded, and the chassis
// colour made from the projector colour 4010 (white when absent).
CustomCasing CustomCasingFromFields(const cinema::BaseContainer& data);

// The casing recorded at the last refresh (9040 to 9043); false unless 9040 is on and every
// side of 9041 is positive. The branded flag is left as the caller set it.
bool ReadCustomCasingParams(const cinema::BaseContainer& data, CustomCasing* out);
void WriteCustomCasingParams(cinema::BaseContainer* data, const CustomCasing& casing);

// "Custom Casing WxHxD lens L at X,Y" (one decimal each), " unbranded" when not branded, and
// the tint suffix of MaterialNameWithTint.
cinema::String CustomCasingMaterialName(const CustomCasing& casing, const cinema::Vector& tint);

// A Projector DB Texture shader in casing mode: the body, mount and lens in metres, the
// lettering off when not branded, the tint. Null when it cannot be allocated.
cinema::BaseShader* MakeCasingTextureShader(const CustomCasing& casing, const cinema::Vector& tint);

// The casing material of the document, found by its name; made and inserted first on the main
// thread when there is none, with a casing texture in its colour and its luminance channel.
// Null without a document, off the main thread when it is missing, or when it cannot be made.
cinema::BaseMaterial* GetOrCreateCasingMaterial(cinema::BaseDocument* doc, const CustomCasing& casing,
                                                const cinema::Vector& tint);

}  // namespace talvo
