/*
 * Builds the list of parameters a node shows, and applies edits to them as a user would.
 * LoadDescription finds the plugin's resource, LoadResourceEntries parses it and splices in its
 * includes, and type defaults are laid under each entry. Entries form a flat list in which a group
 * is followed by its contents, and the parent id in the settings gives the nesting.
 * EditParameterAsUser uses the built description to check and limit a value before setting it.
 */
#include "cinema/description.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <iterator>
#include <set>
#include <string>

#include "cinema/console.h"
#include "cinema/description_resource.h"
#include "cinema/document.h"
#include "cinema/node_data.h"
#include "cinema/object.h"
#include "host_state.h"

namespace cinema {

namespace {

Int32 ParentOf(const DescEntry& e) { return e.settings.GetInt32(kDescParentGroup); }

void Report(const ResourceError& error) { ApplicationOutput("Description resource: @", FormatResourceError(error)); }

// Missing is kept apart from Damaged so that an include can report the absent name at its own
// line; Damaged has already been reported where it arose.
enum class LoadResult { Ok, Missing, Damaged };

// Reads at most one byte more than a resource may hold, so the reader can refuse the file.
bool ReadResourceText(const Filename& file, std::string* text) {
  std::ifstream in(file.GetPath(), std::ios::binary);
  if (!in) return false;
  text->resize(kMaxDescriptionResourceBytes + 1);
  in.read(text->data(), std::streamsize(text->size()));
  text->resize(std::size_t(in.gcount()));
  // A file shorter than the buffer sets eofbit and failbit, which is the normal case here, so only
  // badbit counts as a failure.
  return !in.bad();
}

// The entries of resource "name" of the folder with its includes spliced in (an included
// resource may not include again).
LoadResult LoadResourceEntries(const Filename& folder, const std::string& name, bool allow_include,
                               std::vector<DescEntry>* out) {
  // Checked before the name becomes part of a path: it can then hold no dots or separators.
  if (!IsDescriptionResourceName(name)) {
    Report({name, 0, "not a resource name"});
    return LoadResult::Damaged;
  }
  const Filename file = folder + Filename("description") + Filename(String(name + ".desc"));
  const std::string path = file.GetString().GetUtf8();
  std::string text;
  if (!ReadResourceText(file, &text)) return LoadResult::Missing;
  DescriptionResource res;
  std::vector<ResourceError> errors;
  if (!ParseDescriptionResource(text, path, &res, &errors)) {
    for (const ResourceError& e : errors) Report(e);
    return LoadResult::Damaged;
  }
  // All ids of the including file are gathered first, so an include also clashes with an id that
  // stands after it.
  std::set<Int32> taken;
  for (const DescEntry& e : res.entries) taken.insert(e.id.GetFirstId());
  // Last first, so the positions of the earlier includes stay valid.
  for (auto inc = res.includes.rbegin(); inc != res.includes.rend(); ++inc) {
    const auto fail = [&](const std::string& reason) {
      Report({path, inc->line, reason});
      return LoadResult::Damaged;
    };
    if (!allow_include) return fail("an included resource cannot include another");
    std::vector<DescEntry> sub;
    const LoadResult r = LoadResourceEntries(folder, inc->name, false, &sub);
    if (r == LoadResult::Missing) return fail("included resource \"" + inc->name + "\" not found");
    if (r != LoadResult::Ok) return r;
    // Adds in 64 bits, so 2147483647 with offset 1 is refused instead of overflowing. A negative
    // offset is fine while the result stays above 0.
    const auto shift = [&](Int32 id, Int32* shifted) {
      const Int64 v = Int64(id) + inc->offset;
      if (v <= 0 || v > Int64(std::numeric_limits<Int32>::max())) return false;
      *shifted = Int32(v);
      return true;
    };
    for (DescEntry& e : sub) {
      // Top-level entries of the included file go into the group around the include; nested ones
      // keep their own parent, shifted. With offset 1000 inside group 100, entry 5 becomes 1005
      // under 100, and its child 6 becomes 1006 under 1005.
      Int32 id = 0, parent = inc->group;
      if (!shift(e.id.GetFirstId(), &id) || (ParentOf(e) != 0 && !shift(ParentOf(e), &parent)))
        return fail("offset " + std::to_string(inc->offset) + " takes id " + std::to_string(e.id.GetFirstId()) +
                    " of \"" + inc->name + "\" out of range");
      // The shifted ids join the set too, so two includes cannot bring in the same id.
      if (!taken.insert(id).second)
        return fail("id " + std::to_string(id) + " of included \"" + inc->name + "\" is taken");
      e.id = DescID(id);
      e.settings.SetInt32(kDescParentGroup, parent);
    }
    res.entries.insert(res.entries.begin() + std::ptrdiff_t(inc->position), std::make_move_iterator(sub.begin()),
                       std::make_move_iterator(sub.end()));
  }
  *out = std::move(res.entries);
  return LoadResult::Ok;
}

}  // namespace

// Starts by clearing, so after a failure the description is empty and does not keep its former
// entries.
bool Description::LoadDescription(Int32 type) {
  Clear();
  std::string name;
  Filename folder;
  {
    // Name and folder are copied out under the lock, which ends with this block.
    // GetCustomDataTypeDefault locks the same mutex further down.
    auto& state = internal::State();
    std::lock_guard lock(state.mutex);
    for (const auto& p : state.plugins) {
      if (p.info.id != type || p.info.description.IsEmpty()) continue;
      name = p.info.description.GetUtf8();
      if (auto f = state.resource_folders.find(p.module); f != state.resource_folders.end()) folder = f->second;
      break;
    }
  }
  if (name.empty() || !folder.IsPopulated()) return false;
  std::vector<DescEntry> entries;
  if (LoadResourceEntries(folder, name, true, &entries) != LoadResult::Ok) return false;
  for (DescEntry& e : entries) {
    // The type's defaults go in first and the resource's settings over them, so an animate or gui
    // option in the file wins.
    BaseContainer settings = GetCustomDataTypeDefault(e.settings.GetInt32(kDescDataType));
    settings.MergeContainer(e.settings);
    e.settings = std::move(settings);
  }
  entries_ = std::move(entries);
  type_ = type;
  return true;
}

void Description::Clear() {
  type_ = 0;
  entries_.clear();
}

// Gives entries_.size() when the id is absent; callers must test for that before indexing.
std::size_t Description::Find(const DescID& id) const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].id == id) return i;
  return entries_.size();
}

