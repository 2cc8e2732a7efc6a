// The Installation Report window in the host, on the sample installation: opening, the timer's
// rendering, deferred layout and storing, following the active document, reloading the scene,
// the PDF export and the input that reaches the editor's area.
#include "report/report_builder_dialog.h"

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema/dialog.h"
#include "cinema/dialogs.h"
#include "cinema/plugins.h"
#include "cinema/render.h"
#include "cinema/scene_file.h"
#include "cinema/threads.h"
#include "report/pages/qpdf_check.h"
#include "report/report_command.h"
#include "report/editor/report_editor_input.h"
#include "report/flow/report_pages.h"
#include "report/scene/report_sample_fixture.h"
#include "report/document/report_storage.h"

#if defined(TALVO_PLUGIN_DIR) && defined(TALVO_SAMPLE_SCENE)

namespace talvo {
namespace {

using namespace cinema;
namespace fs = std::filesystem;
namespace ht = cinema::testing;

// A file that cannot be opened reads as an empty string, so a comparison of two contents means
// something only once one of them is known not to be empty.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The tests run on a fake clock, so the timer's delays are checked in exact milliseconds without
// waiting. The sample document comes from the base fixture and is the active one when a test
// starts.
class ReportDialogTest : public ReportSampleTest {
 protected:
  void SetUp() override {
    ReportSampleTest::SetUp();
    ht::UseFakeClock(100000);
    // The process id keeps test processes that run side by side apart; removing the folder first
    // clears what an earlier process with the same id may have left.
    dir_ = fs::temp_directory_path() / ("report_dialog_test_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // Errors go into a code instead of being thrown, so a failed cleanup does not end the teardown
    // before the base class has run its own. The owner's rights are restored first because a
    // folder without them could not be emptied.
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
    ReportSampleTest::TearDown();
  }
  // Runs the command on the active document; the window it opened.
  ReportBuilderDialog* Open() {
    // Goes through the registered command, as a user would. It returns null when the command is
    // not found or does not run, so callers assert on the result before using it.
    CommandData* command = FindCommandPlugin(kReportCommandId);
    EXPECT_NE(command, nullptr);
    if (!command || !command->Execute(GetActiveDocument())) return nullptr;
    ReportBuilderDialog* dialog = FindReportBuilderDialog();
    EXPECT_TRUE(dialog && dialog->IsOpen());
    return dialog;
  }
  // One 40 ms tick of the window's timer; a frame rendered in it renders at once.
  static void Tick(int ticks = 1) {
    for (int i = 0; i < ticks; ++i) {
      // The result is supplied before the clock moves, because the render takes place inside
      // PumpJobs, when the timer that has come due runs.
      ht::InjectRenderResult(kRenderResultOk);
      ht::AdvanceClock(kReportTimerMs);
      ht::PumpJobs();
    }
  }
  static int64_t Queued(const ReportBuilderDialog& dialog) {
    // Adds up the blocks of the present report; queue entries of a block no longer in it would not
    // be counted.
    int64_t n = 0;
    for (const RbSection& s : dialog.report.sections)
      for (const RbBlock& b : s.blocks) n += dialog.frames.QueuedCount(b.id);
    return n;
  }
  static bool Stored(const BaseDocument* doc) {
    // Asks the document's container directly, so the answer does not depend on whether the stored
    // report can be read.
    return doc->GetDataInstance()->GetContainerInstance(kReportCommandId) != nullptr;
  }
  static RbReport StoredReport(const BaseDocument* doc) {
    RbReport report;
    // A failed load marks the test as failed but does not stop it; the caller then gets a default
    // report.
    EXPECT_TRUE(LoadReportFromDocument(doc, &report));
    return report;
  }
  // The report with one section holding an All VPs view block and a frame of the scene's camera.
  void UseFrameBlocks(ReportBuilderDialog& dialog) {
    dialog.report = NewReport();
    // The reference points into the report's sections, so no further section may be added before
    // its last use below.
    RbSection& section = AppendSection(dialog.report, "Views");
    RbBlock all = MakeStandardBlock(dialog.report, RbBlockKind::AllVpsView);
    RbBlock camera = MakeStandardBlock(dialog.report, RbBlockKind::RenderFrames);
    // This frame is tied to one camera by its key and not to a place in the projector list, so it
    // keeps its picture when the projectors change.
    camera.cameras = {CameraKey()};
    section.blocks = {all, camera};
    dialog.Changed(-1);
  }

  fs::path dir_;
};

TEST_F(ReportDialogTest, TheCommandOpensOneWindowOnTheActiveDocument) {
  const std::optional<PluginInfo> info = FindPlugin(kReportCommandId, PluginKind::Command);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->name.GetUtf8(), "Installation Report");
  EXPECT_EQ(info->info, 0);
  EXPECT_EQ(info->help.GetUtf8(),
            "Build a PDF report of the installation: a header, text, frames rendered from the scene and the "
            "projectors, and tables filled from the scene and the projector database.");
  EXPECT_EQ(FindCommandPlugin(kReportCommandId)->GetState(sample_), kCommandStateEnabled);

