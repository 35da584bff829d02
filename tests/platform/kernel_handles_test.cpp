// Handle values and closing. Win32 behaviour only: the source builds against
// <windows.h> as well.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "Win32Api.h"

namespace {

// Creates and closes events to check the range and uniqueness of handle values, the errors for
// handles that are not open, and that the last error belongs to the thread that set it. The
// handles stay open together until the comparison is done, because a closed value could be handed
// out again.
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

TEST(KernelHandles, CloseOfBadOrClosedHandleFails) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(CloseHandle(event));
  // A handle already closed, a null one, and a well-formed value that does not name an open
  // object.
  for (HANDLE bad : {event, static_cast<HANDLE>(nullptr), reinterpret_cast<HANDLE>(uintptr_t{0x7ffffff0})}) {
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(bad));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  EXPECT_FALSE(SetEvent(event));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(KernelHandles, LastErrorIsPerThread) {
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD seenInThread = 0;
  std::thread other([&] {
    SetLastError(42);
    SetEvent(ready);
    WaitForSingleObject(go, INFINITE);
    seenInThread = GetLastError();
  });
  WaitForSingleObject(ready, INFINITE);
  SetLastError(1234);
  // Signalled only after 1234 is set, so the other thread reads its own value after this thread's
  // write; a shared variable would give it 1234.
  SetEvent(go);
  const DWORD seenInMain = GetLastError();
  other.join();
  EXPECT_EQ(seenInThread, 42u);
  EXPECT_EQ(seenInMain, 1234u);
  CloseHandle(ready);
  CloseHandle(go);
}

}  // namespace
