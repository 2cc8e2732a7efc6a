/*
 * Runs a modeless dialog that edits projector objects, either by a pick from a database or by
 * custom values. Settings go from the target's container into the maps ints, floats, strings and
 * tabs, from there into the gadgets, and on Apply back the same way. A second set of maps holds
 * the baseline, and the difference from it is the number of pending changes. Loading has to be
 * followed by the snapshot and then by the rebuild of the panes. Just the pane of the current mode
 * is filled, so committing and comparing need to be told which field table applies.
 */
#include "config/projector_config_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cinema/console.h"
#include "cinema/description.h"
#include "cinema/dialogs.h"
#include "cinema/document.h"
#include "core/plugin_ids.h"
#include "database/shared_database.h"
#include "optics/shift/lens_shift_limits.h"
#include "optics/shift/stack_layout.h"
#include "projector/projector_params.h"
#include "projectordatabase/catalog_queries.h"
#include "projectordatabase/frame_accessory_choices.h"

namespace cinema {

using talvo::QuickConfigField;
using talvo::QuickFieldKind;
using namespace talvo;

namespace {

constexpr Int32 kFill = kLayoutFillWidth;
constexpr Int32 kFillBoth = kLayoutFillWidth | kLayoutFillHeight;
// Float rows that differ from the baseline by no more than this do not count as changed, so
// rounding in an edit field does not raise a pending change.
constexpr Float kFloatTolerance = 1e-6;

// Looks up with find instead of operator[], so a lookup never adds an entry and also works on the
// const maps.
template <class Map, class V>
V ValueOr(const Map& map, Int32 id, V def) {
  const auto it = map.find(id);
  return it == map.end() ? def : it->second;
}

// A tab without an entry counts as visible.
bool TabOr(const std::map<Int32, bool>& tabs, Int32 id) { return ValueOr(tabs, id, true); }

std::span<const QuickConfigField> Table(bool custom) { return custom ? CustomFieldTable() : DatabaseFieldTable(); }

// The value a float row stores: a maximum shift is a fraction of half the picture.
Float StoredFloat(const QuickConfigField& row, Float v) {
  // Committing, comparing, checking and writing all convert here, so that they handle a shift in
  // the same unit.
  return IsShiftFractionGadget(row.gadget) ? common_drave::PercentOrFraction(v) : v;
}

bool IsRelevantTab(const QuickConfigTab& t, bool customMode) { return t.custom == customMode; }

std::string FormatNumber(double v) {
  char text[64];
  // %g drops trailing zeros, so that 60.0 reads "60" and 0.5 reads "0.5" in the range message.
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// The title of the tab group that holds the row's eye.
std::string GroupTitleOfTab(Int32 tab) {
  for (const QuickConfigTabGroup& g : TabGroups())
    if (std::find(g.members.begin(), g.members.end(), tab) != g.members.end()) return g.title;
  return {};
}

}  // namespace

ProjectorQuickConfigDialog::ProjectorQuickConfigDialog() {
  // The snapshot comes after the loading, so that a new dialog starts without pending changes.
  LoadChoicesFromTarget();
  SnapshotBaseline();
}

ProjectorQuickConfigDialog::~ProjectorQuickConfigDialog() = default;

// ---- host operations ----

bool ProjectorQuickConfigDialog::CreateLayout() {
  SetTitle("Projector Configuration");
  AddUserArea(kQcHeader, kFill, 0, 40);
  AttachUserArea(header, kQcHeader);
  GroupBegin(kQcTypeGroup, kFill, 2, 0, String(), 0);
  AddStaticText(0, 0, 0, 0, "Type:");
  AddComboBox(kQcType, kFill);
  AddChild(kQcType, 0, "From database");
  AddChild(kQcType, 1, "Custom");
  AddStaticText(kQcBrandText, 0, 0, 0, "Brand:");
  AddComboBox(kQcBrand, kFill);
  FillBrandCombo();
  GroupEnd();
  AddSeparatorH();
  // Has to be known before the groups below, because it decides which of the two panes is filled.
  // The other group stays empty and is hidden by UpdateModeGadgets.
  customMode = ValueOr(ints, kQcType, 0) == 1;
  GroupBegin(kQcPanesGroup, kFillBoth, 1, 0, String(), 0);
  GroupBegin(kQcDatabaseGroup, kFillBoth, 1, 0, String(), 0);
  if (!customMode) CreateDatabaseOptionsPane();
  GroupEnd();
  ScrollGroupBegin(kQcCustomScroll, kFillBoth, 0, 0, 300);
  GroupBegin(kQcCustomGroup, kFill, 1, 0, String(), 0);
  if (customMode) CreateCustomPane();
  GroupEnd();
  GroupEnd();
  GroupEnd();
  UpdateModeGadgets();
  AddSeparatorH();
  GroupBegin(0, kFill, 2, 0, String(), 0);
  AddButton(kQcApply, kFill, 0, 0, "Apply");
  AddButton(kQcClose, kFill, 0, 0, "Close");
  GroupEnd();
  // Set last. Until then the refresh methods return early, and UpdateModeGadgets above hides
  // elements without asking for a new layout of groups that are still being built.
  layoutCreated = true;
  return true;
}

// The stored choices shown in the gadgets, the header, the card and the Apply button; ends a
// busy phase.
void ProjectorQuickConfigDialog::ShowChoices() {
  SetInt32(kQcType, ValueOr(ints, kQcType, 0));
  LoadChoicesIntoGadgets(customMode);
  UpdateHeader();
  // Cleared only after the gadgets are filled, so that HandleCommand ignores what arrives in
  // between. UpdateApplyButton comes last because it compares the filled gadgets with the
  // baseline.
  busy = false;
  RefreshSpec();
  UpdateApplyButton();
}

bool ProjectorQuickConfigDialog::InitValues() {
  ShowChoices();
  return true;
}

bool ProjectorQuickConfigDialog::CoreMessage(Int32 id, const BaseContainer& msg) {
  // A change in the document can mean another selection or a deleted target, so the target is
  // determined again.
  if (id == kCoreMessageChange) ResolveTarget();
  return GeDialog::CoreMessage(id, msg);
}

bool ProjectorQuickConfigDialog::Command(Int32 id, const BaseContainer& msg) {
  HandleCommand(id, msg);
  if (!busy) UpdateApplyButton();
  return true;
}

// ---- target ----

BaseObject* ProjectorQuickConfigDialog::LiveTarget() {
  if (!target) return nullptr;
  // The cached pointer counts only while the link still resolves to the same object in the active
  // document. After a deletion or a switch of document it is dropped before anyone dereferences
  // it, which is why other methods ask here instead of reading target.
  if (targetLink.GetLink(GetActiveDocument()) != target) target = nullptr;
  return target;
}

void ProjectorQuickConfigDialog::SetTarget(BaseObject* op) {
  // Pointer and link have to be set together, because LiveTarget drops the pointer as soon as the
  // two disagree.
  target = op;
  targetLink.SetLink(op);
}

std::vector<BaseObject*> ProjectorQuickConfigDialog::ListSelectedProjectors() const {
  std::vector<BaseObject*> out;
  if (const BaseDocument* doc = GetActiveDocument())
    for (BaseObject* op : doc->GetActiveObjects())
      if (op->GetType() == kProjectorGeneratorId) out.push_back(op);
  return out;
}

void ProjectorQuickConfigDialog::ResolveTarget() {
  BaseObject* current = LiveTarget();
  BaseObject* candidate = nullptr;
  const BaseDocument* doc = GetActiveDocument();
  BaseObject* active = doc ? doc->GetActiveObject() : nullptr;
  // The active object wins if it is a projector. Otherwise the present target stays as long as it
  // is still selected, and only then does the first selected projector take over. With A, B and C
  // selected, B as target and a light as active object, B remains the target.
  if (active && active->GetType() == kProjectorGeneratorId) {
    candidate = active;
  } else {
    const std::vector<BaseObject*> s = ListSelectedProjectors();
    if (current && std::find(s.begin(), s.end(), current) != s.end())
      candidate = current;
    else if (!s.empty())
      candidate = s.front();
  }
  // Reloading only on a real change of target keeps unsaved edits when just the rest of the
  // selection changes. With a new target the old edits are replaced, and the baseline is taken
  // from the loaded values before the panes are rebuilt.
  if (candidate != current) {
    SetTarget(candidate);
    LoadChoicesFromTarget();
    SnapshotBaseline();
    ReloadFromChoices();
  }
  UpdateHeader();
  // The selected count also decides whether Apply is possible.
  UpdateApplyButton();
}

void ProjectorQuickConfigDialog::ReadFieldFromProjector(const QuickConfigField& row, const BaseContainer& bc,
                                                        Int32 frameChoice) {
  switch (row.kind) {
    case QuickFieldKind::Int: {
      const Int32 v = bc.GetInt32(row.param);
      // A stored 0 counts as not set and gives the row's default.
      ints[row.gadget] = v == 0 ? row.defaultInt : v;
      break;
    }
    case QuickFieldKind::Float: {
      const Float v = bc.GetFloat(row.param);
      // A shift row keeps a stored 0 as a real value, while in the other float rows 0 gives the
      // default.
      floats[row.gadget] = IsShiftFractionGadget(row.gadget) ? common_drave::PercentOrFraction(v)
                                                             : (v == 0 ? row.defaultFloat : v);
      break;
    }
    case QuickFieldKind::Bool:
      // The checkbox follows the resolved frame choice and not the flag itself. Choice 1, the
      // custom frame, ticks it; 0 or the code of a database frame leaves it clear.
      if (row.param == kProjLegacyFrame)
        ints[row.gadget] = frameChoice == 1 ? 1 : 0;
      else
        ints[row.gadget] = (bc.Contains(row.param) ? bc.GetBool(row.param) : row.defaultBool) ? 1 : 0;
      break;
    case QuickFieldKind::String: {
      const String text = bc.GetString(row.param);
      strings[row.gadget] = text.IsEmpty() ? String(row.defaultText) : text;
      break;
    }
  }
}

void ProjectorQuickConfigDialog::LoadChoicesFromTarget() {
  // Every tab starts as visible, and ReadTabsFromProjector then works on that state. Without a
  // target this state remains and the type goes back to the database.
  for (const QuickConfigTab& t : TabTable()) tabs[t.id] = true;
  BaseObject* op = LiveTarget();
  const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc) {
    ints[kQcType] = 0;
    return;
  }
  ints[kQcType] = bc->GetInt32(kProjSource) == 1 ? 1 : 0;
  ReadTabsFromProjector(*bc);
  for (const QuickConfigField& row : DatabaseFieldTable()) ints[row.gadget] = bc->GetInt32(row.param);
  const Int32 frame =
      common_drave::ResolveStackFrameChoice(bc->GetInt32(kProjFrameChoice), bc->GetBool(kProjLegacyFrame));
  // Must come after the loop over the database rows, which has just stored the raw number for the
  // same gadget. The resolved choice takes the legacy flag into account as well.
  ints[kQcFrame] = frame;
  for (const QuickConfigField& row : CustomFieldTable()) ReadFieldFromProjector(row, *bc, frame);
}

void ProjectorQuickConfigDialog::SnapshotBaseline() {
  // From here on the present choices count as unchanged, so this belongs after a load from the
  // target or after a successful Apply.
  baseFloats = floats;
  baseInts = ints;
  baseTabs = tabs;
  baseStrings = strings;
}

void ProjectorQuickConfigDialog::ReloadFromChoices() {
  if (!layoutCreated) return;
  // Stays set until ShowChoices has filled the new gadgets. A command that arrived in between
  // would otherwise commit half-built gadgets into the choices.
  busy = true;
  customMode = ValueOr(ints, kQcType, 0) == 1;
  RebuildPanes();
  ShowChoices();
}

// ---- panes ----

void ProjectorQuickConfigDialog::RebuildPanes() {
  if (!customMode) {
    // The old entries have to go first, since FillBrandCombo only adds and would list the brands
    // twice.
    FreeChildren(kQcBrand);
    FillBrandCombo();
    LayoutChanged(kQcBrand);
  }
  // The pane that goes is emptied first, so that the eye ids of the new pane are its own.
  if (customMode) {
    LayoutFlushGroup(kQcDatabaseGroup);
    LayoutChanged(kQcDatabaseGroup);
    LayoutFlushGroup(kQcCustomGroup);
    CreateCustomPane();
    LayoutChanged(kQcCustomScroll);
  } else {
    LayoutFlushGroup(kQcCustomGroup);
    LayoutChanged(kQcCustomScroll);
    LayoutFlushGroup(kQcDatabaseGroup);
    CreateDatabaseOptionsPane();
    LayoutChanged(kQcDatabaseGroup);
  }
  UpdateModeGadgets();
}

void ProjectorQuickConfigDialog::UpdateModeGadgets() {
  for (Int32 id : {kQcDatabaseGroup, kQcBrandText, kQcBrand}) HideElement(id, customMode);
  HideElement(kQcCustomScroll, !customMode);
  // CreateLayout also calls this method, at a time when the groups are still being built.
  if (!layoutCreated) return;
  LayoutChanged(kQcTypeGroup);
  LayoutChanged(kQcPanesGroup);
}

// The name comes from the object's own description, so that the eye row matches the title there.
// The fallback is used if the description does not load, has no such element or holds an empty
// name.
std::string ProjectorQuickConfigDialog::ElementName(Int32 id, const char* fallback) const {
  Description description;
  if (!description.LoadDescription(kProjectorGeneratorId)) return fallback;
  const BaseContainer* settings = description.GetSettings(DescID(id));
  const String name = settings ? settings->GetString(kDescName) : String();
  return name.IsEmpty() ? fallback : name.GetUtf8();
}

void ProjectorQuickConfigDialog::CreateDatabaseOptionsPane() {
  // The EyeArea objects are destroyed here, so the group that showed them must have been flushed
  // before, as RebuildPanes does. The ids can then start again from the first one.
  eyes.clear();
  nextEyeId = kQcFirstEye;
  LoadBrandCatalogue(catalogue, ValueOr(ints, kQcBrand, 0), ValueOr(ints, kQcModel, 0));
  // Both lists point at the member catalogue. LoadBrandCatalogue assigns into that same object, so
  // the pointers stay valid when the brand changes.
  seriesList.catalogue = &catalogue;
  modelList.catalogue = &catalogue;
  seriesList.scrollToRow = catalogue.selected_group;
  seriesList.gadgetId = kQcSeriesList;
  modelList.gadgetId = kQcModelList;
  GroupBegin(kQcListsGroup, kFillBoth, 2, 0, String(), 0);
  AddUserArea(kQcSeriesList, kFillBoth);
  AttachUserArea(seriesList, kQcSeriesList);
  AddUserArea(kQcModelList, kFillBoth);
  AttachUserArea(modelList, kQcModelList);
  GroupEnd();
  GroupBegin(kQcFrameGroup, kFill, 2, 0, String(), 0);
  AddStaticText(0, 0, 0, 0, "Frame:");
  AddComboBox(kQcFrame, kFill);
  AddStaticText(kQcAccessoryText, 0, 0, 0, "Accessory:");
  AddComboBox(kQcAccessory, kFill);
  GroupEnd();
  // Called directly, because RefreshFrameAndAccessory does nothing while the first layout is being
  // built.
  FillFrameAndAccessoryCombos();
  AddSeparatorH();
  AddUserArea(kQcSpecCard, kFill, 0, 158);
  AttachUserArea(specCard, kQcSpecCard);
  AddSeparatorH();
  GroupBegin(0, kFill, 1, 0, "Tabs visible in AM", kGroupBorder);
  AddGlobalShowAllRow();
  AddEyeRow(kTabDisplay, String(ElementName(kProjDisplayGroup, "Display")));
  AddEyeRow(kTabSpec, String(ElementName(kProjSpecGroup, "Spec")));
  GroupEnd();
}

void ProjectorQuickConfigDialog::CreateCustomPane() {
  eyes.clear();
  nextEyeId = kQcFirstEye;
  AddGlobalShowAllRow();
  AddSeparatorH();
  const auto rows = CustomFieldTable();
  // The index counts from 1, so field(8) reads rows[7], and the layout depends on the order of
  // CustomFieldTable. Indices 7 and 23 are not passed: at those places the Type combo box and the
  // frame checkbox are laid out by hand.
  const auto field = [&](std::size_t index, const char* label = nullptr) {
    const QuickConfigField& row = rows[index - 1];
    AddFieldRow(row.tab, String(label ? label : row.label), row.gadget);
  };
  GroupBegin(0, kFill, 1, 0, "Projector body", kGroupBorder);
  AddShowAllRow(kTabGroupBody);
  for (std::size_t i = 1; i <= 3; ++i) field(i);
  GroupEnd();
  GroupBegin(0, kFill, 1, 0, "Matrix", kGroupBorder);
  AddShowAllRow(kTabGroupMatrix);
  for (std::size_t i = 4; i <= 6; ++i) field(i);
  GroupEnd();
  GroupBegin(0, kFill, 1, 0, "Optics", kGroupBorder);
  AddShowAllRow(kTabGroupOptics);
  GroupBegin(0, kFill, 3, 0, String(), 0);
  AddEye(kTabOpticsType);
  AddStaticText(0, 0, 0, 0, "Type");
  AddComboBox(kQcOpticsType, kFill);
  AddChild(kQcOpticsType, 0, "Straight");
  AddChild(kQcOpticsType, 1, "90 degrees");
  AddChild(kQcOpticsType, 2, "180 degrees");
  GroupEnd();
  // Records for which optics type the rows below are laid out. RowSkipped relies on it, so it may
  // change only together with the pane.
  opticsType = ValueOr(ints, kQcOpticsType, 0);
  field(8);
  field(9, opticsType != 0 ? "L1 (cm)" : "Protrusion (cm)");
  for (std::size_t i : {13, 14, 15, 16, 17, 18, 19, 20}) field(i);
  // Straight optics (0) get none of the rows 10 to 12, 90 degrees (1) gets 10 and 12, and 180
  // degrees (2) gets all three. OpticsRowExists has to agree with these conditions, otherwise rows
  // without a gadget would be committed and compared.
  if (opticsType != 0) field(10);
  if (opticsType == 2) field(11);
  if (opticsType != 0) field(12);
  field(21);
  field(22);
  GroupEnd();
  GroupBegin(0, kFill, 1, 0, "Frame", kGroupBorder);
  AddShowAllRow(kTabGroupFrame);
  GroupBegin(0, kFill, 3, 0, String(), 0);
  AddEye(kTabEnableFrame);
  AddStaticText(0, 0, 0, 0, "Enable frame");
  AddCheckbox(kQcEnableFrame, 0, 0, 0, String());
  GroupEnd();
  for (std::size_t i = 24; i <= 27; ++i) field(i);
  GroupEnd();
}

EyeArea* ProjectorQuickConfigDialog::AddEye(Int32 key) {
  // Each eye is held by its own pointer, so its address stays the same when the vector grows and
  // the attached user areas remain valid.
  eyes.push_back(std::make_unique<EyeArea>());
  EyeArea* eye = eyes.back().get();
  eye->dialog = this;
  eye->key = key;
  AddUserArea(nextEyeId, 0, 20, 16);
  AttachUserArea(*eye, nextEyeId);
  ++nextEyeId;
  return eye;
}

void ProjectorQuickConfigDialog::AddEyeRow(Int32 key, const String& label) {
  GroupBegin(0, kFill, 2, 0, String(), 0);
  AddEye(key);
  AddStaticText(0, kFill, 0, 0, label);
  GroupEnd();
}

void ProjectorQuickConfigDialog::AddShowAllRow(Int32 groupKey) { AddEyeRow(groupKey, "Show all"); }

// This eye is a single member with a fixed id, not an entry of eyes. Both panes add it, which is
// one more reason why only one pane may be filled at a time.
void ProjectorQuickConfigDialog::AddGlobalShowAllRow() {
  GroupBegin(0, kFill, 2, 0, String(), 0);
  showAllEye.dialog = this;
  showAllEye.key = kTabShowAll;
  AddUserArea(kQcShowAllEye, 0, 20, 16);
  AttachUserArea(showAllEye, kQcShowAllEye);
  AddStaticText(0, kFill, 0, 0, "Show all");
  GroupEnd();
}

void ProjectorQuickConfigDialog::AddFieldRow(Int32 tabId, const String& label, Int32 gadgetId) {
  GroupBegin(0, kFill, 3, 0, String(), 0);
  AddEye(tabId);
  AddStaticText(0, kFill, 0, 0, label);
  AddEditNumberArrows(gadgetId, 0, 70);
  GroupEnd();
}

void ProjectorQuickConfigDialog::FillBrandCombo() {
  const auto db = talvo::GetSharedProjectorDatabase();
  if (!db) return;
  // The database id serves as the entry's id, so reading the combo box gives the brand id
  // directly.
  for (const common_drave::CatalogEntry& brand : common_drave::Brands(*db)) AddChild(kQcBrand, brand.Id, brand.Name);
}

void ProjectorQuickConfigDialog::FillFrameAndAccessoryCombos() {
  const Int32 model = ValueOr(ints, kQcModel, 0);
  Int32 lens = 0;
  // The stored lens counts only if the projector still has the model shown here. For a model that
  // was just picked in the list the lens stays 0, because the stored one belongs to another model.
  if (BaseObject* op = LiveTarget())
    if (const BaseContainer* bc = op->GetDataInstance(); bc && bc->GetInt32(kProjModel) == model)
      lens = bc->GetInt32(kProjLens);
  std::vector<common_drave::FrameAccessoryChoice> frames, accessories;
  if (const auto db = talvo::GetSharedProjectorDatabase()) {
    frames = common_drave::ListAccessoryChoices(*db, model, lens, true);
    accessories = common_drave::ListAccessoryChoices(*db, model, lens, false);
  }
  const auto offers = [](const std::vector<common_drave::FrameAccessoryChoice>& list, Int32 code) {
    return std::any_of(list.begin(), list.end(), [code](const auto& c) { return c.ChoiceCode == code; });
  };
  AddChild(kQcFrame, 0, "No frame");
  AddChild(kQcFrame, 1, "Custom frame");
  for (const auto& f : frames) AddChild(kQcFrame, f.ChoiceCode, f.DisplayLabel);
  const Int32 frame = ValueOr(ints, kQcFrame, 0);
  // A choice that names a database frame but is not offered for this model falls back to "No
  // frame". This changes the choice itself, so callers have to set the gadget afterwards.
  if (common_drave::FrameIdFromFrameChoice(frame) > 0 && !offers(frames, frame)) ints[kQcFrame] = 0;
  AddChild(kQcAccessory, 0, "No accessory");
  for (const auto& a : accessories) AddChild(kQcAccessory, a.ChoiceCode, a.DisplayLabel);
  // Any accessory that the list does not offer becomes 0, and 0 itself stays 0.
  if (!offers(accessories, ValueOr(ints, kQcAccessory, 0))) ints[kQcAccessory] = 0;
  HideElement(kQcAccessoryText, accessories.empty());
  HideElement(kQcAccessory, accessories.empty());
}

void ProjectorQuickConfigDialog::RefreshFrameAndAccessory() {
  if (!layoutCreated || customMode) return;
  FreeChildren(kQcFrame);
  FreeChildren(kQcAccessory);
  FillFrameAndAccessoryCombos();
  // Read again from ints, because the filling may just have reset either choice to 0.
  SetInt32(kQcFrame, ValueOr(ints, kQcFrame, 0));
  SetInt32(kQcAccessory, ValueOr(ints, kQcAccessory, 0));
  LayoutChanged(kQcFrameGroup);
}

void ProjectorQuickConfigDialog::RefreshSpec() {
  if (!layoutCreated || customMode) return;
  const auto db = talvo::GetSharedProjectorDatabase();
  std::vector<SpecSheetRow> rows;
  const bool found =
      BuildSpecSheetRows(db.get(), ValueOr(ints, kQcModel, 0), ValueOr(ints, kQcFrame, 0), &rows);
  if (specCard.SetRows(rows, found)) LayoutChanged(kQcDatabaseGroup);
}

void ProjectorQuickConfigDialog::RedrawAreas() {
  showAllEye.Redraw();
  for (const auto& eye : eyes) eye->Redraw();
}

void ProjectorQuickConfigDialog::RedrawLists() {
  seriesList.Redraw();
  modelList.Redraw();
}

// ---- gadgets and choices ----

Int32 ProjectorQuickConfigDialog::GetPendingChoice(Int32 id, Int32 def) const { return ValueOr(ints, id, def); }

// This getter and the three after it return def when the gadget cannot be read, for example
// because its pane is not laid out. Callers pass the present choice or the baseline, so such a
// gadget changes nothing.
Int32 ProjectorQuickConfigDialog::GetInt(Int32 id, Int32 def) const {
  Int32 v = 0;
  return GetInt32(id, v) ? v : def;
}

bool ProjectorQuickConfigDialog::GetBool(Int32 id, bool def) const {
  bool v = false;
  return GeDialog::GetBool(id, v) ? v : def;
}

String ProjectorQuickConfigDialog::GetString(Int32 id, const String& def) const {
  String v;
  return GeDialog::GetString(id, v) ? v : def;
}

Float ProjectorQuickConfigDialog::GetReal(Int32 id, Float def) const {
  Float v = 0;
  return GetFloat(id, v) ? v : def;
}

void ProjectorQuickConfigDialog::LoadChoicesIntoGadgets(bool customTable) {
  if (customTable) {
    for (const QuickConfigField& row : CustomFieldTable()) {
      switch (row.kind) {
        case QuickFieldKind::Int:
          SetInt32(row.gadget, ValueOr(ints, row.gadget, row.defaultInt));
          break;
        case QuickFieldKind::Float:
          SetFloat(row.gadget, ValueOr(floats, row.gadget, row.defaultFloat));
          break;
        case QuickFieldKind::Bool:
          SetBool(row.gadget, ValueOr(ints, row.gadget, row.defaultBool ? 1 : 0) != 0);
          break;
        case QuickFieldKind::String:
          SetString(row.gadget, ValueOr(strings, row.gadget, String(row.defaultText)));
          break;
      }
    }
  } else {
    SetInt32(kQcBrand, ValueOr(ints, kQcBrand, 0));
    // The catalogue is rebuilt from the stored brand and model before the lists are redrawn,
    // because they draw from it.
    LoadBrandCatalogue(catalogue, ValueOr(ints, kQcBrand, 0), ValueOr(ints, kQcModel, 0));
    RedrawLists();
    RefreshFrameAndAccessory();
  }
  RedrawAreas();
}

bool ProjectorQuickConfigDialog::RowSkipped(const QuickConfigField& row, bool customTable) const {
  // The model has no gadget value to read: a click in the list writes it straight to ints, and
  // CountPendingChanges compares it on its own.
  if (row.gadget == kTabDatabaseA || row.gadget == kTabDatabaseB || row.gadget == kQcModel) return true;
  // Rows that the present optics type does not lay out keep their last choice instead of being
  // read.
  return customTable && !OpticsRowExists(row.gadget, opticsType);
}

// customTable must name the pane that is laid out at this moment. For each row the gadget's value
// comes first, then the present choice, then the row's default.
void ProjectorQuickConfigDialog::CommitGadgetsToChoices(bool customTable) {
  ints[kQcType] = GetInt(kQcType, ValueOr(ints, kQcType, 0));
  for (const QuickConfigField& row : Table(customTable)) {
    if (RowSkipped(row, customTable)) continue;
    switch (row.kind) {
      case QuickFieldKind::Int:
        ints[row.gadget] = GetInt(row.gadget, ValueOr(ints, row.gadget, row.defaultInt));
        break;
      case QuickFieldKind::Float:
        floats[row.gadget] = StoredFloat(row, GetReal(row.gadget, ValueOr(floats, row.gadget, row.defaultFloat)));
        break;
      case QuickFieldKind::Bool:
        ints[row.gadget] = GetBool(row.gadget, ValueOr(ints, row.gadget, row.defaultBool ? 1 : 0) != 0) ? 1 : 0;
        break;
      case QuickFieldKind::String:
        strings[row.gadget] = GetString(row.gadget, ValueOr(strings, row.gadget, String(row.defaultText)));
        break;
    }
  }
}

bool ProjectorQuickConfigDialog::RowDiffers(const QuickConfigField& row) {
  switch (row.kind) {
    case QuickFieldKind::Int: {
      const Int32 base = ValueOr(baseInts, row.gadget, row.defaultInt);
      Int32 v = 0;
      // A gadget that cannot be read counts as unchanged.
      return GetInt32(row.gadget, v) && v != base;
    }
    case QuickFieldKind::Bool: {
      const bool base = ValueOr(baseInts, row.gadget, row.defaultBool ? 1 : 0) != 0;
      bool v = false;
      return GeDialog::GetBool(row.gadget, v) && v != base;
    }
    case QuickFieldKind::Float: {
      const Float base = ValueOr(baseFloats, row.gadget, row.defaultFloat);
      // Baseline entries are already in stored form, so only the gadget's value is converted. A
      // baseline of 0.25 and a reading of 0.2500004 differ by 4e-7, which is below the tolerance
      // and no change.
      return std::abs(StoredFloat(row, GetReal(row.gadget, base)) - base) > kFloatTolerance;
    }
    case QuickFieldKind::String: {
      const String base = ValueOr(baseStrings, row.gadget, String(row.defaultText));
      return GetString(row.gadget, base) != base;
    }
  }
  return false;
}

// Each differing type, tab, model and field row counts once: a switched type, two closed eyes and
// one edited field give 4. Without a layout or a target the result is 0.
Int32 ProjectorQuickConfigDialog::CountPendingChanges() {
  if (!layoutCreated || !LiveTarget()) return 0;
  Int32 n = 0;
  const Int32 baseType = ValueOr(baseInts, kQcType, 0);
  if (GetInt(kQcType, baseType) != baseType) ++n;
  for (const QuickConfigTab& t : TabTable())
    if (TabOr(tabs, t.id) != TabOr(baseTabs, t.id)) ++n;
  // RowSkipped leaves the model out of the loop below, so it is counted here, and only in database
  // mode, where it can be picked.
  if (!customMode && ValueOr(ints, kQcModel, 0) != ValueOr(baseInts, kQcModel, 0)) ++n;
  for (const QuickConfigField& row : Table(customMode))
    if (!RowSkipped(row, customMode) && RowDiffers(row)) ++n;
  return n;
}

void ProjectorQuickConfigDialog::UpdateApplyButton() {
  if (!layoutCreated) return;
  if (!LiveTarget()) {
    SetString(kQcApply, "Apply");
    Enable(kQcApply, false);
    return;
  }
  const Int32 n = CountPendingChanges();
  if (n > 0) {
    SetString(kQcApply, String("Apply (" + std::to_string(n) + ")"));
    Enable(kQcApply, true);
  } else {
    SetString(kQcApply, "Apply");
    // With nothing pending, Apply still makes sense for two or more selected projectors, since it
    // gives all of them the choices shown here.
    Enable(kQcApply, ListSelectedProjectors().size() >= 2);
  }
}

void ProjectorQuickConfigDialog::UpdateHeader() {
  if (!layoutCreated) return;
  if (BaseObject* op = LiveTarget())
    header.SetTexts(op->GetName(), ValueOr(ints, kQcType, 0) == 1 ? "Custom" : "Database",
                    Int32(ListSelectedProjectors().size()), true);
  else
    header.SetTexts(String(), String(), 0, false);
}

void ProjectorQuickConfigDialog::HandleCommand(Int32 id, const BaseContainer& msg) {
  if (busy) return;
  switch (id) {
    case kQcType: {
      const Int32 t = GetInt(kQcType, 0);
      // customMode still describes the old pane here, so its last edits are saved before
      // RebuildPanes flushes it. The commit also stores the new type.
      CommitGadgetsToChoices(customMode);
      customMode = t == 1;
      RebuildPanes();
      LoadChoicesIntoGadgets(customMode);
      break;
    }
    case kQcOpticsType:
      // Has to run while opticsType still holds the old value, so that exactly the rows laid out
      // so far are read. CreateCustomPane then takes the new type from ints, and rows that
      // disappear keep their choices for a later switch back.
      CommitGadgetsToChoices(true);
      ints[kQcOpticsType] = GetInt(kQcOpticsType, 0);
      LayoutFlushGroup(kQcCustomGroup);
      CreateCustomPane();
      LayoutChanged(kQcCustomScroll);
      LoadChoicesIntoGadgets(true);
      break;
    case kQcBrand: {
      ints[kQcBrand] = GetInt(kQcBrand, 0);
      // Loaded with model 0 because the previous model belongs to another brand. The first model
      // of the new brand then becomes the choice, and its group is opened if it has one.
      LoadBrandCatalogue(catalogue, ints[kQcBrand], 0);
      ints[kQcModel] = catalogue.FirstModelId();
      catalogue.selected_model = ints[kQcModel];
      if (const Int32 g = catalogue.GroupOfModel(ints[kQcModel]); g > 0) catalogue.selected_group = g;
      seriesList.scrollToRow = catalogue.selected_group;
      LayoutChanged(kQcDatabaseGroup);
      RedrawLists();
      RefreshFrameAndAccessory();
      RefreshSpec();
      UpdateApplyButton();
      break;
    }
    case kQcFrame:
    case kQcAccessory:
      ints[id] = GetInt(id, ValueOr(ints, id, 0));
      // The card is built from the model and the frame, so an accessory does not affect it.
      if (id == kQcFrame) RefreshSpec();
      break;
    case kQcSeriesList:
      if (msg.GetInt32(kClickAction) != kPickSeriesRow) break;
      // A click on a series only changes which models are listed. It touches no choice and so adds
      // no pending change.
      catalogue.selected_group = msg.GetInt32(kClickValue);
      // The model list now shows other rows, so its old scroll position no longer applies.
      modelList.scrollY = 0;
      modelList.scrollX = 0;
      RedrawLists();
      break;
    case kQcModelList:
      if (msg.GetInt32(kClickAction) != kPickModelRow) break;
      ints[kQcModel] = msg.GetInt32(kClickValue);
      catalogue.selected_model = ints[kQcModel];
      RedrawLists();
      RefreshFrameAndAccessory();
      RefreshSpec();
      UpdateApplyButton();
      // Comes after the model is stored and the frame and accessory are matched to it, so that
      // Apply works with the complete choice.
      if (msg.GetBool(kClickDouble)) Apply();
      break;
    case kQcApply:
      Apply();
      break;
    case kQcClose:
      CloseWithQuestion();
      break;
    default:
      GeDialog::Command(id, msg);
      break;
  }
}

// ---- apply and close ----

std::string ProjectorQuickConfigDialog::CheckCustomChoices() {
  Description description;
  const bool described = description.LoadDescription(kProjectorGeneratorId);
  for (const QuickConfigField& row : CustomFieldTable()) {
    double v = 0;
    if (row.kind == QuickFieldKind::Float)
      v = StoredFloat(row, ValueOr(floats, row.gadget, row.defaultFloat));
    else if (row.kind == QuickFieldKind::Int)
      v = ValueOr(ints, row.gadget, row.defaultInt);
    else
      continue;
    const std::string name = "\"" + std::string(row.label) + "\" (" + GroupTitleOfTab(row.tab) + ")";
    // Must come before the range test: every comparison with NaN is false, so NaN would pass as
    // neither too low nor too high.
    if (!std::isfinite(v)) return "The projectors were not changed.\n\n" + name + " is not a number.";
    const BaseContainer* settings = described ? description.GetSettings(DescID(row.param)) : nullptr;
    if (!settings) continue;
    const GeData* lo = settings->GetData(kDescMin);
    const GeData* hi = settings->GetData(kDescMax);
    // The limits themselves are allowed and a missing limit is not tested. With 0 and 100 as
    // limits, 100 passes and 100.5 gives "must be between 0 and 100; it is 100.5".
    const bool low = lo && v < lo->GetFloat(), high = hi && v > hi->GetFloat();
    if (!low && !high) continue;
    std::string range;
    if (lo && hi)
      range = "between " + FormatNumber(lo->GetFloat()) + " and " + FormatNumber(hi->GetFloat());
    else if (lo)
      range = "at least " + FormatNumber(lo->GetFloat());
    else
      range = "at most " + FormatNumber(hi->GetFloat());
    return "The projectors were not changed.\n\n" + name + " must be " + range + "; it is " + FormatNumber(v) + ".";
  }
  return {};
}

bool ProjectorQuickConfigDialog::ApplyToTargets() {
  std::vector<BaseObject*> targets = ListSelectedProjectors();
  // All selected projectors are changed, and the dialog's own target is used only when none is
  // selected.
  if (targets.empty())
    if (BaseObject* op = LiveTarget()) targets.push_back(op);
  const bool custom = GetInt(kQcType, 0) == 1;
  CommitGadgetsToChoices(custom);
  // The check runs before the first write, so one bad value leaves every projector as it was, not
  // just some of them.
  if (custom && !targets.empty()) {
    if (const std::string problem = CheckCustomChoices(); !problem.empty()) {
      MessageDialog(String(problem));
      return false;
    }
  }
  BaseDocument* doc = GetActiveDocument();
  // A single bracket around the loop makes the change to all projectors one undo step.
  if (doc && !targets.empty()) doc->StartUndo();
  for (BaseObject* op : targets) {
    const BaseContainer* bc = op->GetDataInstance();
    // Model and frame are read before the choices overwrite them, because the message at the end
    // of the loop carries the previous values. The frame is resolved in the same way as on
    // loading.
    const Int32 prevModel = bc ? bc->GetInt32(kProjModel) : 0;
    const Int32 prevFrame =
        bc ? common_drave::ResolveStackFrameChoice(bc->GetInt32(kProjFrameChoice), bc->GetBool(kProjLegacyFrame)) : 0;
    // The undo entry has to be added before the object changes, or it would record the new state.
    if (doc) doc->AddUndo(kUndoChange, op);
    ApplyChoicesToProjector(op);
    BaseContainer before;
    before.SetInt32(kProjModel, prevModel);
    before.SetInt32(kProjFrameChoice, prevFrame);
    op->Message(kConfigCommandId, &before);
  }
  if (doc && !targets.empty()) doc->EndUndo();
  return true;
}

void ProjectorQuickConfigDialog::ApplyChoicesToProjector(BaseObject* op) {
  BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc) return;
  const bool custom = GetInt(kQcType, 0) == 1;
  CommitGadgetsToChoices(custom);
  // Kept before the next line overwrites it, since the last step needs to know whether the source
  // has changed.
  const Int32 oldSource = bc->GetInt32(kProjSource);
  bc->SetInt32(kProjSource, ValueOr(ints, kQcType, 0));
  if (custom) {
    for (const QuickConfigField& row : CustomFieldTable()) {
      switch (row.kind) {
        case QuickFieldKind::String:
          bc->SetString(row.param, ValueOr(strings, row.gadget, String(row.defaultText)));
          break;
        case QuickFieldKind::Int:
          bc->SetInt32(row.param, ValueOr(ints, row.gadget, row.defaultInt));
          break;
        case QuickFieldKind::Float:
          bc->SetFloat(row.param, StoredFloat(row, ValueOr(floats, row.gadget, row.defaultFloat)));
          break;
        case QuickFieldKind::Bool: {
          const bool on = ValueOr(ints, row.gadget, row.defaultBool ? 1 : 0) != 0;
          // The checkbox is stored as a frame choice, 1 for ticked and 0 for clear, and the legacy
          // flag is cleared so that the choice alone holds the setting.
          if (row.param == kProjLegacyFrame) {
            bc->SetInt32(kProjFrameChoice, on ? 1 : 0);
            bc->SetBool(kProjLegacyFrame, false);
          } else {
            bc->SetBool(row.param, on);
          }
          break;
        }
      }
    }
  } else {
    for (const QuickConfigField& row : DatabaseFieldTable()) {
      // For the frame and the accessory 0 is a real choice, "none", and is written. In the other
      // rows 0 means that nothing was picked, so the projector keeps its stored value.
      const auto it = ints.find(row.gadget);
      if (row.gadget == kQcFrame || row.gadget == kQcAccessory)
        bc->SetInt32(row.param, it == ints.end() ? 0 : it->second);
      else if (it != ints.end() && it->second != 0)
        bc->SetInt32(row.param, it->second);
    }
    bc->SetBool(kProjLegacyFrame, false);
  }
  WriteTabsToProjector(*bc);
  // Only the switch from another source to custom turns the lens window off. A projector that was
  // custom already keeps its setting.
  if (oldSource != 1 && custom) bc->SetBool(kProjDrawLensWindow, false);
}