const BaseContainer* Description::GetSettings(const DescID& id) const {
  const std::size_t i = Find(id);
  return i < entries_.size() ? &entries_[i].settings : nullptr;
}

// The pointer leads into entries_ and holds only until entries are added, moved or cleared.
BaseContainer* Description::GetSettingsWritable(const DescID& id) {
  const std::size_t i = Find(id);
  return i < entries_.size() ? &entries_[i].settings : nullptr;
}

// A group counts as inside itself, and the top level (0) is inside nothing.
bool Description::IsInside(Int32 group, Int32 ancestor) const {
  // Bounded by the entry count, so a damaged parent chain cannot loop.
  for (std::size_t steps = 0; group != 0 && steps <= entries_.size(); ++steps) {
    if (group == ancestor) return true;
    const std::size_t i = Find(DescID(group));
    if (i == entries_.size()) return false;
    group = ParentOf(entries_[i]);
  }
  return false;
}

// Relies on a group's contents following it without a gap. For an entry without contents the
// result is i + 1.
std::size_t Description::SubtreeEnd(std::size_t i) const {
  const Int32 id = entries_[i].id.GetFirstId();
  std::size_t j = i + 1;
  while (j < entries_.size() && IsInside(ParentOf(entries_[j]), id)) ++j;
  return j;
}

// An entry that stays in its group is updated in place. One that goes to another group takes its
// whole subtree along, and an unknown id becomes a new entry.
bool Description::SetEntry(const DescID& id, const BaseContainer& settings, const DescID& group) {
  if (id.GetDepth() == 0) return false;
  const Int32 group_id = group.GetFirstId();
  std::size_t insert_at = entries_.size();
  if (group_id != 0) {
    const std::size_t g = Find(DescID(group_id));
    if (g == entries_.size() || entries_[g].settings.GetInt32(kDescDataType) != kDescTypeGroup) return false;
    // A group moved into itself or into one of its own descendants would close the parent chain
    // into a ring.
    if (IsInside(group_id, id.GetFirstId())) return false;
  }
  BaseContainer s = settings;
  s.SetInt32(kDescParentGroup, group_id);
  const std::size_t i = Find(id);
  if (i < entries_.size() && ParentOf(entries_[i]) == group_id) {
    entries_[i].settings = std::move(s);
    return true;
  }
  std::vector<DescEntry> moved;
  if (i < entries_.size()) {
    const std::size_t end = SubtreeEnd(i);
    moved.assign(std::make_move_iterator(entries_.begin() + std::ptrdiff_t(i)),
                 std::make_move_iterator(entries_.begin() + std::ptrdiff_t(end)));
    entries_.erase(entries_.begin() + std::ptrdiff_t(i), entries_.begin() + std::ptrdiff_t(end));
    // Only the moved entry gets new settings; its descendants still name the same parents.
    moved.front().settings = std::move(s);
  } else {
    moved.push_back({id, std::move(s)});
  }
  // The group is looked up again because the erase above may have shifted it.
  if (group_id != 0) insert_at = SubtreeEnd(Find(DescID(group_id)));
  entries_.insert(entries_.begin() + std::ptrdiff_t(insert_at), std::make_move_iterator(moved.begin()),
                  std::make_move_iterator(moved.end()));
  return true;
}

