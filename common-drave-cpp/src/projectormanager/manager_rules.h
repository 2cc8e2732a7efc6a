#pragma once

// The projector manager's rules over plain flags and group lists: solo muting, counts,
// the CUT ALL and switch toggle targets, tri-states, group names and the group list edits.
// Every list rule returns a new list and leaves its input alone.

#include <string>
#include <vector>

namespace common_drave {

struct ManagerGroupEntry {
  std::string name;
  bool collapsed = false;

  bool operator==(const ManagerGroupEntry&) const = default;
};

using ManagerGroupList = std::vector<ManagerGroupEntry>;

// (active, lamp, muted) of one manager row.
struct ManagerFlags {
  bool active = true;
  bool lamp = true;
  bool muted = false;
};

struct ManagerCounts {
  int live = 0;
  int total = 0;
  bool allCut = true;
};

// Counting encoding: 2 all, 1 some, 0 none.
struct MemberStates {
  int active = 0;
  int lamp = 0;
};

// With any solo set, every row that is not soloed is muted; with none, nothing is.
std::vector<bool> ReconcileSoloFlags(const std::vector<bool>& solo);

// The base ("Group" when empty) when free, else the first free "base.i" for i = 1..999,
// else the base.
std::string UniqueGroupName(const std::vector<std::string>& names, const std::string& base);

inline bool IsLitAndNotCut(bool a, bool b, bool c) { return a && b && !c; }
inline bool AllThreeFlags(bool a, bool b, bool c) { return a && b && c; }

ManagerCounts CountManagerRows(const std::vector<ManagerFlags>& rows);
bool AllRowsCut(const std::vector<ManagerFlags>& rows);

// True at the first clear bit; false when all are set or the list is empty.
bool SwitchToggleTargetOfBits(const std::vector<bool>& bits);

int CountTriState(int on_count, int count);
// A lamp counts only on an active row; muted plays no part.
MemberStates MemberTriStates(const std::vector<ManagerFlags>& rows);
// Maps the counting encoding to the display one (1 all, 2 mixed, 0 none).
int DisplayTriState(int counting_state);

// Stored non-empty entries in order, then the member names not yet listed, expanded.
ManagerGroupList ReconcileGroupList(const ManagerGroupList& groups, const std::vector<std::string>& member_names);
// The entries some member names, in order.
ManagerGroupList PruneEmptyGroupList(const ManagerGroupList& groups, const std::vector<std::string>& member_names);
ManagerGroupList AddGroupToList(const ManagerGroupList& groups, const std::string& name);
// No check that the new name is free: renaming onto a listed name leaves both entries.
ManagerGroupList RenameGroupInList(const ManagerGroupList& groups, const std::string& old_name,
                                   const std::string& new_name);
ManagerGroupList DeleteGroupFromList(const ManagerGroupList& groups, const std::string& name);
// Exchanges the first entry of that name with the one delta places away, when there is one.
ManagerGroupList MoveGroupInList(const ManagerGroupList& groups, const std::string& name, int delta);
ManagerGroupList ToggleGroupCollapsedInList(const ManagerGroupList& groups, const std::string& name);

}  // namespace common_drave
