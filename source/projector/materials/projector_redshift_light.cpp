/*
 * Turns a projector's Redshift state into a spot light that throws the baked slide. The key's mode
 * passes through the request to the light builder, where mode 0 ends the build at the first check.
 * Each step that can fail runs before the target is altered, so a false return leaves its children
 * as they were.
 */
#include "projector/materials/projector_redshift_light.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "cinema/render.h"
#include "core/plugin_ids.h"
#include "optics/projection_gate.h"
#include "projector/projector_aim.h"
#include "projector/projector_params.h"
#include "projector/materials/projector_pbr_materials.h"

namespace talvo {

using namespace cinema;

namespace {

// Looks at direct children only, not deeper; a null target gives null.
BaseObject* FirstChildOfType(BaseObject* target, Int32 type) {
  for (BaseObject* c = target ? target->GetDown() : nullptr; c; c = c->GetNext())
    if (c->GetType() == type) return c;
  return nullptr;
}

}  // namespace

RenderKey ComputeRenderKey(BaseObject* op, const HierarchyHelp* hh) {
  BaseDocument* doc = op ? op->GetDocument() : nullptr;
  if (!doc || GetActiveRenderSettings(doc).GetInt32(kRenderSettingsEngine) != kRenderEngineRedshift) return {0, 0};
  // A null help pointer counts as a viewport build, so the mode is then 1.
  const bool rendering = hh && (hh->GetBuildFlags() & (2 | 4));
  const BaseShader* shader = LinkedSlideShader(op, doc);
  return {rendering ? kGoboModeRender : 1, shader ? std::int32_t(shader->GetDirty(kDirtyData)) : 0};
}

GoboRequest MakeRenderContext(BaseObject* op, const RenderKey& key) {
  GoboRequest r;
  r.projector = op;
  r.document = op ? op->GetDocument() : nullptr;
  const double width = op && op->GetDataInstance() ? op->GetDataInstance()->GetFloat(kProjOpticsResolutionW) : 0;
  // The upper bound keeps the cast within Int32, and a NaN width fails both tests and gives 1920.
  // A width of 1919.7 becomes 1919.
  r.edge_scale = width >= 1 && width < 1e9 ? Int32(width) : 1920;
  r.mode = key[0];
  return r;
}

bool BuildRedshiftProjectionLight(BaseObject* target, const GoboRequest& context, const Vector& direction,
                                  const ProjectionOptics& optics) {
  if (!target || !context.projector || !context.document || context.mode == 0) return false;
  const double aspect = optics.aspect > 0 ? optics.aspect : 1.0;
  BaseObject* light = FirstChildOfType(target, kObjectLight);
  BaseObject* box = FirstChildOfType(target, kOpenBoxId);
  if (!light) return false;
  BaseShader* shader = LinkedSlideShader(context.projector, context.document);
  if (!shader) return false;
  // Both the baked window and the cone angle come from this one fit; taking them from different
  // values would make the picture miss the cone.
  const common_drave::GoboWindowFit fit = common_drave::UntiltedGoboWindow(optics.throw_ratio, aspect, optics.offset);
  const Int32 edge = common_drave::mire::GoboEdge(fit.side, context.edge_scale, context.mode == kGoboModeRender);
  String path;
  if (!RenderGoboTexture(context, shader, aspect, {fit.u0, fit.v0, fit.side}, edge, &path)) return false;

  BaseObject* rs = BaseObject::Alloc(kObjectRedshiftLight);
  if (!rs) return false;
  rs->SetName("ProjectionLight Redshift");
  BaseContainer* bc = rs->GetDataInstance();
  bc->SetInt32(kRedshiftLightType, 2);
  // The tangent belongs to half the cone, hence the doubling: 0.5 gives about 0.927 radians.
  bc->SetFloat(kRedshiftConeAngle, 2 * std::atan(fit.cone_tangent));
  bc->SetFloat(kRedshiftConeFalloff, 0.0);
  bc->SetInt32(kRedshiftGoboOn, 1);
  bc->SetFloat(kRedshiftGoboTurn, std::numbers::pi);
  // The file sits in a sub-container of the gobo group, so it needs a two-level identifier instead
  // of a plain container write.
  rs->SetParameter(DescID(DescLevel{kRedshiftGoboGroup, kRedshiftGoboGroupType, kObjectRedshiftLight},
                          DescLevel{kRedshiftGoboFile, kDescFilename, 0}),
                   GeData(Filename(path)));
  if (const GeData* exclusions = light->GetDataInstance()->GetData(kLightExclusionList)) {
    bc->SetData(kRedshiftExclusionList, *exclusions);
    bc->SetInt32(kRedshiftExclusionMode, 1);
  }
  Matrix m = DirectionMatrix(NormalizeVector(direction));
  m.off = Vector{0, 0, -0.00001};
  rs->SetMl(m);
  // Nothing can fail from here on, so the standard light is hidden from renders only once its
  // replacement is in the tree.
  rs->InsertUnder(target);
  rs->SetEditorMode(kModeOff);
  light->SetRenderMode(kModeOff);
  if (box) box->SetRenderMode(kModeOff);
  return true;
}

}  // namespace talvo