  ReportBuilderDialog* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetTitle().GetUtf8(), "Installation Report");
  EXPECT_EQ(dialog->GetType(), kDialogAsync);
  EXPECT_EQ(dialog->GetPluginId(), kReportCommandId);
  EXPECT_EQ(std::make_pair(dialog->GetWidth(), dialog->GetHeight()),
            std::make_pair(kReportWindowWidth, kReportWindowHeight));
  EXPECT_EQ(dialog->FindUserArea(kReportAreaGadget), &dialog->area);
  GadgetRect rect;
  ASSERT_TRUE(dialog->GetGadgetRect(kReportAreaGadget, &rect));
  // Lower bounds only: the area stretches with the window, while GetMinSize below has to give the
  // exact minimum.
  EXPECT_GE(rect.w, kReportAreaMinWidth);
  EXPECT_GE(rect.h, kReportAreaMinHeight);
  Int32 w = 0, h = 0;
  EXPECT_TRUE(dialog->area.GetMinSize(w, h));
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(kReportAreaMinWidth, kReportAreaMinHeight));

  // The editor's canvas is copied whole onto the area.
  dialog->area.Paint();
  const std::vector<AreaBitmapOp> copies = dialog->area.GetDrawList().All<AreaBitmapOp>();
  // A single copy at the area's full size shows that the drawing is finished off screen before it
  // appears.
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(std::vector<Int32>({copies[0].x, copies[0].y, copies[0].w, copies[0].h}),
            std::vector<Int32>({0, 0, rect.w, rect.h}));
  EXPECT_EQ(dialog->area.canvas.Width(), rect.w);
  // The same measurement as in DrawMsg; the paint above has already set the font it relies on.
  EXPECT_DOUBLE_EQ(dialog->area.scale, RbEditorScale(dialog->area.DrawGetTextWidth(String("0"))));

  // A document without a stored report shows a new one and stores nothing until an edit.
  EXPECT_EQ(dialog->ReportDocument(), sample_);
  EXPECT_EQ(dialog->report.title, "Untitled installation report");
  EXPECT_EQ(dialog->scene.documentName, "Sample installation");
  EXPECT_FALSE(dialog->pages.empty());
  // 30 ticks are 1200 ms, well past the 700 ms autosave delay. Neither that nor the closing below
  // may write a report that was not edited.
  Tick(30);
  EXPECT_FALSE(Stored(sample_));
  EXPECT_TRUE(ht::CloseDialogAsUser(dialog));
  EXPECT_FALSE(Stored(sample_));

  // The window comes back with the host's layout as the same dialog.
  EXPECT_TRUE(FindCommandPlugin(kReportCommandId)->RestoreLayout(nullptr));
  EXPECT_EQ(FindReportBuilderDialog(), dialog);
  EXPECT_TRUE(dialog->IsOpen());
  // The dialog catches what its overrides throw, so this counts exceptions that got past it to the
  // host.
  EXPECT_EQ(ht::EscapedExceptionCount(), 0);
}

TEST_F(ReportDialogTest, RenderAllRendersOneQueuedFramePerTick) {
  ReportBuilderDialog* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  dialog->Action(kRbActionDemoContent, 0);  // no section yet: no question
  EXPECT_TRUE(ht::QuestionTexts().empty());
  Tick();
  dialog->Action(kRbActionRenderAll, 0);
  // In the demo report, blocks 3 and 12 are the ones with frames: three in the first and one in
  // the second.
  EXPECT_EQ(dialog->frames.QueuedCount(3), 3);
  EXPECT_EQ(dialog->frames.QueuedCount(12), 1);
  EXPECT_EQ(dialog->frames.EditorFrameState(3, 0), RbFrameState::Queued);

  // Blocks are queued in report order and the frames of a block by index, so block 12 comes last.
  const std::vector<FrameKey> order = {{3, 0}, {3, 1}, {3, 2}, {12, 0}};
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(dialog->frames.GetPicture(order[i].first, order[i].second), nullptr) << i;
    Tick();
    EXPECT_EQ(Queued(*dialog), int64_t(order.size() - i - 1)) << "one frame a tick";
    EXPECT_NE(dialog->frames.GetPicture(order[i].first, order[i].second), nullptr) << i;
    // The status keeps spinning after the first three ticks and stops with the fourth, which
    // empties the queue: for i = 3, 4 < 4 is false.
    EXPECT_EQ(ht::StatusSpinning(), i + 1 < order.size());
  }
  EXPECT_EQ(ht::StatusTexts().front(), "Installation report: rendering frames");
  // Clearing the status leaves an empty text; a failed frame would have put its message after it.
  EXPECT_EQ(ht::StatusTexts().back(), "");
  EXPECT_TRUE(dialog->renderFailures.empty());
  // The pages show the pictures in place of their placeholders.
  int images = 0;
  // RenderTick lays out after each frame, so the pages are up to date here without waiting for the
  // 80 ms delay.
  for (const RbPage& page : dialog->pages)
    for (const RbPageItem& item : page.items) images += item.kind == RbItemKind::Image;
  EXPECT_EQ(images, 4);

  // One block: only its frame is queued again, the other pictures stay.
  dialog->Action(kRbActionRenderBlock, 12);
  EXPECT_EQ(dialog->frames.QueuedCount(12), 1);
  EXPECT_EQ(dialog->frames.QueuedCount(3), 0);
  EXPECT_NE(dialog->frames.GetPicture(3, 0), nullptr);
  Tick();
  EXPECT_EQ(Queued(*dialog), 0);
}

