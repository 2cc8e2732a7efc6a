#pragma once

// The automatic name of a database projector and lens.

#include <cstdint>

#include "formatting/auto_name.h"

namespace common_drave {

class ProjectorDatabase;

// MakeAutoName of the projector's brand label, label and ref, and of the lens
// when lens_id > 0 names one. Empty when projector_id is not above 0 or the
// database has no such projector; a missing brand gives no brand label.
AutoName ComposeAutoName(const ProjectorDatabase& database, int32_t projector_id, int32_t lens_id);

}  // namespace common_drave
