/*
 * Reads and changes the on/off switches and the colour kept in a projector's parameter container,
 * and gathers projector objects from an object tree. The two setters compare with the stored value
 * first, so writing an unchanged value marks nothing dirty.
 */
#include "projector/projector_switches.h"

#include "cinema/memory.h"
#include "core/plugin_ids.h"

namespace talvo {

using namespace cinema;

namespace {

bool SwitchDefault(Int32 id) { return id == kManagerActive || id == kManagerLamp || id == kManagerSlide; }

}  // namespace

bool ProjectorEmits(const BaseObject* op) {
  if (!op) return false;
  const BaseContainer* bc = op->GetDataInstance();
  if (!bc) return true;
  // A switch that was never stored counts as active, lit and not muted.
  return bc->GetBool(kManagerActive, true) && bc->GetBool(kManagerLamp, true) && !bc->GetBool(kManagerMuted, false);
}

bool IsProjectorActive(const BaseObject* op) {
  if (!op) return false;
  const BaseContainer* bc = op->GetDataInstance();
  return bc ? bc->GetBool(kManagerActive, true) : true;
}

// Visits op itself, its following siblings and their descendants, parents before children.
void CollectProjectorsUnder(BaseObject* op, std::vector<BaseObject*>& list) {
  for (; op; op = op->GetNext()) {
    if (op->GetType() == kProjectorGeneratorId) list.push_back(op);
    CollectProjectorsUnder(op->GetDown(), list);
  }
}

std::vector<BaseObject*> ListProjectorsInDocument(const BaseDocument* doc) {
  std::vector<BaseObject*> list;
  if (doc) CollectProjectorsUnder(doc->GetFirstObject(), list);
  return list;
}

void SetProjectorFlag(BaseObject* op, Int32 id, bool value) {
  if (!op) return;
  BaseContainer* bc = op->GetDataInstance();
  if (!bc) return;
  // An unset switch is compared through its default, so setting kManagerLamp to true on a fresh
  // projector writes nothing.
  if (bc->GetBool(id, SwitchDefault(id)) == value) return;
  bc->SetBool(id, value);
  // Locking and solo are stored without causing a rebuild.
  if (id != kManagerLocked && id != kManagerSolo) op->SetDirty(kDirtyData);
}

void SetProjectorColour(BaseObject* op, const Vector& colour) {
  if (!op) return;
  BaseContainer* bc = op->GetDataInstance();
  if (!bc) return;
  if (bc->GetVector(kManagerColour, kDefaultManagerColour) == colour) return;
  bc->SetVector(kManagerColour, colour);
  op->SetDirty(kDirtyData);
}

std::string StringToStdString(const String& text) {
  if (text.IsEmpty()) return {};
  char* copy = text.GetCStringCopy(StringEncoding::Utf8);
  if (!copy) return {};
  std::string out(copy);
  DeleteMem(copy);
  return out;
}

}  // namespace talvo
