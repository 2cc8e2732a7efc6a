#include "cinema/hyperfile.h"

#include "host_state.h"

namespace cinema {

bool HyperFile::Write(Value v) {
  if (error_) return false;
  values_.push_back(std::move(v));
  return true;
}

const GeData* HyperFile::Next(DataType type, bool is_bool) {
  if (error_ || read_ >= values_.size()) {
    error_ = true;
    return nullptr;
  }
  const Value& v = values_[read_];
  const bool type_ok = v.data.GetType() == Int32(type) && (!is_bool || v.is_bool) && (is_bool || !v.is_bool);
  if (!type_ok) {
    error_ = true;
    return nullptr;
  }
  ++read_;
  return &v.data;
}

bool HyperFile::ReadInt32(Int32* v) {
  const GeData* d = Next(DataType::Int32, false);
  if (!d) return false;
  if (v) *v = d->GetInt32();
  return true;
}

bool HyperFile::ReadInt64(Int64* v) {
  const GeData* d = Next(DataType::Int64, false);
  if (!d) return false;
  if (v) *v = d->GetInt64();
  return true;
}

bool HyperFile::ReadFloat(Float* v) {
  const GeData* d = Next(DataType::Float, false);
  if (!d) return false;
  if (v) *v = d->GetFloat();
  return true;
}

bool HyperFile::ReadBool(bool* v) {
  const GeData* d = Next(DataType::Int32, true);
  if (!d) return false;
  if (v) *v = d->GetBool();
  return true;
}

bool HyperFile::ReadVector(Vector* v) {
  const GeData* d = Next(DataType::Vector, false);
  if (!d) return false;
  if (v) *v = d->GetVector();
  return true;
}

bool HyperFile::ReadString(String* v) {
  const GeData* d = Next(DataType::String, false);
  if (!d) return false;
  if (v) *v = d->GetString();
  return true;
}

bool HyperFile::ReadFilename(Filename* v) {
  const GeData* d = Next(DataType::Filename, false);
  if (!d) return false;
  if (v) *v = d->GetFilename();
  return true;
}

bool HyperFile::ReadContainer(BaseContainer* v) {
  const GeData* d = Next(DataType::Container, false);
  if (!d) return false;
  if (v && d->GetContainer()) *v = *d->GetContainer();
  return true;
}

}  // namespace cinema
