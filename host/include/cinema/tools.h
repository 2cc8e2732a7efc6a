// The document's active tool and the tools' settings kept in the document.
#pragma once

#include "cinema/container.h"
#include "cinema/types.h"

namespace cinema {

class BaseDocument;
class ToolData;

// Document parameter holding the identifier of the active tool (0: none).
inline constexpr Int32 kDocumentActiveTool = 1020;

CINEMA_API void SetActiveToolId(BaseDocument* doc, Int32 id);
CINEMA_API Int32 GetActiveToolId(const BaseDocument* doc);
// The registered tool that is active in the document; null when none.
CINEMA_API ToolData* GetActiveTool(const BaseDocument* doc);
// The tool's settings in the document, filled by its InitDefaultSettings on first use; null
// without a document or for an unregistered tool.
CINEMA_API BaseContainer* GetToolData(BaseDocument* doc, Int32 id);

}  // namespace cinema