TEST_F(ReportDialogTest, ABurstOfEditsLaysOutOnceAfter80MsAndStoresOnceAfter700Ms) {
  ReportBuilderDialog* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  Tick(20);  // past the caret's first blink
  int relayouts = 0;
  // Relayout raises page_pictures_stale, so lowering it before a step and reading it afterwards
  // counts the steps in which a layout ran. Two layouts within one step would count as one.
  auto tick_counting = [&](UInt32 ms) {
    dialog->area.editor.page_pictures_stale = false;
    ht::AdvanceClock(ms);
    ht::PumpJobs();
    relayouts += dialog->area.editor.page_pictures_stale;
  };
  const double start = GeGetTimer();
  for (const char* title : {"A", "AB", "ABC"}) {  // three keys within 50 ms
    dialog->report.title = title;
    dialog->Changed(-1);
    tick_counting(20);
  }
  // Each change is made before its 20 ms step, so the three fall at 0, 20 and 40 ms after the
  // start, and both delays run from the third.
  const double last = start + 40;
  double laid_out_at = -1, stored_at = -1;
  // Steps of 10 ms are finer than the 40 ms timer, which fixes the two times to within 10 ms.
  // Running on to 1500 ms leaves room for a second layout to show up in the count.
  while (GeGetTimer() < last + 1500) {
    tick_counting(10);
    if (laid_out_at < 0 && !dialog->relayoutPending) laid_out_at = GeGetTimer();
    if (stored_at < 0 && Stored(sample_)) stored_at = GeGetTimer();
  }
  EXPECT_EQ(relayouts, 1);
  // The timer sees a delay that has run out at its next tick, up to 40 ms later, and the loop
  // notices within another 10 ms. That allows 80 to 130 ms for the layout and 700 to 750 ms for
  // the store.
  EXPECT_GE(laid_out_at, last + kReportRelayoutDelayMs);
  EXPECT_LE(laid_out_at, last + kReportRelayoutDelayMs + kReportTimerMs + 10);
  EXPECT_GE(stored_at, last + kReportAutosaveDelayMs);
  EXPECT_LE(stored_at, last + kReportAutosaveDelayMs + kReportTimerMs + 10);
  EXPECT_EQ(StoredReport(sample_).title, "ABC");
  EXPECT_EQ(dialog->pages.front().items.empty(), false);
  // Finding the last title among the page's items shows that the single layout ran on the final
  // text and not on "A" or "AB".
  bool title_shown = false;
  for (const RbPageItem& item : dialog->pages.front().items) title_shown |= item.text == "ABC";
  EXPECT_TRUE(title_shown);

  // Stored once: nothing writes the report again without a new change.
  sample_->GetDataInstance()->RemoveData(kReportCommandId);
  // Another 1200 ms pass the autosave delay; had the changed flag stayed set, the entry removed
  // above would be back.
  Tick(30);
  EXPECT_FALSE(Stored(sample_));
}

TEST_F(ReportDialogTest, TheAutosavedReportSurvivesSavingAndLoadingTheScene) {
  ReportBuilderDialog* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  dialog->Action(kRbActionDemoContent, 0);
  dialog->report.venue = "Quai des Arts";
  // The dialog does not watch the report's fields: a value set directly is laid out and stored
  // only after this call.
  dialog->Changed(-1);
  // 20 ticks are 800 ms, enough for the 700 ms autosave.
  Tick(20);
  ASSERT_TRUE(Stored(sample_));

  std::string error;
  const fs::path file = dir_ / "saved.scene.json";
  ASSERT_TRUE(SaveDocument(sample_, Filename(file), &error)) << error;
  BaseDocument* loaded = LoadDocument(Filename(file), &error);
  ASSERT_NE(loaded, nullptr) << error;
  InsertBaseDocument(loaded);
  // Compares the whole report, so a field lost on the way through the file shows here, not just
  // the venue.
  EXPECT_EQ(StoredReport(loaded), dialog->report);

  // The window follows the loaded document and shows its report.
  SetActiveDocument(loaded);
  // The window follows the change event; making the document active does not by itself rebind it.
  EventAdd();
  EXPECT_EQ(dialog->ReportDocument(), loaded);
  EXPECT_EQ(dialog->report.venue, "Quai des Arts");
}

TEST_F(ReportDialogTest, ClosingTheWindowStoresEditsNotYetStored) {
  ReportBuilderDialog* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  dialog->report.dates = "1 - 3 May";
  dialog->Changed(-1);
  Tick();  // well before the autosave
  EXPECT_FALSE(Stored(sample_));
  EXPECT_TRUE(ht::CloseDialogAsUser(dialog));
  // Just one tick has passed since the edit, so this value can only have been stored by the
  // closing.
  EXPECT_EQ(StoredReport(sample_).dates, "1 - 3 May");

  // Reopened, the window shows the stored report.
  ASSERT_EQ(Open(), dialog);
  EXPECT_EQ(dialog->report.dates, "1 - 3 May");
  // Loading what the document already holds must not count as an edit, or each opening would write
  // it again.
  EXPECT_FALSE(dialog->changedSinceStored);
}

TEST_F(ReportDialogTest, SwitchingDocumentsStoresTheEditsInTheirOwnDocumentFirst) {
  ReportBuilderDialog* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  dialog->report.client = "Festival";
  dialog->Changed(-1);  // not yet stored
  BaseDocument* other = BaseDocument::Alloc();
  InsertBaseDocument(other);
  SetActiveDocument(other);
  EventAdd();
  // Fails if the load came before the store: the report with this client would already have been
  // replaced.
  EXPECT_EQ(StoredReport(sample_).client, "Festival");
  EXPECT_EQ(dialog->ReportDocument(), other);
  EXPECT_EQ(dialog->report, NewReport());
  // Leaving a document writes into that one; the document entered stays untouched until its report
  // is edited.
  EXPECT_FALSE(Stored(other));

  SetActiveDocument(sample_);
  EventAdd();
  EXPECT_EQ(dialog->report.client, "Festival");
}

