#include "kernel/waitable.h"

#include <linux/futex.h>
#include <pthread.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "kernel/event_fd.h"
#include "kernel/handle_table.h"

namespace vx::platform::kernel {

// One waiter's place in one object's list of waiters.
struct WaitNode {
  Waiter* waiter;
  WaitNode* prev;
  WaitNode* next;
};

// A thread in a wait, on its own stack with a place per object (NODES), no
// more: the frames of what the thread does while it waits (a driver's work)
// stay near the top of the stack. Everything but `done` is guarded by
// WaitLock() while the waiter is linked.
struct Waiter {
  // A wait for any of the queue's own objects adds its queue to the handles.
  static constexpr std::size_t kMaxObjects = MAXIMUM_WAIT_OBJECTS + 1;

  Waiter(const std::shared_ptr<Waitable>* objects, std::size_t count, bool waitAll, WaitNode* nodes)
      : objects(objects), count(count), waitAll(waitAll), nodes(nodes) {}
  Waiter(const Waiter&) = delete;
  Waiter& operator=(const Waiter&) = delete;

  void LinkLocked() {
    for (std::size_t i = 0; i < count; ++i) {
      WaitNode& node = nodes[i];
      Waitable& object = *objects[i];
      node.waiter = this;
      node.prev = nullptr;
      node.next = object.waiters_;
      if (node.next != nullptr) node.next->prev = &node;
      object.waiters_ = &node;
    }
  }
  void UnlinkLocked() {
    for (std::size_t i = 0; i < count; ++i) {
      WaitNode& node = nodes[i];
      if (node.prev != nullptr) {
        node.prev->next = node.next;
      } else {
        objects[i]->waiters_ = node.next;
      }
      if (node.next != nullptr) node.next->prev = node.prev;
    }
  }

  const std::shared_ptr<Waitable>* objects;
  std::size_t count;
  bool waitAll;
  int wakeFd = -1;  // when it sleeps in poll(): the eventfd that wakes it
  const void* thread = __builtin_thread_pointer();  // a thread that completes its own wait needs no wake
  DWORD result = WAIT_TIMEOUT;
  std::atomic<uint32_t> done{0};  // 1 once an object completed the wait
  WaitNode* nodes;  // COUNT of them
};

namespace {

// With WaitLock() held: takes what satisfies the wait and returns its result,
// or WAIT_TIMEOUT when nothing does yet.
DWORD TryAcquireLocked(const std::shared_ptr<Waitable>* objects, std::size_t count, bool waitAll) {
  if (waitAll) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!objects[i]->SignalledLocked()) return WAIT_TIMEOUT;
    }
    // A zero wait without the lock may take one meanwhile: all are held
    // before any is taken.
    std::size_t held = 0;
    while (held < count && objects[held]->HoldLocked()) ++held;
    if (held < count) {
      for (std::size_t i = 0; i < held; ++i) objects[i]->ReleaseHoldLocked();
      return WAIT_TIMEOUT;
    }
    for (std::size_t i = 0; i < count; ++i) objects[i]->AcquireLocked();
    return WAIT_OBJECT_0;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (objects[i]->TakeLocked()) return static_cast<DWORD>(WAIT_OBJECT_0 + i);
  }
  return WAIT_TIMEOUT;
}

// Sleeps while *WORD is 0, at most until DEADLINE (CLOCK_MONOTONIC) if given.
// May return early; the caller looks again.
void SleepOn(std::atomic<uint32_t>& word, const timespec* deadline) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_BITSET_PRIVATE, 0u, deadline, nullptr,
          FUTEX_BITSET_MATCH_ANY);
}