void ProjectorQuickConfigDialog::Apply() {
  // A refused value leaves the dialog open with the edits in place. Otherwise the new baseline
  // makes the applied choices count as unchanged.
  if (!ApplyToTargets()) return;
  CommitGadgetsToChoices(customMode);
  SnapshotBaseline();
  Close();
}

void ProjectorQuickConfigDialog::CloseWithQuestion() {
  const Int32 n = CountPendingChanges();
  if (n > 0) {
    DumpPendingChanges();
    const String question("Close without applying " + std::to_string(n) + (n == 1 ? " change?" : " changes?"));
    // Answering no keeps the dialog open with its edits.
    if (!QuestionDialog(question)) return;
  }
  Close();
}

void ProjectorQuickConfigDialog::DumpPendingChanges() {
  if (!layoutCreated || !LiveTarget()) return;
  std::string line = "[VT] pending:";
  const Int32 baseType = ValueOr(baseInts, kQcType, 0);
  if (GetInt(kQcType, baseType) != baseType) line += " TYPE";
  for (const QuickConfigTab& t : TabTable())
    if (TabOr(tabs, t.id) != TabOr(baseTabs, t.id)) line += " eye:" + std::to_string(t.id);
  for (const QuickConfigField& row : Table(customMode)) {
    if (RowSkipped(row, customMode) || !RowDiffers(row)) continue;
    const std::string id = std::to_string(row.gadget);
    switch (row.kind) {
      case QuickFieldKind::Int: {
        const Int32 base = ValueOr(baseInts, row.gadget, row.defaultInt);
        line += " int:" + id + "[" + std::to_string(base) + "|" + std::to_string(GetInt(row.gadget, base)) + "]";
        break;
      }
      case QuickFieldKind::Float: {
        const Float base = ValueOr(baseFloats, row.gadget, row.defaultFloat);
        char text[128];
        // Writes the gadget id, the baseline and the present value, for example "
        // flt:12[0.250000|0.300000]".
        std::snprintf(text, sizeof text, " flt:%d[%.6f|%.6f]", int(row.gadget), base,
                      StoredFloat(row, GetReal(row.gadget, base)));
        line += text;
        break;
      }
      case QuickFieldKind::Bool:
        line += " bool:" + id;
        break;
      case QuickFieldKind::String: {
        const String base = ValueOr(baseStrings, row.gadget, String(row.defaultText));
        line += " str:" + id + "[" + base.GetUtf8() + "|" + GetString(row.gadget, base).GetUtf8() + "]";
        break;
      }
    }
  }
  ConsoleOutput({std::string(), 0, line});
}

