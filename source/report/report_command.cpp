#include "report/report_command.h"

#include "cinema/plugins.h"
#include "main/pending_plugins.h"
#include "main/plugin_ids.h"
#include "ui/command_icons.h"

namespace talvo {

bool RegisterReportBuilderCommand() {
  return cinema::RegisterCommandPlugin(kReportCommandId, "Installation Report", 0, GetCommandIcon(kIconReport).get(), "",
                                       new PendingCommand("Installation Report"));
}

}  // namespace talvo
