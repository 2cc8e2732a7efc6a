// The data classes of the Info Sheet, Calculation Block and Throw Ratio Scale values, as
// plain host data objects for RegisterGadget (null when one cannot be allocated).
#pragma once

#include "cinema/node_data.h"

namespace cinema::am_gadgets {

CustomDataTypeClass* NewInfoSheetDataClass();
CustomDataTypeClass* NewCalcBlockDataClass();
CustomDataTypeClass* NewTrScaleDataClass();

}  // namespace cinema::am_gadgets
