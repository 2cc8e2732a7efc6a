// The accessors through which every subsystem reads and flips a projector's switches, and the
// projectors of a document or below an object.
#pragma once

#include <string>
#include <vector>

#include "cinema/document.h"
#include "projector/projector_params.h"

namespace talvo {

inline constexpr cinema::Vector kDefaultManagerColour{0.769, 0.275, 0.184};

bool ProjectorEmits(const cinema::BaseObject* op);
bool IsProjectorActive(const cinema::BaseObject* op);
std::vector<cinema::BaseObject*> ListProjectorsInDocument(const cinema::BaseDocument* doc);
void CollectProjectorsUnder(cinema::BaseObject* op, std::vector<cinema::BaseObject*>& list);
void SetProjectorFlag(cinema::BaseObject* op, cinema::Int32 id, bool value);
void SetProjectorColour(cinema::BaseObject* op, const cinema::Vector& colour);
std::string StringToStdString(const cinema::String& text);

}  // namespace talvo
