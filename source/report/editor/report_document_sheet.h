// The content of the Edit mode's sheet: the cover header, each section with its page-break
// band, head line and blocks, and the bars between them that insert blocks and sections.
//
// As with the controls, positions and lengths are editor units and the drawers multiply them
// by the editor's scale; each drawer returns the height it takes. While the editor is
// measuring they only compute that height: nothing is painted and no region is added.
#pragma once

#include <cstdint>

#include "report/editor/report_editor.h"

namespace talvo {

struct RbBlock;
struct RbSection;

// The cover header with its remove button, or the "+ Header" button when the header is off.
double DrawHeader(RbEditor& editor, double x, double y, double w);
// The kicker, the title and summary fields and the four columns of the header.
double DrawHeaderFields(RbEditor& editor, double x, double y, double w);
// The section at the index of the report's sections.
double DrawSection(RbEditor& editor, double x, double y, double w, int32_t index);
// The gap between two sheets where a page begins; the section id 0 leaves out the section's
// "PAGE BREAK" label and its remove button. 42 high.
double DrawPageBreakBand(RbEditor& editor, double x, double y, double w, int32_t page, int32_t section_id);
double DrawBlock(RbEditor& editor, double x, double y, double w, const RbSection& section, const RbBlock& block);
// The paragraph field of a Text block, or the block's laid-out page items with the caption
// field over their bottom.
double DrawBlockContent(RbEditor& editor, double x, double y, double w, const RbSection& section,
                        const RbBlock& block);
// The block's page items as the hit map holds them; 0 without a hit map or entries.
double PaintBlockItems(RbEditor& editor, double x, double y, int32_t block_id);
// The bar that inserts a block before the block of the id, or at the section's end for 0.
double DrawBlockInserter(RbEditor& editor, double x, double y, double w, int32_t section_id, int32_t before_block_id);
// "+ Section" and "+ Page break" at the top of the report or at its end.
double DrawSectionInserter(RbEditor& editor, double x, double y, double w, bool at_top);

}  // namespace talvo