BaseContainer GetCustomDataTypeDefault(Int32 type) {
  BaseContainer s;
  s.SetInt32(kDescDataType, type);
  const bool inert = type == kDescTypeGroup || type == kDescTypeButton || type == kDescTypeStaticText ||
                     type == kDescTypeSeparator || type == Int32(DataType::Link) ||
                     type == Int32(DataType::Container) || type == Int32(DataType::None);
  s.SetInt32(kDescAnimate, inert ? kDescAnimateOff : kDescAnimateOn);
  auto& state = internal::State();
  std::lock_guard lock(state.mutex);
  for (const auto& p : state.plugins) {
    if (p.info.kind != PluginKind::CustomGui || !p.instance) continue;
    const auto* gui = static_cast<const CustomGuiData*>(p.instance.get());
    const Int32* types = nullptr;
    const Int32 count = gui->GetResourceDataType(types);
    // The first gui plugin that lists the type wins. A null list is skipped and a negative count
    // is treated as 0.
    if (types && std::find(types, types + std::max(count, 0), type) != types + std::max(count, 0)) {
      s.SetInt32(kDescCustomGui, gui->GetId());
      break;
    }
  }
  return s;
}

// The node's own code goes first. Unless it sets kDescFlagsDescLoaded, LoadDescription follows and
// clears whatever was added before.
bool BuildNodeDescription(const BaseList2D* node, Description* description) {
  if (!node || !description) return false;
  Int32 flags = kDescFlagsNone;
  if (const NodeData* data = node->GetNodeData(); data && !data->GetDDescription(node, description, flags))
    return false;
  if (flags & kDescFlagsDescLoaded) return true;
  return description->LoadDescription(node->GetType());
}

namespace {

// The value kept inside the entry's min and max, as the attribute manager keeps what is typed
// or dragged; other values as they are.
GeData WithinRange(const BaseContainer& settings, const GeData& value) {
  const GeData* lo = settings.GetData(kDescMin);
  const GeData* hi = settings.GetData(kDescMax);
  // A cycle is left out because its value is a key from a list, not a point in a range.
  if (value.GetType() == Int32(DataType::Int32) && !settings.GetData(kDescCycle) &&
      settings.GetInt32(kDescDataType) == Int32(DataType::Int32)) {
    Int32 v = value.GetInt32();
    if (lo && v < lo->GetInt32()) v = lo->GetInt32();
    if (hi && v > hi->GetInt32()) v = hi->GetInt32();
    return GeData(v);
  }
  if (value.GetType() == Int32(DataType::Float)) {
    Float v = value.GetFloat();
    if (lo && v < lo->GetFloat()) v = lo->GetFloat();
    if (hi && v > hi->GetFloat()) v = hi->GetFloat();
    return GeData(v);
  }
  return value;
}

}  // namespace

bool EditParameterAsUser(BaseList2D* node, const DescID& id, const GeData& typed, std::string* refusal) {
  if (refusal) refusal->clear();
  if (!node) return false;
  GeData value = typed;
  Description description;
  // Without a description, or without an entry for the id, the value is set as typed and
  // GetDEnabling is not asked.
  if (BuildNodeDescription(node, &description)) {
    if (const BaseContainer* settings = description.GetSettings(id)) {
      const NodeData* data = node->GetNodeData();
      if (data && !data->GetDEnabling(node, id, typed, 0, settings)) {
        if (refusal) *refusal = "it is disabled on the page";
        return false;
      }
      value = WithinRange(*settings, typed);
    }
  }
  BaseDocument* doc = node->GetDocument();
  if (doc) {
    // The undo step must record the node before SetParameter changes it. EndUndo runs before the
    // result is looked at, so a refused value closes the step as well.
    doc->StartUndo();
    doc->AddUndo(kUndoChangeParameters, node);
  }
  const bool set = node->SetParameter(id, value);
  if (doc) doc->EndUndo();
  if (!set) {
    if (refusal) *refusal = "the object refused the value";
    return false;
  }
  // Sent only after a successful set; data points at the caller's id, so it serves for the length
  // of this call.
  DescriptionPostSetValue data{&id};
  node->Message(kMsgDescriptionPostSetParameter, &data);
  return true;
}

// Returns what the node's Message returns, without asking GetDEnabling or opening an undo step.
bool PressDescriptionButton(BaseList2D* node, Int32 id) {
  if (!node) return false;
  DescriptionCommand command{DescID(id)};
  return node->Message(kMsgDescriptionCommand, &command);
}

}  // namespace cinema
