// CreateEventA, SetEvent, ResetEvent and the waits on handles.
#include <memory>

#include "kernel/events.h"
#include "kernel/handle_table.h"
#include "win32/api.h"

namespace vx::platform::kernel {

void EventObject::Set() {
  WakeList wakes;  // woken after the lock is released, so they need not wait for it
  std::lock_guard<std::mutex> lock(WaitLock());
  signalled_ = true;
  CompleteWaitersLocked(wakes);
}

void EventObject::Reset() {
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

// SetEvent and ResetEvent: CHANGE applied to the event HANDLE names.
BOOL ChangeEvent(HANDLE handle, void (EventObject::*change)()) {
  auto event = LookupHandleAs<EventObject>(handle, ObjectKind::Event);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  ((*event).*change)();
  return TRUE;
}

}  // namespace

BOOL WINAPI SetEvent(HANDLE hEvent) { return ChangeEvent(hEvent, &EventObject::Set); }

BOOL WINAPI ResetEvent(HANDLE hEvent) { return ChangeEvent(hEvent, &EventObject::Reset); }

DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
  if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || lpHandles == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // On the stack: a wait allocates nothing.
  std::shared_ptr<Waitable> objects[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < nCount; ++i) {
    objects[i] = LookupWaitable(lpHandles[i]);
    if (!objects[i]) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    // Win32 refuses the same object twice in a wait for all.
    if (bWaitAll) {
      for (DWORD seen = 0; seen < i; ++seen) {
        if (objects[seen] == objects[i]) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return WAIT_FAILED;
        }
      }
    }
  }
  return WaitForObjects(objects, nCount, bWaitAll != FALSE, dwMilliseconds);
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  std::shared_ptr<Waitable> object = LookupWaitable(hHandle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return WaitForObjects(&object, 1, false, dwMilliseconds);
}
