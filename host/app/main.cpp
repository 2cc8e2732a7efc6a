// headless-host: loads the modules of the plug-in folder through their entry function, as the
// host application does, sends the start-up messages (and runs the windows the modules open
// then until they close), opens and evaluates the scene files and prints what it holds, then
// ends the modules.
//
// The host's own options are the table kOptions below; `headless-host --help` prints it.
// Arguments ending in ".scene.json" are scene files, unless they begin with "-" (a module's
// option with a scene as its value); every other argument goes to the modules as the host's
// command line (message 1002), which also holds the scene files. An argument that is none of
// the host's options, no scene file and that no module takes as its own ends the program with
// status 2 before anything runs, as does an option without its values or with a wrong value.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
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
#include "cinema/threads.h"
#include "cinema/tools.h"
#include "cinema/view.h"
#include "attribute_view.h"
#include "cinema/view_drawing.h"
#include "cinema/view_input.h"
#include "cinema/bitmap.h"
#include "cinema/dialog.h"
#include "object_names.h"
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

// printf's formatting appended to out.
[[gnu::format(printf, 2, 3)]] void AppendF(std::string& out, const char* format, ...) {
  char buf[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  if (n < 0) return;
  if (std::size_t(n) < sizeof buf) {
    out.append(buf, std::size_t(n));
    return;
  }
  const std::size_t at = out.size();
  out.resize(at + std::size_t(n) + 1);
  va_start(args, format);
  std::vsnprintf(out.data() + at, std::size_t(n) + 1, format, args);
  va_end(args);
  out.resize(at + std::size_t(n));
}

// A generator's cache tree: type and name of each object, with the point and polygon count of
// each polygon object.
void PrintCache(std::string& out, const BaseObject* op, int depth) {
  for (; op; op = op->GetNext()) {
    AppendF(out, "%*s(cache: type %d \"%s\"", depth * 2, "", int(op->GetType()), op->GetName().GetUtf8().c_str());
    if (op->GetType() == kObjectPolygon) {
      const auto* mesh = static_cast<const PolygonObject*>(op);
      AppendF(out, ", %d points, %d polygons", int(mesh->GetPointCount()), int(mesh->GetPolygonCount()));
    }
    out += ")\n";
    PrintCache(out, op->GetDown(), depth + 1);
  }
}

// What the listing says of one object: its line, its parameters as read back through the host
// (as a user would read them) and its cache; its children follow it.
struct ListedObject {
  std::string head, cache;
  int depth = 0;
  std::vector<std::pair<Int32, GeData>> params;
};

// The object and its children, in listing order.
void ReadObject(std::vector<ListedObject>& out, BaseObject* op, int depth) {
  ListedObject& listed = out.emplace_back();
  std::string kind;
  if (auto p = FindPlugin(op->GetType(), PluginKind::Object)) kind = " \"" + p->name.GetUtf8() + "\"";
  AppendF(listed.head, "%*sobject type %d%s \"%s\" id %016llx\n", depth * 2, "", int(op->GetType()), kind.c_str(),
          op->GetName().GetUtf8().c_str(), (unsigned long long)op->GetGUID());
  listed.depth = depth;
  for (const auto& [id, stored] : op->GetDataInstance()->Entries()) {
    GeData value;
    op->GetParameter(DescID(id), value);
    listed.params.emplace_back(id, std::move(value));
  }
  PrintCache(listed.cache, op->GetCache(), depth + 1);
  for (BaseObject* child = op->GetDown(); child; child = child->GetNext()) ReadObject(out, child, depth + 1);
}

// The object's text: its line, a line per parameter, its cache.
std::string ObjectText(const ListedObject& listed) {
  std::string out = listed.head;
  for (const auto& [id, value] : listed.params)
    AppendF(out, "%*s  %d = %s\n", listed.depth * 2, "", int(id), ValueText(value).c_str());
  return out + listed.cache;
}

// The objects and their children, a batch of objects at a time: their values read on this
// thread, their texts made on the host's workers, then written in order.
void PrintObjects(BaseObject* op, int depth) {
  constexpr std::size_t kBatch = 64;
  std::vector<ListedObject> listed;
  std::vector<std::string> texts;
  while (op) {
    listed.clear();
    for (std::size_t n = 0; op && n < kBatch; op = op->GetNext(), ++n) ReadObject(listed, op, depth);
    texts.assign(listed.size(), {});
    const auto text = [&](Int32 i) { texts[std::size_t(i)] = ObjectText(listed[std::size_t(i)]); };
    if (!ParallelFor(Int32(listed.size()), 1, text))
      for (Int32 i = 0; i < Int32(listed.size()); ++i) text(i);
    for (const std::string& t : texts) std::fwrite(t.data(), 1, t.size(), stdout);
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
  std::vector<std::string> frame;                 // --frame: the objects a standard view frames
  std::vector<UInt64> frame_objects;              // their identifiers, found by the scene's names
  UInt64 camera = 0;                              // the camera's identifier, when found by the names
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

// The scene's lights, their generated ones too, each named with the object that generated it:
// "Fill", "ProjectionLight" of "Projector 01".
void ListLights(BaseObject* op, std::vector<std::string>& out) {
  for (; op; op = op->GetNext()) {
    if (op->GetType() == kObjectLight) {
      const BaseObject* owner = op->GetCacheParent();
      while (owner && owner->GetCacheParent()) owner = owner->GetCacheParent();
      std::string name = "\"" + op->GetName().GetUtf8() + "\"";
      if (owner) name += " of \"" + owner->GetName().GetUtf8() + "\"";
      out.push_back(name);
    }
    ListLights(op->GetDeformCache() ? op->GetDeformCache() : op->GetCache(), out);
    ListLights(op->GetDown(), out);
  }
}

// Plays the input into the requested view of the document, draws it and saves the picture.
bool DrawRequestedView(BaseDocument* doc, const ViewRequest& request) {
  static const char* const kStandard[] = {"perspective", "top", "right", "front"};
  Int32 index = -1;
  for (Int32 i = 0; i < kViewCount; ++i)
    if (request.view == kStandard[i]) index = i;
  BaseObject* camera = nullptr;
  if (index < 0) {
    camera = request.camera ? dynamic_cast<BaseObject*>(doc->FindNodeByGUID(request.camera))
                            : doc->SearchObject(request.view);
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
  std::vector<BaseObject*> framed;
  for (const UInt64 guid : request.frame_objects)
    if (auto* op = dynamic_cast<BaseObject*>(doc->FindNodeByGUID(guid))) framed.push_back(op);
  Vector min, max;
  if (!camera && (request.frame.empty() ? GetSceneBounds(doc, &min, &max) : GetObjectsBounds(framed, &min, &max)))
    bd->FrameBox(min, max);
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
  // The application's views light the scene with its lights (a projector's slide as a coloured
  // shadow); these views shade by a light of their own.
  std::vector<std::string> lights;
  ListLights(doc->GetFirstObject(), lights);
  if (!lights.empty()) {
    std::string names;
    for (const std::string& name : lights) names += (names.empty() ? "" : ", ") + name;
    std::printf("  lights not drawn (this view shades by its own light; --render shows what they light): %s\n",
                names.c_str());
  }
  return true;
}

// The dialog of --dialog: the command, its picture, the input played into it.
struct DialogRequest {
  Int32 command = 0;
  std::string out;
  Int32 width = 0, height = 0;  // --size: the window's size (0: the layout's)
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
  if (request.width > 0) dialog->SetSize(request.width, request.height);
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

// Before a save: the windows still open are asked to close and closed, as a user's would be
// by then. The host's clock stopped with the input, so what a window defers to a later tick
// (the report stores its document 700 ms after the last edit) would never reach the file.
void CloseWindowsBeforeSaving() {
  for (GeDialog* dialog : OpenDialogs()) {
    bool keep = false;
    try {
      keep = dialog->AskClose();
    } catch (...) {
      std::fprintf(stderr, "headless-host: a window failed when asked to close\n");
    }
    if (!keep) dialog->Close();
  }
  host::RunMainThreadJobs();
}

// A world preference of a plug-in, as a user would have set it on its page: a number.
struct PrefSetting {
  Int32 page, id;
  double value;
};

// What the command line asks of the host.
struct HostRequest {
  std::filesystem::path plugins;
  std::string save_dir;
  std::vector<std::string> scenes;
  std::filesystem::path wait_for;  // the scenes are loaded once this file exists
  std::vector<std::string> attribute_pages;
  std::string attributes_png;
  std::vector<std::string> attribute_tabs;
  std::vector<AttributeEdit> attribute_edits;
  std::vector<std::string> selections;
  std::vector<PrefSetting> prefs;
  std::vector<std::string> module_args;
  bool tree = false;     // --tree: the scene listing also beside an attribute page
  bool verbose = false;  // --verbose: the modules' loading and the registered plug-ins
  ViewRequest view;
  DialogRequest dialog;
  app::RenderRequest render;
};

// What an option's handler leaves the program to do: go on with the next argument, or end at
// once with status 0 (after --help) or 2 (a wrong value, printed by the handler).
enum class OptionOutcome { kGoOn, kEndOk, kEndFailed };
constexpr OptionOutcome kGoOn = OptionOutcome::kGoOn;

// One of the host's own options: its name, the values it takes (words separated by spaces,
// one argument each), whether it may be repeated, its help line, and its handler, which gets
// the values. An option followed by fewer arguments than it takes is not taken as the option.
struct HostOption {
  const char* name;
  const char* values;
  bool repeatable;
  const char* help;
  OptionOutcome (*handle)(HostRequest& request, const char* const* values);
};

std::size_t ValueCount(const HostOption& option) {
  std::size_t count = 0;
  bool in_word = false;
  for (const char* c = option.values; *c; ++c) {
    if (*c != ' ' && !in_word) ++count;
    in_word = *c != ' ';
  }
  return count;
}

// The decimal number of the whole text, within [min, max]; false for any other text.
bool ParseIdInRange(const std::string& text, long min, long max, long* out) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < min || value > max) return false;
  *out = value;
  return true;
}

// ID=NUMBER: a non-negative 32-bit id and a finite number of at most `limit` in magnitude.
bool ParseIdAssignment(const std::string& setting, double limit, Int32* id, double* value) {
  const std::size_t eq = setting.find('=');
  const std::string id_text = setting.substr(0, eq == std::string::npos ? 0 : eq);
  const std::string value_text = eq == std::string::npos ? "" : setting.substr(eq + 1);
  long id_number = 0;
  char* value_end = nullptr;
  const double number = std::strtod(value_text.c_str(), &value_end);
  if (!ParseIdInRange(id_text, 0, 2147483647L, &id_number) || value_text.empty() || *value_end != '\0' ||
      !std::isfinite(number) || std::fabs(number) > limit)
    return false;
  *id = Int32(id_number);
  *value = number;
  return true;
}

OptionOutcome ConfigOption(HostRequest&, const char* const* values) {
  const std::string setting = values[0];
  const std::size_t eq = setting.find('=');
  if (eq == std::string::npos || eq == 0) {
    std::fprintf(stderr, "headless-host: --config needs NAME=VALUE, not \"%s\"\n", setting.c_str());
    return OptionOutcome::kEndFailed;
  }
  SetConfigVariable(setting.substr(0, eq), setting.substr(eq + 1));
  return kGoOn;
}

OptionOutcome PrefOption(HostRequest& request, const char* const* values) {
  const std::string page = values[0], setting = values[1];
  long page_id = 0;
  if (!ParseIdInRange(page, 1, 2147483647L, &page_id) || setting.find('=') == std::string::npos) {
    std::fprintf(stderr, "headless-host: --pref takes PLUGIN_ID ID=NUMBER\n");
    return OptionOutcome::kEndFailed;
  }
  PrefSetting pref{Int32(page_id), 0, 0};
  if (!ParseIdAssignment(setting, HUGE_VAL, &pref.id, &pref.value)) {
    std::fprintf(stderr, "headless-host: --pref takes PLUGIN_ID ID=NUMBER, not \"%s\"\n", setting.c_str());
    return OptionOutcome::kEndFailed;
  }
  request.prefs.push_back(pref);
  return kGoOn;
}

OptionOutcome ViewParamOption(HostRequest& request, const char* const* values) {
  Int32 id = 0;
  double value = 0;
  if (!ParseIdAssignment(values[0], 2147483647.0, &id, &value)) {
    std::fprintf(stderr, "headless-host: --view-param takes ID=NUMBER, not \"%s\"\n", values[0]);
    return OptionOutcome::kEndFailed;
  }
  request.view.params.push_back({id, value});
  return kGoOn;
}

OptionOutcome DialogOption(HostRequest& request, const char* const* values) {
  long command = 0;
  if (!ParseIdInRange(values[0], 1, 2147483647L, &command)) {
    std::fprintf(stderr, "headless-host: --dialog takes a command id, not \"%s\"\n", values[0]);
    return OptionOutcome::kEndFailed;
  }
  request.dialog.command = Int32(command);
  request.dialog.out = values[1];
  return kGoOn;
}

OptionOutcome SizeOption(HostRequest& request, const char* const* values) {
  if (!ParseSize(values[0], &request.view.width, &request.view.height)) {
    std::fprintf(stderr, "headless-host: --size takes WxH (1 to 8192 pixels each)\n");
    return OptionOutcome::kEndFailed;
  }
  request.render.width = request.dialog.width = request.view.width;
  request.render.height = request.dialog.height = request.view.height;
  return kGoOn;
}

OptionOutcome HelpOption(HostRequest&, const char* const*);

// The host's options, in the order --help lists them.
const HostOption kOptions[] = {
    {"--plugins", "DIR", false, "the plug-in folder (by default ../plugin beside the program)",
     [](HostRequest& r, const char* const* v) { r.plugins = v[0]; return kGoOn; }},
    {"--save", "DIR", false, "saves each scene, after the edits, into the folder",
     [](HostRequest& r, const char* const* v) { r.save_dir = v[0]; return kGoOn; }},
    {"--wait-for", "FILE", false,
     "holds the scenes back (at most 60 s) until the file exists, so a test lets the modules' start-up work "
     "get where it wants first",
     [](HostRequest& r, const char* const* v) { r.wait_for = v[0]; return kGoOn; }},
    {"--config", "NAME=VALUE", true, "sets a host configuration variable before the modules load", ConfigOption},
    {"--pref", "PLUGIN_ID ID=NUMBER", true,
     "sets a number in a plug-in's world preferences once the modules have started, before the scenes open",
     PrefOption},
    {"--view", "VIEW_OR_CAMERA OUT.png", false,
     "draws a view of each scene into the PNG: perspective, top, right, front, or a camera of the scene",
     [](HostRequest& r, const char* const* v) {
       r.view.view = v[0];
       r.view.out = v[1];
       return kGoOn;
     }},
    {"--view-param", "ID=NUMBER", true,
     "sets a parameter of that view before it draws, keeping its type (the luma map overlay is 1072=1)",
     ViewParamOption},
    {"--frame", "OBJECT_NAME", true,
     "frames a standard view on those objects (with their children and what they generate) instead of the whole scene",
     [](HostRequest& r, const char* const* v) { r.view.frame.push_back(v[0]); return kGoOn; }},
    {"--render", "CAMERA OUT.png", false,
     "renders each scene through the camera of that name, or OBJECT/CAMERA within that object, into the PNG",
     [](HostRequest& r, const char* const* v) {
       r.render.camera = v[0];
       r.render.out = v[1];
       return kGoOn;
     }},
    {"--video-post", "ID[:P=V,...]", true,
     "adds a video post of that type, with those parameters, to the scenes' render data",
     [](HostRequest& r, const char* const* v) { r.render.video_posts.push_back(v[0]); return kGoOn; }},
    {"--size", "WxH", false, "the size of the view's and the render's pictures, and of the dialog's window", SizeOption},
    {"--input", "FILE.json", false, "plays a scripted input timeline into the view (or into the dialog) first",
     [](HostRequest& r, const char* const* v) { r.view.input = v[0]; return kGoOn; }},
    {"--tool", "ID", false, "makes the registered tool of that id the active one for the input and the view",
     [](HostRequest& r, const char* const* v) { r.view.tool = std::atoi(v[0]); return kGoOn; }},
    {"--attributes", "OBJECT_NAME", true, "prints the object's attribute page instead of the scene listing",
     [](HostRequest& r, const char* const* v) { r.attribute_pages.push_back(v[0]); return kGoOn; }},
    {"--set", "OBJECT_NAME ID=VALUE", true, "first applies an edit through the object's parameter access, in order",
     [](HostRequest& r, const char* const* v) { r.attribute_edits.push_back({v[0], v[1]}); return kGoOn; }},
    {"--attributes-png", "OUT.png", false,
     "writes the attribute manager's page of the --attributes objects selected together",
     [](HostRequest& r, const char* const* v) { r.attributes_png = v[0]; return kGoOn; }},
    {"--attributes-tab", "GROUP", true, "limits that page to the tabs of those top-level groups",
     [](HostRequest& r, const char* const* v) { r.attribute_tabs.push_back(v[0]); return kGoOn; }},
    {"--dialog", "COMMAND_ID OUT.png", false,
     "runs the command on each scene, plays the input into the dialog it opened and writes its picture",
     DialogOption},
    {"--select", "OBJECT_NAME", true, "selects the objects, after the edits, before the dialog and the view",
     [](HostRequest& r, const char* const* v) { r.selections.push_back(v[0]); return kGoOn; }},
    {"--tree", "", false,
     "prints the evaluated scene (objects with ids and parameters), also beside --attributes",
     [](HostRequest& r, const char* const*) { r.tree = true; return kGoOn; }},
    {"--verbose", "", false, "also prints the modules' loading and every plug-in they registered",
     [](HostRequest& r, const char* const*) { r.verbose = true; return kGoOn; }},
    {"--help", "", false, "prints this help", HelpOption},
};

// "[--name VALUES]", with " ..." for a repeatable option.
std::string Synopsis(const HostOption& option) {
  std::string text = std::string("[") + option.name;
  if (*option.values) text += std::string(" ") + option.values;
  if (option.repeatable) text += " ...";
  return text + "]";
}

OptionOutcome HelpOption(HostRequest&, const char* const*) {
  const std::string lead = "usage: headless-host ";
  const std::string indent(lead.size(), ' ');
  std::vector<std::string> words;
  for (const HostOption& option : kOptions) words.push_back(Synopsis(option));
  words.push_back("[scene.scene.json ...]");
  words.push_back("[module arguments ...]");
  std::string line = lead;
  for (const std::string& word : words) {
    if (line.size() > lead.size() && line.size() + 1 + word.size() > 100) {
      std::printf("%s\n", line.c_str());
      line = indent;
    }
    if (line.size() > lead.size()) line += " ";
    line += word;
  }
  std::printf("%s\n\n", line.c_str());
  for (const HostOption& option : kOptions) {
    const std::string form = std::string(option.name) + (*option.values ? std::string(" ") + option.values : "");
    std::printf("  %-30s %s\n", form.c_str(), option.help);
  }
  std::printf("\nAn OBJECT_NAME is any name the object has had on this command line (a projector whose model or\n"
              "lens changes takes their name), or its id as --tree prints it. Status 0: done; 1: a step failed\n"
              "(nothing runs after a name that finds no object or a refused edit); 2: the command line was not\n"
              "understood.\n");
  return OptionOutcome::kEndOk;
}

// The option of that name; null for any other argument.
const HostOption* FindOption(const std::string& argument) {
  for (const HostOption& option : kOptions)
    if (argument == option.name) return &option;
  return nullptr;
}

// The status of a command line that the host did not understand.
constexpr int kUsageStatus = 2;

bool IsSceneArgument(const std::string& a) { return EndsWith(a, ".scene.json") && !a.starts_with("-"); }

// Reads the command line into the request; false when the program is to end with `status`.
bool ReadCommandLine(int argc, char** argv, HostRequest* request, int* status) {
  request->plugins = DefaultPluginFolder(argv[0]);
  request->module_args = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (const HostOption* option = FindOption(a)) {
      if (ValueCount(*option) > std::size_t(argc - 1 - i)) {
        std::fprintf(stderr, "headless-host: %s takes %s (headless-host --help lists the options)\n", option->name,
                     option->values);
        *status = kUsageStatus;
        return false;
      }
      const OptionOutcome outcome = option->handle(*request, argv + i + 1);
      if (outcome != OptionOutcome::kGoOn) {
        *status = outcome == OptionOutcome::kEndOk ? 0 : kUsageStatus;
        return false;
      }
      i += int(ValueCount(*option));
    } else if (IsSceneArgument(a)) {
      // The modules see the scene files among their arguments, as the application hands its
      // whole command line on: a module option may take one as its value.
      request->scenes.push_back(a);
      request->module_args.push_back(a);
    } else {
      request->module_args.push_back(a);
    }
  }
  return true;
}

// The scene files of the command line that do not exist, each said; false when there is one.
bool ScenesExist(const HostRequest& request) {
  bool ok = true;
  for (const std::string& path : request.scenes) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
      std::fprintf(stderr, "headless-host: no scene file %s\n", path.c_str());
      ok = false;
    }
  }
  return ok;
}

