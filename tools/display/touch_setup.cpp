/*
 * Settles at construction whether the tools talk to a driver that already answers or to a
 * simulated one built on the spot. In the simulated case the parts form a chain: the mouse moves a
 * finger, the finger touches a virtual panel, and the panel works on the controller firmware whose
 * serial device is registered under the port name given to the driver. The constructor reports no
 * failure itself; ok() works out from the state left behind which step stopped it.
 */
#include "touch_setup.h"

#include <chrono>

#include "Vantrix.h"
#include "platform/devices.h"
#include "platform/screen.h"
#include "tools/common/uncalibrated_record.h"

namespace vx::display_tools {

TouchSetup::TouchSetup(const std::string& port, int32_t device, vx::platform::x11::Display& display)
    : display_(display), port_(port) {
  // With a driver that answers, simulated_ stays false and the pointers stay empty, so ok() and
  // the destructor must test simulated_ before they use them.
  if (IsDriverOpen() == 1 || OpenTouchDriver() == 1) return;
  simulated_ = true;
  driver_ = std::make_unique<vx::testbed::ScopedPalmlinkDriver>();
  firmware_ = std::make_shared<vx::testbed::ControllerFirmware>();
  firmware_->SetReportPeriod(std::chrono::milliseconds(1));
  line_ = std::make_shared<vx::testbed::SerialControllerDevice>(firmware_);
  const SIZE screen = vx::platform::GetScreenSize();
  panel_ = std::make_unique<vx::testbed::VirtualPanel>(*firmware_, screen.cx, screen.cy);
  // Offset, scaled and turned a little: something for a calibration to correct.
  panel_->SetDistortion({30, -20, 0.94, 1.03, 2.5, false, 28});
  registered_ = vx::platform::RegisterDevice(port_, line_);
  if (!driver_->installed() || !registered_) return;
  (*driver_)->assignPort(device, port_, true);
  OpenTouchDriver();
  // Starts uncalibrated, so that the draw test shows the panel's distortion
  // and a calibration has something to correct.
  const DevicePanelParameter record = vx::tools::UncalibratedRecord(device);
  SetDevicePanelParameter(&record);
  finger_ = std::make_unique<MouseFinger>(*panel_);
  MouseFinger* finger = finger_.get();
  display_.SetPointerObserver([finger](const vx::platform::x11::PointerEvent& e) { finger->OnPointer(e); });
}

TouchSetup::~TouchSetup() {
  if (!simulated_) return;
  // The observer holds a bare pointer to the finger, so it goes before the finger does. The driver
  // is closed before the device behind its port is unregistered.
  display_.SetPointerObserver(nullptr);
  finger_.reset();
  CloseTouchDriver();
  if (registered_) vx::platform::UnregisterDevice(port_);
}

bool TouchSetup::ok(std::string* why) const {
  if (!simulated_) return true;
  if (!driver_->installed()) {
    *why = "no touch driver, and the simulated one could not be installed";
    return false;
  }
  if (!registered_) {
    *why = "the port name " + port_ + " is taken";
    return false;
  }
  if (IsDriverOpen() != 1) {
    *why = "the simulated driver cannot be opened";
    return false;
  }
  return true;
}

}  // namespace vx::display_tools
