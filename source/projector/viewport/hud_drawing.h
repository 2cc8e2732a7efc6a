// The projector's head-up display drawn in screen space: its panel with the lens-shift diagram
// (the allowed zone, the image rectangle and the shifted image), its name band and grip (the
// object pass), and the toolbar of five icons whose highlight follows the handle under the
// cursor (the handle pass).
#pragma once

#include <cstdint>

#include "cinema/container.h"
#include "cinema/object.h"
#include "cinema/view.h"
#include "projector/projector_handle_ids.h"
#include "projector/viewport/hud_layout.h"

namespace cinema {
class ProjectorGenerator;
}

namespace talvo {

// Handle indices of the toolbar's slots, left to right: projector, axis centre, lens shift,
// screen width, banking.
inline constexpr int32_t kHudToolbarSlots = 5;
inline constexpr int32_t kHudToolbarSlotHandles[kHudToolbarSlots] = {kHandleLens, kHandleMidpoint, kHandleTarget,
                                                                       kHandleWidth, kHandleBanking};
inline constexpr int32_t kHudToolbarSlotIcons[kHudToolbarSlots] = {3, 4, 1, 0, 2};
// The slot of a handle; -1 when the toolbar has none for it.
int32_t HudToolbarSlotOfHandle(int32_t handle);
// The lens-shift handle: the shifted image is emphasised while it is hovered or dragged.
inline constexpr int32_t kHudShiftHandle = kHandleShiftPad;

// What the viewport drawing knows of the cursor and the current drag.
struct HudInteraction {
  int32_t hover_handle = -1;    // the handle under the cursor, -1 none
  bool hover_colouring = false;  // hover highlighting is on for this drawing
  bool shift_drag = false;       // a lens-shift drag is running
};

// Picture height over width from the resolution: the custom matrix (5002 / 5001) of a custom
// projector, else the database state's; each side at least 1.
double HudImageAspect(const cinema::ProjectorGenerator* generator, const cinema::BaseContainer* bc);

// The zone's outline (or, for a rig of several units, the outlines that hold every unit's
// picture) in the panel.
void DrawLensShiftDiagram(const cinema::ProjectorGenerator* generator, cinema::BaseDraw* bd,
                          const ShiftZoneMapping& layout, const cinema::BaseContainer* bc);
// The unshifted image rectangle and the image moved by the shift (picture widths).
void DrawShiftRectangles(const cinema::ProjectorGenerator* generator, cinema::BaseDraw* bd,
                         const ShiftZoneMapping& layout, double shift_x, double shift_y, double aspect,
                         bool emphasised);

// The object pass of a projector showing the display in the active view: panel, diagram or
// placeholder circle, name band and the grip of the first panel. Stores the diagram's scale in
// the generator.
void DrawHudObjectPass(cinema::ProjectorGenerator* generator, cinema::BaseObject* op, cinema::BaseDraw* bd,
                       const HudInteraction& interaction);
// The handle pass: the diagram again over the handles and, with the toolbar switch (4004),
// the toolbar's tile and icons with the hovered slot highlighted.
void DrawHudHandlePass(cinema::ProjectorGenerator* generator, cinema::BaseObject* op, cinema::BaseDraw* bd,
                       const HudInteraction& interaction);

}  // namespace talvo
