// What the attribute-manager gadgets share: their identifiers and fixed values, the data class
// and interface patterns over a gadget's record, the registration of one gadget, and the
// drawn-area base with its palette and text routines.
//
// A gadget is a record type (a cinema::CustomDataType), a data class derived from
// GadgetDataClass (compare, write and read are the gadget's own), an interface derived from
// GadgetGui (ShowValue hands the cached record to its area) with its area derived from
// am_gadgets::VtDrawnArea, and GadgetGuiData<its interface>; RegisterGadget installs and
// registers the three. The data classes live in am_gadgets.cpp; the Calculation Block and the
// Throw Ratio Scale define NewCalcBlockGuiData and NewTrScaleGuiData beside their interfaces.
#pragma once

#include <new>
#include <string>
#include <vector>

#include "cinema/container.h"
#include "cinema/custom_gui.h"
#include "cinema/memory.h"
#include "cinema/node_data.h"
#include "cinema/plugins.h"
#include "cinema/user_area.h"

namespace cinema::am_gadgets {

struct GadgetSpec {
  Int32 dataTypeId;
  Int32 guiId;
  const char* name;        // registered name of the data type and of the interface
  const char* dataSymbol;  // resource symbols
  const char* guiSymbol;
  Int32 diskLevel;
  Int32 widthHint;
  Int32 heightHint;  // 0: the interface computes it
};

inline constexpr GadgetSpec kInfoSheetGadget{1070179, 1070180, "Projector Info Sheet", "VTINFOSHEET", "VTINFOSHEETGUI",
                                             1, 380, 0};
inline constexpr GadgetSpec kCalcBlockGadget{1069936, 1070178, "Projector Calculation Block", "VTCALCBLOCK",
                                             "VTCALCBLOCKGUI", 0, 150, 192};
inline constexpr GadgetSpec kTrScaleGadget{1070177, 1070175, "Projector Throw Ratio Scale", "VTTRSCALE", "VTTRSCALEGUI",
                                           0, 150, 72};

// Registration flags of the data type and of the interface.
inline constexpr Int32 kGadgetDataInfo = 8;
inline constexpr Int32 kGadgetGuiInfo = 0;
// The interface's one user area, its layout flags (fill both ways) and attach flags.
inline constexpr Int32 kGadgetAreaId = 1000;
inline constexpr Int32 kGadgetAreaLayout = 63;
inline constexpr Int32 kGadgetAreaAttach = 4;

// Colours 0..1 a channel that a gadget's area paints with: the host's background and text and
// mixes of the two (tintN: N % of the text over the background).
struct GadgetPalette {
  Vector background, text, tint5, tint9, tint15, tint60, tint95, tint38;
};

// The accent (the Info Sheet's header rule, text selections): 55 % of (0.498, 0.525, 0.784)
// over the background.
Vector GadgetAccent(const GadgetPalette& palette);

class VtDrawnArea : public GeUserArea {
 public:
  // The host's interface colour / 255, or the fallback when the host has none.
  static Vector HostColour(Int32 id, const Vector& fallback);
  // Background 1000 and text 1003 with their mixes; the areas call it first in every draw.
  static void ReadPalette(GadgetPalette* palette);
  // Empty for a width of 0 or less; the text when it fits; else the longest prefix of whole
  // characters that fits with "..." appended ("..." alone when none does).
  String ElideString(const String& text, Int32 maxWidth);
  // A one-pixel outline of (x, y, width, height) as four filled lines.
  void OutlineRect(Int32 x, Int32 y, Int32 width, Int32 height, const Vector& colour);
};

// Draws runs of text one after another on a baseline that the caller may move.
struct DrawTextRun {
  GeUserArea* area = nullptr;
  Vector colour;
  const Int32* y = nullptr;
  GeUserArea* measure = nullptr;  // the area whose font measures (area when null)
  // Draws text at (x, *y) in colour over background; returns x + its width.
  Int32 operator()(Int32 x, const std::string& text, const Vector& background) const;
};

// The width of the UTF-8 text in the area's current font (0 for text the host cannot take).
Int32 MeasureUtf8Width(GeUserArea* area, const std::string& text);
// The index of the caret position nearest to x (ties: the lower index); 0 for fewer than two.
size_t NearestCaretStop(const std::vector<Int32>& stops, Int32 x);

// The data class of a gadget's record: identifier, allocation in host memory with the
// record's defaults, release, copy of every field and the resource symbol. The gadget adds
// Compare, WriteData and ReadData.
template <class Record, const GadgetSpec& Spec>
class GadgetDataClass : public CustomDataTypeClass {
 public:
  Int32 GetId() const override { return Spec.dataTypeId; }
  CustomDataType* AllocData() const override { return NewObjClear<Record>(); }
  void FreeData(CustomDataType* data) const override {
    Record* record = static_cast<Record*>(data);
    DeleteObj(record);
  }
  bool CopyData(const CustomDataType* source, CustomDataType* destination) const override {
    if (!source || !destination) return false;
    *static_cast<Record*>(destination) = *static_cast<const Record*>(source);
    return true;
  }
  const char* GetResourceSym() const override { return Spec.dataSymbol; }
};

// The interface of a gadget: one user area (the embedded area) filling a border-less group,
// the last record received and whether the selected objects disagree.
template <class Record, class Area, const GadgetSpec& Spec>
class GadgetGui : public iCustomGui {
 public:
  GadgetGui(const BaseContainer& settings, const CustomGuiData* plugin) : iCustomGui(settings, plugin) {}

