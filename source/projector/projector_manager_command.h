// The projector manager's registrations and the accessors through which every subsystem
// reads and flips a projector's switches.
#pragma once

#include <string>
#include <vector>

#include "cinema/document.h"

namespace talvo {

bool RegisterProjectorManagerCommand();
bool RegisterViewportSetupCommand();

// Manager switches of a projector.
enum : cinema::Int32 {
  kManagerActive = 9100,
  kManagerLamp = 9101,
  kManagerSlide = 9102,
  kManagerColour = 9103,
  kManagerLocked = 9104,
  kManagerSolo = 9105,
  kManagerGroup = 9106,
  kManagerMuted = 9107,
};

inline constexpr cinema::Vector kDefaultManagerColour{0.769, 0.275, 0.184};

bool ProjectorEmits(const cinema::BaseObject* op);
bool IsProjectorActive(const cinema::BaseObject* op);
std::vector<cinema::BaseObject*> ListProjectorsInDocument(const cinema::BaseDocument* doc);
void CollectProjectorsUnder(cinema::BaseObject* op, std::vector<cinema::BaseObject*>& list);
void SetProjectorFlag(cinema::BaseObject* op, cinema::Int32 id, bool value);
void SetProjectorColour(cinema::BaseObject* op, const cinema::Vector& colour);
std::string StringToStdString(const cinema::String& text);

}  // namespace talvo
