// The host's in/exclude data type: an ordered list of object links, each with flags, as a
// light's exclusion list keeps it.
#pragma once

#include <vector>

#include "cinema/container.h"

namespace cinema {

inline constexpr Int32 kCustomDataTypeInExclude = 1009290;

class BaseObject;

class CINEMA_API InExcludeData : public CustomDataType {
 public:
  struct Entry {
    BaseLink link;
    Int32 flags = 0;
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  Int32 GetTypeId() const override { return kCustomDataTypeInExclude; }
  std::unique_ptr<CustomDataType> Clone() const override { return std::make_unique<InExcludeData>(*this); }
  bool Equals(const CustomDataType& other) const override;
  bool Write(HyperFile& file) const override;
  bool Read(HyperFile& file, Int32 level) override;

  // Appends a link to the node; false for null or a node already listed.
  bool InsertObject(const BaseList2D* node, Int32 flags);
  bool DeleteObject(Int32 index);
  Int32 GetObjectCount() const { return Int32(entries_.size()); }
  // The listed node in the document, or null when it is not there. Objects of generator caches
  // resolve too: they are looked up by identifier through the document's cache trees.
  BaseList2D* ObjectFromIndex(const BaseDocument* document, Int32 index) const;
  Int32 GetFlags(Int32 index) const;
  // The index of the node in the list, or -1.
  Int32 GetObjectIndex(const BaseList2D* node) const;
  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

// The object with the identifier among the document's objects and the objects of their
// caches and deform caches; null when none.
CINEMA_API BaseObject* FindObjectInCaches(const BaseDocument* document, UInt64 guid);

}  // namespace cinema