  bool CreateLayout() override {
    GroupBorderSpace(0, 0, 0, 0);
    AddUserArea(kGadgetAreaId, kGadgetAreaLayout, 0, 0);
    AttachUserArea(area, kGadgetAreaId, kGadgetAreaAttach);
    return true;
  }
  bool InitValues() override {
    ShowValue();
    return true;
  }
  Int32 CustomGuiWidth() override { return Spec.widthHint; }
  Int32 CustomGuiHeight() override { return Spec.heightHint; }
  // Takes the record when the value is of this type (else keeps the cache) and the mixed state.
  bool SetData(const TriState<GeData>& value) override {
    if (const auto* record = static_cast<const Record*>(value.GetValue().GetCustomDataType(Spec.dataTypeId)))
      cached = *record;
    mixed = value.GetState() == 1;
    ShowValue();
    return true;
  }
  // The cached record, different when mixed.
  TriState<GeData> GetData() override {
    TriState<GeData> value;
    value.Add(GeData(cached));
    if (mixed) value.SetTri();
    return value;
  }

  Area area;
  Record cached{};
  bool mixed = false;

 protected:
  // Hands the cached record and the mixed state to the area, which redraws.
  virtual void ShowValue() = 0;
};

// The registration of a gadget's interface.
template <class Gui, const GadgetSpec& Spec>
class GadgetGuiData : public CustomGuiData {
 public:
  Int32 GetId() const override { return Spec.guiId; }
  CDialog* Alloc(const BaseContainer& settings) override {
    Gui* gui = NewObjClear<Gui>(settings, FindCustomGuiPlugin(Spec.guiId));
    return gui ? gui->Get() : nullptr;
  }
  void Free(CDialog* dialog, void* object) override {
    if (!dialog || !object) return;
    Gui* gui = static_cast<Gui*>(static_cast<iCustomGui*>(object));
    DeleteObj(gui);
  }
  const char* GetResourceSym() const override { return Spec.guiSymbol; }
  Int32 GetResourceDataType(const Int32*& table) const override {
    table = &Spec.dataTypeId;
    return 1;
  }
};

// Installs the interface library under the interface id (version 1000), then allocates and
// registers the data class and the interface registration under the gadget's name; false at
// the first failure. The library must outlive the registration.
bool RegisterGadget(const GadgetSpec& spec, CustomGuiLibrary* library, CustomDataTypeClass* (*newDataClass)(),
                    CustomGuiData* (*newGuiData)());

// Allocators for RegisterGadget: a plain host data object of the class, null when it cannot be
// made.
template <class T>
CustomDataTypeClass* NewDataClass() {
  return new (std::nothrow) T;
}
template <class T>
CustomGuiData* NewGuiData() {
  return new (std::nothrow) T;
}

// The interface registrations of the Calculation Block and the Throw Ratio Scale, defined with
// their interfaces.
CustomGuiData* NewCalcBlockGuiData();
CustomGuiData* NewTrScaleGuiData();

}  // namespace cinema::am_gadgets
