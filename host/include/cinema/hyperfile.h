// The host's file of typed values, used by node data for their own block of the scene file.
// Values are read back in the order and with the types they were written; a read of the
// wrong type or past the end fails and leaves the target unchanged.
#pragma once

#include <vector>

#include "cinema/container.h"

namespace cinema {

class CINEMA_API HyperFile {
 public:
  struct Value {
    GeData data;
    bool is_bool = false;  // written by WriteBool (stored as an Int32 0 or 1)
  };

  HyperFile() = default;
  explicit HyperFile(std::vector<Value> values) : values_(std::move(values)) {}

  bool WriteInt32(Int32 v) { return Write({GeData(v)}); }
  bool WriteInt64(Int64 v) { return Write({GeData(v)}); }
  bool WriteFloat(Float v) { return Write({GeData(v)}); }
  bool WriteBool(bool v) { return Write({GeData(v), true}); }
  bool WriteVector(const Vector& v) { return Write({GeData(v)}); }
  bool WriteString(const String& v) { return Write({GeData(v)}); }
  bool WriteFilename(const Filename& v) { return Write({GeData(v)}); }
  bool WriteContainer(const BaseContainer& v) { return Write({GeData(v)}); }

  bool ReadInt32(Int32* v);
  bool ReadInt64(Int64* v);
  bool ReadFloat(Float* v);
  bool ReadBool(bool* v);
  bool ReadVector(Vector* v);
  bool ReadString(String* v);
  bool ReadFilename(Filename* v);
  bool ReadContainer(BaseContainer* v);

  // Set by the first failed read or write; the host reports file errors itself.
  bool HasError() const { return error_; }
  // A full disk: once the file holds this many values, every further write fails.
  void LimitWrites(std::size_t values) { write_limit_ = values; }
  const std::vector<Value>& Values() const { return values_; }

 private:
  bool Write(Value v);
  const GeData* Next(DataType type, bool is_bool);
  template <class T>
  bool Read(DataType type, bool is_bool, T* v, T (GeData::*get)() const);
  std::vector<Value> values_;
  std::size_t read_ = 0;
  std::size_t write_limit_ = static_cast<std::size_t>(-1);
  bool error_ = false;
};

}  // namespace cinema