// A document whose stored report holds a stray element at the highest index: the window
// shows that document's report, and what it stores there later is that report, never the
// one it showed before.
TEST_F(ReportDialogTest, SwitchingToADocumentWithADamagedReportShowsThatReport) {
  ReportBuilderDialog* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  dialog->report.client = "Festival";
  dialog->Changed(-1);
  // Kept undamaged as the expected result; the damage is done to the container written from it.
  RbReport other_report = NewReport();
  other_report.client = "Other client";
  RbSection& section = AppendSection(other_report, "Views");
  RbBlock frames = MakeStandardBlock(other_report, RbBlockKind::RenderFrames);
  frames.cameras = {"top"};
  section.blocks.push_back(frames);
  BaseContainer stored = WriteReportContainer(other_report);
  // Walks down to the camera list of the one block in the one section. Each step relies on the
  // entry being there, so a change in the stored format has to be followed here.
  BaseContainer* cams = stored.GetContainerInstance(9)->GetContainerInstance(1)->GetContainerInstance(3)
                            ->GetContainerInstance(1)->GetContainerInstance(7);
  // Entry 0 and the stray string below both use INT_MAX, 2147483647. A loader that sized its list
  // by either would try to allocate that many elements.
  cams->SetInt32(0, INT_MAX);
  cams->SetString(INT_MAX, "top");
  BaseDocument* other = BaseDocument::Alloc();
  other->GetDataInstance()->SetContainer(kReportContainerId, stored);
  InsertBaseDocument(other);
  SetActiveDocument(other);
  EventAdd();
  EXPECT_EQ(StoredReport(sample_).client, "Festival");
  EXPECT_EQ(dialog->ReportDocument(), other);
  // The stray element has to be ignored without losing the rest, so the loaded report equals the
  // one from before the damage.
  EXPECT_EQ(dialog->report, other_report);
  dialog->report.venue = "Hall";
  dialog->Changed(-1);
  SetActiveDocument(sample_);
  EventAdd();
  // Client and venue together show that the edit was added to this document's own report; a wrong
  // binding would have stored "Festival" here.
  EXPECT_EQ(StoredReport(other).client, "Other client");
  EXPECT_EQ(StoredReport(other).venue, "Hall");
  EXPECT_EQ(dialog->report.client, "Festival");
}

TEST_F(ReportDialogTest, AClosedDocumentIsNeverRenderedNorStoredInto) {
  ReportBuilderDialog* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  dialog->Action(kRbActionDemoContent, 0);
  Tick(2);
  dialog->Action(kRbActionRenderAll, 0);
  Tick();
  // One of the demo's four frames is rendered and three still wait, so the closed document leaves
  // both pictures and queue entries to clear.
  ASSERT_NE(dialog->frames.GetPicture(3, 0), nullptr);
  dialog->report.title = "Unsaved";
  dialog->Changed(-1);

  KillDocument(sample_);  // no change event: the window learns of it on its next tick
  // The document no longer exists, so the fixture must not be left holding a pointer to it.
  sample_ = nullptr;
  EXPECT_EQ(dialog->ReportDocument(), nullptr);
  // RenderTick sets the status before it renders, so an unchanged number of status texts proves
  // that it turned back earlier.
  const std::size_t statuses = ht::StatusTexts().size();
  Tick();
  EXPECT_EQ(Queued(*dialog), 0);
  EXPECT_EQ(dialog->frames.GetPicture(3, 0), nullptr);
  EXPECT_EQ(ht::StatusTexts().size(), statuses) << "nothing rendered";
  Tick(20);  // the autosave finds no document
  // The flag is cleared although nothing was stored, which keeps the timer from trying again on
  // each tick.
  EXPECT_FALSE(dialog->changedSinceStored);
  dialog->Action(kRbActionReloadScene, 0);
  // Reloading passes a null document on, which gives a snapshot without projectors instead of
  // keeping the old one.
  EXPECT_TRUE(dialog->scene.projectors.empty());
  EXPECT_TRUE(ht::CloseDialogAsUser(dialog));
  EXPECT_EQ(ht::EscapedExceptionCount(), 0);
}

TEST_F(ReportDialogTest, WithoutAnActiveDocumentTheWindowOpensOnANewReport) {
  SetActiveDocument(nullptr);
  ReportBuilderDialog* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->ReportDocument(), nullptr);
  EXPECT_EQ(dialog->report.title, "Untitled installation report");
  EXPECT_TRUE(dialog->scene.projectors.empty());
  dialog->Action(kRbActionDemoContent, 0);
  dialog->Action(kRbActionRenderAll, 0);
  // Blocks are queued without asking for a document; its absence is noticed when the next frame is
  // due.
  EXPECT_GT(Queued(*dialog), 0);
  Tick();
  // A single tick empties the whole queue, where rendering would have taken one frame: without a
  // document RenderTick clears everything.
  EXPECT_EQ(Queued(*dialog), 0);
  dialog->Action(kRbActionExportPdf, 0);  // cancelled
  ASSERT_EQ(ht::FileSelectCalls().size(), 1u);
  // With no document there is neither a name nor a folder, so the fallback word stands alone in
  // the proposal.
  EXPECT_EQ(ht::FileSelectCalls()[0].proposed, "installation_report.pdf");
  Tick(20);
  EXPECT_TRUE(ht::MessageDialogTexts().empty());
  EXPECT_EQ(ht::EscapedExceptionCount(), 0);
}

