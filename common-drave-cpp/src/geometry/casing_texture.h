#pragma once

// The greyscale picture painted onto the casing atlas: outlined faces, vent
// grilles, the lens plate, screws, feet, the connector panel and the top's
// emblem with its lettering.

#include <cstdint>

#include "geometry/casing_canvas.h"
#include "geometry/image_buffer.h"
#include "geometry/procedural_casing.h"

namespace common_drave {

// The atlas picture at `long_side` pixels on its longer side (at most 40
// pixels per centimetre), one byte per pixel, white where nothing is drawn.
// The empty picture for an invalid size, a long side below 16 or a picture
// above kMaxImagePixels.
ByteImage RenderCasingTexture(const BodyPreset& body, double lens_diameter, int32_t long_side, bool lettering);

// The face designs; lengths in face centimetres.
void PaintCasingFront(CasingFacePainter& p, double mount_x, double mount_y, double lens_diameter);
void PaintCasingVentSide(CasingFacePainter& p);
void PaintCasingConnectorSide(CasingFacePainter& p);
void PaintCasingTop(CasingFacePainter& p, bool lettering);
void PaintCasingBottom(CasingFacePainter& p);

}  // namespace common_drave
