/*
 * Keeps a sequence of typed values that Write appends and Next hands out in the same order.
 * Reading and writing share one error flag, and neither function clears it: after the first
 * failure later calls fail too, so a caller may chain calls and test the outcome once.
 */
#include "cinema/hyperfile.h"

#include "host_state.h"

namespace cinema {

bool HyperFile::Write(Value v) {
  // The limit counts values, not bytes.
  if (error_ || values_.size() >= write_limit_) {
    error_ = true;
    return false;
  }
  values_.push_back(std::move(v));
  return true;
}

const GeData* HyperFile::Next(DataType type, bool is_bool) {
  if (error_ || read_ >= values_.size()) {
    error_ = true;
    return nullptr;
  }
  const Value& v = values_[read_];
  // A bool shares the Int32 type and is told apart by its mark, so ReadInt32 on a stored bool
  // fails, as does ReadBool on a plain integer.
  const bool type_ok = v.data.GetType() == Int32(type) && (!is_bool || v.is_bool) && (is_bool || !v.is_bool);
  if (!type_ok) {
    error_ = true;
    return nullptr;
  }
  ++read_;
  // Points into values_, so it must be used before another Write can move the storage.
  return &v.data;
}

template <class T>
bool HyperFile::Read(DataType type, bool is_bool, T* v, T (GeData::*get)() const) {
  const GeData* d = Next(type, is_bool);
  if (!d) return false;
  // A null v skips the value, but its type is still checked.
  if (v) *v = (d->*get)();
  return true;
}

bool HyperFile::ReadInt32(Int32* v) { return Read(DataType::Int32, false, v, &GeData::GetInt32); }
bool HyperFile::ReadInt64(Int64* v) { return Read(DataType::Int64, false, v, &GeData::GetInt64); }
bool HyperFile::ReadFloat(Float* v) { return Read(DataType::Float, false, v, &GeData::GetFloat); }
bool HyperFile::ReadBool(bool* v) { return Read(DataType::Int32, true, v, &GeData::GetBool); }
bool HyperFile::ReadVector(Vector* v) { return Read(DataType::Vector, false, v, &GeData::GetVector); }
bool HyperFile::ReadString(String* v) { return Read(DataType::String, false, v, &GeData::GetString); }
bool HyperFile::ReadFilename(Filename* v) { return Read(DataType::Filename, false, v, &GeData::GetFilename); }

bool HyperFile::ReadContainer(BaseContainer* v) {
  const GeData* d = Next(DataType::Container, false);
  if (!d) return false;
  if (v && d->GetContainer()) *v = *d->GetContainer();
  return true;
}

}  // namespace cinema
