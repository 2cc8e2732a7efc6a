// Registrations of the projector configuration interface: the attribute-manager gadgets,
// the projector object, the Projector Builder and the configuration command.
#pragma once

namespace talvo {

bool RegisterAmGadgets();
bool RegisterProjectorGenerator();
bool RegisterProjectorBuilder();
bool RegisterProjectorConfigCommand();

}  // namespace talvo
