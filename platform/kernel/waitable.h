// Kernel objects that can be waited on, and the wait itself.
//
// One process-wide wait lock guards the signal state of every waitable object,
// so that a wait for all of several objects sees and takes them atomically. A
// waiting thread registers itself on each object it waits for and sleeps on its
// own condition variable; an object that becomes signalled wakes its waiters.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "kernel/kernel_object.h"
#include "win32/types.h"

namespace vx::platform::kernel {

struct Waiter;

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
  std::vector<Waiter*> waiters_;
};

// The waitable object behind HANDLE (an event or a thread), or null for a bad
// handle or one that cannot be waited on. The reference keeps the object alive
// for a wait even if the handle is closed meanwhile.
std::shared_ptr<Waitable> LookupWaitable(HANDLE handle);

// Waits for any (or all) of OBJECTS, up to MILLISECONDS (INFINITE for no limit).
// Returns WAIT_OBJECT_0 + index (the lowest signalled index for a wait for any),
// WAIT_OBJECT_0 for a satisfied wait for all, or WAIT_TIMEOUT.
DWORD WaitForObjects(const std::vector<std::shared_ptr<Waitable>>& objects, bool waitAll,
                     DWORD milliseconds);

}  // namespace vx::platform::kernel
