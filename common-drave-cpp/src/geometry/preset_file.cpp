/*
 * Replaces a file in a fixed order: create a temporary, write, fsync, close, rename.
 * WritePresetFile drives the steps and owns the descriptor and the temporary path, while the
 * helpers leave the reason for a failure in errno. Once the temporary exists, each failing step
 * removes it before returning.
 */
#include "geometry/preset_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

namespace common_drave {

namespace {

std::string ErrnoText(int error) { return std::system_category().message(error); }

// Opens a new file beside `path` that no one else holds (O_EXCL); -1 on failure.
int CreateTemporaryBeside(const std::filesystem::path& path, std::filesystem::path& temporary) {
  // Shared by all threads, which have the same process id and would otherwise try equal names.
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path folder = path.parent_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = folder / ("." + path.filename().string() + ".tmp-" + std::to_string(getpid()) +
                          "-" + std::to_string(counter.fetch_add(1)));
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a taken name is worth another try; other errors return at once with errno intact.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may accept fewer bytes than asked: 4096 taken of 10000 leaves 5904 for the next turn.
    text.remove_prefix(static_cast<size_t>(written));
  }
  return fsync(fd) == 0;
}

}  // namespace

Status WritePresetFile(const std::filesystem::path& path, std::string_view text) {
  const auto fail = [&](const std::string& why) {
    return Status::Error("cannot write " + path.string() + ": " + why);
  };
  if (path.filename().empty()) return fail("no file name");

  std::filesystem::path temporary;
  const int fd = CreateTemporaryBeside(path, temporary);
  if (fd < 0) return fail(ErrnoText(errno));
  const bool written = WriteAll(fd, text);
  // close can overwrite errno, so the write's reason is kept first.
  const int write_error = errno;
  const bool closed = close(fd) == 0;
  const int close_error = errno;
  std::error_code ignored;
  if (!written || !closed) {
    std::filesystem::remove(temporary, ignored);
    return fail(ErrnoText(!written ? write_error : close_error));
  }
  std::error_code renamed;
  std::filesystem::rename(temporary, path, renamed);
  if (renamed) {
    std::filesystem::remove(temporary, ignored);
    return fail(renamed.message());
  }
  return {};
}

}  // namespace common_drave