// ---- tab toggles ----

bool ProjectorQuickConfigDialog::TabVisible(Int32 id) const { return TabOr(tabs, id); }

// Only tabs of the current mode count, so a hidden tab of the other mode does not close the eye
// for all.
bool ProjectorQuickConfigDialog::AllTabsVisible() const {
  for (const QuickConfigTab& t : TabTable())
    if (IsRelevantTab(t, customMode) && !ValueOr(tabs, t.id, true)) return false;
  return true;
}

bool ProjectorQuickConfigDialog::TabGroupVisible(Int32 key) const {
  const QuickConfigTabGroup* group = FindTabGroup(key);
  // An unknown or empty group counts as hidden, where the loop alone would report it as visible.
  if (!group || group->members.empty()) return false;
  for (Int32 id : group->members)
    if (!TabVisible(id)) return false;
  return true;
}

void ProjectorQuickConfigDialog::SetAllTabsVisible(bool visible) {
  for (const QuickConfigTab& t : TabTable())
    if (IsRelevantTab(t, customMode)) tabs[t.id] = visible;
}

void ProjectorQuickConfigDialog::SetTabGroupVisible(Int32 key, bool visible) {
  if (const QuickConfigTabGroup* group = FindTabGroup(key))
    for (Int32 id : group->members) tabs[id] = visible;
  RedrawAreas();
}

