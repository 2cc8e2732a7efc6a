/*
 * Small helpers that allocate a host material, derive its name from a tint, and dress an object
 * with it through a texture tag or a display colour. Allocation is limited to the main thread;
 * elsewhere the request only sets a per-thread flag, which the next TakeMaterialMissing on the
 * same thread reads and clears.
 */
#include "projector/materials/projector_materials.h"

#include "cinema/threads.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace talvo {

using namespace cinema;

namespace {

// The clamp is done on the double, because converting an out-of-range double to int is undefined.
// 0.5 gives round(127.5) = 128, hexadecimal 80.
int TintByte(double c) {
  const double v = std::round(c * 255.0);
  return v > 0 ? (v < 255 ? int(v) : 255) : 0;  // NaN reads as 0
}

thread_local bool t_material_missing = false;

}  // namespace

void NoteMaterialMissing() { t_material_missing = true; }

BaseMaterial* NewProjectorMaterial(const String& name) {
  if (!GeIsMainThread()) {
    NoteMaterialMissing();
    return nullptr;
  }
  BaseMaterial* mat = BaseMaterial::Alloc(kMaterialStandard);
  if (!mat) return nullptr;
  mat->SetName(name);
  mat->SetChannelState(kChannelColour, true);
  return mat;
}

bool TakeMaterialMissing() { return std::exchange(t_material_missing, false); }

String MaterialNameWithTint(const String& name, const Vector& tint) {
  if (tint.x >= 0.999 && tint.y >= 0.999 && tint.z >= 0.999) return name;
  // The suffix needs 9 bytes: a space, the hash, six digits and the terminator.
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, " #%02X%02X%02X", TintByte(tint.x), TintByte(tint.y), TintByte(tint.z));
  return name + String(suffix);
}

BaseTag* AttachMaterialTag(BaseObject* op, BaseMaterial* mat, const String& selection, BaseTag* pred) {
  if (!op || !mat) return nullptr;
  BaseTag* tag = op->MakeTag(kTagTexture, pred);
  if (!tag) return nullptr;
  BaseContainer* bc = tag->GetDataInstance();
  bc->SetLink(kTexTagMaterial, mat);
  bc->SetInt32(kTexTagProjection, kTexTagProjectionUvw);
  if (!selection.IsEmpty()) bc->SetString(kTexTagRestriction, selection);
  return tag;
}

void SetDisplayColour(BaseObject* op, const Vector& colour) {
  if (!op) return;
  BaseContainer* bc = op->GetDataInstance();
  bc->SetInt32(kObjectColourMode, kObjectColourModeOn);
  bc->SetVector(kObjectColour, colour);
}

}  // namespace talvo
