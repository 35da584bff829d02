// Where the daemon's touches go: an evdev input device. The daemon describes
// the device and writes its events; the uinput sink makes it a kernel input
// device, tests put a recording stand-in in its place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vx::daemon {

struct InputEvent {
  uint16_t type;
  uint16_t code;
  int32_t value;
};

struct AbsoluteAxis {
  uint16_t code;
  int32_t minimum;
  int32_t maximum;
  int32_t resolution;  // units per millimetre
};

struct InputDeviceDescription {
  std::string name;
  uint16_t bus = 0;
  uint16_t vendor = 0;
  uint16_t product = 0;
  uint16_t version = 0;
  std::vector<uint16_t> properties;  // INPUT_PROP_*
  std::vector<uint16_t> keys;        // EV_KEY codes
  std::vector<AbsoluteAxis> axes;    // EV_ABS axes
};

class InputSink {
 public:
  virtual ~InputSink() = default;
  // Makes the device; false when it cannot be made.
  virtual bool Create(const InputDeviceDescription& description) = 0;
  // Writes one frame of events (the caller ends it with SYN_REPORT).
  virtual bool Emit(const std::vector<InputEvent>& events) = 0;
};

// Makes one sink per touch device.
using InputSinkFactory = std::function<std::unique_ptr<InputSink>()>;

// The kernel's uinput device, at PATH (normally /dev/uinput).
std::unique_ptr<InputSink> MakeUinputSink(const std::string& path);

}  // namespace vx::daemon
