// The Calculation Block gadget of the attribute manager: four tabs choose the input quantity
// (screen width, distance, pixel size, illuminance), a value box takes the requested value by
// typing, dragging or stepping, and two columns show the scene's figures and those that would
// honour the request at the projector's present throw ratio and brightness. The block computes
// nothing but the display; a request goes back to the host as the parameter's new value.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "cinema/container.h"
#include "cinema/types.h"
#include "core/calc_block_data.h"
#include "optics/lens/throw_rules.h"
#include "ui/am_gadget_base.h"

namespace cinema {

class HyperFile;

// Quantities of the block, addressed by kind; CalcBlockInputKind gives a mode's input kind.
enum : Int32 {
  kCalcBlockWidth = 0,
  kCalcBlockDistance = 1,
  kCalcBlockPixelSize = 2,
  kCalcBlockIlluminance = 3,
  kCalcBlockHeight = 4,
};

// A request raised to the floor of its kind (0.01 cm, 1 cm, 0.001 mm, 0.1 lux; any other kind
// is floored as a distance) and held below the ceiling of a number field, 1e18 in the unit the
// block shows (so 1e20 cm for a width or distance). A request that is no number gives the floor.
double FloorCalcBlockInput(Int32 kind, double value);

// The kind a mode takes as its input, and back (any kind but the width, pixel size and
// illuminance as the distance mode).
Int32 CalcBlockInputKind(common_drave::OpticsMode mode);
common_drave::OpticsMode CalcBlockKindMode(Int32 kind);
// The mode as the block shows it: stored 1 to 4, anything else as the width mode.
common_drave::OpticsMode CalcBlockShownMode(const talvo::CalcBlockData& data);
// The result rows of a mode, top to bottom: the input kind, the distance, then width (with
// the height after it), pixel size and illuminance.
std::array<Int32, 5> CalcBlockRowKinds(common_drave::OpticsMode mode);
double CalcBlockSceneValue(const talvo::CalcBlockData& data, Int32 kind);
// The request of an input kind (the distance is its own request).
double CalcBlockRequestValue(const talvo::CalcBlockData& data, Int32 kind);
void StoreCalcBlockRequest(talvo::CalcBlockData* data, Int32 kind, double value);
// "%.2f m" of centimetres, "%.2f mm" or "%.0f lux" by kind.
std::string FormatCalcBlockValue(Int32 kind, double value);
// The request of the mode as the editor starts with it (metres for lengths).
std::string CalcBlockEditText(const talvo::CalcBlockData& data);
// The one-line editor of the value box: ASCII digits, one separator, a leading minus, at most
// kTypedDecimalMaxLength characters.
struct CalcBlockEditor {
  bool editing = false;
  Int32 kind = -1;
  bool caretVisible = true;
  bool hadFocus = false;
  Int32 blinkCount = 0;
  Int32 caret = 0;
  Int32 anchor = 0;
  std::string text;
  std::vector<Int32> caretX;  // one x per prefix length 0..size
  std::size_t firstShown = 0;  // the first byte the box showed at the last draw

  void Begin(Int32 editKind, const std::string& start);
  void End();
  void ReplaceSelection(const std::string& s);
};

// What a key did to the editor.
enum class CalcBlockKey { Commit, Cancel, Handled };
CalcBlockKey CalcBlockEditKey(CalcBlockEditor& editor, Int32 key, Int32 qualifier, const std::string& typed);

class CalcBlockGui;

// The drawn block. It paints and takes input; every change goes through its owner.
class CalcBlockArea : public am_gadgets::VtDrawnArea {
 public:
  CalcBlockGui* owner = nullptr;  // not owned
  talvo::CalcBlockData value;
  bool mixed = false;
  Int32 labelWidth = 64;  // recomputed on every draw
  bool hover = false;     // the pointer rests on the value box
  Int32 areaGadgetId = -1;
  CalcBlockEditor editor;

  // Takes the value and the mixed flag and redraws.
  void SetValue(const talvo::CalcBlockData& v, bool isMixed);

  bool Init() override;
  bool GetMinSize(Int32& w, Int32& h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
  bool InputEvent(const BaseContainer& msg) override;
  void Timer(const BaseContainer& msg) override;
  Int32 Message(const BaseContainer& msg, BaseContainer& result) override;

  // The left edge of the value box.
  Int32 ValueBoxX() const { return labelWidth + (GetWidth() - labelWidth) / 2; }
  void CommitEdit();
  void CancelEdit();

 private:
  void DrawEditor(const am_gadgets::GadgetPalette& p, Int32 x, Int32 y, Int32 width);
  void BeginEdit();
  bool KeyEvent(const BaseContainer& msg);
  bool MouseEvent(const BaseContainer& msg);
  void DragCaret();
  void DragValue(Int32 kind, Int32 startX);
  // The pointer of the polled input state in area pixels.
  bool PointerNow(Int32* x, Int32* y, bool* down) const;
};

// The interface of a parameter of the data type: the block's area, the value as the host last
// gave it (cached) and whether the selected projectors disagree (mixed).
class CalcBlockGui : public am_gadgets::GadgetGui<talvo::CalcBlockData, CalcBlockArea, am_gadgets::kCalcBlockGadget> {
 public:
  CalcBlockGui(const BaseContainer& settings, const CustomGuiData* plugin);
  bool CreateLayout() override;

  // A request of the kind, floored, stored and reported; nothing while mixed.
  void SetRequest(Int32 kind, double value, bool inDrag);
  // A tab: the mode, reported without the drag entry.
  void SelectMode(common_drave::OpticsMode mode);

 protected:
  void ShowValue() override;

 private:
  void Report(bool withDrag, bool inDrag);
};

}  // namespace cinema