TEST_F(ReportDialogTest, TheExportProposesTheDocumentsNameInItsFolder) {
  struct Case {
    const char* name;
    const char* folder;
    std::string proposed;
  };
  // This folder is never created. The selector is not answered, so nothing is written and the path
  // only has to be passed through.
  const fs::path shows = dir_ / "shows";
  ReportBuilderDialog* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  for (const Case& c : {Case{"show.c4d", "", "show_report.pdf"},
                        Case{"show.c4d", shows.c_str(), (shows / "show_report.pdf").generic_string()},
                        Case{".hidden", "", ".hidden_report.pdf"},
                        Case{"show.final.c4d", "", "show.final_report.pdf"},
                        Case{"", "", "installation_report.pdf"}}) {
    sample_->SetDocumentName(String(c.name));
    sample_->SetDocumentPath(Filename(String(c.folder)));
    // Calls add up over the cases, so each one is checked against the number before it.
    const std::size_t before = ht::FileSelectCalls().size();
    dialog->Action(kRbActionReloadScene, 0);  // the snapshot takes the new name
    dialog->Action(kRbActionExportPdf, 0);    // no answer: cancelled
    const std::vector<ht::FileSelectCall> calls = ht::FileSelectCalls();
    ASSERT_EQ(calls.size(), before + 1) << c.name;
    EXPECT_EQ(calls.back().proposed, c.proposed) << c.name;
    EXPECT_EQ(calls.back().mode, FileSelectMode::Save);
    EXPECT_EQ(calls.back().title, "Export PDF");
    EXPECT_EQ(calls.back().forced_suffix, "pdf");
  }
  EXPECT_TRUE(ht::MessageDialogTexts().empty());
  EXPECT_TRUE(ht::QuestionTexts().empty());
}

TEST_F(ReportDialogTest, TheExportWritesThePdfWithItsPicturesAndOffersToOpenIt) {
  ReportBuilderDialog* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  dialog->Action(kRbActionDemoContent, 0);
  dialog->Action(kRbActionRenderBlock, 3);
  // Block 3 has three frames at one a tick, so the fourth tick is to spare.
  Tick(4);
  dialog->Action(kRbActionRenderAll, 0);  // block 3 queued again, its pictures kept

  // Given without a suffix: the file appears as "show.pdf" because the dialog asks the selector
  // for "pdf".
  const fs::path target = dir_ / "show";
  // Both answers are set before the action, which runs through the file selector and the question
  // within one call.
  ht::ScriptFileSelect(Filename(target));
  ht::ScriptQuestion(true);
  dialog->Action(kRbActionExportPdf, 0);
  const fs::path written = dir_ / "show.pdf";
  ASSERT_TRUE(fs::exists(written));
  // A search limited to position 0 gives 0 only if the file begins with this text.
  EXPECT_EQ(ReadFile(written).rfind("%PDF-1.4", 0), 0u);
  // Runs only where qpdf is installed; elsewhere the header check above has to do.
  if (HaveQpdf()) { EXPECT_TRUE(QpdfAccepts(written)); }
  // Counted with the export's frame states, since the window's own pages are laid out for the
  // editor and could differ in number.
  const std::size_t pages = PaginateReport(dialog->report, dialog->scene, dialog->ExportFrameState()).size();
  EXPECT_EQ(ht::QuestionTexts(),
            (std::vector<std::string>{"PDF exported (" + std::to_string(pages) + " pages).\n\nOpen it now?"}));
  EXPECT_EQ(ht::ExecutedFiles(), (std::vector<std::string>{written.generic_string()}));
  // Block 3's stored pictures are embedded while queued again; block 12's frame is a placeholder.
  int images = 0;
  for (const RbPage& page : PaginateReport(dialog->report, dialog->scene, dialog->ExportFrameState()))
    for (const RbPageItem& item : page.items) images += item.kind == RbItemKind::Image;
  // The three pictures of block 3 count; block 12 has never been rendered and adds none.
  EXPECT_EQ(images, 3);
  EXPECT_EQ(dialog->frames.EditorFrameState(3, 0), RbFrameState::Queued);
}

