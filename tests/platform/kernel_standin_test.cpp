// What the platform promises beyond what every Win32 host does: handle values
// are not reused at once and never INVALID_HANDLE_VALUE, duplicates in a wait
// for all are refused, counters show that nothing is left behind, and a pause
// leaves the thread's timer slack as it found it.
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <atomic>
#include <chrono>

#include "Win32Api.h"
#include "platform/kernel_stats.h"
#include "support/wait_until.h"

namespace {

using vx::platform::GetKernelStats;

// The first handle has to be closed before the second is created. Two open handles would differ
// anyway and the comparison would show nothing about reuse.
TEST(KernelStandIn, ClosedValueIsNotHandedOutAgainAtOnce) {
  HANDLE first = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  ASSERT_TRUE(CloseHandle(first));
  HANDLE second = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  EXPECT_NE(first, second);
  CloseHandle(second);
}

// On Windows this value is also the pseudo handle of the current process, so calls there may
// accept it. Here it must be refused both by a close and by a wait.
TEST(KernelStandIn, InvalidHandleValueIsNoObject) {
  SetLastError(0);
  EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(WaitForSingleObject(INVALID_HANDLE_VALUE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(KernelStandIn, WaitForAllRefusesTheSameHandleTwice) {
  // Manual-reset and already signalled, so a zero time-out is enough for the wait for any to
  // succeed, and the refused wait for all cannot be put down to an unsignalled event.
  HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  HANDLE twice[2] = {event, event};
  SetLastError(0);
  EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), static_cast<DWORD>(WAIT_OBJECT_0));  // wait for any: fine
  CloseHandle(event);
}

TEST(KernelStandIn, StatsCountOpenHandlesByKind) {
  // Counts are compared with this snapshot and not with zero, so handles that were open before the
  // test do not matter.
  const vx::platform::KernelStats before = GetKernelStats();
  HANDLE a = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE b = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  EXPECT_EQ(GetKernelStats().openEvents, before.openEvents + 2);
  CloseHandle(a);
  CloseHandle(b);
  const vx::platform::KernelStats after = GetKernelStats();
  EXPECT_EQ(after.openEvents, before.openEvents);
  EXPECT_EQ(after.openFiles, before.openFiles);
  EXPECT_EQ(after.openThreads, before.openThreads);
}

// Shared between a test and its thread by address. It lives on the test's stack, so it must
// outlast the thread's last use of it.
struct Gate {
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> ran{false};
  ~Gate() { CloseHandle(release); }
};

unsigned __stdcall WaitForGate(void* context) {
  auto* gate = static_cast<Gate*>(context);
  // Set before blocking, so the flag shows that the procedure was entered, not that it was
  // released.
  gate->ran = true;
  WaitForSingleObject(gate->release, INFINITE);
  return 0;
}

TEST(KernelStandIn, ThreadWhoseHandleIsClosedRunsOnAndLeavesNothingBehind) {
  const vx::platform::KernelStats before = GetKernelStats();
  Gate gate;
  HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, WaitForGate, &gate, 0, nullptr));
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(GetKernelStats().openThreads, before.openThreads + 1);
  EXPECT_TRUE(CloseHandle(thread));
  // openThreads follows the handle and drops with the close, while liveThreads follows the thread
  // itself, which cannot finish before the gate is set.
  EXPECT_EQ(GetKernelStats().openThreads, before.openThreads);
  EXPECT_EQ(GetKernelStats().liveThreads, before.liveThreads + 1);

  SetEvent(gate.release);
  // With its handle closed the thread can no longer be waited for, so the test polls the live
  // count until it is back at the snapshot.
  vx::testing::WaitUntil([&] { return GetKernelStats().liveThreads == before.liveThreads; }, 2000);
  EXPECT_TRUE(gate.ran.load());
  EXPECT_EQ(GetKernelStats().liveThreads, before.liveThreads);
}

TEST(KernelStandIn, BeginThreadWithoutProcedureFails) {
  // _beginthreadex reports failure as 0, unlike _beginthread, which returns -1.
  EXPECT_EQ(_beginthreadex(nullptr, 0, nullptr, nullptr, 0, nullptr), 0u);
}

// Sleep pauses with the least timer slack; the thread's own, which its other
// waits use, is the same after as before.
TEST(KernelStandIn, SleepLeavesTheThreadsTimerSlackAsItWas) {
  const int before = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
  ASSERT_EQ(prctl(PR_SET_TIMERSLACK, 200000, 0, 0, 0), 0);
  const auto start = std::chrono::steady_clock::now();
  Sleep(2);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2));
  EXPECT_EQ(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), 200000);
  prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(before), 0, 0, 0);
}

}  // namespace
