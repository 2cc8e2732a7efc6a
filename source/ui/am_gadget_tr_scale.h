// The Throw Ratio Scale gadget of the attribute manager: a logarithmic throw-ratio axis with one
// coloured band per lens window (the current lens's outlined), the projector's ratio as a
// marker, and a title row with the lens name and the ratio. While the ratio is editable it is
// dragged along the axis or typed into the value box, and goes back to the host as the
// parameter's new value.
#pragma once

#include <string>

#include "cinema/types.h"
#include "ui/tr_scale_data.h"

namespace cinema {

// The data type's order: 0 when ratio, ends, editability, the bands in use and the names are
// equal (and for a null record); otherwise -1 when b's ratio is the greater, else 1.
Int32 CompareTrScaleData(const talvo::TrScaleData* a, const talvo::TrScaleData* b);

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
// outside the selection holds none; else nothing.
std::string TrScaleTypedText(const std::string& textWithoutSelection, const std::string& typed);
// What a paste adds: the clipboard's digits and, while no separator is present or taken, its
// first "." or ","; at most 16 characters.
std::string TrScalePastedText(const std::string& textWithoutSelection, const std::string& clipboard);

}  // namespace cinema
