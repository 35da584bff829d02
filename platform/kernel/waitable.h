// Kernel objects that can be waited on, and the wait itself.
//
// One process-wide wait lock guards the signal state of every waitable object,
// so that a wait for all of several objects sees and takes them atomically. A
// waiting thread links a node per object into that object's list of waiters
// and sleeps on a word of its own. An object that becomes signalled completes
// the waits it now satisfies on the waiters' behalf, under the lock: it takes
// the objects, stores the result and unlinks the waiter, then wakes it. A woken
// waiter returns without taking the lock again, and the object may wake it
// after releasing the lock, so that neither waits for the other. The nodes live
// on the waiting thread's stack: a wait allocates nothing.
//
// A waiter sleeps on a futex, or, when one of its objects offers a device's
// driver (see WaitDriver), does the device's work and sleeps in poll() on the
// device's descriptors and an eventfd of its thread, which is then what wakes it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "kernel/kernel_object.h"
#include "kernel/wait_driver.h"
#include "win32/types.h"

namespace vx::platform::kernel {

using platform::WaitDriver;

struct Waiter;
struct WaitNode;

namespace detail {
// Initialised before any code runs and never destroyed (it has no destructor),
// so it outlives static destruction and its use needs no guard.
extern std::mutex g_waitLock;
static_assert(std::is_trivially_destructible_v<std::mutex>, "the wait lock must outlive static destruction");
}  // namespace detail

inline std::mutex& WaitLock() { return detail::g_waitLock; }

// Waiters whose waits were completed under the wait lock, to be woken once it
// is released. Holds a few; beyond that they are woken at once.
class WakeList {
 public:
  WakeList() = default;
  ~WakeList() {
    if (count_ != 0) WakeAll();
  }
  WakeList(const WakeList&) = delete;
  WakeList& operator=(const WakeList&) = delete;

  // The waiter that sleeps on the futex WORD, or in poll() on the eventfd
  // WAKE_FD (-1 if it does not). Both are read from the waiter before its wait
  // is marked done: after that it may return and its stack be reused.
  void Add(const std::atomic<uint32_t>* word, int wakeFd);
  // Call without the wait lock held.
  void WakeAll();

 private:
  static constexpr std::size_t kHeld = 8;
  struct Entry {
    const void* word;  // the futex word of a waiter that sleeps on one
    int fd;            // or the eventfd of one that sleeps in poll()
  };
  Entry entries_[kHeld];  // the first count_ are set
  std::size_t count_ = 0;
};

// While one lives on a thread, the wakes that the thread's signals cause are
// held and done when it ends: declared before a lock is taken, they happen
// after the lock is released, so that the woken thread need not wait for it.
// Nested scopes defer to the outermost.
class DeferredWakes {
 public:
  DeferredWakes();
  ~DeferredWakes();
  DeferredWakes(const DeferredWakes&) = delete;
  DeferredWakes& operator=(const DeferredWakes&) = delete;

 private:
  friend class Waitable;
  static WakeList* Current();
  WakeList wakes_;
  bool outermost_;
};

class Waitable : public KernelObject {
 public:
  using KernelObject::KernelObject;

  // What a zero-time-out wait for this object alone sees without the wait
  // lock: the object was signalled and is now taken as a satisfied wait takes
  // it, or it was not signalled, or only a look under the lock can tell.
  enum class Look { Taken, NotSignalled, UnderLock };
  virtual Look TakeUnlocked() { return Look::UnderLock; }

  // The rest are called with WaitLock() held.
  virtual bool SignalledLocked() const = 0;
  // A satisfied wait takes the object (an auto-reset event clears itself).
  virtual void AcquireLocked() {}
  // A wait for any: takes the object if it is signalled. An object that
  // TakeUnlocked may take meanwhile must do both in one step.
  virtual bool TakeLocked() {
    if (!SignalledLocked()) return false;
    AcquireLocked();
    return true;
  }
  // A wait for all: keeps a signalled object signalled (TakeUnlocked then
  // defers to the lock) until AcquireLocked or ReleaseHoldLocked, so that the
  // wait takes all of its objects or none; false if it is not signalled.
  virtual bool HoldLocked() { return SignalledLocked(); }
  virtual void ReleaseHoldLocked() {}

  // The driver that a thread waiting for this object may use, set by the
  // pending request OWNER whose completion signals the object and cleared by it
  // (ClearDriver is a no-op for another owner). SetDriver takes WaitLock();
  // ClearDriver only withdraws the offer, without it: the reference goes at
  // the object's next signal, driver setting or destruction.
  void SetDriver(std::shared_ptr<WaitDriver> driver, const void* owner);
  void ClearDriver(const void* owner) {
    const void* expected = owner;
    driverOwner_.compare_exchange_strong(expected, nullptr, std::memory_order_release, std::memory_order_relaxed);
  }

 protected:
  // Call with WaitLock() held after the object became signalled: completes the
  // waits it satisfies now and wakes them (when the thread's DeferredWakes
  // ends, if it has one).
  void WakeWaitersLocked();
  // The same, leaving the wakes to WAKES, which the caller runs after
  // releasing WaitLock().
  void CompleteWaitersLocked(WakeList& wakes);
  // With WaitLock() held: moves a withdrawn driver's reference to RELEASED,
  // for the caller to drop after releasing the lock.
  void TakeWithdrawnDriverLocked(std::shared_ptr<WaitDriver>& released) {
    if (driver_ && driverOwner_.load(std::memory_order_relaxed) == nullptr) released.swap(driver_);
  }

 private:
  friend struct Waiter;
  friend DWORD WaitForObjects(const std::shared_ptr<Waitable>*, std::size_t, bool, DWORD);
  WaitNode* waiters_ = nullptr;  // guarded by WaitLock()
  std::shared_ptr<WaitDriver> driver_;  // guarded by WaitLock(); offered while driverOwner_ is set
  // Set under WaitLock(); ClearDriver clears it without.
  std::atomic<const void*> driverOwner_{nullptr};
};

// The waitable object behind HANDLE (an event or a thread), or null for a bad
// handle or one that cannot be waited on. The reference keeps the object alive
// for a wait even if the handle is closed meanwhile.
std::shared_ptr<Waitable> LookupWaitable(HANDLE handle);

// Hands the calling thread's wake descriptor back to the pool now rather than
// at the thread's end: a thread started once this one is known to have ended
// takes the same descriptor, which a device's watch already has in its set. A
// later wait of this thread takes one again.
void GiveBackThreadWakeFd();

// Waits for any (or all) of the COUNT OBJECTS (at most MAXIMUM_WAIT_OBJECTS + 1),
// up to MILLISECONDS (INFINITE for no limit). Returns WAIT_OBJECT_0 + index (the
// lowest signalled index for a wait for any), WAIT_OBJECT_0 for a satisfied wait
// for all, or WAIT_TIMEOUT. A zero time-out only looks: no clock, no registration,
// and for one object that offers it, no wait lock (Waitable::TakeUnlocked).
DWORD WaitForObjects(const std::shared_ptr<Waitable>* objects, std::size_t count, bool waitAll,
                     DWORD milliseconds);

inline DWORD WaitForObjects(const std::vector<std::shared_ptr<Waitable>>& objects, bool waitAll,
                            DWORD milliseconds) {
  return WaitForObjects(objects.data(), objects.size(), waitAll, milliseconds);
}

}  // namespace vx::platform::kernel
