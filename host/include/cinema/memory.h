// The host allocator. Every allocation can fail (tests inject the failure), so callers
// test the result.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "cinema/types.h"

namespace cinema {

// Zero-filled block, or null when the host cannot allocate.
CINEMA_API void* NewMemClear(std::size_t size);
CINEMA_API void DeleteMem(void* block);

// Allocates a zero-filled block of T's size and constructs T in it; null on failure.
template <class T, class... Args>
T* NewObjClear(Args&&... args) {
  void* block = NewMemClear(sizeof(T));
  if (!block) return nullptr;
  return new (block) T(std::forward<Args>(args)...);
}

// Runs the destructor, then frees the block; sets the pointer to null.
template <class T>
void DeleteObj(T*& object) {
  if (!object) return;
  void* block = object;
  if constexpr (std::is_polymorphic_v<T>) block = dynamic_cast<void*>(object);
  object->~T();
  DeleteMem(block);
  object = nullptr;
}

}  // namespace cinema
