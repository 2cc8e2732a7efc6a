#include "mire/card_settings.h"

namespace common_drave::mire {

std::array<CardLabel, kCardSlots> DefaultCustomTexts() {
  std::array<CardLabel, kCardSlots> slots;
  for (int k = 0; k < kCardSlots; ++k) slots[k] = {true, "", 0.04, 0.78 + 0.06 * k, 0.035, 1.0};
  return slots;
}

std::array<CardImageSlot, kCardSlots> DefaultCardImages() {
  return {{{true, "", 0.04, 0.06, 0.12, 1.0}, {true, "", 0.96, 0.06, 0.12, 1.0}, {true, "", 0.96, 0.82, 0.12, 1.0}}};
}

}  // namespace common_drave::mire
