// The floating projector configuration window: one per process, following the host's
// selection. Every edit is a pending choice until Apply writes the same choices to every
// selected projector, in one undo step, and tells each projector what it was before.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "cinema/container.h"
#include "cinema/dialog.h"
#include "cinema/object.h"
#include "config/projector_config_areas.h"
#include "config/projector_config_fields.h"
#include "lenses/brand_catalogue.h"

namespace cinema {

class ProjectorQuickConfigDialog : public GeDialog, public EyeOwner {
 public:
  ProjectorQuickConfigDialog();
  ~ProjectorQuickConfigDialog() override;

  bool CreateLayout() override;
  bool InitValues() override;
  bool CoreMessage(Int32 id, const BaseContainer& msg) override;
  bool Command(Int32 id, const BaseContainer& msg) override;

  // Target and choices.
  void ResolveTarget();
  void LoadChoicesFromTarget();
  void SnapshotBaseline();
  void ReloadFromChoices();
  std::vector<BaseObject*> ListSelectedProjectors() const;
  // The target when it is still an object of the active document; a target that is gone is
  // dropped.
  BaseObject* LiveTarget();
  void SetTarget(BaseObject* op);

  // Panes and gadgets.
  void RebuildPanes();
  void UpdateModeGadgets();
  void CreateDatabaseOptionsPane();
  void CreateCustomPane();
  void LoadChoicesIntoGadgets(bool customTable);
  void ShowChoices();
  void CommitGadgetsToChoices(bool customTable);
  Int32 CountPendingChanges();
  void UpdateApplyButton();
  void UpdateHeader();
  void HandleCommand(Int32 id, const BaseContainer& msg);
  void FillBrandCombo();
  void FillFrameAndAccessoryCombos();
  void RefreshFrameAndAccessory();
  void RefreshSpec();
  void RedrawAreas();
  void RedrawLists();

  // Apply and close.
  // False, after telling the user why, when a pending value cannot be written; nothing is
  // written then.
  bool ApplyToTargets();
  void ApplyChoicesToProjector(BaseObject* op);
  void Apply();
  void CloseWithQuestion();
  void DumpPendingChanges();
  // The first pending custom value that the projector cannot take, as the message that names
  // it; empty when every value fits.
  std::string CheckCustomChoices();

  // Rows of the panes.
  EyeArea* AddEye(Int32 key);
  void AddEyeRow(Int32 key, const String& label);
  void AddShowAllRow(Int32 groupKey);
  void AddGlobalShowAllRow();
  void AddFieldRow(Int32 tabId, const String& label, Int32 gadgetId);

  // Tab toggles.
  bool TabVisible(Int32 id) const;
  bool AllTabsVisible() const;
  bool TabGroupVisible(Int32 key) const;
  void SetAllTabsVisible(bool visible);
  void SetTabGroupVisible(Int32 key, bool visible);
  void ToggleTab(Int32 id);
  bool EyeState(Int32 key) override;
  void EyeClicked(Int32 key) override;
  void ReadTabsFromProjector(const BaseContainer& bc);
  void WriteTabsToProjector(BaseContainer& bc) const;

  // Readers: the choice, or the gadget's value, or the default when there is none.
  Int32 GetPendingChoice(Int32 id, Int32 def) const;
  Int32 GetInt(Int32 id, Int32 def) const;
  bool GetBool(Int32 id, bool def) const;
  String GetString(Int32 id, const String& def) const;
  Float GetReal(Int32 id, Float def) const;

  BaseObject* target = nullptr;
  bool layoutCreated = false;
  bool busy = true;
  bool customMode = false;
  Int32 opticsType = 0;
  ConfigHeaderArea header;
  std::deque<std::unique_ptr<EyeArea>> eyes;
  EyeArea showAllEye;
  Int32 nextEyeId = talvo::kQcFirstEye;
  SpecCardArea specCard;
  common_drave::BrandCatalogue catalogue;
  SeriesListArea seriesList;
  ModelListArea modelList;
  std::map<Int32, Float> floats;
  std::map<Int32, Int32> ints;
  std::map<Int32, bool> tabs;
  std::map<Int32, String> strings;
  std::map<Int32, Float> baseFloats;
  std::map<Int32, Int32> baseInts;
  std::map<Int32, bool> baseTabs;
  std::map<Int32, String> baseStrings;

 private:
  void ReadFieldFromProjector(const talvo::QuickConfigField& row, const BaseContainer& bc, Int32 frameChoice);
  bool RowDiffers(const talvo::QuickConfigField& row);
  bool RowSkipped(const talvo::QuickConfigField& row, bool customTable) const;
  std::string ElementName(Int32 id, const char* fallback) const;
  BaseLink targetLink;
};

}  // namespace cinema

namespace talvo {

// The one window of the process, made on first use with no target.
cinema::ProjectorQuickConfigDialog& GetQuickConfigDialog();
// Opens the window (for the object, or for the current projector without one); true when it
// is open afterwards.
bool OpenProjectorQuickConfig(cinema::BaseObject* op);
// The queued job of a custom projector: the window for the current projector.
void OpenQuickConfigForSelection();
// The catalogue of the brand with the model chosen in it (its group shown).
void LoadBrandCatalogue(common_drave::BrandCatalogue& catalogue, cinema::Int32 brandId, cinema::Int32 modelId);

}  // namespace talvo
