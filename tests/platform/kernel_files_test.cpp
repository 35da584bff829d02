// CreateFileA over the device namespace: names, sharing, open and close.
#include <gtest/gtest.h>

#include "Win32Api.h"
#include "kernel_test_device.h"
#include "platform/kernel_stats.h"

namespace {

using vx::kernel_test::RegisteredDevice;

// Opens scripted devices by name through CreateFileA and checks which names resolve, how share
// modes exclude one another, and what is left behind when an open is refused or the device is
// unregistered. Each test registers a device of its own and goes through this helper, whose
// default share mode of 0 asks for exclusive use. Comparing the device's open and close counters
// with the returned handle tells whether a refusal came before or after the device was asked.
HANDLE Open(const std::string& path, DWORD share = 0) {
  return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                     FILE_FLAG_OVERLAPPED, nullptr);
}

TEST(KernelFiles, NamesAreLookedUpCaseInsensitively) {
  RegisteredDevice registration("KernelFilesName");
  HANDLE file = Open("\\\\.\\kernelfilesNAME");
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(registration.device().opens(), 1);
  // The device is given the name as the caller spelled it, without the prefix; only the lookup
  // ignores case.
  EXPECT_EQ(registration.device().lastOpenName(), "kernelfilesNAME");
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ(registration.device().closes(), 1);
}

TEST(KernelFiles, UnknownAndPathLikeNamesFailWithoutReachingADevice) {
  RegisteredDevice registration("KernelFilesPath");
  struct Case {
    const char* path;
    DWORD error;
  };
  // Two kinds of refusal: a path without the device prefix, or with an unknown name after it, is
  // not found, while an empty name, dots or a slash after the prefix make the name invalid.
  const Case cases[] = {
      {"\\\\.\\NoSuchDevice", ERROR_FILE_NOT_FOUND},
      {"KernelFilesPath", ERROR_FILE_NOT_FOUND},          // no device prefix
      {"/etc/passwd", ERROR_FILE_NOT_FOUND},
      {"C:\\KernelFilesPath", ERROR_FILE_NOT_FOUND},
      {"\\\\.\\", ERROR_INVALID_NAME},
      {"\\\\.\\..", ERROR_INVALID_NAME},
      {"\\\\.\\../KernelFilesPath", ERROR_INVALID_NAME},
      {"\\\\.\\x\\KernelFilesPath", ERROR_INVALID_NAME},
      {"\\\\.\\/dev/null", ERROR_INVALID_NAME},
      {"\\\\.\\KernelFilesPath/", ERROR_INVALID_NAME},
  };
  for (const Case& c : cases) {
    // Cleared so that an error left by the previous row cannot pass for this one.
    SetLastError(0);
    EXPECT_EQ(Open(c.path), INVALID_HANDLE_VALUE) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
  EXPECT_EQ(CreateFileA(nullptr, 0, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  // Several rows contain the registered name, so a lookup that stripped path parts would show up
  // here as an open.
  EXPECT_EQ(registration.device().opens(), 0);
}

TEST(KernelFiles, ShareModeZeroIsExclusive) {
  RegisteredDevice registration("KernelFilesShare");
  const std::string path = registration.path();

  HANDLE first = Open(path);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  // The first handle was opened with share mode 0, so even a caller willing to share is refused.
  for (DWORD share : {DWORD{0}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
    SetLastError(0);
    EXPECT_EQ(Open(path, share), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  }
  EXPECT_EQ(registration.device().opens(), 1);  // refused before the device is asked
  ASSERT_TRUE(CloseHandle(first));

  // Shared opens coexist, and keep an exclusive one out.
  HANDLE a = Open(path, FILE_SHARE_READ);
  HANDLE b = Open(path, FILE_SHARE_READ);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  ASSERT_NE(b, INVALID_HANDLE_VALUE);
  EXPECT_NE(a, b);
  // Refused because of what this open asks for: share mode 0 cannot join handles that are already
  // open.
  EXPECT_EQ(Open(path), INVALID_HANDLE_VALUE);
  CloseHandle(a);
  // One remaining shared handle is enough to keep an exclusive open out.
  EXPECT_EQ(Open(path), INVALID_HANDLE_VALUE);
  CloseHandle(b);

  // With the last handle closed the device can be claimed exclusively again.
  HANDLE again = Open(path);
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
}

TEST(KernelFiles, DeviceOpenErrorFailsTheOpenAndLeavesNothingOpen) {
  RegisteredDevice registration("KernelFilesRefuse");
  registration.device().openError = ERROR_ACCESS_DENIED;
  // Compared as a difference, so files open elsewhere in the process do not matter.
  const size_t filesBefore = vx::platform::GetKernelStats().openFiles;
  EXPECT_EQ(Open(registration.path()), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(vx::platform::GetKernelStats().openFiles, filesBefore);

  // The refused open did not keep the device claimed.
  registration.device().openError = ERROR_SUCCESS;
  // An exclusive open, so it would fail with a sharing violation if the refused one still counted.
  HANDLE file = Open(registration.path());
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
}

TEST(KernelFiles, UnregisteredDeviceKeepsItsOpenHandlesAndRefusesNewOpens) {
  auto registration = std::make_unique<RegisteredDevice>("KernelFilesGone");
  const std::string path = registration->path();
  HANDLE file = Open(path);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Removes the name only: the open handle goes on reaching the device.
  vx::platform::UnregisterDevice("KernelFilesGone");
  // The error is not found rather than a sharing violation, although an exclusive handle is still
  // open: the name lookup fails first.
  EXPECT_EQ(Open(path, FILE_SHARE_READ), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(file, "x", 1, &n, nullptr));
  EXPECT_EQ(n, 1u);
  EXPECT_TRUE(CloseHandle(file));
}

TEST(KernelFiles, CommCallsReachTheDevice) {
  RegisteredDevice registration("KernelFilesComm");
  HANDLE file = Open(registration.path());
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DCB dcb{};
  COMMTIMEOUTS timeouts{};
  // The scripted device is no serial port: the defaults refuse as Win32 does.
  EXPECT_FALSE(GetCommState(file, &dcb));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
  EXPECT_FALSE(SetCommTimeouts(file, &timeouts));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
  // The null pointer is reported as such, not with the device's ERROR_INVALID_FUNCTION.
  EXPECT_FALSE(GetCommState(file, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  CloseHandle(file);
  // The closed handle is refused as a handle, before the question of whether the device supports
  // the call.
  EXPECT_FALSE(PurgeComm(file, PURGE_RXCLEAR));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
