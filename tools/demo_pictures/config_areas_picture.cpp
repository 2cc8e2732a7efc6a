/*
 * Lays out the painted areas in one dialog, connects them to their data and draws the dialog into
 * a bitmap. PrepareAreas comes first, as it sets the colours and gives the eyes their dialog.
 * DrawAreasWithASampleModel then fills the lists, the card and the header before it opens the
 * dialog and draws it. The areas hold plain pointers to the dialog and the catalogue, so neither
 * may move while the dialog is in use.
 */
#include "config_areas_picture.h"

#include "cinema_testing.h"

namespace cinema::demo_pictures {

bool AreasDialog::CreateLayout() {
  SetTitle("Projector Configuration");
  GroupBegin(1, kLayoutFillWidth | kLayoutFillHeight, 1, 0, String(), 0);
  AddUserArea(kHeaderId, kLayoutFillWidth);
  AttachUserArea(header, kHeaderId);
  GroupBegin(2, kLayoutFillWidth, Int32(eyes.size()), 1, String(), 0);
  // The eyes take consecutive ids in array order: 1100, 1101 and 1102.
  for (std::size_t i = 0; i < eyes.size(); ++i) {
    AddUserArea(kEyeIds + Int32(i), 0, 20, 16);
    AttachUserArea(eyes[i], kEyeIds + Int32(i));
  }
  GroupEnd();
  GroupBegin(3, kLayoutFillWidth | kLayoutFillHeight, 2, 1, String(), 0);
  AddUserArea(kSeriesListGadget, kLayoutFillHeight);
  AttachUserArea(series, kSeriesListGadget);
  AddUserArea(kModelListGadget, kLayoutFillWidth | kLayoutFillHeight);
  AttachUserArea(models, kModelListGadget);
  GroupEnd();
  AddUserArea(kCardId, kLayoutFillWidth);
  AttachUserArea(card, kCardId);
  GroupEnd();
  series.gadgetId = kSeriesListGadget;
  models.gadgetId = kModelListGadget;
  return true;
}

// Both lists grow together, so one index gives a command's id and its message.
bool AreasDialog::Command(Int32 id, const BaseContainer& msg) {
  ids.push_back(id);
  messages.push_back(msg);
  return true;
}

void PrepareAreas(AreasDialog& dlg) {
  testing::SetInterfaceColor(1000, kAreasBack);
  testing::SetInterfaceColor(1003, kAreasFore);
  for (std::size_t i = 0; i < dlg.eyes.size(); ++i) {
    dlg.eyes[i].dialog = &dlg;
    // The key list is as long as the eyes array; another eye needs another key here.
    dlg.eyes[i].key = std::array<Int32, 3>{2020, 2001, 1302}[i];
  }
}

bool OpenAreas(AreasDialog& dlg) {
  if (!dlg.Open(kDialogAsync, 1, -1, -1, 640, 520)) return false;
  dlg.Update();
  return true;
}

BaseBitmap* DrawAreasWithASampleModel(AreasDialog& dlg, common_drave::BrandCatalogue& catalogue,
                                      const common_drave::ProjectorDatabase& db, std::string* error) {
  catalogue = common_drave::BrandCatalogueFromDatabase(db, 1);
  // The front() call below needs at least one item.
  if (catalogue.items.empty()) {
    *error = "the database has no model of brand 1";
    return nullptr;
  }
  const Int32 model = catalogue.items.front().ref;
  catalogue.selected_group = catalogue.GroupOfModel(model);
  catalogue.selected_model = model;
  dlg.series.catalogue = dlg.models.catalogue = &catalogue;
  dlg.series.scrollToRow = catalogue.selected_group;
  // EyeState counts a key without an entry as on, so this entry is what turns the third eye off.
  dlg.tabs[1302] = false;
  std::vector<SpecSheetRow> rows;
  if (!BuildSpecSheetRows(&db, model, 1001, &rows)) {
    *error = "no datasheet rows for model " + std::to_string(model);
    return nullptr;
  }
  dlg.card.SetRows(rows, true);
  dlg.header.SetTexts(String("Projector 01"), String("Database"), 2, true);
  if (!OpenAreas(dlg)) {
    *error = "the dialog did not open";
    return nullptr;
  }
  BaseBitmap* picture = DrawDialog(&dlg);
  if (!picture) *error = "the dialog was not drawn";
  return picture;
}

}  // namespace cinema::demo_pictures