// Wakes the thread sleeping on WORD. The waiter may already have returned and
// its stack be reused: waking an address wakes at most a sleeper there, and
// every sleeper looks at its word again.
void WakeOn(const void* word) {
  syscall(SYS_futex, const_cast<void*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// Each thread's eventfd for the waits it spends in poll(), made on first use.
// When the thread ends the descriptor is kept for another thread, never closed:
// a wake meant for a wait that has already returned may still be written to it,
// and then only makes a later wait look again.
class WakeFds {
 public:
  static int Take() {
    Pool& pool = Shared();
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (pool.free.empty()) return eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    int fd = pool.free.back();
    pool.free.pop_back();
    return fd;
  }
  // Not read out first: a wake still in FD only makes the next owner's first
  // wait look again.
  static void Give(int fd) {
    Pool& pool = Shared();
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.free.push_back(fd);
  }

 private:
  struct Pool {
    std::mutex mutex;
    std::vector<int> free;
  };
  static Pool& Shared() {
    static Pool* pool = new Pool;  // outlives static destruction
    return *pool;
  }
};

// The calling thread's wake descriptor, -1 before its first wait in poll().
// A plain value, handed back to the pool at thread end by a key's destructor
// (or earlier, by GiveBackThreadWakeFd):
// a thread_local with a destructor would register it on first use under the
// dynamic loader's lock, and a thread's first wait may come while another
// thread holds that lock and waits for this one (a library being unloaded
// with a port open, whose destructors stop the port's reader).
thread_local int t_wakeFd = -1;

pthread_key_t WakeFdKey() {
  static const pthread_key_t key = [] {
    pthread_key_t made;
    pthread_key_create(&made, [](void* value) {
      t_wakeFd = -1;
      WakeFds::Give(static_cast<int>(reinterpret_cast<intptr_t>(value) - 1));
    });
    return made;
  }();
  return key;
}

// The thread's first wait in poll() takes a descriptor from the pool: kept
// out of line, the waits after it run through less code.
[[gnu::noinline, gnu::cold]] int TakeThreadWakeFd() {
  t_wakeFd = WakeFds::Take();
  if (t_wakeFd >= 0) pthread_setspecific(WakeFdKey(), reinterpret_cast<void*>(static_cast<intptr_t>(t_wakeFd) + 1));
  return t_wakeFd;
}

int ThreadWakeFd() {
  const int fd = t_wakeFd;
  return fd >= 0 ? fd : TakeThreadWakeFd();
}

}  // namespace

void GiveBackThreadWakeFd() {
  if (t_wakeFd < 0) return;
  const int fd = t_wakeFd;
  t_wakeFd = -1;
  pthread_setspecific(WakeFdKey(), nullptr);
  WakeFds::Give(fd);
}

namespace {

// Sleeps in poll() on the waiter's wake descriptor until the wait is done or
// DEADLINE (if any) passes. A wake left from an earlier wait of this thread
// (rare: it came after that wait had ended) is not read out first: it only
// makes the sleep return once, which drains it.
[[gnu::noinline]] void SleepOnWakeFd(Waiter& waiter, const timespec* deadline) {
  timespec left{};
  while (waiter.done.load(std::memory_order_acquire) == 0) {
    if (deadline != nullptr && !TimeLeft(*deadline, &left)) return;
    pollfd wake{waiter.wakeFd, POLLIN, 0};
    if (ppoll(&wake, 1, deadline != nullptr ? &left : nullptr, nullptr) > 0) DrainEventFd(waiter.wakeFd);
  }
}

// Does DRIVER's work until the wait is done or DEADLINE (if any) passes, then
// sleeps in poll() if the driver can no longer drive. The driver keeps to the
// deadline itself: the clock is read only when it returns before the wait is
// done.
void SleepDriving(Waiter& waiter, WaitDriver& driver, const timespec* deadline) {
  timespec left{};
  while (waiter.done.load(std::memory_order_acquire) == 0) {
    if (__builtin_expect(!driver.Drive(waiter.done, waiter.wakeFd, deadline), 0)) {
      SleepOnWakeFd(waiter, deadline);
      return;
    }
    if (waiter.done.load(std::memory_order_acquire) != 0) return;
    if (deadline != nullptr && !TimeLeft(*deadline, &left)) return;
  }
}

// Sleeps on the waiter's futex word until the wait is done or DEADLINE (if
// any) passes.
[[gnu::noinline]] void SleepOnWord(Waiter& waiter, const timespec* deadline) {
  timespec left{};
  while (waiter.done.load(std::memory_order_acquire) == 0) {
    if (deadline != nullptr && !TimeLeft(*deadline, &left)) return;
    SleepOn(waiter.done, deadline);
  }
}

// A wait whose time ran out: unless an object completed it meanwhile, leaves
// the lists and takes a last look.
[[gnu::noinline]] DWORD LeaveTimedOut(Waiter& waiter) {
  std::lock_guard<std::mutex> lock(WaitLock());
  if (waiter.done.load(std::memory_order_relaxed) != 0) return waiter.result;
  waiter.UnlinkLocked();
  return TryAcquireLocked(waiter.objects, waiter.count, waiter.waitAll);
}

}  // namespace

std::mutex detail::g_waitLock;

std::shared_ptr<Waitable> LookupWaitable(HANDLE handle) {
  return LookupHandleOfKinds<Waitable>(handle, KindBit(ObjectKind::Event) | KindBit(ObjectKind::Thread));
}

void WakeList::Add(const std::atomic<uint32_t>* word, int wakeFd) {
  const Entry entry{word, wakeFd};
  if (count_ < kHeld) {
    entries_[count_++] = entry;
    return;
  }
  if (entry.fd >= 0) {
    SignalEventFd(entry.fd);
  } else {
    WakeOn(entry.word);
  }
}

void WakeList::WakeAll() {
  for (std::size_t i = 0; i < count_; ++i) {
    if (entries_[i].fd >= 0) {
      SignalEventFd(entries_[i].fd);
    } else {
      WakeOn(entries_[i].word);
    }
  }
  count_ = 0;
}

void Waitable::SetDriver(std::shared_ptr<WaitDriver> driver, const void* owner) {
  std::lock_guard<std::mutex> lock(WaitLock());
  driver_.swap(driver);
  driverOwner_.store(owner, std::memory_order_relaxed);
}  // the one replaced, if any, is released after the lock

void Waitable::CompleteWaitersLocked(WakeList& wakes) {
  // A completed waiter leaves every list it is in, so the walk starts again.
  WaitNode* node = waiters_;
  while (node != nullptr) {
    Waiter* waiter = node->waiter;
    const DWORD result = TryAcquireLocked(waiter->objects, waiter->count, waiter->waitAll);
    if (result == WAIT_TIMEOUT) {
      node = node->next;
      continue;
    }
    waiter->result = result;
    waiter->UnlinkLocked();
    const int wakeFd = waiter->wakeFd;  // the last looks at the waiter itself
    const bool own = waiter->thread == __builtin_thread_pointer();
    waiter->done.store(1, std::memory_order_release);
    if (!own) wakes.Add(&waiter->done, wakeFd);
    node = waiters_;
  }
}

namespace {
thread_local WakeList* t_deferredWakes = nullptr;
}  // namespace

DeferredWakes::DeferredWakes() : outermost_(t_deferredWakes == nullptr) {
  if (outermost_) t_deferredWakes = &wakes_;
}

DeferredWakes::~DeferredWakes() {
  if (!outermost_) return;
  t_deferredWakes = nullptr;
  wakes_.WakeAll();
}

WakeList* DeferredWakes::Current() { return t_deferredWakes; }

void Waitable::WakeWaitersLocked() {
  if (WakeList* deferred = DeferredWakes::Current()) {
    CompleteWaitersLocked(*deferred);
    return;
  }
  WakeList wakes;
  CompleteWaitersLocked(wakes);
  wakes.WakeAll();
}

DWORD WaitForObjects(const std::shared_ptr<Waitable>* objects, std::size_t count, bool waitAll,
                     DWORD milliseconds) {
  if (count > Waiter::kMaxObjects) return WAIT_FAILED;
  // One object may be looked at without the lock; several are looked at
  // under it, so that the look sees them all at one instant.
  if (milliseconds == 0 && count == 1) {
    switch (objects[0]->TakeUnlocked()) {
      case Waitable::Look::Taken: return WAIT_OBJECT_0;
      case Waitable::Look::NotSignalled: return WAIT_TIMEOUT;
      case Waitable::Look::UnderLock: break;
    }
  }
  // Only a wait that can time out reads the clock.
  const bool timed = milliseconds != 0 && milliseconds != INFINITE;
  const timespec until = timed ? MonotonicAfter(milliseconds) : timespec{};
  const timespec* const deadline = timed ? &until : nullptr;

  std::unique_lock<std::mutex> lock(WaitLock());
  DWORD result = TryAcquireLocked(objects, count, waitAll);
  if (result != WAIT_TIMEOUT || milliseconds == 0) return result;

  // At most kMaxObjects places.
  Waiter waiter(objects, count, waitAll, static_cast<WaitNode*>(__builtin_alloca(count * sizeof(WaitNode))));
  // The first object that offers a driver: the wait does that device's work.
  std::size_t offering = 0;
  while (offering < count && objects[offering]->driverOwner_.load(std::memory_order_acquire) == nullptr) ++offering;
  std::shared_ptr<WaitDriver> driver = offering < count ? objects[offering]->driver_ : nullptr;
  if (driver) waiter.wakeFd = ThreadWakeFd();
  waiter.LinkLocked();
  lock.unlock();

  if (waiter.wakeFd >= 0) {  // only with a driver
    SleepDriving(waiter, *driver, deadline);
  } else {
    SleepOnWord(waiter, deadline);
  }
  if (waiter.done.load(std::memory_order_acquire) != 0) return waiter.result;
  return LeaveTimedOut(waiter);
}

}  // namespace vx::platform::kernel
