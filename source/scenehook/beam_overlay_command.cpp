/*
 * Sets the active view, the application's light ceilings and the render settings to what judging
 * projections needs, then prints one console line on what was found and changed. Execute reads the
 * view's old values before it writes and raises sizes only when they are too low. GetState checks
 * the same targets without writing, so the command shows its check mark once all of them are met.
 * Both derive the light ceiling from the projectors linked to the document's scene hook, so adding
 * projectors can clear the check mark again.
 */
#include "scenehook/beam_overlay_command.h"

#include <algorithm>
#include <new>
#include <string>

#include "cinema/console.h"
#include "cinema/files.h"
#include "cinema/plugins.h"
#include "cinema/render.h"
#include "cinema/view.h"
#include "core/command_icons.h"
#include "core/plugin_ids.h"
#include "scenehook/projector_scenehook.h"

namespace cinema {

namespace {

enum : Int32 {
  kViewShadowMode = 6221,
  kViewHighQualityShadows = 1071,
  kViewShadowMapSize = 6222,
  kViewSupersampling = 8010,
  kWorldShadowLightCeiling = 1073,
  kWorldViewportLightCeiling = 1072,
  kRenderAntiAliasing = 5002,
};
constexpr Int32 kColoredLayered = 3;
constexpr Int32 kShadowMap = 2048;
constexpr Int32 kSupersampling2x2 = 2;
constexpr Int32 kAntiAliasingBest = 2;
constexpr Int32 kMinimumCeiling = 30;

// A null view or an unreadable parameter gives 0, which misses every target below, so such a
// setting counts as not yet set up.
Int32 ReadViewInt(const BaseDraw* bd, Int32 id) {
  GeData value;
  return bd && bd->GetParameter(DescID(id), value) ? value.GetInt32() : 0;
}

bool ReadViewBool(const BaseDraw* bd, Int32 id) { return ReadViewInt(bd, id) != 0; }

// The projectors registered with the document's scene hook; 0 without a hook.
Int32 ProjectorCount(BaseDocument* doc) {
  size_t count = 0;
  if (ProjectorSceneHook* hook = talvo::GetProjectorSceneHook(doc)) {
    hook->LockLinks();
    // The size is copied out while the links are locked; nothing touches the list after the
    // unlock.
    count = hook->Links().size();
    hook->UnlockLinks();
  }
  // Clamped before the cast, since a size above INT32_MAX would not fit an Int32.
  return Int32(std::min<size_t>(count, size_t(INT32_MAX)));
}

// 3 projectors give a ceiling of 30, 45 give 45.
Int32 LightCeiling(BaseDocument* doc) { return std::max(kMinimumCeiling, ProjectorCount(doc)); }

// Expects the value from before the write: Raised(8, 30) gives "8 -> 30 (saved)", Raised(64, 30)
// gives "already 64".
std::string Raised(Int32 old, Int32 ceiling) {
  return old < ceiling ? std::to_string(old) + " -> " + std::to_string(ceiling) + " (saved)"
                       : "already " + std::to_string(old);
}

}  // namespace

bool ProjectorViewportSetupCommand::Execute(BaseDocument* doc) {
  BaseDraw* bd = doc ? doc->GetActiveBaseDraw() : nullptr;
  if (!bd) return true;
  // These reads must come before the first SetParameter: the report prints them, and later reads
  // would show every setting as already right.
  const Int32 shadows = ReadViewInt(bd, kViewShadowMode);
  const Int32 map = ReadViewInt(bd, kViewShadowMapSize);
  const bool quality = ReadViewBool(bd, kViewHighQualityShadows);
  const Int32 supersampling = ReadViewInt(bd, kViewSupersampling);
  // Mode and quality are written in any case, while map size and supersampling only go up, so a
  // 4096 map stays.
  bd->SetParameter(DescID(kViewShadowMode), GeData(kColoredLayered));
  bd->SetParameter(DescID(kViewHighQualityShadows), GeData(true));
  if (map < kShadowMap) bd->SetParameter(DescID(kViewShadowMapSize), GeData(kShadowMap));
  if (supersampling < kSupersampling2x2) bd->SetParameter(DescID(kViewSupersampling), GeData(kSupersampling2x2));

  const Int32 ceiling = LightCeiling(doc);
  BaseContainer* world = GetWorldContainerInstance();
  const Int32 s = world ? world->GetInt32(kWorldShadowLightCeiling) : 0;
  const Int32 v = world ? world->GetInt32(kWorldViewportLightCeiling) : 0;
  // Preferences are saved only if a ceiling was too low. With 40 projectors, s = 30 and v = 64,
  // only the shadow ceiling is written.
  if (world && (s < ceiling || v < ceiling)) {
    if (s < ceiling) world->SetInt32(kWorldShadowLightCeiling, ceiling);
    if (v < ceiling) world->SetInt32(kWorldViewportLightCeiling, ceiling);
    SaveWorldPreferences();
  }

  const Int32 aa = talvo::GetRenderAntiAliasing(doc);
  if (aa != kAntiAliasingBest) {
    BaseContainer rd = GetActiveRenderSettings(doc);
    doc->StartUndo();
    // The undo entry has to be recorded before the settings change, or it would hold the new
    // value.
    doc->AddUndoSettings();
    rd.SetInt32(kRenderAntiAliasing, kAntiAliasingBest);
    SetActiveRenderSettings(doc, rd);
    doc->EndUndo();
  }

  std::string line = "[Projector] viewport set up for " + std::to_string(ProjectorCount(doc)) + " projector(s): shadows ";
  line += shadows == kColoredLayered ? "already Colored Layered" : "-> Colored Layered";
  line += ", high quality ";
  line += quality ? "already on" : "-> on";
  line += ", shadow map ";
  line += map < kShadowMap ? std::to_string(map) + " -> " + std::to_string(kShadowMap) : "already " + std::to_string(map);
  line += ", supersampling ";
  line += supersampling < kSupersampling2x2 ? std::to_string(supersampling) + " -> 2x2"
                                             : "already " + std::to_string(supersampling) + "x";
  line += ", shadow-casting lights " + Raised(s, ceiling);
  line += ", viewport lights " + Raised(v, ceiling);
  line += ", render anti-aliasing ";
  line += aa == kAntiAliasingBest ? "already Best" : "-> Best";
  line +=
      ". Merged shadows cannot keep one projector's mask apart from another's, and a light past the ceiling gets no "
      "mask at all, so beams bleed through each other's enclosures. Geometry anti-aliasing gives a projected slide "
      "one sample per pixel, so the test card's thin strokes fray in the render.";
  ApplicationOutput("@", line);
  EventAdd();
  return true;
}

// Sizes and ceilings pass when larger than the target, but shadow mode and anti-aliasing must
// match exactly. Without a view the command stays enabled and unchecked.
Int32 ProjectorViewportSetupCommand::GetState(BaseDocument* doc) {
  BaseDraw* bd = doc ? doc->GetActiveBaseDraw() : nullptr;
  if (!bd) return kCommandStateEnabled;
  const Int32 ceiling = LightCeiling(doc);
  const BaseContainer* world = GetWorldContainerInstance();
  // The null test on world stands before the two ceiling reads, so short-circuiting keeps a null
  // container from being read.
  const bool ready = talvo::GetRenderAntiAliasing(doc) == kAntiAliasingBest &&
                     ReadViewInt(bd, kViewShadowMode) == kColoredLayered &&
                     ReadViewInt(bd, kViewShadowMapSize) >= kShadowMap && ReadViewBool(bd, kViewHighQualityShadows) &&
                     ReadViewInt(bd, kViewSupersampling) >= kSupersampling2x2 && world &&
                     world->GetInt32(kWorldShadowLightCeiling) >= ceiling &&
                     world->GetInt32(kWorldViewportLightCeiling) >= ceiling;
  return ready ? kCommandStateEnabledChecked : kCommandStateEnabled;
}

}  // namespace cinema

