// The Projector Manager command's registration.
#pragma once

namespace talvo {

bool RegisterProjectorManagerCommand();

}  // namespace talvo
