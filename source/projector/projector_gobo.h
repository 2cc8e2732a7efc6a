// The gobo: a projector's slide baked into a square texture file on the texture RAM disk for
// lights that project a texture. Viewport bakes are cached per projector and slot, with quick
// low-resolution bakes while the designer edits and a full bake once editing pauses; render
// bakes are cached by equality, the least recently used forgotten beyond 128.
#pragma once

#include <cstdint>
#include <functional>

#include "cinema/bitmap.h"
#include "cinema/document.h"

namespace talvo {

// What a light asks of the gobo bake: the projector, its document, the slot (0 for the root,
// the unit id for a stack unit), the card width the caller sizes the edge with, and the mode.
struct GoboRequest {
  cinema::BaseObject* projector = nullptr;
  cinema::BaseDocument* document = nullptr;
  cinema::Int32 slot = 0;
  cinema::Int32 edge_scale = 1920;
  cinema::Int32 mode = 1;  // kGoboModeRender for a final render, anything else the viewport
};
inline constexpr cinema::Int32 kGoboModeRender = 2;

// The gobo square in the card, in image widths: its side and its top-left corner.
struct GoboWindowValues {
  double side = 0, u0 = 0, v0 = 0;
  friend bool operator==(const GoboWindowValues&, const GoboWindowValues&) = default;
};
// A UV rectangle of the card.
struct GoboUvRect {
  double umin = 0, vmin = 0, umax = 1, vmax = 1;
};

// (u0, v0, u0 + side, v0 + side / aspect); an aspect of 0 or below counts as 1.
GoboUvRect GoboWindow(const GoboWindowValues& window, double aspect);
// ceil(max(card width, 16) x side), at most 2048 (8192 while rendering), at least 256.
cinema::Int32 GoboEdge(double side, cinema::Int32 card_width, bool rendering);

// The Test Pattern shader's bake of a UV region of its card into the whole bitmap. Until one is
// given every bake fails, and lights are built without a gobo.
using GoboBakeRegion = std::function<bool(cinema::BaseShader*, cinema::BaseBitmap*, const GoboUvRect&)>;
void SetGoboBakeRegion(GoboBakeRegion bake);

// Bakes (or finds baked) the shader's card in the window for the request and gives the
// texture's path. Viewport: the entry of (document, projector, slot) is reused while it is
// equal; a changed entry is baked at a quarter edge (at least 256) while edits follow each
// other within 500 ms, the projector queued for a full bake by the flush timer. Render: an
// equal entry of the render cache is reused, else a full bake is added. False when the
// bitmap, the bake or the file fails; the caches are then unchanged for the key.
bool RenderGoboTexture(const GoboRequest& request, cinema::BaseShader* shader, double aspect,
                       const GoboWindowValues& window, cinema::Int32 requested_edge, cinema::String* out_path);

// The flush timer's job (main thread): 500 ms after the last quick bake, marks the queued
// projectors of the active document changed so that they bake again at the full edge;
// earlier, waits the rest of the time.
void FlushGoboRebuilds();
// Arms the one-shot flush timer; false when it cannot be armed.
bool ScheduleGoboFlush(std::uint32_t delay_ms);
// Deletes every plain file of the folder whose name starts with "gobo_".
void DeleteOldGoboFiles(const cinema::Filename& folder);

// Forgets every cache, the queue and the counters (tests; a new process).
void ResetGoboCaches();

}  // namespace talvo
