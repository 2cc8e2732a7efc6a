#include "parity/calc_parity.h"

namespace talvo {

void ParseCalcParityArgs(int, char**) {}

void RunCalcParity() {}

}  // namespace talvo
