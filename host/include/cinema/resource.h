// The plug-in's resources (the "res" folder beside the module).
#pragma once

#include "cinema/types.h"

namespace cinema {

class CINEMA_API GeResource {
 public:
  // Loads the resources of the folder; false when the folder has no "res" folder. On success
  // the host takes "res" as the calling module's resource folder (its descriptions live there).
  bool Init(const Filename& plugin_folder);
  bool IsLoaded() const { return loaded_; }
  Filename GetResourceFolder() const { return folder_; }

 private:
  bool loaded_ = false;
  Filename folder_;
};

}  // namespace cinema
