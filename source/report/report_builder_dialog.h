// The Installation Report window: one user area in which the report editor draws and takes
// input, bound to the active document. The dialog keeps the working report, the scene
// snapshot, the frame store and the last layout; its 40 ms timer lays out, stores and renders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cinema/dialog.h"
#include "cinema/user_area.h"
#include "report/pages/report_canvas.h"
#include "report/document/report_document.h"
#include "report/editor/report_editor.h"
#include "report/editor/report_editor_host.h"
#include "report/document/report_frame_store.h"
#include "report/pages/report_hit_map.h"
#include "report/pages/report_page.h"
#include "report/pages/report_pdf.h"
#include "report/scene/report_scene_data.h"

namespace cinema {

inline constexpr Int32 kReportAreaGadget = 2000;
inline constexpr Int32 kReportAreaMinWidth = 760, kReportAreaMinHeight = 480;
inline constexpr Int32 kReportWindowWidth = 1320, kReportWindowHeight = 880;
inline constexpr Int32 kReportTimerMs = 40;
inline constexpr double kReportCaretBlinkMs = 530;
inline constexpr double kReportRelayoutDelayMs = 80;
inline constexpr double kReportAutosaveDelayMs = 700;

// The editor's area: the canvas it draws into off screen and the editor state.
class ReportArea : public GeUserArea {
 public:
  bool GetMinSize(Int32& w, Int32& h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
  bool InputEvent(const BaseContainer& msg) override;

  talvo::RbCanvas canvas;
  talvo::RbEditor editor;
  double scale = 1.0;  // the interface scale of the last drawing
};

class ReportBuilderDialog : public GeDialog, public RbEditorHost {
 public:
  bool CreateLayout() override;
  bool InitValues() override;
  bool CoreMessage(Int32 id, const BaseContainer& msg) override;
  bool AskClose() override;
  void DestroyWindow() override;
  void Timer(const BaseContainer& msg) override;

  void Changed(int32_t block_id) override;
  void Action(int32_t code, int32_t key) override;
  void RequestFocus() override;
  int32_t PopupMenu(const BaseContainer& menu) override;

  // Binds the dialog to the document (null: none): a fresh snapshot and the stored report,
  // or a new one.
  void LoadForDocument(BaseDocument* doc);
  // Paginates the report and builds the hit map anew.
  void Relayout();
  // The bound document while it is still open; null otherwise.
  BaseDocument* ReportDocument() const;
  // Stores the report into its document when it changed since it was last stored.
  void StoreIfChanged();
  // Rebuilds the scene snapshot and drops the pictures of frames whose camera changed.
  void ReloadScene();
  void ExportPdf();

  // Frame state and picture callbacks over the frame store.
  talvo::RbFrameStateSource EditorFrameState() const;
  talvo::RbFrameStateSource ExportFrameState() const;
  talvo::RbPictureSource Pictures() const;

  // The window test's state.
  std::filesystem::path testFolder;
  bool testing = false;
  double testStartMs = 0, testStepMs = 0;
  int32_t testQueued = 0, testRemaining = 0;

  std::vector<std::string> renderFailures;  // oldest first
  ReportArea area;
  BaseDocument* document = nullptr;  // not owned; see ReportDocument
  talvo::RbReport report;
  RbSceneData scene;
  talvo::RbFrameStore frames;
  std::vector<talvo::RbPage> pages;
  talvo::RbHitMap hitMap;
  bool relayoutPending = false;
  bool changedSinceStored = false;
  double lastChangeMs = 0;
  double lastBlinkMs = 0;

 private:
  void Attach();
  // Queues the frame blocks that the test accepts, in report order.
  template <class Wanted>
  void QueueBlocks(Wanted wanted);
  void RenderTick();
};

// The file stem of a document name: up to its last ".", unless it has none or begins with it.
std::string ReportFileStem(const std::string& document_name);

}  // namespace cinema
