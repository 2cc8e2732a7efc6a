// Registrations of the projector configuration interface: the Projector Builder and the
// configuration command (the attribute-manager gadgets: ui/am_gadgets.h).
#pragma once

#include "ui/am_gadgets.h"

namespace talvo {

bool RegisterProjectorBuilder();
bool RegisterProjectorConfigCommand();

}  // namespace talvo
