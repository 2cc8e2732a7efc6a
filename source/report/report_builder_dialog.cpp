/*
 * Connects the report editor to the host's window: the area turns paint and input messages into
 * editor calls, and the dialog answers the editor's requests and owns the data it edits. An edit
 * arrives in Changed, which sets flags and a time stamp; later timer ticks paginate, store into
 * the document and render queued frames. The editor holds pointers to the dialog's report, scene,
 * pages and hit map, so code that replaces the report or scene has to lay out again. The bound
 * document can be closed at any time and is looked up through ReportDocument before use.
 */
#include "report/report_builder_dialog.h"

#include <algorithm>
#include <exception>

#include "cinema/console.h"
#include "cinema/dialogs.h"
#include "cinema/document.h"
#include "cinema/input.h"
#include "cinema/threads.h"
#include "report/editor/report_editor_input.h"
#include "report/flow/report_pages.h"
#include "report/document/report_storage.h"
#include "report/selftest/report_window_check.h"

namespace cinema {

namespace {

using namespace talvo;

constexpr Int32 kAreaLayoutFlags = 63;  // scale in both directions
constexpr Int32 kPopupMenuFlags = 72;
constexpr double kWheelStepValue = 120;
constexpr double kWheelMaxSteps = 3;

double NowMs() { return double(GeGetTimer()); }

// Runs a host override's body so that nothing it throws reaches the host.
template <class F>
void Guarded(const char* what, F&& body) {
  // Effects from before a throw remain and the override carries on after the call, so a result
  // passed out by reference has to be set before the step that may throw.
  try {
    body();
  } catch (const std::exception& e) {
    ApplicationOutput("Installation report: @ failed: @", what, e.what());
  } catch (...) {
    ApplicationOutput("Installation report: @ failed", what);
  }
}

// Shared by the render-all action and FrameKeys: a block kind left out here is neither queued by
// that action nor checked when the scene is reloaded.
bool IsFrameBlock(const RbBlock& block) {
  return block.kind == RbBlockKind::RenderFrames || block.kind == RbBlockKind::AllVpsView;
}

// The camera key of every frame of every frame block, by block id.
std::vector<std::pair<int32_t, std::vector<std::string>>> FrameKeys(const RbReport& report,
                                                                    const RbSceneData& scene) {
  // A list in report order, since ReloadScene pairs two of them by position. A block without
  // frames still gets its entry, with no keys, which keeps the positions aligned.
  std::vector<std::pair<int32_t, std::vector<std::string>>> keys;
  for (const RbSection& section : report.sections)
    for (const RbBlock& block : section.blocks) {
      if (!IsFrameBlock(block)) continue;
      std::vector<std::string> frames;
      const int32_t n = BlockFrameCount(block, scene);
      for (int32_t f = 0; f < n; ++f) frames.push_back(FrameCameraKey(block, scene, f));
      keys.emplace_back(block.id, std::move(frames));
    }
  return keys;
}

}  // namespace

std::string ReportFileStem(const std::string& document_name) {
  // The last dot counts: "show.final.c4d" gives "show.final", while ".hidden" has it at 0 and
  // stays whole. An empty name is returned empty; ExportPdf replaces it.
  const std::size_t dot = document_name.rfind('.');
  if (dot == std::string::npos || dot == 0) return document_name;
  return document_name.substr(0, dot);
}

// ---- the area ----

bool ReportArea::GetMinSize(Int32& w, Int32& h) {
  w = kReportAreaMinWidth;
  h = kReportAreaMinHeight;
  return true;
}

void ReportArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  Guarded("drawing", [&] {
    OffScreenOn();
    // The font has to be set before the next line measures "0" in it, as the editor's scale comes
    // from that width.
    DrawSetFont(kFontStandard);
    scale = RbEditorScale(double(DrawGetTextWidth(String("0"))));
    const Int32 w = GetWidth(), h = GetHeight();
    if (w <= 0 || h <= 0 || !canvas.Begin(w, h)) return;
    editor.theme = editor.BuildTheme();
    DrawEditor(editor, canvas, w, h, scale);
    canvas.End();
    // Source and target have the same size, so a canvas pixel lands on the area pixel with the
    // same coordinates.
    if (const BaseBitmap* bitmap = canvas.GetBitmap()) DrawBitmap(bitmap, 0, 0, w, h, 0, 0, w, h, 0);
  });
}

