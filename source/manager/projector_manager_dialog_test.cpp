// The manager window in the host: what its panels paint and what clicks on them change.
#include "manager/projector_manager_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <filesystem>
#include <string>
#include <vector>

#include "cinema/entry.h"
#include "cinema/host_app.h"
#include "cinema/plugins.h"
#include "cinema/threads.h"
#include "cinema/view.h"
#include "core/background_threads.h"
#include "manager/projector_manager_command.h"
#include "manager/projector_manager_rows.h"
#include "module_fixture.h"
#include "projector/projector_generator.h"
#include "projector/projector_interaction.h"
#include "projector/projector_params.h"
#include "projector/projector_switches.h"
#include "projector/viewport/viewport_resources.h"
#include "projectordatabase/database_registry.h"
#include "scenehook/projector_scenehook.h"
#include "ui/drawn_text.h"

namespace talvo {
namespace {

using namespace cinema;

// Drives the projector manager window inside the test host and checks what its panels paint, what
// their clicks change in the document and how many undo steps that takes. The fixture starts each
// test with an active document holding the projectors Front, Left and Right, the last two in the
// group Stage. Open runs the registered command and returns its dialog. The input helpers paint an
// area, look up a click zone in it and play mouse or key events at its screen position. Results
// are then read from the objects or from the area's recorded draw list, so a change made directly
// to the document needs a Rebuild before the dialog's items reflect it.
class ManagerDialogTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(RegisterAmGadgets());
    ASSERT_TRUE(RegisterProjectorGenerator());
    ASSERT_TRUE(RegisterProjectorSceneHook());
    ASSERT_TRUE(RegisterProjectorManagerCommand());
    doc_ = BaseDocument::Alloc();
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
    // Hierarchy order is Front, Left, Right, but the list shows groups first, so the rows become 0
    // Stage, 1 Left, 2 Right and 3 Front. Most row numbers in the tests rest on this. A projector
    // added here, or another group, shifts them.
    front_ = Add("Front");
    left_ = Add("Left", "Stage");
    right_ = Add("Right", "Stage");
    SaveManagerGroups(doc_, {{"Stage", false}});
  }
  BaseObject* Add(const std::string& name, const std::string& group = {}) {
    BaseObject* op = BaseObject::Alloc(kProjectorGeneratorId);
    op->SetName(String(name));
    // The new object goes in after the last top-level one, so hierarchy order equals the order of
    // the Add calls. Last walks from the first object and would dereference null in an empty
    // document, which is why the first insertion passes no predecessor.
    doc_->InsertObject(op, nullptr, doc_->GetFirstObject() ? Last() : nullptr);
    if (!group.empty()) SetProjectorGroup(op, group);
    return op;
  }
  BaseObject* Last() {
    BaseObject* op = doc_->GetFirstObject();
    while (op->GetNext()) op = op->GetNext();
    return op;
  }
  ProjectorManagerDialog* Open() {
    CommandData* command = FindCommandPlugin(kProjectorManagerCommandId);
    EXPECT_NE(command, nullptr);
    // A failed command or an empty dialog list ends in null, which the tests catch with their own
    // ASSERT_NE. Execute receives the fixture's document, yet what the window shows comes from the
    // active one.
    if (!command || !command->Execute(doc_)) return nullptr;
    std::vector<GeDialog*> open = OpenDialogs();
    // The newest open dialog is taken to be the one just opened. Tests that open the window
    // repeatedly close it at the end of each round, so that rounds do not pile up dialogs.
    return open.empty() ? nullptr : dynamic_cast<ProjectorManagerDialog*>(open.back());
  }
  // Presses and releases at the centre of the zone of the action on the item, through the dialog's input.
  static void Click(ProjectorManagerDialog* dlg, VtDrawnArea& area, Int32 action, Int32 value) {
    dlg->Update();
    area.Paint();
    // The search runs from the back, so when several zones carry the same action and value the one
    // added last is taken. Painting first matters, because the zones describe the latest paint.
    const auto zone = std::find_if(area.zones.rbegin(), area.zones.rend(), [&](const ClickZone& z) {
      return z.action == action && z.value == value;
    });
    // A fatal assertion leaves this helper only; the calling test carries on without the click
    // having been played.
    ASSERT_NE(zone, area.zones.rend()) << "no zone " << action << " on " << value;
    GadgetRect rect;
    ASSERT_TRUE(dlg->GetGadgetRect(area.GetId(), &rect));
    // Zones are in the area's own coordinates, while dialog input is in those of the gadget
    // rectangle, so its origin is added. A zone from 40 to 60 in an area placed at x 10 is pressed
    // at 60.
    const Float x = rect.x + (zone->x1 + zone->x2) / 2, y = rect.y + (zone->y1 + zone->y2) / 2;
    PlayDialogInput(dlg, InputTimeline{{{0, InputEventType::MouseDown, x, y}, {10, InputEventType::MouseUp, x, y}}});
  }
  // The centre of the zone of the action on the item, in screen pixels.
  static std::pair<Float, Float> At(ProjectorManagerDialog* dlg, VtDrawnArea& area, Int32 action, Int32 value) {
    dlg->Update();
    area.Paint();
    const auto zone = std::find_if(area.zones.rbegin(), area.zones.rend(), [&](const ClickZone& z) {
      return z.action == action && z.value == value;
    });
    EXPECT_NE(zone, area.zones.rend()) << "no zone " << action << " on " << value;
    GadgetRect rect;
    EXPECT_TRUE(dlg->GetGadgetRect(area.GetId(), &rect));
    // GoogleTest's fatal assertions need a function returning void, so this one records a failure
    // with EXPECT and returns a harmless point instead of dereferencing the end iterator.
    if (zone == area.zones.rend()) return {0, 0};
    return {rect.x + (zone->x1 + zone->x2) / 2, rect.y + (zone->y1 + zone->y2) / 2};
  }
  // Presses at from, moves in steps to to and lets go there.
  static void Drag(ProjectorManagerDialog* dlg, std::pair<Float, Float> from, std::pair<Float, Float> to) {
    // Starting a little after the current timer keeps the events of successive drags in rising
    // time order.
    const UInt32 t0 = GeGetTimer() + 10;
    InputTimeline t;
    t.events.push_back({t0, InputEventType::MouseDown, from.first, from.second});
    // Eight equal steps, 40 ms apart, with the last one already at the end point: a drag of 20
    // pixels moves 2.5 at a time. The release at 400 ms therefore brings no further movement, and
    // rows lying between the two ends are really passed over.
    for (int k = 1; k <= 8; ++k)
      t.events.push_back({t0 + UInt32(40 * k), InputEventType::MouseMove, from.first + (to.first - from.first) * k / 8,
                          from.second + (to.second - from.second) * k / 8});
    t.events.push_back({t0 + 400, InputEventType::MouseUp, to.first, to.second});
    PlayDialogInput(dlg, t);
  }
  static void Keys(ProjectorManagerDialog* dlg, const std::vector<std::pair<Int32, std::string>>& keys) {
    InputTimeline t;
    UInt32 time = GeGetTimer();
    for (const auto& [key, text] : keys) {
      // The time is advanced inside the initialiser, so each key comes 10 ms after the one before,
      // the first 10 ms after the current timer.
      InputEvent e{time += 10, InputEventType::KeyDown};
      e.key = key, e.text = text;
      t.events.push_back(e);
    }
    PlayDialogInput(dlg, t);
  }
  static std::string Count(ManagerHeader& header) {
    header.Paint();
    // Finds the live count by its " ON" ending among all texts of the header. An empty result
    // means that no such text was painted, which fails any comparison with a count.
    for (const std::string& t : header.GetDrawList().Texts())
      if (t.find(" ON") != std::string::npos) return t;
    return "";
  }
  // The names painted in the list, top to bottom, without the column header band.
  static std::vector<std::string> RowTexts(ManagerList& list) {
    list.Paint();
    std::vector<std::pair<Int32, std::string>> rows;
    // Every text below the header band is taken, so a group row yields two entries, its name and
    // its member count, as in "Stage", "2".
    for (const AreaTextOp& t : list.GetDrawList().All<AreaTextOp>())
      if (t.y >= list.headerHeight) rows.push_back({t.y, t.text});
    // Rows are sorted by height alone. The sort has to be stable: texts on one line share the same
    // y and must keep the order they were drawn in, or the count could come before the group's
    // name.
    std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (auto& r : rows) out.push_back(r.second);
    return out;
  }
  // Reads the flag from the object itself, so the answer does not depend on whether the dialog has
  // rebuilt.
  static bool Active(BaseObject* op) { return ReadManagerRow(op).active; }

