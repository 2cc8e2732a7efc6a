// Typed values (GeData), parameter containers (BaseContainer), custom data and links.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "cinema/types.h"

namespace cinema {

class BaseContainer;
class BaseList2D;
class BaseDocument;
class HyperFile;

// Value types. A custom data value reports the identifier of its registered type instead.
enum class DataType : Int32 {
  None = 0,
  Int32 = 1,
  Int64 = 2,
  Float = 3,
  Vector = 4,
  Matrix = 5,
  String = 6,
  Link = 7,
  Container = 8,
  Filename = 131,
};

// Base of every custom data type (gradients, gadget records, ...). A plug-in's type is
// created, copied, compared, freed and stored by its registered CustomDataTypeClass
// (node_data.h); the host's own types, which have no class, do it themselves through the
// virtual operations below (whose defaults fail: a copy gives null, a read or write false).
// Values live in host memory, so that a value made by a class's AllocData and one made by new
// are freed alike.
class CINEMA_API CustomDataType {
 public:
  virtual ~CustomDataType() = default;
  virtual Int32 GetTypeId() const = 0;
  virtual std::unique_ptr<CustomDataType> Clone() const { return nullptr; }
  virtual bool Equals(const CustomDataType& other) const { return false; }
  // Persisted form (scene files): a sequence of typed file values.
  virtual bool Write(HyperFile& file) const { return false; }
  virtual bool Read(HyperFile& file, Int32 level) { return false; }

  static void* operator new(std::size_t size);
  static void* operator new(std::size_t, void* where) noexcept { return where; }
  static void operator delete(void* block) noexcept;
};

// Through the registered class of the value's type when there is one, else the value's own
// operations: a copy (null when it cannot be made), 0 when a equals b (else -1 or 1), and the
// persisted form.
CINEMA_API std::unique_ptr<CustomDataType> CopyCustomData(const CustomDataType& value);
CINEMA_API Int32 CompareCustomData(const CustomDataType& a, const CustomDataType& b);
CINEMA_API bool WriteCustomData(const CustomDataType& value, HyperFile& file);
// A new value of the type read from the file stored at the level; null when the type is
// unknown, cannot be allocated or the read fails.
CINEMA_API std::unique_ptr<CustomDataType> ReadCustomData(Int32 type, HyperFile& file, Int32 level);

// A link to a node, resolved within a document by the node's 64-bit identifier.
class CINEMA_API BaseLink {
 public:
  BaseLink() = default;
  explicit BaseLink(UInt64 guid) : guid_(guid) {}
  void SetLink(const BaseList2D* node);
  // The linked node when it is part of the document; null otherwise.
  BaseList2D* GetLink(const BaseDocument* document) const;
  UInt64 GetGuid() const { return guid_; }
  friend bool operator==(const BaseLink&, const BaseLink&) = default;

 private:
  UInt64 guid_ = 0;
};

// One typed value; an empty GeData has type None.
class CINEMA_API GeData {
 public:
  GeData() = default;
  GeData(Int32 v) : value_(v) {}
  GeData(bool v) : value_(Int32(v ? 1 : 0)) {}
  GeData(Int64 v) : value_(v) {}
  GeData(Float v) : value_(v) {}
  GeData(const Vector& v) : value_(v) {}
  GeData(const Matrix& v) : value_(v) {}
  GeData(const String& v) : value_(v) {}
  GeData(const char* v) : value_(String(v)) {}
  GeData(const Filename& v) : value_(v) {}
  GeData(const BaseLink& v) : value_(v) {}
  GeData(const BaseContainer& v);
  // A copy of the value (CopyCustomData); an empty GeData when it cannot be made.
  GeData(const CustomDataType& v);

  GeData(const GeData& other);
  GeData& operator=(const GeData& other);
  GeData(GeData&&) noexcept = default;
  GeData& operator=(GeData&&) noexcept = default;
  ~GeData();

  // DataType as an integer, or the custom type identifier.
  Int32 GetType() const;
  bool IsNone() const { return value_.index() == 0; }

  // Reads convert between the numeric types; other mismatches give the default.
  Int32 GetInt32() const;
  bool GetBool() const { return GetInt32() != 0; }
  Int64 GetInt64() const;
  Float GetFloat() const;
  Vector GetVector() const;
  Matrix GetMatrix() const;
  String GetString() const;
  Filename GetFilename() const;
  BaseLink GetBaseLink() const;
  const BaseContainer* GetContainer() const;
  // The custom value when it is of the given type; null otherwise.
  const CustomDataType* GetCustomDataType(Int32 type_id) const;
  CustomDataType* GetCustomDataTypeWritable(Int32 type_id);

  friend CINEMA_API bool operator==(const GeData& a, const GeData& b);