bool ReportArea::InputEvent(const BaseContainer& msg) {
  bool handled = false;
  Guarded("input", [&] {
    const Int32 device = msg.GetInt32(kInputDevice);
    const Int32 channel = msg.GetInt32(kInputChannel);
    if (device == kInputDeviceKeyboard) {
      // Without a field being edited, keys stay the host's shortcuts.
      if (editor.focused.field_id == 0) return;
      if (!EditorKey(editor, channel, msg.GetInt32(kInputQualifier), msg.GetString(kInputText).GetUtf8())) return;
      Redraw();
      handled = true;
      return;
    }
    if (device != kInputDeviceMouse) return;
    Int32 x = Int32(msg.GetFloat(kInputX)), y = Int32(msg.GetFloat(kInputY));
    Global2Local(&x, &y);
    if (channel == kInputChannelWheel) {
      // The scroll count is used first and the raw value only when it is 0: a value of 600 is 5
      // steps, held to 3, and 60 is half a step.
      double steps = msg.GetInt32(kInputScroll);
      if (steps == 0) steps = msg.GetInt32(kInputValue) / kWheelStepValue;
      if (EditorWheel(editor, std::clamp(steps, -kWheelMaxSteps, kWheelMaxSteps))) Redraw();
      handled = true;
      return;
    }
    if (channel != kInputChannelLeft) return;
    // Set before the editor is called, so the click counts as taken even if handling it throws.
    handled = true;
    const bool drag = EditorClick(editor, x, y, msg.GetBool(kInputDoubleClick));
    Redraw();
    if (!drag) return;
    // Follow the pointer until the button is let go.
    Int32 last_x = x, last_y = y;
    // Input is polled here, so this call returns only after the button is up. A pointer that has
    // not moved, or a move that changes nothing, costs a 1 ms sleep instead of a redraw.
    for (InputState state = GetInputState(); state.left_button; state = GetInputState()) {
      Int32 px = state.x, py = state.y;
      Global2Local(&px, &py);
      if ((px != last_x || py != last_y) && EditorDrag(editor, px, py)) {
        Redraw();
      } else {
        GeSleep(1);
      }
      last_x = px, last_y = py;
    }
    EditorEndDrag(editor);
    Redraw();
  });
  return handled;
}

// ---- the dialog: host overrides ----

bool ReportBuilderDialog::CreateLayout() {
  SetTitle(String("Installation Report"));
  AddUserArea(kReportAreaGadget, kAreaLayoutFlags);
  AttachUserArea(area, kReportAreaGadget, kUserAreaFlagsDefault);
  return true;
}

bool ReportBuilderDialog::InitValues() {
  Guarded("opening", [&] { LoadForDocument(GetActiveDocument()); });
  SetTimer(kReportTimerMs);
  return true;
}

bool ReportBuilderDialog::CoreMessage(Int32 id, const BaseContainer& msg) {
  Guarded("following the document", [&] {
    if (id != kCoreMessageChange || testing) return;
    BaseDocument* active = GetActiveDocument();
    // Change messages also come for edits within the same document; reloading on those would throw
    // away the scroll position and the rendered frames.
    if (active == document) return;
    // Has to come before the load, which replaces the report and clears the changed flag.
    StoreIfChanged();
    LoadForDocument(active);
  });
  return GeDialog::CoreMessage(id, msg);
}

bool ReportBuilderDialog::AskClose() {
  Guarded("closing", [&] {
    // Editing ends first, so that a change made by ending it is stored as well.
    EndFieldEditing(area.editor);
    StoreIfChanged();
  });
  return false;
}

void ReportBuilderDialog::DestroyWindow() {
  // Covers a window taken down without AskClose; after a successful store there, the flag is clear
  // and this does nothing.
  Guarded("closing", [&] { StoreIfChanged(); });
}

void ReportBuilderDialog::Timer(const BaseContainer&) {
  Guarded("timer", [&] {
    const double now = NowMs();
    RbEditor& editor = area.editor;
    InputState pointer = GetInputState();
    Int32 x = pointer.x, y = pointer.y;
    const bool inside = area.Global2Local(&x, &y) && x >= 0 && y >= 0 && x < area.GetWidth() && y < area.GetHeight();
    // A pointer outside the area is passed as -1, -1, so that a highlight left from the last
    // position can go.
    bool redraw = inside ? EditorHover(editor, x, y) : EditorHover(editor, -1, -1);
    if (now - lastBlinkMs >= kReportCaretBlinkMs) {
      lastBlinkMs = now;
      if (BlinkCaret(editor)) redraw = true;
    }
    if (relayoutPending && now - lastChangeMs >= kReportRelayoutDelayMs) {
      Relayout();
      redraw = true;
    }
    // Counted from the latest change, so steady typing postpones it. It comes before rendering, so
    // a slow frame does not hold back a store that is due.
    if (changedSinceStored && now - lastChangeMs >= kReportAutosaveDelayMs) StoreIfChanged();
    // RenderTick redraws the area itself, which is why the redraw flag matters only without a
    // queue.
    if (!frames.QueueEmpty()) RenderTick();
    else if (redraw) area.Redraw();
  });
  if (testing) Guarded("window test", [&] { AdvanceWindowTest(*this); });
}