  BaseDocument* doc_ = nullptr;
  BaseObject *front_ = nullptr, *left_ = nullptr, *right_ = nullptr;
};

// The cases run in turn on one document, so each sets both the collapsed state and the solo flag
// instead of relying on the case before. The count covers projectors and not visible rows: with
// Stage collapsed it still reads 3 / 3, while a solo on Front mutes the other two and gives 1 / 3.
TEST_F(ManagerDialogTest, PaintsGroupsFirstThenUngroupedRowsAndTheLiveCount) {
  struct Case {
    const char* what;
    bool collapsed;
    bool soloFront;
    std::vector<std::string> rows;
    std::string count;
  };
  const std::vector<Case> cases = {
      {"expanded group", false, false, {"Stage", "2", "Left", "Right", "Front"}, "3 / 3 ON"},
      {"collapsed group", true, false, {"Stage", "2", "Front"}, "3 / 3 ON"},
      {"front soloed mutes the others", false, true, {"Stage", "2", "Left", "Right", "Front"}, "1 / 3 ON"},
  };
  for (const Case& c : cases) {
    SaveManagerGroups(doc_, {{"Stage", c.collapsed}});
    SetProjectorFlag(front_, kManagerSolo, c.soloFront);
    // Setting the flag alone does not work out which other projectors it mutes; this call does
    // that before the window opens and counts them.
    ReconcileSoloInDocument(doc_);
    ProjectorManagerDialog* dlg = Open();
    ASSERT_NE(dlg, nullptr) << c.what;
    EXPECT_EQ(dlg->GetTitle().GetUtf8(), "Projector Manager");
    EXPECT_EQ(RowTexts(dlg->list), c.rows) << c.what;
    EXPECT_EQ(Count(dlg->header), c.count) << c.what;
    dlg->Close();
  }
}

TEST_F(ManagerDialogTest, EmptySceneSaysSoAndCountsNothing) {
  // The fixture's document with its three projectors still exists, but it is no longer the active
  // one. The empty list proves that the window reads the active document, even though Open hands
  // the command the fixture's.
  BaseDocument* empty = BaseDocument::Alloc();
  InsertBaseDocument(empty);
  SetActiveDocument(empty);
  ProjectorManagerDialog* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(RowTexts(dlg->list), std::vector<std::string>{"No projector in this scene."});
  EXPECT_EQ(Count(dlg->header), "0 / 0 ON");
  dlg->Close();
}

// A click on the group row acts on its members together: with Left and Right both on, one click
// turns both off, leaves Front alone and takes a single undo step. Each case is undone before the
// next, so both start with all three projectors on.
TEST_F(ManagerDialogTest, EachSwitchClickIsOneUndoStep) {
  ProjectorManagerDialog* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  // Rows: 0 Stage, 1 Left, 2 Right, 3 Front.
  struct Case {
    const char* what;
    Int32 action, row;
    std::vector<bool> active;  // Front, Left, Right after the click
    std::string count;
  };
  const std::vector<Case> cases = {
      {"A on a projector row", kManagerSwitchActive, 3, {false, true, true}, "2 / 3 ON"},
      {"A on the group row", kManagerSwitchActive, 0, {true, false, false}, "1 / 3 ON"},
  };
  for (const Case& c : cases) {
    const Int32 undo = doc_->GetUndoCount();
    Click(dlg, dlg->list, c.action, c.row);
    EXPECT_EQ((std::vector<bool>{Active(front_), Active(left_), Active(right_)}), c.active) << c.what;
    EXPECT_EQ(Count(dlg->header), c.count) << c.what;
    EXPECT_EQ(doc_->GetUndoCount(), undo + 1) << c.what;
    ASSERT_TRUE(doc_->DoUndo());
    EXPECT_TRUE(Active(front_) && Active(left_) && Active(right_)) << c.what;
    // Undo has changed the document behind the dialog. Rebuilding brings the items back in step,
    // so the next click starts from rows that show the restored flags.
    dlg->Rebuild();
  }
  dlg->Close();
}

