// Custom interfaces: the attribute-manager gadgets of custom data types. An interface is a
// sub-dialog (iCustomGui) that the attribute manager lays out inside its page, hands the value
// of the selected objects as a tri-state and asks for the edited value; it talks to the
// interface through the function library installed under the interface's identifier.
#pragma once

#include <functional>

#include "cinema/container.h"
#include "cinema/dialog.h"
#include "cinema/node_data.h"

namespace cinema {

// The value of a parameter over several objects: state -1 unset (nothing merged), 0 one value,
// 1 the objects hold different values (the value is then the first one merged).
template <class T>
class TriState {
 public:
  // Merges one object's value.
  void Add(const T& value) {
    if (state_ == -1) {
      value_ = value;
      state_ = 0;
    } else if (state_ == 0 && !(value == value_)) {
      state_ = 1;
    }
  }
  // Marks the values as different.
  void SetTri() { state_ = 1; }
  Int32 GetState() const { return state_; }
  bool IsTri() const { return state_ == 1; }
  const T& GetValue() const { return value_; }

 private:
  T value_{};
  Int32 state_ = -1;
};

// A dialog's host handle (GeDialog::Get).
class CDialog;

// The dialog of a handle; null for null.
CINEMA_API GeDialog* DialogOfHandle(CDialog* handle);

// A dialog placed inside another window: the host lays it out in its cell and receives the
// messages that it sends its parent.
class CINEMA_API SubDialog : public GeDialog {
 public:
  // Hands the message to the parent (false when there is none or it refuses it).
  bool SendParentMessage(const BaseContainer& msg);
  // The host's receiver of the parent messages.
  void SetParent(std::function<bool(const BaseContainer&)> parent) { parent_ = std::move(parent); }

 private:
  std::function<bool(const BaseContainer&)> parent_;
};

// Message of an interface to its parent: lay the page out again (its height changed).
inline constexpr Int32 kMessageLayoutChanged = FourCC("fLAY");
// Entries of an interface's action message (kMessageAction): the edited value and whether a drag
// is still going on.
inline constexpr Int32 kActionValue = FourCC("meva");
inline constexpr Int32 kActionDragging = FourCC("medr");

// Base of a custom interface, made with the settings of its description entry and its
// registered plug-in.
class CINEMA_API iCustomGui : public SubDialog {
 public:
  iCustomGui(const BaseContainer& settings, const CustomGuiData* plugin);
  virtual bool SetData(const TriState<GeData>& value) { return false; }
  virtual TriState<GeData> GetData() { return {}; }
  // The size the interface wants in the page, in pixels.
  virtual Int32 CustomGuiWidth() { return 0; }
  virtual Int32 CustomGuiHeight() { return 0; }

  const BaseContainer& GetSettings() const { return settings_; }
  const CustomGuiData* GetPlugin() const { return plugin_; }

 private:
  BaseContainer settings_;
  const CustomGuiData* plugin_;
};

// The function library of a custom interface: entry points through which the host reaches an
// interface by its handle. Version 1000.
struct CustomGuiLibrary {
  bool (*SetData)(CDialog* dialog, const TriState<GeData>& value) = nullptr;
  TriState<GeData> (*GetData)(CDialog* dialog) = nullptr;
  Int32 (*CustomGuiWidth)(CDialog* dialog) = nullptr;
  Int32 (*CustomGuiHeight)(CDialog* dialog) = nullptr;
};
inline constexpr Int32 kCustomGuiLibraryVersion = 1000;

// Fills the library with the standard entry points, which forward to the interface's virtual
// operations.
CINEMA_API void FillCustomGuiLibrary(CustomGuiLibrary* library);
// Installs a library under an identifier; the host keeps a copy. False when the identifier is
// taken, the library is null or smaller than size says, or the host refuses (an injected
// failure, testing::Failures::library_id).
CINEMA_API bool InstallLibrary(Int32 id, const CustomGuiLibrary* library, Int32 version, Int32 size);
// The library installed under the identifier at the version or later; null when none.
CINEMA_API const CustomGuiLibrary* FindCustomGuiLibrary(Int32 id, Int32 version = kCustomGuiLibraryVersion);
// The registered custom interface plug-in of the identifier; null when none.
CINEMA_API CustomGuiData* FindCustomGuiPlugin(Int32 id);

}  // namespace cinema