namespace talvo {

using namespace cinema;

bool RegisterViewportSetupCommand() {
  // With nothrow a failed allocation gives null, which is reported as false instead of an
  // exception.
  auto* command = new (std::nothrow) ProjectorViewportSetupCommand;
  if (!command) return false;
  return RegisterCommandPlugin(
      kViewportSetupCommandId, "Set Up Viewport And Render", 0, GetCommandIcon(kIconViewportSetup).get(),
      "Set this viewport's shadows to Colored Layered at high quality with a 2048 map, and raise Cinema 4D's "
      "ceilings on viewport lights and on shadow-casting lights to cover every projector. Merged shadows cannot "
      "keep one projector's mask apart from another's, and a light past the ceiling gets no mask at all, so beams "
      "bleed through each other's enclosures. Also sets the render's anti-aliasing to Best: Geometry gives a "
      "projected slide one sample per pixel, and the test card's thin strokes fray.",
      command);
}

Int32 GetRenderAntiAliasing(const BaseDocument* doc) {
  if (!doc) return -1;
  const BaseContainer rd = GetActiveRenderSettings(doc);
  // Asking for the GeData pointer tells an absent value from a stored 0.
  const GeData* value = rd.GetData(kRenderAntiAliasing);
  return value ? value->GetInt32() : -1;
}

}  // namespace talvo
