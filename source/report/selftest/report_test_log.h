// What the report's self tests share: the verdict log, the timed progress file, the editor
// host that does nothing, the editor rig that clicks named controls, and picture fingerprints.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cinema/types.h"
#include "report/editor/report_editor_host.h"
#include "report/editor/report_editor_input.h"
#include "report/pages/report_page.h"

namespace cinema {
class BaseBitmap;
struct RbSceneData;
struct RbVec3;
}  // namespace cinema

namespace talvo {

class RbCanvas;
class RbEditor;
struct RbHitMap;
struct RbReport;

// Lines "PASS  label", "FAIL  label" and "      detail", each ending in a line feed.
struct TestLog {
  std::string text;
  int32_t failures = 0;
  void Check(bool ok, std::string_view label);
  void Detail(std::string_view detail);
  // An empty line, then "ALL PASSED" or "<n> FAILURE(S)", then a line feed.
  void AppendVerdict();
};

// The same Check over a log and a failure count that belong to someone else.
struct TestLogView {
  std::string& text;
  int32_t& failures;
  void Check(bool ok, std::string_view label);
};

// Appends "<seconds, 1 decimal> s  <text>" lines to a file opened for each line.
struct ProgressLog {
  std::filesystem::path path;
  double start_ms = 0;
  void Write(std::string_view text) const;
};

// An editor host whose operations do nothing and whose menus are never answered.
class TestHost : public cinema::RbEditorHost {
 public:
  void Changed(int32_t) override {}
  void Action(int32_t, int32_t) override {}
  void RequestFocus() override {}
  int32_t PopupMenu(const cinema::BaseContainer&) override { return 0; }
};

// The host's millisecond clock.
double TestClockMs();

// "x / y / z", each with one decimal.
std::string FormatTriple(const cinema::Vector& v);
std::string FormatTriple(const cinema::RbVec3& v);

// FNV-style hash of every third pixel of every third row; the start value without a picture.
uint64_t PictureFingerprint(const cinema::BaseBitmap* bitmap);

// Gives the editor a new layout: it drops its cached page pictures and draws afresh.
void SetEditorLayout(RbEditor& editor, std::vector<RbPage>& pages, RbHitMap& hit_map);

// What the text items of a laid-out rig table show.
struct RbRigTextFlags {
  bool red = false;       // some text is drawn in red
  bool legend = false;    // some text begins with "In red:"
  bool pitch = false;     // some text contains "8,8"
  bool machines = false;  // some text contains "machines"
};

// Sets "Expand stacks" and "Flag shifts out of lens range" of the first block of the first
// section (a table block), lays the report out and scans its text items; all false when the
// report has no such block.
RbRigTextFlags ScanRigTableText(RbReport& report, const cinema::RbSceneData& scene, bool expand, bool flag_shifts);

// One editor driven the way a user would: refreshed, drawn at zoom 1, clicked by region name.
struct EditorTestRig {
  std::vector<RbPage>* pages = nullptr;
  RbReport* report = nullptr;
  cinema::RbSceneData* scene = nullptr;
  RbHitMap* hit_map = nullptr;
  RbEditor* editor = nullptr;
  RbCanvas* canvas = nullptr;
  int32_t canvas_width = 0, canvas_height = 0;

  void RefreshRig();
  std::optional<RbAreaPoint> FindRegion(std::string_view name, int32_t index);
  bool ClickRegion(std::string_view name, int32_t index);
  void TypeText(std::string_view text);
};

}  // namespace talvo
