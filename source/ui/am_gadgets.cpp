/*
 * Reads the host's colours into a mixed palette, supplies small drawing and caret helpers for the
 * gadget areas, and registers the three gadgets with the host. RegisterAmGadgets runs
 * RegisterGadget once per gadget, and each call fills and installs the function library before the
 * data type and the interface that follow it. A failed step ends the whole sequence and leaves the
 * earlier registrations in place. The text helpers measure with the font set on the area, so
 * callers choose it first.
 */
#include "ui/am_gadgets.h"

#include <algorithm>
#include <cmath>

#include "ui/am_gadget_base.h"
#include "ui/am_gadget_info_sheet.h"
#include "ui/am_gadget_data_classes.h"
#include "ui/drawn_text.h"

namespace cinema::am_gadgets {

Vector GadgetAccent(const GadgetPalette& palette) {
  return palette.background * 0.45 + Vector(0.2739, 0.28875, 0.4312);
}

Vector VtDrawnArea::HostColour(Int32 id, const Vector& fallback) {
  Int32 r = 0, g = 0, b = 0;
  if (!GetColorRGB(id, &r, &g, &b)) return fallback;
  return Vector(r / 255.0, g / 255.0, b / 255.0);
}

void VtDrawnArea::ReadPalette(GadgetPalette* palette) {
  GadgetPalette& p = *palette;
  p.background = HostColour(1000, Vector(0.086, 0.094, 0.149));
  p.text = HostColour(1003, Vector(0.914, 0.914, 0.929));
  // Captures p by reference, so background and text have to be filled in first. With t 0.15 the
  // tint is 85 % background and 15 % text.
  const auto mix = [&p](double t) { return p.background * (1 - t) + p.text * t; };
  p.tint5 = mix(0.05);
  p.tint9 = mix(0.09);
  p.tint15 = mix(0.15);
  p.tint60 = mix(0.60);
  p.tint95 = mix(0.95);
  p.tint38 = mix(0.38);
}

String VtDrawnArea::ElideString(const String& text, Int32 maxWidth) {
  if (maxWidth <= 0) return String();
  return String(ElideTextToWidth(this, text.GetUtf8(), maxWidth));
}

void VtDrawnArea::OutlineRect(Int32 x, Int32 y, Int32 width, Int32 height, const Vector& colour) {
  DrawSetPen(colour);
  if (width > 0) {
    // Rectangle ends are inclusive, hence the -1: x 2 and width 4 cover 2..5.
    DrawRectangle(x, y, x + width - 1, y);
    DrawRectangle(x, y + height - 1, x + width - 1, y + height - 1);
  }
  if (height > 0) {
    DrawRectangle(x, y, x, y + height - 1);
    DrawRectangle(x + width - 1, y, x + width - 1, y + height - 1);
  }
}

Int32 DrawTextRun::operator()(Int32 x, const std::string& text, const Vector& background) const {
  // With no area or no baseline nothing is drawn and x comes back unchanged.
  if (!area || !y) return x;
  DrawTextFrom(area, x, *y, text, colour, background);
  return x + MeasureUtf8Width(measure ? measure : area, text);
}

Int32 MeasureUtf8Width(GeUserArea* area, const std::string& text) { return MeasureTextWidth(area, text); }

size_t NearestCaretStop(const std::vector<Int32>& stops, Int32 x) {
  size_t best = 0;
  // The strict < gives a tie to the earlier stop, and Int64 keeps the difference from overflowing.
  // An empty list also gives 0, so the index need not name a stop.
  for (size_t i = 1; i < stops.size(); ++i)
    if (std::abs(Int64(stops[i]) - x) < std::abs(Int64(stops[best]) - x)) best = i;
  return best;
}

bool RegisterGadget(const GadgetSpec& spec, CustomGuiLibrary* library, CustomDataTypeClass* (*newDataClass)(),
                    CustomGuiData* (*newGuiData)()) {
  *library = CustomGuiLibrary{};
  FillCustomGuiLibrary(library);
  if (!InstallLibrary(spec.guiId, library, kCustomGuiLibraryVersion, Int32(sizeof(CustomGuiLibrary)))) return false;
  CustomDataTypeClass* data = newDataClass();
  if (!data || !RegisterCustomDataTypePlugin(String(spec.name), kGadgetDataInfo, data, spec.diskLevel)) return false;
  CustomGuiData* gui = newGuiData();
  return gui && RegisterCustomGuiPlugin(String(spec.name), kGadgetGuiInfo, gui);
}

}  // namespace cinema::am_gadgets

namespace talvo {

namespace {

// The interfaces' function libraries, which the host reaches for as long as the module is loaded.
cinema::CustomGuiLibrary g_infoSheetLibrary, g_calcBlockLibrary, g_trScaleLibrary;

}  // namespace

bool RegisterAmGadgets() {
  using namespace cinema;
  using namespace cinema::am_gadgets;
  return RegisterGadget(kInfoSheetGadget, &g_infoSheetLibrary, NewInfoSheetDataClass, NewInfoSheetGuiData) &&
         RegisterGadget(kCalcBlockGadget, &g_calcBlockLibrary, NewCalcBlockDataClass, NewCalcBlockGuiData) &&
         RegisterGadget(kTrScaleGadget, &g_trScaleLibrary, NewTrScaleDataClass, NewTrScaleGuiData);
}

}  // namespace talvo
