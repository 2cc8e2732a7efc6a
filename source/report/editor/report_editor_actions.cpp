/*
 * Carries out a clicked control's action on the report, the mode or the block selection.
 * ApplyAction handles the report and its sections itself and passes actions on one existing block
 * to ApplyBlockAction, which looks the block up by id. The host hears of a report change after it
 * is made: Changed gets the block's id when its settings change or it is removed, and -1 when the
 * order, a section, a new block or the header is concerned. Mode and selection changes are not
 * reported. Rendering, export and reloading are only passed on to the host as Action codes.
 */
#include "report/editor/report_editor_actions.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "report/document/report_document.h"
#include "report/editor/report_editor_host.h"
#include "report/editor/report_editor_input.h"

namespace talvo {

namespace {

// A block and the section that holds it.
struct BlockPlace {
  // Points into the report's section vector, so inserting or erasing a section makes the place
  // unusable.
  RbSection* section = nullptr;
  std::size_t index = 0;
  RbBlock& Block() const { return section->blocks[index]; }
};

// When the id is not found, the result is null and *index keeps its old value.
RbSection* FindSection(RbReport& report, int32_t id, std::size_t* index = nullptr) {
  for (std::size_t i = 0; i < report.sections.size(); ++i) {
    if (report.sections[i].id != id) continue;
    if (index) *index = i;
    return &report.sections[i];
  }
  return nullptr;
}

std::optional<BlockPlace> FindBlock(RbReport& report, int32_t id) {
  for (RbSection& section : report.sections)
    for (std::size_t i = 0; i < section.blocks.size(); ++i)
      if (section.blocks[i].id == id) return BlockPlace{&section, i};
  return std::nullopt;
}

// Holds the null check on the host in one place, so the actions below can report without testing
// for a host themselves.
class Reporter {
 public:
  explicit Reporter(cinema::RbEditorHost* host) : host_(host) {}
  void Changed(int32_t block_id) const {
    if (host_) host_->Changed(block_id);
  }
  void Action(int32_t code, int32_t key = 0) const {
    if (host_) host_->Action(code, key);
  }

