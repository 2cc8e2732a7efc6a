/*
 * Answers named test cases with JSON, using a projector object that is allocated for the case and
 * never placed in a scene. RunParityLotL15 creates the projector first, then either reads its
 * untouched container or hands it to a case function that may write to it. Presets and field
 * tables both pass through that one container, so a case writes before it reads. An unknown
 * function name ends in an exception.
 */
#include <stdexcept>
#include <string>

#include "cinema/object.h"
#include "core/plugin_ids.h"
#include "geometry/custom_projector_preset.h"
#include "parity/parity_json.h"
#include "parity/probes/projector_probe_lots.h"
#include "projector/builders/projector_custom_fields_json.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/builders/projector_presets.h"

namespace talvo {

using common_drave::Int32Member;
using nlohmann::json;

namespace {

// A projector object that is never inserted into a document: the parameters its creation set up.
class UnplacedProjector {
 public:
  UnplacedProjector() : object_(cinema::BaseObject::Alloc(kProjectorGeneratorId)) {
    if (!object_ || !object_->GetDataInstance()) {
      // The destructor does not run when a constructor throws, so the object has to be freed here.
      cinema::BaseObject::Free(object_);
      throw std::runtime_error("cannot allocate a projector");
    }
  }
  ~UnplacedProjector() { cinema::BaseObject::Free(object_); }
  UnplacedProjector(const UnplacedProjector&) = delete;
  UnplacedProjector& operator=(const UnplacedProjector&) = delete;

  cinema::BaseObject* object() const { return object_; }
  cinema::BaseContainer* container() const { return object_->GetDataInstance(); }

 private:
  cinema::BaseObject* object_;
};

json ImageAspectCase(const UnplacedProjector& projector, const json& in) {
  const int32_t h = Int32Member(in, "h");
  const int32_t v = Int32Member(in, "v");
  const auto* gen = projector.object()->GetNodeData<cinema::ProjectorGenerator>();
  if (!gen) throw std::runtime_error("no generator data");
  // Height over width: h 1920 and v 1080 give 0.5625. The casts prevent integer division, which
  // would give 0.
  if (h >= 1 && v >= 1) return static_cast<double>(v) / static_cast<double>(h);
  // Reached when either count is below 1; the answer is then the aspect in the generator's current
  // state.
  return gen->CurrentState()->aspect;
}

json CustomPresetToFieldsCase(const UnplacedProjector& projector, const json& in) {
  const common_drave::Result<common_drave::CustomProjectorPreset> record =
      common_drave::ParseCustomProjectorPreset(in.at("json").get<std::string>());
  // Text that does not parse is an ordinary result: the case answers null and leaves the container
  // unwritten.
  if (!record) return nullptr;
  WritePresetToObject(projector.container(), record.value());
  return {{"fields", CustomFieldsToJson(*projector.container())}};
}

json FieldsToCustomPresetCase(const UnplacedProjector& projector, const json& in) {
  ApplyCustomFieldsJson(projector.container(), in.at("fields"));
  const cinema::String name(in.at("name").get<std::string>());
  return {{"preset", CustomPresetRecordToJson(WriteCustomProjectorPreset(*projector.container(), name))}};
}

}  // namespace

json DispatchGeneratorLotL15(const std::string& function, const json& input) {
  return RunParityLotL15(function, input);
}

json RunParityLotL15(const std::string& function, const json& in) {
  // A new projector per call keeps the fields written by one case out of the next.
  const UnplacedProjector projector;
  const cinema::BaseContainer& bc = *projector.container();
  if (function == "CustomProjectorDefaults") return {{"fields", CustomFieldsToJson(bc)}};
  if (function == "kDefaultMatrixH") return {{"value", bc.GetInt32(kProjCustomMatrixW)}};
  if (function == "kDefaultMatrixV") return {{"value", bc.GetInt32(kProjCustomMatrixH)}};
  if (function == "ImageAspect") return {{"value", ImageAspectCase(projector, in)}};
  if (function == "CustomPresetToFields") return CustomPresetToFieldsCase(projector, in);
  if (function == "FieldsToCustomPreset") return FieldsToCustomPresetCase(projector, in);
  throw std::runtime_error("generator: no L15 function " + function);
}

}  // namespace talvo
