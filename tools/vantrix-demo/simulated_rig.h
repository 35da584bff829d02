// The simulated hardware the demo runs on: the touch driver, a controller on a
// serial port that the driver holds, and a distorted virtual panel with its
// finger in front of the virtual screen (1024 x 768, or a real display's size).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Win32Api.h"

#include "testbed/attach/serial_controller_device.h"
#include "testbed/controller/controller_firmware.h"
#include "testbed/driver/palmlink_driver.h"
#include "testbed/panel/virtual_panel.h"

namespace vx::demo {

class SimulatedRig {
 public:
  static constexpr int kScreenWidth = 1024;
  static constexpr int kScreenHeight = 768;
  static constexpr int32_t kDevice = 1;

  // Sizes the virtual screen to SCREEN; REPORTPERIODMS paces the controller's reports.
  explicit SimulatedRig(SIZE screen = SIZE{kScreenWidth, kScreenHeight}, int reportPeriodMs = 1);
  ~SimulatedRig();
  SimulatedRig(const SimulatedRig&) = delete;
  SimulatedRig& operator=(const SimulatedRig&) = delete;

  // False (with a reason) when some part could not be set up.
  bool ok(std::string* why) const;

  const char* port() const { return port_.c_str(); }
  SIZE screen() const { return screen_; }
  vx::testbed::PalmlinkDriver& driver() const { return *driver_; }
  vx::testbed::ControllerFirmware& firmware() const { return *firmware_; }
  // The controller's port is open on the host's side (by the driver or the library).
  bool portOpen() const { return line_->isOpen(); }

  // The finger at screen position (x, y) for REPORTS reports, then lifted; the
  // caller's message loop handles them.
  void TouchAt(double x, double y, int reports) { finger_->TouchAt(x, y, reports); }
  void StrokeThrough(const std::vector<vx::testbed::ScreenPoint>& points) { finger_->StrokeThrough(points); }

 private:
  SIZE screen_;
  std::string port_ = "COM3";
  bool registered_ = false;
  vx::testbed::ScopedPalmlinkDriver driver_;
  std::shared_ptr<vx::testbed::ControllerFirmware> firmware_;
  std::shared_ptr<vx::testbed::SerialControllerDevice> line_;
  std::unique_ptr<vx::testbed::VirtualPanel> finger_;
};

// Stands for the touch screen as the finger sees it: where the driver, set to
// SETTING quarter turns, puts a touch at point P of a SCREEN that is really
// turned by ACTUAL quarter turns. Each quarter of difference moves the point
// one quarter of the screen round its centre: lower right, upper right, upper
// left, lower left.
POINT PressWhereDriverPutsIt(POINT p, int setting, int actual, SIZE screen);

}  // namespace vx::demo
