/*
 * Paints the drawn areas of the configuration window and passes their clicks on. The header and
 * the specification card are handed their data through SetTexts and SetRows, which store it and
 * redraw. The eye asks its dialog for the state at each paint, and the two lists read the brand
 * catalogue they point to. Both lists are painted by PaintList, which lays down the click zones as
 * it draws; PickerListArea::InputEvent then handles the presses.
 */
#include "projector/projector_config_area_seam.h"

#include <algorithm>
#include <string>

#include "cinema/input.h"
#include "projector/projector_config_dialog.h"

namespace cinema::quick_config_areas {

namespace {

const Vector kBackground{0.086, 0.094, 0.149};
const Vector kText{0.914, 0.914, 0.929};
const Vector kDim{0.45, 0.45, 0.5};

// The area filled, outlined, with a caption at its top left.
void PaintOutline(GeUserArea& area, const String& caption) {
  const Int32 w = area.GetWidth(), h = area.GetHeight();
  area.DrawSetPen(kBackground);
  area.DrawRectangle(0, 0, w - 1, h - 1);
  area.DrawSetPen(kDim);
  area.DrawLine(0, 0, w - 1, 0);
  area.DrawLine(0, h - 1, w - 1, h - 1);
  area.DrawLine(0, 0, 0, h - 1);
  area.DrawLine(w - 1, 0, w - 1, h - 1);
  area.DrawSetFont(kFontStandard);
  area.DrawSetTextCol(kDim);
  if (caption.IsPopulated()) area.DrawText(caption, 6, 4);
}

bool LeftPress(const BaseContainer& msg) {
  return msg.GetInt32(kInputDevice) == kInputDeviceMouse && msg.GetInt32(kInputChannel) == kInputChannelLeft;
}

// Rows under a header, each with its click zone; the rows scroll under the header.
void PaintList(PickerListArea& area, const char* title, const std::vector<std::pair<std::string, Int32>>& rows,
               Int32 selected, Int32 action, const char* empty) {
  area.DerivePalette();
  // Each paint pushes its zones anew; old ones left in place would answer clicks at positions the
  // rows have scrolled away from.
  area.zones.clear();
  const Int32 w = area.GetWidth(), h = area.GetHeight();
  area.DrawSetPen(area.palette.background);
  area.DrawRectangle(0, 0, w - 1, h - 1);
  const Int32 rowH = area.SetupFont();
  const Int32 headerH = std::max(area.EmUnits(20), area.textHeight + area.EmUnits(6));
  // The scroll range is set ahead of ClampScroll, because the row positions below are computed
  // from the clamped scrollY. The content height includes the header: 20 plus 10 rows of 18 gives
  // 200.
  area.scrollTop = headerH;
  area.contentHeight = headerH + Int32(rows.size()) * rowH;
  area.ClampScroll();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Int32 y = headerH + Int32(i) * rowH - area.scrollY;
    // Rows wholly under the header or below the area get neither paint nor zone. With header 20,
    // row height 18 and scrollY 30, row 0 ends at 8 and is skipped, while row 1 runs from 8 to 26
    // and is drawn.
    if (y + rowH <= headerH || y >= h) continue;
    area.PaintRowBackground(y, w, rowH, Int32(i), rows[i].first, {}, rows[i].second == selected);
    // The zone is cut at the header's lower edge, so that a click on the header does not pick the
    // row beneath: the row from 8 to 26 gets a zone from 20 with height 6.
    area.PushClickZone(0, std::max(headerH, y), w, std::min(rowH, y + rowH - headerH), action, rows[i].second, 0);
  }
  if (rows.empty()) {
    area.DrawSetTextCol(area.palette.textDim);
    area.DrawText(String(empty), area.EmUnits(10), headerH + area.EmUnits(6));
  }
  area.DrawScrollBar();
  // Painted after the rows, so that the band covers the part of a row scrolled under it.
  area.DrawSetPen(area.palette.band);
  area.DrawRectangle(0, 0, w - 1, headerH - 1);
  area.DrawSetTextCol(area.palette.textSoft);
  area.DrawText(String(title), area.EmUnits(10), (headerH - area.textHeight) / 2);
}

}  // namespace

bool ConfigHeaderArea::GetMinSize(Int32& w, Int32& h) {
  w = 320, h = 40;
  return true;
}

void ConfigHeaderArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  PaintOutline(*this, {});
  DrawSetTextCol(kText);
  DrawSetFont(kFontBold);
  if (!hasTarget) {
    DrawSetFont(kFontStandard);
    DrawText("No projector selected", 34, (GetHeight() - DrawGetFontHeight()) / 2);
    return;
  }
  // The count appears only for more than one projector: badge A, count 3 and title Hall give "[A]
  // 3 selected  Hall".
  std::string line = "[" + badge.GetUtf8() + "]  ";
  if (count > 1) line += std::to_string(count) + " selected  ";
  line += title.GetUtf8();
  DrawText(String(line), 34, (GetHeight() - DrawGetFontHeight()) / 2);
}

