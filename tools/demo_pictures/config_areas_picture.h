// The configuration dialog's painted areas in a dialog of their own (the header, three eyes, the
// series and model lists, the datasheet card), as their tests drive them, and their picture with
// a model of a database.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema/dialog.h"
#include "config/projector_config_areas.h"
#include "lenses/brand_catalogue.h"
#include "projectordatabase/projector_database.h"

namespace cinema::demo_pictures {

constexpr Int32 kHeaderId = 1001, kCardId = 1002, kEyeIds = 1100;
// The interface's background and text colours the areas are drawn with.
inline constexpr std::array<Int32, 3> kAreasBack{20, 24, 38}, kAreasFore{233, 233, 237};

// A dialog holding the areas as the configuration dialog does, with the tab toggles of its
// eyes in a map.
class AreasDialog : public GeDialog, public EyeOwner {
 public:
  bool CreateLayout() override;
  bool Command(Int32 id, const BaseContainer& msg) override;
  bool EyeState(Int32 key) override { return !tabs.contains(key) || tabs[key]; }
  void EyeClicked(Int32 key) override {
    clicked.push_back(key);
    tabs[key] = !EyeState(key);
  }

  ConfigHeaderArea header;
  std::array<EyeArea, 3> eyes;
  SeriesListArea series;
  ModelListArea models;
  SpecCardArea card;
  std::map<Int32, bool> tabs;
  std::vector<Int32> clicked;
  std::vector<Int32> ids;
  std::vector<BaseContainer> messages;
};

// Sets the interface colours the areas read and gives the eyes their dialog and tab keys.
void PrepareAreas(AreasDialog& dlg);

// Opens the dialog as the configuration window does (640x520) and lays it out.
bool OpenAreas(AreasDialog& dlg);

// The areas showing the first model of the database's brand 1 with its frame 1001, the
// "Projector 01" header and the 1302 tab off, drawn; nullptr (and why) when that model or the
// dialog is missing. The catalogue must outlive the dialog; the caller frees the picture.
BaseBitmap* DrawAreasWithASampleModel(AreasDialog& dlg, common_drave::BrandCatalogue& catalogue,
                                      const common_drave::ProjectorDatabase& db, std::string* error);

}  // namespace cinema::demo_pictures
