// Pictures of the card's image slots and database textures: any bytes decode to a picture
// within the cap or to none.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "mire/card_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto image = common_drave::mire::DecodeCardImage(std::span<const uint8_t>(data, size), int64_t{1} << 20);
  if (!image.Empty() && image.rgba.size() != std::size_t(image.width) * std::size_t(image.height) * 4) std::abort();
  return 0;
}
