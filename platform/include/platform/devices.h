// The device namespace behind CreateFileA("\\.\NAME"): registered devices
// first, then serial port names mapped to ttys.
//
// CreateFileA opens only names of this namespace: a NAME with '/', '\\' or ".."
// fails with ERROR_INVALID_NAME, a path without the "\\.\" prefix and an
// unknown NAME with ERROR_FILE_NOT_FOUND. Share mode 0 opens a device alone: any
// other open of it then fails with ERROR_SHARING_VIOLATION, and so does an
// exclusive open while shared ones exist (a non-zero share mode shares with
// every other non-zero one). Each open is its own handle; Device::Open runs per
// open, Device::Close when that handle closes.
#pragma once

#include <string>

#include "platform/device.h"

namespace vx::platform {

// Registers DEVICE under NAME (compared case-insensitively). Returns false when
// the name is taken. Handles already open on a device stay usable after it is
// unregistered; new opens fail with ERROR_FILE_NOT_FOUND.
bool RegisterDevice(const std::string& name, DevicePtr device);
bool UnregisterDevice(const std::string& name);
DevicePtr FindDevice(const std::string& name);

}  // namespace vx::platform
