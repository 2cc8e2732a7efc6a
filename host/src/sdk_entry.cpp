// The SDK side of the module's entry, linked into every module: checks the host's interface
// version and dispatches to the module's PluginStart, PluginMessage and PluginEnd. Nothing
// thrown inside the module crosses into the host.
#include <cstdint>
#include <exception>

#include "cinema/console.h"
#include "cinema/entry.h"

using namespace cinema;

namespace {

template <class F>
Int32 Guarded(F&& f) {
  try {
    return f();
  } catch (const std::exception& e) {
    ApplicationOutput("Module entry: unexpected exception: @", e.what());
  } catch (...) {
    ApplicationOutput("Module entry: unexpected exception");
  }
  return kEntryFailed;
}

}  // namespace

extern "C" CINEMA_API Int32 c4d_main(Int32 action, void* p1, void* p2, void* p3) {
  switch (action) {
    case kEntryInitSystem: {
      const auto version = static_cast<Int32>(reinterpret_cast<std::intptr_t>(p1));
      return version < kMinimumHostVersion ? kEntryVersionRefused : kEntryOk;
    }
    case kEntryStart: return Guarded([] { return PluginStart() ? kEntryOk : kEntryFalse; });
    case kEntryMessage: {
      const auto id = static_cast<Int32>(reinterpret_cast<std::intptr_t>(p1));
      return Guarded([id, p2] { return PluginMessage(id, p2) ? kEntryOk : kEntryFalse; });
    }
    case kEntryEnd:
      return Guarded([] {
        PluginEnd();
        return kEntryOk;
      });
    default: return kEntryFalse;
  }
}
