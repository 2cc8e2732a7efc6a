#include "ui/am_gadgets.h"

#include <algorithm>
#include <cmath>

#include "cinema/hyperfile.h"
#include "ui/am_gadget_base.h"
#include "ui/am_gadget_calc_block.h"
#include "ui/am_gadget_tr_scale.h"
#include "ui/drawn_text.h"
#include "ui/info_sheet_data.h"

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
    DrawRectangle(x, y, x + width - 1, y);
    DrawRectangle(x, y + height - 1, x + width - 1, y + height - 1);
  }
  if (height > 0) {
    DrawRectangle(x, y, x, y + height - 1);
    DrawRectangle(x + width - 1, y, x + width - 1, y + height - 1);
  }
}

Int32 DrawTextRun::operator()(Int32 x, const std::string& text, const Vector& background) const {
  if (!area || !y) return x;
  DrawTextFrom(area, x, *y, text, colour, background);
  return x + MeasureUtf8Width(measure ? measure : area, text);
}

Int32 MeasureUtf8Width(GeUserArea* area, const std::string& text) { return MeasureTextWidth(area, text); }

size_t NearestCaretStop(const std::vector<Int32>& stops, Int32 x) {
  size_t best = 0;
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

namespace cinema {

using namespace am_gadgets;
using talvo::InfoSheetData;

namespace {

// -1 when a is the smaller, 1 when it is the larger, 0 when equal.
template <class T>
Int32 Order(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

class InfoSheetDataClass : public GadgetDataClass<InfoSheetData, kInfoSheetGadget> {
 public:
  // The first field that differs decides.
  Int32 Compare(const CustomDataType* a, const CustomDataType* b) const override {
    if (!a || !b) return 0;
    const auto& x = *static_cast<const InfoSheetData*>(a);
    const auto& y = *static_cast<const InfoSheetData*>(b);
    if (Int32 o = Order(x.model, y.model)) return o;
    if (Int32 o = Order(x.lens, y.lens)) return o;
    return Order(x.frame, y.frame);
  }
  bool WriteData(const CustomDataType* data, HyperFile* file) const override {
    if (!data || !file) return false;
    const auto& r = *static_cast<const InfoSheetData*>(data);
    return file->WriteInt32(r.model) && file->WriteInt32(r.lens) && file->WriteInt32(r.frame);
  }
  // The frame is stored from level 1 on.
  bool ReadData(CustomDataType* data, HyperFile* file, Int32 level) const override {
    if (!data || !file) return false;
    if (level < 0) return true;
    auto& r = *static_cast<InfoSheetData*>(data);
    if (!file->ReadInt32(&r.model) || !file->ReadInt32(&r.lens)) return false;
    return level < 1 || file->ReadInt32(&r.frame);
  }
};

// The interface of a gadget whose own drawing is not in this build: its area shows the
// gadget's name on the background.
template <const GadgetSpec& Spec>
class PlainGadgetArea : public am_gadgets::VtDrawnArea {
 public:
  bool GetMinSize(Int32& w, Int32& h) override {
    w = Spec.widthHint;
    h = Spec.heightHint;
    return true;
  }
  void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override {
    OffScreenOn();
    GadgetPalette palette;
    ReadPalette(&palette);
    const Int32 w = GetWidth(), h = GetHeight();
    if (w <= 0 || h <= 0) return;
    DrawSetPen(palette.background);
    DrawRectangle(0, 0, w - 1, h - 1);
    OutlineRect(0, 0, w, h, palette.tint15);
    DrawSetFont(kFontStandard);
    DrawSetTextCol(mixed ? palette.tint38 : palette.tint60, palette.background);
    DrawText(ElideString(String(Spec.name), w - 24), 12, 8);
  }
  bool mixed = false;
};

template <class Record, const GadgetSpec& Spec>
class PlainGadgetGui : public GadgetGui<Record, PlainGadgetArea<Spec>, Spec> {
 public:
  using GadgetGui<Record, PlainGadgetArea<Spec>, Spec>::GadgetGui;

 protected:
  void ShowValue() override {
    this->area.mixed = this->mixed;
    this->area.Redraw();
  }
};

using InfoSheetGuiData = GadgetGuiData<PlainGadgetGui<InfoSheetData, kInfoSheetGadget>, kInfoSheetGadget>;

CustomGuiLibrary g_infoSheetLibrary;

}  // namespace

}  // namespace cinema

namespace talvo {

bool RegisterAmGadgets() {
  using namespace cinema;
  using namespace cinema::am_gadgets;
  return RegisterGadget(kInfoSheetGadget, &g_infoSheetLibrary, NewDataClass<InfoSheetDataClass>,
                        NewGuiData<InfoSheetGuiData>) &&
         RegisterCalcBlockGadget() && RegisterTrScaleGadget();
}

}  // namespace talvo
