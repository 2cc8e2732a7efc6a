// The lock of the host's text work in cairo.
#pragma once

#include <mutex>

#include "cinema/types.h"

namespace cinema::internal {

// Held around every use of cairo's fonts (measuring and drawing text, and the end of a context
// that may hold a font). cairo keeps its fonts and their glyphs in caches shared by the whole
// process, and cairo 1.16 can deadlock two threads in them: one holding a font's lock waits for
// the glyph cache while the other, holding the glyph cache, evicts a glyph of that font and waits
// for the font. Threads that draw text (views drawn at once, a dialog beside them) meet there
// one at a time.
CINEMA_API std::mutex& CairoFontMutex();

}  // namespace cinema::internal
