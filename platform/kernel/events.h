// Event objects (manual and auto reset).
#pragma once

#include <atomic>
#include <cstdint>

#include "kernel/waitable.h"

namespace vx::platform::kernel {

class EventObject : public Waitable {
 public:
  EventObject(bool manualReset, bool initialState)
      : Waitable(ObjectKind::Event), manualReset_(manualReset), signalled_(initialState ? kSignalled : kClear) {}

  void Set();
  void Reset();

  // A zero wait takes an auto-reset event by one compare-exchange, so that of
  // the waits racing for one set exactly one sees it.
  Look TakeUnlocked() override {
    uint8_t state = signalled_.load(std::memory_order_acquire);
    if (manualReset_) return state != kClear ? Look::Taken : Look::NotSignalled;
    for (;;) {
      if (state == kClear) return Look::NotSignalled;
      if (state == kHeld) return Look::UnderLock;
      if (signalled_.compare_exchange_weak(state, kClear, std::memory_order_acq_rel, std::memory_order_acquire)) {
        return Look::Taken;
      }
    }
  }

  bool SignalledLocked() const override { return signalled_.load(std::memory_order_relaxed) != kClear; }
  void AcquireLocked() override {
    if (!manualReset_) signalled_.store(kClear, std::memory_order_relaxed);
  }
  bool TakeLocked() override {
    if (manualReset_) return SignalledLocked();
    uint8_t state = kSignalled;
    return signalled_.compare_exchange_strong(state, kClear, std::memory_order_acq_rel, std::memory_order_relaxed);
  }
  bool HoldLocked() override {
    if (manualReset_) return SignalledLocked();
    uint8_t state = kSignalled;
    return signalled_.compare_exchange_strong(state, kHeld, std::memory_order_acq_rel, std::memory_order_relaxed);
  }
  void ReleaseHoldLocked() override {
    if (!manualReset_) signalled_.store(kSignalled, std::memory_order_relaxed);
  }

 private:
  static constexpr uint8_t kClear = 0;
  static constexpr uint8_t kSignalled = 1;
  static constexpr uint8_t kHeld = 2;  // by a wait for all, under the wait lock

  const bool manualReset_;
  // Changed under WaitLock(), except that a zero wait may take a signalled
  // auto-reset event without it (TakeUnlocked). Set and Reset store
  // kSignalled and kClear; a hold lasts only within one look under the lock.
  std::atomic<uint8_t> signalled_;
};

}  // namespace vx::platform::kernel
