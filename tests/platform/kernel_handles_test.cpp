// Handle values, closing, and the counters that show what is left open.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "Win32Api.h"
#include "platform/kernel_stats.h"

namespace {

TEST(KernelHandles, ValuesAreSmallDistinctAndNeverInvalid) {
  std::vector<HANDLE> handles;
  for (int i = 0; i < 200; ++i) handles.push_back(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  std::set<HANDLE> distinct(handles.begin(), handles.end());
  EXPECT_EQ(distinct.size(), handles.size());
  for (HANDLE h : handles) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(h);
    EXPECT_NE(h, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(value % 4, 0u);
    EXPECT_LT(value, uintptr_t{0x80000000u});  // fits a 32-bit key
  }
  for (HANDLE h : handles) EXPECT_TRUE(CloseHandle(h));
}

TEST(KernelHandles, ClosedValueIsNotHandedOutAgainAtOnce) {
  HANDLE first = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  ASSERT_TRUE(CloseHandle(first));
  HANDLE second = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  EXPECT_NE(first, second);
  CloseHandle(second);
}

TEST(KernelHandles, CloseOfBadOrClosedHandleFails) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(CloseHandle(event));
  for (HANDLE bad : {event, static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE,
                     reinterpret_cast<HANDLE>(uintptr_t{0x7ffffff0})}) {
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(bad));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  EXPECT_FALSE(SetEvent(event));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(KernelHandles, StatsCountOpenHandlesByKind) {
  const vx::platform::KernelStats before = vx::platform::GetKernelStats();
  HANDLE a = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE b = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  EXPECT_EQ(vx::platform::GetKernelStats().openEvents, before.openEvents + 2);
  CloseHandle(a);
  CloseHandle(b);
  const vx::platform::KernelStats after = vx::platform::GetKernelStats();
  EXPECT_EQ(after.openEvents, before.openEvents);
  EXPECT_EQ(after.openFiles, before.openFiles);
  EXPECT_EQ(after.openThreads, before.openThreads);
}

TEST(KernelHandles, LastErrorIsPerThread) {
  SetLastError(1234);
  DWORD seenInThread = 1;
  std::thread other([&] {
    seenInThread = GetLastError();
    SetLastError(42);
  });
  other.join();
  EXPECT_EQ(seenInThread, 0u);
  EXPECT_EQ(GetLastError(), 1234u);
}

}  // namespace
