/*
 * Holds the process's single table of calls, created empty on first use.
 */
#include "projector/unbuilt_subsystems.h"

namespace talvo {

UnbuiltSubsystems& GetUnbuiltSubsystems() {
  static UnbuiltSubsystems entries;
  return entries;
}

}  // namespace talvo
