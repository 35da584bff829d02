// Event objects (manual and auto reset).
#pragma once

#include "kernel/waitable.h"

namespace vx::platform::kernel {

class EventObject : public Waitable {
 public:
  EventObject(bool manualReset, bool initialState)
      : Waitable(ObjectKind::Event), manualReset_(manualReset), signalled_(initialState) {}

  void Set();
  void Reset();

  bool SignalledLocked() const override { return signalled_; }
  void AcquireLocked() override {
    if (!manualReset_) signalled_ = false;
  }

 private:
  const bool manualReset_;
  bool signalled_;  // guarded by WaitLock()
};

}  // namespace vx::platform::kernel
