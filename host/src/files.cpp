/*
 * Moves whole files between memory and disk and gives access to the host's folders and preference
 * containers. A replacement is written to an unnamed or temporary file in the target's folder,
 * synced, and renamed over the target only when the steps before have succeeded. Creation refuses
 * a name that is taken, and the readers accept regular files only. Injected failures live in the
 * shared state next to the folders; the functions that honour them read them under its mutex and
 * release it before they touch the disk.
 */
#include "cinema/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "cinema/host_app.h"
#include "host_state.h"
#include "replace_file.h"

namespace cinema {

using internal::State;

Filename GeGetPluginPath() {
  std::lock_guard lock(State().mutex);
  return State().plugin_folder;
}

Filename GeGetStartupWritePath() {
  std::lock_guard lock(State().mutex);
  return State().startup_write_folder;
}

BaseContainer* GetWorldContainerInstance() { return &State().world_prefs; }

void SaveWorldPreferences() {
  std::lock_guard lock(State().mutex);
  ++State().world_prefs_saves;
}

BaseContainer* GetWorldPluginData(Int32 id) {
  std::lock_guard lock(State().mutex);
  auto it = State().world.find(id);
  return it == State().world.end() ? nullptr : &it->second;
}

bool SetWorldPluginData(Int32 id, const BaseContainer& bc, bool add) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  auto it = state.world.find(id);
  if (it == state.world.end()) {
    if (state.ConsumeAllocationFailure()) return false;
    it = state.world.emplace(id, BaseContainer(id)).first;
  }
  if (add) {
    it->second.MergeContainer(bc);
  } else {
    it->second = bc;
    // Keeps the container's own id equal to its key in the map, whatever id bc carries.
    it->second.SetId(id);
  }
  return true;
}

bool WriteHostFile(const Filename& path, std::string_view bytes) {
  {
    std::lock_guard lock(State().mutex);
    if (State().failures.file_writes) return false;
  }
  std::ofstream out(path.GetPath(), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), std::streamsize(bytes.size()));
  out.close();
  return bool(out);
}

namespace {

bool InjectedWriteFailure() {
  std::lock_guard lock(State().mutex);
  return State().failures.file_writes;
}

// Writes every byte; false on an error.
bool WriteAllBytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take fewer bytes than asked: with 10 bytes left and n = 4, the next round offers
    // the last 6.
    bytes.remove_prefix(size_t(n));
  }
  return true;
}

}  // namespace

namespace internal {
namespace {

// A name beside the target that no other writer uses: the process id and a counter.
std::filesystem::path TemporaryNameBeside(const std::filesystem::path& target) {
  static std::atomic<UInt32> counter{0};
  // For /d/a.txt, process 42 and the first count this gives /d/.a.txt.42-0.part. It lies in the
  // target's own folder because rename does not work across file systems.
  return target.parent_path() / ("." + target.filename().string() + "." + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter.fetch_add(1)) + ".part");
}

// Gives the unnamed file a name of its own beside the target; empty when it cannot.
std::filesystem::path NameUnnamedFile(int fd, const std::filesystem::path& target) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path name = TemporaryNameBeside(target);
    // The /proc entry is a symbolic link; without AT_SYMLINK_FOLLOW the link itself would be
    // linked, not the open file.
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return name;
    // Without /proc: by the descriptor itself, which needs the privilege to do so.
    if (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return name;
    // Only a taken name is worth another try with the next count; other errors would come again.
    if (errno != EEXIST) break;
  }
  return {};
}

}  // namespace

