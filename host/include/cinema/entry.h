// The module's entry. The host calls the exported c4d_main with an action; the SDK side
// (linked into the module) dispatches to the module's PluginStart, PluginMessage and PluginEnd.
#pragma once

#include "cinema/types.h"

namespace cinema {

// Actions of c4d_main.
enum : Int32 {
  kEntryInitSystem = 1,  // p1: the host's interface version
  kEntryStart = 2,
  kEntryMessage = 3,  // p1: message id, p2: message data
  kEntryEnd = 4,
};

// Results of c4d_main.
enum : Int32 {
  kEntryOk = 1,
  kEntryFalse = 0,
  kEntryFailed = -1,
  kEntryVersionRefused = -3,
};

inline constexpr Int32 kMinimumHostVersion = 25004;
inline constexpr Int32 kHostVersion = 26000;

// Plug-in messages of the host.
enum : Int32 {
  kMessageInitResources = 1,
  kMessageEndActivity = 1001,
  kMessageCommandLine = 1002,
  kMessageProgramStarted = 450000215,
};

// Data of message 1002. `taken`, when not null, holds a flag for each argument: a module sets
// those of the arguments it reads as its own options and their values, and the host refuses
// an argument that is none of its own and that no module took.
struct CommandLineArgs {
  Int32 argc = 0;
  char** argv = nullptr;
  bool* taken = nullptr;
};

using EntryFunction = Int32 (*)(Int32 action, void* p1, void* p2, void* p3);

}  // namespace cinema

// Implemented by the module.
bool PluginStart();
void PluginEnd();
bool PluginMessage(cinema::Int32 id, void* data);

extern "C" CINEMA_API cinema::Int32 c4d_main(cinema::Int32 action, void* p1, void* p2, void* p3);
