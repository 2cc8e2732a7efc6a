#include "projectormanager/manager_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace common_drave {
namespace {

ManagerGroupList Groups(std::initializer_list<ManagerGroupEntry> entries) { return entries; }

std::string Names(const ManagerGroupList& groups) {
  std::string out;
  for (const ManagerGroupEntry& g : groups) out += g.name + (g.collapsed ? "*" : "") + ",";
  return out;
}

TEST(ManagerRulesTest, SoloMutesEveryOtherRowAndClearingItUnmutesAll) {
  struct Case {
    std::vector<bool> solo, muted;
  } cases[] = {{{false, true, false, true}, {true, false, true, false}},
               {{false, false, false}, {false, false, false}},
               {{true}, {false}},
               {{}, {}}};
  for (const Case& c : cases) EXPECT_EQ(ReconcileSoloFlags(c.solo), c.muted);
}

TEST(ManagerRulesTest, CountsLiveRowsAndTheCutAllDecision) {
  const std::vector<ManagerFlags> rows{{true, true, false}, {true, false, false}, {true, true, true},
                                       {false, true, false}};
  const ManagerCounts counts = CountManagerRows(rows);
  EXPECT_EQ(counts.live, 1);
  EXPECT_EQ(counts.total, 4);
  EXPECT_FALSE(counts.allCut);
  EXPECT_FALSE(AllRowsCut(rows));

  const ManagerCounts none = CountManagerRows({});
  EXPECT_EQ(none.live, 0);
  EXPECT_EQ(none.total, 0);
  EXPECT_TRUE(none.allCut);
  EXPECT_TRUE(AllRowsCut({}));
  EXPECT_TRUE(AllRowsCut({{true, true, true}, {false, true, false}}));
}

TEST(ManagerRulesTest, SwitchToggleTurnsAllOnWhenAnyIsOff) {
  struct Case {
    std::vector<bool> bits;
    bool target;
  } cases[] = {{{true, true}, false}, {{true, false}, true}, {{false}, true}, {{}, false}};
  for (const Case& c : cases) EXPECT_EQ(SwitchToggleTargetOfBits(c.bits), c.target);
}

TEST(ManagerRulesTest, TriStatesCountLampsOnlyOnActiveRows) {
  struct Case {
    int on, count, state;
  } counts[] = {{3, 3, 2}, {1, 3, 1}, {0, 3, 0}, {0, 0, 0}};
  for (const Case& c : counts) EXPECT_EQ(CountTriState(c.on, c.count), c.state) << c.on << "/" << c.count;

  MemberStates s = MemberTriStates({{true, true, false}, {true, false, false}});
  EXPECT_EQ(s.active, 2);
  EXPECT_EQ(s.lamp, 1);
  EXPECT_EQ(DisplayTriState(s.active), 1);
  EXPECT_EQ(DisplayTriState(s.lamp), 2);

  s = MemberTriStates({{false, true, false}, {true, false, true}});
  EXPECT_EQ(s.active, 1);
  EXPECT_EQ(s.lamp, 0) << "a lamp on an inactive row adds nothing";

  s = MemberTriStates({});
  EXPECT_EQ(DisplayTriState(s.active), 0);
  EXPECT_EQ(DisplayTriState(s.lamp), 0);
}

TEST(ManagerRulesTest, UniqueGroupNames) {
  std::vector<std::string> full{"A"};
  for (int i = 1; i <= 999; ++i) full.push_back("A." + std::to_string(i));
  struct Case {
    std::vector<std::string> names;
    std::string base, result;
  } cases[] = {{{}, "", "Group"},
               {{"Group"}, "", "Group.1"},
               {{"Group", "Group.1"}, "Group", "Group.2"},
               {{"Group", "Group.2"}, "Group", "Group.1"},
               {{"group"}, "Group", "Group"},
               {full, "A", "A"}};
  for (const Case& c : cases) EXPECT_EQ(UniqueGroupName(c.names, c.base), c.result) << c.base;
}

TEST(ManagerRulesTest, ReconcileKeepsStoredGroupsThenAddsMemberGroupsInOrder) {
  const ManagerGroupList stored = Groups({{"B", false}, {"A", true}, {"", true}});
  EXPECT_EQ(Names(ReconcileGroupList(stored, {"A", "C", "", "C"})), "B,A*,C,");
  EXPECT_EQ(Names(ReconcileGroupList(Groups({{"A"}, {"A", true}}), {})), "A,A*,") << "duplicates stay";
  EXPECT_EQ(Names(PruneEmptyGroupList(Groups({{"A"}, {"B", true}}), {"B"})), "B*,");
}

TEST(ManagerRulesTest, GroupListEdits) {
  const ManagerGroupList ab = Groups({{"A"}, {"B", true}});
  const ManagerGroupList abc = Groups({{"A"}, {"B"}, {"C"}});
  struct Case {
    const char* what;
    ManagerGroupList result;
    std::string names;
  } cases[] = {
      {"add new", AddGroupToList(ab, "C"), "A,B*,C,"},
      {"add empty", AddGroupToList(ab, ""), "A,B*,"},
      {"add existing", AddGroupToList(ab, "B"), "A,B*,"},
      {"add differs in case", AddGroupToList(ab, "a"), "A,B*,a,"},
      {"rename onto existing", RenameGroupInList(ab, "A", "B"), "B,B*,"},
      {"rename missing", RenameGroupInList(ab, "X", "Y"), "A,B*,"},
      {"delete", DeleteGroupFromList(Groups({{"A"}, {"B"}, {"A"}}), "A"), "B,"},
      {"toggle every entry of the name", ToggleGroupCollapsedInList(Groups({{"A"}, {"B", true}, {"A"}}), "A"),
       "A*,B*,A*,"},
      {"move down", MoveGroupInList(abc, "A", 1), "B,A,C,"},
      {"move first up", MoveGroupInList(abc, "A", -1), "A,B,C,"},
      {"move last down", MoveGroupInList(abc, "C", 1), "A,B,C,"},
      {"move by two exchanges", MoveGroupInList(abc, "A", 2), "C,B,A,"},
      {"move missing", MoveGroupInList(abc, "X", 1), "A,B,C,"},
      {"move keeps the flag", MoveGroupInList(ab, "B", -1), "B*,A,"},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(c.result), c.names) << c.what;
  EXPECT_EQ(Names(ab), "A,B*,") << "inputs stay unchanged";
}

}  // namespace
}  // namespace common_drave