 private:
  cinema::RbEditorHost* host_;
};

// Swaps the item with its neighbour (delta -1 before, +1 after); false at either end.
template <typename T>
bool SwapWithNeighbour(std::vector<T>& items, std::size_t index, int delta) {
  // Comparing index + 1 with the size, rather than index with size - 1, also holds for an empty
  // list, where size - 1 would wrap round.
  if (delta < 0 ? index == 0 : index + 1 >= items.size()) return false;
  std::swap(items[index], items[delta < 0 ? index - 1 : index + 1]);
  return true;
}

// Inverts entry f, the list first extended with false entries to f + 1; false for a negative f.
bool InvertEntry(std::vector<bool>& list, int32_t f) {
  if (f < 0) return false;
  // With f = 2 an empty list first becomes {false, false, false} and then {false, false, true}.
  if (list.size() < std::size_t(f) + 1) list.resize(std::size_t(f) + 1, false);
  list[std::size_t(f)] = !list[std::size_t(f)];
  return true;
}

RbBlockKind InsertedKind(int32_t action) {
  switch (action) {
    case 10: return RbBlockKind::RenderFrames;
    case 11: return RbBlockKind::Table;
    case 12: return RbBlockKind::AllVpsView;
    // Action 9 ends here too: it inserts a Text block.
    default: return RbBlockKind::Text;
  }
}

void MoveSection(RbReport& report, const RbHitRegion& region, int delta, const Reporter& reporter) {
  std::size_t index = 0;
  if (FindSection(report, region.section_id, &index) && SwapWithNeighbour(report.sections, index, delta))
    reporter.Changed(-1);
}

void RemoveSection(RbReport& report, const RbHitRegion& region, const Reporter& reporter) {
  std::size_t index = 0;
  if (!FindSection(report, region.section_id, &index)) return;
  // The ids are copied first because the blocks are destroyed with their section. Removing section
  // 1 with blocks 2 and 3 then reports 2, 3 and -1.
  std::vector<int32_t> block_ids;
  for (const RbBlock& block : report.sections[index].blocks) block_ids.push_back(block.id);
  report.sections.erase(report.sections.begin() + std::ptrdiff_t(index));
  for (const int32_t id : block_ids) reporter.Changed(id);
  reporter.Changed(-1);
}

void InsertBlock(RbEditor& editor, const RbHitRegion& region, const Reporter& reporter) {
  RbReport& report = *editor.report;
  RbSection* section = FindSection(report, region.section_id);
  if (!section) return;
  RbBlock block = MakeStandardBlock(report, InsertedKind(region.action));
  // Read before the block is moved into the section, since it is needed afterwards for the
  // selection.
  const int32_t id = block.id;
  auto before = section->blocks.end();
  // A block id of 0 means the end of the section. An id that is not in this section also ends up
  // there, because find_if then returns end().
  if (region.block_id != 0)
    before = std::find_if(section->blocks.begin(), section->blocks.end(),
                          [&](const RbBlock& b) { return b.id == region.block_id; });
  section->blocks.insert(before, std::move(block));
  editor.selected_block_id = id;
  reporter.Changed(-1);
}

void AddSection(RbReport& report, int32_t variant, const Reporter& reporter) {
  RbSection section;
  section.id = NewReportId(report);
  section.title = "New section";
  // The variant is two bits: 1 puts the section first, 2 starts it on a new page. So 3 gives a new
  // page at the top and 0 a plain section at the end.
  section.newPage = (variant & 2) != 0;
  // Placed before its block is made, so that the block's identifier is not the section's.
  RbSection& placed = (variant & 1) ? *report.sections.insert(report.sections.begin(), std::move(section))
                                    : report.sections.emplace_back(std::move(section));
  placed.blocks.push_back(MakeStandardBlock(report, RbBlockKind::Text));
  reporter.Changed(-1);
}

// The actions on one block's settings; each drops that block's pictures.
bool ApplyBlockSetting(RbBlock& block, const RbHitRegion& region) {
  switch (region.action) {
    case 14: {
      // Only the four layouts a swatch can show.
      if (region.index < 0 || region.index > int32_t(RbFrameLayout::TwoSmallOneLarge)) return false;
      const auto layout = static_cast<RbFrameLayout>(region.index);
      // Choosing the layout already in use counts as no change, so the caller does not report it.
      if (block.layout == layout) return false;
      block.layout = layout;
      return true;
    }
    case 15: return InvertEntry(block.testPattern, region.frame_index);
    case 16: block.testPatternAll = !block.testPatternAll; return true;
    case 22: return InvertEntry(block.solo, region.frame_index);
    case 23: block.soloAll = !block.soloAll; return true;
    case 33: block.expandStacks = !block.expandStacks; return true;
    case 34: block.flagShifts = !block.flagShifts; return true;
    default: return false;
  }
}

void ApplyBlockAction(RbEditor& editor, const RbHitRegion& region, const Reporter& reporter) {
  const std::optional<BlockPlace> place = FindBlock(*editor.report, region.block_id);
  if (!place) return;
  RbBlock& block = place->Block();
  // Copied because case 8 erases the block that the reference names and still has to report its
  // id.
  const int32_t id = block.id;
  switch (region.action) {
    case 8:
      place->section->blocks.erase(place->section->blocks.begin() + std::ptrdiff_t(place->index));
      reporter.Changed(id);
      return;
    case 13: reporter.Action(cinema::kRbActionRenderBlock, id); return;
    // A click on the selected block clears the selection, a click on another one moves it there.
    case 27: editor.selected_block_id = editor.selected_block_id == id ? 0 : id; return;
    case 28:
    case 29:
      if (SwapWithNeighbour(place->section->blocks, place->index, region.action == 28 ? -1 : 1))
        reporter.Changed(-1);
      return;
    default:
      // False means that nothing changed, so a negative frame index or an unknown layout stays
      // unreported.
      if (ApplyBlockSetting(block, region)) reporter.Changed(id);
      return;
  }
}

}  // namespace

void ApplyAction(RbEditor& editor, const RbHitRegion& region) {
  if (!editor.report || !editor.scene) return;
  RbReport& report = *editor.report;
  const Reporter reporter(editor.host);
  switch (region.action) {
    case 1: reporter.Action(cinema::kRbActionDemoContent); return;
    case 2: reporter.Action(cinema::kRbActionReloadScene); return;
    case 3: reporter.Action(cinema::kRbActionRenderAll); return;
    case 4: reporter.Action(cinema::kRbActionExportPdf); return;
    case 5:
    case 6: MoveSection(report, region, region.action == 5 ? -1 : 1, reporter); return;
    case 7: RemoveSection(report, region, reporter); return;
    case 9:
    case 10:
    case 11:
    case 12: InsertBlock(editor, region, reporter); return;
    case 24: editor.mode = Edit; return;
    case 25:
      // Ends the editing before the mode changes, so no field of the Edit mode keeps the focus in
      // the Pages mode.
      EndFieldEditing(editor);
      editor.mode = Pages;
      editor.selected_block_id = 0;
      return;
    case 26:
      if (RbSection* section = FindSection(report, region.section_id)) {
        section->newPage = !section->newPage;
        reporter.Changed(-1);
      }
      return;
    case 30:
    case 31:
      // The focused field may be one that the switch hides, so editing ends before the header is
      // changed.
      EndFieldEditing(editor);
      report.showHeader = region.action == 30;
      reporter.Changed(-1);
      return;
    case 32: AddSection(report, region.index, reporter); return;
    case 8:
    case 13:
    case 14:
    case 15:
    case 16:
    case 22:
    case 23:
    case 27:
    case 28:
    case 29:
    case 33:
    case 34: ApplyBlockAction(editor, region, reporter); return;
    default: return;  // 17 to 21 are menus; any other id is inert
  }
}

}  // namespace talvo
