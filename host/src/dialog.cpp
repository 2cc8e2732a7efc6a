/*
 * Keeps a dialog as a tree of gadgets, lays it out, feeds input to it and draws it into a bitmap.
 * Building calls append to the innermost group on a stack, so they need a layout under
 * construction or a group just flushed. Update measures the tree from the leaves up, places it
 * from the root down and then paints the user areas marked for redraw; hit tests and drawing read
 * the rectangles this leaves. Value setters do no layout, so their effect shows at the next
 * Update. Input changes values first and then calls Command, which may rebuild the tree or close
 * the dialog.
 */
#include "cinema/dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <variant>

#include "cinema/bitmap.h"
#include "cinema/clip_map.h"
#include "cinema/dialogs.h"
#include "cinema/host_app.h"
#include "cinema/threads.h"
#include "host_state.h"

namespace cinema {

namespace {

constexpr Int32 kSpacing = 4;      // between the cells of a group
constexpr Int32 kDialogBorder = 6;  // around the dialog's content
constexpr Int32 kFrame = 4;        // inside a bordered group
constexpr Int32 kScrollBar = 8;    // a scroll group's bar, at its right edge while content is hidden
constexpr Int32 kScrollBarRoom = kScrollBar + 2;  // the bar and a gap before it
constexpr Int32 kArrows = 16;      // a number field's arrows, at its right edge
constexpr Int32 kWheelStep = 36;   // what one wheel step scrolls a scroll group
// Limits one wheel event to 3 * 36 = 108 pixels in either direction.
constexpr Int32 kWheelMaxSteps = 3;

using Value = std::variant<std::monostate, Int32, Float, bool, std::string>;

// Scales the looked-up channels from 0..255 to 0..1. The fallback is used as it is when the lookup
// fails.
Vector InterfaceColour(Int32 id, Vector fallback) {
  Int32 r, g, b;
  if (!GetColorRGB(id, &r, &g, &b)) return fallback;
  return Vector(r / 255.0, g / 255.0, b / 255.0);
}

// The way back to 0..255: clamped first so that an out-of-range colour cannot leave the byte
// range, then rounded, so 0.2 gives 51 and 0.5 gives 128.
Int32 Channel(Float c) { return Int32(std::lround(std::clamp(c, 0.0, 1.0) * 255)); }

// Text metrics of the interface font.
struct Metrics {
  // Held for the lifetime of this object and freed by its destructor, so hand a Metrics on by
  // reference. Without a map, widths are 0 and the height is 14, and a layout can still be
  // computed.
  GeClipMap* map = internal::HostMeasuringMap();
  Metrics() {
    if (map) map->SetFontSize(kUserAreaFontPixels);
  }
  ~Metrics() { GeClipMap::Free(map); }
  Int32 Width(const String& s) const { return map && s.IsPopulated() ? map->GetTextWidth(s) : 0; }
  Int32 Height() const { return map ? map->GetTextHeight() : 14; }
};

}  // namespace

// One node of the gadget tree, shared by all kinds of gadget; the kind decides which fields
// matter. A parent owns its children, so raw pointers to an element last until its group is
// flushed or the tree is dropped.
struct GeDialog::Element {
  GadgetKind kind = GadgetKind::Group;
  // An id of 0 means that Find cannot reach the element. The sizes are the requested ones and act
  // as lower bounds on the measured size.
  Int32 id = 0, flags = 0, w = 0, h = 0;
  String text;
  // A positive column count decides the grid; the row count matters when there is none.
  Int32 cols = 1, rows = 0, group_flags = 0;
  // In the order left, top, right, bottom.
  Int32 border[4] = {0, 0, 0, 0};
  std::vector<std::unique_ptr<Element>> children;
  std::vector<std::pair<Int32, String>> entries;
  // The type held here steers the rest: getters convert from it, and typing or stepping writes
  // back a Float if it holds one, else an Int32.
  Value value;
  // Applied when min <= max; a range given the other way round means no limit.
  Float min = -1e18, max = 1e18;
  Float step = 1;                   // a number field's arrow step
  std::optional<std::string> edit;  // a number field's text while it is typed into
  bool edit_selected = false;       // the whole text is selected: typing replaces it
  Int32 scroll = 0;                 // a scroll group's offset from the top of its content
  bool hidden = false, enabled = true;
  // In dialog coordinates, with the scroll offsets of the surrounding groups already taken off, so
  // it may lie above or below what such a group shows.
  GadgetRect rect;
  // Filled by the measuring pass of Layout and read by the placing pass.
  Int32 min_w = 0, min_h = 0;
  Int32 content_h = 0;  // a scroll group's content, as laid out
  bool IsGroup() const { return kind == GadgetKind::Group || kind == GadgetKind::ScrollGroup; }
};

namespace {

using Element = GeDialog::Element;

// Hidden children take no grid cell. Measuring and placing both index into this list, so they must
// use the same filter to agree on who sits in which cell.
std::vector<Element*> Visible(const Element& e) {
  std::vector<Element*> out;
  for (const auto& c : e.children)
    if (!c->hidden) out.push_back(c.get());
  return out;
}

// Columns and rows of a group's grid over n visible children.
void Grid(const Element& e, std::size_t n, Int32* cols, Int32* rows) {
  // Columns win over rows. With rows alone the column count is rounded up: 5 children in 2 rows
  // give (5 + 1) / 2 = 3 columns, and then (5 + 2) / 3 = 2 rows.
  Int32 c = e.cols > 0 ? e.cols : (e.rows > 0 ? Int32((n + e.rows - 1) / e.rows) : 1);
  // An empty group with a row count comes out at 0 columns, which the division below and the
  // modulo in Layout could not take. No children then give 0 rows.
  c = std::max(c, 1);
  *cols = c;
  *rows = Int32((n + c - 1) / c);
}

// Space a group takes around its grid: left, top, right, bottom.
void Insets(const Element& e, const Metrics& m, Int32 out[4]) {
  // Frame and title come on top of the border space, and the title takes room at the top alone.
  // Both layout passes use these numbers, so the measured size and the placed cells match.
  const Int32 frame = (e.group_flags & kGroupBorder) ? kFrame : 0;
  const Int32 title = e.text.IsPopulated() ? m.Height() + 4 : 0;
  out[0] = e.border[0] + frame;
  out[1] = e.border[1] + frame + title;
  out[2] = e.border[2] + frame;
  out[3] = e.border[3] + frame;
}

// Also supplies the text that editing starts from, so a Float is edited at six significant digits:
// 0.1234567 becomes 0.123457. A value that is not a number reads as 0.
String NumberText(const Value& v) {
  char buf[64];
  if (const Int32* i = std::get_if<Int32>(&v)) return String(std::to_string(*i));
  if (const Float* f = std::get_if<Float>(&v)) {
    std::snprintf(buf, sizeof buf, "%.6g", *f);
    return String(buf);
  }
  return String("0");
}

// A scroll group's thumb: top and length along its bar.
struct Thumb {
  Int32 top = 0, length = 0;
};
// The thumb relates to the track as the visible part relates to the content. A group 102 high with
// 400 of content, scrolled by 149, has a track of 100, a length of 100 * 102 / 400 = 25 and a top
// 75 * 149 / 298 = 37 below the track's start.
Thumb ThumbOf(const Element& e) {
  const GadgetRect& r = e.rect;
  const Int32 track = r.h - 2;
  Thumb t;
  // The thumb keeps at least 12 pixels so that it can be grabbed, or the whole track if that is
  // shorter, which also keeps the lower bound of the clamp from passing the upper one. The product
  // is taken in 64 bits because tall content could overflow 32.
  t.length = std::clamp(Int32(std::int64_t(track) * r.h / std::max(e.content_h, 1)), std::min(track, 12), track);
  const Int32 hidden = e.content_h - r.h;
  t.top = r.y + 1 + (hidden > 0 ? Int32(std::int64_t(track - t.length) * e.scroll / hidden) : 0);
  return t;
}

// Relies on the content height from the last layout. The height test leaves a track of at least
// one pixel for the thumb.
bool HasBar(const Element& e) {
  return e.kind == GadgetKind::ScrollGroup && e.content_h > e.rect.h && e.rect.h > 2 && e.rect.w > kScrollBar;
}

// The number a typed text gives: a decimal point or comma, spaces around it; nullopt for
// anything else.
std::optional<Float> ParseNumber(std::string text) {
  // Commas become points, so "1,5" reads as 1.5, while "1,234.5" turns into two points and is
  // refused below.
  std::replace(text.begin(), text.end(), ',', '.');
  const auto first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  text = text.substr(first, last - first + 1);
  char* end = nullptr;
  const Float v = std::strtod(text.c_str(), &end);
  // The whole text must be used up, so "12px" is refused, and so are the spellings of infinity and
  // NaN that strtod accepts.
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

GeDialog::GeDialog() = default;

// The timer callback captures this dialog, so it is cancelled first. The user areas are not owned
// here and may live on, so their back pointers are cleared; the list of open dialogs must not keep
// the pointer either.
GeDialog::~GeDialog() {
  if (timer_) CancelTimer(timer_);
  for (auto& [id, area] : areas_) area->dialog_ = nullptr;
  auto& state = internal::State();
  std::lock_guard lock(state.mutex);
  std::erase(state.open_dialogs, this);
}

// Translates an action message into Command and reports 1 when that handled it; other messages
// give 0.
Int32 GeDialog::Message(const BaseContainer& msg, BaseContainer& result) {
  if (msg.GetId() == kMessageAction) return Command(msg.GetInt32(kActionId), msg) ? 1 : 0;
  return 0;
}

// Builds the gadget tree on the first successful opening and reuses it afterwards, while
// InitValues runs on each real opening. An open dialog is left as it is and its new arguments are
// ignored.
bool GeDialog::Open(Int32 type, Int32 plugin_id, Int32 x, Int32 y, Int32 w, Int32 h, Int32 sub_id) {
  if (open_) return true;
  type_ = type, plugin_id_ = plugin_id, sub_id_ = sub_id;
  // Negative positions, which the default position may use, are placed at 0.
  x_ = x < 0 ? 0 : x;
  y_ = y < 0 ? 0 : y;
  wished_w_ = std::max(w, 0);
  wished_h_ = std::max(h, 0);
  if (!created_) {
    root_ = std::make_unique<Element>();
    root_->flags = kLayoutFillWidth | kLayoutFillHeight;
    for (Int32& b : root_->border) b = kDialogBorder;
    // The root sits at the bottom of the stack, so gadgets added outside a group land in it.
    stack_ = {root_.get()};
    // Starts as false so that a guarded call that ends before the assignment counts as a failed
    // layout. The tree is then dropped, and a later Open builds it again.
    bool made = false;
    internal::RunGuarded([&] { made = CreateLayout(); });
    // Closes the building phase: from here on NewElement refuses until LayoutFlushGroup opens a
    // group again.
    stack_.clear();
    if (!made) {
      root_.reset();
      return false;
    }
    created_ = true;
    // Areas attached during CreateLayout were not initialised then, because created_ was still
    // false; it is made up for here.
    for (auto& [id, area] : areas_) internal::RunGuarded([a = area] { a->Init(); });
  }
  // Set ahead of the callbacks below, since Update does nothing for a dialog that is not open.
  open_ = true;
  {
    auto& state = internal::State();
    // The lock is confined to this block so that it is not held while the callbacks run.
    std::lock_guard lock(state.mutex);
    state.open_dialogs.push_back(this);
  }
  // A first layout gives gadgets and areas their sizes before InitValues runs. The Update at the
  // end lays out again, because the values and texts set there can change sizes, and paints the
  // areas.
  Layout();
  internal::RunGuarded([&] { InitValues(); });
  for (auto& [id, area] : areas_) internal::RunGuarded([a = area] { a->InitValues(); });
  Update();
  return true;
}

bool GeDialog::RestoreLayout(Int32 plugin_id, Int32 sub_id, void*) {
  return Open(kDialogAsync, plugin_id, kDialogDefaultPosition, kDialogDefaultPosition, 0, 0, sub_id);
}

// Leaves the tree and its values in place for a later opening. A second call returns false and
// does not run DestroyWindow again.
bool GeDialog::Close() {
  if (!open_) return false;
  // Cleared before DestroyWindow, so an Update or Close from inside that callback has no effect.
  open_ = false;
  SetTimer(0);
  {
    auto& state = internal::State();
    std::lock_guard lock(state.mutex);
    std::erase(state.open_dialogs, this);
  }
  internal::RunGuarded([this] { DestroyWindow(); });
  return true;
}

// RepeatTimer gets the present handle and returns the one to keep, so the dialog holds one timer
// at a time. Updating after the Timer callback makes its changes visible.
void GeDialog::SetTimer(Int32 ms) {
  timer_ = internal::RepeatTimer(timer_, ms, [this] {
    internal::RunGuarded([this] { Timer(BaseContainer()); });
    Update();
  });
}

// Walks the tree with its own stack, hidden elements included. The last child is taken first, so
// of two siblings with the same id the one added later is found. Id 0 stands for no gadget, which
// lets callers pass editing_ unchecked.
Element* GeDialog::Find(Int32 id) const {
  if (!root_ || id == 0) return nullptr;
  std::vector<Element*> todo{root_.get()};
  while (!todo.empty()) {
    Element* e = todo.back();
    todo.pop_back();
    if (e->id == id && e != root_.get()) return e;
    for (auto& c : e->children) todo.push_back(c.get());
  }
  return nullptr;
}

// Null means that no group is open. The parent owns the new element; the returned pointer stays
// good as more children are added, since the vector holds pointers and not the elements
// themselves.
Element* GeDialog::NewElement(GadgetKind kind, Int32 id, Int32 flags, Int32 w, Int32 h) {
  if (stack_.empty()) return nullptr;
  auto e = std::make_unique<Element>();
  e->kind = kind, e->id = id, e->flags = flags, e->w = std::max(w, 0), e->h = std::max(h, 0);
  Element* raw = e.get();
  stack_.back()->children.push_back(std::move(e));
  return raw;
}

bool GeDialog::SetTitle(const String& title) {
  title_ = title;
  return true;
}

// Opens the group for the gadgets that follow, until the matching GroupEnd.
bool GeDialog::GroupBegin(Int32 id, Int32 flags, Int32 cols, Int32 rows, const String& title, Int32 group_flags,
                          Int32 w, Int32 h) {
  Element* e = NewElement(GadgetKind::Group, id, flags, w, h);
  if (!e) return false;
  e->cols = cols, e->rows = rows, e->text = title, e->group_flags = group_flags;
  stack_.push_back(e);
  return true;
}

// The column count stays at its default of 1, so direct children are stacked downwards; a grid
// inside needs a group of its own.
bool GeDialog::ScrollGroupBegin(Int32 id, Int32 flags, Int32, Int32 w, Int32 h) {
  Element* e = NewElement(GadgetKind::ScrollGroup, id, flags, w, h);
  if (!e) return false;
  stack_.push_back(e);
  return true;
}

// The bottom entry is kept, so one GroupEnd too many returns false instead of closing the root.
bool GeDialog::GroupEnd() {
  if (stack_.size() < 2) return false;
  stack_.pop_back();
  return true;
}

// Works on the innermost open group, or on the root when no other is open.
bool GeDialog::GroupBorderSpace(Int32 left, Int32 top, Int32 right, Int32 bottom) {
  if (stack_.empty()) return false;
  Int32* b = stack_.back()->border;
  b[0] = std::max(left, 0), b[1] = std::max(top, 0), b[2] = std::max(right, 0), b[3] = std::max(bottom, 0);
  return true;
}

bool GeDialog::AddStaticText(Int32 id, Int32 flags, Int32 w, Int32 h, const String& text, Int32) {
  Element* e = NewElement(GadgetKind::StaticText, id, flags, w, h);
  if (e) e->text = text;
  return e != nullptr;
}

bool GeDialog::AddComboBox(Int32 id, Int32 flags, Int32 w, Int32 h) {
  Element* e = NewElement(GadgetKind::Combo, id, flags, w, h);
  // A combo box's value is the id of the chosen entry, not its position.
  if (e) e->value = Int32(0);
  return e != nullptr;
}

bool GeDialog::AddChild(Int32 id, Int32 sub_id, const String& text) {
  Element* e = Find(id);
  if (!e || e->kind != GadgetKind::Combo) return false;
  e->entries.push_back({sub_id, text});
  return true;
}

// The chosen id is kept, so refilling the list with an entry of that id shows it again.
bool GeDialog::FreeChildren(Int32 id) {
  Element* e = Find(id);
  if (!e || e->kind != GadgetKind::Combo) return false;
  e->entries.clear();
  return true;
}

bool GeDialog::AddEditNumberArrows(Int32 id, Int32 flags, Int32 w, Int32 h) {
  // Asks for at least 70 pixels, which leaves room for digits beside the arrows.
  Element* e = NewElement(GadgetKind::Number, id, flags, std::max(w, 70), h);
  if (e) e->value = Int32(0);
  return e != nullptr;
}

bool GeDialog::AddCheckbox(Int32 id, Int32 flags, Int32 w, Int32 h, const String& text) {
  Element* e = NewElement(GadgetKind::CheckBox, id, flags, w, h);
  if (!e) return false;
  e->text = text;
  // The tick is drawn from a bool, so the value must start out, and stay, as that type.
  e->value = false;
  return true;
}

bool GeDialog::AddButton(Int32 id, Int32 flags, Int32 w, Int32 h, const String& text) {
  Element* e = NewElement(GadgetKind::Button, id, flags, w, h);
  if (e) e->text = text;
  return e != nullptr;
}

// Gets id 0, so it cannot be hidden or changed by id later.
bool GeDialog::AddSeparatorH(Int32 w) {
  return NewElement(GadgetKind::Separator, 0, kLayoutFillWidth, w, 0) != nullptr;
}

bool GeDialog::AddUserArea(Int32 id, Int32 flags, Int32 w, Int32 h) {
  return NewElement(GadgetKind::UserArea, id, flags, w, h) != nullptr;
}

// Links both ways: the dialog maps the id to the area, and the area points back. The area is
// borrowed, which is why both sides clear the link when either goes away. The gadget must have
// been added before.
bool GeDialog::AttachUserArea(GeUserArea& area, Int32 id, Int32) {
  Element* e = Find(id);
  if (!e || e->kind != GadgetKind::UserArea) return false;
  // An area that this one displaces loses its back pointer, as the map entry that led to it is
  // overwritten below.
  if (auto it = areas_.find(id); it != areas_.end() && it->second != &area) it->second->dialog_ = nullptr;
  // An area belongs to one dialog at a time, so the former one must forget it, focus included,
  // before the new link is made.
  if (area.dialog_ && area.dialog_ != this) area.dialog_->Detach(&area);
  areas_[id] = &area;
  area.dialog_ = this;
  area.id_ = id;
  area.redraw_pending_ = true;
  // Before the layout is complete this is left to Open, which initialises the attached areas
  // together.
  if (created_) internal::RunGuarded([&] { area.Init(); });
  return true;
}

void GeDialog::Detach(GeUserArea* area) {
  // The pointer is compared too, since another area may have taken over the id in the meantime.
  if (auto it = areas_.find(area->id_); it != areas_.end() && it->second == area) areas_.erase(it);
  if (focus_ == area) focus_ = nullptr;
  area->dialog_ = nullptr;
}

// Deletes the group's content and reopens it for new gadgets; LayoutChanged ends that phase.
// Element pointers into the group are invalid afterwards, which is why other code keeps ids across
// callbacks.
bool GeDialog::LayoutFlushGroup(Int32 id) {
  Element* e = Find(id);
  if (!e || !e->IsGroup()) return false;
  e->children.clear();
  // The areas outlive their gadgets, so the ones whose id is no longer in the tree are unlinked
  // here.
  for (auto it = areas_.begin(); it != areas_.end();) {
    if (!Find(it->first)) {
      if (focus_ == it->second) focus_ = nullptr;
      it->second->dialog_ = nullptr;
      it = areas_.erase(it);
    } else {
      ++it;
    }
  }
  // The group lies above the root so that new gadgets go into it and one GroupEnd is accepted.
  stack_ = {root_.get(), e};
  return true;
}

// The id is merely checked for existence: the whole dialog is laid out, since a change in one
// group can move the others.
bool GeDialog::LayoutChanged(Int32 id) {
  if (id != 0 && !Find(id)) return false;
  stack_.clear();
  Update();
  return true;
}

// Takes effect at the next layout, where the other gadgets close the gap.
bool GeDialog::HideElement(Int32 id, bool hide) {
  Element* e = Find(id);
  if (!e) return false;
  e->hidden = hide;
  return true;
}

// Sets the flag of this one element; a group does not pass it on to its children.
bool GeDialog::Enable(Int32 id, bool enabled) {
  Element* e = Find(id);
  if (!e) return false;
  e->enabled = enabled;
  return true;
}

bool GeDialog::IsEnabled(Int32 id) const {
  const Element* e = Find(id);
  return e && e->enabled;
}

bool GeDialog::IsHidden(Int32 id) const {
  const Element* e = Find(id);
  return e && e->hidden;
}

// Keyboard focus goes to user areas; number fields take keys through BeginEdit instead.
bool GeDialog::Activate(Int32 id) {
  GeUserArea* a = FindUserArea(id);
  if (!a) return false;
  focus_ = a;
  return true;
}

// The wish is a lower bound: a dialog whose content needs 300 pixels stays at 300 when 200 is
// asked for.
void GeDialog::SetSize(Int32 w, Int32 h) {
  wished_w_ = std::max(w, 0);
  wished_h_ = std::max(h, 0);
  Update();
}

Int32 GeDialog::GetScrollOffset(Int32 id) const {
  const Element* e = Find(id);
  return e && e->kind == GadgetKind::ScrollGroup ? e->scroll : 0;
}

bool GeDialog::SetScrollOffset(Int32 id, Int32 offset) {
  Element* e = Find(id);
  if (!e || e->kind != GadgetKind::ScrollGroup) return false;
  // The upper limit depends on the content height and is applied by the layout that Update runs,
  // or at the next opening if the dialog is closed.
  e->scroll = std::max(offset, 0);
  Update();
  return true;
}

String GeDialog::GetEditText() const {
  const Element* e = Find(editing_);
  return e && e->edit ? String(*e->edit) : String();
}

// The first press on a field selects its whole text, so typing replaces it. A second press drops
// the selection, so typing appends.
void GeDialog::BeginEdit(Element* e) {
  if (editing_ == e->id && e->edit) {
    e->edit_selected = false;
    return;
  }
  // Runs before editing_ is set, because it stores the field edited so far and resets editing_ to
  // 0.
  CommitEdit();
  editing_ = e->id;
  e->edit = NumberText(e->value).GetUtf8();
  e->edit_selected = true;
  // Takes the focus from a user area, so keys do not return to it once the edit ends.
  focus_ = nullptr;
}

// Drops the typed text; the value stays and no Command is sent.
void GeDialog::CancelEdit() {
  if (Element* e = Find(editing_)) e->edit.reset();
  editing_ = 0;
}

// Text that is no number leaves the old value and sends no Command. In an integer field limited to
// 0..10, "7,6" becomes 7.6 and is stored as 8, while "12" is stored as 10.
void GeDialog::CommitEdit() {
  Element* e = Find(editing_);
  // Reset before Command runs, so the callback finds no edit in progress and a nested commit does
  // nothing.
  editing_ = 0;
  if (!e || !e->edit) return;
  const std::optional<Float> typed = ParseNumber(*e->edit);
  e->edit.reset();
  if (!typed) return;
  Float v = *typed;
  if (e->min <= e->max) v = std::clamp(v, e->min, e->max);
  if (std::holds_alternative<Float>(e->value))
    e->value = v;
  else
    e->value = Int32(std::llround(std::clamp(v, -2147483648.0, 2147483647.0)));
  // Copied because Command may flush the group that holds this element.
  const Int32 id = e->id;
  internal::RunGuarded([&] { Command(id, BaseContainer()); });
}

// Editing happens at the end of the text; there is no caret position. Whatever gets past the
// switch also drops the selection.
void GeDialog::EditKey(const InputEvent& k) {
  Element* e = Find(editing_);
  // The field may have been flushed while it was edited, so the stale id is cleared.
  if (!e || !e->edit) {
    editing_ = 0;
    return;
  }
  std::string& text = *e->edit;
  switch (k.key) {
    case kKeyEnter: CommitEdit(); return;
    case kKeyEscape: CancelEdit(); return;
    case kKeyBackspace:
    case kKeyDelete:
      if (e->edit_selected) {
        text.clear();
      } else if (k.key == kKeyBackspace) {
        while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
        // The loop above strips UTF-8 continuation bytes and this removes the lead byte, so one
        // Backspace deletes a whole two-byte character.
        if (!text.empty()) text.pop_back();
      }
      break;
    case kKeyLeft:
    case kKeyRight:
    case kKeyHome:
    case kKeyEnd: break;
    default:
      // Keys without text, such as a lone modifier, return here and leave the selection alone.
      if (k.text.empty()) return;
      if (e->edit_selected) text.clear();
      // The length is checked before appending, so the last piece may take the text a little past
      // 64 bytes.
      if (text.size() < 64) text += k.text;
      break;
  }
  e->edit_selected = false;
}

// Discards text still being typed into this field. A press on the arrows commits that text
// beforehand in Receive, so the step there starts from the typed value.
void GeDialog::StepNumber(Element* e, Int32 direction) {
  if (editing_ == e->id) CancelEdit();
  if (Float* f = std::get_if<Float>(&e->value)) {
    Float v = *f + direction * e->step;
    if (e->min <= e->max) v = std::clamp(v, e->min, e->max);
    *f = v;
  } else {
    const Int32* i = std::get_if<Int32>(&e->value);
    // An integer field rounds its step, so 2.5 counts as 3 and 0.4 as 0. The sum is formed in a
    // wider type than Int32 and clamped afterwards, so stepping up from 2147483647 stays there.
    Float v = (i ? *i : 0) + direction * std::llround(e->step);
    if (e->min <= e->max) v = std::clamp(v, e->min, e->max);
    e->value = Int32(std::clamp(v, -2147483648.0, 2147483647.0));
  }
  const Int32 id = e->id;
  internal::RunGuarded([&] { Command(id, BaseContainer()); });
}

// Follows the groups under the point downwards and remembers the innermost one with a bar. An
// inner scroll group whose content fits is passed over, so the wheel moves the one around it.
Element* GeDialog::ScrollGroupAt(Int32 x, Int32 y) const {
  if (!root_ || !open_) return nullptr;
  Element* found = nullptr;
  Element* e = root_.get();
  while (e) {
    Element* next = nullptr;
    for (Element* c : Visible(*e)) {
      const GadgetRect& r = c->rect;
      if (c->IsGroup() && x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) next = c;
    }
    if (next && HasBar(*next)) found = next;
    e = next;
  }
  return found;
}

// Positive pixels move towards the end of the content. Accepts null so that the result of
// ScrollGroupAt can be passed straight in, and returns false at an end stop, where no update is
// needed.
bool GeDialog::ScrollBy(Element* group, Int32 pixels) {
  if (!group) return false;
  const Int32 before = group->scroll;
  group->scroll = std::clamp(group->scroll + pixels, 0, std::max(group->content_h - group->rect.h, 0));
  if (group->scroll == before) return false;
  Update();
  return true;
}

// The value becomes an Int32 whatever it was, so a number field set this way rounds what is typed
// later. Range and step are replaced along with it.
bool GeDialog::SetInt32(Int32 id, Int32 value, Int32 min, Int32 max, Int32 step) {
  Element* e = Find(id);
  if (!e || e->IsGroup()) return false;
  if (e->kind == GadgetKind::Number) {
    e->min = min, e->max = max, e->step = step;
    if (min <= max) value = std::clamp(value, min, max);
  }
  e->value = value;
  return true;
}

bool GeDialog::SetFloat(Int32 id, Float value, Float min, Float max, Float step) {
  Element* e = Find(id);
  // Infinity and NaN are refused because NaN would pass through the clamp and later conversions.
  if (!e || e->IsGroup() || !std::isfinite(value)) return false;
  if (e->kind == GadgetKind::Number) {
    e->min = min, e->max = max, e->step = std::isfinite(step) ? step : 1;
    if (min <= max) value = std::clamp(value, min, max);
  }
  e->value = value;
  return true;
}

bool GeDialog::SetBool(Int32 id, bool value) {
  Element* e = Find(id);
  if (!e || e->IsGroup()) return false;
  e->value = value;
  return true;
}

bool GeDialog::SetString(Int32 id, const String& value) {
  Element* e = Find(id);
  if (!e || e->IsGroup()) return false;
  // For these kinds the string is the label that is drawn; for the others it replaces the value.
  if (e->kind == GadgetKind::StaticText || e->kind == GadgetKind::Button || e->kind == GadgetKind::CheckBox)
    e->text = value;
  else
    e->value = value.GetUtf8();
  return true;
}

bool GeDialog::GetInt32(Int32 id, Int32& value) const {
  value = 0;
  const Element* e = Find(id);
  if (!e) return false;
  if (const Int32* i = std::get_if<Int32>(&e->value)) return value = *i, true;
  // Clamped before the cast, as converting a Float outside the Int32 range is undefined. The
  // fraction is cut off: 2.9 gives 2.
  if (const Float* f = std::get_if<Float>(&e->value)) return value = Int32(std::clamp(*f, -2147483648.0, 2147483647.0)), true;
  if (const bool* b = std::get_if<bool>(&e->value)) return value = *b ? 1 : 0, true;
  return false;
}

// Integers are widened; a bool or a string gives false and leaves 0 in value.
bool GeDialog::GetFloat(Int32 id, Float& value) const {
  value = 0;
  const Element* e = Find(id);
  if (!e) return false;
  if (const Float* f = std::get_if<Float>(&e->value)) return value = *f, true;
  if (const Int32* i = std::get_if<Int32>(&e->value)) return value = *i, true;
  return false;
}

bool GeDialog::GetBool(Int32 id, bool& value) const {
  value = false;
  const Element* e = Find(id);
  if (!e) return false;
  // Besides a bool, an Int32 counts as true when it is not zero; a Float is not converted.
  if (const bool* b = std::get_if<bool>(&e->value)) return value = *b, true;
  if (const Int32* i = std::get_if<Int32>(&e->value)) return value = *i != 0, true;
  return false;
}

bool GeDialog::GetString(Int32 id, String& value) const {
  value = String();
  const Element* e = Find(id);
  if (!e) return false;
  // A stored string comes first; the label is the answer for text gadgets without one.
  if (const std::string* s = std::get_if<std::string>(&e->value)) return value = String(*s), true;
  if (e->kind == GadgetKind::StaticText || e->kind == GadgetKind::Button || e->kind == GadgetKind::CheckBox)
    return value = e->text, true;
  return false;
}

// Gives the place from the last layout, so changes since then need an Update first.
bool GeDialog::GetGadgetRect(Int32 id, GadgetRect* rect) const {
  const Element* e = Find(id);
  if (!e || e->hidden) return false;
  if (rect) *rect = e->rect;
  return true;
}

GeUserArea* GeDialog::FindUserArea(Int32 id) const {
  auto it = areas_.find(id);
  return it == areas_.end() ? nullptr : it->second;
}

// Returns a copy, so the caller can go on using it while the list is refilled.
std::vector<std::pair<Int32, String>> GeDialog::GetChildren(Int32 id) const {
  const Element* e = Find(id);
  return e ? e->entries : std::vector<std::pair<Int32, String>>{};
}

// Finds the innermost gadget under a point in dialog coordinates. Groups are not reported: a point
// on empty group space gives false. With a scroll group covering y 20 to 120, a button from 110 to
// 130 takes no press.
bool GeDialog::GadgetAt(Int32 x, Int32 y, Int32* id, GadgetKind* kind) const {
  if (!root_ || !open_) return false;
  const Element* hit = nullptr;
  const Element* e = root_.get();
  Int32 top = 0, bottom = height_;  // what the scroll groups around show
  while (e) {
    const Element* next = nullptr;
    for (const Element* c : Visible(*e)) {
      const GadgetRect& r = c->rect;
      // Inside a scroll group only what is drawn, the gadgets wholly in sight, takes a press.
      const bool shown = c->IsGroup() || (r.y >= top && r.y + r.h <= bottom);
      // A later child replaces an earlier match, in line with drawing, where later children lie on
      // top.
      if (shown && x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) next = c;
    }
    if (next && !next->IsGroup()) hit = next;
    if (next && next->kind == GadgetKind::ScrollGroup)
      top = std::max(top, next->rect.y), bottom = std::min(bottom, next->rect.y + next->rect.h);
    e = next && next->IsGroup() ? next : nullptr;
  }
  if (!hit) return false;
  if (id) *id = hit->id;
  if (kind) *kind = hit->kind;
  return true;
}

// Two passes, because a group cannot place its children before the sizes of all of them are known.
// Both use the same grid, insets and spacing; changing one without the other makes content overlap
// or overflow.
void GeDialog::Layout() {
  if (!root_) return;
  const Metrics m;
  const Int32 fh = m.Height();
  // Minimum sizes, children first.
  std::function<void(Element&)> measure = [&](Element& e) {
    Int32 w = 0, h = 0;
    switch (e.kind) {
      case GadgetKind::StaticText: w = m.Width(e.text) + 4, h = fh + 4; break;
      case GadgetKind::Button: w = m.Width(e.text) + 16, h = fh + 8; break;
      case GadgetKind::CheckBox: w = m.Width(e.text) + 20, h = fh + 6; break;
      case GadgetKind::Combo: {
        Int32 widest = 0;
        for (const auto& [sub, text] : e.entries) widest = std::max(widest, m.Width(text));
        // The widest entry counts, not the chosen one, so choosing another does not change the
        // layout. The added 28 pixels hold the text's inset and the arrow.
        w = std::max(widest + 28, 60), h = fh + 8;
        break;
      }
      case GadgetKind::Number: w = 70, h = fh + 8; break;
      case GadgetKind::Separator: h = 2; break;
      case GadgetKind::UserArea:
        // The area is asked for its size on each layout. If it gives none, the size requested for
        // the gadget stands.
        if (GeUserArea* a = FindUserArea(e.id)) {
          Int32 aw = 0, ah = 0;
          bool has = false;
          internal::RunGuarded([&] { has = a->GetMinSize(aw, ah); });
          if (has) w = std::max(aw, 0), h = std::max(ah, 0);
        }
        break;
      case GadgetKind::Group:
      case GadgetKind::ScrollGroup: {
        const auto kids = Visible(e);
        for (Element* c : kids) measure(*c);
        Int32 cols, rows;
        Grid(e, kids.size(), &cols, &rows);
        // A column is as wide as its widest cell and a row as high as its highest.
        std::vector<Int32> cw(cols, 0), rh(rows, 0);
        for (std::size_t i = 0; i < kids.size(); ++i) {
          cw[i % cols] = std::max(cw[i % cols], kids[i]->min_w);
          rh[i / cols] = std::max(rh[i / cols], kids[i]->min_h);
        }
        Int32 in[4];
        Insets(e, m, in);
        for (Int32 c : cw) w += c;
        for (Int32 r : rh) h += r;
        // Two columns of 50 and 70 with 6 of border on either side give 50 + 70 + 4 + 12 = 136.
        w += kSpacing * std::max(cols - 1, 0) + in[0] + in[2];
        h += kSpacing * std::max(rows - 1, 0) + in[1] + in[3];
        // Has to come before the two lines below, which reset the content's size that is compared
        // here.
        if (e.kind == GadgetKind::ScrollGroup && e.h > 0 && h > e.h) w += kScrollBarRoom;  // room for its bar
        if (e.kind == GadgetKind::ScrollGroup && e.w > 0) w = 0;  // a scroll group takes its own size
        if (e.kind == GadgetKind::ScrollGroup && e.h > 0) h = 0;
        break;
      }
    }
    // With the content's height reset, a scroll group asked to be 100 high stays at 100 even with
    // 400 of content.
    e.min_w = std::max(w, e.w);
    e.min_h = std::max(h, e.h);
  };
  measure(*root_);
  width_ = std::max(root_->min_w, wished_w_);
  height_ = std::max(root_->min_h, wished_h_);

  // Placement: extra room goes to the columns and rows that hold filling gadgets.
  std::function<void(Element&, GadgetRect)> place = [&](Element& e, GadgetRect r) {
    e.rect = r;
    if (e.kind == GadgetKind::UserArea) {
      // Sized is called when the size really changes, not on each layout. The new size is stored
      // first, so the callback can already read it from the area.
      if (GeUserArea* a = FindUserArea(e.id); a && (a->width_ != r.w || a->height_ != r.h)) {
        a->width_ = r.w, a->height_ = r.h;
        a->redraw_pending_ = true;
        internal::RunGuarded([&] { a->Sized(r.w, r.h); });
      }
    }
    if (!e.IsGroup()) return;
    const auto kids = Visible(e);
    if (kids.empty()) return;
    Int32 cols, rows;
    Grid(e, kids.size(), &cols, &rows);
    std::vector<Int32> cw(cols, 0), rh(rows, 0);
    std::vector<bool> cfill(cols, false), rfill(rows, false);
    for (std::size_t i = 0; i < kids.size(); ++i) {
      cw[i % cols] = std::max(cw[i % cols], kids[i]->min_w);
      rh[i / cols] = std::max(rh[i / cols], kids[i]->min_h);
      // Compared with the full mask, so a flag that shares just some of its bits does not count as
      // filling.
      if ((kids[i]->flags & kLayoutFillWidth) == kLayoutFillWidth) cfill[i % cols] = true;
      if ((kids[i]->flags & kLayoutFillHeight) == kLayoutFillHeight) rfill[i / cols] = true;
    }
    Int32 in[4];
    Insets(e, m, in);
    // Splits spare room evenly and gives the remainder to the last filling cell, so no pixel is
    // lost: 10 pixels over 3 columns become 3, 3 and 4. Without spare room or filling cells the
    // sizes stay.
    auto share = [](std::vector<Int32>& sizes, const std::vector<bool>& fill, Int32 room) {
      const Int32 n = Int32(std::count(fill.begin(), fill.end(), true));
      if (room <= 0 || n == 0) return;
      Int32 k = 0;
      for (std::size_t i = 0; i < sizes.size(); ++i)
        if (fill[i]) sizes[i] += room / n + (++k == n ? room % n : 0);
    };
    const bool scroll = e.kind == GadgetKind::ScrollGroup;
    Int32 used_w = kSpacing * (cols - 1) + in[0] + in[2], used_h = kSpacing * (rows - 1) + in[1] + in[3];
    for (Int32 c : cw) used_w += c;
    for (Int32 h : rh) used_h += h;
    // A scroll group whose content is taller than itself keeps its right edge for the bar.
    if (scroll) {
      e.content_h = used_h;
      // Clamped again on each layout because the content may have shrunk: at offset 300 in a group
      // 100 high, content cut to 200 brings the offset down to 100.
      e.scroll = std::clamp(e.scroll, 0, std::max(used_h - r.h, 0));
    }
    // Taken off before sharing, so filling columns end short of the bar and do not run beneath it.
    if (scroll && used_h > r.h) used_w += kScrollBarRoom;
    share(cw, cfill, r.w - used_w);
    // The rows of a scroll group keep their minimum heights; content_h was recorded from them and
    // must stay true.
    if (!scroll) share(rh, rfill, r.h - used_h);
    Int32 y = r.y + in[1] - (scroll ? e.scroll : 0);
    for (Int32 row = 0; row < rows; ++row) {
      Int32 x = r.x + in[0];
      for (Int32 col = 0; col < cols; ++col) {
        const std::size_t i = std::size_t(row) * cols + col;
        // The last row may have fewer children than columns.
        if (i >= kids.size()) break;
        Element& k = *kids[i];
        const bool fw = (k.flags & kLayoutFillWidth) == kLayoutFillWidth;
        const bool fv = (k.flags & kLayoutFillHeight) == kLayoutFillHeight;
        // A gadget that does not fill keeps its minimum size at the left of its cell and is
        // centred vertically: 20 pixels in a row of 30 start 5 down.
        const Int32 kw = fw ? cw[col] : std::min(k.min_w, cw[col]);
        const Int32 kh = fv ? rh[row] : std::min(k.min_h, rh[row]);
        place(k, GadgetRect{x, y + (rh[row] - kh) / 2, kw, kh});
        x += cw[col] + kSpacing;
      }
      y += rh[row] + kSpacing;
    }
  };
  place(*root_, GadgetRect{0, 0, width_, height_});
}

// A hidden area keeps its mark and so is painted once it is shown again.
void GeDialog::PaintAreas() {
  for (auto& [id, area] : areas_) {
    const Element* e = Find(id);
    if (area->redraw_pending_ && e && !e->hidden) area->Paint();
  }
}

// Painting follows the layout so that areas draw at their new size.
void GeDialog::Update() {
  if (!open_) return;
  Layout();
  PaintAreas();
}

// Copies the list under the lock, so callers can run callbacks without holding the mutex, and
// those may open or close dialogs.
std::vector<GeDialog*> OpenDialogs() {
  auto& state = internal::State();
  std::lock_guard lock(state.mutex);
  return state.open_dialogs;
}

void GeDialog::DeliverCoreMessage(Int32 id, const BaseContainer& msg) {
  internal::RunGuarded([&] { CoreMessage(id, msg); });
  // Loops over a copy, because a handler that attaches or detaches an area changes the map.
  for (auto& [gadget, area] : std::map<Int32, GeUserArea*>(areas_))
    internal::RunGuarded([&, a = area] { a->CoreMessage(id, msg); });
}

void SendCoreMessage(Int32 id, const BaseContainer& msg) {
  for (GeDialog* d : OpenDialogs()) d->DeliverCoreMessage(id, msg);
}

// Returns null for a dialog that is not open or when no drawing map can be set up. The map is
// freed on the way out of both the failure and the normal path.
BaseBitmap* DrawDialog(GeDialog* dialog) {
  if (!dialog || !dialog->IsOpen() || !dialog->root_) return nullptr;
  // Brings rectangles and the areas' draw lists up to date before they are read below.
  dialog->Update();
  internal::HostOwnAllocations own;
  GeClipMap* map = GeClipMap::Alloc();
  if (!map) return nullptr;
  if (map->Init(std::max(dialog->GetWidth(), 1), std::max(dialog->GetHeight(), 1), 32) != kImageOk) {
    GeClipMap::Free(map);
    return nullptr;
  }
  const Vector bg = InterfaceColour(1000, Vector(0.2, 0.2, 0.2));
  const Vector field = InterfaceColour(1001, Vector(0.16, 0.16, 0.16));
  const Vector raised = InterfaceColour(1002, Vector(0.25, 0.25, 0.25));
  const Vector text = InterfaceColour(1003, Vector(0.84, 0.84, 0.85));
  const Vector dim = (bg + text) * 0.5;
  auto colour = [&](const Vector& c) { map->SetColor(Channel(c.x), Channel(c.y), Channel(c.z)); };
  // Line and rectangle ends are inclusive, hence the - 1: a gadget 10 wide at x 5 ends at 14.
  auto outline = [&](const GadgetRect& r, const Vector& c) {
    colour(c);
    map->Line(r.x, r.y, r.x + r.w - 1, r.y);
    map->Line(r.x, r.y + r.h - 1, r.x + r.w - 1, r.y + r.h - 1);
    map->Line(r.x, r.y, r.x, r.y + r.h - 1);
    map->Line(r.x + r.w - 1, r.y, r.x + r.w - 1, r.y + r.h - 1);
  };
  map->BeginDraw();
  map->SetFontSize(kUserAreaFontPixels);
  const Int32 fh = map->GetTextHeight();
  colour(bg);
  map->FillRect(0, 0, dialog->GetWidth() - 1, dialog->GetHeight() - 1);
  // A scroll group shows only what lies inside it: gadgets that reach beyond its bottom or top
  // are left out (the view scrolled to the top).
  std::function<void(const Element&, Int32, Int32)> draw = [&](const Element& e, Int32 top, Int32 bottom) {
    const GadgetRect& r = e.rect;
    // A gadget partly outside the visible range is left out whole. A group in that position is
    // still entered, as some of its children may fit.
    const bool inside = r.y >= top && r.y + r.h <= bottom;
    if (!inside && !e.IsGroup()) return;
    const Vector ink = e.enabled ? text : dim;
    const Int32 ty = r.y + (r.h - fh) / 2;
    switch (e.kind) {
      case GadgetKind::Group:
      case GadgetKind::ScrollGroup:
        if (inside && (e.group_flags & kGroupBorder)) outline(r, raised);
        if (inside && e.text.IsPopulated()) {
          colour(ink);
          map->TextAt(r.x + ((e.group_flags & kGroupBorder) ? kFrame : 0) + e.border[0], r.y + 2, e.text);
        }
        // Intersected with the outer range, so nested scroll groups show what all of them leave
        // visible.
        if (e.kind == GadgetKind::ScrollGroup) top = std::max(top, r.y), bottom = std::min(bottom, r.y + r.h);
        for (const Element* c : Visible(e)) draw(*c, top, bottom);
        // The scroll bar of a group that hides part of its content: its track down the right
        // edge, the thumb as long as the part in sight and where that part lies.
        if (inside && HasBar(e)) {
          // Drawn after the children, so the bar lies over whatever reaches into its strip.
          const Int32 x1 = r.x + r.w - kScrollBar, x2 = r.x + r.w - 1;
          colour(field);
          map->FillRect(x1, r.y, x2, r.y + r.h - 1);
          const Thumb thumb = ThumbOf(e);
          colour(dim);
          map->FillRect(x1 + 2, thumb.top, x2 - 1, thumb.top + thumb.length - 1);
        }
        break;
      case GadgetKind::StaticText:
        colour(ink);
        map->TextAt(r.x + 2, ty, e.text);
        break;
      case GadgetKind::Button:
        colour(raised);
        map->FillRect(r.x, r.y, r.x + r.w - 1, r.y + r.h - 1);
        outline(r, field);
        colour(ink);
        map->TextAt(r.x + (r.w - map->GetTextWidth(e.text)) / 2, ty, e.text);
        break;
      case GadgetKind::CheckBox: {
        const Int32 by = r.y + (r.h - 12) / 2;
        colour(field);
        map->FillRect(r.x + 1, by, r.x + 12, by + 11);
        outline(GadgetRect{r.x + 1, by, 12, 12}, dim);
        const bool* on = std::get_if<bool>(&e.value);
        if (on && *on) {
          colour(ink);
          map->Line(r.x + 3, by + 6, r.x + 5, by + 9);
          map->Line(r.x + 5, by + 9, r.x + 10, by + 2);
        }
        colour(ink);
        map->TextAt(r.x + 18, ty, e.text);
        break;
      }
      case GadgetKind::Combo:
      case GadgetKind::Number: {
        colour(field);
        map->FillRect(r.x, r.y, r.x + r.w - 1, r.y + r.h - 1);
        outline(r, raised);
        colour(ink);
        // Stays empty when the combo box's value matches no entry.
        String label;
        if (e.kind == GadgetKind::Combo) {
          const Int32* chosen = std::get_if<Int32>(&e.value);
          for (const auto& [sub, t] : e.entries)
            if (chosen && sub == *chosen) label = t;
          map->TextAt(r.x + 5, ty, label);
        } else {
          label = e.edit ? String(*e.edit) : NumberText(e.value);
          // Right-aligned against the 16 pixels of the arrows, the same strip in which a press
          // steps the value.
          const Int32 lx = r.x + r.w - 16 - map->GetTextWidth(label);
          map->TextAt(lx, ty, label);
          if (e.edit) map->Line(lx + map->GetTextWidth(label) + 1, ty, lx + map->GetTextWidth(label) + 1, ty + fh - 1);
        }
        const Float ax = r.x + r.w - 12, ay = r.y + r.h / 2.0;
        if (e.kind == GadgetKind::Combo) {
          const Float px[] = {ax, ax + 7, ax + 3.5}, py[] = {ay - 2, ay - 2, ay + 2};
          map->FillPolygon(3, px, py);
        } else {
          const Float ux[] = {ax, ax + 7, ax + 3.5}, uy[] = {ay - 2, ay - 2, ay - 6};
          const Float dx[] = {ax, ax + 7, ax + 3.5}, dy[] = {ay + 2, ay + 2, ay + 6};
          map->FillPolygon(3, ux, uy);
          map->FillPolygon(3, dx, dy);
        }
        break;
      }
      case GadgetKind::Separator:
        colour(raised);
        map->Line(r.x, r.y, r.x + r.w - 1, r.y);
        break;
      case GadgetKind::UserArea:
        // Replays the commands the area recorded when it was last painted, moved to the gadget's
        // corner.
        if (GeUserArea* a = dialog->FindUserArea(e.id)) RasterizeAreaDrawList(a->GetDrawList(), map, r.x, r.y);
        break;
    }
  };
  draw(*dialog->root_, 0, dialog->GetHeight());
  map->EndDraw();
  BaseBitmap* out = map->GetBitmap();
  GeClipMap::Free(map);
  return out;
}

namespace {

// The cursor that the user area under the pointer asks for, else the default.
void AskCursor(GeDialog& dialog) {
  const InputState s = GetInputState();
  const Int32 x = s.x - dialog.GetX(), y = s.y - dialog.GetY();
  Int32 id = 0;
  GadgetKind kind = GadgetKind::Group;
  GadgetRect rect;
  Int32 cursor = 0;
  if (dialog.GadgetAt(x, y, &id, &kind) && kind == GadgetKind::UserArea && dialog.GetGadgetRect(id, &rect)) {
    if (GeUserArea* a = dialog.FindUserArea(id)) {
      BaseContainer query(kMessageCursorInfo);
      query.SetFloat(kInputX, x - rect.x);
      query.SetFloat(kInputY, y - rect.y);
      BaseContainer result;
      Int32 answer = 0;
      internal::RunGuarded([&] { answer = a->Message(query, result); });
      if (answer != 0) cursor = result.GetInt32(kResultCursor);
    }
  }
  dialog.SetCursor(cursor);
}

}  // namespace

// Handles one event from start to end: lend the dialog a window, find the gadget, finish a running
// edit, act, then update. Callbacks can close the dialog or rebuild its gadgets, so its state is
// checked again after them.
void DialogInput::Receive(const InputEvent& e, InputPlayer& player) {
  if (!dialog_ || !dialog_->IsOpen()) return;
  // The window is tied to a player, so it is kept between events and replaced when another player
  // sends them.
  if (!window_ || player_ != &player) {
    window_ = std::make_unique<EditorWindow>(&player);
    player_ = &player;
  }
  dialog_->SetWindow(window_.get());
  dialog_->Update();
  // Rounded down rather than towards zero, so -0.5 becomes -1 and lies outside the dialog instead
  // of at its first pixel.
  const Int32 x = Int32(std::floor(e.x)) - dialog_->GetX(), y = Int32(std::floor(e.y)) - dialog_->GetY();
  Int32 id = 0;
  GadgetKind kind = GadgetKind::Group;
  // A disabled gadget counts as not being under the pointer.
  bool over = dialog_->GadgetAt(x, y, &id, &kind) && dialog_->IsEnabled(id);
  const BaseContainer msg = MakeInputMessage(e);
  auto guarded = [](auto&& fn) { internal::RunGuarded(fn); };
  const bool press = e.type == InputEventType::MouseDown || e.type == InputEventType::DoubleClick;
  // A press anywhere but on the text of the field being typed into keeps what was typed; the
  // press then goes to what lies under it after that change.
  if (press && dialog_->GetEditing() != 0) {
    GadgetRect r;
    const bool on_text = over && id == dialog_->GetEditing() && dialog_->GetGadgetRect(id, &r) &&
                         x < r.x + r.w - kArrows;
    if (!on_text) {
      dialog_->CommitEdit();
      // The commit runs Command, which may have closed the dialog. Otherwise it may have moved or
      // replaced gadgets, so the hit test is repeated after an update.
      if (!dialog_->IsOpen()) {
        dialog_->SetWindow(nullptr);
        return;
      }
      dialog_->Update();
      over = dialog_->GadgetAt(x, y, &id, &kind) && dialog_->IsEnabled(id);
    }
  }
  // Looked up after the commit above, which could have deleted the element. A press to the left of
  // the bar's strip goes to the gadgets.
  GeDialog::Element* bar = press && e.button == kInputChannelLeft ? dialog_->ScrollGroupAt(x, y) : nullptr;
  if (bar && x < bar->rect.x + bar->rect.w - kScrollBar) bar = nullptr;
  switch (e.type) {
    case InputEventType::MouseDown:
    case InputEventType::DoubleClick:
      if (bar) {
        // The scroll bar: the thumb follows the drag; the track above or below it pages.
        const Thumb thumb = ThumbOf(*bar);
        // The drag below works through the id, since the dialog is updated at each step.
        const Int32 group = bar->id;
        if (y < thumb.top) {
          dialog_->ScrollBy(bar, -bar->rect.h);
        } else if (y >= thumb.top + thumb.length) {
          dialog_->ScrollBy(bar, bar->rect.h);
        } else if (window_->MouseDragStart(kKeyMouseLeft, e.x, e.y, kMouseDragFlagsDefault)) {
          // The distance the thumb can move, at least 1 because it is a divisor. With a height of
          // 102, content of 400 and a thumb of 25 it is 75, so dragging 15 pixels scrolls by 15 *
          // 298 / 75, rounded to 60.
          const Int32 start = bar->scroll, travel = std::max(bar->rect.h - 2 - thumb.length, 1);
          const Int32 hidden = bar->content_h - bar->rect.h;
          Float dx = 0, dy = 0, moved = 0;
          Int32 step;
          while ((step = window_->MouseDrag(&dx, &dy, nullptr)) == kMouseDragContinue) {
            moved += dy;
            // Computed from the starting offset and the total movement, so rounding errors do not
            // add up over the steps.
            dialog_->SetScrollOffset(group, start + Int32(std::lround(moved * hidden / travel)));
          }
          // Escape puts the content back where the drag began.
          if (step == kMouseDragEscape) dialog_->SetScrollOffset(group, start);
          window_->MouseDragEnd();
        }
        break;
      }
      if (!over) break;
      if (kind == GadgetKind::UserArea) {
        if (GeUserArea* a = dialog_->FindUserArea(id)) {
          // The focus is set before the area sees the press, so its handler can already move it
          // elsewhere. Areas get any button and double clicks; the other gadgets react to a single
          // left press.
          dialog_->SetFocus(a);
          guarded([&] { a->InputEvent(msg); });
        }
      } else if (e.button == kInputChannelLeft && e.type == InputEventType::MouseDown) {
        if (kind == GadgetKind::Number) {
          GeDialog::Element* field = dialog_->Find(id);
          GadgetRect r;
          dialog_->GetGadgetRect(id, &r);
          // The strip at the right steps the value, up in its upper half and down in its lower
          // half; the rest starts typing.
          if (x >= r.x + r.w - kArrows)
            dialog_->StepNumber(field, y < r.y + r.h / 2 ? 1 : -1);
          else
            dialog_->BeginEdit(field);
          // StepNumber and CommitEdit send Command themselves, so the shared call below must be
          // skipped.
          break;
        }
        if (kind == GadgetKind::CheckBox) {
          bool on = false;
          dialog_->GetBool(id, on);
          // Stored before Command is sent, so that the handler reads the new state.
          dialog_->SetBool(id, !on);
        } else if (kind == GadgetKind::Combo) {
          // The menu numbers the entries from 1 in their order (an entry's own id may be 0,
          // which a menu reads as dismissed).
          const auto entries = dialog_->GetChildren(id);
          PopupMenu menu;
          for (std::size_t k = 0; k < entries.size(); ++k) menu.Add(Int32(k + 1), entries[k].second);
          const Int32 chosen = ShowPopupMenu(menu, Int32(e.x), Int32(e.y), 0);
          // A dismissed menu changes nothing and sends no Command.
          if (chosen <= 0 || std::size_t(chosen) > entries.size()) break;
          // Turns the menu's number back into the entry's id: choice 2 is entries[1].
          dialog_->SetInt32(id, entries[std::size_t(chosen) - 1].first);
        }
        if (kind == GadgetKind::Button || kind == GadgetKind::CheckBox || kind == GadgetKind::Combo)
          guarded([&] { dialog_->Command(id, BaseContainer()); });
      }
      break;
    case InputEventType::Wheel: {
      // The area under the pointer has the first say; the scroll group moves when the area does
      // not take the event.
      bool taken = false;
      if (over && kind == GadgetKind::UserArea)
        if (GeUserArea* a = dialog_->FindUserArea(id)) guarded([&] { taken = a->InputEvent(msg); });
      if (!taken) {
        // A wheel value of -5 is cut to -3 and scrolls 108 pixels down.
        const Int32 steps = std::clamp(e.wheel, -kWheelMaxSteps, kWheelMaxSteps);
        dialog_->ScrollBy(dialog_->ScrollGroupAt(x, y), -steps * kWheelStep);
      }
      break;
    }
    case InputEventType::KeyDown:
      // A field being typed into comes before the focused area.
      if (dialog_->GetEditing() != 0)
        dialog_->EditKey(e);
      else if (GeUserArea* a = dialog_->GetFocus())
        guarded([&] { a->InputEvent(msg); });
      break;
    // These act on no gadget here; the pointer events among them still refresh the cursor below.
    case InputEventType::MouseMove:
    case InputEventType::MouseUp:
    case InputEventType::Clipboard:
    case InputEventType::Answer:
      break;
  }
  // A handler above may have closed the dialog. The update shows what it changed, and the cursor
  // is asked for after that, against the new layout.
  if (dialog_->IsOpen()) {
    dialog_->Update();
    if (e.type != InputEventType::KeyDown && e.type != InputEventType::Clipboard && e.type != InputEventType::Answer)
      AskCursor(*dialog_);
  }
  // The dialog has the window just while an event is handled; this object goes on owning it.
  dialog_->SetWindow(nullptr);
}

// Plays a whole timeline into the dialog; the player and the input adapter live until PlayInput
// returns.
void PlayDialogInput(GeDialog* dialog, const InputTimeline& timeline) {
  InputPlayer player(timeline);
  DialogInput input(dialog);
  PlayInput(player, input);
}

}  // namespace cinema