// Demo content and Export PDF clicked in the window, the file selector and the question that
// follow answered by the timeline file itself.
TEST_F(ReportDialogTest, ExportPdfIsUsedThroughTheWindowsInputAndItsAnswers) {
  ReportBuilderDialog* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  GadgetRect rect;
  ASSERT_TRUE(dialog->GetGadgetRect(kReportAreaGadget, &rect));
  auto screen = [&](std::string_view region) -> std::string {
    // Updating and painting first makes the regions match the present layout, so the point found
    // is where the button now is.
    dialog->Update();
    dialog->area.Paint();
    const std::optional<RbAreaPoint> p = RegionPointByName(dialog->area.editor, region, 0);
    EXPECT_TRUE(p) << region;
    if (!p) return "0, \"y\": 0";
    // A piece of JSON to stand after "x": the number, then the y key with its own. A point at 510,
    // 320 gives 510, "y": 320.
    return std::to_string(dialog->GetX() + rect.x + p->x) + ", \"y\": " + std::to_string(dialog->GetY() + rect.y + p->y);
  };
  const fs::path target = dir_ / "show";
  // Event times are absolute, so they start from the present clock. Both timelines use the same
  // start with rising offsets, 10 and 20 and then 30 to 60, so time never runs backwards.
  const UInt32 t = GeGetTimer();
  auto at = [&](UInt32 dt) { return std::to_string(t + dt); };
  const std::string demo = screen("demo");
  std::string json = R"({"events": [{"t": )" + at(10) + R"(, "type": "press", "x": )" + demo + R"(},
    {"t": )" + at(20) + R"(, "type": "release", "x": )" + demo + "}]}";
  InputTimeline timeline;
  std::string error;
  ASSERT_TRUE(ReadInputTimeline(json, &timeline, &error)) << error;
  PlayDialogInput(dialog, timeline);
  // Has to hold before going on: the export button is looked up on the window as it is with this
  // content.
  ASSERT_FALSE(dialog->report.sections.empty()) << "the demo content";

  const std::string exporting = screen("export");
  // The answers come at 30 and 40 ms, ahead of the press at 50 ms, because the export opens its
  // selector and its question while the click is still being handled.
  json = R"({"events": [{"t": )" + at(30) + R"(, "type": "answer", "file": ")" + target.generic_string() + R"("},
    {"t": )" + at(40) + R"(, "type": "answer", "question": false},
    {"t": )" + at(50) + R"(, "type": "press", "x": )" + exporting + R"(},
    {"t": )" + at(60) + R"(, "type": "release", "x": )" + exporting + "}]}";
  ASSERT_TRUE(ReadInputTimeline(json, &timeline, &error)) << error;
  PlayDialogInput(dialog, timeline);
  const std::vector<ht::FileSelectCall> calls = ht::FileSelectCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].title, "Export PDF");
  const fs::path written = dir_ / "show.pdf";
  ASSERT_TRUE(fs::exists(written));
  EXPECT_EQ(ReadFile(written).rfind("%PDF-1.4", 0), 0u);
  const std::size_t pages = PaginateReport(dialog->report, dialog->scene, dialog->ExportFrameState()).size();
  EXPECT_EQ(ht::QuestionTexts(),
            (std::vector<std::string>{"PDF exported (" + std::to_string(pages) + " pages).\n\nOpen it now?"}));
  // The question was asked, as checked above, but answering false must keep the file from being
  // opened.
  EXPECT_TRUE(ht::ExecutedFiles().empty()) << "answered no: not opened";
}

TEST_F(ReportDialogTest, AFailedExportKeepsTheEarlierFileAndSaysWhy) {
  ReportBuilderDialog* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  dialog->Action(kRbActionDemoContent, 0);
  const fs::path target = dir_ / "report.pdf";
  ht::ScriptFileSelect(Filename(target));
  dialog->Action(kRbActionExportPdf, 0);  // answered no: not opened
  const std::string good = ReadFile(target);
  // Guards the comparisons below: two empty strings would be equal even if the file were missing.
  ASSERT_FALSE(good.empty());
  EXPECT_TRUE(ht::ExecutedFiles().empty());

  struct Case {
    const char* what;
    fs::path path;
    bool fail_writes;
  };
  // The first case aims at the existing file, which must survive a write that fails; the second
  // aims at a folder that does not exist and must leave that file alone too.
  for (const Case& c : {Case{"a full disk", target, true}, Case{"a missing folder", dir_ / "gone" / "r.pdf", false}}) {
    const std::size_t messages = ht::MessageDialogTexts().size();
    ht::Failures failures;
    failures.file_writes = c.fail_writes;
    ht::SetFailures(failures);
    // Makes the next export differ from the first, so an overwritten file could not pass for the
    // old one.
    dialog->report.title = "Changed title";
    ht::ScriptFileSelect(Filename(c.path));
    dialog->Action(kRbActionExportPdf, 0);
    // Taken back at once, so the failure does not reach the next case.
    ht::SetFailures({});
    const std::vector<std::string> texts = ht::MessageDialogTexts();
    ASSERT_EQ(texts.size(), messages + 1) << c.what;
    EXPECT_EQ(texts.back(),
              "The PDF could not be exported.\nThe file could not be written. Is it open in another application?")
        << c.what;
    // A failed export returns right after its message, so the count of questions stays at the one
    // from the successful export.
    EXPECT_TRUE(ht::QuestionTexts().size() == 1) << c.what << ": only the first export asked";
    EXPECT_EQ(ReadFile(target), good) << c.what;
  }
  std::vector<fs::path> left;
  // Lists the whole folder, so a temporary file or a newly created "gone" would show as an extra
  // entry.
  for (const fs::directory_entry& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename());
  EXPECT_EQ(left, (std::vector<fs::path>{"report.pdf"})) << "no partial file stays behind";
  EXPECT_EQ(ht::EscapedExceptionCount(), 0);
}

