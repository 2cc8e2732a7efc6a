// The drawn areas of the projector configuration window as the window uses them: the header,
// the eyes, the specification card and the series and model lists, with the specification
// rows of a model. These stand-ins keep the areas' sizes, fields and calls and paint a plain
// outline of what they show; the window names them only through this namespace.
#pragma once

#include <memory>
#include <vector>

#include "cinema/user_area.h"
#include "lenses/brand_catalogue.h"
#include "ui/vt_drawn_area.h"

namespace common_drave {
class ProjectorDatabase;
}

namespace cinema {

class ProjectorQuickConfigDialog;

namespace quick_config_areas {

struct SpecSheetRow {
  String label;
  String value;  // empty when the database has no value
};

// The target's name, its badge and how many projectors are selected.
class ConfigHeaderArea : public GeUserArea {
 public:
  bool GetMinSize(Int32& w, Int32& h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
  void SetTexts(const String& title, const String& badge, Int32 count, bool hasTarget);

  String title;
  String badge;
  Int32 count = 0;
  bool hasTarget = false;
};

// Shows and switches one visibility toggle of its window.
class EyeArea : public GeUserArea {
 public:
  bool GetMinSize(Int32& w, Int32& h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
  bool InputEvent(const BaseContainer& msg) override;

  ProjectorQuickConfigDialog* dialog = nullptr;
  Int32 key = 0;
  bool visible = true;
};

class SpecCardArea : public GeUserArea {
 public:
  bool GetMinSize(Int32& w, Int32& h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
  // True when the number of card rows changed.
  bool SetRows(const std::vector<SpecSheetRow>& rows, bool hasModel);

  std::vector<SpecSheetRow> rows;
  Int32 missingCount = 0;
  Int32 rowCount = 4;
  bool hasModel = false;
};

class PickerListArea : public VtDrawnArea {
 public:
  common_drave::BrandCatalogue* catalogue = nullptr;
  Int32 scrollToRow = -1;
};

// The brand's groups; a click reports action 1 with the group index.
class SeriesListArea : public PickerListArea {
 public:
  bool GetMinSize(Int32& w, Int32& h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
  bool InputEvent(const BaseContainer& msg) override;
};

// The models of the chosen group; a click reports action 2 with the model id.
class ModelListArea : public PickerListArea {
 public:
  bool GetMinSize(Int32& w, Int32& h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
  bool InputEvent(const BaseContainer& msg) override;
};

// The rows of the specification card of a model with its frame choice; false (and no rows)
// without a database or a known model.
bool BuildSpecSheetRows(const common_drave::ProjectorDatabase* database, Int32 modelId, Int32 frameChoice,
                        std::vector<SpecSheetRow>& rows);

}  // namespace quick_config_areas
}  // namespace cinema
