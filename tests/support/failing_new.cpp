/*
 * Replaces the global allocation operators with ones over malloc and free that count per thread
 * and can throw at one chosen allocation. The new operators all go through Allocate, which counts
 * and decides; FailAllocation arms it, and AllocationFailed disarms it and tells the outcome.
 */
#include "failing_new.h"

#include <cstdlib>
#include <new>

namespace {

thread_local int failAt = 0;  // 0: nothing fails
thread_local int counted = 0;
thread_local bool thrown = false;

void* Allocate(std::size_t size) {
  ++counted;
  // The count is raised first, so with failAt = 1 the next allocation throws. Clearing failAt
  // before the throw lets allocations made while the exception is handled succeed.
  if (failAt != 0 && counted == failAt) {
    failAt = 0;
    thrown = true;
    throw std::bad_alloc();
  }
  // malloc(0) may return null, but operator new must not, so an empty request takes 1 byte.
  if (void* block = std::malloc(size != 0 ? size : 1)) return block;
  throw std::bad_alloc();
}

}  // namespace

namespace vx::testing {

void FailAllocation(int nth) {
  failAt = nth;
  counted = 0;
  thrown = false;
}

int AllocationsCounted() { return counted; }

bool AllocationFailed() {
  failAt = 0;
  return thrown;
}

}  // namespace vx::testing

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    // A failure here still counts, but leaves as null.
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