void ConfigHeaderArea::SetTexts(const String& t, const String& b, Int32 c, bool has) {
  title = t, badge = b, count = c, hasTarget = has;
  Redraw();
}

bool EyeArea::GetMinSize(Int32& w, Int32& h) {
  w = 20, h = 16;
  return true;
}

void EyeArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  // The field is only as fresh as the last paint; without a dialog the eye shows as open.
  visible = dialog ? dialog->EyeState(key) : true;
  const Int32 cx = GetWidth() / 2, cy = GetHeight() / 2;
  DrawSetPen(kBackground);
  DrawRectangle(0, 0, GetWidth() - 1, GetHeight() - 1);
  DrawSetPen(visible ? kText : kDim);
  if (visible) {
    DrawRectangle(cx - 4, cy - 3, cx + 4, cy + 3);
  } else {
    DrawLine(cx - 5, cy + 2, cx + 5, cy + 2);
  }
}

bool EyeArea::InputEvent(const BaseContainer& msg) {
  if (!dialog || !LeftPress(msg)) return false;
  // The field is not switched here: the dialog is told the key, and the new state is read back at
  // the next paint.
  dialog->EyeClicked(key);
  return true;
}

bool SpecCardArea::GetMinSize(Int32& w, Int32& h) {
  w = 320, h = rowCount * 34 + 22;
  return true;
}

void SpecCardArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  PaintOutline(*this, "SPECIFICATIONS");
  DrawSetTextCol(kText);
  if (!hasModel || rows.empty()) {
    DrawText("No specification rows", 12, 32);
    return;
  }
  const Int32 c = std::max(GetWidth() / 3, 1);
  // Three cells fill a row from left to right. In an area 320 wide, entry 4 is in column 1 of row
  // 1, at x 106 + 10 = 116 and y 34 + 25 = 59.
  for (std::size_t i = 0; i < rows.size() && i < std::size_t(rowCount) * 3; ++i) {
    const Int32 x = c * Int32(i % 3) + 10, y = 34 * Int32(i / 3) + 25;
    DrawText(rows[i].label, x, y);
    DrawText(rows[i].value.IsPopulated() ? rows[i].value : String("N.C"), x, y + 13);
  }
}

bool SpecCardArea::SetRows(const std::vector<SpecSheetRow>& r, bool model) {
  rows = r;
  hasModel = model;
  missingCount = Int32(std::count_if(rows.begin(), rows.end(), [](const SpecSheetRow& row) {
    return row.value.IsEmpty();
  }));
  const Int32 before = rowCount;
  // Rounds up to whole rows of three with a minimum of four: 12 entries give 4 rows, 13 give 5.
  // GetMinSize depends on this figure, so the caller learns from the result that the layout has to
  // be measured again.
  rowCount = std::max<Int32>(4, (Int32(rows.size()) + 2) / 3);
  Redraw();
  return rowCount != before;
}

bool SeriesListArea::GetMinSize(Int32& w, Int32& h) {
  w = EmUnits(150);
  h = ListMinHeight(catalogue ? Int32(catalogue->groups.size()) : 0);
  return true;
}

void SeriesListArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  std::vector<std::pair<std::string, Int32>> rows;
  if (catalogue)
    for (std::size_t i = 0; i < catalogue->groups.size(); ++i) rows.push_back({catalogue->groups[i].short_label, Int32(i)});
  // Without a catalogue the selection is -1, which matches no row index.
  PaintList(*this, "SERIES", rows, catalogue ? catalogue->selected_group : -1, 1, "");
  scrollToRow = -1;
}

// The null test comes first, so presses are left unhandled until a catalogue is set.
bool SeriesListArea::InputEvent(const BaseContainer& msg) { return catalogue && PickerListArea::InputEvent(msg); }

bool ModelListArea::GetMinSize(Int32& w, Int32& h) {
  w = EmUnits(170);
  h = ListMinHeight(catalogue ? Int32(catalogue->SelectedGroupItems().size()) : 0);
  return true;
}

void ModelListArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  std::vector<std::pair<std::string, Int32>> rows;
  if (catalogue)
    for (Int32 index : catalogue->SelectedGroupItems())
      rows.push_back({catalogue->items[std::size_t(index)].name, catalogue->items[std::size_t(index)].ref});
  // Tells a brand without models from a group without models, for the text of the empty list.
  const bool any = catalogue && !catalogue->items.empty();
  // Rows carry the model's ref and not its position, so the selection is compared by ref; model 0
  // means none chosen and becomes -1.
  PaintList(*this, "MODEL", rows, catalogue && catalogue->selected_model != 0 ? catalogue->selected_model : -1, 2,
            any ? "No model in this group." : "No model in this brand.");
}

bool ModelListArea::InputEvent(const BaseContainer& msg) { return catalogue && PickerListArea::InputEvent(msg); }

bool BuildSpecSheetRows(const common_drave::ProjectorDatabase*, Int32, Int32, std::vector<SpecSheetRow>& rows) {
  rows.clear();
  return false;
}

}  // namespace cinema::quick_config_areas
