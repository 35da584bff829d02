// The blocking touch waits with the driver present: the driver holds the request
// until a stop request from another thread or a touch ends it; an event left
// signalled before the call does not end it.
#include <atomic>
#include <thread>

#include "driver_present.h"

namespace {

struct WaitKind {
  const char* wait;
  const char* stop;
  uint32_t injectCode;
  uint32_t waitCode;
  int32_t PalmlinkTestState::*pending;
};

const WaitKind kKinds[] = {
    {"BlockingWaitTouchEvent", "StopBlockingWait", PALMLINK_TEST_INJECT_TOUCH_EVENT, 0x80000464,
     &PalmlinkTestState::pendingTouchEventWaits},
    {"BlockingWaitTouchPointEvent", "StopBlockingWaitPoint", PALMLINK_TEST_INJECT_TOUCH_POINT, 0x800004CC,
     &PalmlinkTestState::pendingTouchPointWaits},
};

// A wait running on a thread of its own, on an event of its own.
class WaitThread {
 public:
  WaitThread(const VantrixDll& dll, const char* name, bool signalledBefore)
      : event_(CreateEventA(nullptr, TRUE, signalledBefore ? TRUE : FALSE, nullptr)) {
    auto wait = dll.Get<VX_FN(BlockingWaitTouchEvent)>(name);
    thread_ = std::thread([this, wait] {
      result_ = wait(0x12345678, event_);
      done_ = true;
    });
  }
  ~WaitThread() {
    if (thread_.joinable()) thread_.join();
    CloseHandle(event_);
  }
  bool done() const { return done_; }
  // Waits up to MS for the call to return; its result, or -1 when it did not.
  int Join(DWORD ms) {
    const DWORD start = GetTickCount();
    // A sleep between two looks at another thread's state, which sends no message.
    while (!done_ && GetTickCount() - start < ms) Sleep(10);
    if (!done_) return -1;
    thread_.join();
    return result_;
  }

 private:
  HANDLE event_;
  std::thread thread_;
  std::atomic<bool> done_{false};
  std::atomic<int> result_{-99};
};

// Polls the driver until N waits of the kind are pending (or 2 s pass).
bool PendingWithin(PalmlinkTestChannel& driver, const WaitKind& kind, int n) {
  const DWORD start = GetTickCount();
  while (driver.State().*kind.pending != n) {
    if (GetTickCount() - start > 2000) return false;
    // A sleep between two looks at another thread's state, which sends no message.
    Sleep(10);
  }
  return true;
}

using DriverPresentWaits = DriverPresent;

TEST_F(DriverPresentWaits, StopFromAnotherThreadEndsTheWaitNotASignalledEvent) {
  for (const WaitKind& kind : kKinds) {
    SCOPED_TRACE(kind.wait);
    driver.ClearLog();
    WaitThread waiter(*dll, kind.wait, /*signalledBefore=*/true);
    ASSERT_TRUE(PendingWithin(driver, kind, 1));
    // A sleep: a wait that ends wrongly does so on its own thread, and a sound
    // one does not end at all, so nothing can mark the time it is given to show.
    Sleep(200);
    EXPECT_FALSE(waiter.done()) << "the signalled event ended the wait";
    const PalmlinkTestLogEntry entry = driver.Log().front();
    EXPECT_EQ(entry.code, kind.waitCode);
    EXPECT_EQ(entry.inputSize, 0u);
    EXPECT_EQ(entry.outputSize, 0u);

    int stopResult = -1;
    std::thread stopper([&] { stopResult = dll->Get<VX_FN(StopBlockingWait)>(kind.stop)(); });
    stopper.join();
    EXPECT_EQ(stopResult, 1);
    EXPECT_EQ(waiter.Join(2000), 1);  // ended as cancelled, still 1
    EXPECT_EQ(driver.State().*kind.pending, 0);
  }
}

TEST_F(DriverPresentWaits, TouchEndsTheWaitOfItsKindOnly) {
  WaitThread events(*dll, kKinds[0].wait, false);
  WaitThread points(*dll, kKinds[1].wait, false);
  ASSERT_TRUE(PendingWithin(driver, kKinds[0], 1));
  ASSERT_TRUE(PendingWithin(driver, kKinds[1], 1));
  EXPECT_EQ(driver.InjectTouchPoint(), 1);
  EXPECT_EQ(points.Join(2000), 1);
  // A sleep: the wait of the other kind must go on; one that ends wrongly does
  // so on its own thread, with nothing to mark the time it is given to show.
  Sleep(100);
  EXPECT_FALSE(events.done());
  EXPECT_EQ(dll->Get<VX_FN(StopBlockingWait)>("StopBlockingWait")(), 1);
  EXPECT_EQ(events.Join(2000), 1);
}

TEST_F(DriverPresentWaits, WaitCompletedAtOnceReturnsWithoutWaiting) {
  driver.SetFault(kKinds[0].waitCode, PALMLINK_FAULT_COMPLETE_AT_ONCE);
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(dll->Get<VX_FN(BlockingWaitTouchEvent)>("BlockingWaitTouchEvent")(0, event), 1);
  CloseHandle(event);
}

TEST_F(DriverPresentWaits, StopWithNothingPendingSucceeds) {
  EXPECT_EQ(dll->Get<VX_FN(StopBlockingWaitPoint)>("StopBlockingWaitPoint")(), 1);
  EXPECT_EQ(driver.InjectTouchEvent(), 0);
}

}  // namespace
