// Events, waits and critical sections. Win32 behaviour only: the source builds
// against <windows.h> as well.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "Win32Api.h"
#include "support/timing.h"

namespace {

using Clock = std::chrono::steady_clock;

long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(KernelEvents, ResetModesDecideWhetherAWaitTakesTheSignal) {
  struct Case {
    BOOL manual;
    BOOL initial;
    DWORD first;
    DWORD second;
  };
  const Case cases[] = {
      {TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},   // manual: stays signalled
      {FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},   // auto: the first wait takes it
      {TRUE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
  };
  for (const Case& c : cases) {
    HANDLE event = CreateEventA(nullptr, c.manual, c.initial, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), c.first) << c.manual << c.initial;
    EXPECT_EQ(WaitForSingleObject(event, 0), c.second) << c.manual << c.initial;
    EXPECT_TRUE(SetEvent(event));
    EXPECT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(event);
  }
}

TEST(KernelEvents, AutoResetSignalReleasesExactlyOneWaiter) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::atomic<int> woken{0};
  std::thread a([&] { woken += WaitForSingleObject(event, 300) == WAIT_OBJECT_0; });
  std::thread b([&] { woken += WaitForSingleObject(event, 300) == WAIT_OBJECT_0; });
  // A sleep: the other thread is in its wait by then, which is what is tested.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  SetEvent(event);
  a.join();
  b.join();
  EXPECT_EQ(woken.load(), 1);
  CloseHandle(event);
}

TEST(KernelEvents, EachSetOfAnAutoResetEventIsTakenOnceByRacingWaits) {
  // Threads that wait for the event in different ways race for each set; the
  // zero waits look without blocking, the timed one may be in its wait.
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE alwaysSet = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  HANDLE neverSet = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE withSet[2] = {event, alwaysSet};
  HANDLE afterUnset[2] = {neverSet, event};
  const std::function<bool()> takes[] = {
      [&] { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; },
      [&] { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; },
      [&] { return WaitForSingleObject(event, 1) == WAIT_OBJECT_0; },
      [&] { return WaitForMultipleObjects(2, withSet, TRUE, 0) == WAIT_OBJECT_0; },
      [&] { return WaitForMultipleObjects(2, afterUnset, FALSE, 0) == WAIT_OBJECT_0 + 1; },
  };
  constexpr std::size_t kTakers = sizeof takes / sizeof takes[0];
  std::atomic<bool> stop{false};
  std::atomic<long> taken{0};
  std::atomic<long> attempts[kTakers] = {};
  std::vector<std::thread> takers;
  for (std::size_t i = 0; i < kTakers; ++i) {
    takers.emplace_back([&, i] {
      while (!stop) {
        if (takes[i]()) ++taken;
        ++attempts[i];
      }
    });
  }
  const DWORD start = GetTickCount();
  const auto inTime = [&] { return GetTickCount() - start < 20000; };
  constexpr long kSets = 300;
  long sets = 0;
  while (sets < kSets && inTime()) {
    SetEvent(event);
    ++sets;
    while (taken < sets && inTime()) std::this_thread::yield();
    // Every look that was under way when the set was taken has ended.
    long seen[kTakers];
    for (std::size_t i = 0; i < kTakers; ++i) seen[i] = attempts[i];
    for (std::size_t i = 0; i < kTakers; ++i) {
      while (attempts[i] < seen[i] + 2 && inTime()) std::this_thread::yield();
    }
    if (taken != sets) break;
  }
  stop = true;
  for (std::thread& t : takers) t.join();
  EXPECT_EQ(sets, kSets);
  EXPECT_EQ(taken.load(), sets);
  EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(WaitForSingleObject(alwaysSet, 0), static_cast<DWORD>(WAIT_OBJECT_0));  // a wait for all took only the other
  for (HANDLE h : {event, alwaysSet, neverSet}) CloseHandle(h);
}

