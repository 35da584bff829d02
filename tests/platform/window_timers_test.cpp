// SetTimer, KillTimer and the WM_TIMER they produce.
#include <atomic>
#include <thread>

#include "support/timing.h"
#include "window_fixture.h"

namespace vx::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(WindowTimers, IdentifiersCadenceAndKill) {
  TestClass cls;
  Recorder recorder;
  HWND hwnd = cls.Create(&recorder);
  EXPECT_EQ(SetTimer(hwnd, 2, 50, nullptr), 2u);
  EXPECT_EQ(SetTimer(hwnd, 1, 500, nullptr), 1u);
  EXPECT_EQ(SetTimer(hwnd, 1, 30, nullptr), 1u);  // same timer again, new interval
  PumpFor(600);
  // 50 ms over 600 ms is 12 ticks; 30 ms is 20. Loose bounds: the cadence,
  // not the scheduler, is under test.
  std::size_t two = 0, one = 0;
  for (const auto& r : recorder.Of(WM_TIMER)) (r.wParam == 2 ? two : one)++;
  EXPECT_GE(two, 6u);
  EXPECT_LE(two, 13u);
  EXPECT_GE(one, 10u);
  EXPECT_LE(one, 21u);

  EXPECT_TRUE(KillTimer(hwnd, 2));
  EXPECT_TRUE(KillTimer(hwnd, 1));
  EXPECT_FALSE(KillTimer(hwnd, 1));
  const std::size_t before = recorder.Count(WM_TIMER);
  PumpFor(150);  // a pump of fixed length: killed timers that must not tick
  EXPECT_EQ(recorder.Count(WM_TIMER), before);
  DestroyWindow(hwnd);
}

TEST(WindowTimers, GetMessageBlocksUntilTheTimerIsDue) {
  TestClass cls;
  Recorder recorder;
  HWND hwnd = cls.Create(&recorder);
  ASSERT_EQ(SetTimer(hwnd, 9, 100, nullptr), 9u);
  const auto start = Clock::now();
  MSG msg;
  ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
  const auto waited = Clock::now() - start;
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(msg.hwnd, hwnd);
  EXPECT_EQ(msg.wParam, 9u);
  EXPECT_GE(waited, 100ms - vx::testing::kTimeoutEarly);
  EXPECT_LT(waited, vx::testing::kLongLate);
  DestroyWindow(hwnd);
}

// Posted messages first, then WM_PAINT, then WM_TIMER (the order Win32 documents
// for retrieval); several missed periods give one WM_TIMER, not a backlog.
TEST(WindowTimers, TimerComesAfterPostedMessagesAndPaintAndTicksDoNotPileUp) {
  TestClass cls;
  Recorder recorder;
  HWND hwnd = cls.Create(&recorder, WS_POPUP | WS_VISIBLE);
  Drain();
  SetTimer(hwnd, 1, 10, nullptr);
  // A sleep, not a pump: the timer falls due while nothing takes messages.
  std::this_thread::sleep_for(60ms);
  for (int i = 0; i < 3; ++i) PostMessageA(hwnd, WM_USER, i, 0);
  InvalidateRect(hwnd, nullptr, FALSE);
  std::vector<UINT> order;
  for (const MSG& msg : Drain()) order.push_back(msg.message);
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_USER, WM_USER, WM_PAINT, WM_TIMER}));
  DestroyWindow(hwnd);
}

std::atomic<int> g_procTicks{0};
void CALLBACK CountingTimerProc(HWND, UINT message, UINT_PTR, DWORD) {
  if (message == WM_TIMER) g_procTicks.fetch_add(1);
}

TEST(WindowTimers, TimerProcedureIsCalledByDispatch) {
  TestClass cls;
  Recorder recorder;
  HWND hwnd = cls.Create(&recorder);
  g_procTicks = 0;
  ASSERT_EQ(SetTimer(hwnd, 4, 20, CountingTimerProc), 4u);
  EXPECT_TRUE(PumpUntil([] { return g_procTicks.load() >= 2; }));
  EXPECT_EQ(recorder.Count(WM_TIMER), 0u);  // the procedure took them
  KillTimer(hwnd, 4);

  // A thread timer: its own identifier, no window.
  g_procTicks = 0;
  UINT_PTR id = SetTimer(nullptr, 0, 20, CountingTimerProc);
  EXPECT_NE(id, 0u);
  EXPECT_TRUE(PumpUntil([] { return g_procTicks.load() >= 1; }));
  EXPECT_TRUE(KillTimer(nullptr, id));
  DestroyWindow(hwnd);
}

// Linux only: Wine calls whatever procedure a posted WM_TIMER names, and gives
// a timer to another thread's window. Win32 calls only the procedures of its
// own timers, and documents that the window must belong to the calling thread.
#ifndef _WIN32
TEST(WindowTimers, ForgedTimerMessageCallsNoProcedure) {
  TestClass cls;
  Recorder recorder;
  HWND hwnd = cls.Create(&recorder);
  ASSERT_EQ(SetTimer(hwnd, 4, 20, CountingTimerProc), 4u);
  ASSERT_TRUE(KillTimer(hwnd, 4));
  g_procTicks = 0;
  MSG forged{hwnd, WM_TIMER, 4, reinterpret_cast<LPARAM>(CountingTimerProc), 0, {0, 0}};
  EXPECT_EQ(DispatchMessageA(&forged), 0);
  EXPECT_EQ(g_procTicks.load(), 0);
  DestroyWindow(hwnd);
}

TEST(WindowTimers, TimersOfAnotherThreadsWindowAreRefused) {
  TestClass cls;
  Recorder recorder;
  HWND hwnd = cls.Create(&recorder);
  UINT_PTR result = 1;
  std::thread([&] { result = SetTimer(hwnd, 1, 10, nullptr); }).join();
  EXPECT_EQ(result, 0u);
  DestroyWindow(hwnd);
}
#endif

}  // namespace
}  // namespace vx::testing
