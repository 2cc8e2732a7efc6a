/*
 * Builds label strings for a card: the ratio text comes from the shared number formatter, and a
 * second text is dropped when the first holds it.
 */
#include "mire/card_texts.h"

#include "formatting/number_format.h"

namespace common_drave::mire {

std::string CardRatioText(int32_t ratio_w, int32_t ratio_h, int32_t disp_w, int32_t disp_h) {
  return FormatImageRatioText(ratio_w, ratio_h, disp_w, disp_h, false);
}

std::string TextUnlessContained(std::string_view first, std::string_view second) {
  if (second.empty() || first.find(second) != std::string_view::npos) return {};
  return std::string(second);
}

}  // namespace common_drave::mire
