/*
 * Collects the self test's verdicts as text and gives its checks small measuring helpers.
 * TestLog::Check lends its own text and failure count to a TestLogView, so both kinds of log write
 * the same lines and count failures alike. AppendVerdict reads that count and therefore belongs
 * after the last check. The rig scan changes the report it is given, paginates it and looks at the
 * resulting text items.
 */
#include "report/selftest/report_test_log.h"

#include <fstream>

#include "cinema/bitmap.h"
#include "cinema/threads.h"
#include "report/flow/report_pages.h"
#include "report/scene/report_scene_data.h"
#include "report/pages/report_text.h"

namespace talvo {

void TestLog::Check(bool ok, std::string_view label) {
  TestLogView{text, failures}.Check(ok, label);
}

void TestLog::Detail(std::string_view detail) {
  text += "      ";
  text += detail;
  text += '\n';
}

void TestLog::AppendVerdict() {
  text += '\n';
  text += failures == 0 ? std::string("ALL PASSED") : std::to_string(failures) + " FAILURE(S)";
  text += '\n';
}

void TestLogView::Check(bool ok, std::string_view label) {
  text += ok ? "PASS  " : "FAIL  ";
  text += label;
  text += '\n';
  if (!ok) ++failures;
}

void ProgressLog::Write(std::string_view line) const {
  // Opened and closed on each call, so earlier lines are already in the file if a later step never
  // returns.
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << RbFixed((TestClockMs() - start_ms) / 1000.0, 1) << " s  " << line << '\n';
}

double TestClockMs() { return static_cast<double>(cinema::GeGetTimer()); }

std::string FormatTriple(const cinema::Vector& v) { return FormatTriple(cinema::RbVec3{v.x, v.y, v.z}); }

std::string FormatTriple(const cinema::RbVec3& v) {
  return RbFixed(v.x, 1) + " / " + RbFixed(v.y, 1) + " / " + RbFixed(v.z, 1);
}

uint64_t PictureFingerprint(const cinema::BaseBitmap* bitmap) {
  uint64_t h = 0x14650FB0739D0383ull;
  if (!bitmap || bitmap->GetBh() <= 0) return h;
  for (int32_t y = 0; y < bitmap->GetBh(); y += 3) {
    for (int32_t x = 0; x < bitmap->GetBw(); x += 3) {
      cinema::Int32 r = 0, g = 0, b = 0;
      bitmap->GetPixel(x, y, &r, &g, &b);
      // Packs the channels eight bits apart: 255, 128, 0 becomes 0xFF8000. Mixing them in one
      // after another makes the hash depend on where a colour sits, not only on which colours
      // occur.
      const uint64_t rgb = ((static_cast<uint64_t>(r) << 8 | static_cast<uint64_t>(g)) << 8) | static_cast<uint64_t>(b);
      h = (h ^ rgb) * 0x100000001B3ull;
    }
  }
  return h;
}

RbRigTextFlags ScanRigTableText(RbReport& report, const cinema::RbSceneData& scene, bool expand, bool flag_shifts) {
  RbRigTextFlags flags;
  if (report.sections.empty() || report.sections.front().blocks.empty()) return flags;
  // A reference into the caller's report: both switches stay as set here after the return.
  RbBlock& table = report.sections.front().blocks.front();
  table.expandStacks = expand;
  table.flagShifts = flag_shifts;
  for (const RbPage& page : PaginateReport(report, scene, {})) {
    for (const RbPageItem& item : page.items) {
      if (item.kind != RbItemKind::TextRun) continue;
      // Flags only turn on, so one matching item on some page is enough. A colour of 0.8, 0.1, 0.1
      // counts as red; white does not, because its green and blue are high too.
      flags.red = flags.red || (item.colour.r > 0.6 && item.colour.g < 0.3 && item.colour.b < 0.3);
      flags.legend = flags.legend || item.text.starts_with("In red:");
      flags.pitch = flags.pitch || item.text.find("8,8") != std::string::npos;
      flags.machines = flags.machines || item.text.find("machines") != std::string::npos;
    }
  }
  return flags;
}

}  // namespace talvo
