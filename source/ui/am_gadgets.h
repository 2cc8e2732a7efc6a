// The attribute-manager gadgets: the Info Sheet, Calculation Block and Throw Ratio Scale data
// types with their interfaces.
#pragma once

namespace talvo {

// Registers the three gadgets in the order Info Sheet, Calculation Block, Throw Ratio Scale
// (for each: its interface library, data type and interface); false at the first failure.
bool RegisterAmGadgets();

}  // namespace talvo
