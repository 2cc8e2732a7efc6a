/*
 * Each accessor returns a reference to one function-local static, built on first use, so the
 * installer and the callers share the same slot whatever the initialisation order.
 */
#include "projector/installed_calls.h"

namespace talvo {

InstalledCall<void(cinema::BaseObject*)>& ProjectorQuickConfigOpener() {
  static InstalledCall<void(cinema::BaseObject*)> call;
  return call;
}

InstalledCall<void(cinema::BaseObject*)>& ProjectorSceneHookLinker() {
  static InstalledCall<void(cinema::BaseObject*)> call;
  return call;
}

InstalledCall<bool(cinema::BaseDocument*, cinema::BaseDraw*)>& LumaOverlayShownQuery() {
  static InstalledCall<bool(cinema::BaseDocument*, cinema::BaseDraw*)> call;
  return call;
}

}  // namespace talvo
