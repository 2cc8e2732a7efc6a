// report-editor-png: the installation report's editor as a picture, the module running inside
// the headless host. The report stored in the scene is used, else the demo content for that
// scene; without a scene, the demo content of the self tests' sample scene data. --render
// renders every frame first, one at a time, as the report window's timer does.
//
//   report-editor-png [--plugins DIR] [--render] [--mode edit|pages] [--select N] [--scroll PX]
//                     [--hover X,Y] [--size WxH] [--scale S] [--theme dark|light] OUT.png
//                     [scene.scene.json]
//
// --select picks the report's N-th block (from 1, sections in order); --hover puts the pointer
// at a pixel of the picture; --theme light draws with the theme of a light interface.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "module_session.h"
#include "cinema/bitmap.h"
#include "cinema/scene_file.h"
#include "report/pages/report_canvas.h"
#include "report/editor/report_editor_input.h"
#include "report/document/report_frame_store.h"
#include "report/flow/report_pages.h"
#include "report/scene/report_sample_data.h"
#include "report/document/report_storage.h"

using namespace cinema;

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: report-editor-png [--plugins DIR] [--render] [--mode edit|pages] [--select N] [--scroll PX] "
               "[--hover X,Y] [--size WxH] [--scale S] [--theme dark|light] OUT.png [scene.scene.json]\n");
  return 2;
}

struct Options {
  bool render = false;
  bool pages = false;
  int select = 0;
  double scroll = 0;
  double hover_x = -1, hover_y = -1;
  int width = 1600, height = 1000;
  double scale = 1;
  bool light = false;
  std::string out, scene;
};

// The block id of the report's n-th block (from 1), or 0.
int32_t NthBlockId(const talvo::RbReport& report, int n) {
  for (const talvo::RbSection& section : report.sections)
    for (const talvo::RbBlock& block : section.blocks)
      if (--n == 0) return block.id;
  return 0;
}

int DrawPicture(const Options& o, BaseDocument* doc, RbSceneData& data) {
  talvo::RbReport report = talvo::MakeDemoReport(data);
  if (doc) talvo::LoadReportFromDocument(doc, &report);
  talvo::RbFrameStore store;
  if (o.render && doc) {
    for (const talvo::RbSection& section : report.sections)
      for (const talvo::RbBlock& block : section.blocks) store.QueueBlock(block, data);
    for (std::string failure; store.RenderNext(doc, report, data, failure); failure.clear())
      if (!failure.empty()) std::fprintf(stderr, "report-editor-png: a frame was not rendered: %s\n", failure.c_str());
  }
  const talvo::RbFrameStateSource state = [&store](int b, int f) { return store.EditorFrameState(b, f); };
  std::vector<talvo::RbPage> pages = talvo::PaginateReport(report, data, state);
  talvo::RbHitMap hit_map = talvo::BuildHitMap(report, data, state);

  talvo::RbEditor editor;
  editor.report = &report;
  editor.scene = &data;
  editor.frames = &store;
  editor.pages = &pages;
  editor.hit_map = &hit_map;
  if (o.light) editor.theme = talvo::RbThemeFor({0.8, 0.8, 0.8}, {0.1, 0.1, 0.1});
  editor.mode = o.pages ? talvo::Pages : talvo::Edit;
  editor.selected_block_id = NthBlockId(report, o.select);
  if (o.select > 0 && editor.selected_block_id == 0) {
    std::fprintf(stderr, "report-editor-png: the report has no block %d\n", o.select);
    return 1;
  }
  editor.pointer_x = o.hover_x;
  editor.pointer_y = o.hover_y;

  talvo::RbCanvas canvas;
  // The first drawing finds the content height that the scroll is kept within.
  for (int pass = 0; pass < 2; ++pass) {
    if (!canvas.Begin(o.width, o.height)) {
      std::fprintf(stderr, "report-editor-png: no drawing surface of %dx%d\n", o.width, o.height);
      return 1;
    }
    if (pass == 1) editor.edit_scroll = editor.pages_scroll = o.scroll;
    talvo::DrawEditor(editor, canvas, o.width, o.height, o.scale);
    canvas.End();
  }
  const BaseBitmap* picture = canvas.GetBitmap();
  if (!picture || picture->Save(Filename(std::filesystem::path(o.out))) != kImageOk) {
    std::fprintf(stderr, "report-editor-png: cannot write %s\n", o.out.c_str());
    return 1;
  }
  std::printf("Wrote %s: %dx%d, %s mode, %zu pages\n", o.out.c_str(), o.width, o.height, o.pages ? "Pages" : "Edit",
              pages.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path plugins = std::filesystem::path(argv[0]).parent_path() / ".." / "plugin";
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool has_value = i + 1 < argc;
    if (a == "--plugins" && has_value) plugins = argv[++i];
    else if (a == "--render") o.render = true;
    else if (a == "--mode" && has_value) {
      const std::string mode = argv[++i];
      if (mode != "edit" && mode != "pages") return Usage();
      o.pages = mode == "pages";
    } else if (a == "--select" && has_value) o.select = std::atoi(argv[++i]);
    else if (a == "--scroll" && has_value) o.scroll = std::atof(argv[++i]);
    else if (a == "--hover" && has_value) {
      if (std::sscanf(argv[++i], "%lf,%lf", &o.hover_x, &o.hover_y) != 2) return Usage();
    } else if (a == "--size" && has_value) {
      if (std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2 || o.width < 1 || o.height < 1 ||
          o.width > 8192 || o.height > 8192)
        return Usage();
    } else if (a == "--scale" && has_value) {
      o.scale = std::atof(argv[++i]);
      if (!(o.scale >= 0.8 && o.scale <= 3)) return Usage();
    } else if (a == "--theme" && has_value) {
      const std::string theme = argv[++i];
      if (theme != "dark" && theme != "light") return Usage();
      o.light = theme == "light";
    } else if (a.rfind("--", 0) == 0) return Usage();
    else if (o.out.empty()) o.out = a;
    else if (o.scene.empty()) o.scene = a;
    else return Usage();
  }
  if (o.out.empty()) return Usage();

  if (!talvo::StartModuleSession(plugins, "report-editor-png")) return 1;

  int status = 0;
  if (o.scene.empty()) {
    RbSceneData data = talvo::BuildSampleSceneData();
    status = DrawPicture(o, nullptr, data);
  } else {
    std::string error;
    BaseDocument* doc = LoadDocument(Filename(std::filesystem::path(o.scene)), &error);
    if (doc == nullptr) {
      std::fprintf(stderr, "report-editor-png: cannot open %s: %s\n", o.scene.c_str(), error.c_str());
      status = 1;
    } else {
      talvo::ActivateEvaluated(doc, [](BaseDocument*) {});
      const std::unique_ptr<RbSceneData> data = talvo::BuildSceneData(doc);
      status = DrawPicture(o, doc, *data);
    }
  }
  talvo::EndModuleSession();
  return status;
}
