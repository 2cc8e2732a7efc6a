/*
 * Checks the report's building blocks against numbers worked out beforehand and logs a verdict for
 * each. ReportUnitChecks is the way in and runs the groups one after another on the same log. The
 * frame layout and storage checks share one demo report built from the caller's scene, while the
 * rig checks build their own scene and report and so do not depend on the sample data. Checks that
 * alter a shared report or block work on a copy.
 */
#include "report/selftest/report_unit_checks.h"

#include <cmath>
#include <string>
#include <vector>

#include "cinema/document.h"
#include "report/document/report_document.h"
#include "report/selftest/report_editor_checks.h"
#include "report/document/report_frame_layouts.h"
#include "report/document/report_storage.h"
#include "report/selftest/report_test_log.h"
#include "report/pages/report_text.h"

namespace talvo {
namespace {

// Layout units to PDF points.
constexpr double kPageScale = 595.276 / 560;

// The tolerance is exclusive, and a NaN value fails because comparisons with NaN are false.
bool Near(double value, double expected, double tolerance) { return std::fabs(value - expected) < tolerance; }

// A frame without height gives 0, which matches none of the expected shapes, so its check fails
// without a division by zero.
double Aspect(const RbRect& r) { return r.h > 0 ? r.w / r.h : 0; }

void TextChecks(TestLog& log) {
  log.Check(RbFixed(12.5, 2) == "12.50", "RbFixed(12.5, 2) == 12.50");
  // Plain rounding to two decimals would keep the sign and print "-0.00".
  log.Check(RbFixed(-0.004, 2) == "0.00", "RbFixed(-0.004, 2) == 0.00 (no negative zero)");
  log.Check(RbFixed(1234.5678, 1) == "1234.6", "RbFixed rounds");
  // Seven UTF-8 bytes (two, three and two) must become three single-byte codes.
  log.Check(Utf8ToWinAnsi("\xC3\xA9\xE2\x80\x93\xC3\x97") == "\xE9\x96\xD7", "WinAnsi: e acute, en dash, times");
  log.Check(Utf8ToWinAnsi("\xE2\x88\x92") == "-", "WinAnsi: minus sign folds to hyphen");
  // The glyph widths, in thousandths of the font size, add up to 4112 for this word; at 10 pt that
  // is 41.12.
  log.Check(Near(HelveticaWidth("Helvetica", 10, false), 41.12, 0.01), "Helvetica metrics: 'Helvetica' at 10 pt");

  const std::vector<std::string> wrapped = RbWrap("one two three four five six seven", 10, false, 60);
  // At least two lines are required first, so an empty result or a text left unwrapped cannot pass
  // the loop below by default.
  bool inside = wrapped.size() >= 2;
  for (const std::string& line : wrapped) inside = inside && HelveticaWidth(line, 10, false) <= 60;
  log.Check(inside, "RbWrap keeps every line inside the width");
  // The two line feeds give three lines: "a", an empty one and "b".
  log.Check(RbWrap("a\n\nb", 10, false, 100).size() == 3, "RbWrap keeps hard breaks and empty lines");
}

void FrameLayoutChecks(TestLog& log, const RbReport& demo, const cinema::RbSceneData& scene) {
  // The hero is the second block of the first section. Without it the frame lists below stay
  // empty, so the count checks log failures and no missing element is indexed.
  const bool has_hero = !demo.sections.empty() && demo.sections.front().blocks.size() > 1;
  const RbBlock hero = has_hero ? demo.sections.front().blocks[1] : RbBlock{};

  const std::vector<RbRect> frames = has_hero ? FrameRectsInPoints(hero, scene) : std::vector<RbRect>{};
  log.Check(frames.size() == 3, "Hero layout has three frames");
  if (frames.size() == 3) {
    log.Check(Near(Aspect(frames[0]), 1.6, 0.001), "Hero main frame has its projector's shape (3840 x 2400)");
    // The rectangles are in PDF points, so the width is divided back into layout units: about 163
    // points are 153.33 units.
    log.Check(Near(frames[1].w / kPageScale, 153.3334, 0.05), "Hero small frame spans two columns");
  }

  RbBlock single = hero;
  // The ratio stays as the demo's hero block has it, so the next check relies on that block taking
  // its shape from the projector.
  single.layout = RbFrameLayout::OneFrame;
  const std::vector<RbRect> from_projector = has_hero ? FrameRectsInPoints(single, scene) : std::vector<RbRect>{};
  log.Check(from_projector.size() == 1 && Near(Aspect(from_projector[0]), 1.6, 0.001),
            "a single frame 'from projector' has exactly the projector's shape");
  single.ratio = RbFrameRatio::Ratio16x9;
  const std::vector<RbRect> wide = has_hero ? FrameRectsInPoints(single, scene) : std::vector<RbRect>{};
  log.Check(wide.size() == 1 && Near(Aspect(wide[0]), 16.0 / 9.0, 0.001), "a single 16:9 frame is exactly 16:9");
}

// One rig of two machines, the second aimed 8.83 degrees down and out of its lens's reach.
cinema::RbSceneData RigSceneData() {
  cinema::RbSceneData scene;
  scene.documentName = "rig";
  cinema::RbProjectorInfo& rig = scene.projectors.emplace_back();
  rig.id = "P1";
  rig.name = "Left";
  rig.rigRows = 2;
  rig.resolutionWidth = 3840;
  rig.resolutionHeight = 2400;
  rig.imageCircleKnown = true;
  // The first machine keeps its default values. The reference below is taken only after the second
  // one is added, because adding an element may move those already in the vector.
  rig.units.emplace_back();
  cinema::RbRigUnit& unit = rig.units.emplace_back();
  unit.index = 1;
  unit.row = 1;
  unit.shiftV = -90;
  // The range marks are set by hand next to the shift and rotation; nothing here works them out
  // from the lens.
  unit.outOfRange = true;
  unit.missDistance = 12;
  unit.rotation = {0, 8.83, 0};
  unit.overshootV = true;
  return scene;
}

// One section with one Placement table.
RbReport RigReport() {
  RbReport report;
  report.nextId = 1;
  report.showHeader = true;
  RbSection& section = report.sections.emplace_back();
  section.id = 1;
  section.title = "Placement";
  RbBlock& table = section.blocks.emplace_back();
  table.id = 1;
  table.kind = RbBlockKind::Table;
  table.tableKind = RbTableKind::Placement;
  table.vpColumns = 2;
  table.testPatternAll = true;
  table.soloAll = false;
  table.expandStacks = true;
  table.flagShifts = true;
  return report;
}

void RigMarkingChecks(TestLog& log) {
  const cinema::RbSceneData scene = RigSceneData();
  RbReport report = RigReport();

  // Each scan sets both switches again on the same report, so the three scans do not depend on
  // their order.
  const RbRigTextFlags flagged = ScanRigTableText(report, scene, true, true);
  log.Check(flagged.red, "a machine the lens could not reach is printed in red");
  log.Check(flagged.legend, "and the table says underneath what the red means");
  log.Check(flagged.pitch && flagged.machines, "an expanded rig prints its note and a line per machine");

  // Only the flag switch differs from the first scan, so red or legend text found here would not
  // come from folding.
  const RbRigTextFlags unflagged = ScanRigTableText(report, scene, true, false);
  log.Check(!unflagged.red && !unflagged.legend, "'Flag shifts out of lens range' off: no red, and no legend either");

  // Only the expand switch differs from the first scan: the text "8,8" must vanish with the lines
  // per machine, while the word "machines" must stay.
  const RbRigTextFlags folded = ScanRigTableText(report, scene, false, true);
  log.Check(!folded.pitch && folded.machines, "a folded rig keeps the note that says it is several machines");
}

bool SameBlock(const RbBlock& a, const RbBlock& b) {
  // Ids are compared too, so a round trip that renumbers blocks fails even when their content is
  // intact.
  return a.id == b.id && a.kind == b.kind && a.text == b.text && a.caption == b.caption && a.layout == b.layout &&
         a.ratio == b.ratio && a.quality == b.quality && a.cameras == b.cameras && a.testPattern == b.testPattern &&
         a.solo == b.solo && a.tableKind == b.tableKind && a.soloAll == b.soloAll &&
         a.testPatternAll == b.testPatternAll && a.vpColumns == b.vpColumns && a.expandStacks == b.expandStacks &&
         a.flagShifts == b.flagShifts;
}

// Titles, reserved flags and every block; section ids, page breaks, the other header texts,
// the header switch and the id counter are not compared.
bool SameSectionsAndBlocks(const RbReport& a, const RbReport& b) {
  // Equal section counts are settled first, because the loop uses one index for both reports; the
  // block counts are compared for the same reason before the inner loop.
  if (a.title != b.title || a.sections.size() != b.sections.size()) return false;
  for (std::size_t s = 0; s < a.sections.size(); ++s) {
    const RbSection& x = a.sections[s];
    const RbSection& y = b.sections[s];
    if (x.title != y.title || x.reservedFlag != y.reservedFlag || x.blocks.size() != y.blocks.size()) return false;
    for (std::size_t k = 0; k < x.blocks.size(); ++k)
      if (!SameBlock(x.blocks[k], y.blocks[k])) return false;
  }
  return true;
}

void StorageChecks(TestLog& log, const RbReport& demo) {
  cinema::BaseDocument* doc = cinema::BaseDocument::Alloc();
  if (!doc) return;

  // A copy, altered before it is saved: the round trip then also carries a set reserved flag and a
  // rig table with both switches off, and the caller's demo stays as it was.
  RbReport saved = demo;
  if (saved.sections.size() > 1) saved.sections[1].reservedFlag = true;
  RbBlock rigs = MakeStandardBlock(saved, RbBlockKind::Table);
  rigs.tableKind = RbTableKind::Rigs;
  rigs.expandStacks = false;
  rigs.flagShifts = false;
  if (!saved.sections.empty()) saved.sections.front().blocks.push_back(rigs);

  SaveReportToDocument(doc, saved);
  RbReport loaded;
  const bool ok = LoadReportFromDocument(doc, &loaded);
  log.Check(ok, "report loads back from the document");
  // A failed load skips the comparison and still logs a failure, so the number of log lines does
  // not change.
  log.Check(ok && SameSectionsAndBlocks(saved, loaded), "every section and block survives the round trip");

  const RbSection* last = saved.sections.empty() ? nullptr : &saved.sections.back();
  // The counter must lie above the id of the last section's last block: with an id of 12, nextId
  // has to be 13 or more.
  const bool clear = ok && last && !last->blocks.empty() && last->blocks.back().id < loaded.nextId;
  log.Check(clear, "new ids stay clear of the loaded ones");
  // The document is allocated here and has to be freed here, so a return added after the
  // allocation must free it too.
  cinema::BaseDocument::Free(doc);
}

}  // namespace

void ReportUnitChecks(TestLog& log, cinema::RbSceneData& scene) {
  EditorChecks(log, scene);
  TextChecks(log);
  // Built after the editor checks have run on the same scene, so it reflects the scene as they
  // leave it.
  const RbReport demo = MakeDemoReport(scene);
  FrameLayoutChecks(log, demo, scene);
  RigMarkingChecks(log);
  StorageChecks(log, demo);
}

}  // namespace talvo
