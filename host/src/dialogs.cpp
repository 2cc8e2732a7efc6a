#include "cinema/dialogs.h"

#include "cinema/console.h"
#include "host_state.h"

#include <optional>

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

bool Filename::FileSelect(FileSelectMode mode, const String& title, const String& forced_suffix) {
  auto& state = internal::State();
  std::optional<Filename> answer;
  {
    std::lock_guard lock(state.mutex);
    state.file_selects.push_back({mode, title.GetUtf8(), forced_suffix.GetUtf8(), GetString().GetUtf8()});
    if (!state.file_select_answers.empty()) {
      answer = std::move(state.file_select_answers.front());
      state.file_select_answers.pop_front();
    }
  }
  if (!answer) return false;  // cancelled, or no answer scripted
  Filename chosen = *answer;
  if (forced_suffix.IsPopulated() && !(chosen.GetSuffix() == forced_suffix))
    chosen = Filename(std::filesystem::path(chosen.GetPath().native() + "." + forced_suffix.GetUtf8()));
  *this = chosen;
  return true;
}

}  // namespace cinema
