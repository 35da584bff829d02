// CreateEventA, SetEvent, ResetEvent and the waits on handles.
#include <cstddef>
#include <memory>
#include <new>

#include "kernel/events.h"
#include "kernel/handle_table.h"
#include "win32/api.h"

namespace vx::platform::kernel {

void EventObject::Set() {
  std::shared_ptr<WaitDriver> withdrawn;  // dropped after the lock, like the wakes
  WakeList wakes;  // woken after the lock is released, so they need not wait for it
  std::lock_guard<std::mutex> lock(WaitLock());
  signalled_ = true;
  CompleteWaitersLocked(wakes);
  TakeWithdrawnDriverLocked(withdrawn);
}

void EventObject::Reset() {
  // A clear event stays clear without the lock: only Set, under it, signals
  // it. A signalled one is cleared under the lock, so that a Set under way
  // completes the waits it satisfies first.
  if (signalled_.load(std::memory_order_acquire) == kClear) return;
  std::lock_guard<std::mutex> lock(WaitLock());
  signalled_ = false;
}

}  // namespace vx::platform::kernel

using namespace vx::platform::kernel;

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName) {
  // Named events (shared between processes) are not provided.
  if (lpName != nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  auto event = std::make_shared<EventObject>(bManualReset != FALSE, bInitialState != FALSE);
  HANDLE handle = InsertHandle(std::move(event));
  if (handle == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return handle;
}

namespace {

// The objects of one wait, in STORAGE that the caller sized to its handles on
// its stack: a wait allocates nothing, makes and releases one reference per
// handle, and keeps the stack below it short.
class WaitObjects {
 public:
  explicit WaitObjects(void* storage) : slots_(static_cast<std::shared_ptr<Waitable>*>(storage)) {}
  WaitObjects(const WaitObjects&) = delete;
  WaitObjects& operator=(const WaitObjects&) = delete;
  ~WaitObjects() {
    for (std::size_t i = 0; i < count_; ++i) data()[i].~shared_ptr();
  }

  // At most as many as the storage holds.
  const std::shared_ptr<Waitable>& Add(std::shared_ptr<Waitable> object) {
    return *new (&slots_[count_++]) std::shared_ptr<Waitable>(std::move(object));
  }
  std::shared_ptr<Waitable>* data() { return std::launder(slots_); }

 private:
  std::shared_ptr<Waitable>* const slots_;
  std::size_t count_ = 0;
};

// SetEvent and ResetEvent: CHANGE applied to the event HANDLE names, called
// directly rather than through a member pointer.
template <void (EventObject::*Change)()>
BOOL ChangeEvent(HANDLE handle) {
  auto event = LookupHandleAs<EventObject>(handle, ObjectKind::Event);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  ((*event).*Change)();
  return TRUE;
}

}  // namespace

BOOL WINAPI SetEvent(HANDLE hEvent) { return ChangeEvent<&EventObject::Set>(hEvent); }

BOOL WINAPI ResetEvent(HANDLE hEvent) { return ChangeEvent<&EventObject::Reset>(hEvent); }

DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
  if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || lpHandles == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  WaitObjects objects(__builtin_alloca(nCount * sizeof(std::shared_ptr<Waitable>)));
  for (DWORD i = 0; i < nCount; ++i) {
    const std::shared_ptr<Waitable>& object = objects.Add(LookupWaitable(lpHandles[i]));
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    // Win32 refuses the same object twice in a wait for all.
    if (bWaitAll) {
      for (DWORD seen = 0; seen < i; ++seen) {
        if (objects.data()[seen] == object) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return WAIT_FAILED;
        }
      }
    }
  }
  return WaitForObjects(objects.data(), nCount, bWaitAll != FALSE, dwMilliseconds);
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  std::shared_ptr<Waitable> object = LookupWaitable(hHandle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return WaitForObjects(&object, 1, false, dwMilliseconds);
}
