// The arguments the module takes as its own on the host's command line (message 1002): the
// report self test's and the parity run's options with their values and the test mode switch;
// the host refuses every other one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/test_mode.h"
#include "parity/calc_parity.h"
#include "report/selftest/report_test_mode.h"

namespace talvo {
namespace {

std::vector<bool> Taken(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  std::unique_ptr<bool[]> taken(new bool[words.size()]());
  MarkReportTestArgs(int(argv.size()), argv.data(), taken.get());
  MarkCalcParityArgs(int(argv.size()), argv.data(), taken.get());
  MarkTestModeArgs(int(argv.size()), argv.data(), taken.get());
  return std::vector<bool>(taken.get(), taken.get() + words.size());
}

TEST(ModuleArguments, TheModuleTakesItsOptionsWithTheirValuesAndNothingElse) {
  struct Case {
    const char* label;
    std::vector<std::string> words;
    std::vector<bool> taken;
  };
  const std::vector<Case> cases = {
      {"every option of the module",
       {"host", "-vt_calc_parity", "L1", "L1.json", "L1.result.json", "-vt_report_test", "out", "-vt_report_scene=a.scene.json",
        "-vt_report_scene", "b.scene.json", "-vt_report_render", "-vt_test_mode", "-vt_report_test=dir"},
       {false, true, true, true, true, true, true, true, true, true, true, true, true}},
      // A second parity option is not read (the first one runs), nor one short of its values.
      {"the parity option once", {"host", "-vt_calc_parity", "a", "b", "c", "-vt_calc_parity", "d", "e", "f"},
       {false, true, true, true, true, false, false, false, false}},
      {"the parity option short of a value", {"host", "-vt_calc_parity", "L1", "L1.json"}, {false, false, false, false}},
      {"an option with no value at the end", {"host", "-vt_report_test"}, {false, false}},
      {"words of no option", {"host", "my.json", "--bogus", "-vt_report", "-vt_test_mode=1"},
       {false, false, false, false, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(Taken(c.words), c.taken) << c.label;
}

}  // namespace
}  // namespace talvo
