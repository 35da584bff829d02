#include "kernel/waitable.h"

#include <chrono>
#include <condition_variable>

#include "kernel/handle_table.h"

namespace vx::platform::kernel {

struct Waiter {
  std::condition_variable wake;
};

// One waiter's place in one object's list of waiters.
struct WaitNode {
  Waiter* waiter = nullptr;
  WaitNode* prev = nullptr;
  WaitNode* next = nullptr;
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
  for (WaitNode* node = waiters_; node != nullptr; node = node->next) node->waiter->wake.notify_one();
}

// Links a waiter into the lists of the objects for the duration of a wait
// (WaitLock() held), one node per object.
class WaitRegistration {
 public:
  // A wait for any of the queue's own objects adds its queue to the handles.
  static constexpr std::size_t kMaxObjects = MAXIMUM_WAIT_OBJECTS + 1;

  WaitRegistration(const std::shared_ptr<Waitable>* objects, std::size_t count, Waiter* waiter)
      : objects_(objects), count_(count) {
    for (std::size_t i = 0; i < count_; ++i) {
      WaitNode& node = nodes_[i];
      Waitable& object = *objects_[i];
      node.waiter = waiter;
      node.next = object.waiters_;
      if (node.next != nullptr) node.next->prev = &node;
      object.waiters_ = &node;
    }
  }
  ~WaitRegistration() {
    for (std::size_t i = 0; i < count_; ++i) {
      WaitNode& node = nodes_[i];
      if (node.prev != nullptr) {
        node.prev->next = node.next;
      } else {
        objects_[i]->waiters_ = node.next;
      }
      if (node.next != nullptr) node.next->prev = node.prev;
    }
  }
  WaitRegistration(const WaitRegistration&) = delete;
  WaitRegistration& operator=(const WaitRegistration&) = delete;

 private:
  const std::shared_ptr<Waitable>* objects_;
  std::size_t count_;
  WaitNode nodes_[kMaxObjects];
};

namespace {

// With WaitLock() held: takes what satisfies the wait and returns its result,
// or WAIT_TIMEOUT when nothing does yet.
DWORD TryAcquireLocked(const std::shared_ptr<Waitable>* objects, std::size_t count, bool waitAll) {
  if (waitAll) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!objects[i]->SignalledLocked()) return WAIT_TIMEOUT;
    }
    for (std::size_t i = 0; i < count; ++i) objects[i]->AcquireLocked();
    return WAIT_OBJECT_0;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (objects[i]->SignalledLocked()) {
      objects[i]->AcquireLocked();
      return static_cast<DWORD>(WAIT_OBJECT_0 + i);
    }
  }
  return WAIT_TIMEOUT;
}

}  // namespace

DWORD WaitForObjects(const std::shared_ptr<Waitable>* objects, std::size_t count, bool waitAll,
                     DWORD milliseconds) {
  using Clock = std::chrono::steady_clock;
  if (count > WaitRegistration::kMaxObjects) return WAIT_FAILED;

  // Only a wait that can time out reads the clock.
  const bool timed = milliseconds != 0 && milliseconds != INFINITE;
  const Clock::time_point deadline = timed ? Clock::now() + std::chrono::milliseconds(milliseconds) : Clock::time_point{};

  std::unique_lock<std::mutex> lock(WaitLock());
  DWORD result = TryAcquireLocked(objects, count, waitAll);
  if (result != WAIT_TIMEOUT || milliseconds == 0) return result;

  Waiter waiter;
  WaitRegistration registration(objects, count, &waiter);
  if (milliseconds == INFINITE) {
    for (;;) {
      waiter.wake.wait(lock);
      result = TryAcquireLocked(objects, count, waitAll);
      if (result != WAIT_TIMEOUT) return result;
    }
  }
  for (;;) {
    if (waiter.wake.wait_until(lock, deadline) == std::cv_status::timeout)
      return TryAcquireLocked(objects, count, waitAll);
    result = TryAcquireLocked(objects, count, waitAll);
    if (result != WAIT_TIMEOUT) return result;
  }
}

}  // namespace vx::platform::kernel