// The modules' loading lines: on the console with --verbose only.
bool g_verbose = false;
#define VERBOSE_PRINTF(...) (g_verbose ? void(std::printf(__VA_ARGS__)) : void())

// The modules of the folder, each checked and started; status becomes 1 when one fails.
std::vector<std::unique_ptr<host::Module>> LoadModules(const std::vector<std::filesystem::path>& libraries,
                                                       int* status) {
  std::vector<std::unique_ptr<host::Module>> modules;
  for (const auto& lib : libraries) {
    std::string error;
    auto m = host::Module::Load(Filename(lib), &error);
    if (!m) {
      std::fprintf(stderr, "headless-host: cannot load %s: %s\n", lib.string().c_str(), error.c_str());
      *status = 1;
      continue;
    }
    const Int32 init = m->Call(kEntryInitSystem, reinterpret_cast<void*>(std::intptr_t(kHostVersion)));
    VERBOSE_PRINTF("Module %s: interface check %d\n", lib.filename().string().c_str(), int(init));
    if (init != kEntryOk) {
      std::fprintf(stderr, "headless-host: %s refused the host (interface check %d)\n", lib.string().c_str(), int(init));
      *status = 1;
      continue;
    }
    const Int32 start = m->Call(kEntryStart);
    VERBOSE_PRINTF("Module %s: start %d\n", lib.filename().string().c_str(), int(start));
    if (start != kEntryOk) {
      std::fprintf(stderr, "headless-host: %s did not start (%d)\n", lib.string().c_str(), int(start));
      *status = 1;
    }
    modules.push_back(std::move(m));
  }
  return modules;
}

