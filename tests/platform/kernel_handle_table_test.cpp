// The handle table under load: lookups while handles close and while the table
// grows, and the order values are handed out in when an old handle stays open.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "Win32Api.h"
#include "platform/kernel_stats.h"

namespace {

uintptr_t ValueOf(HANDLE handle) { return reinterpret_cast<uintptr_t>(handle); }

// Each lookup of a handle closed meanwhile either finds the event or fails as a
// bad handle; the sanitizers see any use of a freed object.
TEST(KernelHandleTable, LookupsRacingACloseFindTheObjectOrNothing) {
  constexpr int kRounds = 300;
  constexpr int kLookers = 3;
  std::atomic<HANDLE> current{nullptr};
  std::atomic<bool> done{false};
  std::atomic<int> wrongErrors{0};
  std::vector<std::thread> lookers;
  for (int i = 0; i < kLookers; ++i) {
    lookers.emplace_back([&] {
      while (!done.load()) {
        HANDLE event = current.load();
        SetLastError(0);
        if (event != nullptr && !SetEvent(event) && GetLastError() != ERROR_INVALID_HANDLE) ++wrongErrors;
        std::this_thread::yield();  // lets the closing thread run where threads take turns (valgrind)
      }
    });
  }
  for (int round = 0; round < kRounds; ++round) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    current.store(event);
    std::this_thread::yield();
    ASSERT_TRUE(CloseHandle(event));
    EXPECT_FALSE(SetEvent(event));
  }
  done.store(true);
  for (std::thread& looker : lookers) looker.join();
  EXPECT_EQ(wrongErrors.load(), 0);
}

// Opening many handles moves the table to larger arrays while another thread
// keeps looking up one that stays open: it is found every time.
TEST(KernelHandleTable, AnOpenHandleIsFoundWhileTheTableGrows) {
  const std::size_t eventsBefore = vx::platform::GetKernelStats().openEvents;
  HANDLE kept = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  ASSERT_NE(kept, nullptr);
  std::atomic<bool> done{false};
  std::atomic<int> misses{0};
  std::atomic<int> lookups{0};
  std::thread looker([&] {
    while (!done.load() || lookups.load() == 0) {
      if (WaitForSingleObject(kept, 0) != WAIT_OBJECT_0) ++misses;
      ++lookups;
    }
  });
  std::vector<HANDLE> opened;
  for (int i = 0; i < 3000; ++i) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    if (!opened.empty()) {
      EXPECT_GT(ValueOf(event), ValueOf(opened.back()));
    }
    opened.push_back(event);
  }
  done.store(true);
  looker.join();
  EXPECT_EQ(misses.load(), 0) << "of " << lookups.load();
  EXPECT_EQ(vx::platform::GetKernelStats().openEvents, eventsBefore + 1 + opened.size());
  for (HANDLE event : opened) {
    EXPECT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  }
  for (HANDLE event : opened) EXPECT_TRUE(CloseHandle(event));
  EXPECT_EQ(WaitForSingleObject(kept, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_TRUE(CloseHandle(kept));
  EXPECT_EQ(vx::platform::GetKernelStats().openEvents, eventsBefore);
}

// Open/close cycles beside a handle that stays open: every new value is above
// the last one and never the open one's, and a closed value stays bad.
TEST(KernelHandleTable, ValuesKeepRisingPastAHandleThatStaysOpen) {
  HANDLE kept = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(kept, nullptr);
  uintptr_t last = ValueOf(kept);
  HANDLE closed = nullptr;
  for (int i = 0; i < 1000; ++i) {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    ASSERT_GT(ValueOf(event), last);
    last = ValueOf(event);
    if (closed != nullptr) {
      EXPECT_FALSE(SetEvent(closed));
    }
    ASSERT_TRUE(CloseHandle(event));
    closed = event;
  }
  EXPECT_TRUE(SetEvent(kept));
  EXPECT_EQ(WaitForSingleObject(kept, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_TRUE(CloseHandle(kept));
}

}  // namespace
