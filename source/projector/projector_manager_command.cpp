/*
 * Registers the manager window as a host command and reads and writes the manager switches stored
 * in a projector's container. Registration hands the host one command object, which owns the
 * dialog and passes opening and layout restoring on to it. The accessors walk the object tree to
 * find projectors, read switches with fixed defaults for unset values, and write a switch only
 * when its effective value changes.
 */
#include "projector/projector_manager_command.h"

#include <new>

#include "cinema/memory.h"
#include "cinema/plugins.h"
#include "main/plugin_ids.h"
#include "projector/projector_manager_dialog.h"
#include "ui/command_icons.h"

namespace cinema {

// Opens the manager window beside the application; the dialog lives as long as the command.
class ProjectorManagerCommand : public CommandData {
 public:
  bool Execute(BaseDocument*) override {
    return dialog.Open(kDialogAsync, talvo::kProjectorManagerCommandId, kDialogDefaultPosition, kDialogDefaultPosition,
                       500, 560);
  }
  bool RestoreLayout(void* secret) override {
    return dialog.RestoreLayout(talvo::kProjectorManagerCommandId, 0, secret);
  }

  ProjectorManagerDialog dialog;
};

}  // namespace cinema

namespace talvo {

using namespace cinema;

bool RegisterProjectorManagerCommand() {
  ProjectorManagerCommand* command = new (std::nothrow) ProjectorManagerCommand;
  if (!command) return false;
  return RegisterCommandPlugin(kProjectorManagerCommandId, "Projector Manager", 0, GetCommandIcon(kIconManager).get(),
                               "Every projector in the scene on one list: what each one sees, whether it is active, "
                               "whether its lamp is on, whether it projects its slide or a flat colour -- plus lock, "
                               "solo and groups.",
                               command);
}

namespace {

// Switches that count as on while the container holds no value; other ids default to off. The
// readers below pass the same defaults, and the two must agree, or SetProjectorFlag would take a
// real change for none.
bool SwitchDefault(Int32 id) { return id == kManagerActive || id == kManagerLamp || id == kManagerSlide; }

}  // namespace

bool ProjectorEmits(const BaseObject* op) {
  if (!op) return false;
  const BaseContainer* bc = op->GetDataInstance();
  // An object without a container is treated like one with unset switches: active, lit and not
  // muted.
  if (!bc) return true;
  return bc->GetBool(kManagerActive, true) && bc->GetBool(kManagerLamp, true) && !bc->GetBool(kManagerMuted, false);
}

bool IsProjectorActive(const BaseObject* op) {
  if (!op) return false;
  const BaseContainer* bc = op->GetDataInstance();
  return bc ? bc->GetBool(kManagerActive, true) : true;
}

void CollectProjectorsUnder(BaseObject* op, std::vector<BaseObject*>& list) {
  for (; op; op = op->GetNext()) {
    if (op->GetType() == kProjectorGeneratorId) list.push_back(op);
    // The descent does not stop at a projector, so nested ones are found too, and a parent comes
    // before its children.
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
  // Compares with the default in place: switching an unset lamp on writes nothing and causes no
  // rebuild.
  if (bc->GetBool(id, SwitchDefault(id)) == value) return;
  bc->SetBool(id, value);
  // Lock and solo are stored without marking the object's data as changed.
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
  // The host's copy belongs to this function and is released once the string holds its own
  // characters.
  DeleteMem(copy);
  return out;
}

}  // namespace talvo
