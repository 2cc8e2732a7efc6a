/*
 * Answers parity cases about projector state, chiefly whether a projector emits for given active,
 * lamp and muted switches. HandleCaseSetL16 settles that case on a temporary null object, sends
 * the light and colour cases to DispatchGeneratorLotL16 and leaves the rest to
 * RunParityLotL16Manager.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include "cinema/object.h"
#include "manager/projector_manager_rows.h"
#include "parity/calc_parity_lots.h"
#include "parity/probes/projector_probe_lots.h"
#include "projector/projector_params.h"
#include "projector/projector_switches.h"

namespace talvo {

using nlohmann::json;

json HandleCaseSetL16(const std::string& function, const json& in) {
  if (function == "ProjectorEmits") {
    // All three switches are read before the object exists, so a missing or non-boolean member
    // throws with nothing to free.
    const bool active = in.at("active").get<bool>();
    const bool lamp = in.at("lamp").get<bool>();
    const bool muted = in.at("muted").get<bool>();
    std::vector<cinema::BaseObject*> scratch;
    cinema::BaseObject* op = AppendNewNullObject(scratch);
    cinema::BaseContainer* bc = op->GetDataInstance();
    bc->SetBool(kManagerActive, active);
    bc->SetBool(kManagerLamp, lamp);
    bc->SetBool(kManagerMuted, muted);
    // The result is stored first because the object it is read from is freed next.
    const bool emits = ProjectorEmits(op);
    cinema::BaseObject::Free(op);
    return {{"value", emits}};
  }
  if (function == "SourceLights" || function == "BeamColour" || function == "ScreenColour")
    return DispatchGeneratorLotL16(function, in);
  return RunParityLotL16Manager(function, in);
}

}  // namespace talvo
