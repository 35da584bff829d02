/*
 * Replaces global new and delete with malloc and free, and makes one chosen allocation fail. The
 * throwing and nothrow forms share Allocate and so one countdown. That countdown is global, so
 * allocations on any thread use it up.
 */
#include "failing_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace vx::messages_test {
namespace {

std::atomic<long> g_countdown{0};
std::atomic<bool> g_failed{false};

// True when this allocation is the one armed to fail.
bool FailsNow() {
  long left = g_countdown.load();
  while (left > 0) {
    // On failure the exchange reloads left, so the loop retries with the current count.
    if (g_countdown.compare_exchange_weak(left, left - 1)) {
      // Armed with 2, the first allocation takes 2 to 1 and succeeds; the second takes 1 to 0 and
      // fails.
      if (left != 1) return false;
      g_failed = true;
      return true;
    }
  }
  return false;
}

void* Allocate(std::size_t size) {
  if (FailsNow()) return nullptr;
  // malloc(0) may return null, which would look like a failure.
  return std::malloc(size != 0 ? size : 1);
}

}  // namespace

void FailAllocationAfter(long n) {
  g_failed = false;
  g_countdown = n;
}

bool AllocationFailed() { return g_failed; }

}  // namespace vx::messages_test

void* operator new(std::size_t size) {
  void* p = vx::messages_test::Allocate(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return vx::messages_test::Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return vx::messages_test::Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
