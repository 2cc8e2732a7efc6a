// The Throw Ratio Scale gadget of the attribute manager: a logarithmic throw-ratio axis with one
// coloured band per lens window (the current lens's outlined), the projector's ratio as a
// marker, and a title row with the lens name and the ratio. While the ratio is editable it is
// dragged along the axis or typed into the value box, and goes back to the host as the
// parameter's new value.
#pragma once

#include <string>

#include <vector>

#include "cinema/types.h"
#include "core/tr_scale_data.h"
#include "ui/am_gadget_base.h"
#include "ui/text_field.h"

namespace cinema {

// The axis of an area width: ln of the ends and the pixel span from x 10.
struct TrScaleAxis {
  double lowLog = 0;
  double highLog = 0;
  double span = 1;
};
TrScaleAxis MakeTrScaleAxis(const talvo::TrScaleData& data, Int32 width);
// The x of a ratio (not yet truncated); a ratio that is no number sits at the left end.
double TrScaleRatioToX(const TrScaleAxis& axis, double ratio);
// The ratio under x, kept within the data's ends.
double TrScaleXToRatio(const TrScaleAxis& axis, const talvo::TrScaleData& data, double x);

// What a typed character adds to the value box: a digit, or a first "." or "," while the text
// outside the selection holds none; nothing once that text is kTypedDecimalMaxLength long.
std::string TrScaleTypedText(const std::string& textWithoutSelection, const std::string& typed);
// What a paste adds: the clipboard's digits and, while no separator is present or taken, its
// first "." or ","; at most 16 characters, and no more than makes the text
// kTypedDecimalMaxLength long.
std::string TrScalePastedText(const std::string& textWithoutSelection, const std::string& clipboard);

class TrScaleGui;

// The drawn scale. It paints and takes input; a new ratio goes through its owner.
class TrScaleArea : public am_gadgets::VtDrawnArea {
 public:
  TrScaleGui* owner = nullptr;  // not owned
  talvo::TrScaleData value;
  bool mixed = false;
  Int32 areaGadgetId = -1;
  bool caretVisible = true;
  bool hadFocus = false;
  Int32 blinkCount = 0;
  TextField field;
  std::string startText;       // the text the edit began with
  std::vector<Int32> caretX;   // one x per byte prefix of the text
  Int32 pendingClickX = -1;    // a click to place the caret at the next draw
  std::size_t firstShown = 0;  // the first byte the box showed at the last draw

  // Takes the value and the mixed flag and redraws.
  void SetValue(const talvo::TrScaleData& v, bool isMixed);

  bool Init() override;
  bool GetMinSize(Int32& w, Int32& h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
  bool InputEvent(const BaseContainer& msg) override;
  void Timer(const BaseContainer& msg) override;
  Int32 Message(const BaseContainer& msg, BaseContainer& result) override;

  void BeginEdit();
  void CommitEdit();
  void EndEdit();

 private:
  void DrawEditor(const am_gadgets::GadgetPalette& p, Int32 x, Int32 y);
  void DrawGraduation(const am_gadgets::GadgetPalette& p, const TrScaleAxis& axis);
  bool KeyEvent(const BaseContainer& msg);
  bool MouseEvent(const BaseContainer& msg);
  bool PointerNow(Int32* x, Int32* y, bool* down) const;
  // While the button stays down the caret follows the pointer, the anchor fixed.
  void FollowCaret();
  std::string TextWithoutSelection() const;
};

// The interface of a parameter of the data type.
class TrScaleGui : public am_gadgets::GadgetGui<talvo::TrScaleData, TrScaleArea, am_gadgets::kTrScaleGadget> {
 public:
  TrScaleGui(const BaseContainer& settings, const CustomGuiData* plugin);
  bool CreateLayout() override;

  // A new ratio (floored at 0.001) reported to the host; a drag on a mixed value does nothing,
  // anything else clears the mixed state.
  void SetValue(double ratio, bool inDrag);

 protected:
  void ShowValue() override;
};

}  // namespace cinema