// The arguments for the modules that are no scene file and that no module took (`taken`, one
// flag for each), each said; false when there is one.
bool ModulesTookTheirArguments(const HostRequest& request, const std::vector<bool>& taken) {
  bool ok = true;
  for (std::size_t k = 1; k < request.module_args.size(); ++k) {
    const std::string& a = request.module_args[k];
    if (taken[k] || IsSceneArgument(a)) continue;
    std::error_code ec;
    if (EndsWith(a, ".json") || std::filesystem::is_regular_file(a, ec))
      std::fprintf(stderr, "headless-host: %s: not a scene file (their names end in \".scene.json\"), nor an option\n",
                   a.c_str());
    else if (a.starts_with("-"))
      std::fprintf(stderr, "headless-host: %s: no option of the host or of its modules (--help lists the host's)\n",
                   a.c_str());
    else
      std::fprintf(stderr, "headless-host: %s: not the value of an option, nor a scene file\n", a.c_str());
    ok = false;
  }
  return ok;
}

// The start-up messages with the modules' command line, the windows they open then, and the
// requested preferences; false, before the start-up is complete, when the modules did not take
// an argument that is theirs to take.
bool StartModules(const std::vector<std::unique_ptr<host::Module>>& modules, HostRequest& request) {
  std::vector<char*> c_args;
  for (auto& a : request.module_args) c_args.push_back(a.data());
  c_args.push_back(nullptr);
  std::unique_ptr<bool[]> taken_flags(new bool[request.module_args.size()]());
  CommandLineArgs args{Int32(request.module_args.size()), c_args.data(), taken_flags.get()};
  for (auto& m : modules) {
    const Int32 resources = m->SendMessage(kMessageInitResources);
    VERBOSE_PRINTF("Message 1 (resources): %d\n", int(resources));
    m->SendMessage(kMessageCommandLine, &args);
  }
  if (!ModulesTookTheirArguments(request, std::vector<bool>(taken_flags.get(), taken_flags.get() + args.argc)))
    return false;
  for (auto& m : modules) m->SendMessage(kMessageProgramStarted);
  host::RunMainThreadJobs();
  RunStartupWindows();
  for (const PrefSetting& pref : request.prefs) {
    BaseContainer bc(pref.page);
    bc.SetFloat(pref.id, pref.value);
    SetWorldPluginData(pref.page, bc, true);
  }
  return true;
}

