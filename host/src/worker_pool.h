// The host's persistent worker threads behind ParallelFor.
#pragma once

#include <functional>

#include "cinema/types.h"

namespace cinema::internal {

// Runs task(i) for every i in [0, count) in chunks of `chunk` consecutive indices (at least 1),
// on the pool's workers and the calling thread; returns once all have run, then raises the
// first exception a task raised. The workers are created on first use, one fewer than the
// processors this process may run on; a worker that cannot be created is tried again on a later
// call, and meanwhile the calling thread does its share. A call from inside a task runs inline
// on that task's thread.
void RunOnWorkers(Int32 count, Int32 chunk, const std::function<void(Int32)>& task);

}  // namespace cinema::internal
