// What tests use to drive the host: a reset, injected failures, the job pump, a fake clock,
// captured console lines and the recorded refresh requests.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "cinema/console.h"
#include "cinema/input.h"
#include "cinema/types.h"
#include "../src/host_hooks.h"

namespace cinema {
class GeDialog;
}

namespace cinema::testing {

// Frees documents, registrations, world preferences, jobs and timers, and clears every
// injected failure, capture and override; the input state is nothing held. The plug-in
// folder becomes empty.
CINEMA_API void ResetHost();

// Failures a test can inject (see internal::Failures).
using Failures = internal::Failures;
CINEMA_API void SetFailures(const Failures& failures);
CINEMA_API Failures GetFailures();

// Runs the queued main-thread jobs and due timers until none is left; returns how many ran.
CINEMA_API Int32 PumpJobs();
CINEMA_API Int32 PendingJobCount();
// Exceptions that escaped a job or timer body (the host logs and drops them).
CINEMA_API Int32 EscapedExceptionCount();

// Fake millisecond clock for GeGetTimer and the timers.
CINEMA_API void UseFakeClock(UInt32 start_ms);
CINEMA_API void AdvanceClock(UInt32 ms);
CINEMA_API void UseRealClock();

// Overrides GeIsMainThread's answer; nullopt restores the real answer.
CINEMA_API void SetMainThreadOverride(std::optional<bool> answer);

// Materials inserted into a document off the main thread since the last reset: the host
// creates materials on its main thread only, so every one counted here is a fault.
CINEMA_API Int32 MaterialsMadeOffTheMainThread();

// What GetInputState answers from now on (mouse button, qualifiers, pointer position).
CINEMA_API void SetInputState(const InputState& state);

// Runs each evaluation pass (and each view's drawing) on a worker thread, as the
// application may, with the generators of a pass built in parallel; the caller waits.
CINEMA_API void SetWorkerThreads(bool on);

// Threads made by CreateThread whose body (the module's code) has not yet come back to the
// host, or that are still in the host after it.
CINEMA_API Int32 HostThreadsRunning();
// Each thread made by CreateThread stays this long in the host after its body returned,
// before it ends, as a thread may be descheduled there (0: none).
CINEMA_API void SetThreadEndDelay(UInt32 ms);

// While alive, the calling thread holds the lock of the host's text work in cairo: text that
// other threads measure or draw waits for it.
class CINEMA_API CairoFontsHeld {
 public:
  CairoFontsHeld();
  ~CairoFontsHeld();
  CairoFontsHeld(const CairoFontsHeld&) = delete;
  CairoFontsHeld& operator=(const CairoFontsHeld&) = delete;
};

// While alive, console lines are recorded instead of printed.
class CINEMA_API ConsoleCapture {
 public:
  ConsoleCapture();
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;
  std::vector<ConsoleLine> Lines() const;
  std::vector<std::string> Texts() const;
  void Clear();
};

// Refresh requests recorded since the last reset.
CINEMA_API Int32 EventAddCount();
CINEMA_API std::vector<Int32> DrawViewsCalls();
CINEMA_API Int32 StopAllThreadsCount();
CINEMA_API Int32 WorldPreferenceSaves();
// With the fake clock on, every DrawViews from now on takes this long (advances the clock by
// ms), as a heavy scene's redraw does; 0 after a reset.
CINEMA_API void SetRedrawDuration(UInt32 ms);
// Modal message dialogs shown since the last reset: their texts, and text and style.
using MessageDialogCall = internal::MessageDialogCall;
CINEMA_API std::vector<std::string> MessageDialogTexts();
CINEMA_API std::vector<MessageDialogCall> MessageDialogCalls();
// Status bar texts shown since the last reset (StatusClear adds an empty one).
CINEMA_API std::vector<std::string> StatusTexts();
// Whether the status bar shows its busy indicator.
CINEMA_API bool StatusSpinning();
// Files opened with their associated application (GeExecuteFile) since the last reset.
CINEMA_API std::vector<std::string> ExecutedFiles();
// The user clicks the window's close box: AskClose, then, unless it keeps the dialog open,
// Close (DestroyWindow). True when the window closed.
CINEMA_API bool CloseDialogAsUser(GeDialog* dialog);

// Queues the answer of the next file selection dialog: a file chooses it, nullopt cancels.
// A dialog without a queued answer is cancelled.
CINEMA_API void ScriptFileSelect(std::optional<Filename> answer);
// File selection dialogs opened since the last reset, with the name each was opened on.
using FileSelectCall = internal::FileSelectCall;
CINEMA_API std::vector<FileSelectCall> FileSelectCalls();

// Queued answers of the host's modal dialogs, taken in order; nullopt cancels. A dialog
// without a queued answer is answered no or cancelled. The calls since the last reset are
// recorded: the question texts, the texts renaming began on, the colours the chooser opened
// on, the menus shown.
CINEMA_API void ScriptQuestion(bool yes);
CINEMA_API void ScriptRename(std::optional<String> answer);
CINEMA_API void ScriptColor(std::optional<Vector> answer);
CINEMA_API void ScriptPopupMenu(Int32 chosen_id);
CINEMA_API std::vector<std::string> QuestionTexts();
CINEMA_API std::vector<std::string> RenameTexts();
CINEMA_API std::vector<Vector> ColorDialogColors();
using PopupMenuCall = internal::PopupMenuCall;
CINEMA_API std::vector<PopupMenuCall> PopupMenuCalls();
// Puts bytes on the clipboard as its text, as another program may (not checked to be UTF-8);
// nullopt empties it.
CINEMA_API void SetClipboard(std::optional<std::string> text);
CINEMA_API std::optional<std::string> GetClipboard();

// Interface colours: a colour id made to answer these channels, or to be unavailable (nullopt).
CINEMA_API void SetInterfaceColor(Int32 id, std::optional<std::array<Int32, 3>> rgb);
// The screen that holds user areas (GetScreenArea); nullopt: the host cannot say. 1920 x 1080
// after a reset.
using ScreenRect = internal::ScreenRect;
CINEMA_API void SetScreen(std::optional<ScreenRect> screen);

// The next RenderDocument answers result without rendering (after advancing the fake clock
// by duration_ms when one is in use); one-shot.
CINEMA_API void InjectRenderResult(Int32 result, UInt32 duration_ms = 0);

}  // namespace cinema::testing
