// The host's own side: what the headless host program (and the tests that stand in for it)
// use to run the host and its modules. Modules do not call these.
#pragma once

#include <memory>
#include <string>

#include "cinema/entry.h"
#include "cinema/types.h"

namespace cinema {
class BaseDocument;
}

namespace cinema::host {

// Sets the plug-in folder reported by GeGetPluginPath.
CINEMA_API void SetPluginFolder(const Filename& folder);
// The writable start-up folder GeGetStartupWritePath answers.
CINEMA_API void SetStartupWriteFolder(const Filename& folder);

// Frees every document and registration (before the modules are unloaded).
CINEMA_API void Shutdown();

// Runs the main-thread jobs queued so far and the timers that are due; returns how many ran.
CINEMA_API Int32 RunMainThreadJobs();

// Evaluates the document as the application does after a change: its passes, then the
// main-thread jobs they queued; while those jobs announce a change (EventAdd), once more, at
// most `rounds` times. Returns the number of evaluations run.
CINEMA_API Int32 EvaluateUntilSettled(BaseDocument* doc, Int32 rounds = 4);

// A module loaded with dlopen and its entry function.
class CINEMA_API Module {
 public:
  ~Module();
  // Null with the reason in error when the library cannot be loaded or has no c4d_main.
  static std::unique_ptr<Module> Load(const Filename& path, std::string* error);
  Int32 Call(Int32 action, void* p1 = nullptr, void* p2 = nullptr, void* p3 = nullptr) const;
  // Sends a plug-in message (SendPluginMessage through this module's entry).
  Int32 SendMessage(Int32 id, void* data = nullptr) const;
  const Filename& GetPath() const { return path_; }

 private:
  Module() = default;
  void* handle_ = nullptr;
  EntryFunction entry_ = nullptr;
  Filename path_;
};

// Sends a plug-in message through an entry function.
CINEMA_API Int32 SendPluginMessage(EntryFunction entry, Int32 id, void* data = nullptr);

}  // namespace cinema::host
