#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace common_drave {

// Writes a preset text to `path`, replacing an earlier file only once the new
// text is complete: the text goes to a temporary file in the same folder,
// which is renamed over the target. On failure the earlier file is left as it
// was, the temporary file is removed, and `message` (when given) says why.
bool WritePresetFile(const std::filesystem::path& path, std::string_view text,
                     std::string* message = nullptr);

}  // namespace common_drave
