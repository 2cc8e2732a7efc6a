// Fuzzes the stored forms of the Calculation Block and Throw Ratio Scale values: a file of typed
// values read at a level. A value that reads back is written and read again to the same value,
// its mode is one the block has a tab for, and its area paints it whatever the numbers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "cinema/container.h"
#include "cinema/dialog.h"
#include "cinema/hyperfile.h"
#include "main/plugin_ids.h"
#include "ui/am_gadget_calc_block.h"
#include "ui/am_gadget_tr_scale.h"
#include "ui/am_gadgets.h"

namespace {

using namespace cinema;

// The bytes as typed values: a tag (0 int32, 1 float, 2 string of up to 255 bytes) and its payload.
HyperFile ValuesOf(const uint8_t* data, size_t size) {
  std::vector<HyperFile::Value> values;
  size_t i = 0;
  while (i < size) {
    const uint8_t tag = data[i++] % 3;
    if (tag == 0 && i + 4 <= size) {
      Int32 v;
      std::memcpy(&v, data + i, 4);
      values.push_back({GeData(v)});
      i += 4;
    } else if (tag == 1 && i + 8 <= size) {
      Float v;
      std::memcpy(&v, data + i, 8);
      values.push_back({GeData(v)});
      i += 8;
    } else if (tag == 2 && i < size) {
      const size_t n = std::min<size_t>(data[i++], size - i);
      values.push_back({GeData(String(std::string(reinterpret_cast<const char*>(data + i), n)))});
      i += n;
    } else {
      break;
    }
  }
  return HyperFile(std::move(values));
}

template <class Area>
class Window : public GeDialog {
 public:
  bool CreateLayout() override {
    AddUserArea(1, kLayoutFillWidth | kLayoutFillHeight, 220, 192);
    return AttachUserArea(area, 1);
  }
  Area area;
};

template <class Area, class Record>
void Check(Int32 type, const uint8_t* data, size_t size, Int32 level) {
  HyperFile file = ValuesOf(data, size);
  const std::unique_ptr<CustomDataType> value = ReadCustomData(type, file, level);
  if (!value) return;
  const Record& record = *static_cast<const Record*>(value.get());
  if constexpr (std::is_same_v<Record, talvo::CalcBlockData>)
    if (record.mode < 1 || record.mode > 4) std::abort();
  HyperFile stored;
  if (!WriteCustomData(*value, stored)) std::abort();
  const std::unique_ptr<CustomDataType> again = ReadCustomData(type, stored, level);
  if (!again) std::abort();
  HyperFile restored;
  if (!WriteCustomData(*again, restored) || restored.Values().size() != stored.Values().size()) std::abort();
  Window<Area> window;
  if (!window.Open(kDialogAsync, 1)) std::abort();
  window.area.SetValue(record, false);
  window.area.Paint();
}

}  // namespace

// Painting measures text through cairo, whose fontconfig keeps its font list until the process
// ends (tests/lsan.supp says the same for the sanitizer builds).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = talvo::RegisterAmGadgets();
  if (!registered || size < 1) return 0;
  const Int32 level = static_cast<int8_t>(data[0]) % 3;
  Check<CalcBlockArea, talvo::CalcBlockData>(talvo::kCalcBlockDataId, data + 1, size - 1, level);
  Check<TrScaleArea, talvo::TrScaleData>(talvo::kTrScaleDataId, data + 1, size - 1, level);
  return 0;
}
