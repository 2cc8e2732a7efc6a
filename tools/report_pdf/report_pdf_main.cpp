// report-pdf: the installation report of a scene as its PDF, the module running inside the
// headless host as the application runs it. The report stored in the scene is used, else the
// demo content for that scene; --render renders every frame first, one at a time, as the
// report window's timer does.
//
//   report-pdf [--plugins DIR] [--render] [--copies N] [--title TEXT] OUT.pdf [scene.scene.json]
//   report-pdf --help
//
// Without a scene the report is laid out for an empty document. --copies adds N copies of the
// scene's first projector in a row beside it, for tables that run over several pages.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "cinema/scene_file.h"
#include "module_session.h"
#include "projector_copies.h"
#include "report/document/report_frame_store.h"
#include "report/flow/report_pages.h"
#include "report/pages/report_pdf.h"
#include "report/document/report_storage.h"

using namespace cinema;

namespace {

constexpr const char* kSynopsis =
    "usage: report-pdf [--plugins DIR] [--render] [--copies N] [--title TEXT] OUT.pdf [scene.scene.json]\n";

// The options, one line each, as --help prints them.
constexpr const char* kOptionLines[][2] = {
    {"--plugins DIR", "the plug-in folder (by default ../plugin beside the program)"},
    {"--render", "renders every frame of the report first, one at a time, as the report window does"},
    {"--copies N", "adds N copies of the scene's first projector in a row beside it"},
    {"--title TEXT", "the report's title in place of the one stored in the scene (or the demo's)"},
    {"--help", "prints this help"},
    {"OUT.pdf", "the PDF file to write"},
    {"scene.scene.json", "the scene: the report stored in it, else the demo content (none: an empty one)"},
};

// A command line not understood: the synopsis on stderr, status 2.
int Usage(const std::string& why) {
  std::fprintf(stderr, "report-pdf: %s\n%s(report-pdf --help lists the options)\n", why.c_str(), kSynopsis);
  return 2;
}

int Help() {
  std::printf("%s\n", kSynopsis);
  for (const auto& [form, help] : kOptionLines) std::printf("  %-20s %s\n", form, help);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path plugins = std::filesystem::path(argv[0]).parent_path() / ".." / "plugin";
  bool render = false;
  int copies = 0;
  std::string out, scene, title;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool has_value = i + 1 < argc;
    if (a == "--help" || a == "-h") return Help();
    if ((a == "--plugins" || a == "--copies" || a == "--title") && !has_value) return Usage(a + " takes a value");
    if (a == "--plugins") {
      plugins = argv[++i];
    } else if (a == "--render") {
      render = true;
    } else if (a == "--copies") {
      const std::string n = argv[++i];
      char* end = nullptr;
      const long value = std::strtol(n.c_str(), &end, 10);
      if (n.empty() || *end != '\0' || value < 0 || value > 1000) return Usage("--copies takes 0 to 1000, not " + n);
      copies = int(value);
    } else if (a == "--title") {
      title = argv[++i];
    } else if (a.starts_with("-")) {
      return Usage("unknown option " + a);
    } else if (out.empty()) {
      out = a;
    } else if (scene.empty()) {
      if (!a.ends_with(".scene.json")) return Usage(a + ": a scene file's name ends in \".scene.json\"");
      scene = a;
    } else {
      return Usage("one scene at a time, not also " + a);
    }
  }
  if (out.empty()) return Usage("no OUT.pdf");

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
