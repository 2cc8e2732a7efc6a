// The projector object's messages: the buttons of its attribute page, the reaction to every
// parameter the user sets, handle drags, document events and the re-synchronisation after the
// configuration dialog; and the small routines only they use.
#pragma once

#include "cinema/container.h"
#include "cinema/document.h"
#include "cinema/object.h"

namespace cinema {
class ProjectorGenerator;
}

namespace common_drave {
class ProjectorDatabase;
}

namespace talvo {

struct ProjectorState;

// Message types the projector answers beside the host's button (18), parameter (19) and
// handle drag (1021543 and 32) ones.
enum : cinema::Int32 {
  kMsgProjectorCamera = 1028476,      // data: ProjectorCameraQuery
  kMsgDocumentInsert = 22,            // data: the document the object goes into
  kMsgDocumentEvent = 1001078,        // data: DocumentEventRecord
  kMsgProjectorResync = 1069549,      // data: the configuration dialog's container, or none
};

// Document event codes of kMsgDocumentEvent.
enum : cinema::Int32 { kDocumentEventLoaded = 1001, kDocumentEventReady = 1010 };

// kMsgProjectorCamera: receives the projector's generated camera.
struct ProjectorCameraQuery {
  cinema::BaseObject* camera = nullptr;
};

// kMsgDocumentEvent: the event code, its document and the object it concerns (or none).
struct DocumentEventRecord {
  cinema::Int32 type = 0;
  cinema::BaseDocument* document = nullptr;
  void* reserved = nullptr;
  cinema::BaseObject* object = nullptr;
};

// The projector's whole message handler (the generator's Message forwards here).
bool HandleProjectorMessage(cinema::ProjectorGenerator* gen, cinema::GeListNode* node, cinema::Int32 type,
                            void* data);

// Re-chooses the lens for a changed model: for a database projector with a database, the
// model's relation with the requested lens gives 1003 and the lower ratio 2008. Clearing
// drops a database frame, the accessory and the quad-pixel switch (for every projector).
// True when a relation was found. Without a database given, the shared one (database
// projectors only).
bool ResolveLensForModel(cinema::BaseContainer* bc, const common_drave::ProjectorDatabase* db, bool clear_choices);
bool ResolveLensForModel(cinema::BaseContainer* bc, bool clear_choices);

// The custom frame 1.2 times the body (the state's for a database model, else the custom
// body); records the custom body size (9044).
void FitCustomFrameToBody(cinema::BaseContainer* bc, const ProjectorState* state);
// A custom projector with the custom frame: the frame follows a changed custom body size by
// the same ratio on each side (at least 1 cm); true when it was rescaled. The body size is
// recorded either way.
bool RefitCustomFrame(cinema::BaseContainer* bc);

// The pixel size 2004 halved or doubled by the quad-pixel switch when the lens mode shows it
// and the model drives quad pixel.
void UpdatePixelSizeForQuadPixel(cinema::BaseContainer* bc, const ProjectorState* state);
// The test card's line width, grid step, arrow height and arrow border follow the switch.
void ScaleCardLinesForQuadPixel(cinema::BaseObject* op, cinema::BaseContainer* bc, const ProjectorState* state);

// The aim switch 2014: on keeps the current beam as the object's rotation, off captures a
// target on the beam at the throw distance with its held up and bank.
void ApplyAimSwitch(cinema::BaseObject* op, bool on);
// Ends a placement from a stored aim point (the follow mode): the object's origin goes back to
// the held lens point. Nothing outside the follow mode.
void ReleaseAimPlacement(cinema::BaseObject* op);

// Marks every projector of the hierarchy (children first, then the next sibling) changed.
void MarkProjectorsDirty(cinema::BaseObject* first);

}  // namespace talvo
