/*
 * Runs each warm-up on a detached thread and keeps track of them through a shared State: Start
 * raises the running count, the thread lowers it at its end, and Wait sleeps until it is 0.
 * StopAndWait, also called by the destructor, closes the door to new starts first and then waits.
 */
#include "projectordatabase/lens_model_warm_up.h"

#include <system_error>
#include <thread>
#include <utility>

#include "projectordatabase/catalog_queries.h"

namespace common_drave {

LensModelWarmUps::LensModelWarmUps() : state_(std::make_shared<State>()) {}

LensModelWarmUps::~LensModelWarmUps() { StopAndWait(); }

bool LensModelWarmUps::Start(std::shared_ptr<const ProjectorDatabase> db, int32_t id_projector,
                             int32_t left_out_lens) {
  if (db == nullptr) return false;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopped) return false;
    // Counted before the thread exists, so a Wait right after Start cannot miss it.
    ++state_->running;
  }
  try {
    std::thread([state = state_, db = std::move(db), id_projector, left_out_lens]() mutable {
      int32_t warmed = 0;
      try {
        warmed = WarmLensModels(*db, id_projector, left_out_lens, state->stop.get_token());
      } catch (...) {
        // A model that could not be built is simply not warm.
      }
      // Dropped before the waiters are released, so no database is destroyed
      // on this thread after a wait has returned.
      db.reset();
      {
        std::lock_guard lock(state->mutex);
        state->warmed += warmed;
        --state->running;
      }
      // The captured state keeps the condition variable alive here, even if the owner has already
      // been destroyed.
      state->ended.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    std::lock_guard lock(state_->mutex);
    --state_->running;
    return false;
  }
  return true;
}

void LensModelWarmUps::Wait() {
  std::unique_lock lock(state_->mutex);
  state_->ended.wait(lock, [&] { return state_->running == 0; });
}

void LensModelWarmUps::StopAndWait() {
  {
    std::lock_guard lock(state_->mutex);
    // Set under the mutex that Start takes, so a concurrent Start is either already counted or
    // refused.
    state_->stopped = true;
  }
  state_->stop.request_stop();
  Wait();
}

int32_t LensModelWarmUps::Running() const {
  std::lock_guard lock(state_->mutex);
  return state_->running;
}

int32_t LensModelWarmUps::ModelsWarmed() const {
  std::lock_guard lock(state_->mutex);
  return state_->warmed;
}

}  // namespace common_drave
