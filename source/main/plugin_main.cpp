/*
 * Connects the plug-in to its host. The start clears the background threads' state, records the
 * plug-in folder and runs a fixed table of registrations, and a failure there fails the whole
 * start. Messages then load the resources, hand the command line to three argument parsers and,
 * once the program is up, run the self-tests and launch the update check on a background thread.
 * Threads are stopped both at the end-of-activity message and at the end itself, where the
 * recorded folder is also cleared.
 */
#include <memory>

#include "catalog/catalog_commands.h"
#include "cinema/console.h"
#include "cinema/entry.h"
#include "cinema/files.h"
#include "cinema/resource.h"
#include "config/projector_config_dialog_command.h"
#include "core/background_threads.h"
#include "core/plugin_folder.h"
#include "core/test_mode.h"
#include "database/shared_database.h"
#include "database/startup_update.h"
#include "frame/frame.h"
#include "lens/lens_generator.h"
#include "lighting/luma_map_videopost.h"
#include "lighting/lux_meter_tool.h"
#include "lighting/sonde_generator.h"
#include "manager/projector_manager_command.h"
#include "openbox/openbox.h"
#include "parity/calc_parity.h"
#include "projector/projector_generator.h"
#include "projector/projector_prefs.h"
#include "projector/projector_switches.h"
#include "report/report_command.h"
#include "report/selftest/report_test_mode.h"
#include "scenehook/beam_overlay_command.h"
#include "scenehook/projector_scenehook.h"
#include "shader/texture_shaders.h"

namespace talvo {

namespace {

// Filled when the host sends kMessageInitResources, not by PluginStart.
cinema::GeResource g_resource;

// The host's folder as a C string, then a path through the file-system code page (UTF-8).
std::filesystem::path PathFromHost(const cinema::Filename& folder) {
  // Going through char8_t makes the path constructor read the bytes as UTF-8. A plain std::string
  // would be read in the platform's narrow encoding, which on Windows can garble a folder name
  // with accents.
  const std::string utf8 = StringToStdString(folder.GetString());
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

}  // namespace talvo

using namespace talvo;

bool PluginStart() {
  ResetBackgroundThreads();
  const cinema::Filename folder = cinema::GeGetPluginPath();
  cinema::ApplicationOutput("Plugin path: @", folder);
  SetPluginPathString(folder.IsPopulated() ? PathFromHost(folder) : std::filesystem::path());
  SetProjectorDatabaseCandidates();

  using Registration = bool (*)();
  static constexpr Registration kRegistrations[] = {
      RegisterAmGadgets,
      RegisterProjectorGenerator,
      RegisterProjectorPrefs,
      RegisterProjectorSceneHook,
      RegisterLuxMeterTool,
      RegisterOpenBoxObject,
      RegisterLensGeneratorObject,
      RegisterFrameObject,
      RegisterSondeGenerator,
      RegisterProjectorBuilder,
      RegisterCatalogCommand,
      RegisterProjectorSearchCommand,
      RegisterForceDatabaseDownloadCommand,
      RegisterProjectorConfigCommand,
      RegisterTestPatternShader,
      RegisterProjectorTextureShader,
      RegisterLumaMapVideoPost,
      RegisterViewportSetupCommand,
      RegisterProjectorManagerCommand,
      RegisterReportBuilderCommand,
  };
  // Registrations run in table order and stop at the first that returns false, so the entries
  // after it are not tried and the host gets false.
  for (Registration r : kRegistrations)
    if (!r()) return false;
  return true;
}

void PluginEnd() {
  // The end of the host's activity already waited; this covers a host that skips it.
  StopBackgroundThreads();
  // The next start finds its folder afresh.
  SetPluginPathString({});
}

bool PluginMessage(cinema::Int32 id, void* data) {
  switch (id) {
    case 0: return true;
    case cinema::kMessageInitResources: return g_resource.Init(cinema::GeGetPluginPath());
    case cinema::kMessageEndActivity:
      ReleaseTextureRamDisk();
      StopBackgroundThreads();
      return false;
    case cinema::kMessageCommandLine:
      if (auto* args = static_cast<const cinema::CommandLineArgs*>(data)) {
        // Parsing runs for any non-null data; marking runs only when the host also supplied the
        // taken array.
        ParseReportTestArgs(args->argc, args->argv);
        ParseCalcParityArgs(args->argc, args->argv);
        ParseTestModeArgs(args->argc, args->argv);
        // The host refuses the arguments that no module takes as its own.
        if (args->taken) {
          MarkReportTestArgs(args->argc, args->argv, args->taken);
          MarkCalcParityArgs(args->argc, args->argv, args->taken);
          MarkTestModeArgs(args->argc, args->argv, args->taken);
        }
      }
      return false;
    case cinema::kMessageProgramStarted: {
      RunReportSelfTest();
      RunCalcParity();
      PushNetworkPreferences();
      // The thread owns the switch's value and frees it when it ends.
      auto check_enabled = std::make_shared<bool>(GetProjectorPref1090());
      StartBackgroundThread("start-up update", [check_enabled](std::stop_token stop) {
        RunStartupUpdateCheck(check_enabled.get(), stop);
      });
      return false;
    }
    default: return false;
  }
}
