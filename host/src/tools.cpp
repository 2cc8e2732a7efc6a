/*
 * Keeps tool state in the document's own container: the active tool's id under
 * kDocumentActiveTool, and each tool's settings in a sub-container under the tool's id.
 */
#include "cinema/tools.h"

#include "cinema/document.h"
#include "cinema/node_data.h"
#include "cinema/plugins.h"

namespace cinema {

void SetActiveToolId(BaseDocument* doc, Int32 id) {
  if (doc) doc->GetDataInstance()->SetInt32(kDocumentActiveTool, id);
}

Int32 GetActiveToolId(const BaseDocument* doc) {
  return doc ? doc->GetDataInstance()->GetInt32(kDocumentActiveTool) : 0;
}

ToolData* GetActiveTool(const BaseDocument* doc) {
  const Int32 id = GetActiveToolId(doc);
  return id ? FindToolPlugin(id) : nullptr;
}

BaseContainer* GetToolData(BaseDocument* doc, Int32 id) {
  ToolData* tool = id ? FindToolPlugin(id) : nullptr;
  if (!doc || !tool) return nullptr;
  BaseContainer* bc = doc->GetDataInstance();
  // Defaults are made on first request only; later calls return the stored settings, edits
  // included.
  if (!bc->GetContainerInstance(id)) {
    BaseContainer settings(id);
    tool->InitDefaultSettings(doc, settings);
    bc->SetContainer(id, settings);
  }
  return bc->GetContainerInstance(id);
}

}  // namespace cinema
