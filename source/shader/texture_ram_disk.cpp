#include "shader/texture_ram_disk.h"

#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "cinema/console.h"
#include "shader/texture_shaders.h"

namespace talvo {

using namespace cinema;

namespace {

struct RamDisk {
  std::mutex mutex;
  std::optional<std::filesystem::path> folder;  // made at the first write
};

RamDisk& Disk() {
  static RamDisk disk;
  return disk;
}

// A name the disk keeps: one path component, not "." or "..".
bool PlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

// The folder, made on first use: /dev/shm when there is one, else the temporary folder.
std::optional<std::filesystem::path> Folder(std::string* why) {
  RamDisk& d = Disk();
  if (d.folder) return d.folder;
  std::error_code ec;
  std::filesystem::path base = "/dev/shm";
  if (!std::filesystem::is_directory(base, ec)) base = std::filesystem::temp_directory_path(ec);
  if (ec) {
    *why = ec.message();
    return std::nullopt;
  }
  const std::filesystem::path folder = base / ("talvo_textures_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder, ec)) {
    *why = folder.string() + ": " + (ec ? ec.message() : std::string("not a folder"));
    return std::nullopt;
  }
  d.folder = folder;
  return d.folder;
}

}  // namespace

bool SaveTextureToRamDisk(const BaseBitmap* bmp, const String& name, Int32 format, String* out_path) {
  if (!bmp || !PlainName(name.GetUtf8())) {
    ApplicationOutput("[Projector] cannot write texture @", name);
    return false;
  }
  std::lock_guard lock(Disk().mutex);
  std::string why;
  const std::optional<std::filesystem::path> folder = Folder(&why);
  if (!folder) {
    ApplicationOutput("[Projector] texture RAM disk unavailable: @", String(why));
    return false;
  }
  const std::filesystem::path path = *folder / name.GetUtf8();
  if (bmp->Save(Filename(path), format, false) != kImageOk) {
    ApplicationOutput("[Projector] cannot write texture @", String(path.string()));
    return false;
  }
  if (out_path) *out_path = String(path.string());
  return true;
}

bool RamDiskTextureExists(const String& name) {
  if (!PlainName(name.GetUtf8())) return false;
  std::lock_guard lock(Disk().mutex);
  std::error_code ec;
  return Disk().folder && std::filesystem::is_regular_file(*Disk().folder / name.GetUtf8(), ec);
}

void DeleteRamDiskTexture(const String& name) {
  if (!PlainName(name.GetUtf8())) return;
  std::lock_guard lock(Disk().mutex);
  std::error_code ec;
  if (Disk().folder) std::filesystem::remove(*Disk().folder / name.GetUtf8(), ec);
}

void ReleaseTextureRamDisk() {
  std::lock_guard lock(Disk().mutex);
  if (!Disk().folder) return;
  std::error_code ec;
  std::filesystem::remove_all(*Disk().folder, ec);
  Disk().folder.reset();
}

}  // namespace talvo
