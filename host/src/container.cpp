/*
 * Stores typed values under integer ids. GeData holds one value of several types and copies nested
 * containers and custom data deeply, so two values do not share them. BaseContainer keeps its
 * entries in a vector sorted by id; lookups, inserts and merges rely on that order, and its
 * getters fall back to a preset or an empty result. A link holds a node's GUID rather than a
 * pointer and is resolved against a document when read.
 */
#include "cinema/container.h"

#include <algorithm>

#include "cinema/document.h"

namespace cinema {

// A null node clears the link, as GUID 0 stands for no link.
void BaseLink::SetLink(const BaseList2D* node) { guid_ = node ? node->GetGUID() : 0; }

BaseList2D* BaseLink::GetLink(const BaseDocument* document) const {
  if (!document || guid_ == 0) return nullptr;
  return document->FindNodeByGUID(guid_);
}

GeData::GeData(const BaseContainer& v) : value_(ContainerHolder{std::make_unique<BaseContainer>(v)}) {}

// If the custom data cannot be copied, the value stays empty and reports type None.
GeData::GeData(const CustomDataType& v) {
  if (std::unique_ptr<CustomDataType> copy = CopyCustomData(v)) value_ = CustomHolder{std::move(copy)};
}

GeData::GeData(const GeData& other) { *this = other; }

GeData& GeData::operator=(const GeData& other) {
  if (this == &other) return *this;
  if (auto* c = std::get_if<ContainerHolder>(&other.value_)) {
    // The copy is finished before the old value is let go, so assigning from a container nested
    // inside this very value works.
    value_ = ContainerHolder{std::make_unique<BaseContainer>(*c->value)};
  } else if (auto* d = std::get_if<CustomHolder>(&other.value_)) {
    std::unique_ptr<CustomDataType> copy = CopyCustomData(*d->value);
    if (copy) {
      value_ = CustomHolder{std::move(copy)};
    } else {
      value_ = std::monostate{};
    }
  } else {
    std::visit(
        [this](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          // The holders own their data through unique_ptr and cannot be copied, so this branch
          // must not be compiled for them; both are handled above.
          if constexpr (!std::is_same_v<T, ContainerHolder> && !std::is_same_v<T, CustomHolder>) value_ = v;
        },
        other.value_);
  }
  return *this;
}

GeData::~GeData() = default;

Int32 GeData::GetType() const {
  // The cases follow the order of the variant's alternatives, so a change to that order has to be
  // made here too. Custom data reports its own type id.
  switch (value_.index()) {
    case 0: return Int32(DataType::None);
    case 1: return Int32(DataType::Int32);
    case 2: return Int32(DataType::Int64);
    case 3: return Int32(DataType::Float);
    case 4: return Int32(DataType::Vector);
    case 5: return Int32(DataType::Matrix);
    case 6: return Int32(DataType::String);
    case 7: return Int32(DataType::Filename);
    case 8: return Int32(DataType::Link);
    case 9: return Int32(DataType::Container);
    default: return std::get<CustomHolder>(value_).value->GetTypeId();
  }
}

Int32 GeData::GetInt32() const {
  if (auto* v = std::get_if<Int32>(&value_)) return *v;
  if (auto* v = std::get_if<Int64>(&value_)) return Int32(*v);
  if (auto* v = std::get_if<Float>(&value_)) {
    // Written as a negated range test so that NaN, which fails both comparisons, also gives 0.
    // Values in range lose their fraction: 3.9 becomes 3 and -3.9 becomes -3.
    if (!(*v >= -2147483648.0 && *v <= 2147483647.0)) return 0;
    return Int32(*v);
  }
  return 0;
}

Int64 GeData::GetInt64() const {
  if (auto* v = std::get_if<Int64>(&value_)) return *v;
  if (auto* v = std::get_if<Int32>(&value_)) return *v;
  if (auto* v = std::get_if<Float>(&value_)) {
    // The limit lies just inside the Int64 range, which ends near 9.22e18, so the conversion below
    // is defined. NaN gives 0 here as well.
    if (!(*v >= -9.2e18 && *v <= 9.2e18)) return 0;
    return Int64(*v);
  }
  return 0;
}

Float GeData::GetFloat() const {
  if (auto* v = std::get_if<Float>(&value_)) return *v;
  if (auto* v = std::get_if<Int32>(&value_)) return *v;
  if (auto* v = std::get_if<Int64>(&value_)) return Float(*v);
  return 0;
}

Vector GeData::GetVector() const {
  if (auto* v = std::get_if<Vector>(&value_)) return *v;
  return {};
}

Matrix GeData::GetMatrix() const {
  if (auto* v = std::get_if<Matrix>(&value_)) return *v;
  return {};
}

String GeData::GetString() const {
  if (auto* v = std::get_if<String>(&value_)) return *v;
  return {};
}

Filename GeData::GetFilename() const {
  if (auto* v = std::get_if<Filename>(&value_)) return *v;
  // Text is accepted as a file name, but not the other way round: GetString on a Filename value
  // returns an empty string.
  if (auto* v = std::get_if<String>(&value_)) return Filename(*v);
  return {};
}

BaseLink GeData::GetBaseLink() const {
  if (auto* v = std::get_if<BaseLink>(&value_)) return *v;
  return {};
}

// The container still belongs to this value, so the pointer must not be used after the value is
// replaced or destroyed.
const BaseContainer* GeData::GetContainer() const {
  if (auto* v = std::get_if<ContainerHolder>(&value_)) return v->value.get();
  return nullptr;
}

const CustomDataType* GeData::GetCustomDataType(Int32 type_id) const {
  if (auto* v = std::get_if<CustomHolder>(&value_))
    if (v->value->GetTypeId() == type_id) return v->value.get();
  return nullptr;
}

// Gives access to the owned data itself, so edits change this value in place. A different type id
// gives null.
CustomDataType* GeData::GetCustomDataTypeWritable(Int32 type_id) {
  if (auto* v = std::get_if<CustomHolder>(&value_))
    if (v->value->GetTypeId() == type_id) return v->value.get();
  return nullptr;
}

bool operator==(const GeData& a, const GeData& b) {
  // Values of different types are unequal even when their numbers agree: Int32 1 is not equal to
  // Float 1.0.
  if (a.value_.index() != b.value_.index()) return false;
  if (auto* c = std::get_if<GeData::ContainerHolder>(&a.value_))
    return *c->value == *std::get<GeData::ContainerHolder>(b.value_).value;
  if (auto* d = std::get_if<GeData::CustomHolder>(&a.value_)) {
    const auto& other = *std::get<GeData::CustomHolder>(b.value_).value;
    // The type ids are compared first, so CompareCustomData is reached only with two values of one
    // type.
    return d->value->GetTypeId() == other.GetTypeId() && CompareCustomData(*d->value, other) == 0;
  }
  return std::visit(
      [&b](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, GeData::ContainerHolder> || std::is_same_v<T, GeData::CustomHolder>) {
          return false;
        } else {
          return v == std::get<T>(b.value_);
        }
      },
      a.value_);
}