void ReportBuilderDialog::RenderTick() {
  BaseDocument* doc = ReportDocument();
  if (!doc) {
    // The document was closed: nothing of it may be rendered.
    frames.ClearAll();
    Relayout();
    area.Redraw();
    return;
  }
  if (relayoutPending) Relayout();
  StatusSetSpin();
  StatusSetText(String("Installation report: rendering frames"));
  std::string failure;
  frames.RenderNext(doc, report, scene, failure);
  area.canvas.ClearPictureCache();
  // Cleared before the failure is shown; in the reverse order the last frame's message would
  // vanish at once.
  if (frames.QueueEmpty()) StatusClear();
  if (!failure.empty()) {
    StatusSetText(String("Installation report: " + failure));
    renderFailures.push_back(failure);
  }
  // The frame's state has changed, so the pages must be built again to show its picture in place
  // of the placeholder.
  Relayout();
  area.Redraw();
}

// ---- the dialog as the editor's host ----

void ReportBuilderDialog::Changed(int32_t block_id) {
  // An id from 0 up names the block whose frames no longer fit; -1 marks a change that leaves the
  // pictures valid.
  if (block_id >= 0) {
    frames.DropBlock(block_id);
    area.canvas.ClearPictureCache();
  }
  relayoutPending = true;
  changedSinceStored = true;
  // Restarts both delays: after edits at 0, 20 and 40 ms the layout is due from 120 ms and the
  // store from 740 ms.
  lastChangeMs = NowMs();
  area.Redraw();
}

template <class Wanted>
void ReportBuilderDialog::QueueBlocks(Wanted wanted) {
  for (const RbSection& section : report.sections)
    for (const RbBlock& block : section.blocks)
      if (wanted(block)) frames.QueueBlock(block, scene);
  // Laid out at once, so the pages show the frames as queued before the next tick renders one.
  Relayout();
  area.Redraw();
}

void ReportBuilderDialog::Action(int32_t code, int32_t key) {
  switch (code) {
    case kRbActionDemoContent:
      if (!report.sections.empty() && !QuestionDialog(String("Replace the report with the demo content?"))) return;
      report = MakeDemoReport(scene);
      Attach();
      // Frames are stored under block ids, and the new report may reuse ids of the old one.
      frames.ClearAll();
      area.canvas.ClearPictureCache();
      Changed(-1);
      return;
    case kRbActionReloadScene:
      EndFieldEditing(area.editor);
      // Changed is not called, because a new snapshot leaves the report itself as it was and there
      // is nothing to store.
      ReloadScene();
      Relayout();
      area.Redraw();
      return;
    case kRbActionRenderAll:
      QueueBlocks(IsFrameBlock);
      return;
    case kRbActionExportPdf:
      ExportPdf();
      return;
    case kRbActionRenderBlock:
      QueueBlocks([key](const RbBlock& block) { return block.id == key; });
      return;
    default:
      return;
  }
}

void ReportBuilderDialog::RequestFocus() { Activate(kReportAreaGadget); }

int32_t ReportBuilderDialog::PopupMenu(const BaseContainer& menu) {
  return ShowPopupMenu(PopupMenuFromContainer(menu), kPopupAtMouse, kPopupAtMouse, kPopupMenuFlags);
}

// ---- the dialog's operations ----

BaseDocument* ReportBuilderDialog::ReportDocument() const {
  if (!document) return nullptr;
  // The pointer may refer to a document already freed, so it is compared but not dereferenced.
  for (BaseDocument* open : ListDocuments())
    if (open == document) return document;
  return nullptr;
}

void ReportBuilderDialog::StoreIfChanged() {
  if (!changedSinceStored) return;
  if (BaseDocument* doc = ReportDocument()) SaveReportToDocument(doc, report);
  // Also cleared when the document is gone, or the timer would try again on each tick. If saving
  // throws, this line is not reached and a later call retries.
  changedSinceStored = false;
}

