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
#include "ui/calc_block_data.h"

namespace cinema {

class HyperFile;

// Quantities of the block, addressed by kind: the input kind is mode - 1.
enum : Int32 {
  kCalcBlockWidth = 0,
  kCalcBlockDistance = 1,
  kCalcBlockPixelSize = 2,
  kCalcBlockIlluminance = 3,
  kCalcBlockHeight = 4,
};

// A request raised to the floor of its kind (0.01 cm, 1 cm, 0.001 mm, 0.1 lux); any other kind
// is floored as a distance.
double FloorCalcBlockInput(Int32 kind, double value);

// The data type's order: the mode first, then the nine figures in field order (a NaN never
// equals); 0 for a null record.
Int32 CompareCalcBlockData(const talvo::CalcBlockData* a, const talvo::CalcBlockData* b);

// The mode as the block shows it: 1 to 4, anything else as 1.
Int32 CalcBlockShownMode(const talvo::CalcBlockData& data);
// The result rows of a mode, top to bottom: the input kind, the distance, then width (with
// the height after it), pixel size and illuminance.
std::array<Int32, 5> CalcBlockRowKinds(Int32 mode);
double CalcBlockSceneValue(const talvo::CalcBlockData& data, Int32 kind);
// The request of an input kind (the distance is its own request).
double CalcBlockRequestValue(const talvo::CalcBlockData& data, Int32 kind);
void StoreCalcBlockRequest(talvo::CalcBlockData* data, Int32 kind, double value);
// "%.2f m" of centimetres, "%.2f mm" or "%.0f lux" by kind.
std::string FormatCalcBlockValue(Int32 kind, double value);
// The request of the mode as the editor starts with it (metres for lengths).
std::string CalcBlockEditText(const talvo::CalcBlockData& data);
// The one-line editor of the value box: ASCII digits, one separator, a leading minus.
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

  void Begin(Int32 editKind, const std::string& start);
  void End();
  void ReplaceSelection(const std::string& s);
};

// What a key did to the editor.
enum class CalcBlockKey { Commit, Cancel, Handled };
CalcBlockKey CalcBlockEditKey(CalcBlockEditor& editor, Int32 key, Int32 qualifier, const std::string& typed);

}  // namespace cinema
