/*
 * Connects C-style dialog handles to iCustomGui objects and keeps the registry of custom GUI
 * libraries. FillCustomGuiLibrary puts the local functions into a library's table; each turns its
 * handle back into a gui and forwards the call. InstallLibrary and the two finders work on the
 * shared host state and hold its mutex while they do.
 */
#include "cinema/custom_gui.h"

#include "cinema/plugins.h"
#include "host_state.h"

namespace cinema {

GeDialog* DialogOfHandle(CDialog* handle) { return reinterpret_cast<GeDialog*>(handle); }

bool SubDialog::SendParentMessage(const BaseContainer& msg) { return parent_ && parent_(msg); }

iCustomGui::iCustomGui(const BaseContainer& settings, const CustomGuiData* plugin)
    : settings_(settings), plugin_(plugin) {}

namespace {

// Null when the dialog is not an iCustomGui, so the callers below answer with false, an empty
// value or 0.
iCustomGui* GuiOf(CDialog* dialog) { return dynamic_cast<iCustomGui*>(DialogOfHandle(dialog)); }

bool LibrarySetData(CDialog* dialog, const TriState<GeData>& value) {
  iCustomGui* gui = GuiOf(dialog);
  return gui && gui->SetData(value);
}

TriState<GeData> LibraryGetData(CDialog* dialog) {
  iCustomGui* gui = GuiOf(dialog);
  return gui ? gui->GetData() : TriState<GeData>();
}

Int32 LibraryWidth(CDialog* dialog) {
  iCustomGui* gui = GuiOf(dialog);
  return gui ? gui->CustomGuiWidth() : 0;
}

Int32 LibraryHeight(CDialog* dialog) {
  iCustomGui* gui = GuiOf(dialog);
  return gui ? gui->CustomGuiHeight() : 0;
}

}  // namespace

void FillCustomGuiLibrary(CustomGuiLibrary* library) {
  if (!library) return;
  library->SetData = LibrarySetData;
  library->GetData = LibraryGetData;
  library->CustomGuiWidth = LibraryWidth;
  library->CustomGuiHeight = LibraryHeight;
}

bool InstallLibrary(Int32 id, const CustomGuiLibrary* library, Int32 version, Int32 size) {
  auto& state = internal::State();
  std::lock_guard lock(state.mutex);
  if (state.failures.library_id != 0 && state.failures.library_id == id) return false;
  // The size must cover the whole struct, because the table is copied by value below. An id
  // already installed is refused, not replaced.
  if (!library || size < Int32(sizeof(CustomGuiLibrary)) || id <= 0 || state.libraries.count(id)) return false;
  state.libraries[id] = {version, *library};
  return true;
}

const CustomGuiLibrary* FindCustomGuiLibrary(Int32 id, Int32 version) {
  auto& state = internal::State();
  std::lock_guard lock(state.mutex);
  auto it = state.libraries.find(id);
  // The installed version may be newer than the one asked for: 5 serves a request for 4, but 3
  // does not.
  if (it == state.libraries.end() || it->second.first < version) return nullptr;
  return &it->second.second;
}

CustomGuiData* FindCustomGuiPlugin(Int32 id) {
  auto& state = internal::State();
  std::lock_guard lock(state.mutex);
  for (auto& p : state.plugins)
    if (p.info.id == id && p.info.kind == PluginKind::CustomGui) return static_cast<CustomGuiData*>(p.instance.get());
  return nullptr;
}

}  // namespace cinema
