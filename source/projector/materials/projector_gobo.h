// The gobo: a projector's slide baked into a square texture file on the texture RAM disk for
// lights that project a texture. Viewport bakes are cached per projector and slot, with quick
// low-resolution bakes while the designer edits and a full bake once editing pauses; render
// bakes are cached by equality, the least recently used forgotten beyond 128.
#pragma once

#include <cstdint>

#include "cinema/bitmap.h"
#include "cinema/document.h"
#include "mire/gobo_window.h"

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

// Bakes (or finds baked) the Test Pattern shader's card in the gobo square for the request
// (through TestPatternBakeRegion, in the UV window GoboWindow gives with the aspect) and gives
// the texture's path. Viewport: the entry of (document, projector, slot) is reused while it is
// equal; a changed entry is baked at a quarter edge (at least 256) while edits follow each
// other within 500 ms, the projector queued for a full bake by the flush timer. Render: an
// equal entry of the render cache is reused, else a full bake is added. False when the
// bitmap, the bake (any other shader) or the file fails; the caches are then unchanged for
// the key.
bool RenderGoboTexture(const GoboRequest& request, cinema::BaseShader* shader, double aspect,
                       const common_drave::mire::GoboSquare& window, cinema::Int32 requested_edge,
                       cinema::String* out_path);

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
