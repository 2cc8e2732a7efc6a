#include "projectormanager/manager_rules.h"

#include <algorithm>
#include <utility>

#include "records/string_list.h"

namespace common_drave {

namespace {

bool Listed(const ManagerGroupList& groups, const std::string& name) {
  return std::any_of(groups.begin(), groups.end(), [&](const ManagerGroupEntry& g) { return g.name == name; });
}

}  // namespace

std::vector<bool> ReconcileSoloFlags(const std::vector<bool>& solo) {
  const bool any = std::find(solo.begin(), solo.end(), true) != solo.end();
  std::vector<bool> muted(solo.size(), false);
  if (any)
    for (size_t i = 0; i < solo.size(); ++i) muted[i] = !solo[i];
  return muted;
}

std::string UniqueGroupName(const std::vector<std::string>& names, const std::string& base_in) {
  const std::string base = base_in.empty() ? std::string("Group") : base_in;
  if (!StringListContains(names, base)) return base;
  for (int i = 1; i <= 999; ++i) {
    std::string candidate = base + "." + std::to_string(i);
    if (!StringListContains(names, candidate)) return candidate;
  }
  return base;
}

ManagerCounts CountManagerRows(const std::vector<ManagerFlags>& rows) {
  ManagerCounts counts;
  counts.total = static_cast<int>(rows.size());
  for (const ManagerFlags& r : rows)
    if (IsLitAndNotCut(r.active, r.lamp, r.muted)) ++counts.live;
  counts.allCut = counts.live == 0;
  return counts;
}

bool AllRowsCut(const std::vector<ManagerFlags>& rows) {
  return std::none_of(rows.begin(), rows.end(),
                      [](const ManagerFlags& r) { return IsLitAndNotCut(r.active, r.lamp, r.muted); });
}

bool SwitchToggleTargetOfBits(const std::vector<bool>& bits) {
  return std::find(bits.begin(), bits.end(), false) != bits.end();
}

int CountTriState(int on_count, int count) {
  if (count > 0 && on_count == count) return 2;
  return on_count > 0 ? 1 : 0;
}

MemberStates MemberTriStates(const std::vector<ManagerFlags>& rows) {
  int active = 0;
  int lamp = 0;
  for (const ManagerFlags& r : rows) {
    if (!r.active) continue;
    ++active;
    if (r.lamp) ++lamp;
  }
  const int n = static_cast<int>(rows.size());
  return {CountTriState(active, n), CountTriState(lamp, n)};
}

int DisplayTriState(int counting_state) {
  if (counting_state == 2) return 1;
  if (counting_state == 1) return 2;
  return 0;
}

ManagerGroupList ReconcileGroupList(const ManagerGroupList& groups, const std::vector<std::string>& member_names) {
  ManagerGroupList out;
  for (const ManagerGroupEntry& g : groups)
    if (!g.name.empty()) out.push_back(g);
  for (const std::string& name : member_names)
    if (!name.empty() && !Listed(out, name)) out.push_back({name, false});
  return out;
}

ManagerGroupList PruneEmptyGroupList(const ManagerGroupList& groups, const std::vector<std::string>& member_names) {
  ManagerGroupList out;
  for (const ManagerGroupEntry& g : groups)
    if (StringListContains(member_names, g.name)) out.push_back(g);
  return out;
}

ManagerGroupList AddGroupToList(const ManagerGroupList& groups, const std::string& name) {
  ManagerGroupList out = groups;
  std::vector<std::string> names;
  for (const ManagerGroupEntry& g : groups) names.push_back(g.name);
  if (!name.empty() && !StringListContains(names, name)) out.push_back({name, false});
  return out;
}

ManagerGroupList RenameGroupInList(const ManagerGroupList& groups, const std::string& old_name,
                                   const std::string& new_name) {
  ManagerGroupList out = groups;
  for (ManagerGroupEntry& g : out)
    if (g.name == old_name) g.name = new_name;
  return out;
}

ManagerGroupList DeleteGroupFromList(const ManagerGroupList& groups, const std::string& name) {
  ManagerGroupList out = groups;
  std::erase_if(out, [&](const ManagerGroupEntry& g) { return g.name == name; });
  return out;
}

ManagerGroupList MoveGroupInList(const ManagerGroupList& groups, const std::string& name, int delta) {
  ManagerGroupList out = groups;
  const auto it = std::find_if(out.begin(), out.end(), [&](const ManagerGroupEntry& g) { return g.name == name; });
  if (it == out.end()) return out;
  const long long i = it - out.begin();
  const long long j = i + static_cast<long long>(delta);
  if (j >= 0 && j < static_cast<long long>(out.size())) std::swap(out[i], out[j]);
  return out;
}

ManagerGroupList ToggleGroupCollapsedInList(const ManagerGroupList& groups, const std::string& name) {
  ManagerGroupList out = groups;
  for (ManagerGroupEntry& g : out)
    if (g.name == name) g.collapsed = !g.collapsed;
  return out;
}

}  // namespace common_drave
