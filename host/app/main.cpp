// headless-host: loads the modules of the plug-in folder through their entry function, as the
// host application does, sends the start-up messages (and runs the windows the modules open
// then until they close), opens and evaluates the scene files and prints what it holds, then
// ends the modules.
//
//   headless-host [--plugins DIR] [--save DIR] [--config NAME=VALUE ...] [--pref PLUGIN_ID ID=NUMBER ...]
//                 [--view VIEW_OR_CAMERA OUT.png] [--view-param ID=NUMBER ...] [--render CAMERA OUT.png] [--video-post ID[:P=V,...]] [--size WxH]
//                 [--input FILE.json] [--tool ID] [--attributes OBJECT_NAME ...] [--set OBJECT_NAME ID=VALUE ...]
//                 [--attributes-png OUT.png] [--attributes-tab GROUP ...] [--dialog COMMAND_ID OUT.png]
//                 [--select OBJECT_NAME ...] [--wait-for FILE] [scene.scene.json ...] [module arguments ...]
//
// The plug-in folder is DIR, by default ../plugin beside the program (build/plugin for
// build/bin/headless-host), wherever the program is started from.
// --config sets a host configuration variable before the modules load.
// --wait-for holds the scenes back (at most 60 s) until FILE exists: a test lets the modules'
// start-up work get where it wants first.
// --pref sets a number in a plug-in's world preferences once the modules have started, before
// the scenes open (as a user's saved preference).
// --view draws a view of each scene into a PNG: perspective, top, right, front, or the name of
// a camera of the scene (seen from the perspective view); --input first plays a scripted
// input timeline into that view; --tool makes the registered tool of that identifier the
// active one (its cursor, clicks and drawing) for the input and the picture.
// --view-param sets a parameter of that view before it draws (keeping its integer or float
// type; the luma map overlay's switch is 1072=1).
// --dialog runs the command on each scene, takes the dialog it opened, plays the --input
// timeline into it (instead of a view; positions in screen pixels) and writes its picture.
// --attributes prints the object's attribute page instead of the scene listing; --set first
// applies an edit through the object's parameter access (in the order given);
// --attributes-png selects the --attributes objects together and writes the attribute
// manager's page of that selection, custom interfaces drawn by themselves; --attributes-tab
// limits it to the tabs of those top-level groups.
// --select selects the objects (after the edits, before the dialog and the view).
// --render renders each scene through the camera of that name, or OBJECT/CAMERA for the camera
// within that object, into the PNG (render_command.h).
// --video-post ID[:PARAM=VALUE,...] (repeatable) adds a video post of that type, with those
// parameters, to the scenes' render data (for --view and --render).
// --size gives the size of both pictures.
// Arguments ending in ".scene.json" are scene files, unless they begin with "-" (a module's
// option with a scene as its value); every other argument but the host's own options goes to
// the modules as the host's command line (message 1002).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cinema/config_vars.h"
#include "cinema/console.h"
#include "cinema/document.h"
#include "cinema/files.h"
#include "cinema/host_app.h"
#include "cinema/plugins.h"
#include "cinema/scene_file.h"
#include "cinema/tools.h"
#include "cinema/view.h"
#include "attribute_view.h"
#include "cinema/view_drawing.h"
#include "cinema/view_input.h"
#include "cinema/bitmap.h"
#include "cinema/dialog.h"
#include "render_command.h"

using namespace cinema;

