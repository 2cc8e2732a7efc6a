/*
 * Loads a scene file, logs what it holds, checks its rigs and then goes one of two ways. Without
 * the render flag it writes a snapshot and frees the document. With the flag it renders probe
 * pictures, hands the document to the host and opens a report window whose own test goes on after
 * the return. The document's passes must run first, since the rig checks walk the hierarchy that
 * they generate. Verdicts and details go to the TestLog, while the steps go to a progress file as
 * they happen.
 */
#include "report/selftest/report_scene_checks.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema/document.h"
#include "cinema/object.h"
#include "cinema/scene_file.h"
#include "projector/projector_params.h"
#include "projector/projector_switches.h"
#include "report/report_builder_dialog.h"
#include "report/document/report_document.h"
#include "report/scene/report_frame_renderer.h"
#include "report/document/report_frame_store.h"
#include "report/scene/report_scene_data.h"
#include "report/selftest/report_snapshot.h"
#include "report/tables/report_table.h"
#include "report/selftest/report_test_log.h"
#include "report/pages/report_text.h"
#include "report/selftest/report_window_check.h"

namespace talvo {
namespace {

using cinema::BaseBitmap;
using cinema::BaseDocument;
using cinema::BaseObject;
using cinema::RbProjectorInfo;
using cinema::RbRigUnit;
using cinema::RbSceneData;
using cinema::Vector;

constexpr double kProbeTimeLimit = 45;
constexpr cinema::Int32 kProbeWidth = 320, kProbeHeight = 200;
constexpr cinema::Int32 kTopWidth = 480, kTopHeight = 300;
// The size of the snapshot's editor view and of the report window.
constexpr cinema::Int32 kViewWidth = 1332, kViewHeight = 1212;

// The probes through the first projector's lens, rendered before the test pattern on / off pair.
struct LensProbe {
  // Appears in both the log and the progress file, and the tests match it word for word.
  const char* label;
  cinema::Int32 quality;
  cinema::Int32 engine_override;
  // Chooses the list given to the renderer: the first projector's key when true, the empty list
  // when false.
  bool pattern_on;
};
// The position in this table numbers the picture files, so the third row is saved as probe_3.png;
// moving a row changes which probe a file shows.
constexpr LensProbe kLensProbes[] = {
    {"standard renderer, content", 1, 0, false},
    {"viewport renderer, content", 0, -1, false},
    {"standard renderer, test pattern", 1, 0, true},
    {"viewport renderer, test pattern", 0, -1, true},
};

Vector ToVector(const cinema::RbVec3& v) { return Vector{v.x, v.y, v.z}; }

std::string ProjectorLine(const RbProjectorInfo& p) {
  std::string line = p.id + " " + p.name + " | " + p.brand + " " + p.model + " | " + p.lens + " | " +
                     std::to_string(p.resolutionWidth) + "x" + std::to_string(p.resolutionHeight) + " | lux " +
                     RbFixed(p.lux, 0) + " | tilt " + RbFixed(p.tilt, 1) + " | lens " +
                     FormatTriple(ToVector(p.position)) + " cm | HPB " + FormatTriple(ToVector(p.rotation)) +
                     " | shift " + RbFixed(p.rigShiftH, 2) + " / " + RbFixed(p.rigShiftV, 2) + " % | rig " +
                     std::to_string(p.rigRows) + "x" + std::to_string(p.rigColumns);
  // The two notes are independent: a rig whose image circle is unknown still gets the verdict
  // first, as in "fits, no image circle".
  line += p.rigFitsImageCircle ? " fits" : " does not fit";
  if (!p.imageCircleKnown) line += ", no image circle";
  return line;
}

// The two leading spaces set a machine's line deeper than its projector's. Machines are named by
// letter here, such as P2.a for slot 0,0, while CheckRigHierarchy names the same one P2.0,0.
std::string UnitLine(const RbProjectorInfo& p, const RbRigUnit& u) {
  std::string line = "  " + p.id + "." + RbUnitLetter(u.index) + " slot " + std::to_string(u.row) + "," +
                     std::to_string(u.column) + " | offset " + RbFixed(u.offsetH, 1) + " / " + RbFixed(u.offsetV, 1) +
                     " | lens " + FormatTriple(ToVector(u.position)) + " cm | HPB " +
                     FormatTriple(ToVector(u.rotation)) + " | shift " + RbFixed(u.shiftH, 2) + " / " +
                     RbFixed(u.shiftV, 2) + " %";
  // The miss distance and the two overshoot notes hang on separate flags, so a line can carry one,
  // several or none of them.
  if (u.outOfRange) line += " | lands " + RbFixed(u.missDistance, 1) + " cm off";
  if (u.overshootH) line += " H short";
  if (u.overshootV) line += " V short";
  return line;
}

void DescribeScene(const RbSceneData& scene, TestLog& log) {
  log.Detail("scene: " + std::to_string(scene.projectors.size()) + " projector(s), " +
             std::to_string(scene.cameras.size()) + " camera choice(s), database " +
             (scene.databaseLabel.empty() ? std::string("unknown") : scene.databaseLabel));
  for (const RbProjectorInfo& p : scene.projectors) {
    log.Detail(ProjectorLine(p));
    // A single machine gets no line of its own. CheckRigs uses the same bound, so the projectors
    // listed with machines here are the ones whose hierarchy is checked.
    if (p.units.size() > 1)
      for (const RbRigUnit& u : p.units) log.Detail(UnitLine(p, u));
  }
}

// The largest distance of the matrix's axes from the unit axes.
double AxesDeviation(const cinema::Matrix& m) {
  // The matrix's offset is left out, so a machine may sit anywhere in the rig. A turn of 0.01
  // radians moves two axes by about 0.01, far above the 0.000001 that the caller allows.
  return std::max({cinema::Length(m.v1 - Vector{1, 0, 0}), cinema::Length(m.v2 - Vector{0, 1, 0}),
                   cinema::Length(m.v3 - Vector{0, 0, 1})});
}

void CheckRigs(const BaseDocument* doc, const RbSceneData& scene, TestLog& log) {
  // Records and objects are paired by index, which relies on both lists following the same order.
  // The loop stops at the shorter list, so neither index can run past its end.
  const std::vector<BaseObject*> objects = ListProjectorsInDocument(doc);
  for (size_t j = 0; j < scene.projectors.size() && j < objects.size(); ++j)
    if (scene.projectors[j].units.size() > 1) CheckRigHierarchy(scene.projectors[j], objects[j], log);
}

std::string Seconds(double since_ms) { return RbFixed((TestClockMs() - since_ms) / 1000.0, 2) + " s"; }

const char* PictureWord(const BaseBitmap* bitmap) { return bitmap ? "picture" : "no picture"; }

// Saves the probe's picture, when there is one, and frees it.
void KeepProbe(BaseBitmap* bitmap, const std::filesystem::path& file) {
  // A failed render leaves no file behind. After the call the caller's pointer is dangling, so the
  // picture must be compared before it is passed in.
  if (bitmap == nullptr) return;
  SavePng(bitmap, file);
  BaseBitmap::Free(bitmap);
}

void RunRenderProbes(const BaseDocument* doc, const RbSceneData& scene, const std::filesystem::path& folder,
                     const ProgressLog& progress, TestLog& log) {
  // Needs at least one projector, because front() on an empty vector is undefined; RunSceneChecks
  // tests for that before the call.
  const std::string& first = scene.projectors.front().id;
  const std::string& key = scene.projectors.front().key;
  const std::vector<std::string> first_only = {key}, none;
  int k = 1;
  for (const LensProbe& probe : kLensProbes) {
    progress.Write(std::string("probe ") + probe.label + " from " + first);
    // Declared inside the loop so that one probe's failure text cannot show up in the line of the
    // next.
    std::string failure;
    const double start = TestClockMs();
    BaseBitmap* bitmap =
        RenderReportFrame(doc, key, kProbeWidth, kProbeHeight, probe.quality, probe.pattern_on ? first_only : none,
                          failure, kProbeTimeLimit, probe.engine_override, std::string(), none);
    // The time is read before the picture is saved, so writing the PNG does not count towards it.
    const std::string outcome = std::string(PictureWord(bitmap)) + " in " + Seconds(start);
    progress.Write("  " + outcome + (failure.empty() ? "" : " -- " + failure));
    log.Detail(std::string("probe ") + probe.label + ": " + outcome + (failure.empty() ? "" : " (" + failure + ")"));
    // The number goes up even when there is no picture, so the later files keep the numbers of
    // their rows.
    KeepProbe(bitmap, folder / ("probe_" + std::to_string(k++) + ".png"));
  }

  progress.Write("probe test pattern on / off from " + first);
  std::string failure;
  BaseBitmap* card = RenderReportFrame(doc, key, kProbeWidth, kProbeHeight, 0, first_only, failure, kProbeTimeLimit, -1,
                                       std::string(), none);
  // The reverse of the card's call: the first projector's key moves from the test pattern list to
  // the last argument, and the size, quality and time limit stay equal, so a difference comes from
  // the pattern.
  BaseBitmap* content = RenderReportFrame(doc, key, kProbeWidth, kProbeHeight, 0, none, failure, kProbeTimeLimit, -1,
                                          std::string(), first_only);
  // Also guards the fingerprints below: with a picture missing they are not taken and the check
  // fails.
  const bool both = card != nullptr && content != nullptr;
  log.Check(both && PictureFingerprint(content) != PictureFingerprint(card),
            "renders: 'Show test pattern' changes the picture (card vs content)");
  KeepProbe(card, folder / "probe_card.png");
  KeepProbe(content, folder / "probe_content.png");
  progress.Write(both ? std::string("  two pictures") : "  missing picture -- " + failure);

  progress.Write("probe top view");
  std::string top_failure;
  BaseBitmap* top = RenderReportFrame(doc, "top", kTopWidth, kTopHeight, 0, none, top_failure, kProbeTimeLimit, -1,
                                      std::string(), none);
  // Read straight after the top view's render and logged even when that gave no picture, so the
  // framing can be studied in a failed run too.
  const std::string framing = TopViewFramingLine();
  progress.Write(std::string("  ") + PictureWord(top) + " -- " + framing +
                 (top_failure.empty() ? "" : " -- " + top_failure));
  log.Detail("probe top view: " + framing);
  KeepProbe(top, folder / "probe_top.png");
}

// The window of the last run with the render flag, kept while its test goes on on the window's
// timer after the checks have returned; a later run closes and replaces it.
std::unique_ptr<cinema::ReportBuilderDialog>& SceneCheckWindow() {
  // A static local is made at the first call and lives until the program ends, which lets the
  // window outlast RunSceneChecks.
  static std::unique_ptr<cinema::ReportBuilderDialog> window;
  return window;
}

// Opens the report window on the active document and starts its test there; false when the
// window cannot be made or opened.
bool OpenReportWindow(const std::filesystem::path& folder) {
  std::unique_ptr<cinema::ReportBuilderDialog>& window = SceneCheckWindow();
  // The earlier window is closed while its object still exists; the reset that follows deletes it.
  if (window) window->Close();
  window.reset(new (std::nothrow) cinema::ReportBuilderDialog);
  // The null test comes first because the nothrow new can give null. When Open fails, the object
  // stays in the holder until the next run replaces it.
  if (!window || !window->Open(cinema::kDialogAsync, 0, -1, -1, kViewWidth, kViewHeight)) return false;
  // Starts the test without waiting for it, so true means that the window opened and says nothing
  // about the outcome of its test.
  StartWindowTest(*window, folder);
  return true;
}

}  // namespace

void CheckRigHierarchy(const cinema::RbProjectorInfo& p, const cinema::BaseObject* op, TestLog& log) {
  // The cache exists once the document's passes have run; an object on which they never ran fails
  // the first check and ends the function with that one line.
  const BaseObject* root = op ? op->GetCache() : nullptr;
  log.Check(root != nullptr, p.id + ": the rig has been built");
  if (root == nullptr) return;
  size_t built = 0;
  for (const BaseObject* child = root->GetDown(); child != nullptr; child = child->GetNext()) {
    const cinema::BaseContainer* bc = child->GetDataInstance();
    // Direct children without a row entry are not machines of the rig and are passed over without
    // a line in the log.
    if (bc == nullptr || !bc->Contains(kProjUnitRow)) continue;
    const int32_t row = bc->GetInt32(kProjUnitRow), column = bc->GetInt32(kProjUnitColumn);
    const std::string label = p.id + "." + std::to_string(row) + "," + std::to_string(column);
    const RbRigUnit* unit = nullptr;
    for (const RbRigUnit& u : p.units)
      if (u.row == row && u.column == column) unit = &u;
    // A machine with no table line fails here, skips the three comparisons and is not counted, so
    // the total at the end fails as well.
    log.Check(unit != nullptr, label + " built machine has a line in the table");
    if (unit == nullptr) continue;
    // GetMg gives the position with the parents applied, to match the table's scene coordinates,
    // while GetMl further down gives the machine's placement within the rig.
    const Vector table = ToVector(unit->position), cache = child->GetMg().off;
    log.Check(cinema::Length(table - cache) < 0.5, label + " lens exit is where the cache puts it: table " +
                                                       FormatTriple(table) + " cache " + FormatTriple(cache));
    log.Check(AxesDeviation(child->GetMl()) < 0.000001, label + " stands parallel to the rig");
    // Both angles come from the record, so this tests the table against itself; the generated
    // machine's own direction is covered by the axes check above.
    const Vector unit_hpb = ToVector(unit->rotation), rig_hpb = ToVector(p.rotation);
    log.Check(cinema::Length(unit_hpb - rig_hpb) < 0.001, label + " points where the rig points: table HPB " +
                                                              FormatTriple(unit_hpb) + " rig HPB " +
                                                              FormatTriple(rig_hpb));
    ++built;
  }
  // Finds the opposite case too, a table line for which no machine was built. With two lines and
  // one matched machine it reads "1 built, 2 lines" and fails.
  log.Check(built == p.units.size(), p.id + ": one built machine per table line (" + std::to_string(built) +
                                         " built, " + std::to_string(p.units.size()) + " lines)");
}

void RunSceneChecks(const std::filesystem::path& folder, const std::filesystem::path& scene_file, bool render,
                    TestLog& log) {
  const ProgressLog progress{folder / "report_progress.txt", TestClockMs()};
  const std::string file = scene_file.string();

  progress.Write("loading " + file);
  std::string error;
  BaseDocument* doc = cinema::LoadDocument(cinema::Filename(scene_file), &error);
  log.Check(doc != nullptr,
            "scene loads: " + file + (doc != nullptr || error.empty() ? std::string() : " (" + error + ")"));
  // Nothing has been allocated at this point, so there is nothing to free, and the log keeps its
  // single failing line.
  if (doc == nullptr) return;
  progress.Write("loaded; building caches");
  // Generates the rigs' hierarchies, without which CheckRigs would find no cache on the objects.
  doc->ExecutePasses(true, true, true, 0);
  progress.Write("caches built");
  const std::unique_ptr<RbSceneData> scene = BuildSceneData(doc);

  DescribeScene(*scene, log);
  CheckRigs(doc, *scene, log);
  progress.Write("scene read: " + std::to_string(scene->projectors.size()) + " projector(s), " +
                 std::to_string(scene->cameras.size()) + " camera choice(s)");

  if (!render) {
    progress.Write("snapshot");
    RbFrameStore frames;
    WriteReportSnapshot(folder, "scene", MakeDemoReport(*scene), *scene, frames, kViewWidth, kViewHeight, 0, 0, log);
    // The document was never given to the host on this path, so it has to be freed here, after the
    // snapshot.
    BaseDocument::Free(doc);
    return;
  }

  if (!scene->projectors.empty()) RunRenderProbes(doc, *scene, folder, progress, log);
  progress.Write("opening the Report Builder window");
  cinema::InsertBaseDocument(doc);  // the host's from now on
  // Made active before the window opens, because the window takes the active document as its own.
  cinema::SetActiveDocument(doc);
  log.Check(OpenReportWindow(folder), "window: the Report Builder opens on the scene");
  log.Detail("renders run in the window: see dialog_test.txt and dialog_progress.txt");
}

}  // namespace talvo
