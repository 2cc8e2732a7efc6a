// The host's process-wide state, shared by its source files (one copy per process: the
// host is a shared library).
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cinema/console.h"
#include "cinema/container.h"
#include "cinema/custom_gui.h"
#include "cinema/input.h"
#include "cinema/node_data.h"
#include "cinema/plugins.h"
#include "host_hooks.h"

namespace cinema {
class BaseDocument;
class GeClipMap;
class GeDialog;
}

namespace cinema::internal {

struct RegisteredPlugin {
  PluginInfo info;
  DataAllocator alloc = nullptr;
  std::unique_ptr<BaseData> instance;  // commands, tools, custom data type and GUI classes
  const void* module = nullptr;        // the module that registered it (CallingModule)
};

struct Timer {
  std::function<void()> callback;
  UInt32 due = 0;
  UInt32 tolerance = 10;  // may fire this many ms early
  bool armed = false;
};

struct HostState {
  std::recursive_mutex mutex;  // guards everything below but the console and the clock

  // injected failures
  Failures failures;
  bool ConsumeAllocationFailure();
  bool ConsumeRegistrationFailure(Int32 id);

  // plug-ins
  std::vector<RegisteredPlugin> plugins;
  // function libraries of custom interfaces (InstallLibrary), by identifier, with their version
  std::map<Int32, std::pair<Int32, CustomGuiLibrary>> libraries;
  std::map<Int32, BaseContainer> world;
  BaseContainer world_prefs;
  Int32 world_prefs_saves = 0;
  Filename plugin_folder;
  Filename startup_write_folder;
  // the resource folder of each module (GeResource::Init), by CallingModule
  std::map<const void*, Filename> resource_folders;

  // documents
  std::vector<BaseDocument*> documents;
  BaseDocument* active_document = nullptr;

  // jobs and timers
  std::deque<std::function<void()>> jobs;
  std::map<UInt64, Timer> timers;
  UInt64 next_timer = 1;
  Int32 escaped_exceptions = 0;

  // refresh requests
  Int32 event_count = 0;
  Int32 stop_all_threads = 0;
  std::vector<Int32> draw_views;
  UInt32 redraw_duration = 0;  // ms a DrawViews takes on the fake clock
  std::vector<MessageDialogCall> message_dialogs;
  std::vector<std::string> status_texts;
  bool status_spinning = false;
  std::vector<std::string> executed_files;
  std::deque<std::optional<Filename>> file_select_answers;
  std::vector<FileSelectCall> file_selects;
  std::deque<bool> question_answers;
  std::deque<std::optional<String>> rename_answers;
  std::deque<std::optional<Vector>> color_answers;
  struct PopupAnswer {
    Int32 id = 0;       // the chosen entry's id (0: dismissed) ...
    std::string label;  // ... or, when not empty, its label
  };
  std::deque<PopupAnswer> popup_answers;
  std::vector<std::string> questions, renames;
  std::vector<Vector> color_dialogs;
  std::vector<PopupMenuCall> popup_menus;
  std::optional<std::string> clipboard;
  std::map<Int32, std::optional<std::array<Int32, 3>>> interface_colors;
  std::optional<ScreenRect> screen = ScreenRect{};
  std::vector<GeDialog*> open_dialogs;  // in the order they opened

  // mouse and keyboard
  InputState input;
  InputPlayer* playing = nullptr;  // the timeline being played, while PlayInput runs

  // main thread and clock
  std::thread::id main_thread = std::this_thread::get_id();
  std::atomic<bool> worker_threads{false};  // evaluation (and view drawing) on worker threads
  std::atomic<Int32> threads_running{0};    // made by CreateThread, their body not yet back in the host
  std::atomic<UInt32> thread_end_delay_ms{0};  // how long such a thread stays in the host after its body
  std::optional<bool> main_thread_override;
  std::atomic<Int32> materials_off_main_thread{0};  // materials inserted off the main thread
  std::atomic<bool> fake_clock{false};
  std::atomic<UInt32> fake_now{0};
  std::chrono::steady_clock::time_point clock_start = std::chrono::steady_clock::now();

  // console
  std::mutex console_mutex;
  Int32 capture_depth = 0;
  std::vector<ConsoleLine> captured;

  std::atomic<UInt64> next_guid{0};
};

CINEMA_API HostState& State();

// The module the host is calling on this thread (null outside a host::Module call, as for a
// module linked into the process and called directly): registrations and resource folders
// are recorded per module.
const void* CallingModule();

// Marks the calls made while it lives as calls into the module.
class ModuleCallScope {
 public:
  explicit ModuleCallScope(const void* module);
  ~ModuleCallScope();
  ModuleCallScope(const ModuleCallScope&) = delete;
  ModuleCallScope& operator=(const ModuleCallScope&) = delete;

 private:
  const void* previous_;
};

// While alive, the host's allocations on this thread do not take injected failures: for what
// the host makes for itself (a view's free camera), which a plug-in's failing allocation
// must not meet.
class HostOwnAllocations {
 public:
  HostOwnAllocations();
  ~HostOwnAllocations();
  HostOwnAllocations(const HostOwnAllocations&) = delete;
  HostOwnAllocations& operator=(const HostOwnAllocations&) = delete;
};

// A new stable identifier.
UInt64 NewGuid();

// Runs a body that comes from a plug-in; an exception that escapes is logged and counted.
CINEMA_API void RunGuarded(const std::function<void()>& fn);

// A clip map of the host's own for measuring text (null when memory is out); free it with
// GeClipMap::Free.
GeClipMap* HostMeasuringMap();

// A timer that calls tick every ms milliseconds until cancelled (replacing old; ms <= 0 only
// cancels old): the handle, 0 for none.
UInt64 RepeatTimer(UInt64 old, Int32 ms, std::function<void()> tick);

// Takes the events of the playing timeline that are due by the clock's time (they set the
// input state); once the timeline is over, the left button is released.
void TakeDueInput();

// Whether tests asked for evaluation and drawing on worker threads.
bool WorkerThreadsOn();
// Runs a pass (an evaluation, a view's drawing): on a worker thread, waited for, when the
// worker threads are on; else on the calling thread.
void RunPass(const std::function<void()>& fn);

}  // namespace cinema::internal
