// The Installation Report command.
#pragma once

namespace talvo {

bool RegisterReportBuilderCommand();

}  // namespace talvo
