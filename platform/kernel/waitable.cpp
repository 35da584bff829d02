#include "kernel/waitable.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>

#include "kernel/handle_table.h"

namespace vx::platform::kernel {

struct Waiter {
  std::condition_variable wake;
};

std::mutex& WaitLock() {
  static std::mutex* lock = new std::mutex;  // outlives static destruction
  return *lock;
}

std::shared_ptr<Waitable> LookupWaitable(HANDLE handle) {
  std::shared_ptr<KernelObject> object = LookupHandle(handle);
  if (!object) return nullptr;
  switch (object->kind()) {
    case ObjectKind::Event:
    case ObjectKind::Thread:
      return std::static_pointer_cast<Waitable>(object);
    case ObjectKind::File:
      break;
  }
  return nullptr;
}

void Waitable::WakeWaitersLocked() {
  for (Waiter* waiter : waiters_) waiter->wake.notify_one();
}

// Registers a waiter on objects for the duration of a wait (WaitLock() held).
class WaitRegistration {
 public:
  WaitRegistration(const std::vector<std::shared_ptr<Waitable>>& objects, Waiter* waiter)
      : objects_(objects), waiter_(waiter) {
    for (const auto& object : objects_) object->waiters_.push_back(waiter_);
  }
  ~WaitRegistration() {
    for (const auto& object : objects_) {
      auto& list = object->waiters_;
      auto it = std::find(list.begin(), list.end(), waiter_);
      if (it != list.end()) list.erase(it);
    }
  }
  WaitRegistration(const WaitRegistration&) = delete;
  WaitRegistration& operator=(const WaitRegistration&) = delete;

 private:
  const std::vector<std::shared_ptr<Waitable>>& objects_;
  Waiter* waiter_;
};

namespace {

// With WaitLock() held: takes what satisfies the wait and returns its result,
// or WAIT_TIMEOUT when nothing does yet.
DWORD TryAcquireLocked(const std::vector<std::shared_ptr<Waitable>>& objects, bool waitAll) {
  if (waitAll) {
    for (const auto& object : objects) {
      if (!object->SignalledLocked()) return WAIT_TIMEOUT;
    }
    for (const auto& object : objects) object->AcquireLocked();
    return WAIT_OBJECT_0;
  }
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (objects[i]->SignalledLocked()) {
      objects[i]->AcquireLocked();
      return static_cast<DWORD>(WAIT_OBJECT_0 + i);
    }
  }
  return WAIT_TIMEOUT;
}

}  // namespace

DWORD WaitForObjects(const std::vector<std::shared_ptr<Waitable>>& objects, bool waitAll,
                     DWORD milliseconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);

  std::unique_lock<std::mutex> lock(WaitLock());
  DWORD result = TryAcquireLocked(objects, waitAll);
  if (result != WAIT_TIMEOUT || milliseconds == 0) return result;

  Waiter waiter;
  WaitRegistration registration(objects, &waiter);
  for (;;) {
    if (milliseconds == INFINITE) {
      waiter.wake.wait(lock);
    } else if (waiter.wake.wait_until(lock, deadline) == std::cv_status::timeout) {
      return TryAcquireLocked(objects, waitAll);
    }
    result = TryAcquireLocked(objects, waitAll);
    if (result != WAIT_TIMEOUT) return result;
  }
}

}  // namespace vx::platform::kernel