// write gets the open descriptor and must not close it: the mode, the sync and the naming still
// need it afterwards.
bool ReplaceFileWith(const std::filesystem::path& target, const std::function<bool(int fd)>& write) {
  if (target.filename().empty()) return false;
  const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  // An unnamed file first: nothing of it stays when the process is stopped before its end.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  std::filesystem::path temporary;
  if (fd < 0) {
    // These errors mean that the kernel or the file system has no unnamed files, so a named one is
    // tried; a missing folder or a refused permission ends here.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      temporary = TemporaryNameBeside(target);
      fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
      if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
  }
  // The replaced file's mode stays (the new one would take the umask's).
  struct stat old {};
  const bool keep_mode = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  bool ok = write(fd);
  // Set after the content, since writing can clear the set-user-ID and set-group-ID bits that
  // 07777 lets through.
  if (keep_mode) ok = ::fchmod(fd, old.st_mode & 07777) == 0 && ok;
  // Synced before the rename, so that a crash cannot leave the target's name on content that never
  // reached the disk.
  ok = ::fsync(fd) == 0 && ok;
  if (ok && temporary.empty()) {
    temporary = NameUnnamedFile(fd, target);
    ok = !temporary.empty();
  }
  // close stands left of && so that the descriptor is released on the failing paths too.
  ok = ::close(fd) == 0 && ok;
  std::error_code ec;
  if (ok) std::filesystem::rename(temporary, target, ec);
  if (!ok || ec) {
    if (!temporary.empty()) std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

}  // namespace internal

bool ReplaceHostFile(const Filename& path, std::string_view bytes) {
  // An injected failure strikes halfway, as a full disk would.
  const bool injected = InjectedWriteFailure();
  return internal::ReplaceFileWith(path.GetPath(), [&](int fd) {
    // With a failure injected, 11 bytes become 5 written ones, and the false result makes
    // ReplaceFileWith discard them.
    return WriteAllBytes(fd, injected ? bytes.substr(0, bytes.size() / 2) : bytes) && !injected;
  });
}

bool CreateHostFile(const Filename& path, std::string_view bytes) {
  if (InjectedWriteFailure()) return false;
  // O_EXCL refuses any existing name, a dangling link included, which O_CREAT alone would follow
  // and create.
  const int fd = ::open(path.GetPath().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return false;
  bool ok = WriteAllBytes(fd, bytes);
  ok = ::close(fd) == 0 && ok;
  return ok;
}

// Both output pointers may be null; bytes changes only on success and error only on failure.
bool ReadHostFile(const Filename& path, std::size_t max_bytes, std::string* bytes, std::string* error) {
  const std::string name = path.GetString().GetUtf8();
  const auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // Non-blocking, so that a named pipe is refused instead of waited on.
  const int fd = ::open(path.GetPath().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail("cannot read " + name + ": " + std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail("cannot read " + name + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode))
    return fail("cannot read " + name + ": " + (S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file"));
  if (std::uint64_t(st.st_size) > max_bytes)
    return fail("cannot read " + name + ": it holds " + std::to_string(st.st_size) + " bytes, more than the " +
                std::to_string(max_bytes) + " allowed");
  std::string text;
  try {
    text.resize(std::size_t(st.st_size));
  } catch (const std::exception&) {
    return fail("cannot read " + name + ": not enough memory");
  }
  // A file that grew since fstat is read no further than the bound.
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("cannot read " + name + ": " + std::strerror(errno));
    // The file shrank since fstat; the text is cut to what was read.
    if (n == 0) break;
    got += std::size_t(n);
  }
  text.resize(got);
  if (bytes) *bytes = std::move(text);
  return true;
}

bool InputFile::Open(const Filename& path) {
  // Whatever was open goes first, so a failed Open leaves the object closed with length -1.
  Close();
  // Non-blocking, so that a named pipe or device is refused instead of waited on.
  const int fd = ::open(path.GetPath().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  std::FILE* f = nullptr;
  // fdopen comes last: until it succeeds the descriptor is closed by hand, afterwards fclose in
  // Close does it.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !(f = ::fdopen(fd, "rb"))) {
    ::close(fd);
    return false;
  }
  file_ = f;
  length_ = Int64(st.st_size);
  return true;
}

std::string InputFile::ReadAll() {
  if (!file_ || length_ <= 0) return {};
  {
    std::lock_guard lock(State().mutex);
    if (State().failures.file_reads) return {};
  }
  if (std::fseek(file_, 0, SEEK_SET) != 0) return {};
  std::string bytes(size_t(length_), '\0');
  const size_t n = std::fread(bytes.data(), 1, bytes.size(), file_);
  if (n == 0) return {};
  bytes.resize(n);
  return bytes;
}

void InputFile::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  length_ = -1;
}

namespace host {
void SetPluginFolder(const Filename& folder) {
  std::lock_guard lock(State().mutex);
  State().plugin_folder = folder;
}
void SetStartupWriteFolder(const Filename& folder) {
  std::lock_guard lock(State().mutex);
  State().startup_write_folder = folder;
}
}  // namespace host

}  // namespace cinema
