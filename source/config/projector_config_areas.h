// The painted panels of the projector configuration dialog: the header naming the target
// projector, the eyes of the tab-visibility toggles, the datasheet card of the chosen
// database model with its rows, and the two picker lists (series and models of a brand).
#pragma once

#include <vector>

#include "cinema/user_area.h"
#include "lenses/brand_catalogue.h"
#include "ui/vt_drawn_area.h"

namespace common_drave {
class ProjectorDatabase;
}

namespace cinema {

// Gadget ids under which the lists report their clicks, and the clicks' actions.
inline constexpr Int32 kSeriesListGadget = 1009;
inline constexpr Int32 kModelListGadget = 1006;
enum : Int32 { kPickSeriesRow = 1, kPickModelRow = 2 };

// What an eye asks of the dialog that owns it: the state it shows for its key (a tab id, a
// group key or the key of all tabs), and the reaction to a click.
class EyeOwner {
 public:
  virtual bool EyeState(Int32 key) = 0;
  virtual void EyeClicked(Int32 key) = 0;

 protected:
  ~EyeOwner() = default;
};

// One row of the datasheet card; an empty value is one the database lacks.
struct SpecSheetRow {
  String label;
  String value;
};

class ConfigHeaderArea : public GeUserArea {
 public:
  bool GetMinSize(Int32& w, Int32& h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
  // Stores the texts and redraws.
  void SetTexts(const String& newTitle, const String& newBadge, Int32 newCount, bool newHasTarget);

  String title;
  String badge;  // "Custom" or "Database"
  Int32 count = 0;  // selected projectors
  bool hasTarget = false;
};

class EyeArea : public GeUserArea {
 public:
  bool GetMinSize(Int32& w, Int32& h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
  // A left click asks the dialog to switch the toggle.
  bool InputEvent(const BaseContainer& msg) override;

  EyeOwner* dialog = nullptr;  // not owned; null for an eye that is not bound
  Int32 key = 0;
  bool visible = true;  // the state found at the last paint
};

class SpecCardArea : public GeUserArea {
 public:
  bool GetMinSize(Int32& w, Int32& h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
  // Takes the rows and redraws; true when the card's size changed (the dialog then lays out
  // again).
  bool SetRows(const std::vector<SpecSheetRow>& newRows, bool newHasModel);
  // The top of a cell's value below its label: the label's font height after the label's top
  // at 25, and 38 at least.
  Int32 ValueTop();

  std::vector<SpecSheetRow> rows;
  Int32 missingCount = 0;
  Int32 rowCount = 4;  // card rows of three cells
  Int32 minWidth = 320;  // the width three columns need to show every cell whole
  bool hasModel = false;

 private:
  Int32 ColumnsWidth();
};

// A list of the catalogue that the dialog owns; it reports a click on a row to the dialog.
class PickerListArea : public VtDrawnArea {
 public:
  common_drave::BrandCatalogue* catalogue = nullptr;  // not owned
  Int32 scrollToRow = -1;  // a row to scroll into view at the next paint

 protected:
  // Header band and row heights of the current font.
  Int32 HeaderHeight();
  // Palette, no zones, the background, and the scroll range of n rows; the row height.
  Int32 BeginPaint(Int32 rowCount, Int32 headerHeight);
  // The band across the top with the title and the count ending at the right.
  void PaintHeader(Int32 headerHeight, const char* title, const std::string& count);
};

class SeriesListArea : public PickerListArea {
 public:
  bool GetMinSize(Int32& w, Int32& h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
  bool InputEvent(const BaseContainer& msg) override;
};

class ModelListArea : public PickerListArea {
 public:
  bool GetMinSize(Int32& w, Int32& h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
  bool InputEvent(const BaseContainer& msg) override;
};

// The twelve datasheet rows of the model, then its frame rows for the frame choice.
// False (and no rows) without a database, for a model id below 1 or one the database lacks.
bool BuildSpecSheetRows(const common_drave::ProjectorDatabase* database, Int32 modelId, Int32 frameChoice,
                        std::vector<SpecSheetRow>* rows);

// A badge with cut corners whose right edge is at rightX, centred on centreY; its left x.
Int32 DrawBadge(GeUserArea* area, Int32 rightX, Int32 centreY, const String& text, const Vector& badgeColour,
                const Vector& bg, const Vector& fg);

// The text shortened with "..." to the width in the current font; empty for a width of 0 or less.
String ElideStringToWidth(GeUserArea* area, const String& text, Int32 width);

}  // namespace cinema
