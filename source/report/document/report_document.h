// The installation report as a plain value: a cover header, sections and their blocks, the
// identifier counter they share, and the per-frame rules every consumer of a frame block uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/scene/report_scene_data.h"

namespace talvo {

enum class RbBlockKind : int32_t { Text = 0, RenderFrames = 1, Table = 2, AllVpsView = 3 };
enum class RbTableKind : int32_t { Inventory = 0, Placement = 1, Surfaces = 2, PowerBudget = 3, Rigs = 4 };
enum class RbFrameRatio : int32_t { FromProjector = 0, Ratio16x9 = 1, Ratio4x3 = 2, Panoramic = 3 };
enum class RbRenderQuality : int32_t { Viewport = 0, Realistic = 1 };
enum class RbFrameLayout : int32_t { OneFrame = 0, SideBySide = 1, OneLargeTwoSmall = 2, TwoSmallOneLarge = 3 };

struct RbBlock {
  int32_t id = 0;
  RbBlockKind kind = RbBlockKind::Text;
  std::string text;
  std::string caption;
  RbRenderQuality quality = RbRenderQuality::Viewport;
  RbFrameRatio ratio = RbFrameRatio::FromProjector;
  RbFrameLayout layout = RbFrameLayout::OneFrame;
  std::vector<std::string> cameras;  // an empty entry reads as "top"
  std::vector<bool> testPattern;
  std::vector<bool> solo;
  int32_t vpColumns = 2;
  bool testPatternAll = true;
  bool soloAll = false;
  RbTableKind tableKind = RbTableKind::Inventory;
  bool expandStacks = true;
  bool flagShifts = true;
  bool operator==(const RbBlock&) const = default;
};

struct RbSection {
  int32_t id = 0;
  std::string title;
  std::vector<RbBlock> blocks;
  bool reservedFlag = false;
  bool newPage = false;
  bool operator==(const RbSection&) const = default;
};

struct RbReport {
  std::string title;
  std::string venue;
  std::string client;
  std::string dates;
  std::string version;
  std::string summary;
  std::vector<RbSection> sections;
  int32_t nextId = 1;
  bool showHeader = true;
  bool operator==(const RbReport&) const = default;
};

RbReport NewReport();
// The report's next identifier, counted up; once the count reaches INT32_MAX, the lowest one
// that no section or block of the report holds (a block made but not yet placed holds none).
int32_t NewReportId(RbReport& report);
// A block of the kind with its standard values and the report's next identifier.
RbBlock MakeStandardBlock(RbReport& report, RbBlockKind kind);
RbReport MakeDemoReport(const cinema::RbSceneData& scene);

RbSection& AppendSection(RbReport& report, const std::string& title);
void AppendTextBlock(RbReport& report, RbSection& section, const std::string& text);
void AppendTableBlock(RbReport& report, RbSection& section, RbTableKind kind);

const char* BlockKindName(int32_t value);
const char* TableKindName(int32_t value);
const char* RatioName(int32_t value);
const char* QualityName(int32_t value);

// Longer than 4 characters and starting with "proj:".
bool IsProjectorKey(const std::string& key);

int32_t BlockFrameCount(const RbBlock& block, const cinema::RbSceneData& scene);
std::string FrameCameraKey(const RbBlock& block, const cinema::RbSceneData& scene, int32_t frame);
bool FrameShowsTestPattern(const RbBlock& block, const cinema::RbSceneData& scene, int32_t frame);
bool FrameIsSolo(const RbBlock& block, const cinema::RbSceneData& scene, int32_t frame);
// Width over height of the block's frames; the explanation (when given) tells where it came from.
double BlockAspect(const RbBlock& block, const cinema::RbSceneData& scene, std::string* explanation);

// The local date: day without a leading zero, English month name, four-digit year.
std::string RbDateToday();
// The same text of a calendar date; a month index outside 0 to 11 is clamped.
std::string RbDateText(int day, int month_index, int year);

}  // namespace talvo
