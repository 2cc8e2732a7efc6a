// The Installation Report command: opens the report window, which lives as long as the
// command.
#pragma once

#include "cinema/node_data.h"
#include "report/report_builder_dialog.h"

namespace cinema {

class ReportBuilderCommand : public CommandData {
 public:
  bool Execute(BaseDocument* doc) override;
  bool RestoreLayout(void* secret) override;

  ReportBuilderDialog dialog;
};

}  // namespace cinema

namespace talvo {

bool RegisterReportBuilderCommand();

// The registered command's window; null before registration.
cinema::ReportBuilderDialog* FindReportBuilderDialog();

}  // namespace talvo
