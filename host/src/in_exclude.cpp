/*
 * Keeps an ordered list of linked nodes with flags. Entries hold links identified by GUID rather
 * than node pointers, so ObjectFromIndex needs a document to resolve them in: it asks the link
 * first and then searches the objects in caches. Write and Read carry the same GUIDs and flags
 * through a file.
 */
#include "cinema/in_exclude.h"

#include "cinema/document.h"
#include "cinema/hyperfile.h"
#include "render_scene.h"

namespace cinema {
namespace {
constexpr Int32 kMaxEntries = 1 << 20;
}

bool InExcludeData::Equals(const CustomDataType& other) const {
  // Another class of custom data yields null here and compares as unequal.
  const auto* o = dynamic_cast<const InExcludeData*>(&other);
  return o && o->entries_ == entries_;
}

bool InExcludeData::Write(HyperFile& f) const {
  bool ok = f.WriteInt32(Int32(entries_.size()));
  for (const Entry& e : entries_) ok = ok && f.WriteInt64(Int64(e.link.GetGuid())) && f.WriteInt32(e.flags);
  return ok;
}

bool InExcludeData::Read(HyperFile& f, Int32) {
  Int32 n = 0;
  if (!f.ReadInt32(&n) || n < 0 || n > kMaxEntries) return false;
  // Read into a local list and moved over at the end, so a failure part-way leaves the present
  // entries as they were.
  std::vector<Entry> read;
  for (Int32 i = 0; i < n; ++i) {
    Int64 guid = 0;
    Entry e;
    if (!f.ReadInt64(&guid) || !f.ReadInt32(&e.flags)) return false;
    e.link = BaseLink(UInt64(guid));
    read.push_back(e);
  }
  entries_ = std::move(read);
  return true;
}

bool InExcludeData::InsertObject(const BaseList2D* node, Int32 flags) {
  // A node already listed is refused and keeps the flags it had.
  if (!node || GetObjectIndex(node) >= 0) return false;
  Entry e;
  e.link.SetLink(node);
  e.flags = flags;
  entries_.push_back(e);
  return true;
}

bool InExcludeData::DeleteObject(Int32 index) {
  if (index < 0 || index >= GetObjectCount()) return false;
  // Later entries move down by one, so indexes taken before the deletion no longer match.
  entries_.erase(entries_.begin() + index);
  return true;
}

BaseList2D* InExcludeData::ObjectFromIndex(const BaseDocument* document, Int32 index) const {
  if (!document || index < 0 || index >= GetObjectCount()) return nullptr;
  const BaseLink& link = entries_[std::size_t(index)].link;
  if (BaseList2D* node = link.GetLink(document)) return node;
  return FindObjectInCaches(document, link.GetGuid());
}

Int32 InExcludeData::GetFlags(Int32 index) const {
  return index >= 0 && index < GetObjectCount() ? entries_[std::size_t(index)].flags : 0;
}

Int32 InExcludeData::GetObjectIndex(const BaseList2D* node) const {
  if (!node) return -1;
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].link.GetGuid() == node->GetGUID()) return Int32(i);
  return -1;
}

BaseObject* FindObjectInCaches(const BaseDocument* document, UInt64 guid) {
  // Zero marks a link to nothing and must not be searched for.
  if (!document || guid == 0) return nullptr;
  return render::WalkDeep(document->GetFirstObject(), [guid](BaseObject* op) { return op->GetGUID() == guid; });
}

}  // namespace cinema
