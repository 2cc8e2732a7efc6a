/*
 * Paints the hand-drawn parts of a projector dialog, namely a header with badges, an eye switch, a
 * specification card and two scrolling pick lists, and builds the rows the card shows. Setters
 * store what to show and ask for a redraw; the paint methods work out positions from the current
 * size each time. BuildSpecSheetRows turns a database record into label and value pairs in which
 * an empty value means unknown, and SpecCardArea counts those and draws them as "N.C". The lists
 * set up their layout in BeginPaint, paint rows while registering click zones, and paint the
 * header last so that it covers rows scrolled beneath it.
 */
#include "config/projector_config_areas.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "optics/shift/stack_layout.h"
#include "projectordatabase/catalog_queries.h"
#include "projectordatabase/projector_database.h"
#include "ui/drawn_text.h"

namespace cinema {

namespace {

// Colour channels run from 0 to 1 here, the scale to which HostColour converts the host's values.
const Vector kAccent{0.498, 0.525, 0.784};
const Vector kBadge{0.329, 0.353, 0.6};

// The host gives channels from 0 to 255, so 51 becomes 0.2. The fallback is used when the host has
// no colour for the id.
Vector HostColour(Int32 id, const Vector& fallback) {
  Int32 r, g, b;
  if (!GetColorRGB(id, &r, &g, &b)) return fallback;
  return Vector(r / 255.0, g / 255.0, b / 255.0);
}

// Background and text colours of the header, eye and card.
struct Colours {
  // Looked up whenever a Colours is constructed. The paint methods construct one per call, so a
  // changed host colour shows at the next paint.
  Vector bg = HostColour(1000, Vector(0.086, 0.094, 0.149));
  Vector fg = HostColour(1003, Vector(0.914, 0.914, 0.929));
  // m x fg + (1 - m) x bg.
  Vector Mix(Float m) const { return fg * m + bg * (1 - m); }
};

// The format must contain exactly one conversion for a double. Text beyond 63 characters is cut
// off.
std::string Format(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

std::string Decimal(Int32 value) { return std::to_string(value); }

// Two figures with a unit: a known figure is "%.0f", an unknown one "N.C"; the unit only when
// both are known; empty when neither is.
std::string FigurePair(double a, double b, const char* unit) {
  // Negative means unknown, while 0 is a known figure. With " lm", 5000 and 4500 give "5000 / 4500
  // lm", and 5000 and -1 give "5000 / N.C".
  const bool hasA = a >= 0, hasB = b >= 0;
  if (hasA && hasB) return Format("%.0f", a) + " / " + Format("%.0f", b) + unit;
  if (hasA) return Format("%.0f", a) + " / N.C";
  if (hasB) return "N.C / " + Format("%.0f", b);
  return {};
}

// A closed (s = -1) or open lid of an eye through five points.
void DrawLid(GeUserArea* area, Int32 cx, Int32 cy, Int32 s) {
  // y grows downwards, so s = 1 arches the line up and s = -1 bends it down. Around (10, 8) with s
  // = 1 the points are (4, 8), (7, 6), (10, 5), (13, 6) and (16, 8).
  const Int32 xs[5] = {cx - 6, cx - 3, cx, cx + 3, cx + 6};
  const Int32 ys[5] = {cy, cy - 2 * s, cy - 3 * s, cy - 2 * s, cy};
  for (int i = 0; i < 4; ++i) area->DrawLine(xs[i], ys[i], xs[i + 1], ys[i + 1]);
}

bool IsLeftClick(const BaseContainer& msg) {
  return msg.GetInt32(kInputDevice) == kInputDeviceMouse && msg.GetInt32(kInputChannel) == kInputChannelLeft;
}

}  // namespace

String ElideStringToWidth(GeUserArea* area, const String& text, Int32 width) {
  // Callers subtract margins and badges from the width, so it can reach zero or below in a narrow
  // area; nothing is drawn then.
  if (width <= 0) return String();
  return String(ElideTextToWidth(area, text.GetUtf8(), width));
}

// Draws leftwards from right and returns the badge's left edge, so that badges can be chained from
// right to left. With right = 300 and a text 40 wide, the text starts at 253 and 246 is returned.
// Leaves the standard font selected.
Int32 DrawBadge(GeUserArea* area, Int32 right, Int32 cy, const String& text, const Vector& badgeColour,
                const Vector& bg, const Vector& fg) {
  area->DrawSetFont(kFontStandard);
  const Int32 tw = MeasureTextWidth(area, text.GetUtf8());
  const Int32 th = area->DrawGetFontHeight();
  const Int32 top = cy - (th + 6) / 2;
  const Vector fill = badgeColour * 0.22 + bg * 0.78;
  area->DrawSetPen(fill);
  // The two rectangles differ by one pixel at each side, so together they leave the four corner
  // pixels unpainted and the badge looks rounded.
  area->DrawRectangle(right - tw - 13, top, right - 1, top + th + 6);
  area->DrawRectangle(right - tw - 14, top + 1, right, top + th + 5);
  DrawTextFrom(area, right - tw - 7, top + 3, text.GetUtf8(), badgeColour * 0.65 + fg * 0.35, fill);
  return right - tw - 14;
}

// ---- Header ----------------------------------------------------------------------------------

bool ConfigHeaderArea::GetMinSize(Int32& w, Int32& h) {
  w = 320, h = 40;
  return true;
}

void ConfigHeaderArea::SetTexts(const String& newTitle, const String& newBadge, Int32 newCount, bool newHasTarget) {
  title = newTitle;
  badge = newBadge;
  count = newCount;
  hasTarget = newHasTarget;
  Redraw();
}

void ConfigHeaderArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  const Colours c;
  const Int32 w = GetWidth(), h = GetHeight(), cy = h / 2;
  const Vector top = c.Mix(0.07);
  for (Int32 y = 0; y <= h - 2; ++y) {
    const Float f = h < 3 ? 0 : Float(y) / (h - 2);
    DrawSetPen(top * (1 - f) + c.bg * f);
    DrawLine(0, y, w - 1, y);
  }
  DrawSetPen(c.bg * 0.45 + kAccent * 0.55);
  DrawLine(0, h - 1, w - 1, h - 1);

