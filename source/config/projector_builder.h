// The Projector Builder object: a procedural projector body and lens shaped by its
// parameters, previewed in the scene and saved as procedural presets (the body with its
// casing texture, or the lens) in a folder the designer chooses.
#pragma once

#include <string>

#include "cinema/object.h"
#include "config/projector_builder_settings.h"

namespace talvo {

// Saves the builder's projector preset (the JSON document and the body's PNG texture) or its
// lens preset into its save folder. Each file replaces an earlier one only once it is
// complete. A failure is shown in a message dialog and leaves the status as it was.
void SaveBuilderPreset(cinema::BaseObject* op, bool isLens);

// The casing material name of a Projector Builder's body; false (name untouched) for any
// other object or one without parameters.
bool ProjectorBuilderCasingName(cinema::BaseObject* op, cinema::String* name);

// The preset file stem of a UTF-8 name.
std::string SafeFileStemOfString(const std::string& text);

}  // namespace talvo

namespace cinema {

class ProjectorBuilder : public ObjectData {
 public:
  static NodeData* Alloc(GeListNode* node);
  bool Init(GeListNode* node, bool is_clone_init) override;
  // The save buttons; on a parameter change or a new object from the menu (main thread
  // only), the casing material of the body in the document.
  bool Message(GeListNode* node, Int32 type, void* data) override;
  // The lens lengths and rotation the lens type uses are shown, the others hidden.
  bool GetDDescription(const GeListNode* node, Description* description, Int32& flags) const override;
  // A null named after the projector holding "Body" and the lens, the light exit at its origin.
  BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) override;
};

}  // namespace cinema
