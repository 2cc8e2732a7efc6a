#include "cinema/dialogs.h"

#include "cinema/console.h"
#include "host_state.h"

namespace cinema {

void MessageDialog(const String& text, Int32 style) {
  {
    std::lock_guard lock(internal::State().mutex);
    internal::State().message_dialogs.push_back({text.GetUtf8(), style});
  }
  ApplicationOutput("[message dialog] @", text);
}

void StatusSetText(const String& text) {
  std::lock_guard lock(internal::State().mutex);
  internal::State().status_texts.push_back(text.GetUtf8());
}

}  // namespace cinema
