#include "port_target.h"

#include <cstdlib>

#include "Win32Api.h"
#include "platform/tty.h"

namespace ctl {
namespace {

// The name a tty path is opened under. Its environment variable is cleared so
// that the mapping made here is the one that counts.
constexpr char kMappedName[] = "COM250";

bool IsPath(const std::string& argument) { return argument.find('/') != std::string::npos; }

}  // namespace

std::string PortNameFor(const std::string& argument) {
  if (!IsPath(argument)) return argument;
  unsetenv((std::string("VANTRIX_TTY_") + kMappedName).c_str());
  vx::platform::MapTty(kMappedName, argument);
  return kMappedName;
}

ExitCode CheckPortOpens(const std::string& portName, std::string* why) {
  const std::string device = "\\\\.\\" + portName;
  HANDLE handle = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    return kOk;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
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