namespace {

std::string ValueText(const GeData& d) {
  char buf[160];
  switch (DataType(d.GetType())) {
    case DataType::None: return "(none)";
    case DataType::Int32: return std::to_string(d.GetInt32());
    case DataType::Int64: return std::to_string(d.GetInt64());
    case DataType::Float: std::snprintf(buf, sizeof buf, "%.10g", d.GetFloat()); return buf;
    case DataType::Vector: {
      const Vector v = d.GetVector();
      std::snprintf(buf, sizeof buf, "(%.10g, %.10g, %.10g)", v.x, v.y, v.z);
      return buf;
    }
    case DataType::Matrix: return "(matrix)";
    case DataType::String: return "\"" + d.GetString().GetUtf8() + "\"";
    case DataType::Filename: return "file \"" + d.GetFilename().GetString().GetUtf8() + "\"";
    case DataType::Link: std::snprintf(buf, sizeof buf, "link %016llx", (unsigned long long)d.GetBaseLink().GetGuid()); return buf;
    case DataType::Container: return "(container of " + std::to_string(d.GetContainer()->Entries().size()) + ")";
  }
  return "(data of type " + std::to_string(d.GetType()) + ")";
}

// A generator's cache tree: type and name of each object, with the point and polygon count of
// each polygon object.
void PrintCache(const BaseObject* op, int depth) {
  for (; op; op = op->GetNext()) {
    std::printf("%*s(cache: type %d \"%s\"", depth * 2, "", int(op->GetType()), op->GetName().GetUtf8().c_str());
    if (op->GetType() == kObjectPolygon) {
      const auto* mesh = static_cast<const PolygonObject*>(op);
      std::printf(", %d points, %d polygons", int(mesh->GetPointCount()), int(mesh->GetPolygonCount()));
    }
    std::printf(")\n");
    PrintCache(op->GetDown(), depth + 1);
  }
}

void PrintObjects(BaseObject* op, int depth) {
  for (; op; op = op->GetNext()) {
    std::string kind;
    if (auto p = FindPlugin(op->GetType(), PluginKind::Object)) kind = " \"" + p->name.GetUtf8() + "\"";
    std::printf("%*sobject type %d%s \"%s\" id %016llx\n", depth * 2, "", int(op->GetType()), kind.c_str(),
                op->GetName().GetUtf8().c_str(), (unsigned long long)op->GetGUID());
    for (const auto& [id, stored] : op->GetDataInstance()->Entries()) {
      GeData value;
      op->GetParameter(DescID(id), value);  // read back through the host, as a user would
      std::printf("%*s  %d = %s\n", depth * 2, "", int(id), ValueText(value).c_str());
    }
    PrintCache(op->GetCache(), depth + 1);
    PrintObjects(op->GetDown(), depth + 1);
  }
}

// <folder of the running program>/../plugin; the program's own path comes from /proc/self/exe
// (argv[0] made absolute where that cannot be read).
std::filesystem::path DefaultPluginFolder(const char* argv0) {
  std::error_code ec;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || program.empty()) program = std::filesystem::absolute(argv0, ec);
  return (program.parent_path() / ".." / "plugin").lexically_normal();
}

bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The view of --view, --size and --input.
struct ViewRequest {
  std::string view;  // empty: none
  std::string out;
  Int32 width = 800, height = 600;
  std::string input;
  Int32 tool = 0;
  std::vector<std::pair<Int32, double>> params;  // --view-param
};

bool ParseSize(const std::string& text, Int32* width, Int32* height) {
  int w = 0, h = 0;
  char x = 0, rest = 0;
  if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || x != 'x') return false;
  if (w < 1 || h < 1 || w > 8192 || h > 8192) return false;
  *width = w;
  *height = h;
  return true;
}