  DrawSetPen(hasTarget ? kAccent : c.Mix(0.62));
  // The second round repeats the strokes one pixel further on, which makes them two pixels thick.
  for (Int32 i = 0; i < 2; ++i) {
    DrawLine(10 + i, cy + 6, 16 + i, cy - 6);
    DrawLine(16 + i, cy - 6, 22 + i, cy + 6);
    DrawLine(13, cy + i, 19, cy + i);
  }

  // Without a target, any title, badge or count still stored is ignored.
  if (!hasTarget) {
    DrawSetFont(kFontStandard);
    DrawTextFrom(this, 34, cy - DrawGetFontHeight() / 2, "No projector selected", c.Mix(0.62), c.bg);
    return;
  }
  // right is the edge still free. Badges claim their space first and the title is shortened to
  // what is left, so a long title never runs under a badge.
  Int32 right = w - 10;
  if (badge.IsPopulated()) right = DrawBadge(this, right, cy, badge, kBadge, c.bg, c.fg) - 6;
  if (count > 1) right = DrawBadge(this, right, cy, String(Decimal(count) + " selected"), c.Mix(0.62), c.bg, c.fg) - 6;
  DrawSetFont(kFontBold);
  // The title starts at 34 and keeps 8 pixels clear of the badges, hence 42: with right = 310 it
  // may be 268 wide. The bold font is selected beforehand because the badges switch to the
  // standard one and the width depends on the font.
  const String shown = ElideStringToWidth(this, title, right - 42);
  DrawTextFrom(this, 34, cy - DrawGetFontHeight() / 2, shown.GetUtf8(), c.fg, c.bg);
}

// ---- Eye -------------------------------------------------------------------------------------

bool EyeArea::GetMinSize(Int32& w, Int32& h) {
  w = 20, h = 16;
  return true;
}

void EyeArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  const Colours c;
  const Int32 w = GetWidth(), h = GetHeight(), cx = w / 2, cy = h / 2;
  DrawSetPen(c.bg);
  DrawRectangle(0, 0, w - 1, h - 1);
  // The dialog owns the state and is asked at every paint; without a dialog the eye shows open.
  visible = dialog ? dialog->EyeState(key) : true;
  if (!visible) {
    DrawSetPen(c.Mix(0.32));
    DrawLid(this, cx, cy + 2, -1);
    return;
  }
  DrawSetPen(c.Mix(0.78));
  DrawLid(this, cx, cy, 1);
  DrawLid(this, cx, cy, -1);
  DrawSetPen(c.Mix(0.94));
  // Two crossed rectangles, 5 x 3 and 3 x 5, form a pupil without corners.
  DrawRectangle(cx - 2, cy - 1, cx + 2, cy + 1);
  DrawRectangle(cx - 1, cy - 2, cx + 1, cy + 2);
}

