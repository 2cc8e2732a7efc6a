// The projector manager without its window: rows read from projector objects, the group list
// kept in the scene hook's container, and the manager's rules applied to projectors.
#pragma once

#include <string>
#include <vector>

#include "cinema/document.h"
#include "projectormanager/manager_rules.h"

namespace talvo {

struct ManagerRow {
  bool active = true;
  bool lamp = true;
  bool slide = true;
  bool locked = false;
  bool solo = false;
  bool muted = false;
  cinema::Vector colour{0.769, 0.275, 0.184};
  std::string group;
  double width = 0;
  double rotation = 0;
  bool rotationFixed = false;
};

struct ManagerGroup {
  std::string name;
  bool collapsed = false;

  bool operator==(const ManagerGroup&) const = default;
};

using ManagerGroups = std::vector<ManagerGroup>;

// Sub-container of the scene hook's container that holds the group list.
inline constexpr cinema::Int32 kManagerGroupsContainer = 9200;

// The default row for a null object or one without a data container.
ManagerRow ReadManagerRow(const cinema::BaseObject* op);

bool ManagerCutAllTarget(const std::vector<cinema::BaseObject*>& projectors);
bool SwitchToggleTarget(const std::vector<cinema::BaseObject*>& projectors, cinema::Int32 id);
void CountManager(const std::vector<ManagerRow>& rows, int& live, bool& all_cut);
// Display encoding: 1 all, 2 mixed, 0 none.
void GroupTriStates(const std::vector<ManagerRow>& rows, int& active_state, int& lamp_state);

ManagerGroups AddGroup(const ManagerGroups& groups, const std::string& name);
ManagerGroups RenameGroup(const ManagerGroups& groups, const std::string& old_name, const std::string& new_name);
ManagerGroups DeleteGroup(const ManagerGroups& groups, const std::string& name);
ManagerGroups ToggleGroupCollapsed(const ManagerGroups& groups, const std::string& name);
ManagerGroups ReconcileGroups(const ManagerGroups& groups, const std::vector<std::string>& member_names);
ManagerGroups PruneEmptyGroups(const ManagerGroups& groups, const std::vector<std::string>& member_names);
ManagerGroups MoveGroup(const ManagerGroups& groups, const std::string& name, int delta, bool& changed);

// Writes each projector's muted switch from the solo switches; true when any was rewritten.
bool ReconcileSolo(const std::vector<cinema::BaseObject*>& projectors);
bool ReconcileSoloInDocument(cinema::BaseDocument* doc);

ManagerGroups LoadManagerGroups(cinema::BaseDocument* doc);
void SaveManagerGroups(cinema::BaseDocument* doc, const ManagerGroups& groups);
std::string MakeUniqueGroupName(cinema::BaseDocument* doc, const std::string& base);

void SetProjectorGroup(cinema::BaseObject* op, const std::string& group);
void SetProjectorFloat(cinema::BaseObject* op, cinema::Int32 id, double value);
// A new null object appended to the list; throws std::runtime_error when none can be made.
cinema::BaseObject* AppendNewNullObject(std::vector<cinema::BaseObject*>& objects);

}  // namespace talvo