// Plays the input into the requested view of the document, draws it and saves the picture.
bool DrawRequestedView(BaseDocument* doc, const ViewRequest& request) {
  static const char* const kStandard[] = {"perspective", "top", "right", "front"};
  Int32 index = -1;
  for (Int32 i = 0; i < kViewCount; ++i)
    if (request.view == kStandard[i]) index = i;
  BaseObject* camera = nullptr;
  if (index < 0) {
    camera = doc->SearchObject(request.view);
    if (!camera || camera->GetType() != kObjectCamera) {
      std::fprintf(stderr, "headless-host: no view or camera \"%s\"\n", request.view.c_str());
      return false;
    }
    index = static_cast<Int32>(StandardView::Perspective);
  }
  BaseDraw* bd = doc->GetBaseDraw(index);
  doc->SetActiveBaseDraw(index);
  bd->SetFrame(request.width, request.height);
  bd->SetSceneCamera(camera);
  for (const auto& [id, value] : request.params) {
    BaseContainer* bc = bd->GetDataInstance();
    if (bc->GetType(id) == Int32(DataType::Float))
      bc->SetFloat(id, value);
    else
      bc->SetInt32(id, Int32(value));
  }
  Vector min, max;
  if (!camera && GetSceneBounds(doc, &min, &max)) bd->FrameBox(min, max);
  if (request.tool) SetActiveToolId(doc, request.tool);
  if (!request.input.empty()) {
    InputTimeline timeline;
    std::string error;
    if (!LoadInputTimeline(Filename(std::filesystem::path(request.input)), &timeline, &error)) {
      std::fprintf(stderr, "headless-host: %s: %s\n", request.input.c_str(), error.c_str());
      return false;
    }
    const ViewInput input = PlayViewInput(doc, bd, timeline);
    doc->ExecutePasses(true, true, true);
    host::RunMainThreadJobs();
    std::printf("Input %s: %zu events, %zu handle drags\n", request.input.c_str(), timeline.events.size(),
                input.HandleDrags().size());
  }
  BaseBitmap* bmp = BaseBitmap::Alloc();
  const bool ok = bmp && RenderView(doc, bd, bmp) && bmp->Save(Filename(std::filesystem::path(request.out))) == kImageOk;
  BaseBitmap::Free(bmp);
  if (!ok) {
    std::fprintf(stderr, "headless-host: cannot draw the view into %s\n", request.out.c_str());
    return false;
  }
  std::printf("View %s: %s (%dx%d)\n", request.view.c_str(), request.out.c_str(), int(request.width),
              int(request.height));
  return true;
}

// The dialog of --dialog: the command, its picture, the input played into it.
struct DialogRequest {
  Int32 command = 0;
  std::string out;
};

bool DrawRequestedDialog(BaseDocument* doc, const DialogRequest& request, const std::string& input) {
  CommandData* command = FindCommandPlugin(request.command);
  if (!command) {
    std::fprintf(stderr, "headless-host: no command %d\n", int(request.command));
    return false;
  }
  const std::vector<GeDialog*> before = OpenDialogs();
  if (!command->Execute(doc)) std::fprintf(stderr, "headless-host: command %d failed\n", int(request.command));
  host::RunMainThreadJobs();
  GeDialog* dialog = nullptr;
  for (GeDialog* d : OpenDialogs())
    if (std::find(before.begin(), before.end(), d) == before.end()) dialog = d;
  if (!dialog && !before.empty()) dialog = before.back();  // the command brought its open dialog forward
  if (!dialog) {
    std::fprintf(stderr, "headless-host: command %d opened no dialog\n", int(request.command));
    return false;
  }
  std::size_t events = 0;
  if (!input.empty()) {
    InputTimeline timeline;
    std::string error;
    if (!LoadInputTimeline(Filename(std::filesystem::path(input)), &timeline, &error)) {
      std::fprintf(stderr, "headless-host: %s: %s\n", input.c_str(), error.c_str());
      return false;
    }
    events = timeline.events.size();
    PlayDialogInput(dialog, timeline);
    host::RunMainThreadJobs();
  }
  if (!dialog->IsOpen()) {
    std::fprintf(stderr, "headless-host: the dialog of command %d closed\n", int(request.command));
    return false;
  }
  BaseBitmap* picture = DrawDialog(dialog);
  const bool saved = picture && picture->Save(Filename(std::filesystem::path(request.out))) == kImageOk;
  if (saved)
    std::printf("Dialog %d \"%s\": %s (%dx%d), %zu input events\n", int(request.command),
                dialog->GetTitle().GetUtf8().c_str(), request.out.c_str(), int(picture->GetBw()),
                int(picture->GetBh()), events);
  else
    std::fprintf(stderr, "headless-host: cannot write %s\n", request.out.c_str());
  BaseBitmap::Free(picture);
  return saved;
}

