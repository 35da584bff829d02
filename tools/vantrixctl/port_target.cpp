/*
 * Probes a port by opening and closing it, leaving any failure to DiagnoseOpenFailure.
 */
#include "port_target.h"

#include "Win32Api.h"
#include "host.h"

namespace vx::ctl {

ExitCode CheckPortOpens(const std::string& argument, const std::string& portName, std::string* why) {
  // Without this prefix Windows finds no port above COM9; COM10 becomes \\.\COM10.
  const std::string device = "\\\\.\\" + portName;
  HANDLE handle = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    // *why stays untouched on success.
    return kOk;
  }
  return DiagnoseOpenFailure(argument, portName, GetLastError(), why);
}

}  // namespace vx::ctl
