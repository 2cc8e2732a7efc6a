// Values of custom data types: host memory, and the operations the host runs through the
// registered class of a type (or the value's own, for the host's built-in types).
#include <cstdlib>
#include <new>

#include "cinema/container.h"
#include "cinema/hyperfile.h"
#include "cinema/node_data.h"
#include "cinema/plugins.h"

namespace cinema {

void* CustomDataType::operator new(std::size_t size) {
  // Host memory is calloc'd and freed with free (NewMemClear / DeleteMem).
  if (void* block = std::calloc(1, size ? size : 1)) return block;
  throw std::bad_alloc();
}

void CustomDataType::operator delete(void* block) noexcept { std::free(block); }

std::unique_ptr<CustomDataType> CopyCustomData(const CustomDataType& value) {
  const CustomDataTypeClass* cls = FindCustomDataTypePlugin(value.GetTypeId());
  if (!cls) return value.Clone();
  CustomDataType* copy = cls->AllocData();
  if (!copy) return nullptr;
  if (!cls->CopyData(&value, copy)) {
    cls->FreeData(copy);
    return nullptr;
  }
  return std::unique_ptr<CustomDataType>(copy);
}

Int32 CompareCustomData(const CustomDataType& a, const CustomDataType& b) {
  if (a.GetTypeId() != b.GetTypeId()) return a.GetTypeId() < b.GetTypeId() ? -1 : 1;
  if (const CustomDataTypeClass* cls = FindCustomDataTypePlugin(a.GetTypeId())) return cls->Compare(&a, &b);
  return a.Equals(b) ? 0 : 1;
}

bool WriteCustomData(const CustomDataType& value, HyperFile& file) {
  if (const CustomDataTypeClass* cls = FindCustomDataTypePlugin(value.GetTypeId()))
    return cls->WriteData(&value, &file);
  return value.Write(file);
}

std::unique_ptr<CustomDataType> ReadCustomData(Int32 type, HyperFile& file, Int32 level) {
  const CustomDataTypeClass* cls = FindCustomDataTypePlugin(type);
  if (!cls) return nullptr;
  CustomDataType* value = cls->AllocData();
  if (!value) return nullptr;
  if (!cls->ReadData(value, &file, level)) {
    cls->FreeData(value);
    return nullptr;
  }
  return std::unique_ptr<CustomDataType>(value);
}

}  // namespace cinema
