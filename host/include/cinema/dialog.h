// Dialogs: a plug-in's window of gadgets laid out in groups. The host keeps every gadget's
// value by its id (tests set and read them as a user would), routes action messages to the
// dialog's Command, runs its timers, hands it scripted input and draws it as a picture.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "cinema/container.h"
#include "cinema/input.h"
#include "cinema/types.h"
#include "cinema/user_area.h"

namespace cinema {

class BaseBitmap;
class CDialog;

// The action message: a user area's click report, handed on to Command with its "meid".
inline constexpr Int32 kMessageAction = FourCC("bACT");
inline constexpr Int32 kActionId = FourCC("meid");
// Core message of a change in the document (EventAdd).
inline constexpr Int32 kCoreMessageChange = 604;
// Dialog type of Open: a window that stays open beside the application.
inline constexpr Int32 kDialogAsync = 20;
// Position of Open: the host's default place.
inline constexpr Int32 kDialogDefaultPosition = -2;

// Layout flags of gadgets and groups: bits 0x3 fill the cell's height, bits 0x30 its width.
enum : Int32 { kLayoutFillHeight = 0x3, kLayoutFillWidth = 0x30 };
// Group flags: a border line around the group.
enum : Int32 { kGroupBorder = 1 };
// Attach flags of AttachUserArea.
enum : Int32 { kUserAreaFlagsDefault = 4 };

enum class GadgetKind : Int32 {
  Group,
  ScrollGroup,
  StaticText,
  Combo,
  Number,
  CheckBox,
  Button,
  Separator,
  UserArea,
};

// One gadget as the layout placed it (dialog pixels).
struct GadgetRect {
  Int32 x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const GadgetRect&, const GadgetRect&) = default;
};

class DialogInput;

class CINEMA_API GeDialog {
 public:
  GeDialog();
  virtual ~GeDialog();
  GeDialog(const GeDialog&) = delete;
  GeDialog& operator=(const GeDialog&) = delete;

  virtual bool CreateLayout() { return true; }
  virtual bool InitValues() { return true; }
  virtual bool CoreMessage(Int32 id, const BaseContainer& msg) { return true; }
  // A gadget was used (a button, a check box, a combo) or an action message arrived.
  virtual bool Command(Int32 id, const BaseContainer& msg) { return true; }
  virtual void Timer(const BaseContainer& msg) {}
  // The default handling passes an action message to Command(its "meid", the message).
  virtual Int32 Message(const BaseContainer& msg, BaseContainer& result);
  // Asked before closing; true keeps the dialog open.
  virtual bool AskClose() { return false; }
  virtual void DestroyWindow() {}

  // Opens the dialog: CreateLayout (the first time), InitValues, layout. x and y are screen
  // pixels (kDialogDefaultPosition or -1: the default place, the screen's origin headless);
  // w and h the wished size (0: the layout's). The dialog stays listed in OpenDialogs.
  bool Open(Int32 type, Int32 plugin_id, Int32 x = kDialogDefaultPosition, Int32 y = kDialogDefaultPosition,
            Int32 w = 0, Int32 h = 0, Int32 sub_id = 0);
  // Restores the dialog into a saved layout: opens it at its default place.
  bool RestoreLayout(Int32 plugin_id, Int32 sub_id, void* secret);
  bool IsOpen() const { return open_; }
  bool Close();
  // Calls Timer every ms milliseconds on the main thread; 0 stops.
  void SetTimer(Int32 ms);

