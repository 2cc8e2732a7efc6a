// Unpacks arbitrary bytes as a container, and packs them as an image and
// checks that the container unpacks to the same bytes.
#include <algorithm>
#include <cstdlib>

#include "projectordatabase/packed_database.h"

namespace {

uint64_t AnnouncedSize(const uint8_t* data) {
  uint64_t value = 0;
  for (int i = 15; i >= 8; --i) value = (value << 8) | data[i];
  return value;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace common_drave;
  const std::span<const uint8_t> input(data, size);
  // Announced sizes between 1 MiB and the maximum differ only in the size of
  // one zero-filled allocation; skip them to keep the runs fast.
  const bool packed = IsPackedDatabaseImage(data, size);
  if (packed && AnnouncedSize(data) > (1u << 20) && AnnouncedSize(data) <= kMaxPackedDatabaseImageBytes) {
    return 0;
  }

  std::vector<uint8_t> image = {0x5a};
  if (const Status unpacked = UnpackDatabaseImage(input, &image)) {
    Check(packed && data[4] == 1 && image.size() == AnnouncedSize(data) && unpacked.message().empty());
  } else {
    Check(!unpacked.message().empty() && image == std::vector<uint8_t>{0x5a});
  }

  std::vector<uint8_t> container;
  Check(PackDatabaseImage(input, &container).ok());
  Check(IsPackedDatabaseImage(container) && AnnouncedSize(container.data()) == size);
  std::vector<uint8_t> unpacked;
  Check(UnpackDatabaseImage(container, &unpacked).ok());
  Check(unpacked.size() == size && std::equal(unpacked.begin(), unpacked.end(), data));
  return 0;
}
