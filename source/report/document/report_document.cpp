/*
 * Builds report values and answers questions about their frames. Sections and blocks draw their
 * ids from one counter in the report, so the order of the Make and Append calls decides the
 * numbers. The frame rules build on each other: BlockFrameCount says how many frames there are,
 * FrameCameraKey resolves a frame to a camera key, and the test pattern, solo and inherited aspect
 * rules start from that key.
 */
#include "report/document/report_document.h"

#include <algorithm>
#include <climits>
#include <ctime>

namespace talvo {

namespace {

int32_t LayoutFrameCount(RbFrameLayout layout) {
  switch (layout) {
    case RbFrameLayout::SideBySide: return 2;
    case RbFrameLayout::OneLargeTwoSmall:
    case RbFrameLayout::TwoSmallOneLarge: return 3;
    default: return 1;
  }
}

// An index past the end reads as false, so a switch list may be shorter than the number of frames.
bool ListEntry(const std::vector<bool>& list, int32_t i) {
  return i >= 0 && static_cast<size_t>(i) < list.size() && list[static_cast<size_t>(i)];
}

}  // namespace

int32_t NewReportId(RbReport& report) {
  // Stopping before INT32_MAX keeps the increment from overflowing. A counter of 0 or below also
  // goes on to the search.
  if (report.nextId >= 1 && report.nextId < INT32_MAX) return report.nextId++;
  // The counter has run out: the lowest identifier no section or block holds.
  std::vector<int32_t> used;
  for (const RbSection& section : report.sections) {
    used.push_back(section.id);
    for (const RbBlock& block : section.blocks) used.push_back(block.id);
  }
  std::sort(used.begin(), used.end());
  int32_t id = 1;
  // With the ids sorted, the candidate steps past each match and stops at the first gap: 1, 2, 2,
  // 4 gives 3. Repeated ids and ids below 1 do not move it.
  for (const int32_t taken : used)
    if (taken == id) ++id;
    else if (taken > id) break;
  // Each later call now searches again, so a new block has to be placed in the report before the
  // next id is drawn, or both get the same one.
  report.nextId = INT32_MAX;
  return id;
}

RbReport NewReport() {
  RbReport report;
  report.title = "Untitled installation report";
  report.version = "v0.1";
  return report;
}

RbBlock MakeStandardBlock(RbReport& report, RbBlockKind kind) {
  RbBlock block;
  block.id = NewReportId(report);
  block.kind = kind;
  if (kind == RbBlockKind::RenderFrames) block.cameras = {"top"};
  if (kind == RbBlockKind::AllVpsView) block.caption = "View from each projector";
  return block;
}

// The reference points into report.sections. The next AppendSection may reallocate that vector and
// leave it dangling, so fill one section before adding another.
RbSection& AppendSection(RbReport& report, const std::string& title) {
  RbSection section;
  section.id = NewReportId(report);
  section.title = title;
  report.sections.push_back(std::move(section));
  return report.sections.back();
}

void AppendTextBlock(RbReport& report, RbSection& section, const std::string& text) {
  RbBlock block = MakeStandardBlock(report, RbBlockKind::Text);
  block.text = text;
  section.blocks.push_back(std::move(block));
}

void AppendTableBlock(RbReport& report, RbSection& section, RbTableKind kind) {
  RbBlock block = MakeStandardBlock(report, RbBlockKind::Table);
  block.tableKind = kind;
  section.blocks.push_back(std::move(block));
}

RbReport MakeDemoReport(const cinema::RbSceneData& scene) {
  RbReport report;
  report.title = "Lights on the Hall \u2014 Sound & Light Show 2026";
  report.venue = "Town Hall, Lyon";
  report.client = "City of Lyon";
  report.dates = "12 \u2013 21 December 2026";
  // The version text carries today's date, so demos made on different days do not compare equal.
  report.version = "v1.2 \u2014 " + RbDateToday();
  report.summary =
      "Overview of the scene, projected surfaces and projector placement. Generated from the Cinema 4D scene and "
      "the projector database.";

  const size_t n = scene.projectors.size();
  const std::string x = n > 0 ? scene.projectors[0].key : "top";
  // Takes the third projector, or the last one when there are fewer: index 2 for five projectors,
  // 1 for two, and 0 for one, which repeats x.
  const std::string y = n > 0 ? scene.projectors[std::min<size_t>(n, 3) - 1].key : x;
  std::string v = "view";
  // The first scene camera in list order wins; without one, the audience frame stays on "view".
  for (const cinema::RbCameraChoice& c : scene.cameras)
    if (c.key.rfind("cam:", 0) == 0) {
      v = c.key;
      break;
    }

  {
    RbSection& s = AppendSection(report, "The scene");
    AppendTextBlock(report, s,
                    "The show is projected onto the south facade of the hall and the adjoining clock tower, with "
                    "floor projection on the forestage. The audience stands on the square, 15 \u2013 60 m from the "
                    "surfaces.");
    RbBlock frames = MakeStandardBlock(report, RbBlockKind::RenderFrames);
    frames.caption = "Projector positions and projection cones";
    frames.layout = RbFrameLayout::OneLargeTwoSmall;
    frames.cameras = {"top", x, y};
    // The second and third switches only take effect when x and y are projector keys; in a scene
    // without projectors both are "top" and FrameShowsTestPattern answers false.
    frames.testPattern = {false, true, true};
    s.blocks.push_back(std::move(frames));
  }
  // The section is an argument of the call, so it takes its id before the table does: section 4,
  // then block 5.
  AppendTableBlock(report, AppendSection(report, "Projection surfaces"), RbTableKind::Surfaces);
  {
    RbSection& s = AppendSection(report, "Projector inventory");
    AppendTextBlock(report, s, "Selected from the database. Manufacturer values in normal mode.");
    AppendTableBlock(report, s, RbTableKind::Inventory);
  }
  {
    RbSection& s = AppendSection(report, "Placement");
    AppendTextBlock(report, s,
                    "Lorem ipsum dolor sit amet, consectetur adipiscing elit. Sed do eiusmod tempor incididunt ut "
                    "labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco "
                    "laboris nisi ut aliquip ex ea commodo consequat. Duis aute irure dolor in reprehenderit in "
                    "voluptate velit esse cillum dolore eu fugiat nulla pariatur.");
    AppendTableBlock(report, s, RbTableKind::Placement);
    RbBlock frames = MakeStandardBlock(report, RbBlockKind::RenderFrames);
    frames.caption = "View from the audience";
    frames.cameras = {v};
    frames.quality = RbRenderQuality::Realistic;
    frames.ratio = RbFrameRatio::Panoramic;
    s.blocks.push_back(std::move(frames));
  }
  AppendTableBlock(report, AppendSection(report, "Power budget"), RbTableKind::PowerBudget);
  return report;
}

const char* BlockKindName(int32_t value) {
  switch (value) {
    case 1: return "Render frames";
    case 2: return "Table";
    case 3: return "All VPs view";
    default: return "Text";
  }
}

const char* TableKindName(int32_t value) {
  switch (value) {
    case 1: return "Scene: placement (positions, shift, lux)";
    case 2: return "Scene: projection surfaces";
    case 3: return "Calculated: power budget";
    case 4: return "Scene: rigs (a line per machine)";
    default: return "Database: projector inventory";
  }
}

const char* RatioName(int32_t value) {
  switch (value) {
    case 1: return "16:9";
    case 2: return "4:3";
    case 3: return "Panoramic";
    default: return "From projector";
  }
}

const char* QualityName(int32_t value) { return value == 1 ? "Realistic" : "Viewport"; }

// rfind with position 0 tests only the start of the key. The bare "proj:" passes too, so true does
// not mean that the scene has such a projector.
bool IsProjectorKey(const std::string& key) { return key.size() > 4 && key.rfind("proj:", 0) == 0; }

int32_t BlockFrameCount(const RbBlock& block, const cinema::RbSceneData& scene) {
  switch (block.kind) {
    case RbBlockKind::RenderFrames: return LayoutFrameCount(block.layout);
    case RbBlockKind::AllVpsView: return static_cast<int32_t>(scene.projectors.size());
    default: return 0;
  }
}

std::string FrameCameraKey(const RbBlock& block, const cinema::RbSceneData& scene, int32_t frame) {
  if (frame < 0) return "top";
  const size_t i = static_cast<size_t>(frame);
  // This kind follows the scene's projector order and does not read the block's own camera list,
  // so removing a projector shifts the frames after it.
  if (block.kind == RbBlockKind::AllVpsView) return i < scene.projectors.size() ? scene.projectors[i].key : "top";
  if (i < block.cameras.size() && !block.cameras[i].empty()) return block.cameras[i];
  return "top";
}

// The camera key is checked first, so a switch left on has no effect once its frame points to
// another kind of camera. An AllVpsView block has one switch for all its frames.
bool FrameShowsTestPattern(const RbBlock& block, const cinema::RbSceneData& scene, int32_t frame) {
  if (!IsProjectorKey(FrameCameraKey(block, scene, frame))) return false;
  return block.kind == RbBlockKind::AllVpsView ? block.testPatternAll : ListEntry(block.testPattern, frame);
}

bool FrameIsSolo(const RbBlock& block, const cinema::RbSceneData& scene, int32_t frame) {
  if (!IsProjectorKey(FrameCameraKey(block, scene, frame))) return false;
  return block.kind == RbBlockKind::AllVpsView ? block.soloAll : ListEntry(block.solo, frame);
}

double BlockAspect(const RbBlock& block, const cinema::RbSceneData& scene, std::string* explanation) {
  // Cleared up front so that a fixed ratio, which returns early, leaves no text from a previous
  // call.
  if (explanation) explanation->clear();
  switch (block.ratio) {
    case RbFrameRatio::Ratio16x9: return 16.0 / 9.0;
    case RbFrameRatio::Ratio4x3: return 4.0 / 3.0;
    case RbFrameRatio::Panoramic: return 7.0 / 3.0;
    default: break;
  }
  const int32_t n = BlockFrameCount(block, scene);
  // The first frame whose camera is found with a positive width and height decides for the whole
  // block; later frames with another aspect are not looked at.
  for (int32_t i = 0; i < n; ++i) {
    const cinema::RbCameraChoice* choice = scene.FindCamera(FrameCameraKey(block, scene, i));
    if (!choice || choice->width <= 0 || choice->height <= 0) continue;
    if (explanation) {
      // Drops the first five characters, so "From P1" leaves "P1". The size check also keeps
      // substr from throwing on a label shorter than five.
      const std::string who = choice->shortLabel.size() > 5 ? choice->shortLabel.substr(5) : std::string();
      *explanation = "Aspect from " + who + " resolution (" + std::to_string(choice->width) + " \u00d7 " +
                     std::to_string(choice->height) + ")";
    }
    // The cast prevents integer division, which would turn 1920 / 1200 into 1 instead of 1.6.
    return static_cast<double>(choice->width) / choice->height;
  }
  if (explanation) *explanation = "Pick a projector camera to inherit its aspect (16:10 for now)";
  return 1.6;
}

std::string RbDateText(int day, int month_index, int year) {
  static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
  return std::to_string(day) + " " + kMonths[std::clamp(month_index, 0, 11)] + " " + std::to_string(year);
}

std::string RbDateToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_mon counts from 0, as RbDateText expects, while tm_year counts from 1900 and needs the
  // offset.
  return RbDateText(local.tm_mday, local.tm_mon, local.tm_year + 1900);
}

}  // namespace talvo
