/*
 * Puts the host's shared state back to its starting values and drives the fake clock.
 * ResetHostState closes dialogs, frees documents, and then clears the fields under the state's
 * mutex; Shutdown runs it before releasing the Embree device.
 */
#include "host_hooks.h"

#include <vector>

#include "cinema/config_vars.h"
#include "cinema/dialog.h"
#include "cinema/document.h"
#include "cinema/host_app.h"
#include "embree_device.h"
#include "host_state.h"

namespace cinema::internal {

void ResetHostState() {
  // Dialogs that outlive the reset (a module's own window) open afresh afterwards.
  for (GeDialog* dialog : OpenDialogs()) dialog->Close();
  auto& state = State();
  std::vector<BaseDocument*> docs;
  {
    // The list is copied under the lock and freed from the copy, so Free runs without this lock
    // held and changes to state.documents cannot disturb the loop.
    std::lock_guard lock(state.mutex);
    docs = state.documents;
  }
  for (BaseDocument* d : docs) BaseDocument::Free(d);
  std::lock_guard lock(state.mutex);
  state.documents.clear();
  state.active_document = nullptr;
  // Registrations go after the documents, so plug-in instances still exist while the documents are
  // being freed.
  state.plugins.clear();
  state.libraries.clear();
  state.world.clear();
  state.world_prefs.FlushAll();
  state.world_prefs_saves = 0;
  state.plugin_folder = Filename();
  state.startup_write_folder = Filename();
  state.resource_folders.clear();
  state.jobs.clear();
  state.timers.clear();
  state.escaped_exceptions = 0;
  state.event_count = 0;
  state.stop_all_threads = 0;
  state.draw_views.clear();
  state.redraw_duration = 0;
  state.message_dialogs.clear();
  state.status_texts.clear();
  state.status_spinning = false;
  state.executed_files.clear();
  state.file_select_answers.clear();
  state.file_selects.clear();
  state.question_answers.clear();
  state.rename_answers.clear();
  state.color_answers.clear();
  state.popup_answers.clear();
  state.questions.clear();
  state.renames.clear();
  state.color_dialogs.clear();
  state.popup_menus.clear();
  state.clipboard.reset();
  state.interface_colors.clear();
  // Set to the default 1920 x 1080 rectangle rather than emptied, because an empty optional is a
  // different state.
  state.screen = ScreenRect{};
  state.open_dialogs.clear();
  state.failures = Failures{};
  state.main_thread_override.reset();
  state.materials_off_main_thread = 0;
  state.input = InputState{};
  state.worker_threads = false;
  state.thread_end_delay_ms = 0;
  state.fake_clock = false;
  ClearConfigVariables();
}

void UseFakeClock(UInt32 start_ms) {
  // The time is stored before the flag, so a thread that sees the fake clock switched on also sees
  // its start time.
  State().fake_now = start_ms;
  State().fake_clock = true;
}

// This does not switch the clock on. A start of 1000 advanced by 250 reads 1250, and the unsigned
// sum wraps past the 32-bit limit.
void AdvanceFakeClock(UInt32 ms) { State().fake_now += ms; }

}  // namespace cinema::internal

namespace cinema::host {
void Shutdown() {
  internal::ResetHostState();
  // Embree's worker threads end with its device, before the process ends under them.
  internal::ReleaseEmbreeDevice();
}
}  // namespace cinema::host
