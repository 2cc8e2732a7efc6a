// demo-pictures: pictures of the module's drawn parts that need no scene, drawn by the code
// their tests read them with.
//
//   demo-pictures [--plugins DIR] config-areas OUT.png      the configuration dialog's areas with
//                                                           the first model of the sample database
//   demo-pictures report-inspector OUT.png                  the report editor's block inspector
//                                                           of each block kind side by side
#include <cstdio>
#include <filesystem>
#include <string>

#include "cinema/bitmap.h"
#include "cinema_testing.h"
#include "config_areas_picture.h"
#include "report/document/report_frame_store.h"
#include "report/editor/report_recording_host.h"
#include "report/scene/report_sample_data.h"
#include "report_inspector_picture.h"

using namespace cinema;

namespace {

int Usage() {
  std::fprintf(stderr, "usage: demo-pictures [--plugins DIR] config-areas|report-inspector OUT.png\n");
  return 2;
}

bool Save(const BaseBitmap* picture, const std::string& out) {
  if (!picture || picture->Save(Filename(std::filesystem::path(out))) != kImageOk) {
    std::fprintf(stderr, "demo-pictures: cannot write %s\n", out.c_str());
    return false;
  }
  std::printf("Wrote %s: %dx%d\n", out.c_str(), int(picture->GetBw()), int(picture->GetBh()));
  return true;
}

int ConfigAreas(const std::filesystem::path& plugins, const std::string& out) {
  const std::filesystem::path path = plugins / "modules" / "common_drave" / "data" / "db" / "projectors.db.enc";
  common_drave::ProjectorDatabase db(path);
  if (!db.Load()) {
    std::fprintf(stderr, "demo-pictures: cannot load the database %s\n", path.string().c_str());
    return 1;
  }
  common_drave::BrandCatalogue catalogue;
  demo_pictures::AreasDialog dlg;
  demo_pictures::PrepareAreas(dlg);
  std::string error;
  BaseBitmap* picture = demo_pictures::DrawAreasWithASampleModel(dlg, catalogue, db, &error);
  if (!picture) std::fprintf(stderr, "demo-pictures: %s\n", error.c_str());
  const bool saved = picture && Save(picture, out);
  BaseBitmap::Free(picture);
  dlg.Close();
  return saved ? 0 : 1;
}

int ReportInspector(const std::string& out) {
  talvo::RbReport report;
  cinema::RbSceneData scene = talvo::BuildSampleSceneData();
  talvo::RbFrameStore frames;
  talvo::RecordingHost host;
  talvo::RbCanvas canvas;
  talvo::RbEditor editor;
  report.nextId = 2;
  talvo::RbSection& section = report.sections.emplace_back();
  section.id = 1;
  section.title = "Settings";
  editor.report = &report;
  editor.scene = &scene;
  editor.frames = &frames;
  editor.host = &host;
  // The inspectors are measured on a canvas of the editor's, as in the Edit view.
  if (!canvas.Begin(260, 900)) return 1;
  canvas.FillRect(0, 0, 260, 900, editor.theme[talvo::kThemePanel]);
  editor.canvas = &canvas;
  editor.width = 260;
  editor.height = 900;
  const bool drawn = !talvo::demo_pictures::DrawInspectorsSideBySide(editor, canvas, section).empty();
  if (!drawn) std::fprintf(stderr, "demo-pictures: no drawing surface\n");
  const bool saved = drawn && Save(canvas.GetBitmap(), out);
  canvas.End();
  return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path plugins = std::filesystem::path(argv[0]).parent_path() / ".." / "plugin";
  int i = 1;
  if (i + 1 < argc && std::string(argv[i]) == "--plugins") {
    plugins = argv[i + 1];
    i += 2;
  }
  if (argc - i != 2) return Usage();
  const std::string what = argv[i], out = argv[i + 1];
  testing::ResetHost();
  int status = 2;
  if (what == "config-areas") status = ConfigAreas(plugins, out);
  else if (what == "report-inspector") status = ReportInspector(out);
  else return Usage();
  testing::ResetHost();
  return status;
}
