// Device I/O on a null, closed or non-file handle fails at once and touches
// neither the byte count nor the event. Win32 behaviour only: the source
// builds against <windows.h> as well.
#include <gtest/gtest.h>

#include "Win32Api.h"

namespace {

TEST(KernelIoBadHandles, NullClosedOrNonFileHandleFailsAtOnceAndLeavesCountAndEventAlone) {
  constexpr DWORD kAnyCode = 0x00220010;
  HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  HANDLE gone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  CloseHandle(gone);
  for (HANDLE bad : {static_cast<HANDLE>(nullptr), gone, event}) {
    OVERLAPPED ov{};
    ov.hEvent = event;
    ov.Internal = 1234;
    DWORD n = 7;
    SetLastError(0);
    EXPECT_FALSE(DeviceIoControl(bad, kAnyCode, nullptr, 0, nullptr, 0, &n, &ov));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(ReadFile(bad, &n, 1, nullptr, &ov));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(DeviceIoControl(bad, kAnyCode, nullptr, 0, nullptr, 0, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
#ifndef _WIN32
    // The record's Internal field is the system's: Wine, like Windows' own
    // kernel32, marks it pending before looking at the handle. Only the
    // stand-in promises to leave it alone.
    EXPECT_EQ(ov.Internal, 1234u);
#endif
    EXPECT_EQ(n, 7u);
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_OBJECT_0));  // still signalled
  }
  CloseHandle(event);
}

}  // namespace