void ReportBuilderDialog::Attach() {
  AttachEditor(area.editor, &report, &scene, &frames, this);
}

void ReportBuilderDialog::LoadForDocument(BaseDocument* doc) {
  // Everything that can fail comes first: a load that throws leaves the window on the
  // document and report it held, never one document's report bound to another.
  auto built = BuildSceneData(doc);
  RbReport loaded;
  if (!LoadReportFromDocument(doc, &loaded)) loaded = NewReport();
  document = doc;
  frames.ClearAll();
  area.canvas.ClearPictureCache();
  scene = std::move(*built);
  report = std::move(loaded);
  Attach();
  area.editor.edit_scroll = 0;
  area.editor.pages_scroll = 0;
  // A new report does not count as a change, so merely opening the window writes nothing into the
  // document.
  changedSinceStored = false;
  Relayout();
  area.Redraw();
}

void ReportBuilderDialog::Relayout() {
  // Pages and hit map get the same frame states, so that clicks are matched against the layout
  // that is shown.
  const RbFrameStateSource state = EditorFrameState();
  pages = PaginateReport(report, scene, state);
  hitMap = BuildHitMap(report, scene, state);
  area.editor.pages = &pages;
  area.editor.hit_map = &hitMap;
  area.editor.DropPagePictures();
  area.editor.page_pictures_stale = true;  // the next drawing empties the canvas's picture cache
  relayoutPending = false;
}

void ReportBuilderDialog::ReloadScene() {
  // Taken before the snapshot is replaced, since the keys are computed from it.
  const auto before = FrameKeys(report, scene);
  scene = std::move(*BuildSceneData(ReportDocument()));
  const auto after = FrameKeys(report, scene);
  // A frame keyed by its slot (a projector's place in the list) now shows another camera:
  // its picture and queue entry belong to the old one.
  bool dropped = false;
  for (std::size_t b = 0; b < before.size() && b < after.size(); ++b) {
    const auto& [id, old_keys] = before[b];
    const std::vector<std::string>& new_keys = after[b].second;
    // Runs to the longer list, so frames that appeared or vanished count as changed: keys A, B
    // becoming A, B, C drop only frame 2, and becoming B, A drop both.
    for (std::size_t f = 0; f < std::max(old_keys.size(), new_keys.size()); ++f) {
      if (f < old_keys.size() && f < new_keys.size() && old_keys[f] == new_keys[f]) continue;
      frames.DropFrame(id, int32_t(f));
      dropped = true;
    }
  }
  if (dropped) area.canvas.ClearPictureCache();
}

void ReportBuilderDialog::ExportPdf() {
  EndFieldEditing(area.editor);
  Filename file;
  // A document without a path leaves the folder empty, and the file name alone is proposed.
  if (BaseDocument* doc = ReportDocument(); doc && doc->GetDocumentPath().IsPopulated()) file = doc->GetDocumentPath();
  const std::string stem = ReportFileStem(scene.documentName);
  file = file + Filename(String((stem.empty() ? std::string("installation") : stem) + "_report.pdf"));
  if (!file.FileSelect(FileSelectMode::Save, String("Export PDF"), String("pdf"))) return;
  // Paginated anew instead of using the window's pages, which may await a layout and treat frames
  // queued again differently.
  const std::vector<RbPage> exported = PaginateReport(report, scene, ExportFrameState());
  std::string error;
  if (!WriteReportPdf(file, exported, report.title, Pictures(), &error)) {
    MessageDialog(String("The PDF could not be exported.\n" + error));
    return;
  }
  if (QuestionDialog(String("PDF exported (" + std::to_string(exported.size()) + " pages).\n\nOpen it now?")))
    GeExecuteFile(file);
}

// These callbacks capture the dialog and read the frame store when called, so they must not
// outlive it.
RbFrameStateSource ReportBuilderDialog::EditorFrameState() const {
  return [this](int block_id, int frame_index) { return frames.EditorFrameState(block_id, frame_index); };
}

// Differs from the editor's state for a frame queued again: the editor shows it as queued, while
// the export still uses the picture it has.
RbFrameStateSource ReportBuilderDialog::ExportFrameState() const {
  return [this](int block_id, int frame_index) { return frames.ExportFrameState(block_id, frame_index); };
}

RbPictureSource ReportBuilderDialog::Pictures() const {
  return [this](int block_id, int frame_index) { return frames.GetPicture(block_id, frame_index); };
}

}  // namespace cinema
