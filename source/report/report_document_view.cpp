/*
 * Defines the toolbar, edit and pages drawing calls with empty bodies; they draw nothing.
 */
#include "report/report_document_view.h"

namespace talvo {

void DrawToolbar(RbEditor&, double) {}
void DrawEditView(RbEditor&, double, double, double, double) {}
void DrawPagesView(RbEditor&, double, double, double, double) {}

}  // namespace talvo
