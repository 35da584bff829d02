// The two blocking waits on real threads: what ends them and what does not.
#include <atomic>
#include <future>
#include <string>
#include <thread>

#include "driver_test_support.h"
#include "support/wait_until.h"
#include "win32/api.h"

namespace {

using vx::driver_test::DriverTest;
using vx::driver_test::OpenDriver;
using vx::testbed::PalmlinkDriver;
using vx::testbed::PalmlinkFault;
namespace code = vx::testbed::palmlink;

struct WaitKind {
  const char* name;
  int (*wait)(uint32_t, void*);
  int (*stop)();
  DWORD waitCode;
  int (PalmlinkDriver::*inject)();
  int (PalmlinkDriver::*pending)() const;
};

const WaitKind kEventWait = {"touch event", BlockingWaitTouchEvent, StopBlockingWait, code::kBlockingWaitTouchEvent,
                             &PalmlinkDriver::InjectTouchEvent, &PalmlinkDriver::pendingTouchEventWaits};
const WaitKind kPointWait = {"touch point", BlockingWaitTouchPointEvent, StopBlockingWaitPoint,
                             code::kBlockingWaitTouchPoint, &PalmlinkDriver::InjectTouchPoint,
                             &PalmlinkDriver::pendingTouchPointWaits};
const WaitKind kKinds[] = {kEventWait, kPointWait};

// A manual-reset event, closed at the end.
class Event {
 public:
  explicit Event(bool signalled) : handle_(CreateEventA(nullptr, TRUE, signalled, nullptr)) {}
  ~Event() { CloseHandle(handle_); }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// A wait running on a thread of its own.
class WaitThread {
 public:
  WaitThread(const WaitKind& kind, HANDLE event, uint32_t reserved = 0)
      : result_(std::async(std::launch::async, [&kind, event, reserved] { return kind.wait(reserved, event); })) {}
  bool finishedWithin(int ms) { return result_.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready; }
  int result() { return result_.get(); }

