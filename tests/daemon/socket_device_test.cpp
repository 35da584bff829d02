// The platform's devices on a Unix socket, as the library meets vantrixd.
#include "daemon_fixture.h"

namespace {

using vx::daemon_test::DaemonTest;
using vx::daemon_test::OpenDriver;

TEST_F(DaemonTest, NoSocketNoDevice) {
  SetLastError(0);
  EXPECT_EQ(OpenDriver(), nullptr);  // the path is set, but nothing listens there
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  StartDaemon();
  setenv("VANTRIX_SOCKET_PALMLINK", "", 1);  // an empty variable turns the lookup off
  EXPECT_EQ(OpenDriver(), nullptr);
  setenv("VANTRIX_SOCKET_PALMLINK", socketPath_.c_str(), 1);
  HANDLE handle = OpenDriver();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(OpenDriver(), nullptr);  // exclusive in the process, as the library opens it
  EXPECT_TRUE(CloseHandle(handle));
}

TEST_F(DaemonTest, APendingWaitEndsWhenTheDaemonGoes) {
  StartDaemon();
  HANDLE handle = OpenDriver();
  ASSERT_NE(handle, nullptr);
  OVERLAPPED overlapped{};
  overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD bytes = 0;
  EXPECT_FALSE(DeviceIoControl(handle, PALMLINK_BLOCKING_WAIT_TOUCH_EVENT, nullptr, 0, nullptr, 0, &bytes, &overlapped));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));

  StopDaemon();
  ASSERT_EQ(WaitForSingleObject(overlapped.hEvent, 2000), WAIT_OBJECT_0);
  EXPECT_FALSE(GetOverlappedResult(handle, &overlapped, &bytes, FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
  // Nothing answers any more: requests fail at once.
  DWORD rotation = 0;
  EXPECT_FALSE(DeviceIoControl(handle, PALMLINK_GET_TOUCH_ROTATION, nullptr, 0, &rotation, 4, &bytes, nullptr));
  EXPECT_TRUE(CloseHandle(handle));
  CloseHandle(overlapped.hEvent);
}

TEST_F(DaemonTest, ACancelledWaitEndsAsAborted) {
  StartDaemon();
  HANDLE handle = OpenDriver();
  ASSERT_NE(handle, nullptr);
  OVERLAPPED overlapped{};
  overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD bytes = 0;
  EXPECT_FALSE(DeviceIoControl(handle, PALMLINK_BLOCKING_WAIT_TOUCH_POINT, nullptr, 0, nullptr, 0, &bytes, &overlapped));
  EXPECT_TRUE(CancelIo(handle));
  ASSERT_EQ(WaitForSingleObject(overlapped.hEvent, 2000), WAIT_OBJECT_0);
  EXPECT_FALSE(GetOverlappedResult(handle, &overlapped, &bytes, FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  EXPECT_EQ(daemon_->service().pendingWaits(PALMLINK_BLOCKING_WAIT_TOUCH_POINT), 0);
  EXPECT_TRUE(CloseHandle(handle));
  CloseHandle(overlapped.hEvent);
}

}  // namespace
