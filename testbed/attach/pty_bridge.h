// Serves the simulated controller on a real pseudo-terminal: the library opens
// the slave through the platform's tty backend (the port name is mapped to the
// slave's path), and a thread pumps bytes between the master and the firmware.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "testbed/controller/controller_firmware.h"

namespace vx::testbed {

class PtyBridge {
 public:
  // Maps PORTNAME (e.g. "COM7") to the slave with vx::platform::MapTty.
  PtyBridge(std::shared_ptr<ControllerFirmware> firmware, const std::string& portName);
  ~PtyBridge();
  PtyBridge(const PtyBridge&) = delete;
  PtyBridge& operator=(const PtyBridge&) = delete;

  bool ok() const { return master_ >= 0; }
  const std::string& slavePath() const { return slavePath_; }
  const std::string& portName() const { return portName_; }

 private:
  void Pump();
  void ToHost(const uint8_t* bytes, size_t count);

  std::shared_ptr<ControllerFirmware> firmware_;
  std::string portName_;
  std::string slavePath_;
  int master_ = -1;
  int slave_ = -1;  // held so the master never sees a hang-up between opens
  int wake_ = -1;   // eventfd that ends the pump
  std::thread pump_;
};

}  // namespace vx::testbed
