// Plain interfaces for the Calculation Block and the Throw Ratio Scale until their own drawing
// and input are in.
#include "ui/am_gadget_base.h"
#include "ui/calc_block_data.h"
#include "ui/tr_scale_data.h"

namespace cinema::am_gadgets {

CustomGuiData* NewCalcBlockGuiData() {
  return NewGuiData<GadgetGuiData<PlainGadgetGui<talvo::CalcBlockData, kCalcBlockGadget>, kCalcBlockGadget>>();
}

CustomGuiData* NewTrScaleGuiData() {
  return NewGuiData<GadgetGuiData<PlainGadgetGui<talvo::TrScaleData, kTrScaleGadget>, kTrScaleGadget>>();
}

}  // namespace cinema::am_gadgets
