/*
 * Registers the report window as a host command: the command object holds the dialog, opening and
 * layout restoring pass the same command id, and other code reaches the window by looking the
 * command up again.
 */
#include "report/report_command.h"

#include <new>

#include "cinema/plugins.h"
#include "core/command_icons.h"
#include "core/plugin_ids.h"

namespace cinema {

bool ReportBuilderCommand::Execute(BaseDocument*) {
  return dialog.Open(kDialogAsync, talvo::kReportCommandId, -1, -1, kReportWindowWidth, kReportWindowHeight, 0);
}

bool ReportBuilderCommand::RestoreLayout(void* secret) {
  return dialog.RestoreLayout(talvo::kReportCommandId, 0, secret);
}

}  // namespace cinema

namespace talvo {

bool RegisterReportBuilderCommand() {
  auto* command = new (std::nothrow) cinema::ReportBuilderCommand;
  if (!command) return false;
  return cinema::RegisterCommandPlugin(
      kReportCommandId, "Installation Report", 0, GetCommandIcon(kIconReport).get(),
      "Build a PDF report of the installation: a header, text, frames rendered from the scene and the projectors, "
      "and tables filled from the scene and the projector database.",
      command);
}

cinema::ReportBuilderDialog* FindReportBuilderDialog() {
  // The cast gives null both when no command is found under the id and when the one found has
  // another type.
  auto* command = dynamic_cast<cinema::ReportBuilderCommand*>(cinema::FindCommandPlugin(kReportCommandId));
  return command ? &command->dialog : nullptr;
}

}  // namespace talvo
