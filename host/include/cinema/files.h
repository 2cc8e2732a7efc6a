// Folders the host knows and its world preferences.
#pragma once

#include <cstdio>
#include <string>

#include "cinema/container.h"
#include "cinema/types.h"

namespace cinema {

// Folder of the running plug-in module; empty when the host has none.
CINEMA_API Filename GeGetPluginPath();
// The host's writable start-up folder (host path code 8); empty when the host has none.
CINEMA_API Filename GeGetStartupWritePath();

// The host's own world preferences (viewport light ceilings 1072 and 1073, ...); kept for
// the session, cleared by a host reset.
CINEMA_API BaseContainer* GetWorldContainerInstance();
// Asks the host to write its world preferences to disk (recorded).
CINEMA_API void SaveWorldPreferences();

// World preferences container of a plug-in; null when none is stored.
CINEMA_API BaseContainer* GetWorldPluginData(Int32 id);
// Stores (add: merges into) the plug-in's world container; false when it cannot be stored.
CINEMA_API bool SetWorldPluginData(Int32 id, const BaseContainer& bc, bool add);

// Writes a whole file; false when it cannot be written (tests inject write failures).
CINEMA_API bool WriteHostFile(const Filename& path, std::string_view bytes);
// Replaces a file's content only once the new bytes are complete: they go to a new temporary
// file in the same folder (unnamed until it is complete, so that a process stopped meanwhile
// leaves nothing behind), which is renamed over the target; a link at the target is replaced,
// never written through. On failure the temporary file is removed and an earlier file stays
// as it was. The replaced file's permission bits are kept.
CINEMA_API bool ReplaceHostFile(const Filename& path, std::string_view bytes);
// Writes a new file: false when anything is already at the path (a link there is never
// followed) or the bytes cannot all be written (tests inject write failures).
CINEMA_API bool CreateHostFile(const Filename& path, std::string_view bytes);

// Reads a whole regular file of at most max_bytes (a device, a named pipe or a folder is
// refused without waiting on it); false with the reason in *error, which names the path.
CINEMA_API bool ReadHostFile(const Filename& path, std::size_t max_bytes, std::string* bytes, std::string* error);

// A file opened for reading through the host's file interface.
class CINEMA_API InputFile {
 public:
  InputFile() = default;
  ~InputFile() { Close(); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // False when the path names no regular file that can be read.
  bool Open(const Filename& path);
  // Bytes in the open file; -1 when none is open.
  Int64 GetLength() const { return length_; }
  // The whole file from its start; empty when the read fails or nothing is open.
  std::string ReadAll();
  void Close();

 private:
  std::FILE* file_ = nullptr;
  Int64 length_ = -1;
};

}  // namespace cinema
