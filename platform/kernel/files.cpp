// CreateFileA over the device namespace "\\.\NAME".
//
// Only device names are opened: a name must follow the "\\.\" prefix and holds
// no path separator and no "..", so nothing reaches the file system. NAME is
// looked up among the registered devices, then among the devices served on Unix
// sockets, then among the serial ports mapped to ttys.
#include <cstring>
#include <memory>
#include <string>

#include "kernel/file_object.h"
#include "kernel/handle_table.h"
#include "kernel/names.h"
#include "platform/devices.h"
#include "platform/socket_device.h"
#include "platform/tty.h"
#include "win32/api.h"

namespace vx::platform::kernel {
namespace {

constexpr char kDevicePrefix[] = "\\\\.\\";

bool IsPlainDeviceName(const std::string& name) {
  return !name.empty() && name.find_first_of("/\\") == std::string::npos &&
         name.find("..") == std::string::npos;
}

HANDLE Fail(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

}  // namespace
}  // namespace vx::platform::kernel

using namespace vx::platform;
using namespace vx::platform::kernel;

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                          DWORD, DWORD dwFlagsAndAttributes, HANDLE) {
  if (lpFileName == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  const size_t prefixLength = std::strlen(kDevicePrefix);
  if (std::strncmp(lpFileName, kDevicePrefix, prefixLength) != 0) return Fail(ERROR_FILE_NOT_FOUND);
  const std::string name = lpFileName + prefixLength;
  if (!IsPlainDeviceName(name)) return Fail(ERROR_INVALID_NAME);

  // Registered devices are shared objects and claimed as such; a tty device is
  // made per open, so its claim goes by name.
  std::string claimKey;
  DevicePtr device = FindDevice(name);
  if (device) {
    claimKey = "device:" + std::to_string(reinterpret_cast<uintptr_t>(device.get()));
  } else if ((device = CreateSocketDevice(name))) {
    claimKey = "socket:" + UpperCase(name);
  } else {
    device = CreateTtyDevice(name);
    if (!device) return Fail(ERROR_FILE_NOT_FOUND);
    claimKey = "tty:" + UpperCase(name);
  }

  std::unique_ptr<ShareClaim> claim = ShareClaim::Acquire(claimKey, dwShareMode == 0);
  if (!claim) return Fail(ERROR_SHARING_VIOLATION);

  OpenParameters parameters;
  parameters.name = name;
  parameters.access = dwDesiredAccess;
  parameters.shareMode = dwShareMode;
  parameters.flags = dwFlagsAndAttributes;
  DWORD error = device->Open(parameters);
  if (error != ERROR_SUCCESS) return Fail(error);

  auto file = std::make_shared<FileObject>(device, std::move(claim));
  HANDLE handle = InsertHandle(file);
  if (handle == nullptr) {
    file->OnHandleClosed();
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  return handle;
}