 private:
  std::future<int> result_;
};

// Waits up to 2 s for the driver to hold N requests of KIND pending.
bool PendingBecomes(PalmlinkDriver& driver, const WaitKind& kind, int n) {
  return vx::testing::WaitUntil([&] { return (driver.*kind.pending)() == n; }, 2000);
}

TEST_F(DriverTest, AWaitEndsOnlyWhenTheDriverCompletesIt) {
  for (const WaitKind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    // Signalled before the call: the wait resets it and still waits for the driver.
    Event event(true);
    WaitThread wait(kind, event.get(), 0xDEADBEEF);
    ASSERT_TRUE(PendingBecomes(*driver, kind, 1));
    EXPECT_FALSE(wait.finishedWithin(100));
    // Ended from another thread by its stop request; the driver completes the
    // wait as aborted, and the call still returns 1.
    EXPECT_EQ(kind.stop(), 1);
    ASSERT_TRUE(wait.finishedWithin(2000));
    EXPECT_EQ(wait.result(), 1);
    EXPECT_EQ((driver.operator*().*kind.pending)(), 0);
  }
  std::vector<vx::testbed::PalmlinkRequest> log = driver->Log();
  ASSERT_EQ(log.size(), 4u);
  for (size_t i : {0u, 2u}) {
    EXPECT_TRUE(log[i].overlapped);
    EXPECT_TRUE(log[i].input.empty());
    EXPECT_EQ(log[i].outputSize, 0u);
  }
  EXPECT_EQ(log[0].code, code::kBlockingWaitTouchEvent);
  EXPECT_EQ(log[2].code, code::kBlockingWaitTouchPoint);
  EXPECT_FALSE(log[1].overlapped);
}

TEST_F(DriverTest, AnInjectedTouchEndsTheWaitOfItsKind) {
  for (const WaitKind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    Event event(false);
    WaitThread wait(kind, event.get());
    ASSERT_TRUE(PendingBecomes(*driver, kind, 1));
    EXPECT_EQ((driver.operator*().*kind.inject)(), 1);
    ASSERT_TRUE(wait.finishedWithin(2000));
    EXPECT_EQ(wait.result(), 1);
  }
}

TEST_F(DriverTest, ADriverThatCompletesAtOnceEndsTheWaitWithoutWaiting) {
  for (const WaitKind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    driver->SetFault(kind.waitCode, {PalmlinkFault::Kind::kCompleteAtOnce, 0, 0});
    Event event(false);
    EXPECT_EQ(kind.wait(0, event.get()), 1);  // on this thread: it must not block
  }
}

TEST_F(DriverTest, BothWaitsPendAtOnceAndEachStopEndsOnlyItsOwn) {
  Event eventSignal(false);
  Event pointSignal(false);
  WaitThread eventWait(kEventWait, eventSignal.get());
  WaitThread pointWait(kPointWait, pointSignal.get());
  ASSERT_TRUE(PendingBecomes(*driver, kEventWait, 1));
  ASSERT_TRUE(PendingBecomes(*driver, kPointWait, 1));
  // Other requests go on meanwhile on the same handle.
  EXPECT_EQ(SetTouchRotation(2), 1);

  EXPECT_EQ(StopBlockingWaitPoint(), 1);
  ASSERT_TRUE(pointWait.finishedWithin(2000));
  EXPECT_EQ(pointWait.result(), 1);
  EXPECT_FALSE(eventWait.finishedWithin(50));
  EXPECT_EQ(driver->pendingTouchEventWaits(), 1);

  EXPECT_EQ(StopBlockingWait(), 1);
  ASSERT_TRUE(eventWait.finishedWithin(2000));
  EXPECT_EQ(eventWait.result(), 1);
}

// Closing the channel cancels the pending request; its completion ends the call.
TEST_F(DriverTest, ClosingTheChannelEndsAPendingWait) {
  Event event(false);
  WaitThread wait(kEventWait, event.get());
  ASSERT_TRUE(PendingBecomes(*driver, kEventWait, 1));
  EXPECT_EQ(CloseTouchDriver(), 1);
  ASSERT_TRUE(wait.finishedWithin(2000));
  EXPECT_EQ(wait.result(), 1);
  EXPECT_EQ(driver->pendingTouchEventWaits(), 0);
}

// An event the wait cannot use ends the call at once with 0, and the driver is
// left holding no request that would later complete into a record long gone.
TEST_F(DriverTest, AWaitWithoutAUsableEventReturnsZeroAndLeavesNothingPending) {
  HANDLE closed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(closed, nullptr);
  ASSERT_TRUE(CloseHandle(closed));
  const struct {
    const char* name;
    HANDLE event;
  } events[] = {{"no event", nullptr}, {"closed event handle", closed}};
  for (const WaitKind& kind : kKinds) {
    for (const auto& e : events) {
      SCOPED_TRACE(std::string(kind.name) + ", " + e.name);
      WaitThread wait(kind, e.event);
      ASSERT_TRUE(wait.finishedWithin(2000));
      EXPECT_EQ(wait.result(), 0);
      EXPECT_EQ((driver.operator*().*kind.pending)(), 0);
    }
  }
}

TEST(ClosedChannelWaits, OnlyTheCallersOwnSignalEndsTheWait) {
  OpenDriver driver;
  ASSERT_TRUE(driver.ready());
  ASSERT_EQ(CloseTouchDriver(), 1);
  for (const WaitKind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    Event event(true);  // reset by the call, so it does not count
    WaitThread wait(kind, event.get());
    EXPECT_FALSE(wait.finishedWithin(150));
    EXPECT_EQ(kind.stop(), 0);
    EXPECT_FALSE(wait.finishedWithin(50));
    SetEvent(event.get());
    ASSERT_TRUE(wait.finishedWithin(2000));
    EXPECT_EQ(wait.result(), 1);
  }
  EXPECT_TRUE(driver->Log().empty());
}

}  // namespace