TEST_F(ManagerDialogTest, SoloClickMutesTheOthersAndLockedRowsShowTheNotice) {
  ProjectorManagerDialog* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  Click(dlg, dlg->list, kManagerSoloSwitch, 3);
  EXPECT_TRUE(ReadManagerRow(left_).muted && ReadManagerRow(right_).muted);
  EXPECT_FALSE(ReadManagerRow(front_).muted);
  EXPECT_EQ(Count(dlg->header), "1 / 3 ON");
  // One undo must take back Front's solo flag and the muting of the other two together. If the
  // muting were recorded apart, Left would still be muted here.
  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_FALSE(ReadManagerRow(left_).muted || ReadManagerRow(front_).solo);
  dlg->Rebuild();

  Click(dlg, dlg->list, kManagerLock, 3);
  EXPECT_TRUE(ReadManagerRow(front_).locked);
  // The press reaches the locked row but changes nothing; the footer's notice is the only reply.
  // The same text is expected when a locked row's colour swatch is clicked.
  Click(dlg, dlg->list, kManagerSwitchActive, 3);
  EXPECT_TRUE(Active(front_));
  EXPECT_EQ(dlg->footer.notice, "Locked -- unlock the row to change it");
  // CUT ALL leaves the locked projector on; the next click clears the notice.
  Click(dlg, dlg->header, kManagerCutAll, 0);
  EXPECT_TRUE(dlg->footer.notice.empty());
  EXPECT_EQ((std::vector<bool>{Active(front_), Active(left_), Active(right_)}), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(Count(dlg->header), "1 / 3 ON");
  dlg->Close();
}

// The pressed row decides the value painted: Left was on, so the stroke turns rows off, and Right,
// being off already, has nothing to change. The drag from row 1 to row 3 passes row 2 on its way.
TEST_F(ManagerDialogTest, DragPaintingASwitchSetsEveryPassedRowInOneUndoStep) {
  ProjectorManagerDialog* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  SetProjectorFlag(right_, kManagerActive, false);  // already off: gets no paint
  dlg->Rebuild();
  const Int32 undo = doc_->GetUndoCount();
  Drag(dlg, At(dlg, dlg->list, kManagerSwitchActive, 1), At(dlg, dlg->list, kManagerSwitchActive, 3));
  EXPECT_EQ((std::vector<bool>{Active(front_), Active(left_), Active(right_)}), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(Count(dlg->header), "0 / 3 ON");
  EXPECT_EQ(doc_->GetUndoCount(), undo + 1);
  ASSERT_TRUE(doc_->DoUndo());
  // Undo returns to the state just before the stroke, in which Right was already off. It does not
  // switch on every row that was passed.
  EXPECT_EQ((std::vector<bool>{Active(front_), Active(left_), Active(right_)}), (std::vector<bool>{true, true, false}));
  dlg->Close();
}

// The row under the pointer at release decides the group. Dropping Front on the Stage row puts it
// into Stage, and dropping Left on Front, which has no group, takes Left out of its own. In the
// second case Left is painted after Front because ungrouped rows also follow hierarchy order.
TEST_F(ManagerDialogTest, DraggingARowMovesItsProjectorBetweenGroups) {
  struct Case {
    const char* what;
    BaseObject** dragged;
    Int32 row;
    Int32 dropAction, dropRow;  // the zone dropped on
    std::string group;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases = {
      {"ungrouped row onto the group row", &front_, 3, kManagerSelect, 0, "Stage",
       {"Stage", "3", "Front", "Left", "Right"}},  // members in hierarchy order
      {"member row onto an ungrouped row", &left_, 1, kManagerSelect, 3, "", {"Stage", "1", "Right", "Front", "Left"}},
  };
  for (const Case& c : cases) {
    ProjectorManagerDialog* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    const Int32 undo = doc_->GetUndoCount();
    Drag(dlg, At(dlg, dlg->list, kManagerSelect, c.row), At(dlg, dlg->list, c.dropAction, c.dropRow));
    EXPECT_EQ(ReadManagerRow(*c.dragged).group, c.group) << c.what;
    EXPECT_EQ(RowTexts(dlg->list), c.rows) << c.what;
    EXPECT_EQ(doc_->GetUndoCount(), undo + 1) << c.what;
    // Undoing the move restores the starting layout, on which the row numbers of the next case
    // depend.
    ASSERT_TRUE(doc_->DoUndo());
    dlg->Close();
  }
}

TEST_F(ManagerDialogTest, APressWithoutMovingSelectsTheRow) {
  ProjectorManagerDialog* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  const auto front = At(dlg, dlg->list, kManagerSelect, 3);
  // Two pixels each way is still a click and not a row drag. The press then selects Front and
  // leaves its group empty, where a move would have run the drop handling.
  Drag(dlg, front, {front.first + 2, front.second + 2});
  EXPECT_EQ(doc_->GetActiveObjects(), std::vector<BaseObject*>{front_});
  EXPECT_TRUE(ReadManagerRow(front_).group.empty());
  dlg->Close();
}

// Opening the field selects the whole name, so the first key typed replaces it: the result is
// "Beam" and not "FrontBeam". Enter on an unchanged name closes the field without an undo step,
// just as Escape does, so undo holds no empty renames.
TEST_F(ManagerDialogTest, DoubleClickOpensTheRenameFieldEnterRenamesEscapeCancels) {
  struct Case {
    const char* what;
    std::vector<std::pair<Int32, std::string>> keys;
    std::string name;
    Int32 undoSteps;
  };
  const std::vector<Case> cases = {
      {"typed name and Enter", {{'B', "B"}, {'e', "e"}, {'a', "a"}, {'m', "m"}, {kKeyEnter, ""}}, "Beam", 1},
      {"Escape", {{'B', "B"}, {kKeyEscape, ""}}, "Front", 0},
      {"Enter with the name unchanged", {{kKeyEnter, ""}}, "Front", 0},
  };
  for (const Case& c : cases) {
    ProjectorManagerDialog* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    const auto [x, y] = At(dlg, dlg->list, kManagerSelect, 3);
    PlayDialogInput(dlg, InputTimeline{{{0, InputEventType::DoubleClick, x, y}}});
    ASSERT_TRUE(dlg->list.field.active) << c.what;
    EXPECT_EQ(dlg->list.field.text, "Front") << c.what;
    EXPECT_EQ(doc_->GetActiveObjects(), std::vector<BaseObject*>{front_}) << c.what;
    // Counted after the double click, so that whatever selecting the row may record is kept out of
    // the rename's own count.
    const Int32 undo = doc_->GetUndoCount();
    Keys(dlg, c.keys);
    EXPECT_FALSE(dlg->list.field.active) << c.what;
    EXPECT_EQ(front_->GetName().GetUtf8(), c.name) << c.what;
    // Front is ungrouped and the last row, so its painted name is the last text in the list.
    EXPECT_EQ(RowTexts(dlg->list).back(), c.name) << c.what;
    EXPECT_EQ(doc_->GetUndoCount(), undo + c.undoSteps) << c.what;
    if (c.undoSteps) {
      ASSERT_TRUE(doc_->DoUndo());
      EXPECT_EQ(front_->GetName().GetUtf8(), "Front") << c.what;
    }
    dlg->Close();
  }
}

// On a group row a double click has another meaning than on a projector row: it replaces the
// selection with the members and opens no rename field. Front is selected beforehand to show that
// the old selection is dropped.
TEST_F(ManagerDialogTest, ADoubleClickOnAGroupsNameSelectsItsMembersAndShowsThem) {
  ProjectorManagerDialog* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  doc_->SetActiveObject(front_, kSelectionNew);
  dlg->Rebuild();
  Int32 group = -1;
  for (std::size_t i = 0; i < dlg->items.size(); ++i)
    if (dlg->items[i].isGroup && dlg->items[i].name == "Stage") group = Int32(i);
  ASSERT_GE(group, 0);
  const auto [x, y] = At(dlg, dlg->list, kManagerSelect, group);
  PlayDialogInput(dlg, InputTimeline{{{0, InputEventType::DoubleClick, x, y}}});
  EXPECT_EQ(doc_->GetActiveObjects(), (std::vector<BaseObject*>{left_, right_}));
  EXPECT_FALSE(dlg->list.field.active);
  // The list was rebuilt: it highlights the members, no longer the projector selected before.
  for (const ManagerItem& item : dlg->items)
    if (item.object) {
      EXPECT_EQ(item.selected, item.object != front_) << item.name;
    }
  dlg->Close();
}

TEST_F(ManagerDialogTest, RenamingAGroupOntoAnotherGroupsNameMergesThem) {
  // Groups come first, so with Wall added the rows are Stage, Left, Right, Wall, Back, Front. The
  // index is still looked up by name, which keeps the test independent of how the groups are
  // ordered.
  BaseObject* back = Add("Back", "Wall");
  SaveManagerGroups(doc_, {{"Stage", false}, {"Wall", false}});
  ProjectorManagerDialog* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  dlg->Rebuild();
  Int32 wall = -1;
  for (std::size_t i = 0; i < dlg->items.size(); ++i)
    if (dlg->items[i].isGroup && dlg->items[i].name == "Wall") wall = Int32(i);
  ASSERT_GE(wall, 0);
  Click(dlg, dlg->list, kManagerSelect, wall);  // the list takes the keys
  // The field is opened by code because a double click on a group's name selects its members
  // instead of renaming it.
  dlg->list.BeginRename(wall);
  ASSERT_TRUE(dlg->list.field.active);
  Keys(dlg, {{'S', "S"}, {'t', "t"}, {'a', "a"}, {'g', "g"}, {'e', "e"}});
  EXPECT_EQ(dlg->list.field.text, "Stage");
  Keys(dlg, {{kKeyEnter, ""}});
  // Only one stored entry may remain. Two groups of the same name would give two Stage rows, which
  // the count of each painted name below would also reveal.
  EXPECT_EQ(LoadManagerGroups(doc_), (ManagerGroups{{"Stage", false}}));
  EXPECT_EQ(ReadManagerRow(back).group, "Stage");
  const std::vector<std::string> rows = RowTexts(dlg->list);
  for (const char* name : {"Stage", "Left", "Right", "Back", "Front"})
    EXPECT_EQ(std::count(rows.begin(), rows.end(), std::string(name)), 1) << name;
  dlg->Close();
}

TEST_F(ManagerDialogTest, FooterGroupsAndUngroupsTheSelection) {
  ProjectorManagerDialog* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  dlg->footer.Paint();
  // A disabled button adds no click zone, so an empty zone list means that neither can be pressed.
  // As zone values, 0 stands for Group and 1 for Ungroup.
  EXPECT_TRUE(dlg->footer.zones.empty());  // nothing selected: both buttons disabled
  doc_->SetActiveObject(front_);
  doc_->SetActiveObject(left_, kSelectionAdd);
  dlg->Rebuild();

  // The answer has to be set before the click, since the name is asked for while the click is
  // being handled.
  cinema::testing::ScriptRename(String("Wall"));
  Click(dlg, dlg->footer, kManagerGroupSelection, 0);
  EXPECT_EQ(cinema::testing::RenameTexts(), std::vector<std::string>{"Group"});
  EXPECT_EQ(ReadManagerRow(front_).group, "Wall");
  EXPECT_EQ(ReadManagerRow(left_).group, "Wall");
  // Grouping takes Left out of Stage, whose count falls from 2 to 1, and the new group is listed
  // after the existing one with its members in hierarchy order.
  EXPECT_EQ(RowTexts(dlg->list), (std::vector<std::string>{"Stage", "1", "Right", "Wall", "2", "Front", "Left"}));

  cinema::testing::ScriptRename(std::nullopt);  // cancelled: nothing changes
  const Int32 undo = doc_->GetUndoCount();
  Click(dlg, dlg->footer, kManagerGroupSelection, 0);
  EXPECT_EQ(doc_->GetUndoCount(), undo);

  // The two projectors are still selected from the start of the test, as no step in between has
  // changed that. With its last member gone, Wall vanishes from the list too, so an emptied group
  // leaves no row behind.
  Click(dlg, dlg->footer, kManagerUngroupSelection, 1);
  EXPECT_TRUE(ReadManagerRow(front_).group.empty() && ReadManagerRow(left_).group.empty());
  EXPECT_EQ(RowTexts(dlg->list), (std::vector<std::string>{"Stage", "1", "Right", "Front", "Left"}));
  dlg->Close();
}

// The Group button and the row menu answered by the timeline itself, as a --input file does:
// a rename answer names the new group, a menu answer moves a row into it.
TEST_F(ManagerDialogTest, GroupAndTheRowMenuTakeTheirAnswersFromTheTimeline) {
  ProjectorManagerDialog* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  doc_->SetActiveObject(front_);
  dlg->Rebuild();
  const auto [gx, gy] = At(dlg, dlg->footer, kManagerGroupSelection, 0);
  const UInt32 t0 = GeGetTimer() + 10;
  // The answer event precedes the press that needs it. It waits in the timeline until the button
  // asks for a name; placed after the release, it would come too late.
  InputEvent name{t0, InputEventType::Answer};
  name.answer = InputAnswer::Rename;
  name.text = "Wall";
  PlayDialogInput(dlg, InputTimeline{{name,
                                      {t0 + 10, InputEventType::MouseDown, gx, gy},
                                      {t0 + 20, InputEventType::MouseUp, gx, gy}}});
  EXPECT_EQ(cinema::testing::RenameTexts(), std::vector<std::string>{"Group"});
  EXPECT_EQ(ReadManagerRow(front_).group, "Wall");
  EXPECT_EQ(RowTexts(dlg->list), (std::vector<std::string>{"Stage", "2", "Left", "Right", "Wall", "1", "Front"}));

  // Right on Left (row 1): "Move to" the second group, Wall.
  const auto [lx, ly] = At(dlg, dlg->list, kManagerSelect, 1);
  const UInt32 t1 = GeGetTimer() + 10;
  InputEvent move{t1, InputEventType::Answer};
  move.answer = InputAnswer::Menu;
  // Each group has its own menu id, counting up from 900106 in the order listed: Stage is 900106
  // and Wall 900107.
  move.key = 900107;
  InputEvent right{t1 + 10, InputEventType::MouseDown, lx, ly};
  right.button = kInputChannelRight;
  PlayDialogInput(dlg, InputTimeline{{move, right}});
  // Entries 0 to 2 are the rename command, the separator and "Move to Stage", so the second group
  // stands at index 3.
  EXPECT_EQ(cinema::testing::PopupMenuCalls().back().entries.at(3),
            (std::pair<Int32, std::string>{900107, "Move to \"Wall\""}));
  EXPECT_EQ(ReadManagerRow(left_).group, "Wall");
  dlg->Close();
}

// The column heads as painted: each stands apart from the next, keeps off
// the separator between the switches and the tool columns, and lies over its own column.
TEST_F(ManagerDialogTest, ColumnHeadsStandApartAndClearTheSeparator) {
  ProjectorManagerDialog* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  ManagerList& list = dlg->list;
  list.Paint();
  struct Head {
    std::string label;
    Int32 x1, x2;
  };
  std::vector<Head> heads;
  // Head labels are told from row texts by height alone. Sorting by left edge afterwards makes
  // neighbours in the vector neighbours on screen, whatever order they were painted in.
  for (const AreaTextOp& t : list.GetDrawList().All<AreaTextOp>())
    if (t.y < list.headerHeight) heads.push_back({t.text, t.x, t.x + MeasureTextWidth(&list, t.text)});
  std::sort(heads.begin(), heads.end(), [](const Head& a, const Head& b) { return a.x1 < b.x1; });
  std::vector<std::string> labels;
  for (const Head& h : heads) labels.push_back(h.label);
  ASSERT_EQ(labels, (std::vector<std::string>{"PROJECTOR", "CAM", "LK", "SO", "A", "L", "COL", "TG", "SZ", "BK"}));
  const Int32 space = MeasureTextWidth(&list, " ");
  // Two spaces at least, as between the other heads; one space would read as one phrase.
  for (std::size_t k = 1; k < heads.size(); ++k)
    EXPECT_GE(heads[k].x1 - heads[k - 1].x2, 2 * space) << heads[k - 1].label << " and " << heads[k].label;

  std::vector<Int32> separators;
  // A separator counts if it is vertical and lies wholly inside the header band, so lines running
  // down through the rows are not picked up. Exactly one is expected.
  for (const AreaLineOp& l : list.GetDrawList().All<AreaLineOp>())
    if (l.x1 == l.x2 && std::max(l.y1, l.y2) < list.headerHeight) separators.push_back(l.x1);
  ASSERT_EQ(separators.size(), 1u);
  EXPECT_GT(separators[0], list.colourX + list.EmUnits(26) - 1) << "right of COL's column";
  EXPECT_LT(separators[0], list.targetX) << "left of TG's column";
  for (const Head& h : heads)
    EXPECT_TRUE(separators[0] < h.x1 - 1 || separators[0] > h.x2 + 1) << h.label << " crosses the separator";

  // Each pair is a column's left edge and its width in em units, in the order of the painted
  // labels. PROJECTOR has no entry here, which is why the loop compares entry k with head k + 1; a
  // new column must be added in both places.
  const std::pair<Int32, Int32> columns[] = {{list.camX, 24},    {list.lockX, 20},   {list.soloX, 24},
                                             {list.activeX, 22}, {list.lampX, 22},   {list.colourX, 26},
                                             {list.targetX, 22}, {list.sizeX, 22},   {list.bankX, 22}};
  for (std::size_t k = 0; k < std::size(columns); ++k) {
    const Head& h = heads[k + 1];
    const Int32 centre = (h.x1 + h.x2) / 2;
    EXPECT_GE(centre, columns[k].first) << h.label;
    EXPECT_LT(centre, columns[k].first + list.EmUnits(columns[k].second)) << h.label;
  }
  dlg->Close();
}

// The footer's buttons as the user sees them: the outline closes on their left and right
// sides too, not only along the top and bottom.
TEST_F(ManagerDialogTest, FooterButtonsShowTheirSideEdges) {
  // Selected before the window opens, so the first paint already has Group and Ungroup enabled.
  // Without a selection there would be no zones to measure.
  doc_->SetActiveObject(front_);
  ProjectorManagerDialog* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  BaseBitmap* picture = DrawDialog(dlg);
  ASSERT_NE(picture, nullptr);
  ManagerFooter& footer = dlg->footer;
  ASSERT_EQ(footer.zones.size(), 2u) << "both buttons enabled";
  GadgetRect rect;
  ASSERT_TRUE(dlg->GetGadgetRect(footer.GetId(), &rect));
  // Reads a pixel in footer coordinates by adding the footer's place in the whole dialog picture.
  const auto pixel = [&](Int32 x, Int32 y) {
    Int32 r, g, b;
    picture->GetPixel(rect.x + x, rect.y + y, &r, &g, &b);
    return std::vector<Int32>{r, g, b};
  };
  const Vector& edge = footer.palette.hairline;
  // Palette colours run from 0 to 1 and bitmap channels from 0 to 255. A channel of 0.5 gives
  // 127.5 and rounds to 128, and the comparison allows one step of difference for another way of
  // rounding.
  const std::vector<Int32> outline{Int32(std::lround(edge.x * 255)), Int32(std::lround(edge.y * 255)),
                                   Int32(std::lround(edge.z * 255))};
  for (const ClickZone& zone : footer.zones) {
    const Int32 middle = (zone.y1 + zone.y2) / 2;
    // The right end of a zone is exclusive, so its last pixel column is x2 - 1.
    for (Int32 x : {zone.x1, zone.x2 - 1}) {
      const std::vector<Int32> got = pixel(x, middle);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], outline[c], 1) << "button " << zone.value << " edge at x " << x;
    }
    // If the fill had the outline's colour, the edge checks above would pass on a button with no
    // visible edge. Comparing the first column with the one beside it rules that out.
    EXPECT_NE(pixel(zone.x1 + 1, middle), pixel(zone.x1, middle)) << "the edge stands out from the fill";
  }
  BaseBitmap::Free(picture);
  dlg->Close();
}

TEST_F(ManagerDialogTest, ColourSwatchSetsTheColourUnlessLockedOrCancelled) {
  ProjectorManagerDialog* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  const Vector red(1, 0, 0);
  cinema::testing::ScriptColor(red);
  Click(dlg, dlg->list, kManagerPickColour, 3);
  EXPECT_EQ(front_->GetDataInstance()->GetVector(kProjColour), red);
  // An empty answer stands for a cancelled colour dialog. The colour set by the first click must
  // survive it.
  cinema::testing::ScriptColor(std::nullopt);
  Click(dlg, dlg->list, kManagerPickColour, 3);
  EXPECT_EQ(front_->GetDataInstance()->GetVector(kProjColour), red);
  SetProjectorFlag(left_, kManagerLocked, true);
  dlg->Rebuild();
  cinema::testing::ScriptColor(Vector(0, 0, 1));
  Click(dlg, dlg->list, kManagerPickColour, 1);
  // The fallback passed to GetVector is white, so the check also holds when Left has never had a
  // colour stored.
  EXPECT_NE(left_->GetDataInstance()->GetVector(kProjColour, Vector(1, 1, 1)), Vector(0, 0, 1));
  EXPECT_EQ(dlg->footer.notice, "Locked -- unlock the row to change it");
  dlg->Close();
}

TEST_F(ManagerDialogTest, RowMenuMovesRowsAndGroups) {
  ProjectorManagerDialog* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  // The press alone opens the menu, so no release is played. The position is looked up afresh each
  // time, because a move or a deleted group shifts the rows.
  const auto rightClick = [&](Int32 row) {
    const auto [x, y] = At(dlg, dlg->list, kManagerSelect, row);
    InputEvent e{GeGetTimer() + 10, InputEventType::MouseDown, x, y};
    e.button = kInputChannelRight;
    PlayDialogInput(dlg, InputTimeline{{e}});
  };
  cinema::testing::ScriptPopupMenu(900106);  // Move to "Stage"
  rightClick(3);
  EXPECT_EQ(ReadManagerRow(front_).group, "Stage");
  const auto menu = cinema::testing::PopupMenuCalls().back().entries;
  // Id 0 with empty text is the separator. The menu was built while Front had no group, and
  // "Remove from group" is listed all the same.
  EXPECT_EQ(menu, (std::vector<std::pair<Int32, std::string>>{
                      {900100, "Rename..."}, {0, ""}, {900106, "Move to \"Stage\""}, {900102, "Remove from group"}}));

  // Deleting a group removes the grouping and keeps the projectors. Front had just joined Stage,
  // so all three end up ungrouped and are listed in hierarchy order.
  cinema::testing::ScriptPopupMenu(900103);  // Delete group
  rightClick(0);
  EXPECT_TRUE(ReadManagerRow(front_).group.empty() && ReadManagerRow(left_).group.empty());
  EXPECT_EQ(RowTexts(dlg->list), (std::vector<std::string>{"Front", "Left", "Right"}));
  dlg->Close();
}

// Rotation is stored in radians. Dragging 20 pixels right adds 10 degrees; 8 pixels left then
// takes off 4 and leaves 6, which shows that each drag starts from the stored angle. Undo goes
// back to 10 and not to 0, so the two drags are separate steps.
TEST_F(ManagerDialogTest, BankDragTurnsHalfADegreePerPixelAndDoubleClickResets) {
  ProjectorManagerDialog* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  constexpr double kDegree = 3.14159265358979323846 / 180;
  const auto bank = At(dlg, dlg->list, kManagerBank, 3);
  const Int32 undo = doc_->GetUndoCount();
  Drag(dlg, bank, {bank.first + 20, bank.second});
  EXPECT_NEAR(ReadManagerRow(front_).rotation, 10 * kDegree, 1e-9);
  EXPECT_EQ(doc_->GetUndoCount(), undo + 1);
  dlg->Rebuild();
  Drag(dlg, bank, {bank.first - 8, bank.second});
  EXPECT_NEAR(ReadManagerRow(front_).rotation, 6 * kDegree, 1e-9);
  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_NEAR(ReadManagerRow(front_).rotation, 10 * kDegree, 1e-9);

  dlg->Rebuild();
  PlayDialogInput(dlg, InputTimeline{{{GeGetTimer() + 10, InputEventType::DoubleClick, bank.first, bank.second}}});
  EXPECT_EQ(ReadManagerRow(front_).rotation, 0);

  // A nonzero angle is set first, so that both a drag and an accidental reset of the locked row
  // would show up in the check.
  SetProjectorFloat(front_, kProjRotation, kDegree);
  SetProjectorFlag(front_, kManagerLocked, true);
  dlg->Rebuild();
  const Int32 beforeLocked = doc_->GetUndoCount();
  Drag(dlg, bank, {bank.first + 20, bank.second});
  EXPECT_NEAR(ReadManagerRow(front_).rotation, kDegree, 1e-9);
  EXPECT_EQ(doc_->GetUndoCount(), beforeLocked);  // the locked press recorded nothing
  dlg->Close();
}

TEST_F(ManagerDialogTest, CamColumnLooksThroughTheProjectorAndBack) {
  BaseDraw* view = doc_->GetActiveBaseDraw();
  ASSERT_NE(view, nullptr);
  ProjectorManagerDialog* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  Click(dlg, dlg->list, kManagerLookThrough, 3);
  EXPECT_EQ(view->GetSceneCamera(doc_), front_);
  EXPECT_TRUE(dlg->items[3].lookThrough);
  EXPECT_FALSE(dlg->items[1].lookThrough);
  // The same cell works as a toggle. The check asks just that the view has left Front, without
  // fixing which camera it returns to.
  Click(dlg, dlg->list, kManagerLookThrough, 3);
  EXPECT_NE(view->GetSceneCamera(doc_), front_);
  EXPECT_FALSE(dlg->items[3].lookThrough);
  dlg->Close();
}

// The timers are called directly and the clock is faked, so hovering and blinking run without real
// waiting. The pointer state is in the same coordinates as dialog input, which is why At supplies
// it.
TEST_F(ManagerDialogTest, TimersFollowThePointerOverButtonsAndBlinkTheCaret) {
  cinema::testing::UseFakeClock(1000);
  doc_->SetActiveObject(front_);
  ProjectorManagerDialog* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  const auto [x, y] = At(dlg, dlg->footer, kManagerUngroupSelection, 1);
  InputState pointer;
  pointer.x = Int32(x), pointer.y = Int32(y);
  cinema::testing::SetInputState(pointer);
  dlg->footer.Timer(BaseContainer());
  EXPECT_EQ(dlg->footer.hoverButton, 1);
  pointer.y = 0;
  cinema::testing::SetInputState(pointer);
  dlg->footer.Timer(BaseContainer());
  EXPECT_EQ(dlg->footer.hoverButton, -1);

  dlg->list.BeginRename(3);
  // Each entry advances the clock by the given milliseconds. The totals since the rename began are
  // 300, 600, 700 and 1200, which fits a caret shown for half a second and hidden for the next:
  // on, off, off, on.
  const std::vector<std::pair<UInt32, bool>> blinks = {{300, true}, {300, false}, {100, false}, {500, true}};
  for (const auto& [ms, visible] : blinks) {
    cinema::testing::AdvanceClock(ms);
    dlg->list.Timer(BaseContainer());
    EXPECT_EQ(dlg->list.caretVisible, visible) << ms;
  }
  dlg->Close();
}

TEST_F(ManagerDialogTest, SizeDragScalesTheImageWidthInOneUndoStep) {
  ProjectorManagerDialog* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  const double start = ReadManagerRow(front_).width;
  ASSERT_GT(start, 0);
  const auto size = At(dlg, dlg->list, kManagerSize, 3);
  const Int32 undo = doc_->GetUndoCount();
  // The drag arrives as eight separate moves, yet the whole of it must make one undo step.
  Drag(dlg, size, {size.first + 25, size.second});  // 0.8 % a pixel: 20 % wider
  EXPECT_NEAR(ReadManagerRow(front_).width, 1.2 * start, 1.0);
  EXPECT_EQ(doc_->GetUndoCount(), undo + 1);
  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_NEAR(ReadManagerRow(front_).width, start, 1e-9);
  dlg->Close();
}

// A press on TG selects the projector at once, but the undo step waits for real movement.
// Selecting therefore costs no step, and the count after both drags is one above the count before
// the first.
TEST_F(ManagerDialogTest, TargetDragMovesTheProjectorOnlyWhenThePointerMoves) {
  ASSERT_NE(doc_->GetActiveBaseDraw(), nullptr);
  ProjectorManagerDialog* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  const auto target = At(dlg, dlg->list, kManagerTarget, 3);
  const Int32 undo = doc_->GetUndoCount();
  Drag(dlg, target, {target.first + 1, target.second});  // within 2 pixels: no move, no undo step
  EXPECT_EQ(doc_->GetUndoCount(), undo);
  const Vector before = front_->GetRelPos();
  EXPECT_EQ(doc_->GetActiveObjects(), std::vector<BaseObject*>{front_});
  dlg->Rebuild();
  Drag(dlg, target, {target.first + 40, target.second});
  EXPECT_NE(front_->GetRelPos(), before);
  EXPECT_EQ(doc_->GetUndoCount(), undo + 1);
  dlg->Close();
}

TEST_F(ManagerDialogTest, TheWheelScrollsALongList) {
  // Together with the group row and the fixture's projectors this makes 34 rows, meant to be more
  // than the list can show at once; with nothing to scroll, scrollY would stay at 0.
  for (int k = 0; k < 30; ++k) Add("Extra " + std::to_string(k));
  ProjectorManagerDialog* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  const auto [x, y] = At(dlg, dlg->list, kManagerSelect, 3);
  InputEvent wheel{0, InputEventType::Wheel, x, y};
  wheel.wheel = -240;
  // A negative wheel value moves towards the end of the list. Besides the scroll offset, the first
  // painted text is checked, so the rows must really have moved.
  PlayDialogInput(dlg, InputTimeline{{wheel}});
  EXPECT_GT(dlg->list.scrollY, 0);
  EXPECT_NE(RowTexts(dlg->list).front(), "Stage");
  dlg->Close();
}

// A group row's click acts on the members that are still projectors of the document: one
// deleted since the last rebuild (kept alive by the host for undo) is left out.
TEST_F(ManagerDialogTest, AGroupRowClickLeavesOutMembersDeletedSinceTheRebuild) {
  struct Case {
    const char* what;
    Int32 action;
  } cases[] = {{"A on the group", kManagerSwitchActive}, {"name of the group", kManagerSelect}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BaseObject* gone = Add("Gone", "Stage");
    ProjectorManagerDialog* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // Confirms that the dialog lists the projector before it is removed. Without this the test
    // could pass simply because the row had never been there.
    ASSERT_TRUE(std::any_of(dlg->items.begin(), dlg->items.end(), [&](const ManagerItem& i) { return i.object == gone; }));
    gone->Remove();  // the dialog has not rebuilt since
    const Int32 undo = doc_->GetUndoCount();
    // The message goes straight to Command, since the Click helper would first call Update, which
    // could refresh the items. This way the items still hold the removed object while the group
    // action runs.
    EXPECT_TRUE(dlg->Command(dlg->list.GetId(), AreaClickMessage(dlg->list.GetId(), c.action, 0, 0, 0, false, false)));
    EXPECT_TRUE(Active(gone)) << "the deleted projector is left alone";
    EXPECT_FALSE(gone->GetBit(kBitActive));
    if (c.action == kManagerSwitchActive) {
      EXPECT_FALSE(Active(left_) || Active(right_));
      EXPECT_EQ(doc_->GetUndoCount(), undo + 1);
      ASSERT_TRUE(doc_->DoUndo());
    } else {
      EXPECT_EQ(doc_->GetActiveObjects(), (std::vector<BaseObject*>{left_, right_}));
    }
    // The dialog is closed before the object is freed, because its items may still point to it.
    // Once removed, the object no longer belongs to the hierarchy, so the test frees it itself.
    dlg->Close();
    BaseObject::Free(gone);
  }
}

// The glyph drawn in a column of a row, as recorded: the rectangles and lines inside the box.
struct Marks {
  std::vector<Vector> colours;
  Int32 bitmaps = 0;
};
Marks MarksIn(const AreaDrawList& list, Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
  Marks out;
  // A shape counts only if it lies wholly inside the box, edges included, so a row background
  // reaching past the cell is left out. Line ends may come in either order and are sorted first.
  // For a bitmap the last pixel is x + w - 1: one at 10 with width 11 covers 10 to 20.
  const auto inside = [&](Int32 ax, Int32 ay, Int32 bx, Int32 by) {
    return ax >= x1 && bx <= x2 && ay >= y1 && by <= y2;
  };
  for (const AreaRectOp& r : list.All<AreaRectOp>())
    if (inside(r.x1, r.y1, r.x2, r.y2)) out.colours.push_back(r.colour);
  for (const AreaLineOp& l : list.All<AreaLineOp>())
    if (inside(std::min(l.x1, l.x2), std::min(l.y1, l.y2), std::max(l.x1, l.x2), std::max(l.y1, l.y2)))
      out.colours.push_back(l.colour);
  for (const AreaBitmapOp& b : list.All<AreaBitmapOp>())
    if (inside(b.x, b.y, b.x + b.w - 1, b.y + b.h - 1)) ++out.bitmaps;
  return out;
}

// The zone of the action on the item, in area coordinates, from the last paint.
ClickZone ZoneOf(const VtDrawnArea& area, Int32 action, Int32 value) {
  // Searches from the back like the fixture's helpers, so it finds the same zone as a click would.
  // When there is none, it records a failure and returns an empty zone.
  for (auto it = area.zones.rbegin(); it != area.zones.rend(); ++it)
    if (it->action == action && it->value == value) return *it;
  ADD_FAILURE() << "no zone " << action << " on " << value;
  return {};
}

// A switch that is off shows its glyph dimmed only while the pointer is over it; one that is
// on shows its own glyph whatever the pointer.
TEST_F(ManagerDialogTest, AnOffSwitchPreviewsItsGlyphDimmedUnderThePointer) {
  cinema::testing::UseFakeClock(1000);
  SetProjectorFlag(front_, kManagerActive, false);  // A off, and so L shows nothing either
  ProjectorManagerDialog* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  ManagerList& list = dlg->list;
  struct Case {
    const char* what;
    Int32 action;
  } cases[] = {{"CAM", kManagerLookThrough}, {"LK", kManagerLock},       {"SO", kManagerSoloSwitch},
               {"A", kManagerSwitchActive}, {"L", kManagerSwitchLamp},  {"COL frame", kManagerPickColour}};
  GadgetRect rect;
  ASSERT_TRUE(dlg->GetGadgetRect(list.GetId(), &rect));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list.Paint();
    const ClickZone zone = ZoneOf(list, c.action, 3);
    // Hovering changes the drawing at the next paint, so each count repaints first. It then counts
    // the shapes in the dimmed text colour inside the switch's zone.
    const auto dimmed = [&] {
      list.Paint();
      const Marks m = MarksIn(list.GetDrawList(), zone.x1, zone.y1, zone.x2, zone.y2);
      return std::count(m.colours.begin(), m.colours.end(), list.palette.textDim);
    };
    EXPECT_EQ(dimmed(), 0) << "nothing dimmed before the pointer comes";
    InputState pointer;
    pointer.x = rect.x + (zone.x1 + zone.x2) / 2, pointer.y = rect.y + (zone.y1 + zone.y2) / 2;
    cinema::testing::SetInputState(pointer);
    list.Timer(BaseContainer());
    EXPECT_EQ(list.hoverIndex, 3);
    EXPECT_EQ(list.hoverAction, c.action);
    EXPECT_GT(dimmed(), 0) << "the preview";
    // The pointer moves 50 pixels above the list's top edge. The next timer call must clear both
    // hover fields, to -1 and 0, or the preview would stay after the pointer has gone.
    pointer.x = rect.x + (zone.x1 + zone.x2) / 2, pointer.y = rect.y - 50;  // off the list
    cinema::testing::SetInputState(pointer);
    list.Timer(BaseContainer());
    EXPECT_EQ(list.hoverIndex, -1);
    EXPECT_EQ(list.hoverAction, 0);
    EXPECT_EQ(dimmed(), 0) << "gone with the pointer";
  }
  // Over a switch that is on (A of Left), the on glyph stays as it is: no dimmed preview.
  list.Paint();
  const ClickZone on = ZoneOf(list, kManagerSwitchActive, 1);
  InputState pointer;
  pointer.x = rect.x + (on.x1 + on.x2) / 2, pointer.y = rect.y + (on.y1 + on.y2) / 2;
  cinema::testing::SetInputState(pointer);
  list.Timer(BaseContainer());
  list.Paint();
  const Marks m = MarksIn(list.GetDrawList(), on.x1, on.y1, on.x2, on.y2);
  EXPECT_EQ(std::count(m.colours.begin(), m.colours.end(), list.palette.textDim), 0);
  EXPECT_GT(std::count(m.colours.begin(), m.colours.end(), Vector(0.498, 0.749, 0.416)), 0) << "the on-green check";
  dlg->Close();
}

