/*
 * Keeps one process-wide folder of texture files behind a single mutex. Each public function takes
 * the lock first and holds it to the end, so a release cannot remove the folder in the middle of a
 * save. Only saving creates the folder; looking up, deleting and releasing do nothing while none
 * exists.
 */
#include "shader/texture_ram_disk.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

#include "cinema/console.h"

namespace talvo {

namespace fs = std::filesystem;
using namespace cinema;

namespace {

struct RamDisk {
  std::mutex mutex;
  fs::path folder;  // empty until first use
};

RamDisk& Disk() {
  static RamDisk disk;
  return disk;
}

bool ValidName(const std::string& name) {
  // "." would name the folder itself. The ".." test matches anywhere, so "x..png" is refused as
  // well.
  return !name.empty() && name != "." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find('\0') == std::string::npos &&
         name.find("..") == std::string::npos;
}

// The folder, made on first use; empty with the reason when it cannot be made.
fs::path Folder(RamDisk& disk, std::string* error) {
  // Reads and sets disk.folder without locking, so the caller must already hold disk.mutex.
  if (!disk.folder.empty()) return disk.folder;
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) {
    *error = ec.message();
    return {};
  }
  std::string pattern = (temp / "talvo-textures-XXXXXX").string();
  // mkdtemp replaces the six X in place, so it needs the string's own writable buffer.
  if (!mkdtemp(pattern.data())) {
    *error = std::error_code(errno, std::generic_category()).message();
    return {};
  }
  chmod(pattern.c_str(), 0700);
  // Set only after success, so a failed attempt leaves it empty and the next save tries again.
  disk.folder = pattern;
  return disk.folder;
}

}  // namespace

bool SaveTextureToRamDisk(const BaseBitmap* bmp, const String& name, Int32 format, Filename* path) {
  RamDisk& disk = Disk();
  std::lock_guard lock(disk.mutex);
  const std::string& leaf = name.GetUtf8();
  if (!ValidName(leaf) || !bmp) {
    ApplicationOutput("[Projector] cannot write texture @", leaf);
    return false;
  }
  std::string error;
  const fs::path folder = Folder(disk, &error);
  if (folder.empty()) {
    ApplicationOutput("[Projector] texture RAM disk unavailable: @", error);
    return false;
  }
  const fs::path file = folder / leaf;
  if (bmp->Save(Filename(file), format, false) != kImageOk) {
    ApplicationOutput("[Projector] cannot write texture @", file.string());
    return false;
  }
  // The caller's path is written only on success, and may be null.
  if (path) *path = Filename(file);
  return true;
}

bool RamDiskTextureExists(const String& name) {
  RamDisk& disk = Disk();
  std::lock_guard lock(disk.mutex);
  if (disk.folder.empty() || !ValidName(name.GetUtf8())) return false;
  std::error_code ec;
  return fs::is_regular_file(disk.folder / name.GetUtf8(), ec);
}

void DeleteRamDiskTexture(const String& name) {
  RamDisk& disk = Disk();
  std::lock_guard lock(disk.mutex);
  if (disk.folder.empty() || !ValidName(name.GetUtf8())) return;
  std::error_code ec;
  fs::remove(disk.folder / name.GetUtf8(), ec);
}

void ReleaseTextureRamDisk() {
  RamDisk& disk = Disk();
  std::lock_guard lock(disk.mutex);
  if (disk.folder.empty()) return;
  std::error_code ec;
  fs::remove_all(disk.folder, ec);
  // Forgotten whatever remove_all reports, so no later call uses the old path.
  disk.folder.clear();
}

}  // namespace talvo
