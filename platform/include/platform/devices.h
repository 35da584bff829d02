// The device namespace behind CreateFileA("\\.\NAME"): registered devices
// first, then serial port names mapped to ttys.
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
