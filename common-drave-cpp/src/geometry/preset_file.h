#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "records/status.h"

namespace common_drave {

// Writes a preset text to `path`, replacing an earlier file only once the new
// text is complete: the text goes to a temporary file in the same folder,
// which is renamed over the target. On failure the earlier file is left as it
// was, the temporary file is removed, and the status says why.
Status WritePresetFile(const std::filesystem::path& path, std::string_view text);

}  // namespace common_drave
