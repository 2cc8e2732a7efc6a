// Routines of the projector object that other files of the module provide (viewport drawing,
// handles, presets, stacking notices, the slide, the configuration dialog and the scene
// hook). The message handler, the execution pass and the services call them through here; a
// route that nobody installed does nothing. Tests install recorders.
#pragma once

#include <functional>

#include "cinema/document.h"
#include "cinema/object.h"

namespace talvo {

struct ProjectorState;

struct ProjectorRoutes {
  // AddProjectorProtectionTag (object).
  std::function<void(cinema::BaseObject*)> add_protection_tag;
  // PushCardSettings (object, document; null for none).
  std::function<void(cinema::BaseObject*, cinema::BaseDocument*)> push_card_settings;
  // ApplyProjectorAutoName (object, forced).
  std::function<void(cinema::BaseObject*, bool)> apply_auto_name;
  // CheckStackRequest (object, changed id 7001, 7007 or 7009, state).
  std::function<void(cinema::BaseObject*, cinema::Int32, const ProjectorState*)> check_stack_request;
  // The horizontal-gap notice with the new gap in metres.
  std::function<void(double)> horizontal_gap_notice;
  // OpenProjectorQuickConfig (object): the configuration dialog for the object.
  std::function<void(cinema::BaseObject*)> open_quick_config;
  // The main-thread job of a new custom projector: the configuration dialog resolves its
  // target and, unless it is open, opens asynchronously (id 1069549, default position,
  // 380 x 360).
  std::function<void()> open_quick_config_for_new_projector;
  // SaveProjectorPreset and LoadProjectorPreset (object).
  std::function<void(cinema::BaseObject*)> save_preset;
  std::function<void(cinema::BaseObject*)> load_preset;
  // ReaimAfterBuildChange (object, state): keeps the picture in place after a lens change.
  std::function<void(cinema::BaseObject*, const ProjectorState*)> reaim_after_build_change;
  // RegisterProjectorWithSceneHook (object).
  std::function<void(cinema::BaseObject*)> register_with_scene_hook;
  // MarkGeneratedLights (cache root) and SyncFollowingCameras (object).
  std::function<void(cinema::BaseObject*)> mark_generated_lights;
  std::function<void(cinema::BaseObject*)> sync_following_cameras;
  // The casing material name that BuildProjectorBuilderBody gives a Projector Builder object
  // (empty when it fails).
  std::function<cinema::String(cinema::BaseObject*)> builder_casing_material_name;
  // SetSlideMaterialMode (material, slide lit, brightness) and UpdateSlideMaterial (object,
  // material).
  std::function<void(cinema::BaseMaterial*, bool, double)> set_slide_material_mode;
  std::function<void(cinema::BaseObject*, cinema::BaseMaterial*)> update_slide_material;
};

// The process's routes; installed at start-up, on the main thread, before any document.
ProjectorRoutes& GetProjectorRoutes();

}  // namespace talvo