// ---- BaseContainer

static auto Find(const std::vector<std::pair<Int32, GeData>>& entries, Int32 id) {
  // Gives the first entry whose id is not below the key, so callers must still compare the id.
  // With ids 1, 5 and 9, key 6 gives the entry of 9, which is also where 6 would be inserted.
  return std::lower_bound(entries.begin(), entries.end(), id,
                          [](const std::pair<Int32, GeData>& e, Int32 key) { return e.first < key; });
}

// The pointer leads into the entry vector, so adding, removing or merging entries can invalidate
// it.
const GeData* BaseContainer::GetData(Int32 id) const {
  auto it = Find(entries_, id);
  return it != entries_.end() && it->first == id ? &it->second : nullptr;
}

GeData* BaseContainer::GetDataWritable(Int32 id) { return const_cast<GeData*>(GetData(id)); }

Int32 BaseContainer::GetType(Int32 id) const {
  const GeData* d = GetData(id);
  return d ? d->GetType() : Int32(DataType::None);
}

Int32 BaseContainer::GetInt32(Int32 id, Int32 preset) const {
  const GeData* d = GetData(id);
  // The preset stands in for a missing or empty entry. An entry that is not a number, such as a
  // String, gives 0 and not the preset.
  return d && !d->IsNone() ? d->GetInt32() : preset;
}

bool BaseContainer::GetBool(Int32 id, bool preset) const {
  const GeData* d = GetData(id);
  return d && !d->IsNone() ? d->GetBool() : preset;
}

Int64 BaseContainer::GetInt64(Int32 id, Int64 preset) const {
  const GeData* d = GetData(id);
  return d && !d->IsNone() ? d->GetInt64() : preset;
}

Float BaseContainer::GetFloat(Int32 id, Float preset) const {
  const GeData* d = GetData(id);
  return d && !d->IsNone() ? d->GetFloat() : preset;
}

Vector BaseContainer::GetVector(Int32 id, Vector preset) const {
  const GeData* d = GetData(id);
  // Unlike the number getters, this one and those for matrices and strings return the preset when
  // the stored type differs.
  return d && d->GetType() == Int32(DataType::Vector) ? d->GetVector() : preset;
}

Matrix BaseContainer::GetMatrix(Int32 id, const Matrix& preset) const {
  const GeData* d = GetData(id);
  return d && d->GetType() == Int32(DataType::Matrix) ? d->GetMatrix() : preset;
}

String BaseContainer::GetString(Int32 id, const String& preset) const {
  const GeData* d = GetData(id);
  return d && d->GetType() == Int32(DataType::String) ? d->GetString() : preset;
}

