/*
 * Builds the simulated hardware and wires it together: the firmware sits behind the serial line,
 * the finger acts on the same firmware, and the driver is given the line's port. Setup failures do
 * not throw here; they are kept as state that ok() turns into a reason.
 */
#include "simulated_rig.h"

#include <chrono>

#include "platform/devices.h"
#include "platform/screen.h"

namespace vx::demo {

SimulatedRig::SimulatedRig(SIZE screen, int reportPeriodMs)
    : screen_(screen),
      firmware_(std::make_shared<vx::testbed::ControllerFirmware>()),
      line_(std::make_shared<vx::testbed::SerialControllerDevice>(firmware_)),
      finger_(std::make_unique<vx::testbed::VirtualPanel>(*firmware_, screen.cx, screen.cy)) {
  vx::platform::SetScreenSize(screen.cx, screen.cy);
  firmware_->SetVersion("2.40");
  firmware_->SetModel("VT-4300");
  firmware_->SetType("SERIAL 4W");
  firmware_->SetReportPeriod(std::chrono::milliseconds(reportPeriodMs));
  // The odd factor gives the words different values: word 0 is 0x1234, word 1 is 0xB06B.
  for (int i = 0; i < vx::testbed::ControllerFirmware::kEepromWords; ++i)
    firmware_->SetEepromWord(i, static_cast<uint16_t>((i * 0x9E37 + 0x1234) & 0xFFFF));
  // Offset, scaled, turned and bent: what an uncalibrated panel does.
  finger_->SetDistortion({30, -20, 0.94, 1.03, 2.5, false, 28});
  registered_ = vx::platform::RegisterDevice(port_, line_);
  // Comes after registration, because the driver opens the port by its name.
  if (driver_.installed()) driver_->assignPort(kDevice, port_, true);
}

SimulatedRig::~SimulatedRig() {
  if (registered_) vx::platform::UnregisterDevice(port_);
}

bool SimulatedRig::ok(std::string* why) const {
  if (!driver_.installed()) {
    *why = "the simulated driver could not be installed";
    return false;
  }
  if (!registered_) {
    *why = "the controller's port name is taken";
    return false;
  }
  if (!driver_->holdsPort(kDevice)) {
    *why = "the driver could not open the controller's port";
    return false;
  }
  return true;
}

POINT PressWhereDriverPutsIt(POINT p, int setting, int actual, SIZE screen) {
  // Brings a negative difference into 0 to 3: setting 1, actual 0 gives 3 turns.
  const int turns = ((actual - setting) % 4 + 4) % 4;
  double u = static_cast<double>(p.x) / screen.cx;
  double v = static_cast<double>(p.y) / screen.cy;
  // On 1024 x 768, one turn takes (768, 576), or (0.75, 0.75), to (0.75, 0.25), which is (768,
  // 192).
  for (int i = 0; i < turns; ++i) {
    const double nu = v, nv = 1.0 - u;
    u = nu;
    v = nv;
  }
  return {static_cast<LONG>(u * screen.cx), static_cast<LONG>(v * screen.cy)};
}

}  // namespace vx::demo
