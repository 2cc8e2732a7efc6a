#include "cinema/dialogs.h"

#include "cinema/console.h"
#include "host_state.h"

#include <filesystem>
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

void StatusSetSpin() {
  std::lock_guard lock(internal::State().mutex);
  internal::State().status_spinning = true;
}

void StatusClear() {
  std::lock_guard lock(internal::State().mutex);
  internal::State().status_spinning = false;
  internal::State().status_texts.push_back(std::string());
}

bool GeExecuteFile(const Filename& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path.GetPath(), ec)) return false;
  std::lock_guard lock(internal::State().mutex);
  internal::State().executed_files.push_back(path.GetString().GetUtf8());
  return true;
}

PopupMenu PopupMenuFromContainer(const BaseContainer& menu) {
  PopupMenu out;
  for (const auto& [id, value] : menu.Entries())
    if (menu.GetType(id) == Int32(DataType::String)) out.Add(id, menu.GetString(id));
  return out;
}

namespace {
// The next queued answer, taken; nullopt when none is queued.
template <class T>
std::optional<T> TakeAnswer(std::deque<T>& answers) {
  if (answers.empty()) return std::nullopt;
  T answer = std::move(answers.front());
  answers.pop_front();
  return answer;
}
}  // namespace

bool QuestionDialog(const String& text) {
  auto& state = internal::State();
  std::lock_guard lock(state.mutex);
  state.questions.push_back(text.GetUtf8());
  return TakeAnswer(state.question_answers).value_or(false);
}

bool RenameDialog(String* text) {
  auto& state = internal::State();
  std::lock_guard lock(state.mutex);
  state.renames.push_back(text ? text->GetUtf8() : std::string());
  const std::optional<String> answer = TakeAnswer(state.rename_answers).value_or(std::nullopt);
  if (!answer || !text) return false;
  *text = *answer;
  return true;
}

bool ColorDialog(Vector* colour) {
  auto& state = internal::State();
  std::lock_guard lock(state.mutex);
  state.color_dialogs.push_back(colour ? *colour : Vector());
  const std::optional<Vector> answer = TakeAnswer(state.color_answers).value_or(std::nullopt);
  if (!answer || !colour) return false;
  *colour = *answer;
  return true;
}

Int32 ShowPopupMenu(const PopupMenu& menu, Int32 x, Int32 y, Int32 flags) {
  auto& state = internal::State();
  std::lock_guard lock(state.mutex);
  internal::PopupMenuCall call{{}, x, y, flags};
  for (const PopupMenuEntry& e : menu.entries) call.entries.push_back({e.id, e.label.GetUtf8()});
  state.popup_menus.push_back(std::move(call));
  const internal::HostState::PopupAnswer chosen = TakeAnswer(state.popup_answers).value_or(internal::HostState::PopupAnswer{});
  for (const PopupMenuEntry& e : menu.entries) {
    if (e.id == 0) continue;
    if (chosen.label.empty() ? e.id == chosen.id : e.label.GetUtf8() == chosen.label) return e.id;
  }
  return 0;
}

bool GetStringFromClipboard(String* text) {
  auto& state = internal::State();
  std::lock_guard lock(state.mutex);
  if (!state.clipboard) return false;
  if (text) *text = String(*state.clipboard);
  return true;
}

void CopyStringToClipboard(const String& text) {
  auto& state = internal::State();
  std::lock_guard lock(state.mutex);
  state.clipboard = text.GetUtf8();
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
