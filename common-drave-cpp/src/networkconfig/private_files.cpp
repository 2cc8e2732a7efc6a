/*
 * Makes and cleans up temporary storage: one scratch folder for the process, and single files that
 * are written beside their target and then renamed over it. A StagedFile goes through Create,
 * Write, optionally TakeModeOf, then RenameOver; fd_ and path_ record how far it got, so Remove
 * can undo any stage. The stale-file sweep recognises leftovers by the name pattern that Create
 * gives, so the two must change together.
 */
#include "networkconfig/private_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>

namespace common_drave {
namespace {

std::string ErrnoText(int code) { return std::generic_category().message(code); }

// Ours, a real folder, private.
bool IsPrivateFolder(const std::filesystem::path& folder) {
  // lstat does not follow a symbolic link, so a link to a private folder fails S_ISDIR. The mask
  // 077 rejects any group or other permission: 0700 passes, 0750 does not.
  struct stat st {};
  return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

}  // namespace

// The process's folder, removed with everything in it when the process ends.
struct ProcessFolder {
  std::mutex mutex;
  std::filesystem::path path;
  ~ProcessFolder() {
    std::error_code ec;
    // Checked again before deleting, so a path that has since become a link or another user's
    // folder is left alone.
    if (!path.empty() && IsPrivateFolder(path)) std::filesystem::remove_all(path, ec);
  }
};

Result<std::filesystem::path> PrivateTempFolder() {
  static ProcessFolder process;
  // Held for the whole call, so two threads cannot both find the path empty and make two folders.
  std::lock_guard lock(process.mutex);
  std::filesystem::path& folder = process.path;
  if (!folder.empty() && IsPrivateFolder(folder)) return folder;
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) return Status::Error("no temporary folder: " + ec.message());
  std::string pattern = (base / "talvo-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    return Status::Error("cannot create a private temporary folder: " + ErrnoText(errno));
  }
  // mkdtemp has replaced the X characters in place; the stored path changes only after it
  // succeeded.
  folder = pattern;
  return folder;
}

bool IsStagedFileName(std::string_view name, std::string_view stem) {
  // "." + stem + "." + six characters of mkstemp + ".part"
  constexpr std::size_t kRandom = 6;
  // The length check comes first because the indexing and substr calls below rely on it. For stem
  // "db" and ".db.a1B2c3.part", the random part starts at 4 and the ending at 10.
  if (name.size() < 1 + stem.size() + 1 + kRandom || name[0] != '.' || name.substr(1, stem.size()) != stem ||
      name[1 + stem.size()] != '.')
    return false;
  const std::string_view random = name.substr(2 + stem.size(), kRandom);
  for (const char c : random)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  const std::string_view rest = name.substr(2 + stem.size() + kRandom);
  for (const std::string_view ending : {".part", ".part-wal", ".part-shm", ".part-journal"})
    if (rest == ending) return true;
  return false;
}

int RemoveStaleStagedFiles(const std::filesystem::path& folder, const std::vector<std::string>& stems,
                           std::filesystem::file_time_type before) {
  int removed = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (std::none_of(stems.begin(), stems.end(), [&](const std::string& stem) { return IsStagedFileName(name, stem); }))
      continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    std::error_code time_ec;
    const auto changed = std::filesystem::last_write_time(it->path(), time_ec);
    // A file changed exactly at `before` is kept, and so is one whose time cannot be read.
    if (time_ec || changed >= before) continue;
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

StagedFile::~StagedFile() { Remove(); }

Status StagedFile::Create(const std::filesystem::path& folder, std::string_view stem) {
  // Reusing the object discards the file it still holds.
  Remove();
  std::string pattern = (folder / ("." + std::string(stem) + ".XXXXXX.part")).string();
  // The 5 is the length of ".part", which mkostemps must leave intact after the six X characters.
  const int fd = ::mkostemps(pattern.data(), 5, O_CLOEXEC);
  if (fd < 0) return Status::Error("cannot create a temporary file in " + folder.string() + ": " + ErrnoText(errno));
  fd_ = fd;
  path_ = pattern;
  return {};
}

bool StagedFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take fewer bytes than asked; the loop continues with the remainder.
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool StagedFile::Close() {
  if (fd_ < 0) return true;
  const bool synced = ::fsync(fd_) == 0;
  const bool closed = ::close(fd_) == 0;
  // Cleared even after a failure, so the descriptor is never closed twice.
  fd_ = -1;
  return synced && closed;
}

bool StagedFile::TakeModeOf(const std::filesystem::path& target) {
  struct stat st {};
  const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  // Works before Close through the descriptor and after it through the path; with neither, the
  // result is false.
  if (fd_ >= 0) return ::fchmod(fd_, mode) == 0;
  return !path_.empty() && ::chmod(path_.c_str(), mode) == 0;
}

Status StagedFile::RenameOver(const std::filesystem::path& target) {
  // A failed flush stops before the rename, leaving the target untouched and path_ set, so the
  // destructor still removes the staged file.
  if (!Close()) return Status::Error("cannot write " + path_.string());
  if (::rename(path_.c_str(), target.c_str()) != 0) {
    return Status::Error("cannot replace " + target.string() + ": " + ErrnoText(errno));
  }
  path_.clear();
  return {};
}

void StagedFile::Remove() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
}

}  // namespace common_drave
