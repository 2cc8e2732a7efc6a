// report-pdf: the installation report of a scene as its PDF, the module running inside the
// headless host as the application runs it. The report stored in the scene is used, else the
// demo content for that scene; --render renders every frame first, one at a time, as the
// report window's timer does.
//
//   report-pdf [--plugins DIR] [--render] [--copies N] [--title TEXT] OUT.pdf [scene.scene.json]
//
// Without a scene the report is laid out for an empty document. --copies adds N copies of the
// scene's first projector in a row beside it, for tables that run over several pages.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "cinema/scene_file.h"
#include "module_session.h"
#include "projector_copies.h"
#include "report/report_frame_store.h"
#include "report/report_pages.h"
#include "report/report_pdf.h"
#include "report/report_storage.h"

using namespace cinema;

namespace {

int Usage() {
  std::fprintf(stderr, "usage: report-pdf [--plugins DIR] [--render] [--copies N] [--title TEXT] OUT.pdf "
                       "[scene.scene.json]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path plugins = std::filesystem::path(argv[0]).parent_path() / ".." / "plugin";
  bool render = false;
  int copies = 0;
  std::string out, scene, title;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--plugins" && i + 1 < argc) plugins = argv[++i];
    else if (a == "--render") render = true;
    else if (a == "--copies" && i + 1 < argc) copies = std::max(0, std::atoi(argv[++i]));
    else if (a == "--title" && i + 1 < argc) title = argv[++i];
    else if (a.rfind("--", 0) == 0) return Usage();
    else if (out.empty()) out = a;
    else if (scene.empty()) scene = a;
    else return Usage();
  }
  if (out.empty()) return Usage();

  if (!talvo::StartModuleSession(plugins, "report-pdf")) return 1;

  int status = 0;
  std::string error;
  BaseDocument* doc = scene.empty() ? BaseDocument::Alloc() : LoadDocument(Filename(std::filesystem::path(scene)), &error);
  if (doc == nullptr) {
    std::fprintf(stderr, "report-pdf: cannot open %s: %s\n", scene.c_str(), error.c_str());
    status = 1;
  } else {
    talvo::ActivateEvaluated(doc, [copies](BaseDocument* d) { talvo::AddProjectorCopies(d, copies); });

    const std::unique_ptr<RbSceneData> data = talvo::BuildSceneData(doc);
    talvo::RbReport report = talvo::MakeDemoReport(*data);
    talvo::LoadReportFromDocument(doc, &report);
    if (!title.empty()) report.title = title;
    talvo::RbFrameStore store;
    if (render) {
      for (const talvo::RbSection& section : report.sections)
        for (const talvo::RbBlock& block : section.blocks) store.QueueBlock(block, *data);
      for (std::string failure; store.RenderNext(doc, report, *data, failure); failure.clear())
        if (!failure.empty()) std::fprintf(stderr, "report-pdf: a frame was not rendered: %s\n", failure.c_str());
    }
    const std::vector<talvo::RbPage> pages = talvo::PaginateReport(
        report, *data, [&store](int b, int f) { return store.ExportFrameState(b, f); });
    if (talvo::WriteReportPdf(Filename(std::filesystem::path(out)), pages, report.title,
                              [&store](int b, int f) { return store.GetPicture(b, f); }, &error)) {
      std::printf("Wrote %s: %zu pages\n", out.c_str(), pages.size());
    } else {
      std::fprintf(stderr, "report-pdf: %s\n", error.c_str());
      status = 1;
    }
  }
  talvo::EndModuleSession();
  return status;
}
