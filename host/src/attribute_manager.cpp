/*
 * Builds a page of attribute rows for a selection of objects, gives rows live custom interfaces
 * where their description asks for one, and paints the page into a bitmap. Show takes the rows
 * from the first object and merges values over the whole selection. An interface reports a change
 * to OnGadgetMessage, which edits the selected objects and reloads the interfaces. Draw lays the
 * interfaces out again at the rows' positions and records where each picture landed, so places are
 * known only after it has run.
 */
#include "cinema/attribute_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "cinema/bitmap.h"
#include "cinema/clip_map.h"
#include "cinema/description.h"
#include "cinema/node_data.h"
#include "cinema/object.h"
#include "cinema/user_area.h"
#include "host_state.h"

namespace cinema {

namespace {

Int32 EntryType(const BaseContainer& settings) { return settings.GetInt32(kDescDataType); }

bool IsCycle(const BaseContainer& settings) { return settings.GetData(kDescCycle) != nullptr; }

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// A cycle shows the label of the chosen number, or the number itself when the list has no such
// label.
std::string ValueText(const BaseContainer& settings, const GeData& v) {
  char buf[64];
  if (IsCycle(settings)) {
    const BaseContainer* list = settings.GetData(kDescCycle)->GetContainer();
    const GeData* label = list ? list->GetData(v.GetInt32()) : nullptr;
    return label ? label->GetString().GetUtf8() : std::to_string(v.GetInt32());
  }
  const Int32 type = EntryType(settings);
  // Decided by the entry's type, not the value's: a switch held as a whole number would otherwise
  // print as 1 or 0.
  if (type == kDescTypeBool) return v.GetInt32() ? "on" : "off";
  switch (DataType(v.GetType())) {
    case DataType::None: return "-";
    case DataType::Int32: return std::to_string(v.GetInt32());
    case DataType::Int64: return std::to_string(v.GetInt64());
    case DataType::Float: {
      // Six significant digits: 0.1234567 gives 0.123457 and 1234567 gives 1.23457e+06.
      std::snprintf(buf, sizeof buf, "%.6g", v.GetFloat());
      const GeData* unit = settings.GetData(kDescUnit);
      return unit ? std::string(buf) + " " + unit->GetString().GetUtf8() : std::string(buf);
    }
    case DataType::Vector: {
      const Vector p = v.GetVector();
      std::snprintf(buf, sizeof buf, "(%.6g, %.6g, %.6g)", p.x, p.y, p.z);
      return buf;
    }
    case DataType::String: return Quoted(v.GetString().GetUtf8());
    case DataType::Filename: return Quoted(v.GetFilename().GetString().GetUtf8());
    case DataType::Link: return "(link)";
    default: return "(gadget)";
  }
}

std::string Label(const BaseContainer& settings) {
  const GeData* name = settings.GetData(kDescName);
  return name ? name->GetString().GetUtf8() : std::string();
}

// Rounds to the nearest step after limiting the range: 0.5 gives 127.5 and so 128, and 1.2 gives
// 255.
Int32 Channel(Float c) { return Int32(std::lround(std::clamp(c, 0.0, 1.0) * 255)); }

Vector Colour(Int32 id, const Vector& fallback) {
  Int32 r = 0, g = 0, b = 0;
  return GetColorRGB(id, &r, &g, &b) ? Vector(r / 255.0, g / 255.0, b / 255.0) : fallback;
}

// The page's layout, in pixels.
constexpr Int32 kTitleHeight = 26;
constexpr Int32 kRowHeight = 18;
constexpr Int32 kIndent = 12;
constexpr Int32 kMargin = 6;
constexpr Int32 kGadgetGap = 4;

}  // namespace

// The rows are cleared only once the description is built, so a failed call leaves the caller's
// list as it was. A group has to come before its entries in the description, because its depth and
// hidden state are looked up when they are reached.
bool ListAttributeRows(BaseObject* op, std::vector<AttributeRow>* rows) {
  if (!op || !rows) return false;
  Description description;
  if (!BuildNodeDescription(op, &description)) return false;
  NodeData* data = op->GetNodeData();
  rows->clear();
  std::map<Int32, Int32> depth_of;     // group id -> depth of its entries
  std::map<Int32, bool> hidden_group;  // group id -> hidden (itself or an enclosing one)
  for (const DescEntry& e : description.Entries()) {
    const Int32 id = e.id.GetFirstId();
    const Int32 parent = e.settings.GetInt32(kDescParentGroup);
    // A top-level group has depth 0 and stores 1 for its entries; a group inside it has depth 1
    // and stores 2.
    const Int32 depth = parent ? depth_of[parent] : 0;
    const bool hidden = e.settings.GetBool(kDescHide) || (parent && hidden_group[parent]);
    const Int32 type = EntryType(e.settings);
    if (type == kDescTypeGroup) {
      depth_of[id] = depth + 1;
      hidden_group[id] = hidden;
    }
    // Skipped only after a group has been recorded above, so that the entries of a hidden group
    // find it and are hidden too.
    if (hidden) continue;
    AttributeRow row;
    row.id = e.id;
    row.depth = depth;
    row.type = type;
    row.label = Label(e.settings);
    // Its entries still sit one level deeper, as the depth was stored above.
    if (type == kDescTypeGroup && row.label.empty()) continue;  // a layout group without a title
    const bool takes_value = type != kDescTypeGroup && type != kDescTypeSeparator && type != kDescTypeButton &&
                             type != kDescTypeStaticText;
    if (takes_value) {
      GeData value;
      op->GetParameter(e.id, value);
      row.value = ValueText(e.settings, value);
      row.enabled = !data || data->GetDEnabling(op, e.id, value, 0, &e.settings);
      const Int32 gui = e.settings.GetInt32(kDescCustomGui);
      // Set only when the plugin is found; otherwise the row keeps 0 and is shown as text.
      if (gui && FindCustomGuiPlugin(gui)) row.gui = gui;
    }
    rows->push_back(std::move(row));
  }
  return true;
}

AttributeManager::AttributeManager(Int32 width) : width_(std::max(width, 160)) {}

AttributeManager::~AttributeManager() { Clear(); }

// Each interface is closed before its plugin frees it. The chosen tabs are kept, so they also
// apply to the next Show.
void AttributeManager::Clear() {
  for (Gadget& g : gadgets_) {
    g.gui->Close();
    g.plugin->Free(g.handle, static_cast<void*>(g.gui));
  }
  gadgets_.clear();
  rows_.clear();
  objects_.clear();
}

// The old page is dropped first, so a call that returns false leaves the manager empty rather than
// showing the earlier selection.
bool AttributeManager::Show(const std::vector<BaseObject*>& objects) {
  Clear();
  layout_requests_ = values_written_ = 0;
  actions_.clear();
  if (objects.empty() || !ListAttributeRows(objects.front(), &rows_)) return false;
  if (!tabs_.empty()) {
    // A row belongs to the tab of the last top-level group before it.
    bool shown = false;
    // The flag carries over from row to row, so this depends on the rows' order. A top-level row
    // that is not a group is removed and ends the tab before it.
    std::erase_if(rows_, [&](const AttributeRow& row) {
      if (row.depth == 0) shown = row.type == kDescTypeGroup && std::find(tabs_.begin(), tabs_.end(), row.label) != tabs_.end();
      return !shown;
    });
  }
  // Must be set before the loop below, because ValueOf reads the selection from here. Only text
  // rows get the placeholder; interfaces receive the merged value itself.
  objects_ = objects;
  for (AttributeRow& row : rows_)
    if (!row.value.empty() && !row.gui && ValueOf(row.id.GetFirstId()).IsTri()) row.value = "<<Multiple Values>>";
  Description description;
  BuildNodeDescription(objects.front(), &description);
  for (const AttributeRow& row : rows_) {
    if (!row.gui) continue;
    CustomGuiData* plugin = FindCustomGuiPlugin(row.gui);
    const CustomGuiLibrary* library = FindCustomGuiLibrary(row.gui);
    const BaseContainer* settings = description.GetSettings(row.id);
    CDialog* handle = plugin && library ? plugin->Alloc(settings ? *settings : BaseContainer()) : nullptr;
    auto* gui = dynamic_cast<iCustomGui*>(DialogOfHandle(handle));
    if (!gui) continue;  // the interface could not be made: the row shows its text
    const Int32 id = row.id.GetFirstId();
    // The id is captured by value, since the row it came from does not outlive the page, and the
    // manager must not move while the callback is in place.
    gui->SetParent([this, id](const BaseContainer& msg) { return OnGadgetMessage(id, msg); });
    gadgets_.push_back({id, plugin, library, handle, gui});
  }
  Refresh();
  return true;
}

TriState<GeData> AttributeManager::ValueOf(Int32 id) const {
  TriState<GeData> value;
  for (BaseObject* op : objects_) {
    GeData v;
    op->GetParameter(DescID(id), v);
    value.Add(v);
  }
  return value;
}

void AttributeManager::Refresh() {
  for (const Gadget& g : gadgets_) {
    // Values go in before the height is asked, so an interface whose height depends on them
    // answers for the new ones.
    g.library->SetData(g.handle, ValueOf(g.id));
    const Int32 height = g.library->CustomGuiHeight(g.handle);
    if (!g.gui->IsOpen()) g.gui->Open(0, 0, 0, 0, width_ - 2 * kMargin - kIndent, height);
    g.gui->InitValues();
    g.gui->Update();
  }
}

// Answers false until Draw has put the interface's picture on the page. The output pointer may be
// null.
bool AttributeManager::GetGadgetPlace(Int32 id, GadgetRect* place) const {
  for (const Gadget& g : gadgets_)
    if (g.id == id && g.placed) {
      if (place) *place = g.place;
      return true;
    }
  return false;
}

iCustomGui* AttributeManager::FindGadget(Int32 id) const {
  for (const Gadget& g : gadgets_)
    if (g.id == id) return g.gui;
  return nullptr;
}

// A layout message is only counted; the new height takes effect at the next Draw. An action is
// recorded even when it carries no value, and the count of written values grows per object: with
// three objects of which one refuses, by two.
bool AttributeManager::OnGadgetMessage(Int32 id, const BaseContainer& msg) {
  if (msg.GetId() == kMessageLayoutChanged) {
    ++layout_requests_;
    return true;
  }
  if (msg.GetId() != kMessageAction) return false;
  actions_.push_back(msg);
  const GeData* value = msg.GetData(kActionValue);
  if (!value) return false;
  for (BaseObject* op : objects_)
    if (EditParameterAsUser(op, DescID(id), *value)) ++values_written_;
  // During a drag the interfaces are not reloaded. The first message without the flag brings in
  // what the objects really hold, such as a limited value.
  if (!msg.GetBool(kActionDragging)) Refresh();
  return true;
}

BaseBitmap* AttributeManager::Draw() {
  if (objects_.empty()) return nullptr;
  // Cleared first, so that an interface whose picture fails this time does not keep an old place.
  for (Gadget& g : gadgets_) g.placed = false;
  // Heights first: the interfaces say theirs, and are laid out again at it.
  std::vector<Int32> heights;
  Int32 total = kTitleHeight + kMargin;
  for (const AttributeRow& row : rows_) {
    Int32 h = kRowHeight;
    if (iCustomGui* gui = FindGadget(row.id.GetFirstId())) {
      const Int32 wanted = gui->CustomGuiHeight();
      // Reopened because its position and indent depend on the rows above. A dialog 40 pixels high
      // makes the row 18 + 40 + 4 = 62.
      gui->Close();
      gui->Open(0, 0, kMargin + kIndent * row.depth, total, width_ - 2 * kMargin - kIndent * row.depth, wanted);
      h = kRowHeight + gui->GetHeight() + kGadgetGap;
    }
    heights.push_back(h);
    total += h;
  }
  total += kMargin;

  internal::HostOwnAllocations own;
  GeClipMap* map = GeClipMap::Alloc();
  if (!map) return nullptr;
  if (map->Init(width_, total, 32) != kImageOk) {
    GeClipMap::Free(map);
    return nullptr;
  }
  const Vector bg = Colour(1000, Vector(0.2, 0.2, 0.2));
  const Vector band = Colour(1002, Vector(0.25, 0.25, 0.25));
  const Vector text = Colour(1003, Vector(0.84, 0.84, 0.85));
  const Vector dim = (bg + text) * 0.5;
  const auto colour = [&](const Vector& c) { map->SetColor(Channel(c.x), Channel(c.y), Channel(c.z)); };
  map->BeginDraw();
  map->SetFontSize(kUserAreaFontPixels);
  const Int32 fh = map->GetTextHeight();
  colour(bg);
  map->FillRect(0, 0, width_ - 1, total - 1);
  colour(band);
  map->FillRect(0, 0, width_ - 1, kTitleHeight - 1);
  colour(text);
  map->SetFontBold(true);
  std::string title = objects_.front()->GetName().GetUtf8();
  if (objects_.size() > 1) title += " and " + std::to_string(objects_.size() - 1) + " more";
  map->TextAt(kMargin, (kTitleHeight - fh) / 2, String(title));
  map->SetFontBold(false);

  // On a page 160 wide the values start at 72. A row at depth 5 starts at 6 + 60 = 66, so its
  // value moves to 74 to stay right of the label's start.
  const Int32 value_x = width_ * 45 / 100;
  Int32 y = kTitleHeight + kMargin;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const AttributeRow& row = rows_[i];
    const Int32 x = kMargin + kIndent * row.depth;
    const Int32 ty = y + (kRowHeight - fh) / 2;
    if (row.type == kDescTypeGroup) {
      colour(band);
      map->FillRect(x, y + 1, width_ - kMargin - 1, y + kRowHeight - 2);
      colour(text);
      map->SetFontBold(true);
      map->TextAt(x + 4, ty, String(row.label));
      map->SetFontBold(false);
    } else if (row.type == kDescTypeSeparator) {
      colour(band);
      map->Line(x, y + kRowHeight / 2, width_ - kMargin - 1, y + kRowHeight / 2);
    } else {
      colour(row.enabled ? text : dim);
      map->TextAt(x, ty, String(row.type == kDescTypeButton ? "[ " + row.label + " ]" : row.label));
      iCustomGui* gui = FindGadget(row.id.GetFirstId());
      if (!row.value.empty() && !gui) map->TextAt(std::max(value_x, x + 8), ty, String(row.value));
      if (gui) {
        // Without a picture the row shows only its label, and its interface stays unplaced.
        if (BaseBitmap* picture = DrawDialog(gui)) {
          const Int32 w = picture->GetBw(), h = picture->GetBh();
          map->Blit(picture, x, y + kRowHeight, w, h, 0, 0, w, h);
          BaseBitmap::Free(picture);
          for (Gadget& g : gadgets_)
            if (g.gui == gui) g.place = GadgetRect{x, y + kRowHeight, w, h}, g.placed = true;
        }
      }
    }
    // The heights of the first pass, which also gave the bitmap its size; measuring again here
    // could run past its end.
    y += heights[i];
  }
  map->EndDraw();
  BaseBitmap* out = map->GetBitmap();
  GeClipMap::Free(map);
  return out;
}

}  // namespace cinema
