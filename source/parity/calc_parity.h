// The calculation parity harness, driven by the host's command line.
#pragma once

namespace talvo {

void ParseCalcParityArgs(int argc, char** argv);
void RunCalcParity();

}  // namespace talvo