  // Layout, inside CreateLayout (or LayoutFlushGroup). Sizes are minimum pixels (0: natural).
  bool SetTitle(const String& title);
  bool GroupBegin(Int32 id, Int32 flags, Int32 cols, Int32 rows, const String& title, Int32 group_flags, Int32 w = 0,
                  Int32 h = 0);
  bool GroupEnd();
  bool GroupBorderSpace(Int32 left, Int32 top, Int32 right, Int32 bottom);
  bool ScrollGroupBegin(Int32 id, Int32 flags, Int32 scroll_flags, Int32 w = 0, Int32 h = 0);
  bool AddStaticText(Int32 id, Int32 flags, Int32 w, Int32 h, const String& text, Int32 border = 0);
  bool AddComboBox(Int32 id, Int32 flags, Int32 w = 0, Int32 h = 0);
  bool AddChild(Int32 id, Int32 sub_id, const String& text);
  bool FreeChildren(Int32 id);
  bool AddEditNumberArrows(Int32 id, Int32 flags, Int32 w = 70, Int32 h = 0);
  bool AddCheckbox(Int32 id, Int32 flags, Int32 w, Int32 h, const String& text);
  bool AddButton(Int32 id, Int32 flags, Int32 w, Int32 h, const String& text);
  bool AddSeparatorH(Int32 w = 0);
  bool AddUserArea(Int32 id, Int32 flags, Int32 w = 0, Int32 h = 0);
  // Binds the area to the user-area gadget id: the area is drawn and takes input there.
  bool AttachUserArea(GeUserArea& area, Int32 id, Int32 flags = kUserAreaFlagsDefault);
  // Empties a group so that it can be filled again; LayoutChanged lays the dialog out anew.
  bool LayoutFlushGroup(Int32 id);
  bool LayoutChanged(Int32 id);
  bool HideElement(Int32 id, bool hide);
  bool Enable(Int32 id, bool enabled);
  bool IsEnabled(Int32 id) const;
  bool IsHidden(Int32 id) const;
  // Gives the gadget (a user area) the keyboard focus.
  bool Activate(Int32 id);
  // The window's size, as the user drags it (at least what the layout needs); lays it out anew.
  void SetSize(Int32 w, Int32 h);
  // How far a scroll group is scrolled down (pixels from the top of its content); Set keeps it
  // within the content. False for an id that is not a scroll group.
  Int32 GetScrollOffset(Int32 id) const;
  bool SetScrollOffset(Int32 id, Int32 offset);
  // The number field being typed into (0: none) and the text typed so far.
  Int32 GetEditing() const { return editing_; }
  String GetEditText() const;

  // Gadget values. Set fails for an id without a gadget; Get of such an id, or of a value of
  // another kind, fails and gives the default (0, false, "").
  bool SetInt32(Int32 id, Int32 value, Int32 min = -2147483647 - 1, Int32 max = 2147483647, Int32 step = 1);
  bool SetFloat(Int32 id, Float value, Float min = -1e18, Float max = 1e18, Float step = 1);
  bool SetBool(Int32 id, bool value);
  bool SetString(Int32 id, const String& value);
  bool GetInt32(Int32 id, Int32& value) const;
  bool GetFloat(Int32 id, Float& value) const;
  bool GetBool(Int32 id, bool& value) const;
  bool GetString(Int32 id, String& value) const;

  // The dialog's host handle (custom_gui.h DialogOfHandle gives the dialog back).
  CDialog* Get() { return reinterpret_cast<CDialog*>(this); }

  // What the host knows of the dialog.
  String GetTitle() const { return title_; }
  Int32 GetPluginId() const { return plugin_id_; }
  Int32 GetType() const { return type_; }
  Int32 GetX() const { return x_; }
  Int32 GetY() const { return y_; }
  Int32 GetWidth() const { return width_; }
  Int32 GetHeight() const { return height_; }
  // The placed rectangle of a gadget; false for an unknown or hidden one.
  bool GetGadgetRect(Int32 id, GadgetRect* rect) const;
  // The user area attached to the id (null none) and the one with the focus.
  GeUserArea* FindUserArea(Int32 id) const;
  GeUserArea* GetFocus() const { return focus_; }
  // The cursor over the dialog after the last mouse event of played input (0 the default).
  Int32 GetCursor() const { return cursor_; }
  void SetCursor(Int32 cursor) { cursor_ = cursor; }
  // The combo's entries (sub id, text).
  std::vector<std::pair<Int32, String>> GetChildren(Int32 id) const;
  // The gadget under a point in dialog pixels: its id, kind and whether it is a user area;
  // false over nothing.
  bool GadgetAt(Int32 x, Int32 y, Int32* id, GadgetKind* kind) const;

