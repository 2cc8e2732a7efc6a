/*
 * Holds the one HostState of the process, the per-thread record of the module being called, and
 * the checks that make injected failures happen. NewMemClear asks ConsumeAllocationFailure before
 * it allocates, and a live HostOwnAllocations on the same thread turns that check off.
 */
#include "host_state.h"

#include <cstdlib>

#include "cinema/memory.h"

namespace cinema::internal {

HostState& State() {
  static HostState* state = new HostState();  // never destroyed: detached threads may log at exit
  return *state;
}

namespace {
thread_local const void* calling_module = nullptr;
// A count rather than a flag, so that nested scopes keep the exemption until the outermost one
// ends.
thread_local Int32 host_own_allocations = 0;
}

HostOwnAllocations::HostOwnAllocations() { ++host_own_allocations; }

HostOwnAllocations::~HostOwnAllocations() { --host_own_allocations; }

const void* CallingModule() { return calling_module; }

// The old value is saved before the body overwrites it, so nested scopes unwind to the module that
// was current before.
ModuleCallScope::ModuleCallScope(const void* module) : previous_(calling_module) { calling_module = module; }

ModuleCallScope::~ModuleCallScope() { calling_module = previous_; }

bool HostState::ConsumeAllocationFailure() {
  // Returning here also leaves the countdown untouched, so the host's own allocations do not shift
  // which call fails.
  if (host_own_allocations > 0) return false;
  std::lock_guard lock(mutex);
  if (failures.all_allocations) return true;
  // A countdown of 2 drops to 1 and lets the first call pass, then reaches 0 and fails the second;
  // at 0 it stays off.
  if (failures.allocation_countdown > 0 && --failures.allocation_countdown == 0) return true;
  return false;
}

bool HostState::ConsumeRegistrationFailure(Int32 id) {
  std::lock_guard lock(mutex);
  if (failures.registration_id != 0 && failures.registration_id == id) return true;
  if (failures.registration_countdown > 0 && --failures.registration_countdown == 0) return true;
  return false;
}

UInt64 NewGuid() {
  // splitmix64 over a process counter seeded from the clock: unique in the process and
  // unlikely to meet identifiers loaded from scene files.
  static const UInt64 seed = UInt64(std::chrono::steady_clock::now().time_since_epoch().count()) ^ 0x9E3779B97F4A7C15ull;
  UInt64 z = seed + State().next_guid.fetch_add(1) * 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // Zero is kept free because it stands for no object, as in FindObjectInCaches.
  return z ? z : 1;
}

}  // namespace cinema::internal

namespace cinema {

void* NewMemClear(std::size_t size) {
  if (internal::State().ConsumeAllocationFailure()) return nullptr;
  // calloc may return null for a size of zero; asking for one byte keeps null meaning failure.
  return std::calloc(1, size ? size : 1);
}

void DeleteMem(void* block) { std::free(block); }

}  // namespace cinema
