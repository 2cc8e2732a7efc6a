// Prepared test cards: the card picture of a settings record with its sampler, drawn once and
// shared by every shader that shows the same settings.
#pragma once

#include <cstddef>
#include <memory>

#include "mire/card_sampler.h"
#include "mire/card_settings.h"

namespace talvo {

// The prepared card of the settings: kept in a small process-wide cache keyed by the
// settings (and the sizes and times of their image files), under its mutex. A card handed out
// stays valid for its holder when the cache drops it. The labels use the plug-in's font; a
// picture file of an image slot that cannot be read or decoded (or is too large) shows no
// picture and prints "[Projector] cannot read card image @" each time the card's layers are
// drawn (cards that differ only in their labels share the layers: the last two are kept). A
// scale in (0, 1) draws the card that much smaller (see RenderCardPicture). Cards are drawn
// outside the cache's lock, so several threads may draw theirs at once. A card with a
// first_level keeps only its levels from that one on (see CardSampler); a cached card that
// keeps more serves.
std::shared_ptr<const common_drave::mire::CardSampler> PrepareCard(const common_drave::mire::CardSettings& settings,
                                                                   double scale = 1.0, std::size_t first_level = 0);

// Drops every cached card, the cached layers and the font; holders keep theirs.
void ClearCardCache();

}  // namespace talvo
