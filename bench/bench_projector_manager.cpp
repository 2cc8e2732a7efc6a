// The Projector Manager's list with 500 projectors in 50 groups: painting it into the recorded
// canvas (goal under 4 ms), and rasterising that canvas with cairo (reported). The list with its
// rename field open on a 10,000-character name, painted as each caret blink does (goal under 4 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cinema/clip_map.h"
#include "cinema/dialog.h"
#include "cinema/document.h"
#include "cinema/plugins.h"
#include "cinema/user_area.h"
#include "cinema_testing.h"
#include "config/projector_config_dialog_command.h"
#include "core/plugin_ids.h"
#include "manager/projector_manager_command.h"
#include "manager/projector_manager_dialog.h"
#include "manager/projector_manager_rows.h"
#include "projector/projector_generator.h"
#include "scenehook/projector_scenehook.h"

namespace {

using namespace cinema;
using namespace talvo;

constexpr int kProjectors = 500;
constexpr int kGroups = 50;

// Builds the scene, then opens the manager by executing its registered command. Returns null when
// the command is not found, when it fails, or when the last open dialog is not a
// ProjectorManagerDialog, so each benchmark checks the result before using it.
ProjectorManagerDialog* OpenManager(int projectors = kProjectors, const std::string& firstName = {}) {
  cinema::testing::ResetHost();
  RegisterAmGadgets();
  RegisterProjectorGenerator();
  RegisterProjectorSceneHook();
  RegisterProjectorManagerCommand();
  BaseDocument* doc = BaseDocument::Alloc();
  InsertBaseDocument(doc);
  SetActiveDocument(doc);
  ManagerGroups groups;
  for (int g = 0; g < kGroups; ++g) groups.push_back({"Group " + std::to_string(g + 1), false});
  SaveManagerGroups(doc, groups);
  BaseObject* last = nullptr;
  for (int i = 0; i < projectors; ++i) {
    BaseObject* op = BaseObject::Alloc(kProjectorGeneratorId);
    // A given first name replaces only the name of projector 1; the others keep their numbered
    // names.
    op->SetName(String(i == 0 && !firstName.empty() ? firstName : "Projector " + std::to_string(i + 1)));
    // Each projector goes in after the previous one, so the document's order follows the numbers.
    doc->InsertObject(op, nullptr, last);
    // Groups are dealt out in turn: projectors 1, 51, 101 and so on share Group 1, which gives 10
    // per group at 500 projectors. With 10 projectors only the first ten groups receive one.
    SetProjectorGroup(op, groups[i % kGroups].name);
    last = op;
  }
  CommandData* command = FindCommandPlugin(kProjectorManagerCommandId);
  if (!command || !command->Execute(doc)) return nullptr;
  std::vector<GeDialog*> open = OpenDialogs();
  auto* dialog = open.empty() ? nullptr : dynamic_cast<ProjectorManagerDialog*>(open.back());
  if (dialog) dialog->Update();
  return dialog;
}

void BM_PaintManagerList500Projectors50Groups(benchmark::State& state) {
  ProjectorManagerDialog* dialog = OpenManager();
  if (!dialog) {
    state.SkipWithError("the manager did not open");
    return;
  }
  for (auto _ : state) {
    dialog->list.Paint();
    benchmark::DoNotOptimize(dialog->list.GetDrawList());
  }
  state.counters["items"] = static_cast<double>(dialog->items.size());
}
BENCHMARK(BM_PaintManagerList500Projectors50Groups)->Unit(benchmark::kMillisecond);

void BM_RasterizeManagerList(benchmark::State& state) {
  ProjectorManagerDialog* dialog = OpenManager();
  if (!dialog) {
    state.SkipWithError("the manager did not open");
    return;
  }
  // Painted once outside the timed loop, so the loop measures only the rasterising of this one
  // recorded list.
  dialog->list.Paint();
  const AreaDrawList& list = dialog->list.GetDrawList();
  GeClipMap* map = GeClipMap::Alloc();
  GadgetRect rect;
  dialog->GetGadgetRect(dialog->list.GetId(), &rect);
  // The lower bound of 1 keeps the bitmap at least 1 x 1 even when the gadget's rectangle is
  // empty.
  map->Init(std::max<Int32>(rect.w, 1), std::max<Int32>(rect.h, 1));
  for (auto _ : state) {
    map->BeginDraw();
    RasterizeAreaDrawList(list, map, 0, 0);
    map->EndDraw();
  }
  GeClipMap::Free(map);
}
BENCHMARK(BM_RasterizeManagerList)->Unit(benchmark::kMillisecond);

void BM_PaintRenameField10000Characters(benchmark::State& state) {
  std::string name;
  // Adds one letter per pass, cycling a to z, and stops at exactly 10,000; the last letter, at i =
  // 9999, is 'p' (9999 % 26 = 15).
  for (int i = 0; name.size() < 10000; ++i) name += char('a' + i % 26);
  ProjectorManagerDialog* dialog = OpenManager(10, name);
  if (!dialog) {
    state.SkipWithError("the manager did not open");
    return;
  }
  ManagerList& list = dialog->list;
  const auto it = std::find_if(list.items.begin(), list.items.end(), [&](const ManagerItem& i) { return i.name == name; });
  if (it == list.items.end()) {
    state.SkipWithError("no row of the long name");
    return;
  }
  // BeginRename takes the row's index in the list's items, hence the search by name above.
  list.BeginRename(Int32(it - list.items.begin()));
  // Caret and anchor are equal, so nothing is selected; both sit at 5,000, the middle of the name.
  list.field.caret = list.field.anchor = Int32(name.size() / 2);
  for (auto _ : state) {
    // Flipped before each paint, so successive iterations alternate between a visible and a hidden
    // caret.
    list.caretVisible = !list.caretVisible;
    list.Paint();
    benchmark::DoNotOptimize(list.GetDrawList());
  }
  state.counters["stops"] = static_cast<double>(list.caretStops.size());
}
BENCHMARK(BM_PaintRenameField10000Characters)->Unit(benchmark::kMillisecond);

}  // namespace