 private:
  struct CustomHolder {
    std::unique_ptr<CustomDataType> value;
  };
  struct ContainerHolder {
    std::unique_ptr<BaseContainer> value;
  };
  std::variant<std::monostate, Int32, Int64, Float, Vector, Matrix, String, Filename, BaseLink, ContainerHolder,
               CustomHolder>
      value_;
};

// An ordered set of (identifier, value) entries; absent entries are told apart from
// present ones, and reads of absent entries give the caller's default.
class CINEMA_API BaseContainer {
 public:
  BaseContainer() = default;
  explicit BaseContainer(Int32 id) : id_(id) {}

  Int32 GetId() const { return id_; }
  void SetId(Int32 id) { id_ = id; }

  // Null when absent.
  const GeData* GetData(Int32 id) const;
  GeData* GetDataWritable(Int32 id);
  // DataType::None (as an integer) when absent.
  Int32 GetType(Int32 id) const;
  bool Contains(Int32 id) const { return GetData(id) != nullptr; }

  Int32 GetInt32(Int32 id, Int32 preset = 0) const;
  bool GetBool(Int32 id, bool preset = false) const;
  Int64 GetInt64(Int32 id, Int64 preset = 0) const;
  Float GetFloat(Int32 id, Float preset = 0) const;
  Vector GetVector(Int32 id, Vector preset = {}) const;
  Matrix GetMatrix(Int32 id, const Matrix& preset = {}) const;
  String GetString(Int32 id, const String& preset = {}) const;
  Filename GetFilename(Int32 id, const Filename& preset = {}) const;
  BaseList2D* GetLink(Int32 id, const BaseDocument* document) const;
  // A copy of the sub-container; an empty container when absent.
  BaseContainer GetContainer(Int32 id) const;
  // The stored sub-container itself; null when absent.
  BaseContainer* GetContainerInstance(Int32 id);
  const BaseContainer* GetContainerInstance(Int32 id) const;
  const CustomDataType* GetCustomDataType(Int32 id, Int32 type_id) const;

  void SetData(Int32 id, GeData value);
  void SetInt32(Int32 id, Int32 v) { SetData(id, GeData(v)); }
  void SetBool(Int32 id, bool v) { SetData(id, GeData(v)); }
  void SetInt64(Int32 id, Int64 v) { SetData(id, GeData(v)); }
  void SetFloat(Int32 id, Float v) { SetData(id, GeData(v)); }
  void SetVector(Int32 id, const Vector& v) { SetData(id, GeData(v)); }
  void SetMatrix(Int32 id, const Matrix& v) { SetData(id, GeData(v)); }
  void SetString(Int32 id, const String& v) { SetData(id, GeData(v)); }
  void SetFilename(Int32 id, const Filename& v) { SetData(id, GeData(v)); }
  void SetLink(Int32 id, const BaseList2D* node);
  void SetContainer(Int32 id, const BaseContainer& v) { SetData(id, GeData(v)); }
  bool RemoveData(Int32 id);
  void FlushAll() { entries_.clear(); }

  // Copies every entry of the other container over this one; entries only here stay.
  void MergeContainer(const BaseContainer& other);

  // Entries in ascending identifier order.
  const std::vector<std::pair<Int32, GeData>>& Entries() const { return entries_; }
  bool IsEmpty() const { return entries_.empty(); }

  friend bool operator==(const BaseContainer&, const BaseContainer&) = default;

 private:
  Int32 id_ = 0;
  std::vector<std::pair<Int32, GeData>> entries_;
};

// Parameter address: one level per step into sub-descriptions.
struct DescLevel {
  Int32 id = 0;
  Int32 dtype = 0;
  Int32 creator = 0;
  friend bool operator==(const DescLevel&, const DescLevel&) = default;
};

class CINEMA_API DescID {
 public:
  DescID() = default;
  DescID(Int32 id) : levels_{DescLevel{id}} {}
  DescID(DescLevel a) : levels_{a} {}
  DescID(DescLevel a, DescLevel b) : levels_{a, b} {}
  Int32 GetDepth() const { return Int32(levels_.size()); }
  const DescLevel& operator[](Int32 i) const { return levels_[std::size_t(i)]; }
  // First level's identifier; 0 for an empty address.
  Int32 GetFirstId() const { return levels_.empty() ? 0 : levels_.front().id; }
  friend bool operator==(const DescID&, const DescID&) = default;

 private:
  std::vector<DescLevel> levels_;
};

// Flags of GetParameter / SetParameter / GetDDescription.
enum : Int32 {
  kDescFlagsNone = 0,
  kDescFlagsGetParamGot = 2,   // GetDParameter handled the read
  kDescFlagsSetParamSet = 2,   // SetDParameter handled the write
  kDescFlagsDescLoaded = 2,    // GetDDescription loaded the description
};

}  // namespace cinema
