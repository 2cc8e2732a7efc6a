// A file of report/pages/ that includes a header of report/editor/, a subfolder above it: it
// compiles with the editor library's include paths and must not with the pages library's.
#include "report/pages/report_page.h"
#include "report/editor/report_editor.h"
