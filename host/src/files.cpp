#include "cinema/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>

#include "cinema/host_app.h"
#include "host_state.h"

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
    bytes.remove_prefix(size_t(n));
  }
  return true;
}

}  // namespace

bool ReplaceHostFile(const Filename& path, std::string_view bytes) {
  const std::filesystem::path target = path.GetPath();
  if (target.filename().empty()) return false;
  static std::atomic<UInt32> counter{0};
  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = target.parent_path() / ("." + target.filename().string() + "." + std::to_string(::getpid()) + "-" +
                                        std::to_string(counter.fetch_add(1)) + ".part");
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  // An injected failure strikes halfway, as a full disk would.
  const bool injected = InjectedWriteFailure();
  bool ok = WriteAllBytes(fd, injected ? bytes.substr(0, bytes.size() / 2) : bytes) && !injected;
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  std::error_code ec;
  if (ok) std::filesystem::rename(temporary, target, ec);
  if (!ok || ec) {
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

bool InputFile::Open(const Filename& path) {
  Close();
  // Non-blocking, so that a named pipe or device is refused instead of waited on.
  const int fd = ::open(path.GetPath().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  std::FILE* f = nullptr;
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
