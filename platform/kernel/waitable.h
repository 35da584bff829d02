// Kernel objects that can be waited on, and the wait itself.
//
// One process-wide wait lock guards the signal state of every waitable object,
// so that a wait for all of several objects sees and takes them atomically. A
// waiting thread links a node per object into that object's list of waiters
// and sleeps on its own condition variable; an object that becomes signalled
// wakes its waiters. The nodes live on the waiting thread's stack, so a wait
// allocates nothing.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "kernel/kernel_object.h"
#include "win32/types.h"

namespace vx::platform::kernel {

struct Waiter;
struct WaitNode;

std::mutex& WaitLock();

class Waitable : public KernelObject {
 public:
  using KernelObject::KernelObject;

  // Both called with WaitLock() held.
  virtual bool SignalledLocked() const = 0;
  // A satisfied wait takes the object (an auto-reset event clears itself).
  virtual void AcquireLocked() {}

 protected:
  // Call with WaitLock() held after the object became signalled.
  void WakeWaitersLocked();

 private:
  friend class WaitRegistration;
  WaitNode* waiters_ = nullptr;  // guarded by WaitLock()
};

// The waitable object behind HANDLE (an event or a thread), or null for a bad
// handle or one that cannot be waited on. The reference keeps the object alive
// for a wait even if the handle is closed meanwhile.
std::shared_ptr<Waitable> LookupWaitable(HANDLE handle);

// Waits for any (or all) of the COUNT OBJECTS (at most MAXIMUM_WAIT_OBJECTS + 1),
// up to MILLISECONDS (INFINITE for no limit). Returns WAIT_OBJECT_0 + index (the
// lowest signalled index for a wait for any), WAIT_OBJECT_0 for a satisfied wait
// for all, or WAIT_TIMEOUT. A zero time-out only looks: no clock, no registration.
DWORD WaitForObjects(const std::shared_ptr<Waitable>* objects, std::size_t count, bool waitAll,
                     DWORD milliseconds);

inline DWORD WaitForObjects(const std::vector<std::shared_ptr<Waitable>>& objects, bool waitAll,
                            DWORD milliseconds) {
  return WaitForObjects(objects.data(), objects.size(), waitAll, milliseconds);
}

}  // namespace vx::platform::kernel
