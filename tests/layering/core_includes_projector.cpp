// A file of core/ that includes a header of projector/, a folder above it: it compiles with the
// projector library's include paths and must not with core's.
#include "core/plugin_ids.h"
#include "projector/projector_params.h"
