// Serial port names backed by real ttys (termios).
//
// NAME resolves to a tty path in this order: the environment variable
// VANTRIX_TTY_<NAME> (upper-case NAME, e.g. VANTRIX_TTY_COM7=/dev/pts/4); a mapping
// made with MapTty; for COMn (n >= 1), /dev/ttyS<n-1>. Names are compared
// case-insensitively. The path comes only from these three, never from NAME
// itself, so a caller's device name never reaches the file system.
#pragma once

#include <string>

#include "platform/device.h"

namespace vx::platform {

// Maps NAME to TTYPATH for this process (an empty path removes the mapping).
void MapTty(const std::string& name, const std::string& ttyPath);
void UnmapTty(const std::string& name);
// The tty path NAME resolves to, or "" when it resolves to none.
std::string ResolveTtyPath(const std::string& name);
// A device for NAME's tty, or null when NAME resolves to no tty path. The tty is
// opened (exclusively) when the device's Open is called by CreateFileA, which
// then fails with ERROR_FILE_NOT_FOUND when the path does not exist or is not a
// tty, and with ERROR_ACCESS_DENIED when it is held (here or by another
// process) or may not be opened.
DevicePtr CreateTtyDevice(const std::string& name);

}  // namespace vx::platform
