// libFuzzer target: the headless host's command line (--config NAME=VALUE, --pref, --size,
// --view-param, --dialog and the other option values), read as the program reads it. The input
// is the arguments separated by NUL bytes. A command line the host goes on with holds only values
// within the options' limits, and every configuration variable it set is an argument's
// NAME=VALUE.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// The program itself, with its entry renamed so that this target's own entry runs.
#define main headless_host_main
#include "main.cpp"
#undef main

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The option handlers print their refusals and --help its text: quiet, as libFuzzer keeps its
// own and the sanitizers' reports on a copy of stderr.
std::vector<char*> g_arguments;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  g_arguments.assign(*argv, *argv + *argc);
  bool quiet = false;
  for (const char* a : g_arguments) quiet = quiet || std::strncmp(a, "-close_fd_mask=", 15) == 0;
  static char kQuiet[] = "-close_fd_mask=3";
  if (!quiet) g_arguments.push_back(kQuiet);
  g_arguments.push_back(nullptr);
  *argc = int(g_arguments.size() - 1);
  *argv = g_arguments.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words{"headless-host"};
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty() && words.size() < 64) {
    const std::size_t end = rest.find('\0');
    words.emplace_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  ClearConfigVariables();
  HostRequest request;
  int status = -1;
  if (!ReadCommandLine(int(words.size()), argv.data(), &request, &status)) {
    Check(status == 0 || status == 2);
    return 0;
  }
  Check(status == -1);
  const auto is_argument = [&](const std::string& text) {
    for (const std::string& w : words)
      if (w == text) return true;
    return false;
  };
  Check(request.view.width >= 1 && request.view.width <= 8192 && request.view.height >= 1 &&
        request.view.height <= 8192);
  Check(request.render.width == request.view.width || request.render.width == app::RenderRequest{}.width);
  for (const PrefSetting& pref : request.prefs) Check(pref.page >= 1 && pref.id >= 0 && std::isfinite(pref.value));
  for (const auto& [id, value] : request.view.params)
    Check(id >= 0 && std::isfinite(value) && std::fabs(value) <= 2147483647.0);
  Check(request.dialog.command >= 0);
  Check(!request.module_args.empty() && request.module_args[0] == words[0]);
  for (const std::string& a : request.module_args) Check(is_argument(a));
  for (const std::string& scene : request.scenes) Check(scene.ends_with(".scene.json") && !scene.starts_with("-"));
  for (const std::string& w : words) {
    const std::size_t eq = w.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    if (const std::optional<std::string> value = GetConfigVariable(w.substr(0, eq)))
      Check(is_argument(w.substr(0, eq) + "=" + *value));
  }
  return 0;
}