Filename BaseContainer::GetFilename(Int32 id, const Filename& preset) const {
  const GeData* d = GetData(id);
  if (!d) return preset;
  const Int32 t = d->GetType();
  return t == Int32(DataType::Filename) || t == Int32(DataType::String) ? d->GetFilename() : preset;
}

BaseList2D* BaseContainer::GetLink(Int32 id, const BaseDocument* document) const {
  const GeData* d = GetData(id);
  return d ? d->GetBaseLink().GetLink(document) : nullptr;
}

// Returns a copy, empty if the entry is missing or of another type. Changes to it do not reach
// this container; GetContainerInstance gives the stored one.
BaseContainer BaseContainer::GetContainer(Int32 id) const {
  const GeData* d = GetData(id);
  const BaseContainer* c = d ? d->GetContainer() : nullptr;
  return c ? *c : BaseContainer();
}

BaseContainer* BaseContainer::GetContainerInstance(Int32 id) {
  GeData* d = GetDataWritable(id);
  return d ? const_cast<BaseContainer*>(d->GetContainer()) : nullptr;
}

const BaseContainer* BaseContainer::GetContainerInstance(Int32 id) const {
  const GeData* d = GetData(id);
  return d ? d->GetContainer() : nullptr;
}

const CustomDataType* BaseContainer::GetCustomDataType(Int32 id, Int32 type_id) const {
  const GeData* d = GetData(id);
  return d ? d->GetCustomDataType(type_id) : nullptr;
}

// The value is taken by copy or move before the vector changes, so it may come from an entry of
// this same container.
void BaseContainer::SetData(Int32 id, GeData value) {
  auto it = Find(entries_, id);
  if (it != entries_.end() && it->first == id) {
    entries_[std::size_t(it - entries_.begin())].second = std::move(value);
  } else {
    // Find gave the first larger id, so inserting before it keeps the entries sorted and the ids
    // unique.
    entries_.insert(it, {id, std::move(value)});
  }
}

void BaseContainer::SetLink(Int32 id, const BaseList2D* node) {
  BaseLink link;
  link.SetLink(node);
  SetData(id, GeData(link));
}

bool BaseContainer::RemoveData(Int32 id) {
  auto it = Find(entries_, id);
  if (it == entries_.end() || it->first != id) return false;
  entries_.erase(it);
  return true;
}

// Both lists are sorted: one pass over the two instead of a search and an insert for each
// entry. Where every id is already held the values are assigned in place; otherwise the
// merged-in values are copied first, so that running short of memory leaves the entries as
// they were, and the merge itself only moves.
namespace {

// Room for a merged list and a few entries more: the parameters a node's first build or its
// links add to a container just filled from defaults or a file would otherwise each time
// reallocate the whole list (an entry is over 100 bytes) to twice its size.
std::size_t WithRoom(std::size_t n) { return n + n / 8 + 4; }

}  // namespace

// On an id held by both, the value of other wins; ids held by one side are kept.
void BaseContainer::MergeContainer(const BaseContainer& other) {
  if (&other == this || other.entries_.empty()) return;
  if (entries_.empty()) {
    if (entries_.capacity() < other.entries_.size()) entries_.reserve(WithRoom(other.entries_.size()));
    entries_ = other.entries_;
    return;
  }
  // Counts the ids that are new here. With 1, 3, 5 here and 3, 4 in other, the count is 1 and the
  // merged list has 3 + 1 = 4 entries.
  std::size_t missing = 0;
  auto mine = entries_.begin();
  for (const auto& entry : other.entries_) {
    while (mine != entries_.end() && mine->first < entry.first) ++mine;
    if (mine == entries_.end() || mine->first != entry.first) ++missing;
  }
  if (missing == 0) {
    mine = entries_.begin();
    // The inner loop needs no end check: with nothing missing, each id of other is known to be
    // found.
    for (const auto& entry : other.entries_) {
      while (mine->first < entry.first) ++mine;
      mine->second = entry.second;
    }
    return;
  }
  std::vector<std::pair<Int32, GeData>> theirs = other.entries_;
  std::vector<std::pair<Int32, GeData>> merged;
  merged.reserve(WithRoom(entries_.size() + missing));
  mine = entries_.begin();
  // For the same example: 1 moves over, the own 3 is skipped in favour of the other one, 4
  // follows, and the loop after this one adds 5.
  for (auto& entry : theirs) {
    for (; mine != entries_.end() && mine->first < entry.first; ++mine) merged.push_back(std::move(*mine));
    if (mine != entries_.end() && mine->first == entry.first) ++mine;
    merged.push_back(std::move(entry));
  }
  for (; mine != entries_.end(); ++mine) merged.push_back(std::move(*mine));
  entries_.swap(merged);
}

}  // namespace cinema
