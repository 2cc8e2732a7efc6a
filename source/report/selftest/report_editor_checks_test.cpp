// The scripted editing of the self test on the sample scene data: its 32 lines in their order,
// each label once, and every one of them passing with the real editor.
#include "report/selftest/report_editor_checks.h"

#include <sstream>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "report/scene/report_sample_data.h"
#include "report/selftest/report_test_log.h"

namespace {

// The first test compares this list as a whole with the log, so a check that is added, renamed or
// moved in EditorChecks needs the same change here.
const char* const kLabels[] = {
    "editor: Demo content reaches the dialog",
    "editor: Export PDF reaches the dialog",
    "editor: typing appends at the end of the title",
    "editor: Backspace deletes one character",
    "editor: Escape restores the field",
    "editor: Enter breaks a line in a textarea",
    "editor: Ctrl+A then typing replaces the text",
    "editor: a click elsewhere commits the edit",
    "editor: + Section adds one at the end",
    "editor: + Page break puts a section that opens a page at the top",
    "editor: a section's x removes it",
    "editor: moving a section down swaps it with the next",
    "editor: and up puts it back",
    "editor: a section can be made to start on a new page",
    "editor: the header's x removes the cover",
    "editor: and the bar left in its place brings it back",
    "editor: a block shows no options until it is picked",
    "editor: a block can be picked in the document",
    "editor: the block picked is the render block",
    "editor: clicking a block opens its inspector beside it",
    "editor: a layout button sets the layout and drops the block's pictures",
    "editor: the test pattern checkbox toggles its frame",
    "editor: 'Only this projector' toggles its frame and drops its picture",
    "editor: picking 16:9 in the ratio menu sets it",
    "editor: picking Realistic sets the preset",
    "editor: a menu closed without a pick changes nothing",
    "editor: Create render reaches the dialog",
    "editor: + All VPs view inserts the block where its bar sits",
    "editor: a block's x removes it",
    "editor: a block moves down past the next one",
    "editor: and back up again",
    "editor: every change was reported to the dialog",
};

// A newline at the end of the text gives no empty last entry, and empty text gives an empty list.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class EditorChecksTest : public ModuleTest {
 protected:
  // The log's lines without their "PASS  " or "FAIL  ", which every line must have.
  std::vector<std::string> Run(talvo::TestLog& log) {
    // Built anew for each run, because EditorChecks takes the scene by non-const reference and its
    // edits must not reach the next test.
    cinema::RbSceneData scene = talvo::BuildSampleSceneData();
    talvo::EditorChecks(log, scene);
    std::vector<std::string> labels;
    for (const std::string& line : Lines(log.text)) {
      // With position 0, rfind looks at the start of the line alone, so a mark further along does
      // not count.
      EXPECT_TRUE(line.rfind("PASS  ", 0) == 0 || line.rfind("FAIL  ", 0) == 0) << line;
      // Both marks are six characters long, four letters and two spaces, so one cut serves for
      // either.
      labels.push_back(line.substr(6));
    }
    return labels;
  }
};

TEST_F(EditorChecksTest, EveryCheckIsLoggedOnceInItsOrder) {
  talvo::TestLog log;
  const std::vector<std::string> labels = Run(log);
  // Comparing the vectors catches a missing, doubled or misplaced label at once. The verdicts were
  // cut off in Run, so a failing check does not fail this test; the next one covers that.
  EXPECT_EQ(labels, std::vector<std::string>(std::begin(kLabels), std::end(kLabels)));
}

TEST_F(EditorChecksTest, EveryCheckPassesOnTheSampleScene) {
  talvo::TestLog log;
  Run(log);
  // The counter and the text are checked separately, so neither a failure left uncounted nor one
  // left unwritten gets through.
  EXPECT_EQ(log.failures, 0) << log.text;
  EXPECT_EQ(log.text.find("FAIL  "), std::string::npos) << log.text;
}

}  // namespace
