#include "projector/projector_services.h"

#include <algorithm>

#include "cinema/threads.h"
#include "main/plugin_ids.h"
#include "projector/projector_manager_command.h"
#include "projector/projector_materials.h"
#include "projector/projector_params.h"
#include "projector/projector_prefs.h"
#include "projector/projector_routes.h"

namespace talvo {

using namespace cinema;

namespace {

constexpr Int32 kShaderFile = 1000;   // bitmap shader: its file
constexpr Int32 kShaderColour = 1000; // colour shader: its colour
// The slide material's shader slots: while the budget cuts the light (8002) and while it is lit.
constexpr Int32 kSlideShaderCut = kMatLuminanceTexture, kSlideShaderLit = 8003;

}  // namespace

BaseObject* FindProjectorCamera(BaseObject* first) {
  for (BaseObject* op = first; op; op = op->GetNext()) {
    if (op->GetName() == String("ProjectorCamera")) return op;
    if (BaseObject* found = FindProjectorCamera(op->GetDown())) return found;
  }
  return nullptr;
}

Int32 CountStackUnitsInCache(const BaseObject* op) {
  const BaseObject* root = op ? op->GetCache() : nullptr;
  if (!root) return 1;
  Int32 units = 0;
  for (const BaseObject* c = root->GetDown(); c; c = c->GetNext())
    if (c->GetType() == kObjectNull && c->GetDataInstance()->GetInt32(kProjUnitRow, -1) != -1) ++units;
  return units < 2 ? 1 : units;
}

namespace {

void CollectStackCameras(BaseObject* op, std::vector<std::pair<Int32, BaseObject*>>& out) {
  for (; op; op = op->GetNext()) {
    if (op->GetType() == kObjectCamera) {
      const Int32 unit = op->GetDataInstance()->GetInt32(kProjStackUnitId);
      if (unit > 0) out.emplace_back(unit, op);
    }
    CollectStackCameras(op->GetDown(), out);
  }
}

}  // namespace

void CollectStackMapCameras(BaseObject* root, std::vector<std::pair<Int32, BaseObject*>>& out) {
  out.clear();
  BaseObject* camera = FindProjectorCamera(root);
  if (!camera) return;
  CollectStackCameras(root, out);
  if (out.empty()) out.emplace_back(0, camera);
}

bool ProjectorUsesCameraMapping(const BaseObject* op) {
  if (!ViewportLightBudgetEnabled()) return false;
  const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  return !bc || !bc->GetBool(kProjKeepsViewportLight, false);
}

bool ViewportLightBudgetEnabled() { return GetProjectorPref1050(); }

bool ProjectorLightCutByBudget(const BaseObject* op) {
  if (!ViewportLightBudgetEnabled()) return false;
  const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  return !(bc && bc->GetBool(kProjKeepsViewportLight));
}

void RefreshProjectorLinkedMaterial(BaseObject* op) {
  if (!op || op->GetType() != kProjectorGeneratorId || !GeIsMainThread()) return;
  BaseDocument* doc = op->GetDocument();
  const BaseContainer* bc = op->GetDataInstance();
  if (!doc || !bc) return;
  auto* material = dynamic_cast<BaseMaterial*>(bc->GetLink(kProjSlideMaterial, doc));
  if (!material) return;
  const bool cut = ProjectorLightCutByBudget(op);
  const double brightness = std::max(bc->GetFloat(kProjBrightness, 1.0), 0.0);
  const ProjectorRoutes& routes = GetProjectorRoutes();
  if (routes.set_slide_material_mode) routes.set_slide_material_mode(material, cut, brightness);
  const bool slide = bc->GetBool(kManagerSlide, true);
  const Vector colour = bc->GetVector(kManagerColour, kDefaultManagerColour);
  const Filename file = bc->GetFilename(kProjSlideFile);
  const BaseContainer* mat = material->GetDataInstance();
  const auto* shader = dynamic_cast<const BaseShader*>(
      mat->GetLink(cut ? kSlideShaderCut : kSlideShaderLit, doc));
  if (shader) {
    const BaseContainer* sc = shader->GetDataInstance();
    const bool right =
        (slide && !file.IsPopulated() && shader->GetType() == kTestPatternShaderId) ||
        (slide && file.IsPopulated() && shader->GetType() == kShaderBitmap && sc->GetFilename(kShaderFile) == file) ||
        (!slide && shader->GetType() == kShaderColor && sc->GetVector(kShaderColour) == colour);
    if (right) return;
  }
  if (routes.update_slide_material) routes.update_slide_material(op, material);
}

}  // namespace talvo
