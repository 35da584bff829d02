#include "port_target.h"

#include "Win32Api.h"

namespace ctl {
namespace {

// ERROR_LOCK_VIOLATION: how Wine reports a tty that another process holds
// exclusively (Windows itself reports a COM port in use as access denied).
constexpr DWORD kLockViolation = 33;

}  // namespace

ExitCode CheckPortOpens(const std::string& portName, std::string* why) {
  const std::string device = "\\\\.\\" + portName;
  HANDLE handle = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    return kOk;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == kLockViolation) {
    *why = "the port is busy: another program or a driver holds it open";
    return kPortBusy;
  }
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
    *why = "no such port (or it is not a serial port)";
  } else {
    *why = "the port cannot be opened (error " + std::to_string(error) + ")";
  }
  return kNoSuchPort;
}

}  // namespace ctl