// Windows that the modules opened on their own while the host started (a self test's window)
// work on the main loop's jobs and timers until they close, as in the application; at most
// ten minutes.
void RunStartupWindows() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  while (!OpenDialogs().empty() && std::chrono::steady_clock::now() < end)
    if (host::RunMainThreadJobs() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  if (!OpenDialogs().empty()) std::fprintf(stderr, "headless-host: a window opened at start-up is still open\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path plugins = DefaultPluginFolder(argv[0]);
  std::string save_dir;
  std::vector<std::string> scenes;
  std::filesystem::path wait_for;  // the scenes are loaded once this file exists
  std::vector<std::string> attribute_pages;
  std::string attributes_png;
  std::vector<std::string> attribute_tabs;
  std::vector<AttributeEdit> attribute_edits;
  std::vector<std::string> selections;
  struct Pref {
    Int32 page, id;
    double value;
  };
  std::vector<Pref> prefs;
  std::vector<std::string> module_args{argv[0]};
  ViewRequest view_request;
  DialogRequest dialog_request;
  app::RenderRequest render_request;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--plugins" && i + 1 < argc) {
      plugins = argv[++i];
    } else if (a == "--save" && i + 1 < argc) {
      save_dir = argv[++i];
    } else if (a == "--wait-for" && i + 1 < argc) {
      wait_for = argv[++i];
    } else if (a == "--config" && i + 1 < argc) {
      const std::string setting = argv[++i];
      const std::size_t eq = setting.find('=');
      if (eq == std::string::npos || eq == 0) {
        std::fprintf(stderr, "headless-host: --config needs NAME=VALUE, not \"%s\"\n", setting.c_str());
        return 1;
      }
      SetConfigVariable(setting.substr(0, eq), setting.substr(eq + 1));
    } else if (a == "--pref" && i + 2 < argc) {
      // A world preference of a plug-in, as a user would have set it on its page: a number.
      const std::string page = argv[++i], setting = argv[++i];
      char* end = nullptr;
      const long page_id = std::strtol(page.c_str(), &end, 10);
      const std::size_t eq = setting.find('=');
      if (page.empty() || *end != '\0' || page_id <= 0 || page_id > 2147483647L || eq == std::string::npos) {
        std::fprintf(stderr, "headless-host: --pref takes PLUGIN_ID ID=NUMBER\n");
        return 1;
      }
      char* id_end = nullptr;
      char* value_end = nullptr;
      const std::string id_text = setting.substr(0, eq), value_text = setting.substr(eq + 1);
      const long id = std::strtol(id_text.c_str(), &id_end, 10);
      const double value = std::strtod(value_text.c_str(), &value_end);
      if (id_text.empty() || *id_end != '\0' || id < 0 || id > 2147483647L || value_text.empty() ||
          *value_end != '\0' || !std::isfinite(value)) {
        std::fprintf(stderr, "headless-host: --pref takes PLUGIN_ID ID=NUMBER, not \"%s\"\n", setting.c_str());
        return 1;
      }
      prefs.push_back({Int32(page_id), Int32(id), value});
    } else if (a == "--view" && i + 2 < argc) {
      view_request.view = argv[++i];
      view_request.out = argv[++i];
    } else if (a == "--view-param" && i + 1 < argc) {
      const std::string setting = argv[++i];
      char* id_end = nullptr;
      char* value_end = nullptr;
      const std::size_t eq = setting.find('=');
      const std::string id_text = setting.substr(0, eq == std::string::npos ? 0 : eq);
      const std::string value_text = eq == std::string::npos ? "" : setting.substr(eq + 1);
      const long id = std::strtol(id_text.c_str(), &id_end, 10);
      const double value = std::strtod(value_text.c_str(), &value_end);
      if (id_text.empty() || *id_end != '\0' || id < 0 || id > 2147483647L || value_text.empty() ||
          *value_end != '\0' || !std::isfinite(value) || std::fabs(value) > 2147483647.0) {
        std::fprintf(stderr, "headless-host: --view-param takes ID=NUMBER, not \"%s\"\n", setting.c_str());
        return 1;
      }
      view_request.params.push_back({Int32(id), value});
    } else if (a == "--dialog" && i + 2 < argc) {
      const std::string id = argv[++i];
      char* end = nullptr;
      const long value = std::strtol(id.c_str(), &end, 10);
      if (id.empty() || *end != '\0' || value <= 0 || value > 2147483647L) {
        std::fprintf(stderr, "headless-host: --dialog takes a command id, not \"%s\"\n", id.c_str());
        return 1;
      }
      dialog_request.command = Int32(value);
      dialog_request.out = argv[++i];
    } else if (a == "--render" && i + 2 < argc) {
      render_request.camera = argv[++i];
      render_request.out = argv[++i];
    } else if (a == "--video-post" && i + 1 < argc) {
      render_request.video_posts.push_back(argv[++i]);
    } else if (a == "--size" && i + 1 < argc) {
      if (!ParseSize(argv[++i], &view_request.width, &view_request.height)) {
        std::fprintf(stderr, "headless-host: --size takes WxH (1 to 8192 pixels each)\n");
        return 1;
      }
      render_request.width = view_request.width;
      render_request.height = view_request.height;
    } else if (a == "--input" && i + 1 < argc) {
      view_request.input = argv[++i];
    } else if (a == "--tool" && i + 1 < argc) {
      view_request.tool = std::atoi(argv[++i]);
    } else if (a == "--attributes" && i + 1 < argc) {
      attribute_pages.push_back(argv[++i]);
    } else if (a == "--attributes-png" && i + 1 < argc) {
      attributes_png = argv[++i];
    } else if (a == "--attributes-tab" && i + 1 < argc) {
      attribute_tabs.push_back(argv[++i]);
    } else if (a == "--set" && i + 2 < argc) {
      const std::string object = argv[++i];
      attribute_edits.push_back({object, argv[++i]});
    } else if (a == "--select" && i + 1 < argc) {
      selections.push_back(argv[++i]);
    } else if (a == "--help") {
      std::printf("usage: headless-host [--plugins DIR] [--save DIR] [--config NAME=VALUE ...]\n"
                  "                     [--view VIEW_OR_CAMERA OUT.png] [--view-param ID=NUMBER ...] [--render CAMERA OUT.png] [--video-post ID[:P=V,...]] [--size WxH]\n"
                  "                     [--input FILE.json] [--tool ID] [--attributes OBJECT_NAME ...] [--set OBJECT_NAME ID=VALUE ...]\n"
                  "                     [--attributes-png OUT.png] [--attributes-tab GROUP ...]\n"
                  "                     [--dialog COMMAND_ID OUT.png] [--select OBJECT_NAME ...] [--wait-for FILE]\n"
                  "                     [scene.scene.json ...]\n"
                  "                     [module arguments ...]\n");
      return 0;
    } else if (EndsWith(a, ".scene.json") && !a.starts_with("-")) {
      // The modules see the scene files among their arguments, as the application hands its
      // whole command line on: a module option may take one as its value.
      scenes.push_back(a);
      module_args.push_back(a);
    } else {
      module_args.push_back(a);
    }
  }

  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::absolute(plugins, ec);
  host::SetPluginFolder(Filename(folder));
  std::vector<std::filesystem::path> libraries;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.is_regular_file() && e.path().extension() == ".so") libraries.push_back(e.path());
  std::sort(libraries.begin(), libraries.end());
  if (libraries.empty()) {
    std::fprintf(stderr, "headless-host: no module in %s\n", folder.string().c_str());
    return 1;
  }

  int status = 0;
  std::vector<std::unique_ptr<host::Module>> modules;
  for (const auto& lib : libraries) {
    std::string error;
    auto m = host::Module::Load(Filename(lib), &error);
    if (!m) {
      std::fprintf(stderr, "headless-host: cannot load %s: %s\n", lib.string().c_str(), error.c_str());
      status = 1;
      continue;
    }
    const Int32 init = m->Call(kEntryInitSystem, reinterpret_cast<void*>(std::intptr_t(kHostVersion)));
    std::printf("Module %s: interface check %d\n", lib.filename().string().c_str(), int(init));
    if (init != kEntryOk) {
      status = 1;
      continue;
    }
    const Int32 start = m->Call(kEntryStart);
    std::printf("Module %s: start %d\n", lib.filename().string().c_str(), int(start));
    if (start != kEntryOk) status = 1;
    modules.push_back(std::move(m));
  }

  std::printf("Registered plug-ins:\n");
  for (const PluginInfo& p : ListPlugins())
    std::printf("  %-16s %9d  %s\n", PluginKindName(p.kind), int(p.id), p.name.GetUtf8().c_str());

  std::vector<char*> c_args;
  for (auto& a : module_args) c_args.push_back(a.data());
  c_args.push_back(nullptr);
  CommandLineArgs args{Int32(module_args.size()), c_args.data()};
  for (auto& m : modules) {
    std::printf("Message 1 (resources): %d\n", int(m->SendMessage(kMessageInitResources)));
    m->SendMessage(kMessageCommandLine, &args);
    m->SendMessage(kMessageProgramStarted);
  }
  host::RunMainThreadJobs();
  RunStartupWindows();
  for (const Pref& pref : prefs) {
    BaseContainer bc(pref.page);
    bc.SetFloat(pref.id, pref.value);
    SetWorldPluginData(pref.page, bc, true);
  }

  // A test holds the scenes back until the modules' start-up work has got where it wants.
  if (!wait_for.empty()) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::error_code exists_error;
    while (!std::filesystem::exists(wait_for, exists_error) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (const std::string& path : scenes) {
    std::string error;
    BaseDocument* doc = LoadDocument(Filename(std::filesystem::path(path)), &error);
    if (!doc) {
      std::fprintf(stderr, "headless-host: cannot open %s: %s\n", path.c_str(), error.c_str());
      status = 1;
      continue;
    }
    InsertBaseDocument(doc);
    SetActiveDocument(doc);
    if (!app::AddRequestedVideoPosts(doc, render_request.video_posts)) status = 1;
    doc->ExecutePasses(true, true, true);
    host::RunMainThreadJobs();
    std::printf("Scene %s:\n", path.c_str());
    bool edited = false;
    for (const AttributeEdit& edit : attribute_edits) {
      if (ApplyAttributeEdit(doc, edit, &error)) {
        edited = true;
      } else {
        std::fprintf(stderr, "headless-host: %s\n", error.c_str());
        status = 1;
      }
    }
    if (edited) {
      doc->ExecutePasses(true, true, true);
      host::RunMainThreadJobs();
    }
    for (std::size_t k = 0; k < selections.size(); ++k) {
      if (BaseObject* op = doc->SearchObject(String(selections[k]))) {
        doc->SetActiveObject(op, k == 0 ? kSelectionNew : kSelectionAdd);
      } else {
        std::fprintf(stderr, "headless-host: no object \"%s\" to select\n", selections[k].c_str());
        status = 1;
      }
    }
    for (const std::string& name : attribute_pages) {
      if (!PrintAttributePage(doc, name, stdout)) {
        std::fprintf(stderr, "headless-host: no attribute page for \"%s\"\n", name.c_str());
        status = 1;
      }
    }
    if (!attributes_png.empty() && !DrawAttributePage(doc, attribute_pages, attribute_tabs, attributes_png, &error)) {
      std::fprintf(stderr, "headless-host: %s\n", error.c_str());
      status = 1;
    }
    if (attribute_pages.empty()) PrintObjects(doc->GetFirstObject(), 1);
    if (dialog_request.command != 0) {
      if (!DrawRequestedDialog(doc, dialog_request, view_request.input)) status = 1;
    }
    ViewRequest view = view_request;
    if (dialog_request.command != 0) view.input.clear();  // the input went to the dialog
    if (!view.view.empty() && !DrawRequestedView(doc, view)) status = 1;
    if (!render_request.camera.empty() && !app::RenderRequested(doc, render_request)) status = 1;
    if (!save_dir.empty()) {
      const std::filesystem::path out = std::filesystem::path(save_dir) / std::filesystem::path(path).filename();
      std::filesystem::create_directories(save_dir, ec);
      if (SaveDocument(doc, Filename(out), &error)) {
        std::printf("Saved %s\n", out.string().c_str());
      } else {
        std::fprintf(stderr, "headless-host: %s\n", error.c_str());
        status = 1;
      }
    }
  }

  host::RunMainThreadJobs();
  for (auto& m : modules) m->SendMessage(kMessageEndActivity);
  host::RunMainThreadJobs();
  for (auto& m : modules) m->Call(kEntryEnd);
  host::Shutdown();
  modules.clear();
  return status;
}