TEST_F(ReportDialogTest, ReloadingTheSceneDropsOnlyPicturesWhoseCameraChanged) {
  struct Case {
    const char* what;
    std::function<void(BaseDocument*)> edit;
    // The list is as long as the block has frames to check: two for the sample's projectors, three
    // once one has been added.
    std::vector<bool> kept;  // All VPs frames 0, 1, 2
  };
  const std::vector<Case> cases = {
      {"nothing changed", [](BaseDocument*) {}, {true, true}},
      {"a projector added at the end",
       [](BaseDocument* doc) {
         BaseObject* op = BaseObject::Alloc(kProjectorGeneratorId);
         BaseObject* last = doc->GetFirstObject();
         while (last->GetNext()) last = last->GetNext();
         // Inserted after the last top-level object, so the earlier projectors keep their places
         // and frames 0 and 1 their keys. The new frame 2 has no picture yet.
         doc->InsertObject(op, nullptr, last);
       },
       {true, true, false}},
      {"the first projector moved last",
       [](BaseDocument* doc) {
         // Moving the first of two projectors to the end swaps their places: frames 0 and 1 each
         // show the other camera now, and neither picture fits.
         BaseObject* first = ListProjectorsInDocument(doc).front();
         BaseObject* last = doc->GetFirstObject();
         while (last->GetNext()) last = last->GetNext();
         first->Remove();
         doc->InsertObject(first, nullptr, last);
       },
       {false, false}},
  };
  ReportBuilderDialog* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  for (const Case& c : cases) {
    std::string error;
    // A fresh copy for each case, so that one edit does not carry over into the next.
    BaseDocument* doc = LoadDocument(Filename(TALVO_SAMPLE_SCENE), &error);
    ASSERT_NE(doc, nullptr) << error;
    InsertBaseDocument(doc);
    SetActiveDocument(doc);
    // Evaluated before the window binds to the document, because the scene snapshot is built at
    // that moment.
    ASSERT_TRUE(doc->ExecutePasses(true, true, true));
    EventAdd();  // the window binds to it
    ASSERT_EQ(dialog->ReportDocument(), doc);
    UseFrameBlocks(*dialog);
    // The ids are read from the report because MakeStandardBlock assigns them.
    const int32_t all = dialog->report.sections[0].blocks[0].id;
    const int32_t camera = dialog->report.sections[0].blocks[1].id;
    dialog->Action(kRbActionRenderAll, 0);
    // Two projector frames and one camera frame need three ticks; the fourth is to spare.
    Tick(4);
    ASSERT_EQ(Queued(*dialog), 0) << c.what;
    ASSERT_NE(dialog->frames.GetPicture(all, 1), nullptr) << c.what;
    // Building the blocks marked the report as changed and 160 ms are too short for the autosave.
    // Cleared by hand, the flag shows at the end whether the reload set it.
    dialog->changedSinceStored = false;

    c.edit(doc);
    dialog->Action(kRbActionReloadScene, 0);
    for (std::size_t f = 0; f < c.kept.size(); ++f)
      EXPECT_EQ(dialog->frames.GetPicture(all, int32_t(f)) != nullptr, c.kept[f]) << c.what << ", frame " << f;
    // This frame's key names its camera, so it survives even the case in which the projectors
    // change places.
    EXPECT_NE(dialog->frames.GetPicture(camera, 0), nullptr) << c.what;
    EXPECT_FALSE(dialog->changedSinceStored) << c.what << ": the report itself did not change";
  }
}

TEST_F(ReportDialogTest, DemoContentReplacesANonEmptyReportOnlyWhenConfirmed) {
  ReportBuilderDialog* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  const RbReport demo = MakeDemoReport(dialog->scene);
  dialog->report = NewReport();
  // One section is enough to make the dialog ask; a report without sections is replaced with no
  // question.
  AppendSection(dialog->report, "Mine");
  const RbReport mine = dialog->report;

  ht::ScriptQuestion(false);
  dialog->Action(kRbActionDemoContent, 0);
  EXPECT_EQ(dialog->report, mine);
  // Declining returns before anything is assigned, so not even the changed flag may be set.
  EXPECT_FALSE(dialog->changedSinceStored);

  ht::ScriptQuestion(true);
  dialog->Action(kRbActionDemoContent, 0);
  EXPECT_EQ(dialog->report.sections.size(), demo.sections.size());
  EXPECT_EQ(dialog->report.title, demo.title);
  EXPECT_TRUE(dialog->changedSinceStored);
  EXPECT_EQ(ht::QuestionTexts(), (std::vector<std::string>(2, "Replace the report with the demo content?")));
  // The editor must still point at the dialog's own report and host after the content was
  // replaced.
  EXPECT_EQ(dialog->area.editor.report, &dialog->report);
  EXPECT_EQ(dialog->area.editor.host, dialog);
}

TEST_F(ReportDialogTest, MenusAndFocusGoThroughTheHost) {
  ReportBuilderDialog* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  BaseContainer menu;
  menu.SetString(900000, "Viewport&c&");
  menu.SetString(900001, "Realistic");
  // Answers one menu, so the second call below finds no choice and returns 0.
  ht::ScriptPopupMenu(900001);
  EXPECT_EQ(dialog->PopupMenu(menu), 900001);
  EXPECT_EQ(dialog->PopupMenu(menu), 0);  // dismissed
  // Labels, ids and their order reach the host unchanged, including the "&c&" that marks the
  // current entry.
  const ht::PopupMenuCall call{{{900000, "Viewport&c&"}, {900001, "Realistic"}}, kPopupAtMouse, kPopupAtMouse, 72};
  EXPECT_EQ(ht::PopupMenuCalls().at(0), call);

  // Focus is taken away first; otherwise the check could pass because the area had it already.
  dialog->SetFocus(nullptr);
  dialog->RequestFocus();
  EXPECT_EQ(dialog->GetFocus(), &dialog->area);
}

