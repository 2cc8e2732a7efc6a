// What the host records and answers for whoever drives it (host/testing/ does): injected
// failures, the calls of its modal dialogs, the screen, and the hooks that reset the host,
// run its fake clock and inject a render result.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cinema/types.h"

namespace cinema::internal {

// Failures that can be injected. Countdowns count calls from the moment they are set:
// 1 fails the next call, 2 the one after, ...; 0 is off.
struct Failures {
  Int32 allocation_countdown = 0;   // host allocations (memory, nodes, documents, jobs)
  bool all_allocations = false;     // every host allocation fails
  Int32 registration_id = 0;        // the registration of this plug-in identifier fails
  Int32 registration_countdown = 0; // the n-th registration call fails
  Int32 library_id = 0;             // InstallLibrary under this identifier fails
  bool thread_creation = false;     // CreateThread raises std::system_error
  bool file_writes = false;         // scene files, bitmaps and host files cannot be written
                                    // (ReplaceHostFile fails after half its bytes: a full disk)
  bool file_reads = false;          // InputFile::ReadAll returns nothing
  bool timers = false;              // ScheduleTimer and RearmTimer refuse to arm
};

// A modal message dialog that was shown: its text and style.
struct MessageDialogCall {
  std::string text;
  Int32 style = 0;
  friend bool operator==(const MessageDialogCall&, const MessageDialogCall&) = default;
};

// A file selection dialog that was opened, with the name it was opened on.
struct FileSelectCall {
  FileSelectMode mode = FileSelectMode::Load;
  std::string title;
  std::string forced_suffix;
  std::string proposed;
  friend bool operator==(const FileSelectCall&, const FileSelectCall&) = default;
};

// A popup menu that was shown.
struct PopupMenuCall {
  std::vector<std::pair<Int32, std::string>> entries;  // id 0: a separator
  Int32 x = 0, y = 0, flags = 0;
  friend bool operator==(const PopupMenuCall&, const PopupMenuCall&) = default;
};

// The screen that holds user areas (GetScreenArea).
struct ScreenRect {
  Int32 left = 0, top = 0, right = 1920, bottom = 1080;
};

// Frees documents, registrations, world preferences, jobs and timers, and clears every
// injected failure, capture and override; the input state is nothing held. The plug-in
// folder becomes empty.
CINEMA_API void ResetHostState();

// The fake millisecond clock of GeGetTimer and the timers.
CINEMA_API void UseFakeClock(UInt32 start_ms);
CINEMA_API void AdvanceFakeClock(UInt32 ms);

// The next RenderDocument returns result at once, after duration_ms on the fake clock.
CINEMA_API void InjectRenderResult(Int32 result, UInt32 duration_ms);

}  // namespace cinema::internal