bool EyeArea::InputEvent(const BaseContainer& msg) {
  // Returning false leaves the event unhandled. A click is only reported to the dialog, and its
  // result shows when the next paint asks for the state.
  if (!dialog || !IsLeftClick(msg)) return false;
  dialog->EyeClicked(key);
  return true;
}

// ---- Specification card ----------------------------------------------------------------------

bool SpecCardArea::GetMinSize(Int32& w, Int32& h) {
  // Each row takes 34 pixels below a title band of 20, with 2 to spare: four rows give 158.
  w = minWidth, h = rowCount * 34 + 22;
  return true;
}

// Three columns as wide as the widest cell needs: its label (font 1) or value (font 2) with
// 10 pixels before and 8 after, so that no label runs into the next cell and no value is cut.
Int32 SpecCardArea::ColumnsWidth() {
  Int32 widest = 0;
  for (const SpecSheetRow& row : rows) {
    DrawSetFont(kFontStandard);
    widest = std::max(widest, DrawGetTextWidth(row.label));
    DrawSetFont(kFontBold);
    widest = std::max(widest, DrawGetTextWidth(row.value));
  }
  DrawSetFont(kFontStandard);
  // The 18 is the padding of one cell. A widest text of 100 gives 3 x 118 = 354; up to 88 the
  // floor of 320 applies.
  return std::max(320, 3 * (widest + 18));
}

Int32 SpecCardArea::ValueTop() {
  DrawSetFont(kFontStandard);
  // Labels start 25 pixels into the cell, so the value moves down with a taller font: height 13
  // keeps it at 38, height 16 moves it to 41.
  return std::max(38, 25 + DrawGetFontHeight());
}

// Returns true when the minimum size changed, which tells the caller that the dialog needs a new
// layout and not just a repaint. The rows are stored first because ColumnsWidth measures them.
bool SpecCardArea::SetRows(const std::vector<SpecSheetRow>& newRows, bool newHasModel) {
  rows = newRows;
  hasModel = newHasModel;
  missingCount = Int32(std::count_if(rows.begin(), rows.end(), [](const SpecSheetRow& r) { return r.value.IsEmpty(); }));
  const Int32 before = rowCount, widthBefore = minWidth;
  // Rounds up to whole rows of three: 12 entries give 4 and 13 give 5. The minimum of 4 keeps a
  // short list from shrinking the card.
  rowCount = std::max<Int32>(4, Int32((rows.size() + 2) / 3));
  minWidth = ColumnsWidth();
  Redraw();
  return rowCount != before || minWidth != widthBefore;
}

void SpecCardArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  const Colours c;
  const Vector band = c.Mix(0.05), grid = c.Mix(0.13), label = c.Mix(0.62), value = c.Mix(0.94), dim = c.Mix(0.38);
  const Int32 w = GetWidth(), h = GetHeight();
  DrawSetPen(c.bg);
  DrawRectangle(0, 0, w - 1, h - 1);
  DrawSetPen(band);
  DrawRectangle(0, 0, w - 1, 19);

  DrawSetFont(kFontStandard);
  const Int32 titleY = (20 - DrawGetFontHeight()) / 2;
  DrawTextFrom(this, 12, titleY, "SPECIFICATIONS", label, band);
  if (hasModel && missingCount > 0) DrawTextEndingAt(this, w - 12, titleY, Decimal(missingCount) + " N.C", dim, band);

  if (!hasModel || rows.empty()) {
    DrawTextFrom(this, 12, 32, "No model selected", dim, c.bg);
    return;
  }
  const Int32 column = w / 3, valueY = ValueTop();
  // The count is held at zero or more before the cast, since a negative number would turn into a
  // huge unsigned one.
  const std::size_t cells = std::min(std::size_t(std::max(rowCount, 0)) * 3, rows.size());
  for (std::size_t i = 0; i < cells; ++i) {
    // Cells fill from left to right and then down: entry 4 lands in the second column of the
    // second row, at y0 = 34.
    const Int32 x0 = column * Int32(i % 3), y0 = 34 * Int32(i / 3);
    DrawSetPen(grid);
    DrawLine(x0, y0 + 20, x0, y0 + 53);
    DrawLine(0, y0 + 20, w - 1, y0 + 20);
    DrawSetFont(kFontStandard);
    DrawTextFrom(this, x0 + 10, y0 + 25, rows[i].label.GetUtf8(), label, c.bg);
    if (rows[i].value.IsEmpty()) {
      DrawTextFrom(this, x0 + 10, y0 + valueY, "N.C", dim, c.bg);
    } else {
      DrawSetFont(kFontBold);
      // column - 18 is the same padding ColumnsWidth adds, so at the minimum width the widest
      // value just fits, and values are shortened only in a narrower area.
      DrawTextFrom(this, x0 + 10, y0 + valueY, ElideStringToWidth(this, rows[i].value, column - 18).GetUtf8(), value, c.bg);
    }
  }
}

// ---- Picker lists ----------------------------------------------------------------------------

Int32 PickerListArea::HeaderHeight() {
  // SetupFont has to run before textHeight is read.
  SetupFont();
  return std::max(EmUnits(20), textHeight + EmUnits(6));
}

Int32 PickerListArea::BeginPaint(Int32 rowCount, Int32 headerHeight) {
  DerivePalette();
  // Rows register their zones again during the paint; keeping the old ones would leave clicks tied
  // to earlier scroll positions.
  zones.clear();
  const Int32 w = GetWidth(), h = GetHeight();
  DrawSetPen(palette.background);
  DrawRectangle(0, 0, w - 1, h - 1);
  const Int32 rowHeight = SetupFont();
  scrollTop = headerHeight;
  // Has to be known before ClampScroll. A header of 20 and ten rows of 18 give 200.
  contentHeight = headerHeight + rowCount * rowHeight;
  ClampScroll();
  return rowHeight;
}

void PickerListArea::PaintHeader(Int32 headerHeight, const char* title, const std::string& count) {
  const Int32 w = GetWidth();
  DrawSetPen(palette.band);
  DrawRectangle(0, 0, w - 1, headerHeight - 1);
  SetupFont();
  const Int32 y = (headerHeight - textHeight) / 2;
  DrawTextFrom(this, EmUnits(10), y, title, palette.textSoft, palette.band);
  if (!count.empty()) DrawTextEndingAt(this, w - EmUnits(10), y, count, palette.textDim, palette.band);
}

bool SeriesListArea::GetMinSize(Int32& w, Int32& h) {
  w = EmUnits(150);
  h = ListMinHeight(catalogue ? Int32(catalogue->groups.size()) : 0);
  return true;
}

void SeriesListArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  const Int32 w = GetWidth(), h = GetHeight();
  const Int32 headerH = HeaderHeight();
  const Int32 n = catalogue ? Int32(catalogue->groups.size()) : 0;
  const Int32 rowH = BeginPaint(n, headerH);
  // A one-time request to bring a row into view, moving no further than needed. With h = 200, a
  // header of 20 and rows of 18, row 15 has top = 270 and sets scrollY to 108, which places the
  // row from 182 to 200, flush with the bottom.
  if (scrollToRow >= 0) {
    const Int32 top = scrollToRow * rowH;
    if (top < scrollY)
      scrollY = top;
    else if (h + scrollY - headerH < top + rowH)
      scrollY = top + headerH + rowH - h;
    ClampScroll();
    // Dropped once served, otherwise each later paint would undo the user's own scrolling.
    scrollToRow = -1;
  }
  // Rows give up space at the right only when the content overflows and a scroll bar is needed.
  const Int32 reserve = contentHeight > h ? scrollBarInset + 12 : 0;
  const Int32 W = w - reserve;
  for (Int32 i = 0; i < n; ++i) {
    const Int32 y = headerH + i * rowH - scrollY;
    // Skips rows lying wholly beneath the header or below the area.
    if (y + rowH <= headerH || y >= h) continue;
    const common_drave::BrandCatalogueGroup& group = catalogue->groups[std::size_t(i)];
    PaintRowBackground(y, W, rowH, i, group.short_label, Decimal(Int32(group.items.size())),
                       i == catalogue->selected_group);
    // The zone is cut at the header so that the covered part of a row takes no clicks. With a
    // header of 20 and a row of 18 at y = 10, it starts at 20 and is 8 high.
    PushClickZone(0, std::max(headerH, y), W, std::min(rowH, y + rowH - headerH), kPickSeriesRow, i, 0);
  }
  DrawScrollBar();
  DrawSetPen(palette.hairline);
  DrawLine(w - 1, 0, w - 1, h - 1);
  // The count is the catalogue's number of families, which need not equal the number of rows
  // listed.
  PaintHeader(headerH, "SERIES", n > 0 ? Decimal(catalogue->FamilyCount()) : std::string());
}

bool SeriesListArea::InputEvent(const BaseContainer& msg) { return catalogue && PickerListArea::InputEvent(msg); }

bool ModelListArea::GetMinSize(Int32& w, Int32& h) {
  w = EmUnits(170);
  h = ListMinHeight(catalogue ? Int32(catalogue->SelectedGroupItems().size()) : 0);
  return true;
}

void ModelListArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  const Int32 w = GetWidth(), h = GetHeight();
  const Int32 headerH = HeaderHeight();
  static const std::vector<Int32> kNone;
  const std::vector<Int32>& listed = catalogue ? catalogue->SelectedGroupItems() : kNone;
  const Int32 n = Int32(listed.size());
  const Int32 rowH = BeginPaint(n, headerH);
  const Int32 reserve = contentHeight > h ? scrollBarInset + 12 : 0;
  const Int32 W = w - reserve;
  for (Int32 i = 0; i < n; ++i) {
    const Int32 y = headerH + i * rowH - scrollY;
    if (y + rowH <= headerH || y >= h) continue;
    const Int32 index = listed[std::size_t(i)];
    // An index outside the catalogue leaves its row blank. The rows after it keep their places
    // because y follows from i.
    if (index < 0 || std::size_t(index) >= catalogue->items.size()) continue;
    const common_drave::BrandCatalogueItem& item = catalogue->items[std::size_t(index)];
    // A ref of 0 is never marked as selected, so a selection of 0 highlights nothing.
    PaintRowBackground(y, W, rowH, i, item.name, std::string(),
                       item.ref != 0 && item.ref == catalogue->selected_model);
    // The zone carries the model's ref, while the series list passes the row number.
    PushClickZone(0, std::max(headerH, y), W, std::min(rowH, y + rowH - headerH), kPickModelRow, item.ref, 0);
  }
  if (n == 0) {
    SetupFont();
    const std::string text =
        catalogue && !catalogue->items.empty() ? "No model in this group." : "No model in this brand.";
    const Int32 x = (W - MeasureTextWidth(this, text)) / 2;
    // Centred in the space below the header: with h = 200, a header of 20 and text 14 high, y is
    // 103.
    DrawTextFrom(this, x, headerH + (h - textHeight - headerH) / 2, text, palette.textDim, palette.background);
  }
  DrawScrollBar();
  PaintHeader(headerH, "MODEL", Decimal(n));
}

bool ModelListArea::InputEvent(const BaseContainer& msg) { return catalogue && PickerListArea::InputEvent(msg); }

// ---- Specification rows ----------------------------------------------------------------------

