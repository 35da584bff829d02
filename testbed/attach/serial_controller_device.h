// The simulated controller on an in-process serial port. Bytes pass between
// the host and the firmware only while the line is set to the controller's
// 9600 baud, 8 data bits, no parity, one stop bit (otherwise both ends hear
// noise, modelled as nothing); read time-outs are the base's Win32 rules.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/serial_device.h"
#include "testbed/bounded_log.h"
#include "testbed/controller/controller_firmware.h"

namespace vx::testbed {

class SerialControllerDevice : public vx::platform::SerialDevice {
 public:
  explicit SerialControllerDevice(std::shared_ptr<ControllerFirmware> firmware);
  ~SerialControllerDevice() override;

  static bool IsControllerLine(const DCB& dcb);
  // The DCBs the host set, in order (the most recent 1024).
  std::vector<DCB> CommStatesSet() const;

 protected:
  DWORD Transmit(const BYTE* bytes, DWORD count, DWORD* sent) override;
  DWORD OnCommStateChanged(const DCB& dcb) override;

 private:
  std::shared_ptr<ControllerFirmware> firmware_;
  std::atomic<bool> lineMatches_{true};
  mutable std::mutex mutex_;
  BoundedLog<DCB> statesSet_{1024};
};

}  // namespace vx::testbed
