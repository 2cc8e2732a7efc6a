#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "records/status.h"

namespace common_drave {

// The process's private scratch folder under the system temporary folder
// (made once with mkdtemp, mode 0700; made again if it was removed), or the
// reason it cannot be made.
Result<std::filesystem::path> PrivateTempFolder();

// A new file only this process can have made: created exclusively, mode
// 0600, not following links, named "." + stem + "." + random + ".part" in
// the folder. The destructor closes it and removes it unless it was kept.
class StagedFile {
 public:
  StagedFile() = default;
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  Status Create(const std::filesystem::path& folder, std::string_view stem);
  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }
  // Writes every byte; false on a write failure.
  bool Write(std::string_view bytes);
  // Flushes to disk and closes; false when either fails.
  bool Close();
  // Gives the file the permission bits of `target`, or 0644 when there is no
  // target yet: what a file that replaces it is to have (the private 0600 of
  // staging would otherwise carry over through the rename).
  bool TakeModeOf(const std::filesystem::path& target);
  // Renames the file over the target; after success it is no longer removed.
  Status RenameOver(const std::filesystem::path& target);
  void Remove();

 private:
  int fd_ = -1;
  std::filesystem::path path_;
};

// Whether `name` is what StagedFile::Create names a file of `stem`, or an
// SQLite companion of one ("-wal", "-shm", "-journal").
bool IsStagedFileName(std::string_view name, std::string_view stem);

// Removes from the folder the regular files of this user that StagedFile
// made for one of the stems (with their companions) and last changed before
// `before`: what an ended or killed process left behind. Returns how many.
int RemoveStaleStagedFiles(const std::filesystem::path& folder, const std::vector<std::string>& stems,
                           std::filesystem::file_time_type before);

}  // namespace common_drave
