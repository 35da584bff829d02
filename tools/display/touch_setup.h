// The touch driver the display programs run the tools against: the one the
// library reaches when it runs, else, for a try-out, the simulated driver with
// a simulated controller on the given port, a slightly distorted panel in front
// of the screen and a finger that the left mouse button moves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "mouse_finger.h"
#include "platform/x11/x11_display.h"
#include "testbed/attach/serial_controller_device.h"
#include "testbed/controller/controller_firmware.h"
#include "testbed/driver/palmlink_driver.h"
#include "testbed/panel/virtual_panel.h"

namespace vx::display_tools {

class TouchSetup {
 public:
  // Uses the library's driver when it is open; otherwise installs the
  // simulated one with the controller on PORT for DEVICE. DISPLAY must outlive it.
  TouchSetup(const std::string& port, int32_t device, vx::platform::x11::Display& display);
  ~TouchSetup();
  TouchSetup(const TouchSetup&) = delete;
  TouchSetup& operator=(const TouchSetup&) = delete;

  bool simulated() const { return simulated_; }
  // False, with the reason, when the driver cannot be reached.
  bool ok(std::string* why) const;

 private:
  vx::platform::x11::Display& display_;
  bool simulated_ = false;
  std::string port_;
  bool registered_ = false;
  std::unique_ptr<vx::testbed::ScopedPalmlinkDriver> driver_;
  std::shared_ptr<vx::testbed::ControllerFirmware> firmware_;
  std::shared_ptr<vx::testbed::SerialControllerDevice> line_;
  std::unique_ptr<vx::testbed::VirtualPanel> panel_;
  std::unique_ptr<MouseFinger> finger_;
};

}  // namespace vx::display_tools
