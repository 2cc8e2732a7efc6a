// The Test Pattern shader's card settings as parameters of its container: one row per setting
// (identifier, key, type and the field of the card-settings record it holds).
#pragma once

#include <span>

#include "cinema/container.h"
#include "mire/card_settings.h"

namespace talvo {

enum class CardParameterType { Integer, Number, Boolean, Colour, Text, FileName };

struct CardParameter {
  cinema::Int32 id;
  const char* key;  // the setting's name; "" for the rows of the lists (circle colours, slots)
  CardParameterType type;
  void* (*field)(common_drave::mire::CardSettings&);
};

// Identifiers of the card parameters read elsewhere.
enum : cinema::Int32 {
  kCardDisplayWidth = 1077,
  kCardDisplayHeight = 1078,
  kCardName = 1073,
  kCardLayoutVersion = 1190,
};

// The 60 named settings in their order, then the three circle colours (1116 to 1118), the
// three custom text slots (1200 + 10k to 1205 + 10k) and the three image slots (1250 + 10k to
// 1255 + 10k).
std::span<const CardParameter> CardParameters();

// Writes every card parameter of the record into the container.
void WriteCardSettings(const common_drave::mire::CardSettings& settings, cinema::BaseContainer& bc);
// The record of the container: each parameter it holds over the default of the record.
common_drave::mire::CardSettings CardSettingsOf(const cinema::BaseContainer& bc);

}  // namespace talvo