// A tab without an entry counts as visible, so its first toggle hides it.
void ProjectorQuickConfigDialog::ToggleTab(Int32 id) { tabs[id] = !TabVisible(id); }

// Keys are tried in the same order as in EyeClicked, with groups before single tabs, so that an
// eye shows the state that a click on it will change.
bool ProjectorQuickConfigDialog::EyeState(Int32 key) {
  if (key == kTabShowAll) return AllTabsVisible();
  if (FindTabGroup(key)) return TabGroupVisible(key);
  return TabVisible(key);
}

void ProjectorQuickConfigDialog::EyeClicked(Int32 key) {
  // A mixed state is first made fully visible. With three tabs of which one is hidden, the first
  // click shows all three and the second hides all three.
  if (key == kTabShowAll)
    SetAllTabsVisible(!AllTabsVisible());
  else if (FindTabGroup(key))
    SetTabGroupVisible(key, !TabGroupVisible(key));
  else
    ToggleTab(key);
  RedrawAreas();
  UpdateApplyButton();
}

void ProjectorQuickConfigDialog::ReadTabsFromProjector(const BaseContainer& bc) { ReadTabsFromContainer(bc, tabs); }

void ProjectorQuickConfigDialog::WriteTabsToProjector(BaseContainer& bc) const { WriteTabsToContainer(tabs, bc); }

}  // namespace cinema