  // Lays out again and paints the user areas that asked for it.
  void Update();
  // The window's drags of the input being played (null without input).
  EditorWindow* GetWindow() const { return window_; }
  void SetWindow(EditorWindow* window) { window_ = window; }
  void SetFocus(GeUserArea* area) { focus_ = area; }
  // CoreMessage to the dialog and its user areas.
  void DeliverCoreMessage(Int32 id, const BaseContainer& msg);

  struct Element;

 private:
  Element* Find(Int32 id) const;
  Element* NewElement(GadgetKind kind, Int32 id, Int32 flags, Int32 w, Int32 h);
  void Layout();
  void PaintAreas();
  void Detach(GeUserArea* area);
  // Number fields as the user types into them and clicks their arrows; each change that is
  // kept runs Command(field).
  void BeginEdit(Element* e);
  void CommitEdit();
  void CancelEdit();
  void EditKey(const InputEvent& e);
  void StepNumber(Element* e, Int32 direction);
  // The innermost scroll group under the point whose content is taller than itself.
  Element* ScrollGroupAt(Int32 x, Int32 y) const;
  bool ScrollBy(Element* group, Int32 pixels);
  friend class GeUserArea;
  friend class DialogInput;

  bool open_ = false;
  bool created_ = false;
  String title_;
  Int32 type_ = 0, plugin_id_ = 0, sub_id_ = 0;
  Int32 x_ = 0, y_ = 0, width_ = 0, height_ = 0, wished_w_ = 0, wished_h_ = 0;
  std::unique_ptr<Element> root_;
  std::vector<Element*> stack_;
  std::map<Int32, GeUserArea*> areas_;
  GeUserArea* focus_ = nullptr;
  Int32 editing_ = 0;  // the number field being typed into
  Int32 cursor_ = 0;
  EditorWindow* window_ = nullptr;
  UInt64 timer_ = 0;
  friend CINEMA_API BaseBitmap* DrawDialog(GeDialog* dialog);
};

// Every open dialog, in the order they opened.
CINEMA_API std::vector<GeDialog*> OpenDialogs();
// Sends a core message to every open dialog and its user areas.
CINEMA_API void SendCoreMessage(Int32 id, const BaseContainer& msg = BaseContainer());

// The dialog as it looks: its gadgets and user areas painted now. Null when the dialog is not
// open or the picture cannot be allocated; the caller frees it.
CINEMA_API BaseBitmap* DrawDialog(GeDialog* dialog);

// The input of a timeline played into a dialog (positions in screen pixels): a press over a
// user area gives it the focus and its input event (a drag takes the following events through
// the area's MouseDrag); over a button it runs Command(button); over a check box it toggles
// the box and runs Command; over a combo box it shows the combo's menu, its entries numbered
// from 1 in their order (a queued answer picks one by that number or by its label), and runs
// Command when an entry was chosen. A number field: a press on its arrows
// (the right 16 pixels, upper half up) steps its value by its step within its range; a press
// on its text starts typing into it with the text selected, so that the first character
// replaces it (Backspace removes the last character, Escape gives up); Enter, or a press
// anywhere else, keeps the typed number within the range (a text that is not a number is
// dropped) and runs Command(field). The wheel goes to the area under the pointer; when no area
// takes it, it scrolls the scroll group under the pointer (a step up scrolls 36 pixels
// towards the top). A press on a scroll group's bar drags its thumb, or pages by the group's
// height above or below it. Keys go to the number field typed into, else to the area with the
// focus. The user areas that asked for it are painted after every event.
class CINEMA_API DialogInput : public InputReceiver {
 public:
  explicit DialogInput(GeDialog* dialog) : dialog_(dialog) {}
  void Receive(const InputEvent& e, InputPlayer& player) override;
  const EditorWindow* GetWindow() const { return window_.get(); }

 private:
  GeDialog* dialog_;
  std::unique_ptr<EditorWindow> window_;
  const InputPlayer* player_ = nullptr;
};

// Plays the timeline into the dialog.
CINEMA_API void PlayDialogInput(GeDialog* dialog, const InputTimeline& timeline);

}  // namespace cinema