// An object that an option names, found by every name the objects have had on this command
// line and by their ids; null, with a message that lists what the name could have meant.
BaseObject* FindNamedObject(const app::ObjectNames& names, const std::string& name, const std::string& option,
                            const char* purpose = "") {
  if (BaseObject* op = names.Find(name)) return op;
  std::fprintf(stderr, "headless-host: %s: no object \"%s\"%s; %s\n", option.c_str(), name.c_str(), purpose,
               names.Suggestions(name).c_str());
  return nullptr;
}

// "CAMERA" or "OBJECT/CAMERA" of --render with the object named by its name now, when the
// text names it by a name it had or by its id.
std::string CurrentCameraPath(BaseDocument* doc, const app::ObjectNames& names, const std::string& path) {
  const std::size_t slash = path.find('/');
  const std::string head = path.substr(0, slash);
  if (doc->SearchObject(String(head))) return path;
  BaseObject* op = names.Find(head);
  if (!op) return path;
  return op->GetName().GetUtf8() + (slash == std::string::npos ? "" : path.substr(slash));
}

// What became of a scene: done, a step failed (the others ran), or a name or an edit was
// refused and nothing ran after it.
enum class SceneOutcome { kDone, kFailed, kStopped };

// Applies the edits and selections, then prints, draws, renders and saves the open scene as
// requested. The edits run in order, each object found by the names of the scene; at the first
// one refused (or an object no name finds) the scene ends there, its refusal the last thing said.
SceneOutcome ProcessScene(BaseDocument* doc, const std::string& path, const HostRequest& request) {
  bool ok = true;
  std::string error;
  app::ObjectNames names(doc);
  for (const AttributeEdit& edit : request.attribute_edits) {
    BaseObject* op = FindNamedObject(names, edit.object, "--set " + edit.object + " " + edit.assignment);
    if (!op) return SceneOutcome::kStopped;
    if (!ApplyAttributeEdit(op, edit, &error)) {
      std::fprintf(stderr, "headless-host: %s\n", error.c_str());
      return SceneOutcome::kStopped;
    }
    names.Update();  // a projector names itself after a new model or lens at once
  }
  if (!request.attribute_edits.empty()) {
    host::EvaluateUntilSettled(doc);
    names.Update();
  }
  // Every other name of the command line, found before anything is printed or drawn.
  ViewRequest view = request.view;
  std::vector<BaseObject*> selected, pages;
  bool found = true;
  const auto find = [&](const std::string& name, const char* option, const char* purpose) {
    BaseObject* op = FindNamedObject(names, name, option, purpose);
    found = found && op;
    return op;
  };
  for (const std::string& name : view.frame)
    if (BaseObject* op = find(name, "--frame", " to frame")) view.frame_objects.push_back(op->GetGUID());
  for (const std::string& name : request.selections)
    if (BaseObject* op = find(name, "--select", " to select")) selected.push_back(op);
  for (const std::string& name : request.attribute_pages)
    if (BaseObject* op = find(name, "--attributes", "")) pages.push_back(op);
  if (!found) return SceneOutcome::kStopped;
  app::RenderRequest render = request.render;
  render.camera = CurrentCameraPath(doc, names, render.camera);
  // A view through a camera named by a name it had or by its id.
  static const char* const kStandardViews[] = {"perspective", "top", "right", "front"};
  if (!view.view.empty() && std::find(std::begin(kStandardViews), std::end(kStandardViews), view.view) ==
                                std::end(kStandardViews))
    if (BaseObject* camera = names.Find(view.view)) view.camera = camera->GetGUID();

  for (std::size_t k = 0; k < selected.size(); ++k)
    doc->SetActiveObject(selected[k], k == 0 ? kSelectionNew : kSelectionAdd);
  for (std::size_t k = 0; k < pages.size(); ++k) {
    if (!PrintAttributePage(pages[k], request.attribute_pages[k], stdout)) {
      std::fprintf(stderr, "headless-host: no attribute page for \"%s\"\n", request.attribute_pages[k].c_str());
      ok = false;
    }
  }
  if (!request.attributes_png.empty() &&
      !DrawAttributePage(doc, pages, request.attribute_tabs, request.attributes_png, &error)) {
    std::fprintf(stderr, "headless-host: %s\n", error.c_str());
    ok = false;
  }
  if (request.tree || request.attribute_pages.empty()) PrintObjects(doc->GetFirstObject(), 1);
  if (request.dialog.command != 0) {
    if (!DrawRequestedDialog(doc, request.dialog, request.view.input)) ok = false;
  }
  if (request.dialog.command != 0) view.input.clear();  // the input went to the dialog
  if (!view.view.empty() && !DrawRequestedView(doc, view)) ok = false;
  if (!render.camera.empty() && !app::RenderRequested(doc, render)) ok = false;
  if (!request.save_dir.empty()) {
    std::error_code ec;
    const std::filesystem::path out =
        std::filesystem::path(request.save_dir) / std::filesystem::path(path).filename();
    std::filesystem::create_directories(request.save_dir, ec);
    CloseWindowsBeforeSaving();
    if (SaveDocument(doc, Filename(out), &error)) {
      std::printf("Saved %s\n", out.string().c_str());
    } else {
      std::fprintf(stderr, "headless-host: %s\n", error.c_str());
      ok = false;
    }
  }
  return ok ? SceneOutcome::kDone : SceneOutcome::kFailed;
}

}  // namespace