TEST(KernelWaits, WaitForAnyReturnsTheLowestSignalledIndex) {
  HANDLE events[4];
  for (HANDLE& e : events) e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(WaitForMultipleObjects(4, events, FALSE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  SetEvent(events[3]);
  SetEvent(events[1]);
  EXPECT_EQ(WaitForMultipleObjects(4, events, FALSE, 0), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
  ResetEvent(events[1]);
  EXPECT_EQ(WaitForMultipleObjects(4, events, FALSE, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0 + 3));
  for (HANDLE e : events) CloseHandle(e);
}

TEST(KernelWaits, WaitForAllNeedsEveryObjectAndTakesThemTogether) {
  HANDLE manual = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  HANDLE automatic = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE both[2] = {manual, automatic};
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 20), static_cast<DWORD>(WAIT_TIMEOUT));
  std::thread setter([&] {
    // A sleep: the wait below is in progress when the event is set.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    SetEvent(automatic);
  });
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 2000), static_cast<DWORD>(WAIT_OBJECT_0));
  setter.join();
  EXPECT_EQ(WaitForSingleObject(automatic, 0), static_cast<DWORD>(WAIT_TIMEOUT));  // taken by the wait
  EXPECT_EQ(WaitForSingleObject(manual, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  CloseHandle(manual);
  CloseHandle(automatic);
}

TEST(KernelWaits, TimeoutIsHonouredAndASignalEndsTheWaitEarly) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  Clock::time_point start = Clock::now();
  EXPECT_EQ(WaitForSingleObject(event, 100), static_cast<DWORD>(WAIT_TIMEOUT));
  long long waited = MillisecondsSince(start);
  EXPECT_GE(waited, 100 - vx::testing::Ms(vx::testing::kTimeoutEarly));
  EXPECT_LT(waited, vx::testing::Ms(vx::testing::kLongLate));

  std::thread setter([&] {
    // A sleep: the wait below is in progress when the event is set.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    SetEvent(event);
  });
  start = Clock::now();
  EXPECT_EQ(WaitForSingleObject(event, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_LT(MillisecondsSince(start), 2000);
  setter.join();
  CloseHandle(event);
}

TEST(KernelWaits, BadHandlesAndCountsFail) {
  HANDLE good = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  HANDLE closed = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  CloseHandle(closed);
  HANDLE mixed[2] = {good, closed};
  for (HANDLE bad : {static_cast<HANDLE>(nullptr), closed}) {
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(bad, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  EXPECT_EQ(WaitForMultipleObjects(2, mixed, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(WaitForMultipleObjects(0, mixed, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, mixed, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  CloseHandle(good);
}

TEST(KernelWaits, ClosingAHandleDuringAWaitKeepsItsObjectAlive) {
  HANDLE closedMeanwhile = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE other = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE both[2] = {closedMeanwhile, other};
  std::atomic<DWORD> result{0};
  std::thread waiter([&] { result = WaitForMultipleObjects(2, both, FALSE, 5000); });
  // A sleep: the other thread is in its wait by then, which is what is tested.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_TRUE(CloseHandle(closedMeanwhile));
  // A sleep: the waiter has seen the close before the other handle is set.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  SetEvent(other);
  waiter.join();
  EXPECT_EQ(result.load(), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
  CloseHandle(other);
}

TEST(KernelTime, TickCountAdvancesWithSleep) {
  // The tick count moves in steps of the system timer (10 to 16 ms on Win32),
  // so two readings around a sleep may differ by up to two steps less.
  DWORD start = GetTickCount();
  // Sleep is what is measured here.
  Sleep(100);
  DWORD elapsed = GetTickCount() - start;
  EXPECT_GE(elapsed, 100 - vx::testing::TickMs(vx::testing::kSleepEarly));
  EXPECT_LT(elapsed, vx::testing::TickMs(vx::testing::kLongLate));
}

TEST(KernelCriticalSection, IsRecursiveAndExcludesOtherThreads) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  EnterCriticalSection(&section);  // the owner may enter again
  std::atomic<bool> entered{false};
  std::thread other([&] {
    EnterCriticalSection(&section);
    entered = true;
    LeaveCriticalSection(&section);
  });
  LeaveCriticalSection(&section);
  // A sleep: time for the other thread to enter, were the section free.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(entered.load());  // still held once
  LeaveCriticalSection(&section);
  other.join();
  EXPECT_TRUE(entered.load());
  DeleteCriticalSection(&section);
}

}  // namespace
