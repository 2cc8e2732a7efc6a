// Whole-file replacement, shared by the host's file writers.
#pragma once

#include <filesystem>
#include <functional>

namespace cinema::internal {

// Replaces the file at the target with what `write` puts into a new file beside it, only once
// `write` succeeded and the file reached the disk: an unnamed file in the target's folder, named
// (exclusively) and renamed over the target at the end, so that a process stopped meanwhile
// leaves nothing behind; where the file system has no unnamed files, a new file under a unique
// name, removed on failure. A link at the target is replaced, never written through; a replaced
// file's permission bits stay. `write` gets the new file's descriptor (open for reading and
// writing, its offset at 0); it must not close it. false when anything failed, the target as it
// was.
bool ReplaceFileWith(const std::filesystem::path& target, const std::function<bool(int fd)>& write);

}  // namespace cinema::internal
