#pragma once

// Detached threads that warm a database's geometry cache with the models of
// a projector's other lenses, and the means to end them before the module is
// unloaded: a stop request that each thread checks between models, and a
// wait for every thread still running.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>

#include "projectordatabase/projector_database.h"

namespace common_drave {

class LensModelWarmUps {
 public:
  LensModelWarmUps();
  // Stops and waits for the threads that are still running.
  ~LensModelWarmUps();
  LensModelWarmUps(const LensModelWarmUps&) = delete;
  LensModelWarmUps& operator=(const LensModelWarmUps&) = delete;

  // Starts a detached thread that runs WarmLensModels on its own reference to
  // the database, so the database outlives the warm-up. False, and nothing
  // started, for a null database, after StopAndWait, or when no thread can be
  // made. Nothing the thread meets escapes it.
  bool Start(std::shared_ptr<const ProjectorDatabase> db, int32_t id_projector, int32_t left_out_lens);

  // Waits until every started thread has ended.
  void Wait();
  // Asks the running threads to stop after the model each is building,
  // refuses later starts, and waits for the threads to end.
  void StopAndWait();

  int32_t Running() const;
  // Meshes built or found by the threads that have ended.
  int32_t ModelsWarmed() const;

 private:
  // Shared with the threads, so a thread never touches a destroyed object.
  struct State {
    std::mutex mutex;
    std::condition_variable ended;
    int32_t running = 0;
    int32_t warmed = 0;
    bool stopped = false;
    std::stop_source stop;
  };
  std::shared_ptr<State> state_;
};

}  // namespace common_drave