bool BuildSpecSheetRows(const common_drave::ProjectorDatabase* database, Int32 modelId, Int32 frameChoice,
                        std::vector<SpecSheetRow>* rows) {
  if (!rows) return false;
  // Cleared before the remaining checks, so a false result never leaves the previous model's rows
  // behind.
  rows->clear();
  if (!database || modelId < 1) return false;
  const common_drave::ProjectorInfo info = common_drave::GetProjectorInfo(*database, modelId, 0, false);
  if (!info.Found) return false;
  // Entries are added even when their value is unknown, which keeps the twelve fixed ones in the
  // same cells for every model. They fill four rows of the card; a frame entry starts a fifth.
  const auto add = [rows](const char* label, std::string value) {
    rows->push_back({String(label), String(std::move(value))});
  };
  std::string value;
  // What counts as known differs by field: matrix, ratio, contrast, stack and size need a positive
  // number, while weight, power, refresh and tilt accept 0 and treat only negatives as unknown.
  add("RESOLUTION", info.MatrixH >= 1 && info.MatrixV >= 1
                        ? Decimal(info.MatrixH) + " x " + Decimal(info.MatrixV)
                        : std::string());
  // A ratio of 16 to 9 gives "1.78:1".
  add("RATIO", info.ImageRatioH > 0 && info.ImageRatioV > 0 ? Format("%.2f:1", info.ImageRatioH / info.ImageRatioV)
                                                            : std::string());
  add("CHIP", info.ChipTechnologyLabel);
  add("LUMENS (ISO / ANSI)", FigurePair(info.LumensNormalISO, info.LumensNormalANSI, " lm"));
  add("ECO (ISO / ANSI)", FigurePair(info.LumensEcoISO, info.LumensEcoANSI, " lm"));
  add("CONTRAST", info.ContrastRatio > 0 ? Decimal(info.ContrastRatio) + ":1" : std::string());
  add("WEIGHT", info.Weight >= 0 ? Format("%.1f kg", info.Weight) : std::string());
  add("POWER", info.PowerNormal220 >= 0 ? Format("%.0f W", info.PowerNormal220) : std::string());
  add("REFRESH", info.RefreshRate >= 0 ? Format("%.0f Hz", info.RefreshRate) : std::string());
  add("MAX STACK", info.StackMaxWNF > 0 ? Decimal(info.StackMaxWNF) : std::string());
  add("TILT", info.VInclination >= 0 ? Format("%.0f deg", info.VInclination) : std::string());
  // All three sides are needed, otherwise value stays empty and the cell reads as unknown. They
  // are stored in metres, so 0.5 is shown as 50.
  if (info.Width > 0 && info.Height > 0 && info.Depth > 0) {
    char size[96];
    std::snprintf(size, sizeof size, "%.0f x %.0f x %.0f", info.Width * 100, info.Height * 100, info.Depth * 100);
    value = size;
  }
  add("SIZE (CM)", value);

  const Int32 frameId = common_drave::FrameIdFromFrameChoice(frameChoice);
  if (frameId >= 1) {
    const common_drave::FrameRowPair frame = common_drave::FrameOf(*database, modelId, frameId);
    // A frame without both its accessory and its frame record adds no entries at all.
    if (frame.Accessory && frame.Frame) {
      add("FRAME", frame.Accessory->Ref.empty() ? frame.Accessory->Label : frame.Accessory->Ref);
      const Int32 table = frame.Frame->StackMaxTableMount, ceiling = frame.Frame->StackMaxCeilingMount;
      const auto count = [](Int32 n) { return n > 0 ? Decimal(n) : std::string("N.C"); };
      // 3 and 0 give "3 / N.C". With neither known the value is empty, so the card counts it as
      // missing.
      add("STACK WITH FRAME (TABLE / CEILING)",
          table > 0 || ceiling > 0 ? count(table) + " / " + count(ceiling) : std::string());
    }
  } else if (frameChoice == 1) {
    // Choice 1 adds only this label and no stack limits.
    add("FRAME", "Custom Frame");
  }
  return true;
}

}  // namespace cinema