// Pressing in the rename field places the caret at the nearest character boundary; dragging
// with the button held selects from there; Shift extends the selection from the anchor.
TEST_F(ManagerDialogTest, DraggingInTheRenameFieldSelectsText) {
  ProjectorManagerDialog* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  ManagerList& list = dlg->list;
  GadgetRect rect;
  ASSERT_TRUE(dlg->GetGadgetRect(list.GetId(), &rect));
  struct Case {
    const char* what;
    Int32 from, to;  // caret stops (byte indices of "Front") pressed at and let go at
    Int32 qualifiers;
    Int32 caret, anchor;
    std::string selected;
  } cases[] = {
      {"drag to the right", 1, 4, 0, 4, 1, "ron"},
      {"drag to the left", 5, 2, 0, 2, 5, "ont"},
      {"press without moving", 3, 3, 0, 3, 3, ""},
      {"Shift press keeps the anchor of the whole-name selection", 2, 2, kQualifierShift, 2, 0, "Fr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case reopens the field, which selects the whole name again: anchor at 0, caret at the
    // end. The Shift case depends on it, since pressing at 2 keeps anchor 0 and so selects "Fr".
    list.BeginRename(3);
    list.Paint();
    // Five characters have six boundaries, counting both ends. The stops are filled by painting,
    // so they can be read only after the Paint above.
    ASSERT_EQ(list.caretStops.size(), 6u);
    const auto stopX = [&](Int32 k) { return Float(rect.x + list.caretStops[std::size_t(k)].x); };
    const Float y = rect.y + list.fieldY + list.fieldHeight / 2.0;
    const UInt32 t0 = GeGetTimer() + 10;
    InputTimeline t;
    InputEvent down{t0, InputEventType::MouseDown, stopX(c.from), y};
    down.qualifiers = c.qualifiers;
    t.events.push_back(down);
    for (int k = 1; k <= 4; ++k)
      t.events.push_back({t0 + UInt32(20 * k), InputEventType::MouseMove, stopX(c.from) + (stopX(c.to) - stopX(c.from)) * k / 4, y});
    t.events.push_back({t0 + 120, InputEventType::MouseUp, stopX(c.to), y});
    PlayDialogInput(dlg, t);
    ASSERT_TRUE(list.field.active) << "a press inside the field keeps it open";
    EXPECT_EQ(list.field.caret, c.caret);
    EXPECT_EQ(list.field.anchor, c.anchor);
    list.Paint();
    std::string painted;
    // The selected run is recognised by its colours, white on the accent. Dragging from stop 5
    // back to 2 leaves the caret before the anchor, and the painted text must still read forwards
    // as "ont".
    for (const AreaTextOp& op : list.GetDrawList().All<AreaTextOp>())
      if (op.has_background && op.background == kVtAccent && op.colour == Vector(1, 1, 1)) painted += op.text;
    EXPECT_EQ(painted, c.selected) << "the selection, white on the accent";
    list.CancelRename();
  }
  EXPECT_EQ(front_->GetName().GetUtf8(), "Front");
  dlg->Close();
}

// A short name fits its field: every caret stop stands at its prefix's width from the field's
// inner edge, and the text is drawn whole in three runs around the selection.
TEST_F(ManagerDialogTest, TheRenameFieldDrawsAShortNameWhole) {
  ProjectorManagerDialog* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  ManagerList& list = dlg->list;
  const auto it = std::find_if(list.items.begin(), list.items.end(), [](const ManagerItem& i) { return i.name == "Front"; });
  ASSERT_NE(it, list.items.end());
  list.BeginRename(Int32(it - list.items.begin()));
  // Caret and anchor are set directly to select bytes 1 to 4, which splits the name into "F",
  // "ron" and "t".
  list.field.anchor = 1, list.field.caret = 4;
  list.Paint();
  list.SetupFont();
  // Text starts three em units inside the field, shifted left by the scroll offset. That offset
  // must be 0 for a name that fits.
  const Int32 left = list.fieldX + list.EmUnits(3) - list.fieldScroll;
  EXPECT_EQ(list.fieldScroll, 0);
  ASSERT_EQ(list.caretStops.size(), 6u);
  for (Int32 k = 0; k <= 5; ++k) {
    EXPECT_EQ(list.caretStops[std::size_t(k)].byteIndex, k);
    EXPECT_EQ(list.caretStops[std::size_t(k)].x, left + MeasureTextWidth(&list, std::string("Front").substr(0, std::size_t(k))));
  }
  std::vector<std::pair<std::string, Int32>> runs;
  // The backgrounds tell the field's runs from other texts in the list: sunken for unselected
  // parts, accent for the selection. Runs are kept in drawing order, so a wrong order fails as
  // well as a wrong position.
  for (const AreaTextOp& op : list.GetDrawList().All<AreaTextOp>())
    if (op.has_background && (op.background == list.palette.sunken || op.background == kVtAccent)) runs.push_back({op.text, op.x});
  const std::vector<std::pair<std::string, Int32>> expected{
      {"F", left}, {"ron", left + MeasureTextWidth(&list, "F")}, {"t", left + MeasureTextWidth(&list, "Fron")}};
  EXPECT_EQ(runs, expected);
  list.CancelRename();
  dlg->Close();
}

// A 10,000-character name keeps only the caret stops in sight (and one on either side), each
// at its prefix's width; the text drawn is the part in sight, wherever the caret stands.
TEST_F(ManagerDialogTest, ALongNameKeepsOnlyTheCaretStopsInSight) {
  std::string name;
  // Each seventh character is an "é" of two bytes, so byte and character positions drift apart.
  // Seven characters take 8 bytes, and the loop ends after 1,250 such rounds at exactly 10,000
  // bytes, never inside a character.
  for (int i = 0; name.size() < 10000; ++i) name += i % 7 == 6 ? "\xC3\xA9" : std::string(1, char('a' + i % 26));
  front_->SetName(String(name));
  ProjectorManagerDialog* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  ManagerList& list = dlg->list;
  const auto it = std::find_if(list.items.begin(), list.items.end(), [&](const ManagerItem& i) { return i.name == name; });
  ASSERT_NE(it, list.items.end());
  list.BeginRename(Int32(it - list.items.begin()));
  struct Case {
    const char* what;
    // A byte index that must fall on a character boundary. The middle case looks for the next "a"
    // from byte 5000, since 5000 itself might lie inside an "é".
    Int32 caret;
  } cases[] = {{"caret at the end", Int32(name.size())}, {"caret at the start", 0}, {"caret in the middle", Int32(name.find('a', 5000))}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list.field.caret = list.field.anchor = c.caret;
    list.Paint();
    list.SetupFont();
    const Int32 left = list.fieldX + list.EmUnits(3) - list.fieldScroll;
    ASSERT_GE(list.caretStops.size(), 2u);
    // Far below the thousands of characters in the name, so stops built for the whole text fail
    // here. The two checks after it require the kept stops to cover the visible width at both
    // ends.
    EXPECT_LT(list.caretStops.size(), 200u);
    EXPECT_LE(list.caretStops.front().x, list.fieldX + list.EmUnits(3));
    EXPECT_GE(list.caretStops.back().x, list.fieldX + list.fieldWidth - list.EmUnits(3));
    bool caretStop = false;
    for (const auto& stop : list.caretStops) {
      // A stop must match the width of the entire prefix before it, even though the text before
      // the first kept stop is not drawn. One pixel of rounding is allowed.
      EXPECT_NEAR(stop.x, left + MeasureTextWidth(&list, name.substr(0, std::size_t(stop.byteIndex))), 1) << stop.byteIndex;
      caretStop = caretStop || stop.byteIndex == c.caret;
    }
    EXPECT_TRUE(caretStop) << "the caret's own stop";
    std::string drawn;
    for (const AreaTextOp& op : list.GetDrawList().All<AreaTextOp>())
      if (op.has_background && (op.background == list.palette.sunken || op.background == kVtAccent)) drawn += op.text;
    // The drawn text must run exactly from the first kept stop to the last. Cutting at stops also
    // keeps a two-byte character from being split.
    const std::size_t from = std::size_t(list.caretStops.front().byteIndex), to = std::size_t(list.caretStops.back().byteIndex);
    EXPECT_EQ(drawn, name.substr(from, to - from));
  }
  list.CancelRename();
  dlg->Close();
}

#if defined(TALVO_SAMPLE_DATABASE)
// A database projector's row follows its name with the model and lens labels it lacks.
TEST_F(ManagerDialogTest, ADatabaseProjectorsRowAddsTheModelAndLensItsNameLacks) {
  common_drave::GetProjectorDatabaseRegistry().SetLocations({TALVO_SAMPLE_DATABASE});
  BaseContainer* bc = front_->GetDataInstance();
  bc->SetInt32(kProjSource, 0);
  bc->SetInt32(kProjModel, 1);
  bc->SetInt32(kProjLens, 3);
  const auto [model, lens] = GetProjectorModelLabel(front_);
  // With empty labels the expected suffixes would shrink to bare dashes and prove little, so the
  // sample database must supply both before the cases run.
  ASSERT_FALSE(model.empty());
  ASSERT_FALSE(lens.empty());
  const std::string dash = " \u2013 ";
  struct Case {
    const char* what;
    Int32 source;
    std::string name, suffix;
  } cases[] = {
      {"neither in the name", 0, "Front", dash + model + dash + lens},
      {"called after its model", 0, "Front " + model, dash + lens},
      {"both in the name", 0, model + " / " + lens, ""},
      {"a custom projector", 1, "Front", ""},
  };
  ProjectorManagerDialog* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Source 0 is a database projector and 1 a custom one, which gets no suffix although its model
    // and lens values are still set. These are direct writes to the object, so the Rebuild below
    // has to pick them up.
    bc->SetInt32(kProjSource, c.source);
    front_->SetName(String(c.name));
    dlg->Rebuild();
    ASSERT_EQ(dlg->items.size(), 4u);
    EXPECT_EQ(dlg->items[3].suffix, c.suffix);
    // Painted straight after the name, on the same line, in the dimmed text colour.
    dlg->list.Paint();
    const std::vector<AreaTextOp> texts = dlg->list.GetDrawList().All<AreaTextOp>();
    // The name is drawn as a text of its own, so an exact match finds it even when a suffix
    // follows. Its y then gathers every text on the same line: one without a suffix, two with one.
    const auto name = std::find_if(texts.begin(), texts.end(), [&](const AreaTextOp& op) { return op.text == c.name; });
    ASSERT_NE(name, texts.end());
    std::vector<AreaTextOp> row;
    for (const AreaTextOp& op : texts)
      if (op.y == name->y) row.push_back(op);
    ASSERT_EQ(row.size(), c.suffix.empty() ? 1u : 2u);
    if (c.suffix.empty()) continue;
    EXPECT_EQ(row[0].text, c.name);
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // painted suffix begins with the dash.
    EXPECT_EQ(row[1].text.rfind(dash, 0), 0u) << row[1].text;
    EXPECT_GT(row[1].x, row[0].x);
    EXPECT_EQ(row[1].colour, dlg->list.palette.textDim);
  }
  EXPECT_EQ(GetProjectorModelLabel(nullptr), (std::pair<std::string, std::string>{}));
  dlg->Close();
  // The registry is shared by the whole process, so the sample location is taken out again before
  // other tests run.
  common_drave::GetProjectorDatabaseRegistry().SetLocations({});
}
#endif

