// Registrations of the catalog and projector search commands.
#pragma once

namespace talvo {

bool RegisterCatalogCommand();
bool RegisterProjectorSearchCommand();

}  // namespace talvo