namespace talvo {

using namespace cinema;

ProjectorQuickConfigDialog& GetQuickConfigDialog() {
  // Built at the first call and kept until the program ends, so target and choices outlive a
  // closed window.
  static ProjectorQuickConfigDialog dialog;
  return dialog;
}

bool OpenProjectorQuickConfig(BaseObject* op) {
  ProjectorQuickConfigDialog& dialog = GetQuickConfigDialog();
  if (!op) {
    // Without an object the dialog follows the selection. If op is already the target, nothing is
    // reloaded and pending edits survive.
    dialog.ResolveTarget();
  } else if (op != dialog.LiveTarget()) {
    dialog.SetTarget(op);
    dialog.LoadChoicesFromTarget();
    dialog.SnapshotBaseline();
    dialog.ReloadFromChoices();
  }
  if (dialog.IsOpen()) return true;
  return dialog.Open(kDialogAsync, kConfigCommandId, kDialogDefaultPosition, kDialogDefaultPosition, 380, 360, 0);
}

void OpenQuickConfigForSelection() {
  ProjectorQuickConfigDialog& dialog = GetQuickConfigDialog();
  // Comes before Open, so that a new layout is built from the choices of the right target.
  dialog.ResolveTarget();
  if (!dialog.IsOpen())
    dialog.Open(kDialogAsync, kConfigCommandId, kDialogDefaultPosition, kDialogDefaultPosition, 380, 360, 0);
}

void LoadBrandCatalogue(common_drave::BrandCatalogue& catalogue, Int32 brandId, Int32 modelId) {
  // Starts from an empty catalogue, so that without a database or a brand the lists show nothing
  // left over from the brand before.
  catalogue = common_drave::BrandCatalogue{};
  catalogue.selected_group = 0;
  catalogue.selected_model = modelId;
  const auto db = GetSharedProjectorDatabase();
  if (!db || brandId <= 0) return;
  catalogue = common_drave::BrandCatalogueFromDatabase(*db, brandId);
  // The assignment above replaced the whole catalogue, including the selected model, so it is set
  // again. If the model belongs to no group, the group chosen by the database query stays.
  catalogue.selected_model = modelId;
  if (const Int32 g = catalogue.GroupOfModel(modelId); g > 0) catalogue.selected_group = g;
}

}  // namespace talvo
