// Fuzzes the readers of the stored forms of the Calculation Block and Throw Ratio Scale values
// (a file of typed values read at a level): a value that reads keeps a mode the block has a tab
// for, writes, and reads back to the same stored form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cinema/hyperfile.h"
#include "ui/calc_block_data.h"
#include "ui/tr_scale_data.h"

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

// The stored values' bytes, so that NaNs compare too.
std::vector<unsigned char> Bytes(const HyperFile& file) {
  std::vector<unsigned char> out;
  for (const HyperFile::Value& v : file.Values()) {
    if (v.data.GetType() == Int32(DataType::Int32)) {
      const Int32 i = v.data.GetInt32();
      out.insert(out.end(), reinterpret_cast<const unsigned char*>(&i), reinterpret_cast<const unsigned char*>(&i) + 4);
    } else {
      const Float f = v.data.GetFloat();
      out.insert(out.end(), reinterpret_cast<const unsigned char*>(&f), reinterpret_cast<const unsigned char*>(&f) + 8);
    }
  }
  return out;
}

template <class Record>
void Check(const uint8_t* data, size_t size, Int32 level) {
  HyperFile file = ValuesOf(data, size);
  Record value;
  if (!value.Read(file, level)) return;
  if constexpr (std::is_same_v<Record, talvo::CalcBlockData>)
    if (value.mode < 1 || value.mode > 4) std::abort();
  HyperFile stored;
  if (!value.Write(stored)) std::abort();
  Record again;
  HyperFile reread(stored.Values());
  if (!again.Read(reread, 0)) std::abort();
  HyperFile restored;
  if (!again.Write(restored) || Bytes(restored) != Bytes(stored)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const Int32 level = static_cast<int8_t>(data[0]) % 3;
  Check<talvo::CalcBlockData>(data + 1, size - 1, level);
  Check<talvo::TrScaleData>(data + 1, size - 1, level);
  return 0;
}
