// Fuzzes the reader of the Info Sheet value's stored form (typed file values read at a level):
// a read never touches a field it does not reach, and a value that reads writes and reads back
// equal at the current level.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cinema/hyperfile.h"
#include "ui/info_sheet_data.h"

namespace {

using namespace cinema;

constexpr int32_t kUntouched = -424242;

// Five bytes a value: an odd tag byte gives an int32, an even one a float of the four bytes.
HyperFile ValuesOf(const uint8_t* data, size_t size) {
  std::vector<HyperFile::Value> values;
  for (size_t i = 0; i + 5 <= size; i += 5) {
    int32_t v;
    std::memcpy(&v, data + i + 1, 4);
    if (data[i] & 1) {
      values.push_back({GeData(Int32(v))});
    } else {
      float f;
      std::memcpy(&f, &v, 4);
      values.push_back({GeData(Float(f))});
    }
  }
  return HyperFile(std::move(values));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const Int32 level = static_cast<int8_t>(data[0]) % 3;  // -2 .. 2
  HyperFile file = ValuesOf(data + 1, size - 1);
  talvo::InfoSheetData value;
  value.model = value.lens = value.frame = kUntouched;
  const bool read = value.Read(file, level);
  if (level < 0 && (!read || value.model != kUntouched)) std::abort();
  if (level == 0 && value.frame != kUntouched) std::abort();
  if (!read) return 0;
  HyperFile stored;
  if (!value.Write(stored) || stored.Values().size() != 3) std::abort();
  talvo::InfoSheetData again;
  HyperFile reread(stored.Values());
  if (!again.Read(reread, 1) || again.model != value.model || again.lens != value.lens || again.frame != value.frame)
    std::abort();
  return 0;
}