// The TG, SZ and BK columns show the white icons made from the HUD icons of the plug-in's
// res folder (one size per glyph size), and the vector glyphs when the icons are missing.
using ManagerIconsTest = ModuleTest;

TEST_F(ManagerIconsTest, ToolColumnsShowTheWhiteHudIconsElseTheirGlyphs) {
  namespace fs = std::filesystem;
  for (bool icons : {true, false}) {
    SCOPED_TRACE(icons ? "with the plug-in's icons" : "without icons");
    // Both rounds run in one test body, so host and worker threads are reset by hand to give each
    // a fresh start with its own plug-in folder.
    cinema::testing::ResetHost();
    ResetBackgroundThreads();
    std::string pattern = (fs::temp_directory_path() / "manager-icons-XXXXXX").string();
    // mkdtemp replaces the X characters inside the string itself, so the path may be taken from it
    // only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    fs::copy(fs::path(TALVO_PLUGIN_DIR) / "res", root / "res", fs::copy_options::recursive);
    if (!icons) fs::remove_all(root / "res/icons");
    // The folder must be set before PluginStart, so that the plug-in starts with the copied
    // resources, with or without their icons.
    host::SetPluginFolder(Filename(root));
    ASSERT_TRUE(PluginStart());
    BaseDocument* doc = BaseDocument::Alloc();
    InsertBaseDocument(doc);
    SetActiveDocument(doc);
    // A single projector without a group, so it is row 0 and there is no group row above it.
    doc->InsertObject(BaseObject::Alloc(kProjectorGeneratorId), nullptr, nullptr);
    ASSERT_TRUE(FindCommandPlugin(kProjectorManagerCommandId)->Execute(doc));
    auto* dlg = dynamic_cast<ProjectorManagerDialog*>(OpenDialogs().back());
    ASSERT_NE(dlg, nullptr);
    ManagerList& list = dlg->list;
    list.Paint();
    for (Int32 action : {kManagerTarget, kManagerSize, kManagerBank}) {
      const ClickZone zone = ZoneOf(list, action, 0);
      const Marks m = MarksIn(list.GetDrawList(), zone.x1, zone.y1, zone.x2, zone.y2);
      // Icon and glyph exclude each other: with icons the cell holds one bitmap and no rectangles
      // or lines, without them no bitmap and at least one drawn shape.
      EXPECT_EQ(m.bitmaps, icons ? 1 : 0) << action;
      EXPECT_EQ(m.colours.empty(), icons) << action << ": a glyph where no icon";
    }
    const Int32 s = list.EmUnits(11);
    EXPECT_EQ(list.iconSize, s);
    for (const talvo::BitmapPtr& icon : list.icons) {
      ASSERT_EQ(bool(icon), icons);
      if (!icon) continue;
      EXPECT_EQ(icon->GetBw(), s);
      EXPECT_EQ(icon->GetBh(), s);
      Int32 r = 0, g = 0, b = 0;
      icon->GetPixel(s / 2, s / 2, &r, &g, &b);
      EXPECT_EQ((std::vector<Int32>{r, g, b}), (std::vector<Int32>{255, 255, 255}));
    }
    dlg->Close();
    // The background threads are stopped before the plug-in ends, so no worker runs on while it
    // shuts down. The temporary folder goes last, once neither plug-in nor host is using it.
    StopBackgroundThreads();
    ResetBackgroundThreads();
    PluginEnd();
    cinema::testing::ResetHost();
    fs::remove_all(root);
  }
}

}  // namespace
}  // namespace talvo
