#include "mire/card_settings.h"

namespace common_drave::mire {

std::array<CardLabel, kCardSlots> DefaultCustomTexts() {
  // The heights as written, not 0.78 + 0.06 k, whose sums are not these decimals.
  return {{{true, "", 0.04, 0.78, 0.035, 1.0}, {true, "", 0.04, 0.84, 0.035, 1.0}, {true, "", 0.04, 0.90, 0.035, 1.0}}};
}

std::array<CardImageSlot, kCardSlots> DefaultCardImages() {
  return {{{true, "", 0.04, 0.06, 0.12, 1.0}, {true, "", 0.96, 0.06, 0.12, 1.0}, {true, "", 0.96, 0.82, 0.12, 1.0}}};
}

}  // namespace common_drave::mire