int main(int argc, char** argv) {
  // Lines reach a pipe in the order they were said, errors (stderr) among them.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  HostRequest request;
  int status = 0;
  if (!ReadCommandLine(argc, argv, &request, &status)) return status;
  if (!ScenesExist(request)) return kUsageStatus;
  g_verbose = request.verbose;

  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::absolute(request.plugins, ec);
  host::SetPluginFolder(Filename(folder));
  std::vector<std::filesystem::path> libraries;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.is_regular_file() && e.path().extension() == ".so") libraries.push_back(e.path());
  std::sort(libraries.begin(), libraries.end());
  if (libraries.empty()) {
    std::fprintf(stderr, "headless-host: no module in %s\n", folder.string().c_str());
    return 1;
  }

  std::vector<std::unique_ptr<host::Module>> modules = LoadModules(libraries, &status);
  VERBOSE_PRINTF("Registered plug-ins:\n");
  for (const PluginInfo& p : ListPlugins())
    VERBOSE_PRINTF("  %-16s %9d  %s\n", PluginKindName(p.kind), int(p.id), p.name.GetUtf8().c_str());
  // Arguments that no module took end the program before the start-up is complete.
  if (!StartModules(modules, request)) {
    status = kUsageStatus;
    request.scenes.clear();
    request.wait_for.clear();
  }

  // A test holds the scenes back until the modules' start-up work has got where it wants.
  if (!request.wait_for.empty()) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::error_code exists_error;
    while (!std::filesystem::exists(request.wait_for, exists_error) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (const std::string& path : request.scenes) {
    std::string error;
    BaseDocument* doc = LoadDocument(Filename(std::filesystem::path(path)), &error);
    if (!doc) {
      std::fprintf(stderr, "headless-host: cannot open %s: %s\n", path.c_str(), error.c_str());
      status = 1;
      continue;
    }
    InsertBaseDocument(doc);
    SetActiveDocument(doc);
    if (!app::AddRequestedVideoPosts(doc, request.render.video_posts)) status = 1;
    host::EvaluateUntilSettled(doc);
    std::printf("Scene %s:\n", path.c_str());
    const SceneOutcome outcome = ProcessScene(doc, path, request);
    if (outcome != SceneOutcome::kDone) status = 1;
    if (outcome == SceneOutcome::kStopped) break;
  }

  host::RunMainThreadJobs();
  for (auto& m : modules) m->SendMessage(kMessageEndActivity);
  host::RunMainThreadJobs();
  for (auto& m : modules) m->Call(kEntryEnd);
  host::Shutdown();
  modules.clear();
  return status;
}