TEST_F(ReportDialogTest, TheAreaTakesMouseInputAndLeavesKeysToTheHostWhileNoFieldIsEdited) {
  ReportBuilderDialog* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  GadgetRect rect;
  ASSERT_TRUE(dialog->GetGadgetRect(kReportAreaGadget, &rect));
  // 100 units in from the corner lies inside the area even at its minimum of 760 by 480. Events
  // carry the window's offset too, which the area converts back to its own coordinates.
  const Float x = dialog->GetX() + rect.x + 100, y = dialog->GetY() + rect.y + 100;

  // Through the input timeline: a click and the wheel reach the area, which redraws.
  const Int32 redraws = dialog->area.RedrawCount();
  InputEvent wheel{GeGetTimer() + 30, InputEventType::Wheel, x, y};
  wheel.wheel = -120;
  PlayDialogInput(dialog, InputTimeline{{{GeGetTimer() + 10, InputEventType::MouseDown, x, y},
                                         {GeGetTimer() + 20, InputEventType::MouseUp, x, y},
                                         wheel}});
  EXPECT_GT(dialog->area.RedrawCount(), redraws);
  // Pressing the mouse button in the area also has to give it the focus, or typed keys would not
  // arrive there.
  EXPECT_EQ(dialog->GetFocus(), &dialog->area);

  struct Case {
    const char* what;
    BaseContainer msg;
    bool handled;
  };
  InputEvent key{0, InputEventType::KeyDown};
  key.key = 'a', key.text = "a";
  InputEvent right{0, InputEventType::MouseDown, x, y};
  right.button = kInputChannelRight;
  BaseContainer big_wheel = MakeInputMessage(InputEvent{0, InputEventType::Wheel, x, y});
  // With the scroll count at 0 the area falls back to the value: 600 / 120 is 5 steps, limited to
  // 3. The event counts as handled whether or not anything scrolls.
  big_wheel.SetInt32(kInputScroll, 0);
  big_wheel.SetInt32(kInputValue, 600);
  BaseContainer tablet;
  tablet.SetInt32(kInputDevice, FourCC("tblt"));
  // The first case needs the earlier click to have focused no field; with one being edited, the
  // key would go to the editor instead of staying with the host.
  for (const Case& c : {Case{"a key with no field being edited", MakeInputMessage(key), false},
                        Case{"the right button", MakeInputMessage(right), false},
                        Case{"a wheel turn given by its value", big_wheel, true},
                        Case{"the left button", MakeInputMessage(InputEvent{0, InputEventType::MouseDown, x, y}), true},
                        Case{"another device", tablet, false}})
    EXPECT_EQ(dialog->area.InputEvent(c.msg), c.handled) << c.what;
  EXPECT_EQ(ht::EscapedExceptionCount(), 0);
}

#ifdef HEADLESS_HOST_PROGRAM
// The headless host saving a scene after typing into the window: the keys come within the
// last 700 ms of the input, so no autosave stored them before the input (and the clock) ended;
// the host closes the window before the save, which stores them.
TEST_F(ReportDialogTest, TheHostSavesEditsMadeJustBeforeTheSave) {
  // Where the title field is: found on the same window in this process.
  ReportBuilderDialog* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  // Drawing the window fills the editor's list of regions, which is searched below.
  BaseBitmap* picture = DrawDialog(dialog);
  ASSERT_NE(picture, nullptr);
  BaseBitmap::Free(picture);
  const RbHitRegion* title = nullptr;
  // Takes the first region of field 1. The pointer leads into the editor's list and is good only
  // until that list is rebuilt.
  for (const RbHitRegion& region : dialog->area.editor.regions)
    if (region.kind == FieldRegion && region.field_id == 1 && !title) title = &region;
  ASSERT_NE(title, nullptr);
  GadgetRect rect;
  ASSERT_TRUE(dialog->GetGadgetRect(kReportAreaGadget, &rect));
  // The middle of the field, from the window's position, the area's place in it and the region's
  // place in the area. It fits the other process only because that opens the window with the same
  // layout.
  const double x = dialog->GetX() + rect.x + title->x + title->w / 2, y = dialog->GetY() + rect.y + title->y + title->h / 2;
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // other process reads it. The last key comes at 180 ms, far short of the 700 ms autosave delay.
  std::ofstream(dir_ / "typing.json")
      << "{\"events\": [{\"t\": 0, \"type\": \"press\", \"x\": " << x << ", \"y\": " << y
      << "}, {\"t\": 30, \"type\": \"release\", \"x\": " << x << ", \"y\": " << y
      << "}, {\"t\": 100, \"type\": \"key\", \"key\": \"Q\"}, {\"t\": 140, \"type\": \"key\", \"key\": \"W\"}"
      << ", {\"t\": 180, \"type\": \"key\", \"key\": \"Z\"}]}";

  const std::string command = std::string(HEADLESS_HOST_PROGRAM) + " --plugins '" + TALVO_PLUGIN_DIR +
                              "' --dialog " + std::to_string(kReportCommandId) + " '" +
                              (dir_ / "report.png").string() + "' --input '" + (dir_ / "typing.json").string() +
                              "' --save '" + (dir_ / "saved").string() + "' '" + TALVO_SAMPLE_SCENE +
                              "' >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  // Checks for a normal exit before reading the exit code, which has no meaning for a process
  // ended by a signal.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  std::string error;
  // The host saves into the given folder under the scene's own file name.
  BaseDocument* saved = LoadDocument(Filename(dir_ / "saved" / fs::path(TALVO_SAMPLE_SCENE).filename()), &error);
  ASSERT_NE(saved, nullptr) << error;
  InsertBaseDocument(saved);
  RbReport report;
  ASSERT_TRUE(LoadReportFromDocument(saved, &report));
  // Looks for the letters within the title, since the click may put the caret anywhere in the text
  // already there.
  EXPECT_NE(report.title.find("QWZ"), std::string::npos) << report.title;
}
#endif

}  // namespace
}  // namespace talvo

#endif
