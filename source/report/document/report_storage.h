// The report kept in the scene document's data container, saved and loaded with the scene.
#pragma once

#include "cinema/document.h"
#include "report/document/report_document.h"

namespace talvo {

// The identifier of the report's container in the document's data (the command's plug-in id).
inline constexpr cinema::Int32 kReportContainerId = 1070268;

// Replaces the document's stored report and marks the document changed; nothing for null.
void SaveReportToDocument(cinema::BaseDocument* doc, const RbReport& report);
// True, with *report replaced, when the document holds a stored report; otherwise false and
// *report is left as it was.
bool LoadReportFromDocument(const cinema::BaseDocument* doc, RbReport* report);

// The report of a stored container; false when it is none (no version of 1 or more).
bool ReadReportContainer(const cinema::BaseContainer& bc, RbReport* report);
cinema::BaseContainer WriteReportContainer(const RbReport& report);

}  // namespace talvo
