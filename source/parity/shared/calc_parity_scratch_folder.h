// The parity harness's private scratch folder: one folder per process run, made inside the
// temporary folder with owner-only access, so scratch files of a run are neither shared with
// other users nor with another run of the harness.
#pragma once

#include <filesystem>

namespace talvo {

// The run's folder, made on first use, kept for the process and removed with its content when
// the process ends. The standard library's
// filesystem error passes out when the temporary folder cannot be determined; a folder that
// cannot be made raises std::runtime_error "cannot make a private scratch folder in <tmp>".
const std::filesystem::path& ParityScratchFolder();

}  // namespace talvo
