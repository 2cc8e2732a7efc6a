/*
 * Lets tests steer the host's shared state and read back what it recorded. Setters and the Script
 * functions place failures, clock settings, input and dialog answers in State() before the code
 * under test runs, and the query functions return copies or counts of what has gathered there.
 * Most of the access holds State().mutex for a single read or write, while the captured console
 * lines have their own console_mutex. Two calls made in a row are therefore not one atomic step,
 * and another thread may change the state between them.
 */
#include "cinema_testing.h"

#include "cinema/config_vars.h"
#include "cinema/dialog.h"
#include "cinema/document.h"
#include "cinema/host_app.h"
#include "../src/cairo_font_lock.h"
#include "../src/host_state.h"

namespace cinema::testing {

using internal::State;

// The font mutex stays locked for the object's whole lifetime, so its scope decides how long other
// users of that mutex wait.
CairoFontsHeld::CairoFontsHeld() { internal::CairoFontMutex().lock(); }
CairoFontsHeld::~CairoFontsHeld() { internal::CairoFontMutex().unlock(); }

void ResetHost() { internal::ResetHostState(); }

// Replaces the whole set of failures. To change one and keep the rest, start from the copy
// GetFailures returns.
void SetFailures(const Failures& failures) {
  std::lock_guard lock(State().mutex);
  State().failures = failures;
}

Failures GetFailures() {
  std::lock_guard lock(State().mutex);
  return State().failures;
}

void SetWorkerThreads(bool on) { State().worker_threads = on; }

Int32 HostThreadsRunning() { return State().threads_running.load(); }

void SetThreadEndDelay(UInt32 ms) { State().thread_end_delay_ms = ms; }

// Works in rounds because a job may queue further jobs, and stops at the first round that runs
// none: rounds of 3, 1 and 0 jobs return 4. The limit of 1000 rounds ends the loop even if jobs
// keep queuing new ones, in which case some may still be pending on return.
Int32 PumpJobs() {
  Int32 total = 0;
  for (int round = 0; round < 1000; ++round) {
    const Int32 ran = host::RunMainThreadJobs();
    if (ran == 0) break;
    total += ran;
  }
  return total;
}

Int32 PendingJobCount() {
  std::lock_guard lock(State().mutex);
  return Int32(State().jobs.size());
}

Int32 EscapedExceptionCount() {
  std::lock_guard lock(State().mutex);
  return State().escaped_exceptions;
}

void UseFakeClock(UInt32 start_ms) { internal::UseFakeClock(start_ms); }

void AdvanceClock(UInt32 ms) { internal::AdvanceFakeClock(ms); }

void UseRealClock() { State().fake_clock = false; }

void SetRedrawDuration(UInt32 ms) {
  std::lock_guard lock(State().mutex);
  State().redraw_duration = ms;
}

Int32 MaterialsMadeOffTheMainThread() { return State().materials_off_main_thread.load(); }

void SetMainThreadOverride(std::optional<bool> answer) {
  std::lock_guard lock(State().mutex);
  State().main_thread_override = answer;
}

void SetInputState(const InputState& input) {
  std::lock_guard lock(State().mutex);
  State().input = input;
}

// Captures can nest and share one list. Only the step from depth 0 to 1 clears it, so an inner
// capture also sees the lines its outer one has gathered.
ConsoleCapture::ConsoleCapture() {
  std::lock_guard lock(State().console_mutex);
  if (State().capture_depth++ == 0) State().captured.clear();
}

// Lowers the depth but leaves the lines in place; the next outermost capture clears them.
ConsoleCapture::~ConsoleCapture() {
  std::lock_guard lock(State().console_mutex);
  --State().capture_depth;
}

std::vector<ConsoleLine> ConsoleCapture::Lines() const {
  std::lock_guard lock(State().console_mutex);
  return State().captured;
}

// Takes no lock of its own, since Lines() locks while it copies and the loop then works on that
// copy.
std::vector<std::string> ConsoleCapture::Texts() const {
  std::vector<std::string> out;
  for (const auto& l : Lines()) out.push_back(l.text);
  return out;
}

// Empties the shared list, so enclosing captures lose their earlier lines too.
void ConsoleCapture::Clear() {
  std::lock_guard lock(State().console_mutex);
  State().captured.clear();
}

Int32 EventAddCount() {
  std::lock_guard lock(State().mutex);
  return State().event_count;
}

Int32 WorldPreferenceSaves() {
  std::lock_guard lock(State().mutex);
  return State().world_prefs_saves;
}

Int32 StopAllThreadsCount() {
  std::lock_guard lock(State().mutex);
  return State().stop_all_threads;
}

std::vector<Int32> DrawViewsCalls() {
  std::lock_guard lock(State().mutex);
  return State().draw_views;
}

std::vector<std::string> MessageDialogTexts() {
  std::vector<std::string> texts;
  for (const MessageDialogCall& call : MessageDialogCalls()) texts.push_back(call.text);
  return texts;
}

std::vector<MessageDialogCall> MessageDialogCalls() {
  std::lock_guard lock(State().mutex);
  return State().message_dialogs;
}

std::vector<std::string> StatusTexts() {
  std::lock_guard lock(State().mutex);
  return State().status_texts;
}

bool StatusSpinning() {
  std::lock_guard lock(State().mutex);
  return State().status_spinning;
}

std::vector<std::string> ExecutedFiles() {
  std::lock_guard lock(State().mutex);
  return State().executed_files;
}

// Returns true only if the dialog was open, did not ask to stay and Close() succeeded. AskClose
// returning true means keep it open; keep starts as false, so a guarded call that ends without
// setting it lets the close go ahead.
bool CloseDialogAsUser(GeDialog* dialog) {
  if (!dialog || !dialog->IsOpen()) return false;
  bool keep = false;
  internal::RunGuarded([&] { keep = dialog->AskClose(); });
  return !keep && dialog->Close();
}

// Answers are appended in call order, so a test can line up several before the dialogs open. An
// empty optional takes a place in the queue like any other answer.
void ScriptFileSelect(std::optional<Filename> answer) {
  std::lock_guard lock(State().mutex);
  State().file_select_answers.push_back(std::move(answer));
}

std::vector<FileSelectCall> FileSelectCalls() {
  std::lock_guard lock(State().mutex);
  return State().file_selects;
}

void ScriptQuestion(bool yes) {
  std::lock_guard lock(State().mutex);
  State().question_answers.push_back(yes);
}

void ScriptRename(std::optional<String> answer) {
  std::lock_guard lock(State().mutex);
  State().rename_answers.push_back(std::move(answer));
}

void ScriptColor(std::optional<Vector> answer) {
  std::lock_guard lock(State().mutex);
  State().color_answers.push_back(answer);
}

void ScriptPopupMenu(Int32 chosen_id) {
  std::lock_guard lock(State().mutex);
  State().popup_answers.push_back({chosen_id, {}});
}

std::vector<std::string> QuestionTexts() {
  std::lock_guard lock(State().mutex);
  return State().questions;
}

std::vector<std::string> RenameTexts() {
  std::lock_guard lock(State().mutex);
  return State().renames;
}

std::vector<Vector> ColorDialogColors() {
  std::lock_guard lock(State().mutex);
  return State().color_dialogs;
}

std::vector<PopupMenuCall> PopupMenuCalls() {
  std::lock_guard lock(State().mutex);
  return State().popup_menus;
}

void SetClipboard(std::optional<std::string> text) {
  std::lock_guard lock(State().mutex);
  State().clipboard = std::move(text);
}

std::optional<std::string> GetClipboard() {
  std::lock_guard lock(State().mutex);
  return State().clipboard;
}

// An empty optional is stored under the id rather than erasing the entry.
void SetInterfaceColor(Int32 id, std::optional<std::array<Int32, 3>> rgb) {
  std::lock_guard lock(State().mutex);
  State().interface_colors[id] = rgb;
}

void SetScreen(std::optional<ScreenRect> screen) {
  std::lock_guard lock(State().mutex);
  State().screen = screen;
}

void InjectRenderResult(Int32 result, UInt32 duration_ms) { internal::InjectRenderResult(result, duration_ms); }

}  // namespace cinema::testing
